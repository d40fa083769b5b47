/*
 * Exercises a row of tab buttons, the page switcher it drives, the title bubble shown after a
 * click, and the pages themselves. TabsFixture links row and switcher both ways, so a click passes
 * from the row to the switcher, which changes page alphas, tells the page's callback and stores
 * the index. The bubble finds its parent component through the services that TabsHost registers.
 * Timer callbacks are called by hand, so no test waits for real time. Stored indices go to one
 * file-wide list that each TabsFixture empties when it is built.
 */
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxTabs.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The application component as the bubble sees it: a 400 x 300 component.
struct TabsHost : public SxPopupService
{
    TabsHost() { parent.setSize (400, 300); }
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return &parent; }

    SxComponent parent { "application" };
    // Declared after parent, so the popup service is registered once parent exists and is taken
    // back before parent is destroyed.
    SxScopedServices services { SxServices { this } };
};

juce::Image solidTabImage (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// A tab as the pages make them: 48-pixel images drawn at 24 x 24.
SxTabSegmentButton* makeTab (const juce::String& title)
{
    // The tests hand this raw pointer to a row or a page and never delete it themselves.
    auto* tab = new SxTabSegmentButton();
    tab->normalImage = solidTabImage (48, juce::Colours::grey);
    tab->downImage = solidTabImage (48, juce::Colours::darkgrey);
    tab->selectedImage = solidTabImage (48, juce::Colours::white);
    tab->title = title;
    tab->setSize (24, 24);
    return tab;
}

// Reports only whether the component itself accepts clicks; the flag for its children is read and
// ignored.
bool takesClicks (const juce::Component* c)
{
    bool self = false, children = false;
    c->getInterceptsMouseClicks (self, children);
    return self;
}

struct Recorded
{
    int index;
};
// Filled by the switcher's storeChosenPage function. The fixture's constructor clears it, so a
// count in a test covers that test's choices alone.
std::vector<Recorded> storedPages;

struct PageWatcher : SxMainTabComponentCallback
{
    void mainTabChanged (SxMainTabComponent* page) override { changes.push_back (page); }
    // In order of notification. Building a TabsFixture already leaves one entry here, for page 0,
    // so tests expect a size of 1 before they do anything.
    std::vector<SxMainTabComponent*> changes;
};

// A tab row linked to a page switcher with n pages, both 300 wide, as the frame links them.
struct TabsFixture
{
    // Sizes and both links are set before the first page goes in, because adding a page also puts
    // its tab into the linked row. The layout comes last: it selects page 0, which needs the pages
    // to be there.
    explicit TabsFixture (int n)
    {
        storedPages.clear();
        row.setSize (300, 30);
        switcher.setSize (256, 400);
        switcher.tabRow = &row;
        row.pageController = &switcher;
        switcher.storeChosenPage = [] (int index) { storedPages.push_back ({ index }); };
        for (int i = 0; i < n; ++i)
        {
            auto* page = new SxMainTabComponent (0, 0);
            // The button is set before the name, since setName also passes the title on to the
            // button the page has at that moment.
            page->setTabButton (makeTab ("Page " + juce::String (i)));
            page->setName ("Page " + juce::String (i));
            page->ownerCallback = &watcher;
            pages.push_back (page);
            switcher.addPage (page);
        }
        switcher.layoutTabs();
    }
    ~TabsFixture()
    {
        // The pages must leave the switcher before they are deleted here. This runs in the
        // destructor body, while the watcher that each page points to still exists.
        switcher.clearPages();
        for (auto* p : pages)
            delete p;
    }

    // First member, so the popup service is there before the row and switcher are built and stays
    // until both are gone.
    TabsHost host;
    SxTabSegmentController row;
    SxMainTabController switcher;
    PageWatcher watcher;
    std::vector<SxMainTabComponent*> pages; // owned here, as a layer owns its pages
};
} // namespace

TEST (SxTabSegmentController, LaysOutThreeTabsCentredWithTheirSpacing)
{
    TabsFixture f (3);
    ASSERT_NE (f.row.tabRow, nullptr);
    // Each tab takes half its image width plus the spacing: 3 * (48 / 2 + 14) = 114. Centred in
    // 300, the row starts at 150 - 57 = 93.
    EXPECT_EQ (SxTabSegmentController::rowWidth (3, 48, 14), 114);
    EXPECT_EQ (f.row.tabRow->getBounds(), juce::Rectangle<int> (150 - 57, 0, 114, 30));
    std::vector<int> xs;
    for (auto* b : f.row.buttons)
        xs.push_back (b->getX());
    // Half the spacing comes before the first tab, so it sits at 7; the next ones follow in steps
    // of 24 + 14 = 38.
    EXPECT_EQ (xs, (std::vector<int> { 7, 45, 83 }));
    // A 24-high tab in a 30-high row leaves 3 above and below.
    EXPECT_EQ (f.row.buttons[1]->getY(), 3);
    // The button's name is its index as text, apart from its title, which is "Page 2" here.
    EXPECT_EQ (f.row.buttons[2]->getName(), "2");
    EXPECT_TRUE (f.row.tabRow->isVisible());

    // Resizing alone has to move the tabs; layoutTabs is not called again.
    f.row.setSize (400, 30);
    EXPECT_EQ (f.row.tabRow->getX(), 200 - 57) << "stays centred";
}

TEST (SxTabSegmentController, ARowAtTheLeftEdgeWhenNotCentred)
{
    SxTabSegmentController row;
    row.centred = false;
    row.setSize (300, 30);
    row.addTab (makeTab ("a"));
    row.addTab (makeTab ("b"));
    row.layoutTabs();
    // Two tabs take 2 * 38 = 76, and the row starts at 0 instead of 112.
    EXPECT_EQ (row.tabRow->getBounds(), juce::Rectangle<int> (0, 0, 76, 30));
}

TEST (SxTabSegmentController, OneTabIsHiddenAndUnhighlightedUntilASecondComes)
{
    SxTabSegmentController row;
    row.setSize (300, 30);
    row.addTab (makeTab ("only"));
    row.layoutTabs();
    ASSERT_NE (row.tabRow, nullptr);
    EXPECT_FALSE (row.tabRow->isVisible());
    // The single tab still counts as selected although its row is hidden, and this works without a
    // page switcher.
    EXPECT_EQ (row.selectedButton, row.buttons[0]);

    auto painted = row.createComponentSnapshot (row.getLocalBounds(), true, 1.0f);
    // The point is the middle of the 300 x 30 row, where a centred highlight would lie, so a
    // transparent pixel there shows that none was painted.
    EXPECT_EQ (painted.getPixelAt (150, 15).getAlpha(), 0) << "no highlight with one tab";

    // Removing the tabs also drops the inner row and the selection, so neither pointer may be used
    // until tabs are added and laid out again.
    row.removeAllTabs();
    EXPECT_EQ (row.tabRow, nullptr);
    EXPECT_EQ (row.selectedButton, nullptr);
    row.addTab (makeTab ("a"));
    row.addTab (makeTab ("b"));
    row.layoutTabs();
    EXPECT_TRUE (row.tabRow->isVisible());

    // The highlight spans the selected tab and half the spacing on each side, in (52, 52, 52).
    painted = row.createComponentSnapshot (row.getLocalBounds(), false, 1.0f);
    // With two tabs the inner row starts at 150 - 38 = 112, and the highlight of tab 0 covers its
    // first 38 columns. Offsets 1 and 37 lie inside it and 39 and -1 outside. Rows 1 and 28 are
    // above and below the tab's own image, which fills rows 3 to 26.
    const int rowX = row.tabRow->getX();
    EXPECT_EQ (painted.getPixelAt (rowX + 1, 1), juce::Colour (52, 52, 52));
    EXPECT_EQ (painted.getPixelAt (rowX + 37, 28), juce::Colour (52, 52, 52));
    EXPECT_EQ (painted.getPixelAt (rowX + 39, 1).getAlpha(), 0);
    EXPECT_EQ (painted.getPixelAt (rowX - 1, 1).getAlpha(), 0);
}

TEST (SxTabSegmentController, TheSelectedTabShowsItsSelectedImageAndTakesNoClicks)
{
    TabsFixture f (3);
    auto* first = dynamic_cast<SxTabSegmentButton*> (f.row.buttons[0]);
    auto* second = dynamic_cast<SxTabSegmentButton*> (f.row.buttons[1]);
    ASSERT_EQ (f.row.selectedButton, first);
    // juce::Image equality means sharing the same pixel data, so this holds only if the button
    // shows that very image and not one that looks alike.
    EXPECT_EQ (first->getNormalImage(), first->selectedImage);
    EXPECT_EQ (first->getDownImage(), first->selectedImage);
    EXPECT_FALSE (takesClicks (first));

    f.row.selectTab (1, false, false);
    EXPECT_EQ (f.row.selectedButton, second);
    EXPECT_EQ (first->getNormalImage(), first->normalImage);
    EXPECT_EQ (first->getOverImage(), first->normalImage);
    EXPECT_EQ (first->getDownImage(), first->downImage);
    // Losing the selection has to turn clicks on again, or the tab could not be chosen a second
    // time.
    EXPECT_TRUE (takesClicks (first));
    EXPECT_FALSE (takesClicks (second));
    EXPECT_EQ (f.switcher.selectedIndex, 0) << "without notify the page stays";

    // Valid indices are 0 to 2; one past the end is ignored and the selection stays.
    f.row.selectTab (3, true, true);
    EXPECT_EQ (f.row.selectedButton, second) << "no tab 3";
}

TEST (SxTabSegmentController, LayingOutSelectsTheFirstPageWithoutStoringIt)
{
    TabsFixture f (3);
    EXPECT_EQ (f.switcher.selectedIndex, 0);
    EXPECT_EQ (f.pages[0]->getAlpha(), 1.0f);
    EXPECT_TRUE (storedPages.empty());
    // The first selection is reported to the page's callback even though it is not stored.
    ASSERT_EQ (f.watcher.changes.size(), 1u);
    EXPECT_EQ (f.watcher.changes[0], f.pages[0]);
}

TEST (SxTabSegmentController, AClickOnTheSelectedTabDoesNothing)
{
    TabsFixture f (3);
    // Calls the handler directly. The selected tab takes no mouse clicks, and this shows that the
    // handler ignores such a click by itself too.
    f.row.buttonClicked (f.row.buttons[0]);
    EXPECT_EQ (f.row.lastMessage.getComponent(), nullptr) << "no bubble";
    EXPECT_EQ (f.host.parent.getNumChildComponents(), 0);
    EXPECT_TRUE (storedPages.empty());
    EXPECT_EQ (f.watcher.changes.size(), 1u);
}

TEST (SxTabSegmentController, AClickOnAnotherTabShowsItsPageKeepsTheOthersAliveAndStoresTheIndex)
{
    TabsFixture f (3);
    // One click has to do all that follows: move the selection, show page 2 at full alpha, make
    // page 0 transparent, store the index once, tell the callback and put up the bubble.
    f.row.buttonClicked (f.row.buttons[2]);

    EXPECT_EQ (f.row.selectedButton, f.row.buttons[2]);
    EXPECT_EQ (f.switcher.selectedIndex, 2);
    EXPECT_EQ (f.pages[2]->getAlpha(), 1.0f);
    EXPECT_EQ (f.pages[0]->getAlpha(), 0.0f);
    for (auto* page : f.pages)
    {
        EXPECT_TRUE (page->isVisible()) << "pages are switched by alpha, never hidden";
        EXPECT_EQ (page->getParentComponent(), &f.switcher);
    }
    ASSERT_EQ (storedPages.size(), 1u);
    EXPECT_EQ (storedPages[0].index, 2);
    EXPECT_EQ (f.watcher.changes.back(), f.pages[2]);

    // The title bubble: on the application component, the tab's title in it.
    auto* message = f.row.lastMessage.getComponent();
    ASSERT_NE (message, nullptr);
    ASSERT_NE (message->bubble.getComponent(), nullptr);
    EXPECT_EQ (message->bubble->getParentComponent(), &f.host.parent);
    EXPECT_EQ (message->messageLabel->getText(), "Page 2");
    EXPECT_FALSE (takesClicks (message->bubble.getComponent()));

    // Run the bubble to its end so that it deletes itself.
    message->timerCallback (SxTabTextAnimationComponent::displayEndTimer);
    message->timerCallback (SxTabTextAnimationComponent::fadeOutEndTimer);
    EXPECT_EQ (f.row.lastMessage.getComponent(), nullptr);
    EXPECT_EQ (f.host.parent.getNumChildComponents(), 0);
}

TEST (SxTabSegmentController, WithoutAPageSwitcherClicksDoNothing)
{
    // Gives a bubble somewhere to appear, so that a child count of 0 at the end proves none was
    // made.
    TabsHost host;
    SxTabSegmentController row;
    row.setSize (300, 30);
    row.addTab (makeTab ("a"));
    row.addTab (makeTab ("b"));
    row.layoutTabs();
    row.buttonClicked (row.buttons[1]);
    EXPECT_EQ (row.selectedButton, row.buttons[0]);
    EXPECT_EQ (host.parent.getNumChildComponents(), 0);
}

//==============================================================================
struct BubbleCase
{
    const char* what;
    juce::Rectangle<int> target; // in the 400-wide application component
    // A value of -2 means that the bubble ends at x 400, the right edge; 0 or more is the expected
    // x itself.
    int expectedX;               // -1: centred over the target
};

TEST (SxTabTextAnimationComponent, TheBubbleIsCentredAboveTheTabAndKeptInTheWindow)
{
    const BubbleCase cases[] = {
        { "in the middle", { 180, 100, 24, 24 }, -1 },
        { "at the right edge it ends at the window's edge", { 390, 100, 24, 24 }, -2 },
        { "at the left edge it starts at 0", { 0, 100, 24, 24 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TabsHost host;
        SxComponent holder ("holder");
        host.parent.addAndMakeVisible (holder);
        // The holder starts 50 below the application component, so the bubble is placed correctly
        // only if the tab's position is converted to the application's coordinates. The target is
        // moved up by 50 to make up for it and ends at y 100.
        holder.setBounds (0, 50, 400, 200);
        SxComponent target ("tab");
        holder.addAndMakeVisible (target);
        target.setBounds (c.target.translated (0, -50));

        // This message is never run to its end, so the test owns and deletes it, and does so
        // before the host goes.
        auto message = std::make_unique<SxTabTextAnimationComponent>();
        message->setMessage ("Adjust the borders");
        message->positionAbove (&target, -5);

        const int w = message->messageLabel->getTextWidth();
        // Makes sure the left case tests the limit: with a text wider than 20 the bubble is wider
        // than 50, and centred on x 12 it would start below 0.
        ASSERT_GT (w, 20);
        const auto bubble = message->bubble->getBounds();
        // The bubble is the text plus 30.
        EXPECT_EQ (bubble.getWidth(), w + 30);
        EXPECT_EQ (bubble.getHeight(), 20);
        // The given offset of -5, the tab's top at 100, less the bubble's height of 20 and a gap
        // of 4, makes 71.
        EXPECT_EQ (bubble.getY(), -5 + 100 - 20 - 4);
        if (c.expectedX == -1)
            EXPECT_EQ (bubble.getX(), c.target.getX() + c.target.getWidth() / 2 - (w + 30) / 2);
        else if (c.expectedX == -2)
            EXPECT_EQ (bubble.getRight(), 400);
        else
            EXPECT_EQ (bubble.getX(), c.expectedX);
        // The label's bounds are relative to the bubble, so the bubble's own position is taken out
        // before comparing centres.
        EXPECT_EQ (message->messageLabel->getBounds().getCentre(), bubble.withZeroOrigin().getCentre());
    }
}

TEST (SxTabTextAnimationComponent, FadesInFromItsAlphaStaysASecondFadesOutAndEndsItself)
{
    TabsHost host;
    // Made with new because it deletes itself at the end of the fade-out; the safe pointer below
    // turns null when that happens.
    auto* message = new SxTabTextAnimationComponent();
    juce::Component::SafePointer<SxTabTextAnimationComponent> alive (message);
    auto* bubble = message->bubble.getComponent();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &host.parent);
    EXPECT_EQ (bubble->getAlpha(), 0.0f);
    EXPECT_EQ (message->messageLabel->getName(), "SxTabControllerMessageLabel");

    // A value between 0 and 1 tells a fade that goes on from the present alpha from one that
    // starts over at 0.
    bubble->setAlpha (0.5f);
    message->showMessage (300);
    EXPECT_NEAR (bubble->getAlpha(), 0.5f, 0.01f) << "the fade keeps the alpha it starts from";
    EXPECT_TRUE (message->animator.isAnimating (bubble));
    EXPECT_TRUE (message->isTimerRunning (SxTabTextAnimationComponent::displayEndTimer));
    // The fade-in of 300 ms plus one second of display.
    EXPECT_EQ (message->getTimerInterval (SxTabTextAnimationComponent::displayEndTimer), 1300);

    message->timerCallback (SxTabTextAnimationComponent::displayEndTimer);
    EXPECT_TRUE (message->fadingOut);
    EXPECT_FALSE (bubble->isVisible()) << "a snapshot fades while the bubble is hidden";
    EXPECT_EQ (message->getTimerInterval (SxTabTextAnimationComponent::fadeOutEndTimer), 350);

    message->timerCallback (SxTabTextAnimationComponent::fadeOutEndTimer);
    EXPECT_EQ (alive.getComponent(), nullptr);
    // The bubble has left the host too, and no snapshot of it remains. The message and bubble
    // pointers must not be used any more.
    EXPECT_EQ (host.parent.getNumChildComponents(), 0);
}

TEST (SxTabTextAnimationComponent, ShowingAgainRestartsTheDisplay)
{
    TabsHost host;
    // Lives on the stack, so this test must never call the fade-out end, which would delete it.
    SxTabTextAnimationComponent message;
    message.showMessage (300);
    message.timerCallback (SxTabTextAnimationComponent::displayEndTimer);
    ASSERT_TRUE (message.fadingOut);
    // Showing during a fade-out has to stop the fade-out timer, or the message would delete itself
    // while on display. The new display time is 100 + 1000 = 1100 ms.
    message.showMessage (100);
    EXPECT_FALSE (message.fadingOut);
    EXPECT_FALSE (message.isTimerRunning (SxTabTextAnimationComponent::fadeOutEndTimer));
    EXPECT_EQ (message.getTimerInterval (SxTabTextAnimationComponent::displayEndTimer), 1100);
    EXPECT_TRUE (message.bubble->isVisible());
}

//==============================================================================
TEST (SxMainTabController, AddsPagesFullSizeTransparentWithTheirTabs)
{
    TabsFixture f (2);
    EXPECT_EQ (f.switcher.pages.size(), 2u);
    EXPECT_EQ (f.pages[1]->getName(), "Page 1");
    // The bounds are an expression relative to the parent, which here gives the switcher's 256 x
    // 400.
    EXPECT_EQ (sxGetBoundsExpression (*f.pages[1]), "0, 0, parent.width, parent.height");
    EXPECT_EQ (f.pages[1]->getBounds(), juce::Rectangle<int> (0, 0, 256, 400));
    // Page 1 is not selected, so it keeps the alpha of 0 it was added with.
    EXPECT_EQ (f.pages[1]->getAlpha(), 0.0f);
    EXPECT_EQ (f.row.buttons[1], f.pages[1]->tabButton);
}

TEST (SxMainTabController, SelectingTheShownPageDoesNothing)
{
    TabsFixture f (2);
    // The true flag asks for storing, so an empty list shows that the call stopped early at the
    // page already shown.
    f.switcher.selectPage (0, true);
    EXPECT_TRUE (storedPages.empty());
    EXPECT_EQ (f.watcher.changes.size(), 1u);
    f.switcher.selectPage (5, true);
    EXPECT_EQ (f.switcher.selectedIndex, 0) << "no page 5";
}

TEST (SxMainTabController, SelectingByComponentStoresTheIndex)
{
    TabsFixture f (3);
    // Choosing by component moves the tab selection along with the page and stores the index, as a
    // click does.
    f.switcher.selectPageComponent (f.pages[1]);
    EXPECT_EQ (f.switcher.selectedIndex, 1);
    EXPECT_EQ (f.row.selectedButton, f.row.buttons[1]);
    ASSERT_EQ (storedPages.size(), 1u);
    EXPECT_EQ (storedPages[0].index, 1);
    // Neither the page already shown nor a component that is no page may store anything, so the
    // count stays at 1.
    f.switcher.selectPageComponent (f.pages[1]);
    SxComponent stranger ("stranger");
    f.switcher.selectPageComponent (&stranger);
    EXPECT_EQ (storedPages.size(), 1u);
}

TEST (SxMainTabController, ClearingTakesThePagesOffWithoutDeletingThemAndEmptiesTheTabRow)
{
    TabsFixture f (2);
    juce::Component::SafePointer<SxMainTabComponent> page (f.pages[0]);
    // The fixture's destructor clears once more, so clearing an empty switcher has to work as
    // well.
    f.switcher.clearPages();
    EXPECT_NE (page.getComponent(), nullptr);
    EXPECT_EQ (page->getParentComponent(), nullptr);
    EXPECT_TRUE (f.switcher.pages.empty());
    EXPECT_EQ (f.switcher.selectedIndex, -1);
    EXPECT_TRUE (f.row.buttons.empty());
    EXPECT_EQ (f.row.tabRow, nullptr);
}

TEST (SxMainTabController, APageItsLayerDeletedLeavesTheSwitcher)
{
    TabsFixture f (3);
    f.switcher.selectPage (2, false);
    delete f.pages[0];
    // The deleted page must also leave the fixture's list, or the destructor would delete it
    // twice.
    f.pages.erase (f.pages.begin());
    // Page 2 was shown; with page 0 gone it moves to index 1 and the selection moves with it.
    // Selecting 1 therefore finds the page already shown and stores nothing.
    f.switcher.selectPage (1, true);
    EXPECT_EQ (f.switcher.pages.size(), 2u);
    EXPECT_EQ (f.switcher.selectedIndex, 1) << "the shown page keeps being the selected one";
    EXPECT_TRUE (storedPages.empty()) << "it was already shown";
}

//==============================================================================
TEST (SxMainTabComponent, APageHasAHomeTabAndIsNeverFullWidth)
{
    SxMainTabComponent page (1, 1);
    EXPECT_FALSE (page.fullWidth);
    ASSERT_NE (page.tabButton, nullptr);
    EXPECT_EQ (page.tabButton->getName(), "SxHomeTabButton");
    // Half of the 48-pixel image.
    EXPECT_EQ (page.tabButton->getBounds().getWidth(), 24);
    EXPECT_EQ (page.tabButton->getHeight(), 24);
    EXPECT_TRUE (page.tabButton->normalImage.isValid());
    EXPECT_EQ (page.tabButton->normalImage.getWidth(), 48);
    EXPECT_EQ (page.tabButton->selectedImage, page.tabButton->downImage);
    // The button has no parent as long as the page is in no switcher.
    EXPECT_EQ (page.tabButton->getParentComponent(), nullptr);

    page.setName ("Borders");
    EXPECT_EQ (page.title, "Borders");
    EXPECT_EQ (page.tabButton->title, "Borders");
    EXPECT_EQ (page.getName(), "Borders");
}

TEST (SxMainTabComponent, NewTabImagesReplaceTheButtonAndClearTheTitle)
{
    SxMainTabComponent page (0, 0);
    page.setName ("Borders");
    juce::Component::SafePointer<juce::Component> old (page.tabButton);
    page.setTabImages (solidTabImage (40, juce::Colours::grey), solidTabImage (40, juce::Colours::black),
                       solidTabImage (40, juce::Colours::white));
    EXPECT_EQ (old.getComponent(), nullptr) << "the unused button is not leaked";
    EXPECT_EQ (page.tabButton->getBounds().getWidth(), 20);
    EXPECT_EQ (page.tabButton->getName(), "SxHomeTabButton");
    EXPECT_EQ (page.tabButton->selectedImage.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (page.tabButton->getNormalImage(), page.tabButton->normalImage);
    // New images also reset the title, so a page has to be named after its images are set, not
    // before.
    EXPECT_TRUE (page.title.isEmpty());
}

TEST (SxMainTabComponent, AppendedAndTripledControlsAreRefreshedAndFound)
{
    struct Row : public SxComponent
    {
        explicit Row (const juce::String& n)
            : SxComponent (n)
        {
            setSize (60, 34);
        }
        // Counts the calls, so the test can tell a control that is refreshed twice from one
        // refreshed once.
        void updateFromModel() override { ++refreshes; }
        int refreshes = 0;
    };

    SxMainTabComponent page (0, 0);
    page.setSize (256, 400);
    auto* strength = new Row ("strength");
    auto* strengthSlider = new SxSlider ("strengthSlider");
    auto* a = new Row ("a");
    auto* b = new Row ("b");
    auto* c = new Row ("c");
    page.appendComponent (strength);
    page.appendComponent (strengthSlider);
    page.addComponentTriple (a, b, c, false);
    page.relayoutFromController();
    page.updateFromModel();
    // The refresh has to reach the directly added row as well as the three inside the triple, once
    // each.
    for (auto* r : { strength, a, b, c })
        EXPECT_EQ (r->refreshes, 1);
    // The lookup name leaves off the "Slider" ending: "strength" gives the slider called
    // "strengthSlider", although a Row is named exactly "strength".
    EXPECT_EQ (page.findComponentNamed ("strength"), strengthSlider) << "only slider rows are found";
    // The row, the slider and the triple, which counts as a single child.
    EXPECT_EQ (page.layoutController->children.size(), 3);
}
