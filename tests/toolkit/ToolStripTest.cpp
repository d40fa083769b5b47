/*
 * Tests the strip that shows the application's tools and the options of the active one. A rebuild
 * asks the registered FakeToolHost for the tools, places them side by side and takes over their
 * strip callback. Switching a tool through the host then reaches the strip by that callback, and
 * the strip swaps the option panel. Tools and option panels are only borrowed, so the strip must
 * let go of them before they are destroyed.
 */
#include "ToolFakes.h"
#include "toolkit/SxToolTabController.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        host.appTools = { &pan, &eraser };
        host.panTool = &pan;
        strip = std::make_unique<SxToolTabController>();
        strip->setSize (400, 30);
    }

    std::unique_ptr<SxTool> makeTool (const char* name) { return std::make_unique<SxTool> (name, img, img, img); }
    // Finds a direct child of the strip by name, or gives null when there is none.
    juce::Component* child (const char* name)
    {
        for (auto* c : strip->getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    // Member order matters: the strip is declared last and so destroyed first, while the host and
    // the tools it borrowed still exist.
    FakeToolHost host;
    juce::Image img = swatch (juce::Colours::white);
    SxTool pan { "panTool", img, img, img };
    SxTool eraser { "eraserTool", img, img, img };
    std::unique_ptr<SxToolTabController> strip;
};
} // namespace

TEST_F (StripFixture, PlacesTheApplicationsToolsAndShowsThePanToolsOptions)
{
    strip->rebuildToolStrip (true, true);
    EXPECT_EQ (pan.getParentComponent(), strip.get());
    EXPECT_EQ (pan.getBounds(), juce::Rectangle<int> (0, 3, 24, 24));
    // Each tool takes a slot of 39, so the second starts at 39 and two tools end at 78. The option
    // panel follows 23 further on, at 101, and is as wide as the whole strip.
    EXPECT_EQ (eraser.getBounds(), juce::Rectangle<int> (39, 3, 24, 24));
    EXPECT_EQ (pan.stripCallback, strip.get());
    EXPECT_EQ (eraser.stripCallback, strip.get());

    ASSERT_NE (strip->toolPanel, nullptr);
    EXPECT_EQ (strip->toolPanel->getName(), "toolInsideUIComponent");
    EXPECT_EQ (strip->toolPanel->getBounds(), juce::Rectangle<int> (78 + 23, 0, 400, 27));
    EXPECT_TRUE (strip->toolPanel->isVisible());

    // No layer tools and no active tool: the pan tool becomes active and shows its options.
    EXPECT_EQ (strip->activeTool, &pan);
    EXPECT_TRUE (pan.isActive());
    EXPECT_EQ (pan.optionPanel->getParentComponent(), strip->toolPanel);
    EXPECT_EQ (pan.optionPanel->getBounds(), strip->toolPanel->getLocalBounds());

    strip->rebuildToolStrip (false, false);
    EXPECT_FALSE (strip->toolPanel->isVisible());
}

TEST_F (StripFixture, ShowsTheOptionsOfWhicheverToolIsSwitchedOn)
{
    strip->rebuildToolStrip (true, true);
    // The host switches the pan tool off and the eraser on, and the strip has to end with the
    // eraser's panel as its only child.
    host.setActiveTool (&eraser);
    EXPECT_EQ (strip->activeTool, &eraser);
    ASSERT_EQ (strip->toolPanel->getNumChildComponents(), 1);
    EXPECT_EQ (strip->toolPanel->getChildComponent (0), eraser.optionPanel);
    EXPECT_EQ (pan.optionPanel->getParentComponent(), nullptr);

    host.setActiveTool (nullptr);
    EXPECT_EQ (strip->toolPanel->getNumChildComponents(), 0);
}

TEST_F (StripFixture, TheSelectedLayersToolsFollowTheApplicationsAndItsActiveToolWins)
{
    // These tools are locals and go before the fixture's strip does, which is why the strip is
    // reset at the end of the test.
    auto brush = makeTool ("brushTool"), smudge = makeTool ("smudgeTool");
    host.oneSelectedLayer = true;
    host.layerTools = { brush.get(), smudge.get() };
    host.layerActiveTool = smudge.get();

    strip->rebuildToolStrip (true, true);
    // They take the slots after the application's two: 2 * 39 = 78 and 3 * 39 = 117. The panel
    // moves on to 179.
    EXPECT_EQ (brush->getBounds().getX(), 78);
    EXPECT_EQ (smudge->getBounds().getX(), 117);
    EXPECT_EQ (strip->toolPanel->getX(), 4 * 39 + 23);
    EXPECT_EQ (strip->activeTool, smudge.get());
    EXPECT_TRUE (smudge->isActive());
    EXPECT_EQ (smudge->optionPanel->getParentComponent(), strip->toolPanel);

    // Without the layer's tools on the strip, only the application's are placed.
    strip->rebuildToolStrip (false, true);
    EXPECT_EQ (brush->getParentComponent(), nullptr);
    EXPECT_EQ (brush->stripCallback, nullptr);
    EXPECT_EQ (strip->toolPanel->getX(), 2 * 39 + 23);
    strip.reset();
}

TEST_F (StripFixture, NoToolsAtAllBuildsNothing)
{
    host.appTools.clear();
    host.panTool = nullptr;
    strip->rebuildToolStrip (true, true);
    EXPECT_EQ (strip->getNumChildComponents(), 0);
    // A request for a null tool would be recorded as well, so an empty list means that the strip
    // never called setActiveTool.
    EXPECT_TRUE (host.requests.empty());
}

TEST_F (StripFixture, DisablingCoversTheStripEvenAcrossARebuild)
{
    strip->rebuildToolStrip (true, true);
    sxSetEnabled (*strip, false);
    auto* cover = child ("blockingComponent");
    ASSERT_NE (cover, nullptr);
    EXPECT_EQ (cover->getBounds(), strip->getLocalBounds());
    EXPECT_FALSE (strip->isEnabled());

    strip->rebuildToolStrip (true, true);
    EXPECT_EQ (child ("blockingComponent"), cover);
    // The last child lies in front in JUCE. The cover has to be there again after a rebuild, or
    // tools added later would lie above it and take clicks.
    EXPECT_EQ (strip->getIndexOfChildComponent (cover), strip->getNumChildComponents() - 1);

    sxSetEnabled (*strip, true);
    EXPECT_EQ (child ("blockingComponent"), nullptr);
    EXPECT_TRUE (strip->isEnabled());
}

TEST_F (StripFixture, GivesEverythingBorrowedBackWhenItGoes)
{
    strip->rebuildToolStrip (true, true);
    auto* panel = pan.optionPanel;
    // The tools belong to the fixture, so the strip may detach them but not delete them. It also
    // has to clear their callback, which would otherwise point to a destroyed strip on the next
    // switch.
    strip.reset();
    EXPECT_EQ (pan.getParentComponent(), nullptr);
    EXPECT_EQ (eraser.getParentComponent(), nullptr);
    EXPECT_EQ (pan.stripCallback, nullptr);
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    // Switching tools later reaches no strip that is gone.
    host.setActiveTool (&eraser);
    EXPECT_TRUE (eraser.isActive());
}
