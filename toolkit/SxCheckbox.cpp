/*
 * Implements a check box as an image button with a text label. The ticked state has no variable of
 * its own: it is read from which picture the button holds as its normal one, so setChecked changes
 * the state by swapping pictures. A click flips the state and then tells the owner. The image
 * button does its own painting and records where the picture was drawn, which its hit test needs.
 */
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxUiImages.h"

SxCheckboxImageButton::SxCheckboxImageButton (const juce::String& name)
    : SxImageButton (name)
{
}

juce::Rectangle<int> SxCheckboxImageButton::placeImage (int iw, int ih, int w, int h) const
{
    if (! imageSettings.rescaleWithButton)
        return { (w - iw) / 2, (h - ih) / 2, iw, ih };
    // The size checks also keep the two divisions below from dividing by zero.
    if (! imageSettings.preserveProportions || iw <= 0 || ih <= 0 || w <= 0)
        return { 0, 0, w, h };
    const float r = (float) ih / (float) iw;
    // The height limits the size, and the picture stays at the left edge. A square picture in a
    // 190 by 31 button has r = 1 against 0.16, so it is drawn 31 by 31 at x = 0.
    if (r > (float) h / (float) w)
        return { 0, 0, juce::roundToInt ((float) h / r), h };
    // The width limits the size, and the picture is centred vertically. A 40 by 10 picture in a
    // 100 by 60 button gets height 25 and y = 17.
    const int newH = juce::roundToInt ((float) w * r);
    return { 0, (h - newH) / 2, w, newH };
}

void SxCheckboxImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (! isEnabled())
        isMouseOver = isButtonDown = false;

    // A toggled button is drawn as if held down, even when disabled.
    const bool useDown = isButtonDown || getToggleState();
    const auto im = useDown ? getDownImage() : (isMouseOver ? getOverImage() : getNormalImage());
    if (! im.isValid())
        return;

    imageBounds = placeImage (im.getWidth(), im.getHeight(), getWidth(), getHeight());
    const auto overlay =
        useDown ? imageSettings.downOverlay : (isMouseOver ? imageSettings.overOverlay : imageSettings.normalOverlay);
    const float opacity =
        useDown ? imageSettings.downOpacity : (isMouseOver ? imageSettings.overOpacity : imageSettings.normalOpacity);
    // drawImageButton takes a pointer to a non-const image; the copy shares its pixels.
    auto copy = im;
    getLookAndFeel().drawImageButton (g, &copy, imageBounds.getX(), imageBounds.getY(), imageBounds.getWidth(),
                                      imageBounds.getHeight(), overlay, opacity, *this);
}

bool SxCheckboxImageButton::hitTest (int x, int y)
{
    if (! juce::Component::hitTest (x, y))
        return false;
    // With a threshold of 0 the whole button answers, including the part outside the picture.
    if (imageSettings.alphaThreshold == 0 || ! isEnabled())
        return true;
    const auto im = (isDown() || getToggleState()) ? getDownImage() : (isOver() ? getOverImage() : getNormalImage());
    // Before the first paint there are no picture bounds to test against, so the point counts as a
    // hit.
    if (im.isNull() || imageBounds.isEmpty())
        return true;
    if (! imageBounds.contains (x, y))
        return false;
    // Scales the point from the drawn size to the picture's pixels: x = 10 in a 62-pixel picture
    // drawn 31 wide reads pixel 20.
    const int px = ((x - imageBounds.getX()) * im.getWidth()) / imageBounds.getWidth();
    const int py = ((y - imageBounds.getY()) * im.getHeight()) / imageBounds.getHeight();
    return imageSettings.alphaThreshold < im.getPixelAt (px, py).getAlpha();
}

//==============================================================================
SxCheckbox::SxCheckbox (const juce::String& name, const juce::String& text, SxControlChangedCallback* cb)
    : SxComponent (juce::String())
    , callback (cb)
{
    setName (name);
    setComponentID (name);
    setBounds (0, 0, 190, 31);

    // Loaded before setChecked, which hands both pictures to the button, and before the label's
    // bounds, which use a picture's width.
    untickedImage = sxUiImage ("check_box_square_inactive");
    tickedImage = sxUiImage ("check_box_square_active");

    button = new SxCheckboxImageButton (name);
    button->setComponentID (name);
    addAndMakeVisible (button);
    sxSetBoundsExpression (*button, "0,0, parent.width, parent.height");
    button->setName (name);
    setChecked (false);
    button->addListener (this);

    label = new juce::Label ("SxPanelComponentTitleLabel", text);
    label->setColour (juce::Label::textColourId, juce::Colour (240, 240, 240));
    const float fontHeight = 11.0f;
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setSize (getWidth(), 23);
    addAndMakeVisible (label);
    // halfFont is 5. At a height of 31 the text starts at x = 32, and its top is 14.5 - (31 - 5) /
    // 2 = 1.5.
    const int halfFont = (int) fontHeight / 2;
    sxSetBoundsExpression (*label, "parent.height +1, (parent.height/2-1) - (parent.height - " +
                                       juce::String (halfFont) + ")/2 , parent.width - " +
                                       juce::String (untickedImage.getWidth()) + ", parent.height");
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);

    // The button covers the whole check box and the text lets clicks through, so that a click
    // anywhere on the check box reaches the button.
    button->toFront (false);
}

SxCheckbox::~SxCheckbox()
{
    deleteAllChildren();
    untickedImage = {};
    tickedImage = {};
}

bool SxCheckbox::isChecked() const
{
    // The comparison asks whether both share the same pixel data. Without the validity test, two
    // null pictures would compare equal and read as ticked.
    return button != nullptr && tickedImage.isValid() && button->getNormalImage() == tickedImage;
}

void SxCheckbox::setChecked (bool ticked)
{
    const auto& shown = ticked ? tickedImage : untickedImage;
    const auto& other = ticked ? untickedImage : tickedImage;
    // The down picture is the opposite one, so holding the button previews the state a click leads
    // to. The owner is not told from here.
    button->setImages (false, true, true, shown, 1.0f, juce::Colours::transparentBlack, shown, 1.0f,
                       juce::Colours::transparentBlack, other, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

void SxCheckbox::buttonClicked (juce::Button*)
{
    // Flipped before the callback, so an owner that asks isChecked gets the new state.
    setChecked (! isChecked());
    if (callback != nullptr)
        callback->controlChanged (this);
}

void SxCheckbox::changeWidthToFitText()
{
    const int h = getHeight();
    // At a height of 31 the font is capped at 15 and the padding is 24 + 8, so text measuring 60
    // gives a width of 92.
    const juce::Font font (juce::jmin ((float) h * 0.6f, 15.0f), juce::Font::plain);
    const int textWidth = font.getStringWidth (label != nullptr ? label->getText() : juce::String());
    setSize (textWidth + juce::jmin (h, 24) + 8, h);
}
