// A random preset in layer mode, through a product that switches layer mode on and keeps its
// random presets in a pack of the test's own: the stack is replaced, and the layer panel's add
// button follows the new number of layers.
#include "app/LayerModeFixtures.h"
#include "app/ProjectFile.h"
#include "app/SaveFixtures.h"
#include "effects/LayerSaveOptions.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/resources/SxResourcePack.h"
#include "resources/gen/PackWriter.h"
#include <gtest/gtest.h>

using tw::test::LayerModeTestComponent;

namespace
{
class RandomPresetApp : public LayerModeTestComponent
{
public:
    std::vector<juce::String> getRandomPresetFolders() override { return folders; }
    std::vector<juce::String> folders { "RandomSets" };
};

struct RandomPresetFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<RandomPresetApp>();
        app->openPhoto();
        ASSERT_EQ (app->rows().size(), 1u);
    }
    void TearDown() override
    {
        app.reset();
        SxResourcePack::setPackFileOverride ({});
        SxResourcePack::forgetIndex();
    }
    // The current stack as a preset file's bytes.
    std::vector<uint8_t> presetOfStack()
    {
        SxPropertySet set;
        app->layerManager->saveLayers (set, LayerStateOptions());
        juce::MemoryOutputStream out;
        EXPECT_TRUE (ProjectFile::writeVer3 (out, set, app->workingImage.get()));
        return { (const uint8_t*) out.getData(), (const uint8_t*) out.getData() + out.getDataSize() };
    }
    // A stack of n layers (the first one and n - 1 added), as preset bytes; the stack is then
    // brought back to its one fresh layer.
    std::vector<uint8_t> presetOfLayers (int n)
    {
        app->startFreshProject (false);
        for (int i = 1; i < n; ++i)
            app->addFromMenu (i % 2);
        EXPECT_EQ ((int) app->rows().size(), n);
        auto bytes = presetOfStack();
        app->startFreshProject (false);
        app->settle();
        return bytes;
    }
    // The random-preset folder holds just these items, so the pick is known.
    void packHolds (std::vector<twpack::Item> items)
    {
        twpack::Entry entry { "RandomSets", std::move (items), {}, false };
        const auto file = tmp.file ("random.bin");
        ASSERT_TRUE (twpack::writePackFile (file, { entry }, 0));
        SxResourcePack::setPackFileOverride (file);
        SxResourcePack::forgetIndex();
    }
    void fill()
    {
        while (app->rows().size() < 10)
            app->addFromMenu (1);
        ASSERT_FALSE (app->panel().addLayerButton->isEnabled());
    }

    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    std::unique_ptr<RandomPresetApp> app;
};
} // namespace

TEST_F (RandomPresetFixture, TheAddButtonFollowsTheLayerCountOfTheRandomPreset)
{
    const auto two = presetOfLayers (2), ten = presetOfLayers (10);
    struct Case
    {
        const char* what;
        bool fullBefore;
        const std::vector<uint8_t>* preset;
        size_t rowsAfter;
        bool addEnabledAfter;
    };
    for (const auto& c : { Case { "full stack, preset of two", true, &two, 2, true },
                           Case { "one layer, preset of ten", false, &ten, 10, false } })
    {
        SCOPED_TRACE (c.what);
        app->startFreshProject (false);
        app->settle();
        if (c.fullBefore)
            fill();
        packHolds ({ { "notes.txt", { 'x' } }, { "Pick.pre", *c.preset } });
        const int pushes = app->undoPushes, renders = app->renderRequests;
        app->reported.clear();

        app->randomize();
        app->settle();

        EXPECT_EQ (app->rows().size(), c.rowsAfter);
        EXPECT_EQ (app->layerManager->getLayers().size(), c.rowsAfter + 1);
        EXPECT_EQ (app->panel().addLayerButton->isEnabled(), c.addEnabledAfter);
        EXPECT_EQ (app->undoPushes, pushes + 1);
        EXPECT_GT (app->renderRequests, renders);
        ASSERT_FALSE (app->reported.empty());
        EXPECT_EQ (app->reported.back(), app->layerManager->getSelectedLayer());
        EXPECT_EQ (app->pendingPresetFile.getFileName(), "Pick.pre");
    }
}

TEST_F (RandomPresetFixture, NoFolderNoPresetOrEmptyBytesLeaveTheStackAsItWas)
{
    app->addFromMenu (1);
    ASSERT_EQ (app->rows().size(), 2u);
    struct Case
    {
        const char* what;
        std::vector<juce::String> folders;
        std::vector<twpack::Item> items;
    };
    const std::vector<Case> cases {
        { "no random-preset folder", {}, { { "Pick.pre", presetOfStack() } } },
        { "a folder without presets", { "RandomSets" }, { { "Pick.prel", presetOfStack() }, { "x.txt", { 'x' } } } },
        { "a folder the pack lacks", { "Elsewhere" }, { { "Pick.pre", presetOfStack() } } },
        { "a preset of no settings", { "RandomSets" }, { { "Pick.pre", { 'n', 'o', 'p', 'e' } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        app->folders = c.folders;
        packHolds (c.items);
        const int pushes = app->undoPushes;
        app->randomize();
        EXPECT_EQ (app->rows().size(), 2u);
        EXPECT_EQ (app->layerManager->getLayers().size(), 3u);
        EXPECT_EQ (app->undoPushes, pushes);
        EXPECT_TRUE (app->panel().addLayerButton->isEnabled());
    }
}

TEST_F (RandomPresetFixture, TheFolderAndThePresetAreDrawnFromTheSeededGenerator)
{
    const auto two = presetOfLayers (2), three = presetOfLayers (3);
    app->folders = { "RandomSets" };
    packHolds ({ { "A.pre", two }, { "B.pre", three }, { "C.pre", two } });
    // Both draws come from the thread's generator: a fixed seed gives a fixed pick.
    juce::StringArray picks;
    for (int seed : { 1, 2, 3, 4, 5, 6 })
    {
        seedGlobalRandom (seed);
        app->randomize();
        picks.add (app->pendingPresetFile.getFileName());
        seedGlobalRandom (seed);
        app->randomize();
        EXPECT_EQ (app->pendingPresetFile.getFileName(), picks[picks.size() - 1]) << seed;
        EXPECT_EQ (app->rows().size(), picks[picks.size() - 1] == "B.pre" ? 3u : 2u);
    }
    picks.removeDuplicates (false);
    EXPECT_GT (picks.size(), 1); // six seeds do not all land on one item of three
}
