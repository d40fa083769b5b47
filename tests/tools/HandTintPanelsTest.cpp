/*
 * Builds the add-on's controls in both layouts, its own brushes panel and the strips of the layer
 * tools, and checks what they contain and what they change. Controls are found by name below the
 * panel or a tool's option panel, then compared with the shared brush globals they are bound to. A
 * changed slider writes its global and the add-on hands the value to the brushes; the selected
 * tool's index also chooses the page shown. Releasing the controls deletes tools and pages, so
 * pointers to them have to be fetched again after a rebuild.
 */
#include "HandTintRig.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/SxTabController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include <gtest/gtest.h>

using namespace handtinttest;

namespace
{
// The page of the tab controller that holds c, or -1.
int pageOf (SxTabController& tabs, juce::Component* c)
{
    // isParentOf looks through all levels of nesting, so a slider deep inside a row still counts
    // as being on that page.
    for (size_t i = 0; i < tabs.pages.size(); ++i)
        if (tabs.pages[i]->isParentOf (c))
            return (int) i;
    return -1;
}

// Shows the page of the model's index as the controller does after its fade-in delay.
void settle (SxTabController& tabs)
{
    // Calls the timer's callback directly instead of waiting for the delay. If no page change is
    // pending the timer is not running, and the page stays as it is.
    if (tabs.isTimerRunning (SxTabController::fadeInTimer))
        tabs.timerCallback (SxTabController::fadeInTimer);
}

struct RowSpec
{
    const char* name;
    // Pages follow the tools' order: 0 for paint, 1 for erase and 2 for the eye-dropper.
    int page;
    const char* label;
    // The address of the global that the slider must write to. Comparing addresses shows that the
    // rows on pages 0 and 1 share one value and do not hold copies.
    float* bound;
    double min, max;
    const char* tooltip;
};

const RowSpec panelRows[] = {
    { "manualBrushSizeSlider01", 0, "Brush Size", &handTintBrushSize, 5, 250, "" },
    { "manualBrushOpacitySlider01", 0, "Brush Opacity", &handTintBrushOpacity, 0, 1,
      "Adjust the strength of the brush strokes" },
    { "manualBrushSizeSlider02", 1, "Brush Size", &handTintBrushSize, 5, 250,
      "Increase the size of the brush strokes : keyboard ( ] )" },
    { "manualBrushOpacitySlider02", 1, "Brush Opacity", &handTintBrushOpacity, 0, 1,
      "Adjust the strength of the brush strokes" },
    { "hueVarianceSlider", 2, "Color Variance", &handTintColorVariance, 0, 1,
      "Move the slider right to add similar colors to the mask or move left to reduce the amount" },
};
} // namespace

TEST (HandTintPanels, TheBrushesPanelHasItsHeaderToolStripAndThreePagesOfRows)
{
    for (bool colorize : { false, true })
    {
        SCOPED_TRACE (colorize ? "colorize" : "plain");
        Rig r (colorize);
        auto& tint = r.tint();
        auto* panel = r.layer->buildPanel();

        auto* heading = dynamic_cast<juce::Label*> (findById (panel, "toolsLabel"));
        ASSERT_NE (heading, nullptr);
        EXPECT_EQ (heading->getText(), "Brushes");
        // Both start as true so that the check for false below can pass only if the label really
        // reported it.
        bool clicksOnHeading = true, clicksOnChildren = true;
        heading->getInterceptsMouseClicks (clicksOnHeading, clicksOnChildren);
        EXPECT_FALSE (clicksOnHeading);

        // The strip holds the three tools and the reset button at their places.
        auto* strip = tint.getPaintTool()->getParentComponent();
        ASSERT_NE (strip, nullptr);
        EXPECT_TRUE (panel->isParentOf (strip));
        auto* reset = dynamic_cast<SxImageButton*> (findById (strip, "resetToolButton"));
        ASSERT_NE (reset, nullptr);
        EXPECT_EQ (reset->getTooltip(), "Resets all paint strokes");
        // Each place is given by its x in the strip; y 3 and the size of 24 by 24 are the same for
        // all four.
        const std::pair<juce::Component*, int> places[] = {
            { tint.getPaintTool(), 33 }, { tint.getEraseTool(), 86 }, { tint.getEyeDropperTool(), 140 }, { reset, 194 }
        };
        for (const auto& [component, x] : places)
        {
            EXPECT_EQ (component->getParentComponent(), strip);
            EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (x, 3, 24, 24));
        }
        EXPECT_EQ (tint.getPaintTool()->getTooltip(), colorize ? "Paint using the original color : keyboard ( B )"
                                                               : "Paint using a custom color : keyboard ( B )");

        auto* tabs = tint.getTabController();
        ASSERT_NE (tabs, nullptr);
        EXPECT_EQ (tabs->getName(), "toolEffectTabController");
        ASSERT_EQ (tabs->pages.size(), 3u);
        // The controller holds a pointer to the global itself, so the selected tool and the chosen
        // page are one variable and cannot drift apart.
        EXPECT_EQ (tabs->selectedIndex, &handTintSelectedTool);

        for (const auto& row : panelRows)
        {
            SCOPED_TRACE (row.name);
            auto* slider = dynamic_cast<SxLabelSliderPro*> (findById (panel, row.name));
            ASSERT_NE (slider, nullptr);
            EXPECT_EQ (pageOf (*tabs, slider), row.page);
            EXPECT_EQ (slider->slider->getValuePointer(), row.bound);
            EXPECT_EQ (slider->slider->getMinimum(), row.min);
            EXPECT_EQ (slider->slider->getMaximum(), row.max);
            EXPECT_EQ (slider->slider->getTooltip(), row.tooltip);
            ASSERT_NE (slider->titleLabel, nullptr);
            EXPECT_EQ (slider->titleLabel->getText(), row.label);
            // Checks both directions: rows whose names begin with manualBrushSize must be of the
            // brush size type, and the opacity and variance rows must not be.
            EXPECT_EQ (juce::String (row.name).startsWith ("manualBrushSize"),
                       dynamic_cast<SxProBrushSizeSlider*> (slider) != nullptr);
        }

        auto* clear = dynamic_cast<SxThreeImageButton*> (tint.getClearSelectionButton());
        ASSERT_NE (clear, nullptr);
        EXPECT_EQ (clear->getName(), "clearSelectionButton");
        EXPECT_EQ (clear->text, "Clear Selection");
        EXPECT_EQ (pageOf (*tabs, clear), 2);
        EXPECT_FALSE (clear->isEnabled());

        // The colour picker is the plain add-on's alone.
        auto* picker = tint.getColorPicker();
        // The two sides must agree: a picker exists exactly when the add-on is not the colorize
        // kind.
        EXPECT_EQ (picker != nullptr, ! colorize);
        EXPECT_EQ (findById (panel, "HandTintBrushColorPicker") != nullptr, ! colorize);
        if (picker != nullptr)
        {
            EXPECT_EQ (pageOf (*tabs, picker), 0);
            // The picker is given the address of the add-on's colour, not a copy of its value.
            EXPECT_EQ (picker->color, &tint.color);
            EXPECT_EQ (picker->paletteLabel->getText(), "Color Palette : ");
            EXPECT_EQ (picker->chip->getTooltip(), "Click to choose a color to paint on your image");
            // The cast turns the picker into the listener base class first, so that two pointers
            // of the same type are compared.
            EXPECT_EQ (r.services.history.callback, static_cast<ColorHistoryChangedCallback*> (picker));
        }
        // Taking the controls down leaves the colour history without the picker's listener.
        r.layer->releaseUserInterface();
        // The history belongs to the services and outlives the picker, so a listener left here
        // would point to a deleted object.
        EXPECT_EQ (r.services.history.callback, nullptr);
        EXPECT_EQ (tint.getTabController(), nullptr);
    }
}

TEST (HandTintPanels, WithTheLayerToolsEachBrushPanelGetsAStripAndTheEffectPanelOnlyThePages)
{
    for (bool colorize : { false, true })
    {
        SCOPED_TRACE (colorize ? "colorize" : "plain");
        // The second argument turns the layer tools on, which moves the brush sliders out of the
        // pages and into each tool's own option panel.
        Rig r (colorize, true);
        auto& tint = r.tint();
        // The strips are made with the tools: these show the opacity as it is when they are made.
        r.layer->releaseUserInterface();
        handTintBrushOpacity = 0.35f;
        auto* panel = r.layer->buildPanel();

        ASSERT_NE (tint.getTabController(), nullptr);
        EXPECT_EQ (tint.getTabController()->pages.size(), 3u);
        EXPECT_EQ (tint.getColorPicker() != nullptr, ! colorize);
        // These belong to the other layout. Finding one in the panel would mean that a brush
        // setting is shown twice, in the panel and in a strip.
        for (const char* absent : { "toolsLabel", "resetToolButton", "manualBrushSizeSlider01",
                                    "manualBrushOpacitySlider02", "hueVarianceSlider", "clearSelectionButton" })
            EXPECT_EQ (findById (panel, absent), nullptr) << absent;
        EXPECT_EQ (tint.getClearSelectionButton(), nullptr);
        // The eye-dropper has no options of its own.
        EXPECT_EQ (tint.getEyeDropperTool()->optionPanel->getNumChildComponents(), 0);

        for (auto* tool : { tint.getPaintTool(), tint.getEraseTool() })
        {
            SCOPED_TRACE (tool->getName());
            // Each brush has its own strip with the same control names, so the search starts at
            // this tool's option panel and not at the whole panel.
            auto* options = tool->optionPanel;
            auto* reset = dynamic_cast<SxImageButton*> (findById (options, "resetToolButton"));
            ASSERT_NE (reset, nullptr);
            EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (0, 3, 20, 20));
            auto* sizeLabel = dynamic_cast<juce::Label*> (findById (options, "brushSize"));
            auto* opacityLabel = dynamic_cast<juce::Label*> (findById (options, "brushOpacity"));
            ASSERT_NE (sizeLabel, nullptr);
            ASSERT_NE (opacityLabel, nullptr);
            EXPECT_EQ (sizeLabel->getText(), "Brush Size:");
            EXPECT_EQ (opacityLabel->getText(), "Opacity:");

            auto* size = dynamic_cast<SxSlider*> (findById (options, "manualBrushSizeSlider"));
            auto* opacity = dynamic_cast<SxSlider*> (findById (options, "manualBrushOpacitySlider"));
            ASSERT_NE (size, nullptr);
            ASSERT_NE (opacity, nullptr);
            EXPECT_EQ (size->getBounds(), juce::Rectangle<int> (95, 5, 120, 21));
            EXPECT_EQ (opacity->getBounds(), juce::Rectangle<int> (262, 5, 120, 21));
            EXPECT_EQ (size->slider->getMinimum(), 5.0);
            EXPECT_EQ (size->slider->getMaximum(), 250.0);
            // The size was not changed in this test, so the slider shows the default of 120.
            EXPECT_EQ (size->slider->getValue(), 120.0);
            EXPECT_EQ (size->slider->getTooltip(), "Increase the size of the brush strokes : keyboard ( ] )");
            // The opacity slider has the opacity's range and shows it.
            EXPECT_EQ (opacity->slider->getMinimum(), 0.0);
            EXPECT_EQ (opacity->slider->getMaximum(), 1.0);
            EXPECT_NEAR (opacity->slider->getValue(), 0.35, 1e-9);
            EXPECT_EQ (opacity->slider->getTooltip(), "Adjust the strength of the brush strokes");
        }

        // Moving a strip's slider sets the shared value, and every brush takes it.
        auto* size = dynamic_cast<SxSlider*> (findById (tint.getEraseTool()->optionPanel, "manualBrushSizeSlider"));
        // The synchronous notification runs the listeners before setValue returns, so the checks
        // below need no message loop.
        size->slider->setValue (66.0, juce::sendNotificationSync);
        EXPECT_EQ (handTintBrushSize, 66.0f);
        // The slider moved was the erase tool's, yet the paint tool has the new diameter: both
        // brushes take the one shared size.
        EXPECT_EQ (tint.getPaintTool()->diameter, 66.0f);
        auto* opacity =
            dynamic_cast<SxSlider*> (findById (tint.getPaintTool()->optionPanel, "manualBrushOpacitySlider"));
        opacity->slider->setValue (0.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (handTintBrushOpacity, 0.5f);
        EXPECT_FLOAT_EQ (tint.getEraseTool()->opacity, 0.5f);
        // The other strip shows the new values at the next refresh.
        r.layer->refreshControls();
        auto* otherSize =
            dynamic_cast<SxSlider*> (findById (tint.getPaintTool()->optionPanel, "manualBrushSizeSlider"));
        // A strip's slider does not follow the global by itself; it shows 66 because
        // refreshControls has just read the value again.
        EXPECT_EQ (otherSize->slider->getValue(), 66.0);
    }
}

TEST (HandTintPanels, ThePanelShowsThePageOfTheSavedToolWithoutChangingIt)
{
    for (bool layerTools : { false, true })
        for (int saved : { 0, 1, 2 })
        {
            SCOPED_TRACE (juce::String (layerTools ? "layer tools, " : "panel, ") + juce::String (saved));
            Rig r (false, layerTools);
            SxPropertySet state;
            state.setInt ("HandTintBrushSelectedTool", saved);
            // The state is loaded before the panel is built, as building it is the step that might
            // replace the saved index with a default.
            r.layer->loadState (state, {});
            r.layer->buildPanel();
            auto& tint = r.tint();
            EXPECT_EQ (handTintSelectedTool, saved);
            EXPECT_TRUE (tint.isPanelBuilt());
            SxTool* tools[] = { tint.getPaintTool(), tint.getEraseTool(), tint.getEyeDropperTool() };
            // The saved index also decides which tool is activated: 0, 1 and 2 stand for paint,
            // erase and eye-dropper, the order of the array above.
            EXPECT_EQ (r.harness.getCurrentTool(), tools[saved]);
            EXPECT_EQ (r.layer->activeTool, tools[saved]);

            auto* tabs = tint.getTabController();
            // The page changes only after the controller's delay, so shownIndex may be checked
            // once the pending timer has been run.
            settle (*tabs);
            EXPECT_EQ (tabs->shownIndex, saved);

            // Picking another tool afterwards is remembered, and its page follows.
            const int next = (saved + 1) % 3;
            // The next tool is one further on, going round at the end, so a saved 2 leads to 0. It
            // always differs from the saved one, so the switch is a real one.
            r.harness.activate (tools[next]);
            EXPECT_EQ (handTintSelectedTool, next);
            settle (*tabs);
            EXPECT_EQ (tabs->shownIndex, next);
            SxPropertySet saved2;
            r.layer->saveState (saved2, {});
            // The fallback of -9 is no tool's index, so a key missing from the saved state fails
            // here.
            EXPECT_EQ (saved2.getIntValue ("HandTintBrushSelectedTool", -9), next);
        }
}

TEST (HandTintPanels, PanelControlsReachTheAddon)
{
    Rig r;
    auto& tint = r.tint();
    auto* panel = r.layer->buildPanel();

    // A size row pushes an undo step and the brushes take the size it wrote.
    auto* size = dynamic_cast<SxLabelSliderPro*> (findById (panel, "manualBrushSizeSlider02"));
    ASSERT_NE (size, nullptr);
    const int undo = r.doc.undoStates;
    size->slider->setValue (80.0, juce::sendNotificationSync);
    // Setting the value does not end a drag, so the end is reported by hand, as it would be when
    // the mouse is let go.
    size->sliderDragEnded (size->slider);
    EXPECT_EQ (handTintBrushSize, 80.0f);
    EXPECT_EQ (tint.getEraseTool()->diameter, 80.0f);
    // Asks only for more undo steps than before, not for an exact number.
    EXPECT_GT (r.doc.undoStates, undo);

    // The reset button empties the paint tool's recorded points and keeps the strokes.
    r.drawWith (tint.getPaintTool(), 40, 200, 80);
    ASSERT_FALSE (tint.getPaintTool()->points.empty());
    auto* reset = dynamic_cast<juce::Button*> (findById (panel, "resetToolButton"));
    ASSERT_NE (reset, nullptr);
    reset->triggerClick();
    // triggerClick posts its click as a message instead of running it at once, so the message loop
    // has to run briefly before the result can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (tint.getPaintTool()->points.empty());
    // The tool's recorded points and the add-on's finished strokes are separate lists, and the
    // button empties just the first.
    EXPECT_EQ (tint.strokes.size(), 1u);

    // The colour picker's report keeps its palette name and pushes an undo step.
    auto* picker = tint.getColorPicker();
    ASSERT_NE (picker, nullptr);
    // The add-on takes the palette name from this label's text when the picker reports a colour.
    // Setting it silently leaves the report below as the one event under test.
    picker->paletteLabel->setText ("Color Palette : Sea", juce::dontSendNotification);
    const int before = r.doc.undoStates;
    picker->colorChanged (picker->chip, 0xff102030u);
    EXPECT_EQ (tint.color, 0xff102030u);
    EXPECT_EQ (tint.paletteName, "Color Palette : Sea");
    // One report must give exactly one undo step; a second would make the user undo the same
    // colour change twice.
    EXPECT_EQ (r.doc.undoStates, before + 1);
}

TEST (HandTintPanels, WithoutOptionControlsNoToolsAreMade)
{
    Rig r;
    r.layer->releaseUserInterface();
    // The release above removed the tools made with the rig. The add-on is switched on here, so
    // being disabled cannot be the reason that no new ones appear.
    r.tint().enabled = true;
    r.layer->buildAddonControls();
    EXPECT_EQ (r.tint().getPaintTool(), nullptr);
    EXPECT_TRUE (r.layer->tools.empty());
}
