/*
 * Ties a slider to a model variable, wraps it in rows with or without a text, and paints it. A
 * drag ends in SxSliderBase::valueChanged, which writes the bound float or bool; updateFromModel
 * goes the other way and stays silent, so the two never feed each other. Rows own their slider and
 * text as child components, while the look-and-feel is one shared object that rows may replace
 * through the slider's lookAndFeel field. Painting goes through drawLinearSlider, which either
 * fills a bar or draws the track and then the thumb.
 */
#include "toolkit/SxSlider.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include <cmath>

juce::LookAndFeel_V2* getSharedSliderLookAndFeel()
{
    // Never deleted: sliders may outlive any owner we could give it, up to the end of the process.
    static auto* shared = new SxSliderLookAndFeel();
    return shared;
}

//==============================================================================
SxSliderBase::SxSliderBase (const juce::String& name)
    : juce::Slider()
{
    setName (name);
    // Kept in a field as well as set on the component, because setSliderEnabled applies the field
    // again.
    lookAndFeel = getSharedSliderLookAndFeel();
    setSliderStyle (juce::Slider::LinearHorizontal);
    setLookAndFeel (lookAndFeel);
    setScrollWheelEnabled (false);
}

SxSliderBase::~SxSliderBase()
{
    // The component lets go of its look-and-feel while both still exist; the field may point to
    // one that a row owns and frees later.
    setLookAndFeel (nullptr);
}

void SxSliderBase::updateFromModel()
{
    // The range limits what is shown; a model value that is no number at all shows the minimum.
    if (valuePointer != nullptr)
        setValue (std::isnan (*valuePointer) ? getMinimum() : (double) *valuePointer, juce::dontSendNotification);
    // Comes second, so with both pointers bound the bool decides what is shown.
    if (boolPointer != nullptr)
        setValue (*boolPointer ? 1.0 : 0.0, juce::dontSendNotification);
}

// JUCE calls this before it tells the slider's listeners, so a listener already finds the new
// value in the model. A silent setValue does not come through here, which is why updateFromModel
// leaves an out-of-range model value alone: 1.7 in a 0 to 1 range shows as 1 and stays 1.7.
void SxSliderBase::valueChanged()
{
    // The slider works in double; a bound float receives the value narrowed.
    const double value = getValue();
    if (valuePointer != nullptr)
        *valuePointer = (float) value;
    // True when the whole part is not zero.
    if (boolPointer != nullptr)
        *boolPointer = std::abs (value) >= 1.0;
    juce::Slider::valueChanged();
}

// In a 0 to 1 range 0.37 becomes "37" plus the suffix; in a 0 to 100 range 37.4 also becomes "37".
// getValueFromText has to undo the same scaling, so both ask isPercentRange.
juce::String SxSliderBase::getTextFromValue (double value)
{
    // roundToInt sends halves to the even neighbour (0.125 shows "12").
    const double shown = isPercentRange() ? value * 100.0 : value;
    return juce::String (juce::roundToInt (shown)) + getTextValueSuffix();
}

// Reverses getTextFromValue for typed text. In a 0 to 1 range with the suffix "%", "+45%" loses
// its suffix and its plus, reads as 45 and returns 0.45. Text without a leading number reads as 0.
// The result is not limited here.
double SxSliderBase::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();
    const auto suffix = getTextValueSuffix();
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());
    // A plus is not in the set of characters accepted below, so one left in front would make the
    // number empty and the result 0.
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();
    // The number reading stops at the first character that is not part of a number (a comma too).
    const double value = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
    return isPercentRange() ? value / 100.0 : value;
}

void SxSliderBase::setSliderEnabled (bool enabled)
{
    // Applies whatever the field holds now, so a row that has put its own look-and-feel there
    // keeps it when the slider is switched on or off.
    setLookAndFeel (lookAndFeel);
    setEnabled (enabled);
}

//==============================================================================
SxSlider::SxSlider (const juce::String& name, juce::Component* popupParent)
    : SxComponent (juce::String())
{
    setName (name);
    slider = new SxSliderBase (name);
    addAndMakeVisible (slider, -1);
    // In a row 200 wide the slider ends at 195.
    sxSetBoundsExpression (*slider, "0, 0, left + parent.width - 5, top + 20");

    // An explicit parent wins; without a popup host the pointer stays null and is passed on as
    // such.
    if (popupParent == nullptr)
        if (auto* host = SxServices::current().popups)
            popupParent = host->getPopupParent();

    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setValue (0.5, juce::dontSendNotification);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setPopupDisplayEnabled (true, false, popupParent);
    // Since valueChanged writes the model, this also keeps the model unchanged until the mouse is
    // released.
    slider->setChangeNotificationOnlyOnRelease (true);
    // The row listens to its own slider, so a subclass only has to override sliderValueChanged,
    // which is empty here.
    slider->addListener (this);
}

SxSlider::~SxSlider()
{
    // Subclass destructors have often emptied the child list already; a second pass then finds
    // nothing to delete.
    deleteAllChildren();
}

void SxSlider::addListener (juce::Slider::Listener* listener)
{
    // The listener is attached to the inner slider, so its callbacks receive that slider and not
    // the row.
    if (listener != nullptr)
        slider->addListener (listener);
}

//==============================================================================
SxLabelSlider::SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                              bool isCompact)
    : SxSlider (name, popupParent)
    , compact (isCompact)
{
    setBounds (juce::String (compact ? "0, 0, left + parent.width, top + 34" : "0, 0, left + parent.width, top + 44"));

    label = new SxLabel ("SxLabelSliderLabel", labelText);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    label->setSize (190, 23);
    label->setTopLeftPosition (0, compact ? 5 : 0);
    label->setJustificationType (juce::Justification::left);
    // The text is in front and overlaps the tall row's slider between y 10 and 23; without this it
    // would swallow clicks meant for the slider.
    label->setInterceptsMouseClicks (false, false);

    // Has to follow the font and text, because the compact layout measures the text's width.
    placeSlider();
}

SxLabelSlider::~SxLabelSlider()
{
    deleteAllChildren();
}

void SxLabelSlider::setCompact (bool isCompact)
{
    compact = isCompact;
    label->setTopLeftPosition (0, compact ? 5 : 0);
    placeSlider();
}

// The compact form writes the measured text width into the expression as a number, so a later
// change of text or font needs another call. With a text 60 wide in a row of 200 the slider spans
// 60 to 200, as the two "left" terms cancel out. The tall form spans 5 to 200.
void SxLabelSlider::placeSlider()
{
    if (compact)
        sxSetBoundsExpression (*slider,
                               juce::String (label->getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        sxSetBoundsExpression (*slider, "5, 10, left + parent.width - 5, top + 34");
}

//==============================================================================
SxSliderLabelComp::SxSliderLabelComp()
    : juce::Label (juce::String(), juce::String())
{
}

//==============================================================================
namespace
{
bool isBarStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// A thumb position kept on the track from start to end (NaN at the start): whatever value a
// slider is given, it paints inside itself and its positions always have pixel coordinates.
float onTrack (float position, float start, float end)
{
    // A comparison with NaN is false, which sends it to start. On a track from 10 to 210, 250
    // becomes 210 and -5 becomes 10.
    return position >= start ? juce::jmin (position, end) : start;
}
} // namespace

SxSliderLookAndFeel::SxSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

void SxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    const bool horizontal = style != juce::Slider::LinearVertical && style != juce::Slider::LinearBarVertical;
    // Limited once here, so the bar, track and thumb below work from the same position.
    sliderPos = horizontal ? onTrack (sliderPos, (float) x, (float) (x + width))
                           : onTrack (sliderPos, (float) y, (float) (y + height));

    if (isBarStyle (style))
    {
        const bool enabled = slider.isEnabled();
        // The two factors multiply: an enabled bar keeps 0.9 of its saturation, a disabled one
        // 0.45.
        auto fill = slider.findColour (juce::Slider::thumbColourId)
                        .withMultipliedSaturation (enabled ? 1.0f : 0.5f)
                        .withMultipliedSaturation (0.9f);
        if ((slider.isMouseOverOrDragging() && enabled) || slider.isMouseButtonDown())
            fill = fill.contrasting (0.2f);
        g.setColour (fill);
        // Both bar styles fill the same horizontal rectangle.
        g.fillRect (juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height));
        return;
    }

    // The thumb is painted second so that it covers the place where the track changes colour.
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SxSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float, float, juce::Slider::SliderStyle,
                                                      juce::Slider& slider)
{
    const float t = (float) getSliderThumbRadius (slider) - 2.0f;
    const bool enabled = slider.isEnabled();
    // Opaque colours laid over whatever track colour the slider has.
    const juce::Colour active = enabled ? juce::Colour (79, 195, 212) : juce::Colour (28, 112, 131);
    const juce::Colour rest = enabled ? juce::Colour (168, 173, 176) : juce::Colour (115, 120, 122);

    if (slider.isHorizontal())
    {
        const float iy = (float) y + (float) height * 0.5f - 2.0f;
        // The active colour is laid along the whole track and the rest colour then covers it from
        // just past the thumb: with sliderPos 40 and t 6 it begins at 43. In the other order the
        // rest colour would vanish.
        g.setColour (active);
        g.fillRoundedRectangle ((float) x - t * 0.5f, iy, (float) width + t, 2.0f, 1.0f);
        g.setColour (rest);
        g.fillRoundedRectangle (sliderPos + t * 0.5f, iy, (float) width - (sliderPos - (float) x - t * 0.5f), 2.0f,
                                1.0f);
    }
    else
    {
        const float ix = (float) x + (float) width * 0.5f - t * 0.5f;
        g.setColour (active);
        g.fillRoundedRectangle (ix, (float) y - t * 0.5f, t, (float) height + t, 2.0f);
    }
}

void SxSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                 juce::Slider& slider)
{
    // Without the image no thumb is drawn, but the track still shows.
    const auto thumb = sxUiImage ("ui_slider_thumb_phone");
    if (! thumb.isValid())
        return;
    // The image is drawn at half its size, and half of that again centres it: a 40 x 40 image
    // becomes 20 x 20, and a centre of 60 puts its edge at 50. The offset for both axes comes from
    // the height, so sideways centring relies on a square image.
    const int hh = thumb.getHeight() / 2;
    const float offset = (float) hh * 0.5f;

    float cx, cy;
    if (style == juce::Slider::LinearHorizontal)
    {
        cx = sliderPos;
        cy = (float) y + (float) height * 0.5f;
    }
    else if (style == juce::Slider::LinearVertical)
    {
        cx = (float) x + (float) width * 0.5f;
        cy = sliderPos;
    }
    else
        return;

    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (thumb, (int) (cx - offset), (int) (cy - offset), thumb.getWidth() / 2, thumb.getHeight() / 2, 0, 0,
                 thumb.getWidth(), thumb.getHeight(), false);
}

// Returns a new label that the slider takes over. The TextEditor colours set on it are for the
// editor that the label opens while someone types.
juce::Label* SxSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* l = new SxSliderLabelComp();
    l->setFont (juce::Font (11.0f, juce::Font::plain));
    l->setJustificationType (juce::Justification::centred);

    const bool bar = isBarStyle (slider.getSliderStyle());
    const auto text = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId);
    l->setColour (juce::Label::textColourId, text);
    // On a bar the box lies over the fill, so its background is clear; the editor gets 0.7 opacity
    // there to keep typed text readable.
    l->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : background);
    l->setColour (juce::Label::outlineColourId, outline);
    l->setColour (juce::TextEditor::textColourId, text);
    l->setColour (juce::TextEditor::backgroundColourId, background.withAlpha (bar ? 0.7f : 1.0f));
    l->setColour (juce::TextEditor::outlineColourId, outline);
    l->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return l;
}
