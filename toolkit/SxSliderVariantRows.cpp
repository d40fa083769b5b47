/*
 * Builds slider rows with extras around the basic slider (a centre mark, buttons, a hue strip) and
 * supplies the painting for the hue strip plus free drawing functions for other thumbs and tracks.
 * Each row constructor starts from a finished SxSlider and then changes its range, place or
 * look-and-feel, so those settings override the standard ones. Value changes still travel through
 * the slider's own binding, while button clicks are passed to owner, if there is one. The children
 * belong to the row and go in its destructor.
 */
#include "toolkit/SxSliderVariantRows.h"
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxRowParts.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Bytes alpha, red, green, blue in memory (from the lowest), as the round button reads them.
int packedOpaque (int r, int g, int b)
{
    // Red 79, green 195, blue 212 gives 0xd4c34fff, which a little-endian machine stores as ff 4f
    // c3 d4. The casts matter: shifting an int of 128 or more left by 24 would run into the sign
    // bit. Parts must lie within 0 to 255, or they spill into a neighbouring byte.
    return (int) (((juce::uint32) b << 24) | ((juce::uint32) g << 16) | ((juce::uint32) r << 8) | 0xffu);
}
} // namespace

//==============================================================================
SxNegativeToOneLabelSlider::SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText,
                                                        const juce::String& secondLabelText)
    : SxSlider (name, popupParent)
{
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 44"));
    sxMakeRowCaption (*this, "SxNegativeToOneLabelSliderLabel", labelText, 0, 0, 190, 23);
    if (secondLabelText.isNotEmpty())
    {
        auto* second = sxMakeRowCaption (*this, "SxNegativeToOneLabelSliderLabel2", secondLabelText, 0, 0, 190, 23);
        // Replaces the bounds given just above. In a row 200 wide the caption starts at 147, so
        // only its first 53 pixels lie inside the row, and a longer text is cut off.
        sxSetBoundsExpression (*second, "parent.width - 53, 0, left + 190, top + 23");
    }

    // The range is 2 wide, still under the limit of 3 for percentages, so the values read from
    // -100 to 100.
    slider->setRange (-1.0, 1.0, 0.01);
    // The basic row left the value at 0.5; the silent set moves the thumb to the middle without
    // writing to a model.
    slider->setValue (0.0, juce::dontSendNotification);
    sxSetBoundsExpression (*slider, "5, 10, left + parent.width - 5, top + 34");
    // The basic row had given the slider the row's own name.
    slider->setName ("sliderControlComponent");

    zeroMark = new SxImageComponent (juce::String());
    zeroMark->setImage (sxUiImage ("breaker-bar"), juce::RectanglePlacement::stretchToFit);
    zeroMark->setInterceptsMouseClicks (false, false);
    // Inserting at the slider's index pushes the slider one place forward, so the mark lies behind
    // it and the thumb passes over the mark.
    addAndMakeVisible (zeroMark, getIndexOfChildComponent (slider));
    zeroMark->setSize (2, 20);
    // The mark is 2 wide: centred under the slider's middle, which lies 2.5 right of the row's.
    sxSetBoundsExpression (*zeroMark, "(parent.width / 2) - (2 / 2) + 3, 26, left + 2, top + 18");
}

SxNegativeToOneLabelSlider::~SxNegativeToOneLabelSlider()
{
    deleteAllChildren();
}

//==============================================================================
SxBlackAndWhiteButtonSlider::SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent,
                                                          const juce::String& labelText)
    : SxSlider (name, popupParent)
{
    // Without a text the row stays a plain SxSlider: no caption, no buttons, and the slider keeps
    // its standard place.
    if (labelText.isEmpty())
        return;
    setBounds (juce::String ("0, 0, left + parent.width, top + 44"));
    sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 190, 23);
    // The three parts share the width with gaps of 5. In a row of 300 the slider spans 5 to 201,
    // white 206 to 250 and black 255 to 299; changing one of these expressions means adjusting the
    // others.
    sxSetBoundsExpression (*slider, "5, 10, left + parent.width - 104, top + 34");

    whiteButton = new SxColorButton (name + "white", juce::Colours::white, juce::Colours::black, true);
    addAndMakeVisible (whiteButton);
    sxSetBoundsExpression (*whiteButton, "parent.width - 94, 12, left + 44, top + 23");
    whiteButton->addListener (this);

    blackButton = new SxColorButton (name + "black", juce::Colours::black, juce::Colours::white, true);
    addAndMakeVisible (blackButton);
    sxSetBoundsExpression (*blackButton, "parent.width - 45, 12, left + 44, top + 23");
    blackButton->addListener (this);
}

SxBlackAndWhiteButtonSlider::~SxBlackAndWhiteButtonSlider()
{
    deleteAllChildren();
}

// Passes the clicked button itself on, so the owner can tell white from black. The slider's value
// is not touched here, and without an owner the click has no effect.
void SxBlackAndWhiteButtonSlider::buttonClicked (juce::Button* button)
{
    if (owner != nullptr)
        owner->controlChanged (button);
}

//==============================================================================
SxLabelSliderButton::SxLabelSliderButton (const juce::String& name, juce::Component* popupParent,
                                          const juce::String& labelText, const juce::String& buttonText)
    : SxSlider (name, popupParent)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 23"));

    label = new SxLabel ("SxLabelSliderButton", labelText);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::right);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // The slider's expression below reads this width, so the bounds must be set first.
    label->setBounds (0, 0, 80, 23);

    // The third term is a fixed right edge, not "left +" a width as in the rows above. In a row of
    // 300 the slider spans 80 to 240 and the button 245 to 295.
    sxSetBoundsExpression (*slider, juce::String (label->getWidth()) + ", 2, parent.width - 60, top + 23");

    button = new SxRoundRectangleButton (name + "Button", buttonText, {}, 3, packedOpaque (69, 69, 69),
                                         packedOpaque (129, 129, 129), packedOpaque (79, 195, 212),
                                         packedOpaque (59, 59, 59));
    addAndMakeVisible (button);
    sxSetBoundsExpression (*button, "parent.width - 55, 2, left + 50, top + 21");
    button->addListener (this);
}

SxLabelSliderButton::~SxLabelSliderButton()
{
    deleteAllChildren();
}

// As in the black and white row, the click only goes to the owner; what it means is decided there.
void SxLabelSliderButton::buttonClicked (juce::Button* clicked)
{
    if (owner != nullptr)
        owner->controlChanged (clicked);
}

//==============================================================================
SxHueSelectSliderLookAndFeel::SxHueSelectSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

// Fills a strip with the full hue circle. The rectangle passed in is ignored: the strip is the
// slider's whole area less the thumb radius on each side, so a 300 x 30 slider with radius 9 gets
// 282 x 12.
void SxHueSelectSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int, int, float, float,
                                                               float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float r = (float) getSliderThumbRadius (slider);
    const float w = (float) slider.getWidth(), h = (float) slider.getHeight();
    juce::ColourGradient rainbow (juce::Colours::red, 0.0f, r, juce::Colours::red, w, h - r, false);
    // Removes the two reds that the constructor put in, leaving just the stops added below.
    rainbow.clearColours();
    // 51 stops in steps of 0.02: stop 0 is red, stop 25 is cyan at hue 0.5, and stop 50 reaches
    // hue 1, which is red again, so both ends match.
    for (int i = 0; i <= 50; ++i)
    {
        const float p = (float) i * 0.02f;
        rainbow.addColour (p, juce::Colour::fromHSV (p, 1.0f, 1.0f, 1.0f));
    }
    g.setGradientFill (rainbow);
    g.fillRect (slider.getLocalBounds().toFloat().reduced (r));
}

// Builds two triangles that point at each other from the top and bottom edges. For a horizontal
// slider at position 100 with radius 9, k is 7: the corners lie at 93 and 107 and both tips at
// 100, 7 pixels in from their edges. A style that is neither LinearHorizontal nor LinearVertical
// gives an empty path, which tells drawLinearSliderThumb to paint nothing.
juce::Path SxHueSelectSliderLookAndFeel::markerPath (int x, int y, int width, float sliderPos, int sliderHeight,
                                                     int thumbRadius, juce::Slider::SliderStyle style)
{
    juce::Path path;
    const float k = (float) thumbRadius - 2.0f;
    float t, top;
    if (style == juce::Slider::LinearHorizontal)
    {
        t = sliderPos - k;
        top = (float) y;
    }
    else if (style == juce::Slider::LinearVertical)
    {
        t = (float) x + (float) width / 2.0f;
        top = sliderPos;
    }
    else
        return path;

    // Uses the slider's full height, so the lower triangle sits on the component's bottom edge
    // whatever track area JUCE passes in.
    const float bottom = (float) sliderHeight;
    path.addTriangle (t, top, t + k, top + k, t + 2.0f * k, top);
    path.addTriangle (t, bottom, t + k, bottom - k, t + 2.0f * k, bottom);
    return path;
}

void SxHueSelectSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int,
                                                          float sliderPos, float, float,
                                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto path = markerPath (x, y, width, sliderPos, slider.getHeight(), getSliderThumbRadius (slider), style);
    if (path.isEmpty())
        return;
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillPath (path);
    // The dark outline round the pale fill keeps the marker visible over both light and dark hues.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (path, juce::PathStrokeType (1.2f));
}

//==============================================================================
namespace sxsliderdrawing
{
namespace
{
// Sets centre only when it returns true; for other styles the callers leave without drawing.
bool thumbCentre (int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle style,
                  juce::Point<float>& centre)
{
    if (style == juce::Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height / 2.0f };
    else if (style == juce::Slider::LinearVertical)
        centre = { (float) x + (float) width / 2.0f, sliderPos };
    else
        return false;
    return true;
}
} // namespace

void drawSmallImageThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::Point<float> c;
    const auto image = sxUiImage ("ui_slider_thumb_phone");
    if (! image.isValid() || ! thumbCentre (x, y, width, height, sliderPos, style, c))
        return;
    // The image is drawn at a third of its size. Width and height are halved separately for the
    // offset, so an image that is not square is centred too: 60 x 30 becomes 20 x 10, placed 10
    // left of and 5 above the centre.
    const float w = (float) image.getWidth() / 3.0f, h = (float) image.getHeight() / 3.0f;
    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (image, { c.x - w / 2.0f, c.y - h / 2.0f, w, h });
}

void drawLargeImageThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::Point<float> c;
    const auto image = sxUiImage ("ui_slider-thumb");
    if (! image.isValid() || ! thumbCentre (x, y, width, height, sliderPos, style, c))
        return;
    const float r = (float) slider.getLookAndFeel().getSliderThumbRadius (slider);
    // drawImage uses the context's current opacity, so it is set here and not left to earlier
    // drawing. This thumb looks the same when the slider is disabled.
    g.setOpacity (1.0f);
    // The offset comes from the thumb radius and fixed amounts, not from the image: radius 9
    // places it 11 left of and 13 above the centre. A new image of another size would therefore
    // need other amounts.
    g.drawImage (image, { c.x - (r - 2.0f) - 4.0f, c.y - (r - 2.0f) - 6.0f, (float) image.getWidth() / 2.0f,
                          (float) image.getHeight() / 2.0f });
}

// Paints a shaded groove whose thickness follows the thumb radius of the look-and-feel the slider
// uses at that moment: radius 9 gives s = 7 and a horizontal groove 6 high. On a horizontal slider
// a lighter part is then laid over the dark one.
void drawTrack (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle,
                juce::Slider& slider)
{
    const float s = (float) slider.getLookAndFeel().getSliderThumbRadius (slider) - 2.0f;
    const auto outline = juce::Colours::black.withAlpha ((juce::uint8) 0x4c);
    if (slider.isHorizontal())
    {
        const float top = (float) y + (float) height / 2.0f - s / 2.0f;
        juce::Rectangle<float> track ((float) x - s / 2.0f, top, (float) width + s, s - 1.0f);
        // Both end points share x 0, so the shade changes only from top to bottom; the vertical
        // branch swaps the axes and shades from left to right.
        juce::ColourGradient dark (juce::Colour::greyLevel (44.0f / 255.0f), 0.0f, track.getY(),
                                   juce::Colour::greyLevel (52.0f / 255.0f), 0.0f, track.getBottom(), false);
        g.setGradientFill (dark);
        g.fillRoundedRectangle (track, 5.0f);
        // No colour has been set since the fill, so this line is stroked with the dark gradient.
        g.drawRoundedRectangle (track, 5.0f, 0.5f);

        juce::Rectangle<float> done (track.getX(), top, sliderPos - s / 2.0f, s - 1.0f);
        juce::ColourGradient light (juce::Colour::greyLevel (200.0f / 255.0f), 0.0f, done.getY(),
                                    juce::Colour::greyLevel (100.0f / 255.0f), 0.0f, done.getBottom(), false);
        g.setGradientFill (light);
        g.fillRoundedRectangle (done, 5.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (done, 5.0f, 0.5f);
    }
    else
    {
        juce::Rectangle<float> track ((float) x + (float) width / 2.0f - s / 2.0f, (float) y - s / 2.0f, s,
                                      (float) height + s);
        juce::ColourGradient dark (juce::Colour::greyLevel (44.0f / 255.0f), track.getX(), 0.0f,
                                   juce::Colour::greyLevel (52.0f / 255.0f), track.getRight(), 0.0f, false);
        g.setGradientFill (dark);
        g.fillRoundedRectangle (track, 5.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (track, 5.0f, 0.5f);
    }
}
} // namespace sxsliderdrawing

//==============================================================================
SxHueSelectionSlider::SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                            const juce::String& labelText)
    : SxSlider (name, popupParent)
    , hueLookAndFeel (std::make_unique<SxHueSelectSliderLookAndFeel>())
{
    // Kept by the slider as its own, so that enabling it again puts the rainbow back.
    slider->lookAndFeel = hueLookAndFeel.get();
    // The base constructor has already applied the shared look-and-feel, so changing the field
    // alone would not show until setSliderEnabled ran.
    slider->setLookAndFeel (hueLookAndFeel.get());

    setBounds (juce::String ("10, 0, left + parent.width, top + 67"));
    sxMakeRowCaption (*this, "SxHueSelectionSliderLabel", labelText, 0, 0, 190, 23);
    // With a row height of 67 the slider runs from 19 to 67, below most of the caption.
    sxSetBoundsExpression (*slider, "0, 19, left + parent.width, top + parent.height - 19");
}

// The destructor body runs before members are destroyed, so the children are gone when
// hueLookAndFeel is freed. Left to the base destructor, they would be deleted after it.
SxHueSelectionSlider::~SxHueSelectionSlider()
{
    // The slider refers to the look-and-feel until it goes.
    deleteAllChildren();
}

// The constructor adds no button; this serves buttons that register the row as their listener, and
// hands their clicks to the owner.
void SxHueSelectionSlider::buttonClicked (juce::Button* button)
{
    if (owner != nullptr)
        owner->controlChanged (button);
}
