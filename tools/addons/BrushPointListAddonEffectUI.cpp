/*
 * Runs a small brush panel and keeps a paint tool, an erase tool and two sliders working on one
 * shared size and one shared opacity. The sliders write into those shared values through pointers,
 * and controlChangedByName then copies the values into both tools and refreshes. Switching tools
 * comes back through toolChanged, which records the choice only while panelBuilt is true. Settings
 * have to be loaded before the panel is built, because buildPanel shows the loaded values and
 * activates the loaded tool. The destructor and rememberActiveTool cut the links to tools and
 * controls that may live on elsewhere.
 */
#include "tools/addons/BrushPointListAddonEffectUI.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxUiImages.h"
#include "tools/addons/BrushMaskControls.h"
#include "tools/brushes/SxBrushLineTool.h"
#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
const char* const sizeKey = "HandTintBrushBrushSize";
const char* const opacityKey = "HandTintBrushBrushOpacity";
const char* const selectedToolKey = "HandTintBrushSelectedTool";

// A stored number within lo..hi; a missing key or NaN gives the default (other text reads as 0).
float storedPanelFloat (const SxPropertySet& set, const char* key, float fallback, float lo, float hi)
{
    if (! set.containsKey (key))
        return fallback;
    // The number is limited as a double before it is narrowed, so a stored 1e300 becomes hi
    // instead of overflowing a float. NaN needs its own test, since comparisons with it are false
    // and jlimit would let it through.
    const double v = set.getValue (key, {}).getDoubleValue();
    return std::isnan (v) ? fallback : (float) juce::jlimit ((double) lo, (double) hi, v);
}

SxBrushLineTool* makePanelTool (bool erase, BrushPointListAddonEffectUI& owner)
{
    const juce::String base (erase ? "icon_Mtab_brush_restore" : "icon_Mtab_brush_orig");
    const auto normal = sxUiImage (base), down = sxUiImage (base + "_active");
    // toolChanged tells the two tools apart by these names, so a change here needs the same change
    // there.
    auto* tool = new SxBrushLineTool (erase ? "brushOffTool" : "brushOnTool", normal, normal, down, erase);
    tool->setSoftness (0.2f);
    sxSetBoundsExpression (*tool, erase ? "48, 0, left + 50, top + 27" : "0, 0, left + 50, top + 27");
    // One add-on serves as all three callbacks of both tools. The destructor clears the same three
    // pointers.
    tool->lineCallback = &owner;
    tool->callback = &owner;
    tool->ownerCallback = &owner;
    tool->maskOverlayHidden = true;
    tool->setTooltip (erase ? "Add back the effect that was removed."
                            : "Remove the effect on specific parts of the image.");
    return tool;
}

// Letter keys arrive as the typed character on some systems and in capitals on others.
int panelKeyCode (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // For example 'e' is 101 and becomes 101 - 97 + 65 = 69, which is 'E'. Codes outside a..z,
    // such as those of the brackets, pass unchanged.
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}
} // namespace

BrushPointListAddonEffectUI::BrushPointListAddonEffectUI (Layer* hostLayer, int filled)
    : BrushPointListAddon (hostLayer, filled)
{
}

BrushPointListAddonEffectUI::~BrushPointListAddonEffectUI()
{
    // Tools a panel still shows must not call back into an add-on that is gone.
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
        {
            // Each pointer that makePanelTool sets to this add-on has to be cleared here.
            tool->ownerCallback = nullptr;
            tool->lineCallback = nullptr;
            tool->callback = nullptr;
        }
}

// Null before the panel is built, after rememberActiveTool, and once the layout has deleted the
// row. The two getters below behave alike.
SxProBrushSizeSlider* BrushPointListAddonEffectUI::getSizeRow() const
{
    return sizeSlider.getComponent();
}

SxLabelSliderPro* BrushPointListAddonEffectUI::getOpacityRow() const
{
    return opacitySlider.getComponent();
}

SxImageButton* BrushPointListAddonEffectUI::getResetButton() const
{
    return resetButton.getComponent();
}

//==============================================================================
void BrushPointListAddonEffectUI::buildToolButtons()
{
    // Both tools are made in one call, so the paint tool stands for the pair.
    if (getPaintTool() != nullptr)
        return;
    paintTool = makePanelTool (false, *this);
    eraseTool = makePanelTool (true, *this);
}

void BrushPointListAddonEffectUI::buildOptionUi (Layer* hostLayer)
{
    // The host's flag (AddonCallback::enabled) asks for an add-on without option controls.
    if (enabled || hostLayer == nullptr)
        return;
    buildToolButtons();
    for (auto* tool : { getPaintTool(), getEraseTool() })
    {
        // Built a second time without a release in between, the host already holds them.
        auto& held = hostLayer->tools;
        if (std::find (held.begin(), held.end(), tool) == held.end())
            hostLayer->addTool (tool);
        tool->setDiameter (brushPointListBrushSize);
        tool->updateCursor();
    }
}

void BrushPointListAddonEffectUI::buildPanel (SxLayoutComponent* layout)
{
    if (layout == nullptr)
        return;
    // The tools may exist already from buildOptionUi; then the panel takes those instead of making
    // a second pair.
    buildToolButtons();
    // On a rebuild the flag is still true from the earlier panel, and activating a tool below
    // would then count as a choice.
    panelBuilt = false;
    auto* hostLayer = getHost();

    auto* reset = new SxImageButton ("resetToolButton");
    const auto resetImage = sxUiImage ("icon_Mtab_reset"), resetDown = sxUiImage ("icon_Mtab_reset_active");
    const auto none = juce::Colours::transparentBlack;
    reset->setImages (false, true, true, resetImage, 1.0f, none, resetImage, 1.0f, none, resetDown, 1.0f, none);
    if (hostLayer != nullptr)
        reset->addListener (hostLayer);
    // The click is reported to the host layer, not to buttonClicked here. controlChangedByName
    // acts on it when it is handed this very button as the sender.
    reset->setTooltip ("Reset all paint strokes");
    resetButton = reset;

    auto* heading = brushmask::makeOptionLabel ("toolsLabel", "Brushes");
    layout->addComponent (heading, false);
    heading->setSize (190, 23);
    heading->setTopLeftPosition (2, 0);
    // The strip shares the heading's space, so the heading must not take clicks meant for a tool
    // where the two overlap.
    heading->setInterceptsMouseClicks (false, false);
    // The strip below is pulled up beside the heading.
    layout->setSpaceAfter (heading, -22);

    auto* strip = new SxImageComponent (juce::String());
    strip->setImage (sxUiImage ("tool_divider_3"), juce::RectanglePlacement::stretchToFit);
    sxSetBoundsExpression (*strip, "-3, 15, left + 251, top + 47");
    // These bounds replace the ones from makePanelTool: three squares of 24 pixels that start at
    // 62, 114 and 167 inside the strip.
    const std::pair<juce::Component*, const char*> inStrip[] = { { getPaintTool(), "62, 3, left + 24, top + 24" },
                                                                 { getEraseTool(), "114, 3, left + 24, top + 24" },
                                                                 { reset, "167, 3, left + 24, top + 24" } };
    for (const auto& [component, bounds] : inStrip)
    {
        // A JUCE component has one parent at a time, so a tool that was already placed elsewhere
        // moves into the strip.
        strip->addAndMakeVisible (component);
        sxSetBoundsExpression (*component, bounds);
    }
    layout->addComponent (strip, true);
    layout->setSpaceBefore (strip, 14);

    auto* size = new SxProBrushSizeSlider ("manualBrushSizeSlider02", nullptr, "Brush Size", false);
    // The row works on the shared member itself. controlChangedByName reads the size from that
    // member and never asks the slider, so the value has to be written before the listener is
    // called.
    size->setValuePointer (&brushPointListBrushSize);
    size->addListener (this);
    size->slider->setTooltip ("Increase the size of the brush strokes");
    // The range is set before updateFromModel, so the loaded size is shown on its real scale. The
    // ends are the same 5 and 250 that loadSettings limits the size to.
    size->setSliderRange (5.0, 250.0, 0.0);
    size->updateFromModel();
    layout->addComponentFullWidth (size, false);
    sizeSlider = size;

    auto* opacity = new SxLabelSliderPro ("manualBrushOpacitySlider02", nullptr, "Brush Opacity", false);
    opacity->setValuePointer (&brushPointListStrokeOpacity);
    opacity->addListener (this);
    opacity->slider->setTooltip ("Adjust the strength of the brush strokes");
    opacity->updateFromModel();
    layout->addComponentFullWidth (opacity, false);
    opacitySlider = opacity;

    for (auto* tool : { getPaintTool(), getEraseTool() })
    {
        tool->setDiameter (brushPointListBrushSize);
        tool->updateCursor();
    }

    // The saved tool becomes current; panelBuilt is still false, so the switch is not taken for a
    // choice of the user's.
    SxBrushLineTool* chosen = selectedTool == 1 ? getEraseTool() : getPaintTool();
    // The layer's own activeTool is set even when there is no owner to carry out the switch.
    if (hostLayer != nullptr)
    {
        if (hostLayer->owner != nullptr)
            hostLayer->owner->setActiveTool (chosen);
        hostLayer->activeTool = chosen;
    }
    panelBuilt = true;
}

//==============================================================================
void BrushPointListAddonEffectUI::controlChangedByName (juce::Component* sender)
{
    // The sender makes no difference here: both tools get both values whichever control moved, so
    // the brush stays the same when the user changes from paint to erase.
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
        {
            tool->setDiameter (brushPointListBrushSize);
            tool->setOpacity (brushPointListStrokeOpacity);
            tool->updateCursor();
        }
    // Other add-ons may name a button of theirs the same: only our own button resets.
    if (sender != nullptr && sender == resetButton.getComponent())
    {
        // Only a real sender gets here. After rememberActiveTool the stored button is null, and
        // without the null test a null sender would match it and drop the strokes. The add-on's
        // strokes and the points held by the tools are separate, so both are emptied.
        dropStrokes (maskFilled);
        for (auto* tool : { getPaintTool(), getEraseTool() })
            if (tool != nullptr)
                tool->points.clear();
    }
    // Runs for any sender, also for one that changed nothing in this add-on.
    refreshTools();
}

void BrushPointListAddonEffectUI::sliderValueChanged (juce::Slider* slider)
{
    controlChangedByName (slider);
}

void BrushPointListAddonEffectUI::buttonClicked (juce::Button* button)
{
    controlChangedByName (button);
}

void BrushPointListAddonEffectUI::toolChanged (SxTool* tool, bool active)
{
    // In a change from paint to erase only the report of the tool switched on counts. Switches
    // before the panel is complete come from the code, not from the user.
    if (! active || ! panelBuilt || tool == nullptr)
        return;
    if (tool->getName() == "brushOnTool")
        selectedTool = 0;
    else if (tool->getName() == "brushOffTool")
        selectedTool = 1;
    // A tool with another name leaves selectedTool alone but is still passed on to the host layer.
    if (auto* hostLayer = getHost())
        hostLayer->controlChanged (tool);
}

void BrushPointListAddonEffectUI::rememberActiveTool()
{
    // The controls are only forgotten, not deleted, since the layout owns them. Clearing
    // panelBuilt keeps tool switches before the next build from altering the saved choice.
    BrushPointListAddon::rememberActiveTool();
    sizeSlider = nullptr;
    opacitySlider = nullptr;
    resetButton = nullptr;
    panelBuilt = false;
}

//==============================================================================
void BrushPointListAddonEffectUI::loadSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    // Only the members change here. The tools take the size when buildOptionUi or buildPanel runs
    // next, and the rows when they update from the model.
    brushPointListBrushSize =
        storedPanelFloat (set, sizeKey, 120.0f, (float) brushmask::minimumSize, (float) brushmask::maximumSize);
    brushPointListStrokeOpacity = storedPanelFloat (set, opacityKey, 1.0f, 0.0f, 1.0f);
    // The number is limited while it still has 64 bits: 4294967296 gives 1, where narrowing it to
    // an int first would give 0. A negative number gives 0.
    selectedTool = set.containsKey (selectedToolKey)
                       ? (int) juce::jlimit<juce::int64> (0, 1, set.getValue (selectedToolKey, {}).getLargeIntValue())
                       : 0;
}

void BrushPointListAddonEffectUI::saveSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    // All three values are written each time, defaults included.
    set.setFloat (sizeKey, brushPointListBrushSize);
    set.setFloat (opacityKey, brushPointListStrokeOpacity);
    set.setInt (selectedToolKey, selectedTool);
}

//==============================================================================
void BrushPointListAddonEffectUI::activateFromKey (SxBrushLineTool* tool)
{
    auto* hostLayer = getHost();
    // A tool that is already active is left alone, so holding the key down does not switch again
    // and again. With a built panel, the switch reaches selectedTool through toolChanged.
    if (tool != nullptr && ! tool->isActive() && hostLayer != nullptr && hostLayer->owner != nullptr)
        hostLayer->owner->setActiveTool (tool);
}

bool BrushPointListAddonEffectUI::keyPressed (const juce::KeyPress& key)
{
    const int code = panelKeyCode (key);
    if (code == 'B' || code == 'O')
    {
        activateFromKey (getPaintTool());
        return false;
    }
    if (code == 'E')
    {
        activateFromKey (getEraseTool());
        return false;
    }
    // The shared size is changed in place, and the answer tells whether the key was handled. Any
    // other key is left to the next listener.
    if (! brushmask::stepSizeForKey (brushPointListBrushSize, key, brushmask::minimumSize, brushmask::maximumSize))
        return false;
    // The new size goes straight to the tools without controlChangedByName, as the opacity has not
    // changed.
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
            tool->setDiameter (brushPointListBrushSize);
    refreshTools();
    return true;
}
