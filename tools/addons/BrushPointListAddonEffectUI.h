#pragma once
#include "toolkit/SxCallbacks.h"
#include "tools/addons/BrushPointListAddon.h"
#include <JuceHeader.h>

class SxImageButton;
class SxLabelSliderPro;
class SxLayoutComponent;
class SxProBrushSizeSlider;
class SxPropertySet;

// The stroke-mask add-on with a small panel of its own inside an effect's settings page, in place
// of controls in each tool's option panel: a "Brushes" heading, a strip with the paint tool, the
// erase tool and a reset button that drops every stroke, then a brush-size row and a brush-opacity
// row bound to the shared size and opacity. The strokes, their renders, the rescale and Fill /
// Clear / Invert are the base add-on's.
//
// It keeps the shared size, the shared opacity and which of its two tools was chosen in the host
// layer's state, under these keys:
//   "HandTintBrushBrushSize"     float, 5..250, default 120
//   "HandTintBrushBrushOpacity"  float, 0..1,   default 1
//   "HandTintBrushSelectedTool"  int, 0 paint or 1 erase, default 0
// The hand-tint add-on stores its own brush size, opacity and tool under the very same three keys.
// They stay as they are, because saved files carry them; a layer that hosts both add-ons keeps
// whatever the add-on saved last wrote. Values read back are limited to those ranges (a size feeds
// a dab of size squared), and a missing key or a stored NaN takes the default.
//
// Keys: B or O picks the paint tool and E the erase tool (answering false, so the key may still go
// to others); '[' and ']' make the size smaller or larger by 25 within 5..250, also while a stroke
// is drawn, and leave the size rows alone until their next refresh.
//
// Message thread only.
class BrushPointListAddonEffectUI : public BrushPointListAddon,
                                    public juce::Slider::Listener,
                                    public juce::Button::Listener,
                                    public SxToolCallback
{
public:
    BrushPointListAddonEffectUI (Layer* host, int maskFilled);
    ~BrushPointListAddonEffectUI() override;

    // Fills the layout with the heading, the tool strip and the two rows, then makes the saved tool
    // the current one. Switching tools while it builds leaves the saved tool as it was.
    virtual void buildPanel (SxLayoutComponent* layout);

    bool keyPressed (const juce::KeyPress& key) override;

    // AddonCallback
    void controlChangedByName (juce::Component* sender) override;
    // Makes the two tools unless they exist; they are not given to the host layer here.
    void buildToolButtons() override;
    void buildOptionUi (Layer* host) override;
    void loadSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void saveSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void rememberActiveTool() override;

    // Slider and button listener: every change and click goes to controlChangedByName.
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // SxToolCallback: a tool switched on once the panel is built becomes the saved tool, and the
    // host layer's add-ons hear of it as a control change.
    void toolChanged (SxTool* tool, bool active) override;

    SxProBrushSizeSlider* getSizeRow() const;
    SxLabelSliderPro* getOpacityRow() const;
    SxImageButton* getResetButton() const;

    // 0 the paint tool, 1 the erase tool.
    int selectedTool = 0;
    // False while buildPanel runs, true once the panel is complete.
    bool panelBuilt = false;

private:
    void activateFromKey (SxBrushLineTool* tool);

    // The panel's rows belong to the layout, which may delete them before the host releases them.
    juce::Component::SafePointer<SxProBrushSizeSlider> sizeSlider;
    juce::Component::SafePointer<SxLabelSliderPro> opacitySlider;
    juce::Component::SafePointer<SxImageButton> resetButton;
};
