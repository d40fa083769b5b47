/*
 * Provides image components and buttons whose pictures are stretched in slices or scaled to cover
 * the whole button, plus the conversion from packed integers to colours. SxImageButton::setImages
 * records its display settings on the way to JUCE, and SxScaleToFillImageButton relies on that
 * record for both painting and hit testing. Its paintButton also stores where the picture was
 * drawn, which hitTest needs to find the pixel under the mouse. The text buttons share one helper
 * for their captions.
 */
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The caption of the text buttons: centred over the whole button, light grey, and transparent to
// the mouse so that the button takes every click.
juce::Label* makeButtonLabel (juce::Component& button, const juce::String& name, const juce::String& text)
{
    // The button becomes the label's parent and deletes it in its destructor; the returned pointer
    // is only for later adjustments.
    auto* label = new juce::Label (name + "label", text);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    button.addAndMakeVisible (label);
    // An expression rather than fixed numbers, so that the caption follows the button's size.
    sxSetBoundsExpression (*label, "0, 0, left + parent.width, top + parent.height");
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

// The bytes from high to low are blue, green, red, alpha: 0x3366ccff gives red 0xcc, green 0x66,
// blue 0x33 and full alpha. The value is made unsigned first because a blue of 0x80 or more makes
// the int negative.
juce::Colour sxColourFromPacked (int packed) noexcept
{
    const auto v = (juce::uint32) packed;
    return juce::Colour ((juce::uint8) ((v >> 8) & 0xffu), (juce::uint8) ((v >> 16) & 0xffu),
                         (juce::uint8) ((v >> 24) & 0xffu), (juce::uint8) (v & 0xffu));
}

//==============================================================================
SxImageComponent::SxImageComponent (const juce::String& name)
    : juce::ImageComponent (juce::String())
{
    setName (name);
}

// A JUCE component only detaches its children when it is destroyed. This one deletes them, as do
// the other destructors below, so whatever is added must come from new and have no second owner.
SxImageComponent::~SxImageComponent()
{
    deleteAllChildren();
}

void SxImageComponent::setResamplingQuality (juce::Graphics::ResamplingQuality quality)
{
    resamplingQuality = quality;
    repaint();
}

void SxImageComponent::paint (juce::Graphics& g)
{
    // The quality belongs to the graphics context and not to the image, so it has to be set on
    // each paint before the base class draws.
    g.setImageResamplingQuality (resamplingQuality);
    juce::ImageComponent::paint (g);
}

//==============================================================================
SxImageButton::SxImageButton (const juce::String& name)
    : juce::ImageButton (juce::String())
{
    setName (name);
}

SxImageButton::~SxImageButton()
{
    deleteAllChildren();
}

void SxImageButton::setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                               bool preserveImageProportions, const juce::Image& imageWhenNormal,
                               float imageOpacityWhenNormal, juce::Colour overlayColourWhenNormal,
                               const juce::Image& imageWhenOver, float imageOpacityWhenOver,
                               juce::Colour overlayColourWhenOver, const juce::Image& imageWhenDown,
                               float imageOpacityWhenDown, juce::Colour overlayColourWhenDown,
                               float hitTestAlphaThreshold)
{
    // juce::ImageButton keeps these values private, so subclasses that paint for themselves need
    // this copy.
    imageSettings.rescaleWithButton = rescaleImagesWhenButtonSizeChanges;
    imageSettings.preserveProportions = preserveImageProportions;
    imageSettings.normalOpacity = imageOpacityWhenNormal;
    imageSettings.overOpacity = imageOpacityWhenOver;
    imageSettings.downOpacity = imageOpacityWhenDown;
    imageSettings.normalOverlay = overlayColourWhenNormal;
    imageSettings.overOverlay = overlayColourWhenOver;
    imageSettings.downOverlay = overlayColourWhenDown;
    // Maps 0..1 to an alpha of 0..255 and clamps anything outside: 0.5 becomes 127.5, rounded to
    // 128.
    imageSettings.alphaThreshold =
        (juce::uint8) juce::jlimit (0, 0xff, juce::roundToInt (255.0f * hitTestAlphaThreshold));
    // The base call comes last, so the copy is already up to date when it resizes or repaints the
    // button.
    juce::ImageButton::setImages (resizeButtonNowToFitThisImage, rescaleImagesWhenButtonSizeChanges,
                                  preserveImageProportions, imageWhenNormal, imageOpacityWhenNormal,
                                  overlayColourWhenNormal, imageWhenOver, imageOpacityWhenOver, overlayColourWhenOver,
                                  imageWhenDown, imageOpacityWhenDown, overlayColourWhenDown, hitTestAlphaThreshold);
}

//==============================================================================
SxRoundRectangleButton::SxRoundRectangleButton (const juce::String& name, const juce::String& buttonText,
                                                const juce::String& tooltip, int corner, int outline, int outlineDown,
                                                int fill, int fillDown)
    : juce::Button (name)
    , text (buttonText)
    , cornerRadius (corner)
    , outlineColor (outline)
    , outlineDownColor (outlineDown)
    , fillColor (fill)
    , fillDownColor (fillDown)
{
    setComponentID (name);
    setName (name);
    setTooltip (tooltip);
    // A button without text gets no label, so code that uses label must allow for its absence.
    if (text.isNotEmpty())
        label = makeButtonLabel (*this, name, text);
}

SxRoundRectangleButton::~SxRoundRectangleButton()
{
    deleteAllChildren();
}

void SxRoundRectangleButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    g.setOpacity (1.0f);
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    const auto corner = (float) cornerRadius;
    // The fill goes first so that the outline lies on top of it. Hovering changes nothing here;
    // only a press switches the colours and thickens the line.
    g.setColour (sxColourFromPacked (isButtonDown ? fillDownColor : fillColor));
    g.fillRoundedRectangle (area, corner);
    g.setColour (sxColourFromPacked (isButtonDown ? outlineDownColor : outlineColor));
    g.drawRoundedRectangle (area, corner, isButtonDown ? 1.5f : 1.0f);
}

//==============================================================================
SxThreeImageButton::SxThreeImageButton (const juce::String& name, const juce::String& buttonText, bool active)
    : juce::Button (name)
    , activeLook (active)
    , text (buttonText)
{
    setName (name);
    loadImages();
    if (text.isNotEmpty())
        label = makeButtonLabel (*this, name, text);
    repaint();
}

SxThreeImageButton::~SxThreeImageButton()
{
    deleteAllChildren();
}

// The active slices are loaded in every case because paintButton needs them for a press or a
// highlight. The resting slices are the same pictures when the button has the active look and is
// enabled; otherwise they are the plain ones.
void SxThreeImageButton::loadImages()
{
    leftActiveImage = sxUiImage ("Button_Cyan_Left_Active");
    centerActiveImage = sxUiImage ("Button_Cyan_Center_Active");
    rightActiveImage = sxUiImage ("Button_Cyan_Right_Active");
    const bool showActive = activeLook && isEnabled();
    leftImage = showActive ? leftActiveImage : sxUiImage ("Button_Cyan_Left");
    centerImage = showActive ? centerActiveImage : sxUiImage ("Button_Cyan_Center");
    rightImage = showActive ? rightActiveImage : sxUiImage ("Button_Cyan_Right");
}

void SxThreeImageButton::enablementChanged()
{
    // The choice of resting slices depends on isEnabled, so they are picked again whenever that
    // changes.
    loadImages();
    repaint();
}

void SxThreeImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool useActive = isButtonDown || highlighted;
    // A press without highlight is drawn at 0.9 like the resting state; full opacity is for
    // hovering and for highlighted buttons.
    const float opacity = (highlighted || (isMouseOver && ! isButtonDown)) ? 1.0f : 0.9f;
    const auto& l = useActive ? leftActiveImage : leftImage;
    const auto& c = useActive ? centerActiveImage : centerImage;
    const auto& r = useActive ? rightActiveImage : rightImage;

    const int w = getWidth();
    const int h = getHeight();
    const int lw = leftImage.getWidth();
    const int rw = rightImage.getWidth();
    // The caps are drawn at half their pictures' width. Sizes come from the normal slices even
    // when the active ones are shown, so the layout does not move on a press.
    const int capL = (int) ((float) lw * 0.5f);
    const int capR = (int) ((float) rw * 0.5f);

    g.setOpacity (opacity);
    // Every slice is drawn whole, its source being its normal counterpart's full size.
    const auto draw = [&] (const juce::Image& image, const juce::Image& normal, int x, int width)
    {
        if (image.isValid() && normal.isValid())
            g.drawImage (image, x, 0, width, h, 0, 0, normal.getWidth(), normal.getHeight());
    };
    draw (l, leftImage, 0, capL);
    // The 12 stands for both caps together. With cap pictures 12 pixels wide, each cap takes 6,
    // and a 100-pixel button has its centre from 6 to 94 and its right cap from 94 to 100.
    // Pictures of another width need this number changed along with them.
    draw (c, centerImage, capL, w - 12);
    draw (r, rightImage, (int) ((float) w - (float) rw * 0.5f), capR);
}

//==============================================================================
HorizontalTileComponent::HorizontalTileComponent (const juce::Image& left, const juce::Image& middle,
                                                  const juce::Image& right)
    : leftImage (left)
    , middleImage (middle)
    , rightImage (right)
{
}

HorizontalTileComponent::~HorizontalTileComponent()
{
    deleteAllChildren();
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // The end pictures are drawn at half width and the middle is stretched over the rest: with
    // ends 20 pixels wide, a width of 100 splits into 10, 80 and 10.
    const int lw = (int) ((float) leftImage.getWidth() * 0.5f);
    const int rw = (int) ((float) rightImage.getWidth() * 0.5f);
    const int w = getWidth();
    const int h = getHeight();
    const auto draw = [&] (const juce::Image& image, int x, int width)
    {
        if (image.isValid())
            g.drawImage (image, x, 0, width, h, 0, 0, image.getWidth(), image.getHeight());
    };
    draw (leftImage, 0, lw);
    draw (middleImage, lw, w - rw - lw);
    draw (rightImage, w - rw, rw);
}

//==============================================================================
SxScaleToFillImageButton::SxScaleToFillImageButton (const juce::String& name, SxFileDropReceiver* receiver, bool accept)
    : SxImageButton (name)
    , acceptDrops (accept)
    , dropReceiver (receiver)
{
}

void SxScaleToFillImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // A disabled button ignores the pointer, but a toggled one still shows its down picture.
    if (! isEnabled())
        isMouseOver = isButtonDown = false;

    const bool useDown = isButtonDown || getToggleState();
    // JUCE falls back from the down picture to the over picture and from there to the normal one,
    // so a button given only a normal picture still draws in each state.
    auto im = useDown ? getDownImage() : (isMouseOver ? getOverImage() : getNormalImage());
    if (! im.isValid())
        return;

    const int iw = im.getWidth();
    const int ih = im.getHeight();
    int w = getWidth();
    int h = getHeight();
    int x = (w - iw) / 2;
    int y = (h - ih) / 2;

    if (imageSettings.rescaleWithButton && imageSettings.preserveProportions)
    {
        // Cover the whole button: the picture is scaled until both sides reach the button's,
        // and whatever overhangs is cut off by the button's bounds.
        const float imRatio = (float) ih / (float) iw;
        const float destRatio = (float) h / (float) w;
        int newW, newH;
        // The button is taller in proportion than the picture, so the height decides and the sides
        // overhang. A 400 x 200 picture on a 100 x 100 button has ratios 1 and 0.5: it is drawn
        // 200 x 100 at x = -50, losing 50 pixels on each side.
        if (destRatio > imRatio)
        {
            newW = juce::roundToInt ((float) h / imRatio);
            newH = h;
        }
        else
        {
            newW = w;
            newH = juce::roundToInt ((float) w * imRatio);
        }
        x = (w - newW) / 2;
        y = (h - newH) / 2;
        w = newW;
        h = newH;
    }
    else if (imageSettings.rescaleWithButton)
    {
        // Stretched without regard to proportions: w and h already hold the button's size.
        x = 0;
        y = 0;
    }
    else
    {
        // Not rescaled: the picture at its own size, centred.
        w = iw;
        h = ih;
    }

    // hitTest maps the mouse through this rectangle, so it must match what is drawn below. It is
    // empty until the first paint with a valid picture.
    imageBounds = { x, y, w, h };

    // Overlay and opacity follow the same precedence as the picture: down, then over, then normal.
    const auto overlay =
        useDown ? imageSettings.downOverlay : (isMouseOver ? imageSettings.overOverlay : imageSettings.normalOverlay);
    const float opacity =
        useDown ? imageSettings.downOpacity : (isMouseOver ? imageSettings.overOpacity : imageSettings.normalOpacity);
    getLookAndFeel().drawImageButton (g, &im, x, y, w, h, overlay, opacity, *this);
}

bool SxScaleToFillImageButton::hitTest (int x, int y)
{
    // Calls juce::Component directly, passing over juce::ImageButton's own test: that one uses a
    // private rectangle which only its own paintButton fills in.
    if (! juce::Component::hitTest (x, y))
        return false;
    // A threshold of 0 makes the whole button clickable, transparent pixels included.
    if (imageSettings.alphaThreshold == 0)
        return true;
    const auto im = (isDown() || getToggleState()) ? getDownImage() : (isOver() ? getOverImage() : getNormalImage());
    if (im.isNull())
        return true;
    // Must come before the divisions below, which would otherwise divide by zero.
    if (imageBounds.isEmpty())
        return false;
    // Scales the point from the drawn rectangle back to picture pixels. With the 400 x 200 picture
    // drawn 200 x 100 at (-50, 0), the point (10, 30) becomes 60 x 400 / 200 = 120 and 30 x 200 /
    // 100 = 60.
    const int px = ((x - imageBounds.getX()) * im.getWidth()) / imageBounds.getWidth();
    const int py = ((y - imageBounds.getY()) * im.getHeight()) / imageBounds.getHeight();
    // Outside the picture getPixelAt returns transparent, so the margin around a small centred
    // picture does not count as a hit. An alpha equal to the threshold is a miss as well.
    return imageSettings.alphaThreshold < im.getPixelAt (px, py).getAlpha();
}

bool SxScaleToFillImageButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // When drops are accepted, one file with a matching ending is enough for the whole drag.
    if (! acceptDrops)
        return false;
    // The end of the name is compared, not an extension after a dot.
    for (const auto& file : files)
        for (const char* ending : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
            if (file.endsWithIgnoreCase (ending))
                return true;
    return false;
}

void SxScaleToFillImageButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (dropReceiver == nullptr)
        return;
    juce::String path;
    // Only the first file is passed on, and an empty list yields an empty path. juce::File expects
    // absolute paths, so any other string is forwarded unchanged.
    if (! files.isEmpty())
        path = juce::File::isAbsolutePath (files[0]) ? juce::File (files[0]).getFullPathName() : files[0];
    dropReceiver->fileDropped (path);
}
