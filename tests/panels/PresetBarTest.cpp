#include "PresetFixtures.h"
#include "panels/PresetManager.h"
#include "toolkit/SxUiImages.h"

using namespace tw::test;

namespace
{
// Keeps bare file names rather than paths, so expectations don't depend on where the preset folder
// lies.
struct BarOwner : public PresetManagerCallback
{
    void presetChosen (const juce::File& f) override { chosen.add (f.getFileName()); }
    void presetDeleted (const juce::File& f) override { deleted.add (f.getFileName()); }
    void categoryChanged (int index) override { categories.push_back (index); }
    void randomizeCurrentEffect() override { ++randomized; }
    juce::StringArray chosen, deleted;
    std::vector<int> categories;
    int randomized = 0;
};

struct BarFixture
{
    explicit BarFixture (int width = 1200)
    {
        // The parent gets its size before the bar is added, because the bar's position and width
        // are computed from it.
        popups.parent.setSize (width, 700);
        host.arrowParent = &popups.parent;
        bar = new PresetManager();
        popups.parent.addAndMakeVisible (bar);
        bar->owner = &owner;
        // The order is left, top, right, bottom. In a 1200 x 700 parent this gives y = 700 and a
        // height of 140, just below the visible area. The expression is evaluated again when the
        // parent changes size, which the resizing tests rely on.
        sxSetBoundsExpression (*bar, "0, parent.height, left + parent.width, top + 140");
        bar->updatePresetStrip();
    }
    // The bar is a raw pointer that its parent component doesn't own, so it is deleted here. That
    // happens before the members are destroyed, while the owner, the host and the parent it refers
    // to still exist.
    ~BarFixture()
    {
        PresetImageListButton::closeHoverCallOut();
        delete bar;
    }
    juce::Button* segment (int i) { return bar->styleRow->segmentButtons[i]; }
    // Advances the clock first, then calls each timer callback once by hand, however large ms is.
    // One long run is therefore enough for effects that measure elapsed time, but movement that
    // goes step by step needs several runs.
    void run (juce::uint32 ms)
    {
        clock.advance (ms);
        bar->animator.timerCallback();
        bar->presetStrip->animator.timerCallback();
        bar->styleScroller->timerCallback (SxScroller::animationTimer);
        bar->pollTimers();
    }

    // Declared first, so the manual clock is in place before the fakes and the bar are created and
    // outlasts them.
    SxManualClock clock;
    FakePopupHost popups;
    FakeBarHost host;
    StyleFolder classic { "Classic" };
    BarOwner owner;
    PresetManager* bar = nullptr;
};
} // namespace

TEST (PresetBar, BuildsTheStandardLayout)
{
    BarFixture f;
    // Stops the test here if building failed, since the lines below dereference the bar's
    // children.
    ASSERT_TRUE (f.bar->isBuilt());
    EXPECT_EQ (f.bar->getHeight(), 140);
    EXPECT_EQ (f.bar->getY(), 700); // created below the visible area
    EXPECT_EQ (f.bar->appSelectionRow, nullptr);
    EXPECT_EQ (f.bar->scrollerParent->getBounds(), juce::Rectangle<int> (60, 0, 1200 - 170, 28));
    EXPECT_EQ (f.bar->presetStrip->getBounds(), juce::Rectangle<int> (0, 28, 1200, 113));
    EXPECT_EQ (f.bar->presetStrip->getName(), "presetImageList");
    EXPECT_EQ (f.bar->styleRow->getName(), "presetSegmentController");
    // Seven segments of 107 pixels, centred in the wider frame; no arrows needed.
    EXPECT_EQ (f.bar->styleScrollerContent->getWidth(), 749);
    EXPECT_EQ (f.bar->styleScroller->getWidth(), 749);
    // The frame is 1200 - 170 = 1030 wide, which leaves 140.5 on either side of the 749 pixels of
    // segments; the tolerance covers the rounding to a whole pixel.
    EXPECT_NEAR (f.bar->styleScroller->getX(), (1030 - 749) / 2.0, 1.0);
    EXPECT_FALSE (f.bar->leftArrowButton->isVisible());
    EXPECT_FALSE (f.bar->rightArrowButton->isVisible());
    EXPECT_EQ (f.bar->savePresetButton->getBounds(), juce::Rectangle<int> (1200 - 103, -8, 44, 44));
    EXPECT_EQ (f.bar->deletePresetsButton->getBounds(), juce::Rectangle<int> (1200 - 55, -8, 44, 44));
    EXPECT_FALSE (f.bar->randomizeButton->isVisible());
    ASSERT_NE (f.bar->showButton, nullptr);
    // The show button belongs to the parent and not to the bar, so it stays in view at y = 667
    // while the bar is below the window.
    EXPECT_EQ (f.bar->showButton->getParentComponent(), &f.popups.parent);
    EXPECT_EQ (f.bar->showButton->getPosition(), juce::Point<int> (0, 700 - 33));
    const juce::StringArray labels ({ "Grunge", "Pop Grunge", "Bleached", "Distressed", "Gritty", "Worn", "Worn Pop" });
    EXPECT_EQ (f.bar->styleRow->labels, labels);
    // Building lists no folder yet; the next update points the strip at the selected style's.
    EXPECT_EQ (f.bar->presetStrip->listName, "presetImageList");
    f.bar->updatePresetStrip();
    EXPECT_EQ (f.bar->presetStrip->listName, "Classic");
}

// At 700 the frame has 530 pixels for 749 pixels of segments, so the scroller fills it from x = 0.
// At 1400 there are 1230, and the scroller goes back to the width of its content. Resizing the
// parent is enough to trigger the new layout.
TEST (PresetBar, NarrowWindowScrollsTheStyleRowFullWidth)
{
    BarFixture f (700);
    EXPECT_EQ (f.bar->styleScroller->getBounds(), juce::Rectangle<int> (0, 0, 700 - 170, 28));
    f.popups.parent.setSize (1400, 700);
    EXPECT_EQ (f.bar->getWidth(), 1400);
    EXPECT_EQ (f.bar->styleScroller->getWidth(), 749);
}

TEST (PresetBar, SelectingAStyleByNamePointsTheStripAtItsFolder)
{
    BarFixture f;
    StyleFolder worn ("Worn");
    worn.add ("Rust.pre");
    worn.add ("Ash.pre");
    struct Case
    {
        const char* name;
        int selected;
        const char* folder;
    };
    // The cases share one bar and must run in this order: a name without a match is expected to
    // leave the selection of the case before it. The comparison is case-sensitive, so "worn" stays
    // at 5 only because "Worn" came first.
    const Case cases[] = {
        { "Worn", 5, "Worn" },      { "worn", 5, "Worn" }, // no match: nothing changes
        { "Pop Grunge", 1, "Pop" },                        // folders use the style names
        { "Unknown", 1, "Pop" },    { "Grunge", 0, "Classic" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.bar->selectStyleByName (c.name);
        EXPECT_EQ (f.bar->styleRow->getSelectedIndex(), c.selected);
        EXPECT_EQ (f.bar->presetStrip->listName, c.folder);
    }
    // The loop ended on "Grunge", so this is a real change back and the strip has to load the two
    // files added above.
    f.bar->selectStyleByName ("Worn");
    EXPECT_EQ (f.bar->presetStrip->buttons.size(), 2u);
    EXPECT_TRUE (f.owner.categories.empty()); // selecting from code reports nothing
}

TEST (PresetBar, StyleClicksNotifyAtOnceOrAfterTheScroll)
{
    {
        SCOPED_TRACE ("wide: no scrolling");
        BarFixture f;
        f.bar->styleRow->buttonClicked (f.segment (3));
        EXPECT_EQ (f.owner.categories, std::vector<int> ({ 3 }));
        // The selected segment reports nothing.
        f.bar->styleRow->buttonClicked (f.segment (3));
        EXPECT_EQ (f.owner.categories.size(), 1u);
    }
    {
        SCOPED_TRACE ("narrow: after 400 ms, a second click replaces the first");
        BarFixture f (600);
        f.bar->styleRow->buttonClicked (f.segment (4));
        EXPECT_TRUE (f.owner.categories.empty());
        f.run (200);
        f.bar->styleRow->buttonClicked (f.segment (6));
        // This is 599 ms after the first click but 399 ms after the second. The silence shows that
        // the second click cancelled the first one's notification and started a new wait of 400
        // ms.
        f.run (399);
        EXPECT_TRUE (f.owner.categories.empty());
        f.run (1);
        EXPECT_EQ (f.owner.categories, std::vector<int> ({ 6 }));
        // Further time must not bring a repeat or a late report of segment 4.
        f.run (1000);
        EXPECT_EQ (f.owner.categories.size(), 1u);
    }
}

TEST (PresetBar, SlidesAndRemembersWhetherItWasOpen)
{
    BarFixture f;
    f.bar->showBar();
    EXPECT_TRUE (f.bar->animator.isAnimating (f.bar));
    // A hide request during the slide is ignored.
    f.bar->hideBar();
    f.run (150);
    EXPECT_EQ (f.bar->getBounds(), juce::Rectangle<int> (0, 700 - 140, 1200, 140));
    // The default passed is the opposite of the expected value, here and after hiding, so a
    // missing setting can't pass for a stored one.
    EXPECT_TRUE (f.host.settings.getBoolValue ("PresetManagerOpened", false));
    EXPECT_EQ (f.bar->showButton->getAlpha(), 0.0f);

    f.bar->buttonClicked (dynamic_cast<juce::Button*> (f.bar->findChildWithID ("presetArrowDownButton")));
    f.run (150);
    EXPECT_EQ (f.bar->getY(), 700);
    EXPECT_FALSE (f.host.settings.getBoolValue ("PresetManagerOpened", true));
    EXPECT_EQ (f.host.settings.getValue ("PresetManagerOpened", "x"), "");
    // The show button's fade is checked only after more time, as it isn't expected to be finished
    // with the slide.
    f.run (300);
    EXPECT_EQ (f.bar->showButton->getAlpha(), 1.0f);
    // Docked: a taller window keeps the bar below its bottom edge.
    f.popups.parent.setSize (1200, 800);
    EXPECT_EQ (f.bar->getY(), 800);
    f.bar->buttonClicked (f.bar->showButton);
    f.run (150);
    // Resized while open, the bar now has to keep to the inside of the bottom edge, at 900 - 140 =
    // 760. The same resize while docked put it at the full height.
    f.popups.parent.setSize (1200, 900);
    EXPECT_EQ (f.bar->getY(), 900 - 140);
}

TEST (PresetBar, DisablingLeavesTheStripClickable)
{
    BarFixture f;
    f.classic.add ("a.pre");
    f.bar->updatePresetStrip();
    f.bar->setEnabled (false);
    EXPECT_FALSE (f.bar->styleRow->isEnabled());
    EXPECT_FALSE (f.bar->savePresetButton->isEnabled());
    EXPECT_FALSE (f.bar->deletePresetsButton->isEnabled());
    EXPECT_TRUE (f.bar->presetStrip->isEnabled());
    // The bar must stay enabled itself, because a JUCE component counts as disabled when its
    // parent is; disabling the bar would take the strip along.
    EXPECT_TRUE (f.bar->isEnabled());
    // Calls the handler directly, past the disabled buttons, to show that the bar ignores the
    // choice by itself.
    f.bar->segmentChosen (2, f.bar->styleRow, f.segment (2));
    EXPECT_TRUE (f.owner.categories.empty());
    f.bar->presetStrip->buttonClicked (f.bar->presetStrip->buttons[0]);
    EXPECT_EQ (f.owner.chosen, juce::StringArray ({ "a.pre" }));

    // The wider switch covers the strip as well, unlike setEnabled.
    f.bar->setControlsAndStripEnabled (false);
    EXPECT_FALSE (f.bar->presetStrip->isEnabled());
    f.bar->setEnabled (true);
    f.bar->segmentChosen (2, f.bar->styleRow, f.segment (2));
    EXPECT_EQ (f.owner.categories, std::vector<int> ({ 2 }));
}

TEST (PresetBar, PicksAreForwardedOnlyWithAPhotoAndDeletionsAlways)
{
    BarFixture f;
    f.classic.add ("a.pre");
    f.bar->updatePresetStrip();
    f.host.photo = false;
    f.bar->presetChosen (f.classic.folder.getChildFile ("a.pre"));
    EXPECT_TRUE (f.owner.chosen.isEmpty());
    // Still without a photo: the deletion has to arrive although the pick just before it was
    // dropped.
    f.bar->presetDeleted (f.classic.folder.getChildFile ("a.pre"));
    EXPECT_EQ (f.owner.deleted.size(), 1);
    f.host.photo = true;
    f.bar->presetChosen (f.classic.folder.getChildFile ("a.pre"));
    EXPECT_EQ (f.owner.chosen.size(), 1);
}

TEST (PresetBar, ButtonsDoWhatTheirNamesSay)
{
    BarFixture f;
    // The strip needs at least one preset, as the first badge and the first star are looked up at
    // the end.
    f.classic.add ("a.pre");
    f.bar->updatePresetStrip();
    f.bar->buttonClicked (f.bar->savePresetButton);
    EXPECT_EQ (f.host.saveDialogs, 1);
    f.bar->buttonClicked (f.bar->randomizeButton);
    EXPECT_EQ (f.owner.randomized, 1);
    f.bar->buttonClicked (f.bar->deletePresetsButton);
    EXPECT_TRUE (f.bar->isEditModeShowing());
    EXPECT_TRUE (f.bar->presetStrip->deleteMode);
    EXPECT_TRUE (f.popups.modal.contains (f.bar->presetStrip));
    // Gives the cross-fade time to finish: delete badges fade in while the favourite stars fade
    // out.
    f.run (400);
    EXPECT_EQ (f.bar->presetStrip->deleteBadges[0]->getAlpha(), 1.0f);
    EXPECT_EQ (f.bar->presetStrip->favouriteStars[0]->getAlpha(), 0.0f);
}

TEST (PresetBar, PresetFolderFollowsTheCurrentEffectAndRefusesUnsafeNames)
{
    BarFixture f;
    const auto root = GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("EffectPresets");
    f.host.current = 5;
    EXPECT_EQ (f.bar->getEffectPresetsFolder(), root.getChildFile ("Worn").getFullPathName() + "/");
    EXPECT_EQ (f.bar->getEffectPresetsRoot(), root.getFullPathName() + "/");
    // Joined to the root, this name would climb out of EffectPresets and out of the application
    // data folder above it, so no folder path may be built from it.
    f.host.looks[5]->style = "../../elsewhere";
    EXPECT_EQ (f.bar->getEffectPresetsFolder(), "");
}

TEST (PresetSegmentRow, SegmentsSelectAndReport)
{
    struct Recorder : public PresetSegmentControllerCallback
    {
        void segmentChosen (int index, juce::Component*, juce::Button*) override { chosen.push_back (index); }
        std::vector<int> chosen;
    } recorder;
    PresetSegmentController row (true);
    row.setSize (900, 28);
    const auto normal = sxUiImage ("butn-style-bar-l_mac"), active = sxUiImage ("butn-style-bar-l-active_mac");
    // The layout expectations rest on this image size: a segment is half as wide as its image, 214
    // / 2 = 107, and seven of them make 749.
    ASSERT_EQ (normal.getWidth(), 214);
    for (int i = 0; i < 7; ++i)
        row.addSegment (normal, normal, active, "S" + juce::String (i));
    row.callback = &recorder;
    row.layoutSegments();
    EXPECT_EQ (row.segmentWidth, 107);
    EXPECT_EQ (row.segmentHeight, 28);
    EXPECT_EQ (row.container->getWidth(), 749);
    EXPECT_NEAR (row.container->getX(), (900 - 749) / 2.0, 1.0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (row.segmentButtons[i]->getBounds(), juce::Rectangle<int> (107 * i, 0, 107, 28));
    // Reads the colour from the label inside the segment. Without a label it returns transparent
    // black, which equals neither of the expected colours, so a missing label fails the check.
    auto labelColour = [&] (int i)
    {
        auto* label = dynamic_cast<juce::Label*> (row.segmentButtons[i]->findChildWithID ("SxTiledButtonsLabel"));
        return label != nullptr ? label->findColour (juce::Label::textColourId) : juce::Colour();
    };
    EXPECT_EQ (row.getSelectedIndex(), 0);
    EXPECT_EQ (labelColour (0), juce::Colours::white);
    EXPECT_EQ (labelColour (1), juce::Colour (72, 72, 72));

    row.buttonClicked (row.segmentButtons[0]);
    EXPECT_TRUE (recorder.chosen.empty());
    row.buttonClicked (row.segmentButtons[4]);
    EXPECT_EQ (recorder.chosen, std::vector<int> ({ 4 }));
    EXPECT_EQ (labelColour (4), juce::Colours::white);
    EXPECT_EQ (labelColour (0), juce::Colour (72, 72, 72));
    // The selected look comes from swapping the button's normal image, so one sampled pixel tells
    // the states apart; the segment left behind must have its plain image again.
    EXPECT_EQ (row.segmentButtons[4]->getNormalImage().getPixelAt (100, 20), active.getPixelAt (100, 20));
    EXPECT_EQ (row.segmentButtons[0]->getNormalImage().getPixelAt (100, 20), normal.getPixelAt (100, 20));

    // Selecting from code moves the selection but must not reach the callback, so the count stays
    // at the one click.
    row.selectSegment (2);
    EXPECT_EQ (recorder.chosen.size(), 1u);
    EXPECT_EQ (row.getSelectedIndex(), 2);

    sxSetEnabled (row, false);
    // The handler is called directly, so the disabled row itself has to refuse the click.
    row.buttonClicked (row.segmentButtons[5]);
    EXPECT_EQ (row.getSelectedIndex(), 2);
    EXPECT_EQ (recorder.chosen.size(), 1u);
}

TEST (PresetBar, ArrowsFollowTheStyleRowsScrollAndScrollIt)
{
    BarFixture f (600);
    const int content = f.bar->styleScrollerContent->getWidth();
    struct Case
    {
        int x;
        bool left, right;
    };
    // With a 600 pixel window the view is 600 - 170 = 430 wide, so the furthest scroll position is
    // 749 - 430 = 319. An arrow shows only while there is something left to scroll to on its side:
    // right at 0, both at 100, left at 319.
    for (const Case c : { Case { 0, false, true }, Case { 100, true, true }, Case { content - 430, true, false } })
    {
        SCOPED_TRACE (c.x);
        f.bar->scrollerMoved (f.bar->styleScroller, { c.x, 0, 430, 28 });
        EXPECT_EQ (f.bar->leftArrowButton->isVisible(), c.left);
        EXPECT_EQ (f.bar->rightArrowButton->isVisible(), c.right);
    }
    // The glide runs on the scroller's 30 ms ticks.
    auto glide = [&f]
    {
        // Each run ticks the scroller once, so the glide is played as 20 short steps instead of
        // one long one.
        for (int i = 0; i < 20; ++i)
            f.run (SxScroller::tickMs);
    };
    f.bar->buttonClicked (f.bar->rightArrowButton);
    glide();
    // A single click is expected to carry the view to the very end, and one on the left arrow all
    // the way back to 0.
    EXPECT_EQ (f.bar->styleScroller->getViewPositionX(), content - f.bar->styleScroller->getViewWidth());
    f.bar->buttonClicked (f.bar->leftArrowButton);
    glide();
    EXPECT_EQ (f.bar->styleScroller->getViewPositionX(), 0);
}
