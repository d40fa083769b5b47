/*
 * Checks the geometry, colours, buttons and scrolling of the preset bar in its plain and category
 * forms, to the pixel. Category folders are made on disk first, then a bar is built for a given
 * mode and number of applications in a parent 1200 pixels wide, and its child components are
 * inspected. Clicks are passed to the bar's handlers directly. Scrolling runs on a manual clock,
 * so a test moves time forward and triggers each animation step itself.
 */
#include "PresetFixtures.h"
#include "panels/PresetManagerCategory.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "panels/PresetSegmentController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxUiImages.h"

using namespace tw::test;

namespace
{
// The owner of a product with one or more applications; the choices of the "Change App" menu
// are recorded.
struct AppsOwner : public PresetManagerCallback
{
    std::vector<juce::String> getCategoryNames() override { return apps; }
    // Joins the arguments into one string, so "2,0,render" means index 2, effect 0, with rendering
    // asked for.
    void setCategoryIndex (int index, int effect, bool render) override
    {
        chosen.push_back (juce::String (index) + "," + juce::String (effect) + "," + (render ? "render" : "still"));
    }
    std::vector<juce::String> apps;
    std::vector<juce::String> chosen;
};

// Reports the layer mode from a field, which build sets before it creates the bar.
struct LayoutHost : public FakeBarHost
{
    bool isLayerMode() override { return layerMode; }
    bool layerMode = false;
};

juce::File layoutRoot()
{
    return PresetImageList::getEffectPresetsRootFolder();
}

// One bar, plain or category, docked at the bottom of a 1200-pixel parent.
struct LayoutFixture : public ::testing::Test
{
    void SetUp() override
    {
        layoutRoot().deleteRecursively();
        popups.parent.setSize (1200, 700);
        host.arrowParent = &popups.parent;
    }
    void TearDown() override
    {
        // An open menu or call-out may belong to the bar, so both are closed before the bar is
        // deleted.
        juce::PopupMenu::dismissAllActiveMenus();
        PresetImageListButton::closeHoverCallOut();
        delete bar;
        layoutRoot().deleteRecursively();
    }
    // Names the folders "Set 1" to "Set n". Call it before build, which fills the row from the
    // folders it finds.
    void categories (int count)
    {
        for (int i = 0; i < count; ++i)
            layoutRoot().getChildFile ("Set " + juce::String (i + 1)).createDirectory();
    }
    // The mode and the applications are in place before the bar is constructed, and
    // updatePresetStrip comes last, when parent, owner and size are known. An earlier bar must be
    // deleted by the caller, as the pointer is simply overwritten.
    void build (bool categoryBar, bool layerMode, int apps)
    {
        host.layerMode = layerMode;
        owner.apps.clear();
        for (int i = 0; i < apps; ++i)
            owner.apps.push_back ("App " + juce::String (i + 1));
        bar = categoryBar ? new PresetManagerCategory() : new PresetManager();
        popups.parent.addAndMakeVisible (bar);
        // With one application the bar spans y 560 to 700 in the 700-pixel parent, and with two or
        // more y 530 to 700.
        bar->owner = &owner;
        // The bar is as high as its layout: the band of the application row adds 30 pixels.
        sxSetBoundsExpression (*bar, "0, parent.height - " + juce::String (apps > 1 ? 170 : 140) +
                                         ", left + parent.width, top + " + juce::String (apps > 1 ? 170 : 140));
        bar->updatePresetStrip();
    }
    // Looks the component up by its ID among the bar's direct children and returns null if there
    // is none, so callers assert before using it.
    juce::Component* mainInside() { return bar->findChildWithID ("mainInsideComponent"); }
    // One animation step: the clock moves first, so that the callback finds the time already
    // passed. Neither happens by itself in a test.
    void run (juce::uint32 ms)
    {
        clock.advance (ms);
        bar->styleScroller->timerCallback (SxScroller::animationTimer);
    }

    // Declared first, so it is in place before the other members are made and outlives them.
    SxManualClock clock;
    FakePopupHost popups;
    LayoutHost host;
    AppsOwner owner;
    PresetManager* bar = nullptr;
};

using Box = juce::Rectangle<int>;
} // namespace

TEST_F (LayoutFixture, EachBarLaysOutItsRowInBothModes)
{
    categories (3);
    // One row of the table below. Positions are relative to mainInsideComponent, except insideTop,
    // and the arrow boxes are left empty where no arrows are expected.
    struct Case
    {
        const char* what;
        bool categoryBar, layerMode;
        int apps;
        Box frame; // scrollerParent, in mainInsideComponent
        bool frameShown, titled, arrowsShown;
        Box left, right; // the arrows, when shown
        int insideTop;   // mainInsideComponent's y in the bar
    };
    // The widths follow from the 1200-pixel parent. In the category bar the frame runs from 60 to
    // 1050, with the arrows at 30 to 60 and 1050 to 1080. With applications it runs from 30 to
    // 1170 and the arrows take the outer 30 pixels on each side.
    const Case cases[] = {
        { "plain", false, false, 1, { 60, 0, 1200 - 170, 28 }, true, false, false, {}, {}, 0 },
        { "plain, layer mode", false, true, 1, { 60, 0, 1200 - 170, 28 }, false, true, false, {}, {}, 0 },
        { "plain, applications", false, false, 2, { 0, 0, 1200, 28 }, true, false, false, {}, {}, 30 },
        { "category",
          true,
          false,
          1,
          { 60, 0, 1200 - 210, 28 },
          true,
          false,
          true,
          { 30, 0, 30, 28 },
          { 1200 - 150, 0, 30, 28 },
          0 },
        { "category, layer mode",
          true,
          true,
          1,
          { 60, 0, 1200 - 210, 28 },
          true,
          false,
          true,
          { 30, 0, 30, 28 },
          { 1200 - 150, 0, 30, 28 },
          0 },
        { "category, applications",
          true,
          false,
          2,
          { 30, 0, 1200 - 60, 28 },
          true,
          false,
          true,
          { 0, 0, 30, 28 },
          { 1200 - 30, 0, 30, 28 },
          30 },
        { "category, applications, layer mode",
          true,
          true,
          3,
          { 30, 0, 1200 - 60, 28 },
          true,
          false,
          true,
          { 0, 0, 30, 28 },
          { 1200 - 30, 0, 30, 28 },
          30 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folders stay on disk for the whole table, while the bar is made anew for each row.
        // On the first pass the pointer is still null.
        delete bar;
        build (c.categoryBar, c.layerMode, c.apps);
        auto* inside = mainInside();
        ASSERT_NE (inside, nullptr);
        EXPECT_EQ (inside->getY(), c.insideTop);
        EXPECT_EQ (bar->scrollerParent->getParentComponent(), inside);
        EXPECT_EQ (bar->scrollerParent->getBounds(), c.frame);
        EXPECT_EQ (bar->scrollerParent->isVisible(), c.frameShown);
        // The strip's place does not depend on the mode: it starts right below the 28-pixel row,
        // and the application band shifts it together with the component that holds it.
        EXPECT_EQ (bar->presetStrip->getBounds(), Box (0, 28, 1200, 113));

        // "PRESETS" stands in for the style row only in the plain bar's layer mode.
        EXPECT_EQ (bar->layerModeTitle != nullptr, c.titled);
        if (bar->layerModeTitle != nullptr)
        {
            EXPECT_EQ (bar->layerModeTitle->getText(), "PRESETS");
            EXPECT_EQ (bar->layerModeTitle->getParentComponent(), inside);
            // The title is 80 pixels wide and centred on 600, so it covers x 560 to 640.
            EXPECT_EQ (bar->layerModeTitle->getBounds(), Box (600 - 40, 0, 80, 30));
            EXPECT_EQ (bar->layerModeTitle->findColour (juce::Label::textColourId), juce::Colour (200, 200, 200));
        }

        // The category bar shows its arrows in the 30 pixels on either side of the frame.
        EXPECT_EQ (bar->leftArrowButton->getParentComponent(), c.arrowsShown ? inside : nullptr);
        EXPECT_EQ (bar->rightArrowButton->getParentComponent(), c.arrowsShown ? inside : nullptr);
        // In the plain bar the arrows exist without a parent, so their bounds carry no meaning and
        // are not compared.
        if (c.arrowsShown)
        {
            EXPECT_EQ (bar->leftArrowButton->getBounds(), c.left);
            EXPECT_EQ (bar->rightArrowButton->getBounds(), c.right);
        }

        // Opaque greys behind everything: 77, and 65 for the band of the application row's layout.
        const bool appRow = c.apps > 1;
        auto* back = dynamic_cast<SxColorComponent*> (bar->background);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->color, sxpixel::makeWord (255, 77, 77, 77));
        // The band is looked for as the first child of the background. The count is checked first,
        // as without applications there may be no child to cast.
        auto* band =
            back->getNumChildComponents() > 0 ? dynamic_cast<SxColorComponent*> (back->getChildComponent (0)) : nullptr;
        EXPECT_EQ (band != nullptr, appRow);
        if (band != nullptr)
        {
            EXPECT_EQ (band->color, sxpixel::makeWord (255, 65, 65, 65));
        }

        // In place of the row of applications, the category bar has its "Change App" button.
        EXPECT_EQ (bar->appSelectionRow != nullptr, appRow && ! c.categoryBar);
        EXPECT_EQ (bar->changeAppButton != nullptr, appRow && c.categoryBar);
        if (bar->changeAppButton != nullptr)
        {
            // The button hangs on the bar itself, not on mainInsideComponent, which starts at y 30
            // here. At y 3 to 25 it fits in the band above.
            EXPECT_EQ (bar->changeAppButton->getParentComponent(), bar);
            EXPECT_EQ (bar->changeAppButton->getBounds(), Box (50, 3, 120, 22));
        }
    }
}

TEST_F (LayoutFixture, TheChangeAppButtonIsDrawnAndStartsDisabled)
{
    build (true, false, 3);
    // The member's own type does not offer the corner and colour fields, so the cast also proves
    // which kind of button was made.
    auto* button = dynamic_cast<SxRoundRectangleButton*> (bar->changeAppButton);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "changeAppButton");
    EXPECT_EQ (button->getComponentID(), "changeAppButton");
    EXPECT_EQ (button->text, "Change App");
    EXPECT_EQ (button->getTooltip(), "Choose which application you would like to use.");
    EXPECT_EQ (button->cornerRadius, 0);
    // The colours are stored as packed words and are converted before they are compared.
    EXPECT_EQ (sxColourFromPacked (button->outlineColor), juce::Colour (79, 195, 212));
    EXPECT_EQ (sxColourFromPacked (button->outlineDownColor), juce::Colour (129, 129, 129));
    EXPECT_EQ (sxColourFromPacked (button->fillColor), juce::Colour (49, 49, 49));
    EXPECT_EQ (sxColourFromPacked (button->fillDownColor), juce::Colour (59, 59, 59));
    EXPECT_FALSE (button->isEnabled());
    // The button follows the bar's own enabled state in both directions.
    bar->setEnabled (true);
    EXPECT_TRUE (button->isEnabled());
    bar->setEnabled (false);
    EXPECT_FALSE (button->isEnabled());
}

TEST_F (LayoutFixture, TheChangeAppMenuListsTheApplicationsAndMakesTheChosenOneCurrent)
{
    build (true, false, 3);
    bar->setEnabled (true);
    // The menu is built without being shown, so its items can be read without any user
    // interaction.
    const auto menu = bar->makeChangeAppMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Packs ID, text and state into one string. A disabled or ticked item would add " off" or
        // " ticked" and fail the comparison, so the expected list also says that no application is
        // marked.
        items.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " off") +
                   (item.isTicked ? " ticked" : ""));
    }
    EXPECT_EQ (items, juce::StringArray ({ "1 App 1", "2 App 2", "3 App 3" }));

    struct Case
    {
        int item;
        std::vector<juce::String> reported;
    };
    // Item IDs start at 1 because a popup menu returns 0 when it is dismissed without a choice.
    // Item 3 therefore reports index 2, and item 0 reports nothing.
    for (const auto& c : { Case { 0, {} }, Case { 1, { "0,0,render" } }, Case { 3, { "2,0,render" } } })
    {
        owner.chosen.clear();
        bar->changeAppChosen (c.item);
        EXPECT_EQ (owner.chosen, c.reported) << c.item;
    }

    // A click opens the menu at the button (the add button keeps its own meaning).
    owner.chosen.clear();
    bar->buttonClicked (bar->changeAppButton);
    // Returns true if a menu was open, which proves that the click opened one. Dismissing it must
    // not count as a choice.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (owner.chosen.empty());
}

TEST_F (LayoutFixture, TheCategoryArrowsHaveHoverImagesAndScrollTheRow)
{
    categories (14); // 14 segments of 107 pixels: wider than the 990-pixel frame
    build (true, false, 1);
    struct Case
    {
        juce::ImageButton* arrow;
        const char *normal, *over, *down;
    };
    // The arrows are taken from the bar after the build, when the row is wide enough to need them.
    for (const auto& c : { Case { bar->leftArrowButton, "tool_arrowL", "tool_arrowL-hover", "tool_arrowL-down" },
                           Case { bar->rightArrowButton, "tool_arrowR", "tool_arrowR-hover", "tool_arrowR-down" } })
    {
        SCOPED_TRACE (c.over);
        EXPECT_TRUE (c.arrow->getNormalImage() == sxUiImage (c.normal));
        EXPECT_TRUE (c.arrow->getOverImage() == sxUiImage (c.over));
        EXPECT_TRUE (c.arrow->getDownImage() == sxUiImage (c.down));
        // Two missing images would compare equal and slip through the checks above; this one
        // catches that, as well as a hover image that is the same as the normal one.
        EXPECT_FALSE (c.arrow->getOverImage() == c.arrow->getNormalImage());
    }

    // At the start only the right arrow shows; each arrow scrolls to its end and then hides.
    EXPECT_FALSE (bar->leftArrowButton->isVisible());
    EXPECT_TRUE (bar->rightArrowButton->isVisible());
    const int content = bar->styleScrollerContent->getWidth();
    // 14 * 107 is 1498 pixels, about one and a half frames, so there is really something to scroll
    // in both directions.
    ASSERT_EQ (content, 14 * 107);
    // Twenty ticks have to be enough for the animation to reach its end, since the positions are
    // compared exactly afterwards.
    auto glide = [this]
    {
        for (int i = 0; i < 20; ++i)
            run (SxScroller::tickMs);
    };
    bar->buttonClicked (bar->rightArrowButton);
    glide();
    // The end is reached when the right edge of the content meets the right edge of the view: with
    // a 990-pixel view that is position 508.
    EXPECT_EQ (bar->styleScroller->getViewPositionX(), content - bar->styleScroller->getViewWidth());
    EXPECT_TRUE (bar->leftArrowButton->isVisible());
    EXPECT_FALSE (bar->rightArrowButton->isVisible());
    bar->buttonClicked (bar->leftArrowButton);
    glide();
    EXPECT_EQ (bar->styleScroller->getViewPositionX(), 0);
    EXPECT_FALSE (bar->leftArrowButton->isVisible());
    EXPECT_TRUE (bar->rightArrowButton->isVisible());
}

// The counterpart of the scrolling test: three segments need 321 of the 990 pixels, so neither
// arrow has anywhere to go.
TEST_F (LayoutFixture, ArrowsStayHiddenWhileEveryCategoryFits)
{
    categories (3);
    build (true, false, 1);
    EXPECT_FALSE (bar->leftArrowButton->isVisible());
    EXPECT_FALSE (bar->rightArrowButton->isVisible());
    // The row is centred in its frame.
    EXPECT_EQ (bar->styleScroller->getBounds(), Box ((990 - 3 * 107) / 2, 0, 3 * 107, 28));
}
