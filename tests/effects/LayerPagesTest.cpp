/*
 * Checks how a layer creates its pages, refreshes the controls on them and gives them up, and how
 * a page switcher reports a choice back to the layer. buildControls fills layer.tabs, the pages
 * are lent to the switcher by pointer, and the switcher has to be emptied before
 * releaseUserInterface deletes them. The same cycle runs for a small test layer with chosen page
 * counts and for the looks that createGrungeLookPrototypes returns.
 */
#include "effects/GrungeLooks.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxTabs.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
// A layer whose page count and scrolling the test chooses.
class PagesLayer : public Layer
{
public:
    PagesLayer (int count, bool scrolling)
        : tabCount (count)
        , scrollingTabs (scrolling)
    {
    }
    int getTabCount() override { return tabCount; }
    bool hasScrollingTabs() override { return scrollingTabs; }
    // Counts the reports instead of reacting to them, so a test can tell a silent refresh from one
    // that looks like a change by the user.
    void controlChanged (juce::Component*) override { ++changes; }

    int tabCount;
    bool scrollingTabs;
    int changes = 0;
};

struct CountingRow : public SxComponent
{
    CountingRow()
        : SxComponent ("row")
    {
        setSize (100, 44);
    }
    void updateFromModel() override { ++refreshes; }
    int refreshes = 0;
};

// at() throws for an index past the end, while a page of another type comes back as null.
SxMainTabComponent* page (Layer& layer, size_t i)
{
    return dynamic_cast<SxMainTabComponent*> (layer.getTabs().at (i));
}
} // namespace

TEST (LayerPages, BuildsAtLeastOnePageNamedByIndexWithOnlyTheFirstVisible)
{
    struct Case
    {
        int tabCount;
        bool scrolling;
        // The list also gives the expected page count: 0 tabs still yields the single page "0",
        // and 3 tabs yield "0", "1" and "2".
        std::vector<juce::String> names;
    } cases[] = { { 0, false, { "0" } }, { 1, true, { "0" } }, { 3, false, { "0", "1", "2" } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tabCount);
        PagesLayer layer (c.tabCount, c.scrolling);
        layer.buildControls();
        // The loop below indexes the pages by the expected names, so a wrong count has to end the
        // test here.
        ASSERT_EQ (layer.tabs.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            auto* p = page (layer, i);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getName(), c.names[i]);
            EXPECT_EQ (p->title, c.names[i]);
            EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 0, 256, 1000));
            EXPECT_EQ (p->isVisible(), i == 0);
            EXPECT_FALSE (p->fullWidth);
            EXPECT_EQ (p->scrollBarsShown, c.scrolling);
            EXPECT_EQ (p->scroller->dragEnabled, c.scrolling);
        }
        layer.releaseUserInterface();
    }
}

TEST (LayerPages, RefreshingReReadsEveryPageSilentlyAndReleasingDeletesThem)
{
    PagesLayer layer (2, true);
    layer.buildControls();
    // The rows are not deleted by the test: once added they belong to their page and go when the
    // layer releases it.
    auto* first = new CountingRow();
    auto* second = new CountingRow();
    page (layer, 0)->addComponentFullWidth (first, false);
    page (layer, 1)->addComponentFullWidth (second, false);
    page (layer, 0)->relayoutFromController();
    page (layer, 1)->relayoutFromController();

    layer.refreshControls();
    EXPECT_EQ (first->refreshes, 1);
    EXPECT_EQ (second->refreshes, 1);
    EXPECT_EQ (layer.changes, 0) << "a refresh reports nothing";

    // A SafePointer turns null when its component is deleted, so it can still be asked after the
    // release, when the raw pointers would dangle.
    juce::Component::SafePointer<juce::Component> row (first), pageZero (page (layer, 0));
    layer.releaseUserInterface();
    EXPECT_TRUE (layer.tabs.empty());
    EXPECT_EQ (row.getComponent(), nullptr);
    EXPECT_EQ (pageZero.getComponent(), nullptr);
    layer.refreshControls(); // nothing left to refresh
}

TEST (LayerPages, ThePageTheUserChoosesIsStoredInTheLayer)
{
    PagesLayer layer (3, false);
    layer.buildControls();
    SxTabSegmentController row;
    SxMainTabController switcher;
    row.setSize (256, 30);
    switcher.setSize (256, 500);
    switcher.tabRow = &row;
    row.pageController = &switcher;
    // This callback is the only link from the switcher to the layer. It captures the layer by
    // reference, so the layer must outlive every use of the switcher.
    switcher.storeChosenPage = [&layer] (int index) { layer.layerNumber = index; };
    for (auto* p : layer.getTabs())
        switcher.addPage (dynamic_cast<SxMainTabComponent*> (p));
    switcher.layoutTabs();

    EXPECT_EQ (layer.layerNumber, -1) << "laying out shows the first page without storing it";
    EXPECT_EQ (switcher.selectedIndex, 0);
    // The second argument decides whether the choice is stored: true moves layerNumber to 2, and
    // the later call with false asks for page 1 but leaves it at 2.
    switcher.selectPage (2, true);
    EXPECT_EQ (layer.layerNumber, 2);
    EXPECT_EQ (layer.getLayerNumber(), 2);
    switcher.selectPage (1, false);
    EXPECT_EQ (layer.layerNumber, 2);

    switcher.clearPages();
    layer.releaseUserInterface();
}

TEST (LayerPages, EveryLookBuildsItsAdjustPageAndReleasesIt)
{
    for (auto* prototype : createGrungeLookPrototypes())
    {
        // Takes ownership of the prototype, so the look is deleted at the end of its pass, also
        // when an assertion leaves the test early.
        std::unique_ptr<Layer> look (prototype);
        SCOPED_TRACE (look->getClassName());

        look->buildControls();
        ASSERT_EQ (look->tabs.size(), 1u);
        auto* adjust = page (*look, 0);
        ASSERT_NE (adjust, nullptr);
        EXPECT_EQ (adjust->getName(), "Adjust");
        EXPECT_EQ (adjust->layoutController->gap, 5);
        EXPECT_EQ (adjust->layoutController->topMargin, 3);
        EXPECT_EQ (adjust->scrollBarsShown, look->hasScrollingTabs());

        auto* tab = adjust->tabButton.getComponent();
        ASSERT_NE (tab, nullptr);
        EXPECT_EQ (tab->getBounds().getWidth(), 24);
        EXPECT_EQ (tab->getHeight(), 24);
        ASSERT_TRUE (tab->normalImage.isValid());
        // The picture is 48 pixels wide for a button 24 wide, which is two image pixels per unit.
        EXPECT_EQ (tab->normalImage.getWidth(), 48);
        EXPECT_TRUE (tab->selectedImage.isValid());
        EXPECT_EQ (tab->downImage, tab->selectedImage);
        EXPECT_NE (tab->normalImage, tab->selectedImage);

        // Shown and released the way the frame does it: taken off the switcher, then deleted.
        SxTabSegmentController row;
        SxMainTabController switcher;
        switcher.tabRow = &row;
        row.pageController = &switcher;
        switcher.storeChosenPage = [&look] (int index) { look->layerNumber = index; };
        switcher.addPage (adjust);
        switcher.layoutTabs();
        EXPECT_EQ (adjust->getAlpha(), 1.0f);
        switcher.clearPages();
        look->releaseUserInterface();
        EXPECT_TRUE (look->tabs.empty());

        // And built again for the next time the look is chosen; the layer cleans up what it holds.
        look->buildControls();
        EXPECT_EQ (look->tabs.size(), 1u);
    }
}
