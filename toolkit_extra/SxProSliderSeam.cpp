/*
 * Makes a slider row with a title and an editable number, and hands it out as a plain SxSlider so
 * that callers never see the row's class. The constructor adds the title and restyles the slider
 * that the base class supplies; the range is set afterwards through a separate function.
 */
#include "toolkit_extra/SxProSliderSeam.h"
#include "toolkit/SxSmallComponents.h"

namespace
{
// A title on the left, the slider in the middle and its number, which can be typed, on the right.
class ProSliderRow : public SxSlider
{
public:
    ProSliderRow (const juce::String& name, const juce::String& labelText)
        : SxSlider (name, nullptr)
    {
        // The row follows its parent's width and keeps a height of 34.
        setBounds (juce::String ("0, 0, left + parent.width, top + 34"));
        title = new SxLabel ("SxLabelSliderProLabel", labelText);
        title->setFont (juce::Font (12.0f));
        title->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        title->setJustificationType (juce::Justification::right);
        title->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (title);
        title->setBounds (0, 0, 80, 23);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 36, 18);
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (250, 250, 250));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x40ffffff));
        slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff26282c));
        slider->setPopupDisplayEnabled (false, false, nullptr);
        // Starts where the 80 wide title ends. The top is -4 and the bottom is top + 30, so the
        // slider ends at 26 within the 34 high row.
        sxSetBoundsExpression (*slider, "80, -4, parent.width - 1, top + 30");
    }
    ~ProSliderRow() override { deleteAllChildren(); }

    SxLabel* title = nullptr;
};
} // namespace

SxSlider* sxMakeProSliderRow (const juce::String& name, const juce::String& labelText)
{
    // The caller takes ownership of the new row.
    return new ProSliderRow (name, labelText);
}

void sxSetProSliderRange (SxSlider& row, double minimum, double maximum, double interval)
{
    row.slider->setRange (minimum, maximum, interval);
}
