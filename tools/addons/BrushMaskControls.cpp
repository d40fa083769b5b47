/*
 * Builds the tools and option-panel controls that the brush-mask add-ons share, and does the
 * arithmetic of the brush-size keys. For each tool an add-on has it placed in the host's strip,
 * then has its panel filled, and keeps the returned pointers to recognise its own controls later.
 * No mask or stroke is changed here: the slider and buttons report to the host layer, and the
 * add-on acts when it hears of the change.
 */
#include "tools/addons/BrushMaskControls.h"
#include "effects/Layer.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxUiImages.h"

namespace
{
int brushMaskOpaque (int r, int g, int b)
{
    return (int) sxpixel::makeWord (255, r, g, b);
}

SxRoundRectangleButton* makeBrushMaskButton (const juce::String& name, const juce::String& text,
                                             const juce::String& tooltip)
{
    return new SxRoundRectangleButton (name, text, tooltip, 3, brushMaskOpaque (69, 69, 69),
                                       brushMaskOpaque (129, 129, 129), brushMaskOpaque (79, 195, 212),
                                       brushMaskOpaque (59, 59, 59));
}
} // namespace

namespace brushmask
{
juce::Label* makeOptionLabel (const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    // Bounds expressions find a neighbour by this ID, so without it the Fill button could not be
    // placed against the right edge of "Mask:".
    label->setComponentID (name);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId,
                      juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
    label->setJustificationType (juce::Justification::left);
    return label;
}

juce::Image toolImage (bool erase, bool down)
{
    const juce::String base (erase ? "icon_Mtab_eraser" : "icon_Mtab_brush-on");
    return sxUiImage (down ? base + "_active" : base);
}

void placeTool (Layer& host, SxBrushTool& tool, bool erase, float softness)
{
    host.addTool (&tool);
    tool.setSoftness (softness);
    // The paint button spans 0 to 50 and the erase button 48 to 98, so the two overlap by two
    // pixels.
    sxSetBoundsExpression (tool, erase ? "48, 0, left + 50, top + 27" : "0, 0, left + 50, top + 27");
    tool.maskOverlayHidden = true;
    tool.setTooltip (erase ? "Add back the effect that was removed."
                           : "Remove the effect on specific parts of the image.");
}

// Either the SxSlider or the JUCE slider inside it may be the sender, so both count as a match.
// Once the panel is deleted the pointer reads null and the answer is false.
bool Controls::isSlider (const juce::Component* sender) const
{
    auto* s = slider.getComponent();
    return sender != nullptr && s != nullptr && (sender == s->slider || sender == s);
}

void Controls::showSize (float size)
{
    if (auto* s = slider.getComponent())
        s->slider->setValue (size, juce::dontSendNotification);
}

Controls addControls (SxBrushTool& tool, Layer& host, int suffix, float size, const juce::String& sliderTooltip)
{
    Controls made;
    auto* panel = tool.optionPanel;
    // With every pointer null, the is... queries answer false and showSize does nothing, so a
    // caller needs no special case.
    if (panel == nullptr)
        return made;
    const juce::String n (suffix);

    auto* sizeLabel = makeOptionLabel ("brushSize", "Brush Size:");
    sizeLabel->setSize (190, 23);
    panel->addAndMakeVisible (sizeLabel);
    sxSetBoundsExpression (*sizeLabel, "0, 3, left + 190, top + 23");

    auto* slider = new SxSlider ("manualBrushSizeSlider", nullptr);
    slider->setBounds (65, 5, 150, 21);
    // The range goes in before the value, because a JUCE slider limits a new value to the range it
    // has at that moment.
    slider->slider->setRange (minimumSize, maximumSize, 1.0);
    slider->slider->setValue (size, juce::dontSendNotification);
    slider->addListener (&host);
    slider->slider->setTooltip (sliderTooltip);
    panel->addAndMakeVisible (slider);
    made.slider = slider;

    // The buttons are placed by their neighbours' component IDs, so each goes into the panel
    // before the next one refers to it.
    auto* maskLabel = makeOptionLabel ("strokesLabel" + n, "Mask:");
    panel->addAndMakeVisible (maskLabel);
    sxSetBoundsExpression (*maskLabel, "220, 3, left + 42, top + 23");

    struct ButtonRow
    {
        const char* name;
        const char* text;
        const char* after;
        int gap;
        const char* tooltip;
    };
    // Each row is placed from the one before it. The Mask label ends at 220 + 42 = 262, so Fill
    // spans 263 to 328, Clear 335 to 400 and Invert 407 to 472.
    const ButtonRow rows[] = {
        { "fillButton", "Fill", "strokesLabel", 1, "Fill in the stroke mask. Will put paint on the entire image." },
        { "clearButton", "Clear", "fillButton", 7,
          "Clear the stroke mask. Will clear any paint strokes off the image." },
        { "invertButton", "Invert", "clearButton", 7, "Invert the strokes in the image." },
    };
    // The slots run in the same order as the rows; reordering one without the other would make a
    // button answer to the wrong query.
    juce::Component::SafePointer<juce::Button>* slots[] = { &made.fill, &made.clear, &made.invert };
    int slot = 0;
    for (const auto& row : rows)
    {
        auto* button = makeBrushMaskButton (row.name + n, row.text, row.tooltip);
        *slots[slot++] = button;
        button->addListener (&host);
        panel->addAndMakeVisible (button);
        sxSetBoundsExpression (*button, juce::String (row.after) + n + ".right + " + juce::String (row.gap) +
                                            ", 5, left + 65, top+20");
    }
    return made;
}

// With a maximum of 250 the step is 25: from 120, ']' gives 145, 170, 195, 220, 245, then 250, and
// the next press returns false. Going back from 250 gives 225, not 245, since the clamped last
// step is not undone.
bool stepSizeForKey (float& size, const juce::KeyPress& key, double min, double max)
{
    const int code = key.getKeyCode();
    const float step = (float) (int) (max * 0.1);
    if (code == '[')
    {
        // An exact comparison is enough because the clamp below lands on the limit itself.
        if ((double) size == min)
            return false;
        size = (float) juce::jmax ((double) (size - step), min);
        return true;
    }
    if (code == ']')
    {
        if ((double) size == max)
            return false;
        size = (float) juce::jmin ((double) (size + step), max);
        return true;
    }
    return false;
}
} // namespace brushmask
