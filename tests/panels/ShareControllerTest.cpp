/*
 * Tests the share panel itself: where headers and rows are placed, how clicks and keys reach the
 * owner, and how the panel is emptied and filled again. `fill` builds the scroller and adds a
 * section with three rows, advancing the panel's running `nextY`. A click travels from a row, by
 * way of its name, to the owner as a number. The helpers read the scroller's content component
 * directly, so they may be used only while the scroller is built.
 */
#include "panels/SxProShareController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
// Keeps the chosen ids in the order they arrive, so both the values and the sequence of clicks can
// be compared.
struct ShareOwner : public SxProShareDialogCallback
{
    void shareItemChosen (int id) override { chosen.push_back (id); }
    void closeShareDialog() override { ++closes; }
    std::vector<int> chosen;
    int closes = 0;
};

// The panel as the application fills it: the "Save" section with three rows.
void fill (SxProShareController& panel)
{
    panel.setSize (280, 1640);
    // Must come before the header and the rows, which are placed in `content`; that pointer is
    // null while no scroller is built.
    panel.buildScroller();
    panel.addSectionHeader ("Save");
    panel.addShareItem ("Save", {}, 0);
    panel.addShareItem ("Save Project", {}, 1);
    panel.addShareItem ("Save Preset", {}, 2);
}

// Looks a row up by its id as text, "1" for Save Project, not by its visible label. Gives null
// when there is no such row.
juce::Button* rowNamed (SxProShareController& panel, const juce::String& name)
{
    for (auto* c : panel.content->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getName() == name)
            return b;
    return nullptr;
}

// Looks only at direct children of the content. A row's own label lies inside its button and is
// therefore not mistaken for a header. The positions come in child order.
std::vector<int> headerYs (SxProShareController& panel)
{
    std::vector<int> ys;
    for (auto* c : panel.content->getChildren())
        if (dynamic_cast<juce::Label*> (c) != nullptr)
            ys.push_back (c->getY());
    return ys;
}
} // namespace

TEST (ShareController, LayoutOfHeadersAndRows)
{
    ShareOwner owner;
    SxProShareController panel (&owner);
    // The panel is opaque only while it has no scroller; building one switches this off and
    // clearing switches it on again.
    EXPECT_TRUE (panel.isOpaque());
    fill (panel);
    EXPECT_FALSE (panel.isOpaque());
    EXPECT_TRUE (panel.scrollerBuilt);
    EXPECT_EQ (panel.nextY, 158); // 8 + 10 + 5 + 3 x 45
    // The content ends 5 pixels below the last position: 158 + 5.
    EXPECT_EQ (panel.getContentHeight(), 163);
    ASSERT_EQ (panel.items.size(), 3u);
    EXPECT_EQ (panel.items[1]->name, "Save Project");
    EXPECT_EQ (panel.items[1]->id, 1);

    // The first header starts at 8 - 10; a later one adds 15 before its own.
    panel.addSectionHeader ("Social");
    // The second header's label lands at 163, while the next row would start at 188.
    EXPECT_EQ (headerYs (panel), (std::vector<int> { -2, 158 + 15 - 10 }));
    EXPECT_EQ (panel.nextY, 158 + 15 + 10 + 5);

    // A row is named by its id, sits at the left margin, and its highlight shows only under
    // the pointer.
    auto* row = rowNamed (panel, "1");
    ASSERT_NE (row, nullptr);
    // Row 1 starts at 68, one step of 45 below row 0 at 23. The width of 240 is the panel's 280
    // less 20 on either side, and the height of 32 leaves 13 pixels to the next row.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (20, 8 + 10 + 5 + 45, 240, 32));
    EXPECT_EQ (row->getNumChildComponents(), 2); // the icon and the label
}

TEST (ShareController, RowsReportTheirIdsAndEscapeCloses)
{
    ShareOwner owner;
    SxProShareController panel (&owner);
    fill (panel);
    // An id that does not follow on from the rows above shows that the id itself is reported, not
    // the row's position.
    panel.addShareItem ("Program", {}, 101);
    for (const char* name : { "2", "0", "101" })
        panel.buttonClicked (rowNamed (panel, name));
    EXPECT_EQ (owner.chosen, (std::vector<int> { 2, 0, 101 }));
    EXPECT_EQ (owner.closes, 0);

    // Recognised by its name alone; the button is not even a child of the panel. It closes the
    // dialog and reports no choice.
    juce::TextButton close ("closeImage");
    panel.buttonClicked (&close);
    EXPECT_EQ (owner.closes, 1);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (owner.closes, 2);
    // False leaves the key to other components, whereas Escape is reported as used.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (owner.chosen.size(), 3u);
}

TEST (ShareController, ClearingEmptiesAndAFreshFillHasEachRowOnce)
{
    ShareOwner owner;
    SxProShareController panel (&owner);
    panel.clearShareItems(); // never built: nothing happens
    EXPECT_FALSE (panel.scrollerBuilt);

    // The second round would show anything that the first clearing left behind, such as doubled
    // rows or a position that did not return to 8.
    for (int round = 0; round < 2; ++round)
    {
        fill (panel);
        EXPECT_EQ (panel.items.size(), 3u);
        EXPECT_EQ (panel.nextY, 158);
        EXPECT_EQ (panel.getNumChildComponents(), 1); // the scroller only
        int rows = 0;
        for (auto* c : panel.content->getChildren())
            rows += dynamic_cast<juce::Button*> (c) != nullptr ? 1 : 0;
        EXPECT_EQ (rows, 3);
        panel.clearShareItems();
        EXPECT_FALSE (panel.scrollerBuilt);
        EXPECT_TRUE (panel.isOpaque());
        EXPECT_EQ (panel.scroller, nullptr);
        EXPECT_EQ (panel.content, nullptr);
        EXPECT_EQ (panel.getNumChildComponents(), 0);
        EXPECT_TRUE (panel.items.empty());
        EXPECT_EQ (panel.nextY, 8);
    }
}

TEST (ShareController, RecommendedAppsShowAtMostThreeDistinct)
{
    // No records, fewer than the limit of three, and more than it.
    for (int count : { 0, 2, 5 })
    {
        SCOPED_TRACE (count);
        ShareOwner owner;
        SxProShareController panel (&owner);
        for (int i = 0; i < count; ++i)
        {
            auto* app = new SxBrivProRecommendedApp();
            juce::StringPairArray record;
            record.set ("productName", "App " + juce::String (i));
            // The blanks around the entries are there on purpose: reading must trim them, giving
            // `com.a` and `com.b`.
            record.set ("blacklistString", " com.a , com.b");
            app->readRecord (record);
            panel.recommendedApps.push_back (app);
        }
        fill (panel);
        panel.addRecommendedApps();
        const size_t shown = (size_t) juce::jmin (3, count);
        ASSERT_EQ (panel.shownRecommendedApps.size(), shown);
        std::set<SxBrivProRecommendedApp*> distinct (panel.shownRecommendedApps.begin(),
                                                     panel.shownRecommendedApps.end());
        EXPECT_EQ (distinct.size(), shown);
        // The recommended rows follow the three "Save" rows, so they begin at index 3.
        ASSERT_EQ (panel.items.size(), 3 + shown);
        for (size_t i = 0; i < shown; ++i)
        {
            // Ids count from 15050 by position among the shown records, not by index in the full
            // list. With five records, row 15051 can belong to any of them, so the name is
            // compared through `shownRecommendedApps`.
            EXPECT_EQ (panel.items[3 + i]->id, 15050 + (int) i);
            EXPECT_EQ (panel.items[3 + i]->name, panel.shownRecommendedApps[i]->productName);
        }
        if (count > 0)
        {
            EXPECT_EQ (panel.recommendedApps[0]->blacklist, (std::vector<juce::String> { "com.a", "com.b" }));
        }
        panel.clearShareItems();
        // Clearing removes rows, not loaded data, so the panel can be filled again without another
        // load.
        EXPECT_EQ (panel.recommendedApps.size(), (size_t) count); // the records stay
    }
}
