/*
 * Checks the panel form of the stroke add-on: a heading, a strip with a paint tool, an erase tool
 * and a reset button, and two slider rows for size and opacity. The tests build the panel into a
 * layout page, work it through clicks, keys, sliders and strokes, and look at the tools, the
 * shared brush values, the saved settings and the strokes. Size and opacity are globals that each
 * Rig resets, while the chosen tool belongs to the add-on. Tools must be released before the page
 * that shows them goes away, which the Rig does in its destructor.
 */
#include "HandleTestViews.h"
#include "effects/AddonCallback.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/PointListPanelDemoLayer.h"
#include "support/ToolHarness.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxUiImages.h"
#include "tools/addons/BrushPointListAddonEffectUI.h"
#include <gtest/gtest.h>
#include <vector>

using tw::test::PointListPanelDemoLayer;
using tw::test::ToolHarness;

namespace pointlistpaneltest
{
using Document = tw::test::HarnessDocument;

// An add-on that only writes down which controls its layer passes on.
struct ControlLog : AddonCallback
{
    // Constructing the log attaches it to the layer, next to the add-on under test.
    explicit ControlLog (Layer* layer)
        : AddonCallback (layer)
    {
    }
    // Keeps bare addresses for comparing. They are not owned and may outlive the control.
    void controlChangedByName (juce::Component* sender) override { senders.push_back (sender); }
    void buildOptionUi (Layer*) override {}
    void loadSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void saveSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void refreshFromStrokes (SxImageRgbaBytes*, bool) override {}
    void rememberActiveTool() override {}
    void rescaleStrokes (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}

    std::vector<juce::Component*> senders;
};

// The demonstration layer in a document of the harness's picture size, with an effect page's
// layout for the panel.
struct Rig
{
    // Unlike build(), this does not create the panel, so a test can load settings or press keys
    // before any tool exists.
    explicit Rig (int w = 400, int h = 300)
        : harness (w, h)
        , doc (harness, w, h)
    {
        Layer::setToolAccess ({ [] (SxTool* tool) { return tool->isActive(); }, [] (SxTool* tool) { delete tool; } });
        // Shared globals, set back so that no value from an earlier test is left.
        brushPointListBrushSize = 120.0f;
        brushPointListStrokeOpacity = 1.0f;
        layer.owner = &doc;
        layer.sourceImageChanged (&doc.preview, false);
        layout.setBounds (0, 0, 256, 400);
    }
    // As a host tears its panel down: the add-on lets go of its tools before the page goes.
    ~Rig() { layer.releaseUserInterface(); }

    BrushPointListAddonEffectUI& addon() { return *layer.brushes; }
    SxBrushLineTool* paint() { return addon().getPaintTool(); }
    SxBrushLineTool* erase() { return addon().getEraseTool(); }
    void build()
    {
        // Building adds the controls to the page's controller; the relayout after it gives them
        // their positions, which the tests read.
        addon().buildPanel (&layout);
        layout.relayoutFromController();
    }
    // Drags the tool across the picture from (x0, y) to (x1, y), image pixels.
    void drawWith (SxTool* tool, float x0, float x1, float y)
    {
        harness.activate (tool);
        harness.stroke ({ harness.toView (x0, y), harness.toView ((x0 + x1) * 0.5f, y), harness.toView (x1, y) });
    }

    // The layout is destroyed before the layer, the document and the harness. That is why the
    // destructor's body releases the tools first, while all four members are still whole.
    ToolHarness harness;
    Document doc;
    PointListPanelDemoLayer layer;
    SxLayoutComponent layout { 0, 0 };
};

// JUCE compares images by their shared pixel data, not by content, so this holds only if both
// handles refer to the same image. Two null images would also compare equal, and the validity
// check keeps a missing image from passing.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && a == b;
}

//==============================================================================
TEST (BrushPointListAddonEffectUI, ThePanelStacksTheHeadingTheToolStripAndTwoBoundRows)
{
    Rig r;
    r.build();
    auto& a = r.addon();
    auto& controller = *r.layout.layoutController;
    ASSERT_EQ (controller.children.size(), 4);

    auto* heading = dynamic_cast<juce::Label*> (controller.children[0]);
    ASSERT_NE (heading, nullptr);
    EXPECT_EQ (heading->getName(), "toolsLabel");
    EXPECT_EQ (heading->getText(), "Brushes");
    // Both start as true so that the false checked below can only come from the call.
    bool clicks = true, childClicks = true;
    heading->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    // The negative gap pulls the next child, the strip, up towards the heading.
    EXPECT_EQ (controller.spaceAfterOf (heading), -22);

    auto* strip = dynamic_cast<SxImageComponent*> (controller.children[1]);
    ASSERT_NE (strip, nullptr);
    EXPECT_TRUE (sameImage (strip->getImage(), sxUiImage ("tool_divider_3")));
    // The strip keeps its own 251 x 47 pixels, whereas the rows are stretched to the controller's
    // width.
    EXPECT_TRUE (controller.keepsOwnBounds (strip));
    EXPECT_EQ (controller.spaceBeforeOf (strip), 14);
    EXPECT_EQ (strip->getWidth(), 251);
    EXPECT_EQ (strip->getHeight(), 47);

    struct InStrip
    {
        juce::Button* button;
        const char* name;
        const char* tooltip;
        const char* image;
        int x;
    };
    // The order is that of the strip's children, since the loop compares by index, and index 1 is
    // taken to be the erase tool.
    const InStrip buttons[] = {
        { r.paint(), "brushOnTool", "Remove the effect on specific parts of the image.", "icon_Mtab_brush_orig", 62 },
        { r.erase(), "brushOffTool", "Add back the effect that was removed.", "icon_Mtab_brush_restore", 114 },
        { a.getResetButton(), "resetToolButton", "Reset all paint strokes", "icon_Mtab_reset", 167 },
    };
    ASSERT_EQ (strip->getNumChildComponents(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& b = buttons[i];
        SCOPED_TRACE (b.name);
        ASSERT_NE (b.button, nullptr);
        EXPECT_EQ (strip->getChildComponent (i), b.button);
        EXPECT_EQ (b.button->getName(), b.name);
        EXPECT_EQ (b.button->getTooltip(), b.tooltip);
        EXPECT_EQ (b.button->getBounds(), juce::Rectangle<int> (b.x, 3, 24, 24));
        auto* image = dynamic_cast<juce::ImageButton*> (b.button);
        ASSERT_NE (image, nullptr);
        EXPECT_TRUE (sameImage (image->getDownImage(), sxUiImage (juce::String (b.image) + "_active")));
        // The paint tool is already active after the build, and an active tool shows its down
        // image as its normal one. The tools are therefore checked through their stored images and
        // only the reset button through getNormalImage.
        if (auto* tool = dynamic_cast<SxBrushLineTool*> (b.button))
        {
            EXPECT_TRUE (sameImage (tool->normalImage, sxUiImage (b.image)));
            EXPECT_TRUE (sameImage (tool->overImage, sxUiImage (b.image)));
            EXPECT_EQ (tool->erase, i == 1);
            EXPECT_EQ (tool->softness, 0.2f);
            EXPECT_EQ (tool->diameter, 120.0f);
            EXPECT_TRUE (tool->maskOverlayHidden);
            EXPECT_EQ (tool->lineCallback, static_cast<SxBrushLineToolCallback*> (&a));
            EXPECT_EQ (tool->ownerCallback, static_cast<SxToolCallback*> (&a));
        }
        else
        {
            EXPECT_TRUE (sameImage (image->getNormalImage(), sxUiImage (b.image)));
        }
    }
    // The panel's tools are not the host layer's.
    EXPECT_TRUE (r.layer.tools.empty());

    struct Row
    {
        SxLabelSliderPro* row;
        const char* name;
        const char* label;
        double min, max, interval;
        float* bound;
        const char* tooltip;
    };
    // Each row is bound to the address of a shared value, so the slider works on the global
    // itself. The rows follow the heading and the strip, hence the index 2 + i below.
    const Row rows[] = {
        { a.getSizeRow(), "manualBrushSizeSlider02", "Brush Size", 5.0, 250.0, 0.0, &brushPointListBrushSize,
          "Increase the size of the brush strokes" },
        { a.getOpacityRow(), "manualBrushOpacitySlider02", "Brush Opacity", 0.0, 1.0, 0.01,
          &brushPointListStrokeOpacity, "Adjust the strength of the brush strokes" },
    };
    for (int i = 0; i < 2; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        ASSERT_NE (row.row, nullptr);
        EXPECT_EQ (controller.children[2 + i], row.row);
        EXPECT_EQ (row.row->getName(), row.name);
        EXPECT_EQ (row.row->titleLabel->getText(), row.label);
        EXPECT_EQ (row.row->slider->getMinimum(), row.min);
        EXPECT_EQ (row.row->slider->getMaximum(), row.max);
        EXPECT_EQ (row.row->slider->getInterval(), row.interval);
        EXPECT_EQ (row.row->slider->getValuePointer(), row.bound);
        EXPECT_EQ (row.row->slider->getValue(), (double) *row.bound);
        EXPECT_EQ (row.row->slider->getTooltip(), row.tooltip);
        EXPECT_EQ (row.row->getWidth(), controller.getWidth());
    }
    EXPECT_NE (dynamic_cast<SxProBrushSizeSlider*> (a.getSizeRow()), nullptr);
}

TEST (BrushPointListAddonEffectUI, MovingARowSetsTheSharedValueAndTheToolsTakeItWhenTheGestureEnds)
{
    Rig r;
    r.build();
    auto& a = r.addon();
    auto* size = a.getSizeRow();
    auto* opacity = a.getOpacityRow();
    // A slider change writes the shared value at once but does not yet have to reach the tools.
    // That is checked after sliderDragEnded, which is called directly here in place of a real
    // drag.
    size->slider->setValue (60.0, juce::sendNotificationSync);
    opacity->slider->setValue (0.4, juce::sendNotificationSync);
    EXPECT_EQ (brushPointListBrushSize, 60.0f);
    EXPECT_FLOAT_EQ (brushPointListStrokeOpacity, 0.4f);

    size->sliderDragEnded (size->slider);
    opacity->sliderDragEnded (opacity->slider);
    for (auto* tool : { r.paint(), r.erase() })
    {
        EXPECT_EQ (tool->diameter, 60.0f);
        EXPECT_FLOAT_EQ (tool->opacity, 0.4f);
    }
    // Draws with the erase tool to show that a new stroke records the values now set, and style 1
    // for erase.
    r.drawWith (r.erase(), 40, 200, 80);
    ASSERT_EQ (a.strokes.size(), 1u);
    EXPECT_EQ (a.strokes[0].getDiameter(), 60.0f);
    EXPECT_FLOAT_EQ (a.strokes[0].getOpacity(), 0.4f);
    EXPECT_EQ (a.strokes[0].strokeStyle, 1);

    // The rows show the shared values again at the page's next refresh.
    brushPointListBrushSize = 210.0f;
    brushPointListStrokeOpacity = 0.75f;
    // The globals were changed behind the sliders' backs, and the page's refresh is what makes the
    // rows read them again.
    r.layout.updateFromModel();
    EXPECT_EQ (size->slider->getValue(), 210.0);
    EXPECT_EQ (opacity->slider->getValue(), 0.75);
}

//==============================================================================
TEST (BrushPointListAddonEffectUI, KeysPickTheToolsAndStepTheSizeByTwentyFiveWithinItsRange)
{
    // These values index the tools array below and are also the numbers kept in selectedTool.
    enum
    {
        paintOn = 0,
        eraseOn = 1
    };
    struct Case
    {
        const char* what;
        int before;
        bool drawing;
        float from;
        int key;
        bool handled;
        int after;
        float to;
    };
    // The tool keys report false even when they switch tools; only a size key that changes the
    // size reports true. The step is 25: 240 stops at 250, 120 becomes 145, and 20 stops at 5.
    const Case cases[] = {
        { "B picks the paint tool", eraseOn, false, 120, 'B', false, paintOn, 120 },
        { "typed in lower case", eraseOn, false, 120, 'b', false, paintOn, 120 },
        { "O picks the paint tool", eraseOn, false, 120, 'O', false, paintOn, 120 },
        { "B with the paint tool on", paintOn, false, 120, 'B', false, paintOn, 120 },
        { "E picks the erase tool", paintOn, false, 120, 'E', false, eraseOn, 120 },
        { "E with the erase tool on", eraseOn, false, 120, 'e', false, eraseOn, 120 },
        { "] up to the largest", paintOn, false, 240, ']', true, paintOn, 250 },
        { "] at the largest", paintOn, false, 250, ']', false, paintOn, 250 },
        { "] by a step", eraseOn, false, 120, ']', true, eraseOn, 145 },
        { "[ at the smallest", paintOn, false, 5, '[', false, paintOn, 5 },
        { "[ down to the smallest", paintOn, false, 20, '[', true, paintOn, 5 },
        { "[ while a stroke is drawn", paintOn, true, 130, '[', true, paintOn, 105 },
        { "another key", paintOn, false, 120, 'x', false, paintOn, 120 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r;
        r.build();
        auto& a = r.addon();
        SxBrushLineTool* tools[] = { r.paint(), r.erase() };
        // With the panel built, switching a tool on counts as a choice. This is why selectedTool
        // can be compared with the tool expected afterwards even in the cases where the key
        // changes no tool.
        r.harness.activate (tools[c.before]);
        brushPointListBrushSize = c.from;
        // Here a size key works in the middle of a stroke, 130 to 105, and the stroke goes on. The
        // plain stroke add-on refuses the key in that state.
        if (c.drawing)
            a.lineStrokePoint (r.paint(), SxPoint (10, 10), SxPoint (10, 10), nullptr, false);
        // The activation above may have counted as a switch, and only those caused by the key are
        // of interest.
        r.doc.switches = 0;

        EXPECT_EQ (r.layer.keyPressed (juce::KeyPress (c.key)), c.handled);
        EXPECT_EQ (brushPointListBrushSize, c.to);
        EXPECT_EQ (r.harness.getCurrentTool(), tools[c.after]);
        EXPECT_TRUE (tools[c.after]->isActive());
        EXPECT_FALSE (tools[1 - c.after]->isActive());
        // Pressing the key of the tool that is already on must not switch again.
        EXPECT_EQ (r.doc.switches, c.after == c.before ? 0 : 1);
        if (c.handled)
        {
            for (auto* tool : tools)
                EXPECT_EQ (tool->diameter, c.to);
        }
        // A tool key is a choice of the user's like a click.
        EXPECT_EQ (a.selectedTool, c.after);
        EXPECT_EQ (a.isDrawing(), c.drawing);
    }
}

TEST (BrushPointListAddonEffectUI, BeforeTheToolsExistToolKeysDoNothingAndSizeKeysStillStep)
{
    Rig r;
    EXPECT_FALSE (r.layer.keyPressed (juce::KeyPress ('B')));
    EXPECT_FALSE (r.layer.keyPressed (juce::KeyPress ('E')));
    EXPECT_EQ (r.doc.switches, 0);
    EXPECT_EQ (r.harness.getCurrentTool(), nullptr);
    // The size is a shared value and needs no panel, so 120 steps to 145 and the key is reported
    // as handled.
    EXPECT_TRUE (r.layer.keyPressed (juce::KeyPress (']')));
    EXPECT_EQ (brushPointListBrushSize, 145.0f);
}

//==============================================================================
TEST (BrushPointListAddonEffectUI, SettingsRoundTripThroughTheLayerStateAndTheSavedToolComesBack)
{
    // Declared outside the block so that it outlives the first rig. Building the second one sets
    // the globals back to 120 and 1, so 45 and 0.6 can only come from the saved state.
    SxPropertySet saved;
    {
        Rig r;
        r.build();
        brushPointListBrushSize = 45.0f;
        brushPointListStrokeOpacity = 0.6f;
        // The user picks the erase tool.
        r.erase()->buttonClicked (r.erase());
        EXPECT_EQ (r.addon().selectedTool, 1);
        r.layer.saveState (saved, {});
    }
    // Values are stored as text in their short form, without trailing zeros.
    EXPECT_EQ (saved.getValue ("HandTintBrushBrushSize"), "45");
    EXPECT_EQ (saved.getValue ("HandTintBrushBrushOpacity"), "0.6");
    EXPECT_EQ (saved.getValue ("HandTintBrushSelectedTool"), "1");

    Rig fresh;
    fresh.layer.loadState (saved, {});
    EXPECT_EQ (brushPointListBrushSize, 45.0f);
    EXPECT_EQ (brushPointListStrokeOpacity, 0.6f);
    EXPECT_EQ (fresh.addon().selectedTool, 1);
    // The settings are loaded before the panel is built, and the build then switches on the tool
    // they name and gives it the loaded size.
    fresh.build();
    EXPECT_EQ (fresh.harness.getCurrentTool(), fresh.erase());
    EXPECT_EQ (fresh.erase()->diameter, 45.0f);
    EXPECT_EQ (fresh.addon().getSizeRow()->slider->getValue(), 45.0);
}

TEST (BrushPointListAddonEffectUI, StoredValuesOutsideTheirRangesAreLimitedAndMissingOnesTakeTheDefaults)
{
    struct Case
    {
        const char *size, *opacity, *tool;
        float wantSize, wantOpacity;
        int wantTool;
    };
    // Numbers out of range go to the nearest limit: 1e9 becomes 250, 3 becomes 5, and tool 7
    // becomes 1. "1e40" is too large for a float and "99999999999" for a 32-bit integer, yet both
    // must end at the upper limit. "nan" has no nearest limit and takes the default, like a
    // missing value.
    const Case cases[] = {
        { "1e9", "2.5", "7", 250.0f, 1.0f, 1 },        { "-40", "-0.5", "-3", 5.0f, 0.0f, 0 },
        { "3", "1e40", "99999999999", 5.0f, 1.0f, 1 }, { "nan", "nan", "1", 120.0f, 1.0f, 1 },
        { "77.5", "0.25", "0", 77.5f, 0.25f, 0 },      { nullptr, nullptr, nullptr, 120.0f, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.size != nullptr ? c.size : "(none)"));
        Rig r;
        SxPropertySet set;
        // A null size stands for a set without any of the three keys, which is different from keys
        // with empty text.
        if (c.size != nullptr)
        {
            set.setValue ("HandTintBrushBrushSize", c.size);
            set.setValue ("HandTintBrushBrushOpacity", c.opacity);
            set.setValue ("HandTintBrushSelectedTool", c.tool);
        }
        // Values from before the load must not survive it.
        brushPointListBrushSize = 33.0f;
        brushPointListStrokeOpacity = 0.3f;
        // Starts from the opposite tool, so a load that left the field alone would be noticed.
        r.addon().selectedTool = 1 - c.wantTool;
        r.addon().loadSettings (set, {});
        EXPECT_EQ (brushPointListBrushSize, c.wantSize);
        EXPECT_EQ (brushPointListStrokeOpacity, c.wantOpacity);
        EXPECT_EQ (r.addon().selectedTool, c.wantTool);
    }
}

//==============================================================================
TEST (BrushPointListAddonEffectUI, BuildingShowsTheSavedToolWithoutTakingItForTheUsersChoice)
{
    for (int saved : { 0, 1 })
    {
        SCOPED_TRACE (saved);
        Rig r;
        auto* log = new ControlLog (&r.layer);
        auto& a = r.addon();
        // Set directly, as a load would do, without a click that the layer could hear.
        a.selectedTool = saved;
        // The option controls came first, and the other tool was switched on before the panel.
        r.layer.buildAddonControls();
        // Taken after the option controls are made and before the panel is built, so the check
        // below can tell whether the panel reuses these tools or replaces them.
        SxBrushLineTool* tools[] = { r.paint(), r.erase() };
        SxBrushLineTool* chosen = tools[saved];
        SxBrushLineTool* other = tools[1 - saved];
        // Before the panel exists, switching a tool on is not recorded as a choice, so the build
        // must still go by the saved number and turn this one off.
        r.harness.activate (other);
        r.build();

        EXPECT_EQ (a.selectedTool, saved);
        EXPECT_EQ (r.harness.getCurrentTool(), chosen);
        EXPECT_EQ (r.layer.activeTool, chosen);
        EXPECT_TRUE (chosen->isActive());
        EXPECT_FALSE (other->isActive());
        // An active tool shows its down image.
        EXPECT_TRUE (sameImage (chosen->getNormalImage(), chosen->downImage));
        EXPECT_TRUE (sameImage (other->getNormalImage(), other->normalImage));
        EXPECT_TRUE (log->senders.empty()) << "a switch made while building reached the layer";
        EXPECT_EQ (a.getPaintTool(), tools[0]) << "the panel shows the tools it had";

        // Once built, a click on the other tool is a choice: saved, and every add-on hears it.
        other->buttonClicked (other);
        EXPECT_EQ (a.selectedTool, 1 - saved);
        // The list holds the clicked tool and nothing else, so the click was passed on exactly
        // once.
        EXPECT_EQ (log->senders, std::vector<juce::Component*> { other });
        SxPropertySet set;
        r.layer.saveState (set, {});
        EXPECT_EQ (set.getValue ("HandTintBrushSelectedTool"), juce::String (1 - saved));
    }
}

TEST (BrushPointListAddonEffectUI, OptionControlsGiveTheHostBothToolsOnceAndNoControls)
{
    for (bool suppressed : { false, true })
    {
        SCOPED_TRACE (suppressed);
        Rig r;
        brushPointListBrushSize = 70.0f;
        // In this add-on, setting enabled to true is what keeps buildAddonControls from making the
        // tools.
        r.addon().enabled = suppressed;
        r.layer.buildAddonControls();
        if (suppressed)
        {
            EXPECT_EQ (r.paint(), nullptr);
            EXPECT_TRUE (r.layer.tools.empty());
            continue;
        }
        // Built again without a release between, the host does not hold them twice.
        r.layer.buildAddonControls();
        EXPECT_EQ (r.layer.tools, (std::vector<SxTool*> { r.paint(), r.erase() }));
        for (auto* tool : { r.paint(), r.erase() })
        {
            EXPECT_EQ (tool->diameter, 70.0f);
            // The panel carries the controls, so the tools' own option panels stay empty here.
            EXPECT_EQ (tool->optionPanel->getNumChildComponents(), 0);
        }
    }
}

TEST (BrushPointListAddonEffectUI, ReleasingForgetsThePanelAndTheNextBuildMakesNewTools)
{
    Rig r;
    r.build();
    // A safe pointer turns null when its component is deleted, so it can be tested after the
    // release, when a plain pointer would dangle.
    juce::Component::SafePointer<SxBrushLineTool> oldPaint (r.paint());
    r.layer.releaseUserInterface();
    EXPECT_EQ (oldPaint.getComponent(), nullptr);
    EXPECT_EQ (r.addon().getSizeRow(), nullptr);
    EXPECT_EQ (r.addon().getOpacityRow(), nullptr);
    EXPECT_EQ (r.addon().getResetButton(), nullptr);
    EXPECT_EQ (r.harness.getCurrentTool(), nullptr);
    EXPECT_FALSE (r.layer.keyPressed (juce::KeyPress ('E')));

    // This page is declared after the rig and so is destroyed before it. The release on the last
    // line must run while the page exists; the one in the rig's destructor would come too late.
    SxLayoutComponent page (0, 0);
    page.setBounds (0, 0, 256, 400);
    r.addon().buildPanel (&page);
    ASSERT_NE (r.paint(), nullptr);
    // No other tool was chosen, so the new build switches on the paint tool, number 0.
    EXPECT_EQ (r.harness.getCurrentTool(), r.paint());
    EXPECT_NE (r.addon().getSizeRow(), nullptr);
    r.layer.releaseUserInterface();
}

//==============================================================================
TEST (BrushPointListAddonEffectUI, TheResetButtonDropsEveryStrokeAndKeepsTheMasksStartingLevel)
{
    Rig r;
    auto* log = new ControlLog (&r.layer);
    r.build();
    auto& a = r.addon();
    // Raises the starting level to 1 first, so that the checks after the reset can tell keeping
    // the level from clearing it.
    a.fillStrokes();
    r.drawWith (r.paint(), 40, 200, 80);
    r.drawWith (r.erase(), 60, 220, 150);
    ASSERT_EQ (a.strokes.size(), 2u);
    ASSERT_FALSE (r.erase()->points.empty());

    // Another add-on's button of the same name resets nothing.
    SxImageButton stranger ("resetToolButton");
    r.layer.controlChanged (&stranger);
    EXPECT_EQ (a.strokes.size(), 2u);

    // The click goes to the host layer, which passes it to every add-on.
    auto* reset = a.getResetButton();
    // triggerClick only posts a message, so nothing has happened when it returns. The loop runs
    // the message queue in slices of 5 ms until the strokes are gone, and gives up after 400 of
    // them, about two seconds.
    reset->triggerClick();
    for (int i = 0; i < 400 && ! a.strokes.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_TRUE (a.strokes.empty());
    EXPECT_EQ (a.maskFilled, 1);
    // The tools keep points of their own from the last stroke, and the reset has to empty those as
    // well.
    EXPECT_TRUE (r.paint()->points.empty());
    EXPECT_TRUE (r.erase()->points.empty());
    EXPECT_EQ (log->senders.back(), reset);
    // What a render draws follows: the full starting level and no strokes.
    const auto mask = a.renderPublishedMask (400, 300);
    // Samples the first and last pixel and one on each former stroke: (100, 80) on the painted one
    // and (100, 150) on the erased one. An erase stroke left behind would lower the latter below
    // 255.
    for (int i : { 0, 80 * 400 + 100, 150 * 400 + 100, 400 * 300 - 1 })
        EXPECT_EQ (mask->pixels[i], 255);
}
} // namespace pointlistpaneltest
