/*
 * Runs TestAutomatedAddon against a fake application and checks what it presses, shows and counts.
 * A test calls tick() or performBuiltInAction(), the addon acts on its target, and FakeApp writes
 * button clicks and calls into one log that the test compares. Clicks arrive asynchronously, so
 * the message loop has to run before the log or the crop panel is read. Random choices are
 * predicted by seeding the global generator, drawing the same numbers in the test and seeding it
 * again.
 */
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxSlider.h"
#include "tools/addons/TestAutomatedAddon.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
int timesLogged (const juce::StringArray& lines, const juce::String& line)
{
    return (int) std::count (lines.begin(), lines.end(), line);
}

// Runs the message loop until every message posted so far (the buttons' asynchronous clicks) has
// been delivered: messages arrive in order, so a marker posted last arrives after them.
void deliverPostedMessages()
{
    // Captured by reference, which holds because the loop below cannot end before the callback has
    // run.
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    while (! delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// A layer whose settings page is a little tree: two sliders beside a group that holds a third
// slider and a plain component.
class SliderPageLayer : public Layer
{
public:
    // Adding first, group, second in this order makes a backwards walk over the children visible
    // in the collected list. The range 0 to 1 lets a drawn random value be read back unscaled.
    SliderPageLayer()
    {
        for (auto* s : { &first, &second, &nested })
            s->setRange (0.0, 1.0);
        page.addAndMakeVisible (first);
        page.addAndMakeVisible (group);
        page.addAndMakeVisible (second);
        group.addAndMakeVisible (nested);
        group.addAndMakeVisible (plain);
    }
    std::vector<juce::Component*> getTabs() override { return { &page }; }

    SxSliderBase first { "first" }, second { "second" }, nested { "nested" };
    juce::Component page, group, plain;
};

// Stands in for the application component: named top-bar buttons whose clicks are logged, a crop
// panel that the crop button opens, preset buttons and files, and a layer stack.
struct FakeApp : public TestAutomatedAddonTarget
{
    FakeApp()
    {
        for (auto* name : { "savePhotoButton", "cropButton", "zoomInButton", "zoomOutButton", "randomizeButton" })
            addButton (topBar, name);
        cropApply = addButton (cropPanel, "applyButton");
        for (int i = 0; i < 3; ++i)
        {
            auto* b = addButton (presetStrip, "preset" + juce::String (i));
            presetButtons.push_back (b);
            presetFiles.add (juce::File ("/presets/Classic/Worn 0" + juce::String (i) + ".pre"));
        }
    }

    // The click handler keeps this and a copy of the name, so the FakeApp must stay at one address
    // while its buttons live. A click on the crop button also makes getCropPanel() return the
    // panel; closing it again is left to the test.
    juce::Button* addButton (juce::Component& into, const juce::String& name)
    {
        auto* b = new juce::TextButton (name);
        b->setComponentID (name);
        into.addAndMakeVisible (b);
        owned.emplace_back (b);
        b->onClick = [this, name]
        {
            log.add ("click " + name);
            if (name == "cropButton")
                cropOpen = true;
        };
        return b;
    }

    bool isRendering() override { return rendering; }
    juce::Button* findTopBarButton (const juce::String& name) override
    {
        return dynamic_cast<juce::Button*> (topBar.findChildWithID (name));
    }
    juce::Component* getCropPanel() override { return cropOpen ? &cropPanel : nullptr; }
    std::vector<juce::Button*> getPresetButtons() override { return presetButtons; }
    juce::Array<juce::File> listEffectPresets() override { return presetFiles; }
    void randomizeCurrentEffect() override { log.add ("randomize effect"); }
    void undoLastChange() override { log.add ("undo"); }
    void redoLastChange() override { log.add ("redo"); }
    void invokeCommand (juce::CommandID command) override
    {
        // Logged in hexadecimal without a prefix: command 0x2001, which is 8193, appears as
        // "command 2001".
        log.add ("command " + juce::String::toHexString (command));
    }
    LayerManager* getLayerManager() override { return &layers; }

    juce::Component topBar, cropPanel, presetStrip;
    // Declared after the three parent components, so the buttons are destroyed first and can still
    // leave their parents.
    std::vector<std::unique_ptr<juce::Button>> owned;
    std::vector<juce::Button*> presetButtons;
    juce::Array<juce::File> presetFiles;
    juce::Button* cropApply = nullptr;
    bool cropOpen = false;
    bool rendering = false;
    juce::StringArray log;
    LayerManager layers;
};

// Records every action it is asked to perform.
class RecordingTester : public TestAutomatedAddon
{
public:
    // Notes the ID, then lets the base class act, so the script runs unchanged. What does not come
    // through this virtual call, such as an alternate-mode tick, is not recorded.
    void performAction (int id) override
    {
        performed.push_back (id);
        TestAutomatedAddon::performAction (id);
    }
    std::vector<int> performed;
};

// One pass is these 21 IDs in this order. The single crop, ID 5, costs one further tick for its
// Apply, so a pass takes 22 ticks.
const std::vector<int> script { 2, 2, 4, 3, 5, 12, 4, 13, 6, 4, 7, 8, 2, 3, 2, 6, 4, 4, 2, 0, 1 };

struct Tester : public ::testing::Test
{
    void SetUp() override
    {
        seedGlobalRandom (11);
        tester.target = &app;
        tester.statusLabel = &status;
        tester.counterLabel = &counter;
        status.setText ("before", juce::dontSendNotification);
    }
    // One tick, with the clicks it posted delivered.
    void step()
    {
        // A tick only posts its clicks. Without the delivery the next tick would look for a crop
        // panel that has not opened yet.
        tester.tick();
        deliverPostedMessages();
    }

    FakeApp app;
    RecordingTester tester;
    juce::Label status, counter;
};
} // namespace

// The 44 ticks are two passes of 21 actions and one Apply each, 2 x (21 + 1). An Apply tick does
// not raise actionCount, which therefore ends at 42.
TEST_F (Tester, RunsTheScriptInOrderTwiceWithOneUncountedCropApplyAPass)
{
    std::vector<size_t> performedAfterTick;
    for (int t = 0; t < 44; ++t)
    {
        step();
        performedAfterTick.push_back (tester.performed.size());
        // True once, after the sixth tick. In the second pass nobody closes the panel and it still
        // gets a single Apply, because the pending mark, not the open panel alone, leads to the
        // press.
        if (tester.performed.size() == 5 && performedAfterTick.size() == 6)
        {
            // The tick after the crop only pressed the open crop panel's Apply.
            EXPECT_EQ (app.log[app.log.size() - 1], "click applyButton");
            app.cropOpen = false;
        }
    }
    std::vector<int> twice (script);
    twice.insert (twice.end(), script.begin(), script.end());
    EXPECT_EQ (tester.performed, twice);
    EXPECT_EQ (tester.actionCount, 42);
    EXPECT_EQ (counter.getText(), "Testing Action Count : 42");
    // Ticks 5 and 27 are the crops; the tick after each performs nothing.
    EXPECT_EQ (performedAfterTick[4], 5u);
    EXPECT_EQ (performedAfterTick[5], 5u);
    EXPECT_EQ (performedAfterTick[26], 26u);
    EXPECT_EQ (performedAfterTick[27], 26u);
    EXPECT_EQ (timesLogged (app.log, "click applyButton"), 2);
    EXPECT_FALSE (tester.pendingCropApply);
}

// The crop action marks an Apply as pending whether or not the panel opens. The next tick finds no
// panel, clears the mark and performs nothing; the third goes on with ID 7, so a missing panel
// costs one tick and does not stall the script.
TEST_F (Tester, ACropWhosePanelDidNotOpenLeavesNothingToApply)
{
    tester.actionQueue = { 5, 7 };
    app.findTopBarButton ("cropButton")->onClick = nullptr; // the panel never opens
    step();
    EXPECT_TRUE (tester.pendingCropApply);
    step();
    EXPECT_FALSE (tester.pendingCropApply);
    EXPECT_EQ (tester.actionCount, 1);
    EXPECT_FALSE (app.log.contains ("click applyButton"));
    step();
    EXPECT_EQ (tester.performed, (std::vector<int> { 5, 7 }));
}

// Calls the actions directly, past the queue and the counter. IDs 12 and 13 show and log nothing
// although the script holds them, so there they are idle steps that still count. IDs 2 and 6
// depend on random draws and have their own tests.
TEST_F (Tester, EachBuiltInActionShowsItsNameAndDoesItsOneThing)
{
    const struct
    {
        int id;
        const char* status;
        const char* effect; // the one thing logged; empty: nothing
    } cases[] = {
        { 0, "Image Save Hires", "command 2001" },
        { 1, "Image Load", "" },
        { 3, "Randomized Global", "click randomizeButton" },
        { 4, "Randomized Local", "randomize effect" },
        { 5, "Crop", "click cropButton" },
        { 7, "Undo", "undo" },
        { 8, "Redo", "redo" },
        { 9, "before", "" },
        { 12, "before", "" },
        { 13, "before", "" },
        { 14, "Zoom In", "click zoomInButton" },
        { 15, "Zoom Out", "click zoomOutButton" },
        { 16, "before", "" },
        { -1, "before", "" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.id);
        app.log.clear();
        status.setText ("before", juce::dontSendNotification);
        // Reset for each row, or the mark left by the crop row would still be set in the rows
        // after it.
        tester.pendingCropApply = false;
        tester.performBuiltInAction (k.id);
        deliverPostedMessages();
        EXPECT_EQ (status.getText(), juce::String (k.status));
        EXPECT_EQ (app.log.joinIntoString ("|"), juce::String (k.effect));
        EXPECT_EQ (tester.pendingCropApply, k.id == 5);
    }
}

// A delayed tick takes one off delayTicks and does no more, so 3 falls to 0 in three ticks. The
// fourth performs the first script entry, ID 2: the action is postponed, not dropped.
TEST_F (Tester, DelayedTicksPerformNothingAndTheNextOnePerformsTheNextAction)
{
    tester.delayTicks = 3;
    for (int t = 0; t < 3; ++t)
        step();
    EXPECT_TRUE (tester.performed.empty());
    EXPECT_EQ (tester.actionCount, 0);
    EXPECT_EQ (tester.delayTicks, 0);
    step();
    EXPECT_EQ (tester.performed, (std::vector<int> { 2 }));
    EXPECT_EQ (tester.actionCount, 1);
}

// A delay, a pending Apply and an open panel are set up so that any work done by a tick would
// show. The first round skips because of rendering alone, the second because of the pause alone.
// The queue stays empty, so the skip comes before the script is loaded.
TEST_F (Tester, TicksWhileRenderingOrPausedAreSkippedEntirely)
{
    tester.delayTicks = 1;
    tester.pendingCropApply = true;
    app.cropOpen = true;
    for (bool rendering : { true, false })
    {
        app.rendering = rendering;
        tester.paused = ! rendering;
        for (int t = 0; t < 5; ++t)
            step();
        EXPECT_EQ (tester.delayTicks, 1) << "the delay waits too";
        EXPECT_TRUE (tester.pendingCropApply);
        EXPECT_TRUE (tester.actionQueue.empty());
        EXPECT_EQ (tester.actionCount, 0);
        EXPECT_TRUE (app.log.isEmpty());
        EXPECT_EQ (counter.getText(), "");
    }
}

// All files get the same path, so the expected name does not depend on the button drawn. Only the
// last extension is cut, and a backslash counts as part of the name.
TEST_F (Tester, APresetClickPressesTheDrawnButtonAndNamesItsFileWithoutFolderOrExtension)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        { "/presets/Classic/Grunge 01.pre", "Grunge 01" },
        { "/presets/Classic/Grunge.worn.pre", "Grunge.worn" },
        { "/presets/Classic/No extension", "No extension" },
        { "/presets/Odd\\Name 02.preset", "Odd\\Name 02" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.path);
        for (auto& f : app.presetFiles)
            f = juce::File (k.path);
        app.log.clear();
        seedGlobalRandom (5);
        // The same draw the action makes: a value of 0.5 would give 1.5, cut to button 1. Seeding
        // again afterwards hands the action that same number.
        const int expected = (int) (randomFloat() * 3.0f);
        seedGlobalRandom (5);
        tester.performBuiltInAction (2);
        deliverPostedMessages();
        EXPECT_EQ (status.getText(), "Clicking Preset : " + juce::String (k.name));
        EXPECT_EQ (app.log.joinIntoString ("|"), "click preset" + juce::String (expected));
    }

    // More buttons than files: the click happens and the name is empty.
    app.presetFiles.clear();
    tester.performBuiltInAction (2);
    deliverPostedMessages();
    EXPECT_EQ (status.getText(), "Clicking Preset : ");
    // No buttons: nothing at all.
    app.presetButtons.clear();
    status.setText ("before", juce::dontSendNotification);
    app.log.clear();
    tester.performBuiltInAction (2);
    deliverPostedMessages();
    EXPECT_EQ (status.getText(), "before");
    EXPECT_TRUE (app.log.isEmpty());
}

// The walk takes the page's children backwards (second, group, first) and only then goes down into
// the group for nested. The group and the plain component are left out, being no sliders.
TEST (TestAutomatedAddon, SlidersAreListedLevelByLevelLastChildFirst)
{
    SliderPageLayer layer;
    const auto sliders = TestAutomatedAddon::collectSliders (layer.page);
    ASSERT_EQ (sliders.size(), 3u);
    EXPECT_EQ (sliders[0], &layer.second);
    EXPECT_EQ (sliders[1], &layer.first);
    EXPECT_EQ (sliders[2], &layer.nested);
}

// The first draw picks the slider and the second its value: draws of 0.5 and 0.25 would set slider
// 1, which is the member first, to 0.25. The index in the status follows the order of
// collectSliders(), so swapping the draws or changing that order breaks this test.
TEST_F (Tester, AMovedSliderIsTheDrawnOneOfTheSelectedOrFirstEffectLayerSetToTheSecondDraw)
{
    auto* base = new Layer();
    auto* effect = new SliderPageLayer();
    app.layers.addLayer (base);
    app.layers.addLayer (effect);
    app.layers.deselectLayers (nullptr, true);
    ASSERT_EQ (app.layers.getSelectedLayer(), nullptr);
    const auto sliders = TestAutomatedAddon::collectSliders (effect->page);

    for (int seed : { 1, 2, 3, 4, 5, 6 })
    {
        SCOPED_TRACE (seed);
        seedGlobalRandom (seed);
        const int i = (int) (randomFloat() * 3.0f);
        const float v = randomFloat();
        seedGlobalRandom (seed);
        tester.performBuiltInAction (6);
        EXPECT_EQ (status.getText(), "Moved Slider : " + juce::String (i));
        EXPECT_FLOAT_EQ ((float) sliders[(size_t) i]->getValue(), v);
    }

    // A selected layer wins over the first effect layer; one without sliders moves nothing.
    auto* empty = new Layer();
    app.layers.addLayer (empty);
    app.layers.selectLayer (empty, true);
    status.setText ("before", juce::dontSendNotification);
    tester.performBuiltInAction (6);
    EXPECT_EQ (status.getText(), "before");
}

// Each tick chooses between a click on savePhotoButton and a slider move. Of 200 even choices
// about 100 are saves, with a standard deviation near 7, so the limits 70 and 130 lie more than
// four deviations out. The fixed seed keeps the counts repeatable.
TEST_F (Tester, TheAlternateModeSavesAboutHalfTheTimeAndOtherwiseMovesASliderOfTheSelectedLayerOnly)
{
    auto* base = new Layer();
    auto* effect = new SliderPageLayer();
    app.layers.addLayer (base);
    app.layers.addLayer (effect);
    tester.alternateMode = true;

    // Without a selected layer the slider half does nothing (the first effect layer is not used).
    app.layers.deselectLayers (nullptr, true);
    seedGlobalRandom (3);
    for (int t = 0; t < 200; ++t)
        step();
    const int savesUnselected = timesLogged (app.log, "click savePhotoButton");
    EXPECT_EQ (app.log.size(), savesUnselected);
    EXPECT_GT (savesUnselected, 70);
    EXPECT_LT (savesUnselected, 130);
    // The sliders start at 0 and cannot go below it, so a zero sum means that none of them moved.
    EXPECT_EQ (effect->first.getValue() + effect->second.getValue() + effect->nested.getValue(), 0.0);
    EXPECT_EQ (tester.actionCount, 200) << "every alternate tick counts";
    EXPECT_TRUE (tester.performed.empty()) << "the script is not used";

    app.layers.selectLayer (effect, true);
    app.log.clear();
    int moves = 0;
    for (int t = 0; t < 200; ++t)
    {
        // Cleared so that a slider text from an earlier tick is not counted again on a save tick.
        status.setText ({}, juce::dontSendNotification);
        step();
        moves += status.getText().startsWith ("Moved Slider : ") ? 1 : 0;
    }
    EXPECT_EQ (moves + timesLogged (app.log, "click savePhotoButton"), 200);
    EXPECT_GT (moves, 70);
    EXPECT_LT (moves, 130);
}
