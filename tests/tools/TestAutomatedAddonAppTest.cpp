#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SeededRandom.h"
#include "support/TestSupport.h"
#include "support/TesterApp.h"
#include "tools/addons/TestAutomatedAddon.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace
{
int occurrencesIn (const juce::StringArray& lines, const juce::String& line)
{
    return (int) std::count (lines.begin(), lines.end(), line);
}

// Lets the message loop run until the component has delivered every posted click and no render is
// in flight; false when that has not happened within the hang guard's time.
bool settle (tw::test::AppTesterTarget& target, juce::uint32 deadline)
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    while (! delivered || target.isRendering())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace

// Two whole passes of the script against the real main component: presets, global and local
// randomising, a crop, sliders, undo, redo and a full-resolution save each pass.
TEST (TestAutomatedAddonOnTheApplication, TwoScriptPassesRunThroughAndLeaveTheDocumentSound)
{
    tw::test::TempFolder folder;
    tw::test::TesterAppComponent app (folder.get());
    tw::test::AppTesterTarget target (app);
    const auto deadline = juce::Time::getMillisecondCounter() + 60000; // a hang guard only
    // A small photo opened from a file, as the crop reads the photo as it was opened.
    auto photo = folder.file ("photo.png");
    {
        juce::Image picture (juce::Image::RGB, 96, 64, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkorange, 0, 0, juce::Colours::teal, 96, 64, false));
        g.fillAll();
        juce::FileOutputStream out (photo);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    app.loadImage (photo, false);
    ASSERT_NE (app.sourceImage, nullptr) << app.problems.joinIntoString ("\n");
    ASSERT_TRUE (settle (target, deadline));
    // The factory presets of the first look fill the strip.
    ASSERT_FALSE (target.getPresetButtons().empty()) << app.problems.joinIntoString ("\n");
    ASSERT_NE (target.findTopBarButton ("cropButton"), nullptr);
    ASSERT_NE (target.findTopBarButton ("randomizeButton"), nullptr);

    TestAutomatedAddon tester;
    juce::Label status, counter;
    tester.target = &target;
    tester.statusLabel = &status;
    tester.counterLabel = &counter;
    seedGlobalRandom (21);

    juce::StringArray statuses;
    for (int t = 0; t < 44; ++t)
    {
        SCOPED_TRACE (t);
        const int before = tester.actionCount;
        tester.tick();
        if (status.getText().startsWith ("Clicking Preset : "))
        {
            // Named after the file of the button it pressed, in the strip of the look shown then.
            juce::StringArray presetNames;
            for (const auto& f : target.listEffectPresets())
                presetNames.add (f.getFileNameWithoutExtension());
            EXPECT_TRUE (presetNames.contains (status.getText().fromFirstOccurrenceOf (" : ", false, false)))
                << status.getText();
        }
        ASSERT_TRUE (settle (target, deadline)) << "the application did not come to rest";
        ASSERT_EQ (tester.actionCount, before + (t == 5 || t == 27 ? 0 : 1)) << "no tick may be skipped";
        statuses.add (status.getText());
    }

    EXPECT_EQ (tester.actionCount, 42);
    EXPECT_EQ (counter.getText(), "Testing Action Count : 42");
    EXPECT_EQ (app.cropLoops, 2);
    EXPECT_EQ (app.cropPanel, nullptr) << "each crop was applied and its call-out closed";
    EXPECT_TRUE (app.problems.isEmpty()) << app.problems.joinIntoString ("\n");
    EXPECT_EQ (occurrencesIn (statuses, "Undo"), 2);
    EXPECT_EQ (occurrencesIn (statuses, "Image Save Hires"), 2);

    // Each pass saved once, at the photo's full size.
    ASSERT_EQ (app.saved.size(), 2u);
    for (const auto& s : app.saved)
    {
        SCOPED_TRACE (s.file.getFileName());
        const auto picture = tw::loadImageFrom (s.file);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), s.width);
        EXPECT_EQ (picture.getHeight(), s.height);
        EXPECT_GT (s.width, 0);
    }

    // The history still holds its five snapshots, the indices inside them.
    EXPECT_EQ ((int) app.undoStack.snapshots.size(), SxUndo::capacity);
    EXPECT_GE (app.undoStack.currentIndex, 0);
    EXPECT_LT (app.undoStack.topIndex, SxUndo::capacity);
    EXPECT_LE (app.undoStack.currentIndex, app.undoStack.topIndex);
}
