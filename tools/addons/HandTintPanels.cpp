// The hand-tint add-on's tools and the two ways its controls are shown: a strip in each brush's
// own option panel when the frame shows the layer tools, or a "Brushes" panel with the tool
// buttons over a three-page tab control in the effect panel.
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "panels/SxTabController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include "tools/addons/BrushMaskControls.h"
#include "tools/addons/HandTintBrushPointListAddon.h"
#include <algorithm>

namespace
{
// The "Brushes" heading is only moved later, so it keeps this 190 by 23 size; the labels in the
// option strips get theirs from a bounds expression afterwards.
juce::Label* makeHandTintLabel (const juce::String& name, const juce::String& text)
{
    auto* label = brushmask::makeOptionLabel (name, text);
    label->setSize (190, 23);
    return label;
}

// The click is reported to the host layer, not to the add-on; with a null host the button is still
// made but has no listener. The caller has to add it to a parent and give it bounds.
SxImageButton* makeResetButton (Layer* host)
{
    auto* button = new SxImageButton ("resetToolButton");
    button->setComponentID ("resetToolButton");
    const auto normal = sxUiImage ("icon_Mtab_reset"), down = sxUiImage ("icon_Mtab_reset_active");
    // The normal picture also serves for mouse-over. The button does not take its picture's size;
    // the picture is scaled to the button, which is 20 by 20 in an option strip and 24 by 24 in
    // the "Brushes" panel.
    button->setImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                       juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
    if (host != nullptr)
        button->addListener (host);
    button->setTooltip ("Resets all paint strokes");
    return button;
}

// Row is the slider row class to make. The row is tied to the float through its address, so that
// float has to outlive the row; the callers pass the process-wide hand-tint values. No range is
// set here: the size rows get 5..250 from their caller.
template <typename Row>
Row* makeSliderRow (const char* name, const char* label, float* value, const juce::String& tooltip)
{
    auto* row = new Row (name, nullptr, label, false);
    row->setComponentID (name);
    row->setValuePointer (value);
    row->slider->setTooltip (tooltip);
    return row;
}
} // namespace

// Both builders call this first, because they use the tools without a null check. The add-on holds
// the tools through SafePointers, which turn null when a tool is deleted, so a later call makes a
// fresh set.
void HandTintBrushPointListAddon::buildToolButtons()
{
    // The paint tool stands for all three, since they are made together below.
    if (getPaintTool() != nullptr)
        return;

    // Makes one brush button and connects it to the add-on. The pressed picture is looked up by
    // adding "_active" to the image name, so a new image needs both entries.
    auto makeBrush = [this] (const char* name, const juce::String& image, bool erase, const char* bounds,
                             const juce::String& tooltip)
    {
        const auto normal = sxUiImage (image);
        auto* tool = new SxBrushLineTool (name, normal, normal, sxUiImage (image + "_active"), erase);
        tool->setComponentID (name);
        sxSetBoundsExpression (*tool, bounds);
        tool->setTooltip (tooltip);
        tool->ownerCallback = this;
        // The builders set the diameter again each time they run, but the softness is handed over
        // only here, when the brush is made.
        tool->setSoftness (handTintToolSoftness);
        tool->lineCallback = this;
        tool->callback = this;
        tool->maskOverlayHidden = true;
        return tool;
    };
    // The picture and tooltip come from virtual methods, so the colorize variant gets its own;
    // called from the base constructor, this would pick the base ones. The paint button covers 0
    // to 50 and the erase button starts at 48, so they overlap by two pixels. buildToolPanel
    // replaces these bounds when it puts the buttons in its own strip.
    paintTool = makeBrush ("brushOnTool", paintToolImageName(), false, "0, 0, left + 50, top + 27", paintToolTooltip());
    eraseTool = makeBrush ("brushOffTool", "icon_Mtab_brush_restore", true, "48, 0, left + 50, top + 27",
                           "Erase the paint : keyboard ( E )");

    const auto dropperImage = sxUiImage ("icon_Mtab_eye-dropper");
    auto* dropper = new SxEyeDropperTool ("eyeDropperTool", dropperImage, dropperImage,
                                          sxUiImage ("icon_Mtab_eye-dropper_active"), this);
    dropper->setComponentID ("eyeDropperTool");
    sxSetBoundsExpression (*dropper, "0, 0, left + 50, top + 27");
    dropper->setTooltip (
        "Color Selection Tool is a quick way to isolate areas for fast and accurate painting. Example: If you "
        "choose a green color a mask is created for all the green areas found in the image, to add more colors to "
        "the mask hold the SHIFT key and click on the new color. You can also select this tool with keyboard ( I ).");
    dropper->ownerCallback = this;
    eyeDropperTool = dropper;
}

// Can run again for the same layer: existing tools are reused, a tool already in the layer's list
// is not added twice, and a panel that has its strip is skipped. Only the brush size is applied on
// each run.
void HandTintBrushPointListAddon::buildOptionUi (Layer* hostLayer)
{
    // The host's flag (AddonCallback::enabled) asks for an add-on without option controls.
    if (enabled || hostLayer == nullptr)
        return;
    buildToolButtons();
    // The brushes and the eye-dropper have different pointer types, and a braced list in a
    // range-for needs a single one, hence the casts.
    for (SxTool* tool : { (SxTool*) getPaintTool(), (SxTool*) getEraseTool(), (SxTool*) getEyeDropperTool() })
        if (std::find (hostLayer->tools.begin(), hostLayer->tools.end(), tool) == hostLayer->tools.end())
            hostLayer->addTool (tool);

    // When the frame does not show the layer tools, the size and opacity rows are made by
    // buildToolPanel instead. The eye-dropper gets no strip in either case.
    if (EffectHost::getInstance().showsLayerTools())
        for (auto* tool : { getPaintTool(), getEraseTool() })
        {
            auto* panel = tool->optionPanel;
            // A panel the tool already carries from an earlier build keeps its one strip.
            if (panel == nullptr || panel->findChildWithID ("manualBrushSizeSlider") != nullptr)
                continue;
            auto* reset = makeResetButton (hostLayer);
            panel->addAndMakeVisible (reset);
            reset->setBounds (0, 3, 20, 20);

            // This label spans 30 to 220 and so runs beneath the size row at 95 to 215. The row is
            // added later, which puts it in front, where it gets the mouse.
            auto* sizeLabel = makeHandTintLabel ("brushSize", "Brush Size:");
            panel->addAndMakeVisible (sizeLabel);
            sxSetBoundsExpression (*sizeLabel, "30, 3, left + 190, top + 23");

            // Both sliders show and set the shared values, so that moving one changes the brushes.
            const auto addRow = [panel, hostLayer] (const char* name, double min, double max, double step, float* value,
                                                    const char* tooltip, int x)
            {
                auto* row = new SxSlider (name, nullptr);
                // The size row's ID is also the mark that findChildWithID looks for above; if the
                // two names differed, each further build would add another strip.
                row->setComponentID (name);
                row->slider->setRange (min, max, step);
                // The range has to be set first, because a slider limits its value to its range:
                // with JUCE's default of 0 to 10, a size of 120 would be cut to 10. No
                // notification is sent, so building the strip does not count as a change by the
                // user.
                row->slider->setValue (*value, juce::dontSendNotification);
                row->setValuePointer (value);
                row->slider->setTooltip (tooltip);
                // These rows report to the host layer, whereas the size and opacity rows of the
                // "Brushes" panel report to the add-on.
                row->addListener (hostLayer);
                panel->addAndMakeVisible (row);
                row->setBounds (x, 5, 120, 21);
            };
            addRow ("manualBrushSizeSlider", 5.0, 250.0, 1.0, &handTintBrushSize,
                    "Increase the size of the brush strokes : keyboard ( ] )", 95);

            auto* opacityLabel = makeHandTintLabel ("brushOpacity", "Opacity:");
            panel->addAndMakeVisible (opacityLabel);
            sxSetBoundsExpression (*opacityLabel, "210, 3, left + 90, top + 23");

            addRow ("manualBrushOpacitySlider", 0.0, 1.0, 0.01, &handTintBrushOpacity,
                    "Adjust the strength of the brush strokes", 262);
        }

    // Done whether or not strips were built. The cursor is updated after the diameter so that it
    // matches the new size.
    for (auto* tool : { getPaintTool(), getEraseTool() })
    {
        tool->setDiameter (handTintBrushSize);
        tool->updateCursor();
    }
}

// Makes the tools if needed, then fills the layout from top to bottom. With the layer tools shown,
// the heading, button strip, sliders and clear button are left out, and the tab control holds at
// most the colour picker. A null layout still makes the tools but leaves the panel marked as not
// built.
void HandTintBrushPointListAddon::buildToolPanel (SxLayoutComponent* layout)
{
    buildToolButtons();
    panelLayout = layout;
    panelBuilt = false;
    if (layout == nullptr)
        return;
    const bool layerTools = EffectHost::getInstance().showsLayerTools();
    auto* hostLayer = getHost();

    if (! layerTools)
    {
        auto* reset = makeResetButton (hostLayer);

        auto* heading = makeHandTintLabel ("toolsLabel", "Brushes");
        layout->addComponent (heading, false);
        heading->setTopLeftPosition (2, 0);
        // The negative space below makes the heading and the strip share an area, so the heading
        // must not take clicks meant for the buttons.
        heading->setInterceptsMouseClicks (false, false);
        // The heading is 23 high, so -22 takes back all but one pixel of it before the strip's own
        // space is added.
        layout->setSpaceAfter (heading, -22);

        auto* strip = new SxImageComponent (juce::String());
        strip->setImage (sxUiImage ("tool_divider_2or4"), juce::RectanglePlacement::stretchToFit);
        sxSetBoundsExpression (*strip, "-3, 15, left + 251, top + 47");
        const std::pair<juce::Component*, const char*> members[] = {
            { getPaintTool(), "33, 3, left + 24, top + 24" },
            { getEraseTool(), "86, 3, left + 24, top + 24" },
            { getEyeDropperTool(), "140, 3, left + 24, top + 24" },
            { reset, "194, 3, left + 24, top + 24" },
        };
        // In JUCE, adding a component that already has a parent moves it, so the tools leave the
        // place they were shown in before.
        for (const auto& [component, bounds] : members)
        {
            strip->addAndMakeVisible (component);
            sxSetBoundsExpression (*component, bounds);
        }
        layout->addComponent (strip, true);
        layout->setSpaceBefore (strip, 14);
    }

    // The page numbers are the tool numbers of handTintSelectedTool (0 paint, 1 erase, 2
    // eye-dropper), so the order of the pages must not change on its own.
    auto* tabs = new SxTabController (&handTintSelectedTool, "toolEffectTabController");
    tabs->setComponentID ("toolEffectTabController");
    sxSetBoundsExpression (*tabs, "0, 0, left + 230, top + 200");
    layout->addComponent (tabs, false);
    // The pages are indexed without a check below, so they have to be created first.
    tabs->createPages (3, 0, 0);
    tabController = tabs;

    // Page 0: the paint brush.
    auto* paintPage = tabs->pages[0];
    if (! layerTools)
    {
        // The paint and erase pages each have their own size and opacity rows, told apart by the
        // suffixes 01 and 02 but tied to the same two shared floats.
        auto* size = makeSliderRow<SxProBrushSizeSlider> ("manualBrushSizeSlider01", "Brush Size", &handTintBrushSize,
                                                          juce::String());
        size->setSliderRange (5.0, 250.0, 1.0);
        size->addListener (this);
        paintPage->addComponentFullWidth (size, false);
        auto* opacity =
            makeSliderRow<SxLabelSliderPro> ("manualBrushOpacitySlider01", "Brush Opacity", &handTintBrushOpacity,
                                             "Adjust the strength of the brush strokes");
        opacity->addListener (this);
        paintPage->addComponentFullWidth (opacity, false);
    }
    // The row cannot work without the application's colour history; without one there is no row.
    auto* history = SxServices::current().colourHistory;
    if (paintStrokeStyle() == 0 && history != nullptr)
    {
        // The picker is handed the address of this add-on's own colour, unlike the sliders, which
        // work on process-wide values.
        auto* picker = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", history,
                                                               &color, false, false);
        picker->setComponentID ("HandTintBrushColorPicker");
        picker->owner = this;
        paintPage->addComponent (picker, false);
        if (picker->paletteLabel != nullptr)
            picker->paletteLabel->setText (paletteName, juce::dontSendNotification);
        if (picker->chip != nullptr)
            picker->chip->setTooltip ("Click to choose a color to paint on your image");
        colorPicker = picker;
    }
    // Outside the block above, because the picker can be the page's only row when the layer tools
    // are shown.
    paintPage->relayoutFromController();

    // Page 1: the erase brush.
    auto* erasePage = tabs->pages[1];
    // With the layer tools shown this page stays empty, but it still exists, so that the colour
    // selection keeps number 2.
    if (! layerTools)
    {
        auto* size = makeSliderRow<SxProBrushSizeSlider> ("manualBrushSizeSlider02", "Brush Size", &handTintBrushSize,
                                                          "Increase the size of the brush strokes : keyboard ( ] )");
        size->setSliderRange (5.0, 250.0, 1.0);
        size->addListener (this);
        erasePage->addComponentFullWidth (size, false);
        auto* opacity =
            makeSliderRow<SxLabelSliderPro> ("manualBrushOpacitySlider02", "Brush Opacity", &handTintBrushOpacity,
                                             "Adjust the strength of the brush strokes");
        opacity->addListener (this);
        erasePage->addComponentFullWidth (opacity, false);
        erasePage->relayoutFromController();
    }

    // Page 2: the colour selection.
    auto* selectionPage = tabs->pages[2];
    if (! layerTools)
    {
        auto* variance = makeSliderRow<SxLabelSliderPro> (
            "hueVarianceSlider", "Color Variance", &handTintColorVariance,
            "Move the slider right to add similar colors to the mask or move left to reduce the amount");
        // The row reports to one listener, at the end of a gesture; the host hears the slider itself.
        variance->addListener (this);
        if (hostLayer != nullptr)
            variance->slider->addListener (hostLayer);
        selectionPage->addComponentFullWidth (variance, false);

        auto* clear = new SxThreeImageButton ("clearSelectionButton", "Clear Selection", false);
        clear->setComponentID ("clearSelectionButton");
        sxSetBoundsExpression (*clear, "15, 0, left + 214, top + 23");
        if (hostLayer != nullptr)
            clear->addListener (hostLayer);
        // Starts disabled, and is reached later through getClearSelectionButton. That getter can
        // return null, since no button is made while the layer tools are shown.
        sxSetEnabled (*clear, false);
        clear->setTooltip (
            "Remove the Color Selection mask (You can also press X in the top left corner of your image)");
        selectionPage->addComponent (clear, true);
        clearSelectionButton = clear;
        selectionPage->relayoutFromController();
    }

    tabs->updateFromModel();

    // Repeated from buildOptionUi, which returns early when `enabled` is set and so may not have
    // given the brushes their size.
    for (auto* tool : { getPaintTool(), getEraseTool() })
    {
        tool->setDiameter (handTintBrushSize);
        tool->updateCursor();
    }
    // Comes after the tools are placed and sized. panelBuilt is set last, so isPanelBuilt stays
    // false for callbacks that arrive while the panel is being made.
    activateSelectedTool();
    panelBuilt = true;
}
