#include "toolkit/ToolFakes.h"
#include "toolkit_extra/SxToolLayout.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
// Three tools whose 60 x 40 pictures make 30 x 20 buttons; option panels 120, 200 and 80 wide.
struct LayoutFixture : ::testing::Test
{
    LayoutFixture()
    {
        for (int i = 0; i < 3; ++i)
        {
            tools.push_back (std::make_unique<SxTool> ("tool" + juce::String (i), normal, over, down));
            auto* panel = new juce::Component ("options" + juce::String (i));
            panel->setSize (widths[i], 30);
            entries.push_back (std::make_unique<SxToolLayoutComponent> ("entry" + juce::String (i), normal, over, down,
                                                                        panel, tools.back().get()));
        }
        layout = std::make_unique<SxToolLayoutController>();
        layout->setSize (800, 40);
        for (auto& e : entries)
            layout->addEntry (e.get());
    }
    ~LayoutFixture() override { layout.reset(); }

    juce::Component* optionArea() { return layout->currentToolComponent; }
    juce::Component* shownPanel()
    {
        return optionArea()->getNumChildComponents() == 1 ? optionArea()->getChildComponent (0) : nullptr;
    }
    void click (int index) { layout->buttonClicked (layout->buttons[(size_t) index]); }

    const int widths[3] = { 120, 200, 80 };
    juce::Image normal = swatch (juce::Colours::red, 60, 40), over = swatch (juce::Colours::green, 60, 40),
                down = swatch (juce::Colours::blue, 60, 40);
    FakeToolHost host;
    std::vector<std::unique_ptr<SxTool>> tools;
    std::vector<std::unique_ptr<SxToolLayoutComponent>> entries;
    std::unique_ptr<SxToolLayoutController> layout;
};
} // namespace

TEST_F (LayoutFixture, BuildsACentredRowDividerAndOptionArea)
{
    layout->buildInterface();
    ASSERT_EQ (layout->buttons.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (layout->buttons[(size_t) i]->getName(), juce::String (i));
        EXPECT_EQ (layout->buttons[(size_t) i]->getBounds(), juce::Rectangle<int> (i * 35, 0, 30, 20));
    }
    // The row is 3 x (30 + 5) = 105 wide; the option area starts 15 after it and is as wide as
    // the widest panel, and the group is centred in the bar.
    auto* row = layout->insideComponent->findChildWithID ("mainToolsComponent");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 105, 40));
    EXPECT_EQ (optionArea()->getBounds(), juce::Rectangle<int> (120, 0, 200, 40));
    EXPECT_EQ (layout->insideComponent->getBounds(), juce::Rectangle<int> (400 - (100 + 52), 0, 200 + 105 + 15, 40));

    // The first entry is current and shown, but its tool is not switched on yet.
    EXPECT_EQ (layout->currentEntry, entries[0].get());
    EXPECT_TRUE (entries[0]->selected);
    EXPECT_EQ (shownPanel(), entries[0]->optionPanel);
    EXPECT_FALSE (tools[0]->isActive());
    EXPECT_TRUE (host.requests.empty());
    EXPECT_EQ (layout->buttons[0]->getNormalImage(), down);
    EXPECT_EQ (layout->buttons[0]->getDownImage(), normal);
    EXPECT_EQ (layout->buttons[1]->getNormalImage(), normal);
}

TEST_F (LayoutFixture, ClicksSelectOtherToolsAndToggleTheCurrentOne)
{
    layout->buildInterface();
    const auto before = layout->insideComponent->getBounds();
    struct Step
    {
        int click;
        int currentEntry;
        int activeTool; // -1: none
        bool areaVisible;
    };
    const Step steps[] = {
        { 0, 0, 0, true },   // the first click on the current entry switches its tool on
        { 0, 0, -1, false }, // again: off, the option area hides
        { 0, 0, 0, true },   // and on again
        { 2, 2, 2, true },   // another tool: current, shown and switched on
        { 1, 1, 1, true },   { 1, 1, -1, false }, { 0, 0, 0, true }, // choosing another entry shows the area again
    };
    for (const auto& s : steps)
    {
        click (s.click);
        EXPECT_EQ (layout->currentEntry, entries[(size_t) s.currentEntry].get()) << s.click;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (tools[(size_t) i]->isActive(), i == s.activeTool) << s.click << " tool " << i;
            EXPECT_EQ (entries[(size_t) i]->selected, i == s.currentEntry);
        }
        EXPECT_EQ (optionArea()->isVisible(), s.areaVisible) << s.click;
        EXPECT_EQ (shownPanel(), entries[(size_t) s.currentEntry]->optionPanel);
        EXPECT_EQ (layout->buttons[(size_t) s.currentEntry]->getNormalImage(), s.activeTool >= 0 ? down : normal);
        // Panels of different widths do not move the group.
        EXPECT_EQ (layout->insideComponent->getBounds(), before);
    }
}

TEST_F (LayoutFixture, RebuildingKeepsTheCurrentEntryAndHandsPanelsBack)
{
    layout->buildInterface();
    click (1);
    layout->buildInterface();
    EXPECT_EQ (layout->currentEntry, entries[1].get());
    EXPECT_EQ (shownPanel(), entries[1]->optionPanel);
    EXPECT_EQ (layout->buttons[1]->getNormalImage(), down);
    EXPECT_EQ (layout->buttons.size(), 3u);

    // The controller goes first; the panels stay with their entries, which delete them.
    layout.reset();
    EXPECT_EQ (entries[1]->optionPanel->getParentComponent(), nullptr);
}

TEST_F (LayoutFixture, AddToolCopiesTheToolsPictures)
{
    auto extra = std::make_unique<SxTool> ("extra", over, down, normal);
    layout->addTool ("extra", new juce::Component(), extra.get());
    ASSERT_EQ (layout->entries.size(), 4u);
    auto* entry = layout->entries.back();
    EXPECT_EQ (entry->tool, extra.get());
    EXPECT_EQ (entry->normalImage, over);
    EXPECT_EQ (entry->downImage, normal);
    layout.reset();
    delete entry;
}
