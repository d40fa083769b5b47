#pragma once
#include "tools/brushes/SxBrushTool.h"
#include <JuceHeader.h>

class Layer;
class SxSlider;

// The paint and erase tools of the brush-mask add-ons and the row of controls in each tool's option
// panel (brush size, then Fill, Clear and Invert for the mask). Both brush add-ons build the same
// tools and controls; only the tool class, its softness and the slider's tooltip differ.
namespace brushmask
{
constexpr double minimumSize = 5.0, maximumSize = 250.0;

// The paint tool ("brushOnTool") or the erase tool ("brushOffTool") of class ToolClass, placed
// in the host's tool strip, with its mask overlay off. The host owns it once added.
template <typename ToolClass>
ToolClass* makeTool (Layer& host, bool erase, float softness);
// Helpers of makeTool that do not depend on the tool class.
juce::Image toolImage (bool erase, bool down);
void placeTool (Layer& host, SxBrushTool& tool, bool erase, float softness);

// The controls of one tool's panel. The panel owns them and goes with the tool, so they are held
// by safe pointers that read null once deleted.
struct Controls
{
    juce::Component::SafePointer<SxSlider> slider;
    juce::Component::SafePointer<juce::Button> fill, clear, invert;

    // Which of them the sender is. Both brush add-ons give their controls the same names, and
    // both hear every control of their layer, so an add-on knows its own only by pointer.
    bool isSlider (const juce::Component* sender) const;
    bool isFill (const juce::Component* sender) const { return sender != nullptr && sender == fill.getComponent(); }
    bool isClear (const juce::Component* sender) const { return sender != nullptr && sender == clear.getComponent(); }
    bool isInvert (const juce::Component* sender) const { return sender != nullptr && sender == invert.getComponent(); }
    // Shows the size without telling anybody.
    void showSize (float size);
};

// Fills the tool's option panel: "Brush Size:", the size slider showing size, "Mask:", Fill,
// Clear and Invert, every control's name ending in suffix where it carries one (1 for the paint
// tool's panel, 2 for the erase tool's). The host listens to the slider and the buttons. All null
// when the tool has no panel.
Controls addControls (SxBrushTool& tool, Layer& host, int suffix, float size, const juce::String& sliderTooltip);

// The brush add-ons' option labels: plain 12-point light grey text, left-aligned, the name also as
// the component's ID so the window map and the tests find it.
juce::Label* makeOptionLabel (const juce::String& name, const juce::String& text);

// The brush-size keys: '[' makes the size smaller and ']' larger by a tenth of the largest size
// (whole pixels), kept within min..max. False, the size unchanged, when it is already at that end
// or the key is another.
bool stepSizeForKey (float& size, const juce::KeyPress& key, double min, double max);

template <typename ToolClass>
ToolClass* makeTool (Layer& host, bool erase, float softness)
{
    auto* tool = new ToolClass (erase ? "brushOffTool" : "brushOnTool", toolImage (erase, false),
                                toolImage (erase, false), toolImage (erase, true), erase);
    placeTool (host, *tool, erase, softness);
    return tool;
}
} // namespace brushmask
