/*
 * Exercises an image list whose panel also carries a colour chip, and three rows that embed such a
 * list. The fixture supplies in-memory thumbnails, a host window and a manual clock, so slides and
 * delays run without real waiting. A typical test makes a list, opens it, edits the colour through
 * the chip's colorChanged and closes the panel. It then moves the clock with advance and calls
 * handleUpdateNowIfNeeded to deliver a pending report to the recorder. The chip writes the
 * fixture's colour directly, and the recorder reads that same integer during each report, which
 * shows whether the edit arrived before the report did.
 */
#include "PopupTestHost.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "support/TestSupport.h"
#include "toolkit/ImageListModal.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxImageListOptionRows.h"
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>
#include <functional>
#include <set>

using tw::test::PopupTestHost;
using tw::test::SlidingPanelHost;

namespace
{
// Keeps the reports in three parallel vectors: the same position in each belongs to the same
// report.
struct PickerListRecorder : public GenericImageListCallback
{
    void imageChosen (juce::Component* list, int index) override
    {
        lists.push_back (list);
        indices.push_back (index);
        // Copies the value now, because tests change the model again later; 0 is stored when no
        // colour is attached.
        coloursHeard.push_back (colour != nullptr ? *colour : 0);
    }
    void clear()
    {
        lists.clear();
        indices.clear();
        coloursHeard.clear();
    }
    std::vector<juce::Component*> lists;
    std::vector<int> indices;
    std::vector<int> coloursHeard; // the model colour at the moment of each report
    // Not owned; SetUp points it at the fixture's colour member.
    const int* colour = nullptr;
};

// Returns int because the lists bind to an int, whereas colorChanged takes a juce::uint32, hence
// the casts at its calls.
int packed (juce::uint8 r, juce::uint8 g, juce::uint8 b)
{
    return (int) sxPackColour (juce::Colour (r, g, b));
}

// The colour the list's chip shows, packed as the model holds it.
int chipColour (const SxColorPickerImageList& list)
{
    // Gives 0 when the list has no chip, so tests that need one assert on the pointer first.
    return list.colorPicker != nullptr ? (int) sxPackColour (list.colorPicker->picker->color) : 0;
}

// Decides which flags makeList passes and which component holderOf returns.
enum class Kind
{
    sliding,   // slides in beside the effect controls, 50 pixels beyond the edge
    fullWidth, // covers the main component at once
    callOut,   // a call-out at the opener
    inline_,   // no opener: grid and chip on the list itself
};

const char* nameOf (Kind k)
{
    switch (k)
    {
    case Kind::sliding:
        return "sliding panel";
    case Kind::fullWidth:
        return "full-width panel";
    case Kind::callOut:
        return "call-out";
    case Kind::inline_:
        return "inline";
    }
    // Reached only by a value outside the enumerators; the switch handles each named one.
    return "";
}

// Six compiled-in thumbnails, a host, a manual clock and the model's colour.
class ColorPickerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
        {
            juce::Image image (juce::Image::RGB, 8, 8, true);
            // Gives each thumbnail its own grey, from 0 for the first to 0.75 for the sixth.
            image.clear (image.getBounds(), juce::Colour::greyLevel (0.15f * (float) i));
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (image, out);
            files.push_back (out.getMemoryBlock());
        }
        // The addresses are taken in a second loop, once all six blocks are stored, because a
        // growing vector may relocate its elements. For the same reason files must not change
        // after this.
        for (int i = 0; i < 6; ++i)
        {
            data[i] = files[(size_t) i].getData();
            sizes[i] = (int) files[(size_t) i].getSize();
        }
        thumbnails.count = 6;
        thumbnails.data = data;
        thumbnails.names = names;
        thumbnails.sizes = sizes;
        host = std::make_unique<SlidingPanelHost> (temp);
        // The recorder reads the same integer that the lists are bound to, so it sees a chip's
        // edit without a refresh.
        recorder.colour = &colour;
    }
    // Runs after the test body, so lists held in a test's local variables are destroyed before the
    // host that contains them.
    void TearDown() override { host.reset(); }

    // A list as a row sets it up (65-pixel cells, 3 columns, 50 x 50 opener), on the effect controls.
    std::unique_ptr<SxColorPickerImageList> makeList (Kind kind, int* bound)
    {
        // The two flags pick full width or call-out; with both false the list slides. An inline
        // list is also built with both false and differs only in the setup below. Just the
        // call-out gets a bounds expression, which makes its content 300 by 400.
        auto list = std::make_unique<SxColorPickerImageList> (
            "ignored", "Frame Color", bound, kind == Kind::fullWidth, kind == Kind::callOut,
            kind == Kind::callOut ? juce::String ("0, 0, left + 300, top + 400") : juce::String());
        host->effectControls.addAndMakeVisible (*list);
        list->setTopLeftPosition (200, 100);
        if (kind == Kind::inline_)
        {
            // An inline list has no opener, so it takes its images and columns directly and needs
            // its own size before rebuild lays out the grid.
            list->imageCount = 6;
            list->imageData = data;
            list->imageSizes = sizes;
            list->columns = 3;
            list->setSize (254, 400);
            list->rebuild();
        }
        else
        {
            sxConfigureRowImageList (*list, thumbnails, "Frames");
        }
        // Attached last, so nothing that happens during the setup can end up in the recorder.
        list->callback = &recorder;
        return list;
    }

    // Moves the toolkit's clock on and lets the list's animation and timers catch up.
    void advance (GenericImageList& list, juce::uint32 ms)
    {
        // The clock has to move first, since the animator and the timers are then run once against
        // the new time. One call is therefore a single jump, not a series of frames.
        clock.advance (ms);
        list.animator.timerCallback();
        list.pollTimers();
    }

    // Opens the panel and lets it settle.
    void openAndSettle (GenericImageList& list)
    {
        list.clickOpener();
        // 300 ms is enough for the slide to finish; after 100 ms a panel is still on its way in.
        advance (list, 300);
    }

    // The component that holds the grid and the chip.
    static juce::Component* holderOf (Kind kind, GenericImageList& list)
    {
        // The sliding and full-width kinds share the default branch, as both keep their grid in
        // list.panel. The result can change after a rebuild, so callers ask again instead of
        // keeping it.
        switch (kind)
        {
        case Kind::callOut:
            return list.callOutContent;
        case Kind::inline_:
            return &list;
        default:
            return list.panel;
        }
    }

    static const char* const names[6];
    std::vector<juce::MemoryBlock> files;
    const void* data[6] = {};
    int sizes[6] = {};
    // Holds pointers into the arrays above rather than copies, so those arrays must stay in place
    // while lists use it.
    SxRowThumbnails thumbnails;
    SxManualClock clock;
    tw::test::TempFolder temp;
    std::unique_ptr<SlidingPanelHost> host;
    PickerListRecorder recorder;
    // The model value that lists and rows are bound to by address. Tests that loop over several
    // cases set it again for each one.
    int colour = packed (200, 40, 40);
};

const char* const ColorPickerList::names[6] = { "Frame_0", "Frame_1", "Frame_2", "Frame_3", "Frame_4", "Frame_5" };

// Every labelled colour chip below root, root included.
void collectPickers (juce::Component* root, std::set<SxLabelColorPicker*>& found)
{
    // A list's panel and call-out content may be null, for example after clearPanel, so null
    // simply adds nothing.
    if (root == nullptr)
        return;
    if (auto* p = dynamic_cast<SxLabelColorPicker*> (root))
        found.insert (p);
    for (auto* child : root->getChildren())
        collectPickers (child, found);
}

// The chips anywhere in the list, its panel or call-out content, or the main window.
size_t pickersOf (GenericImageList& list, juce::Component& window)
{
    // A set, because the searches overlap: an open panel is reached both through list.panel and
    // through the window, yet its chip must count once.
    std::set<SxLabelColorPicker*> found;
    collectPickers (&list, found);
    collectPickers (list.panel, found);
    collectPickers (list.callOutContent, found);
    collectPickers (&window, found);
    return found.size();
}
} // namespace

TEST_F (ColorPickerList, KeepsItsOwnNameAndBuildsTheChipWithThePanel)
{
    auto list = makeList (Kind::sliding, &colour);
    // The constructor was given "ignored" as its name, and the list does not take it over.
    EXPECT_EQ (list->getName(), "ImageListMainComponent");
    ASSERT_NE (list->colorPicker, nullptr);
    EXPECT_EQ (list->colorPicker->getName(), "colorPicker");
    EXPECT_EQ (list->colorPicker->label->getText(), "Frame Color");
    EXPECT_EQ (list->colorPicker->getParentComponent(), list->panel);
    // The panel is built during setup rather than at the first opening, which is why the chip can
    // be inspected without a click.
    EXPECT_FALSE (list->buildOnOpen);
    EXPECT_EQ (chipColour (*list), colour);
    // The chip writes the model's colour.
    list->colorPicker->colorChanged (list->colorPicker->picker, (juce::uint32) packed (1, 2, 3));
    // No refresh or report is needed for this: colorChanged stores through the bound pointer at
    // once.
    EXPECT_EQ (colour, packed (1, 2, 3));
}

TEST_F (ColorPickerList, OpeningShowsTheModelsColourEvenWhenItChangedWhileClosed)
{
    for (auto kind : { Kind::sliding, Kind::fullWidth, Kind::callOut })
    {
        SCOPED_TRACE (nameOf (kind));
        // The previous pass left another colour behind, and the first check on the new list
        // expects this one.
        colour = packed (200, 40, 40);
        auto list = makeList (kind, &colour);
        ASSERT_NE (list->colorPicker, nullptr);
        EXPECT_EQ (chipColour (*list), packed (200, 40, 40));

        colour = packed (10, 120, 240); // changed elsewhere while the panel is closed
        // The chip holds its own copy of the colour, so it goes on showing the old one until the
        // click refreshes it.
        EXPECT_EQ (chipColour (*list), packed (200, 40, 40));
        list->clickOpener();
        // Checked before the clock moves, so the refresh has to be part of the click itself and
        // not of the end of the slide.
        EXPECT_EQ (chipColour (*list), packed (10, 120, 240));
        if (kind == Kind::callOut)
        {
            ASSERT_NE (list->callOut, nullptr);
            EXPECT_TRUE (list->callOut->isParentOf (list->colorPicker));
            list->callOut->dismiss();
        }
        else
        {
            EXPECT_TRUE (host->window.isParentOf (list->colorPicker));
            list->closePanel();
        }
        advance (*list, 400);
        // Delivers any report still pending before the clear, so that none is left over for the
        // next kind.
        list->handleUpdateNowIfNeeded();
        recorder.clear();
    }
}

TEST_F (ColorPickerList, EveryWayOfClosingReportsTheChoiceWithTheEditedColour)
{
    struct Case
    {
        const char* what;
        Kind kind;
        std::function<void (SxColorPickerImageList&)> close;
        // The delay in milliseconds at which the report is due; the checks look just before it and
        // exactly on it.
        juce::uint32 reportAfterMs; // 0: on the next message after the close
    };
    // The Close button, Escape and a dismissed call-out report with the next message. Dismissing
    // the modal container or calling closePanel reports only after 350 ms.
    const Case cases[] = {
        { "Close button", Kind::sliding, [] (SxColorPickerImageList& l) { l.buttonClicked (l.cancelButton); }, 0 },
        { "Escape", Kind::sliding,
          [] (SxColorPickerImageList& l)
          { EXPECT_TRUE (l.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), l.panel)); },
          0 },
        { "Close button, full width", Kind::fullWidth,
          [] (SxColorPickerImageList& l) { l.buttonClicked (l.cancelButton); }, 0 },
        { "call-out dismissed", Kind::callOut, [] (SxColorPickerImageList& l) { l.callOut->dismiss(); }, 0 },
        { "click outside the modal panel", Kind::sliding,
          [] (SxColorPickerImageList& l)
          {
              // The panel is held through a more general pointer, so the cast is needed to reach
              // dismiss. A failed assertion leaves only this lambda, and the test body carries on.
              auto* container = dynamic_cast<ImageListModalContainer*> (l.panel);
              ASSERT_NE (container, nullptr);
              container->dismiss();
          },
          350 },
        { "closed by its owner", Kind::fullWidth, [] (SxColorPickerImageList& l) { l.closePanel(); }, 350 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        colour = packed (200, 40, 40);
        recorder.clear();
        auto list = makeList (c.kind, &colour);
        // Picks an index other than the initial 0, so the report is seen to carry the real
        // selection.
        list->selectImageIndex (2);
        openAndSettle (*list);
        ASSERT_NE (list->colorPicker, nullptr);

        // A colour edit only: the thumbnail stays the same.
        list->colorPicker->colorChanged (list->colorPicker->picker, (juce::uint32) packed (5, 200, 90));
        // Would deliver a report if the edit had queued one, so the empty recorder is meaningful.
        list->handleUpdateNowIfNeeded();
        EXPECT_TRUE (recorder.indices.empty()) << "an edit alone reports nothing";

        c.close (*list);
        // The list counts as closed at once, even where its report is still 350 ms away.
        EXPECT_FALSE (list->isOpen());
        list->handleUpdateNowIfNeeded();
        if (c.reportAfterMs > 0)
        {
            EXPECT_TRUE (recorder.indices.empty()) << "not before the panel has gone";
            // With a delay of 350 this stops at 349 ms, and the single millisecond further down
            // reaches the limit exactly.
            advance (*list, c.reportAfterMs - 1);
            list->handleUpdateNowIfNeeded();
            EXPECT_TRUE (recorder.indices.empty());
            // The panel object still exists at this point and has merely lost its parent, so it is
            // checked for null before its parent is read.
            ASSERT_NE (list->panel, nullptr);
            EXPECT_EQ (list->panel->getParentComponent(), nullptr) << "the panel has gone before the report";
            advance (*list, 1);
            list->handleUpdateNowIfNeeded();
        }
        // Asserted rather than expected, because the next lines index the first element of the
        // other vectors.
        ASSERT_EQ (recorder.indices, std::vector<int> ({ 2 }));
        EXPECT_EQ (recorder.lists[0], list.get());
        EXPECT_EQ (recorder.coloursHeard[0], packed (5, 200, 90));

        // Nothing more follows.
        advance (*list, 1000);
        list->handleUpdateNowIfNeeded();
        // A full second later the count is still one, so the close and the timer did not each send
        // a report.
        EXPECT_EQ (recorder.indices.size(), 1u);
    }
}

TEST_F (ColorPickerList, AChoiceReportsOnceAndTheClosedOrSlidingPanelIsNotReportedByAClose)
{
    auto list = makeList (Kind::sliding, &colour);

    // A close of a closed panel has nothing to report.
    list->closePanel();
    advance (*list, 1000);
    list->handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());

    // A close while the panel still slides in is ignored by the slide: no report while it stays.
    list->clickOpener();
    // Only 100 ms into the slide, so the panel has not yet settled when closePanel is called.
    advance (*list, 100);
    list->closePanel();
    advance (*list, 1000);
    list->handleUpdateNowIfNeeded();
    // The ignored close leaves the panel open, and the thumbnail click below relies on that.
    EXPECT_TRUE (list->isOpen());
    EXPECT_TRUE (recorder.indices.empty());

    // A thumbnail with auto-close: one report, 350 ms after the click.
    list->buttonClicked (list->buttons[4]);
    advance (*list, 349);
    list->handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());
    advance (*list, 1);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 4 }));
    advance (*list, 1000);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices.size(), 1u);

    // In a call-out a choice dismisses the box; the dismissal's report and the choice's are one.
    auto inCallOut = makeList (Kind::callOut, &colour);
    inCallOut->clickOpener();
    inCallOut->buttonClicked (inCallOut->buttons[1]);
    // No clock step is needed for a call-out. Two separate reports would have given 4, 1, 1.
    inCallOut->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 4, 1 }));
}

// Follows the chip's ownership through build, clear, rebuild and destruction. SafePointer turns
// null when its component is deleted, so it tells a deleted chip from one that was merely
// detached, and still works if a new chip lands at the old address.
TEST_F (ColorPickerList, TheChipGoesWithThePanelAndEveryRebuildMakesExactlyOne)
{
    for (auto kind : { Kind::sliding, Kind::fullWidth, Kind::callOut, Kind::inline_ })
    {
        SCOPED_TRACE (nameOf (kind));
        auto list = makeList (kind, &colour);
        ASSERT_NE (list->colorPicker, nullptr);
        EXPECT_EQ (list->colorPicker->getParentComponent(), holderOf (kind, *list));
        EXPECT_EQ (pickersOf (*list, host->window), 1u);

        // A second build of a built list keeps its chip.
        juce::Component::SafePointer<juce::Component> first (list->colorPicker);
        // Called on a list that is already built, where it must leave the existing chip alone
        // instead of adding another.
        list->buildPanel (false);
        EXPECT_EQ (list->colorPicker, first.getComponent());
        EXPECT_EQ (pickersOf (*list, host->window), 1u);

        list->clearPanel();
        // The list's own pointer has to be cleared along with the chip, or the refresh and the
        // next build would use a deleted component.
        EXPECT_EQ (list->colorPicker, nullptr);
        EXPECT_EQ (first.getComponent(), nullptr) << "the chip went with the panel";
        EXPECT_EQ (pickersOf (*list, host->window), 0u);
        list->rebuild();
        ASSERT_NE (list->colorPicker, nullptr);
        EXPECT_EQ (pickersOf (*list, host->window), 1u);

        // The rebuilding operations: the old chip is gone, one new one stands, on the new holder.
        for (int step = 0; step < 2; ++step)
        {
            juce::Component::SafePointer<juce::Component> before (list->colorPicker);
            // Changing the column count rebuilds the grid by itself, whereas discardPanel only
            // removes the panel and needs an explicit rebuild after it.
            if (step == 0)
                list->setColumnCount (4);
            else
            {
                list->discardPanel();
                list->rebuild();
            }
            EXPECT_EQ (before.getComponent(), nullptr) << "step " << step;
            ASSERT_NE (list->colorPicker, nullptr);
            // The holder is fetched again because the rebuild may have replaced the panel.
            EXPECT_EQ (list->colorPicker->getParentComponent(), holderOf (kind, *list));
            EXPECT_EQ (pickersOf (*list, host->window), 1u) << "step " << step;
        }

        // A rebuilt panel still opens with the model's colour and reports.
        colour = packed (1, 99, 3);
        // An inline list has nothing to open or close, so this part is skipped for it.
        if (kind != Kind::inline_)
        {
            list->clickOpener();
            EXPECT_EQ (chipColour (*list), packed (1, 99, 3));
            EXPECT_EQ (pickersOf (*list, host->window), 1u);
            if (kind == Kind::callOut)
                list->callOut->dismiss();
            else
                list->buttonClicked (list->cancelButton);
            // Lets the close finish, so that the list is not destroyed halfway through it.
            advance (*list, 400);
        }

        // Released with its list.
        juce::Component::SafePointer<juce::Component> last (list->colorPicker);
        list.reset();
        EXPECT_EQ (last.getComponent(), nullptr);
        // Only the window can be searched now, since the list and its panel pointers are gone.
        std::set<SxLabelColorPicker*> left;
        collectPickers (&host->window, left);
        EXPECT_TRUE (left.empty());
        recorder.clear();
    }
}

TEST_F (ColorPickerList, PlacesTheChipAboveTheGridForEachKindOfPanel)
{
    struct Case
    {
        Kind kind;
        // In the table below the holder is given by width and height alone, so it starts at 0, 0
        // and can be compared with getLocalBounds.
        juce::Rectangle<int> holder, scroller, chip;
    };
    // The chip starts at 10 and ends 15 before the usable right edge: 256 - 25 = 231, 1200 - 25 =
    // 1175 and 300 - 25 = 275. The scroller height is the holder's height less 141 for a panel, so
    // 600 gives 459 and 800 gives 659, and less 76 for the call-out, so 400 gives 324.
    const Case cases[] = {
        // 256 + 50 wide beside the 600-pixel effect controls; the chip keeps out of the 50 beyond.
        { Kind::sliding, { 306, 600 }, { 2, 70, 254, 459 }, { 10, 35, 231, 35 } },
        // The whole main component; the grid reaches its right edge.
        { Kind::fullWidth, { 1200, 800 }, { 2, 70, 1200, 659 }, { 10, 35, 1175, 35 } },
        // The call-out content of the given bounds, under its title bar.
        { Kind::callOut, { 300, 400 }, { 0, 62, 300, 324 }, { 10, 35, 275, 35 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.kind));
        auto list = makeList (c.kind, &colour);
        // A closed sliding panel has no size of its own; opening gives it one.
        list->clickOpener();
        // The call-out does not slide, so its bounds can be read right after the click.
        if (c.kind != Kind::callOut)
            advance (*list, 300);
        auto* holder = holderOf (c.kind, *list);
        ASSERT_NE (holder, nullptr);
        EXPECT_EQ (holder->getLocalBounds(), c.holder);
        EXPECT_EQ (list->scroller->getParentComponent(), holder);
        EXPECT_EQ (list->scroller->getBounds(), c.scroller);
        EXPECT_EQ (list->colorPicker->getBounds(), c.chip);
        // The colour field sits at the right end of the chip, one pixel short of it: in a
        // 231-pixel chip it covers 207 to 230.
        EXPECT_EQ (list->colorPicker->picker->getBounds(), juce::Rectangle<int> (c.chip.getWidth() - 24, 0, 23, 23));
        if (c.kind == Kind::callOut)
            list->callOut->dismiss();
        else
            list->closePanel();
        advance (*list, 400);
    }
}

// A null colour pointer is a valid way to make a list. Building, refreshing, opening and closing
// must all get by without a chip.
TEST_F (ColorPickerList, WithoutABoundColourThePanelHasNoChipAndStillWorks)
{
    auto list = makeList (Kind::sliding, nullptr);
    EXPECT_EQ (list->colorPicker, nullptr);
    list->updateFromModel();
    openAndSettle (*list);
    // The same bounds as with a chip, so the strip above the grid stays reserved even when it is
    // empty.
    EXPECT_EQ (list->scroller->getBounds(), juce::Rectangle<int> (2, 70, 254, 459));
    list->buttonClicked (list->cancelButton);
    list->handleUpdateNowIfNeeded();
    // Closing reports the current selection even though nothing was chosen, and that is the
    // initial index 0.
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 0 }));
    advance (*list, 400);
}

//==============================================================================
namespace
{
struct PickerListParent : juce::Component
{
    explicit PickerListParent (int width) { setSize (width, 200); }
};
// The four parts are left, top, right and bottom, so the last two add the parent's size to the
// first two.
const juce::String wholePickerListParent ("0, 0, left + parent.width, top + parent.height");
} // namespace

TEST_F (ColorPickerList, RowsPlaceTheirCaptionsListsAndSlider)
{
    for (int w : { 256, 300 })
    {
        SCOPED_TRACE (w);
        PickerListParent parent (w);

        SxLabelImageListWithColorPickerInImageList one ("frameList", "Frame", "Frame Color", &colour, thumbnails,
                                                        "Frames", false, false, wholePickerListParent);
        parent.addAndMakeVisible (one);
        EXPECT_EQ (one.getName(), "");
        EXPECT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        // At width 256 the caption covers 36 to 186 and the list 201 to 251.
        EXPECT_EQ (one.label->getBounds(), juce::Rectangle<int> (w - 220, 25, 150, 23));
        EXPECT_EQ (one.imageList->getBounds(), juce::Rectangle<int> (w - 55, 10, 50, 50));
        EXPECT_EQ (one.imageList->getName(), "frameList");
        EXPECT_TRUE (one.imageList->showNumbers);
        EXPECT_TRUE (one.imageList->showSelectionFrame);
        EXPECT_EQ (one.imageList->columns, 3);
        EXPECT_EQ (one.imageList->title, "Frames");
        EXPECT_EQ (one.imageList->imageCount, 6);
        EXPECT_EQ (one.imageList->names[5], "Frame_5");

        SxMobileLabelDualImageListColorPicker dual ("texture", "Texture", thumbnails, "Textures", "Frame", thumbnails,
                                                    "Frames", "Frame Color", &colour, false, false,
                                                    wholePickerListParent);
        parent.addAndMakeVisible (dual);
        EXPECT_EQ (dual.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        EXPECT_EQ (dual.label->getBounds(), juce::Rectangle<int> (2, 25, 190, 23));
        EXPECT_EQ (dual.secondLabel->getBounds(), juce::Rectangle<int> (w - 130, 25, 68, 23));
        // The first list follows its caption's measured text, so the expected position is computed
        // from the label and does not depend on the font.
        EXPECT_EQ (dual.imageList->getBounds(), juce::Rectangle<int> (dual.label->getTextWidth() + 20, 10, 50, 50));
        EXPECT_EQ (dual.secondImageList->getBounds(), juce::Rectangle<int> (w - 55, 10, 50, 50));
        EXPECT_EQ (dual.imageList->getName(), "texture");
        EXPECT_EQ (dual.secondImageList->getName(), "Frames") << "named by its own panel title";
        EXPECT_EQ (dual.imageList->title, "Textures");
        EXPECT_EQ (dual.secondImageList->title, "Frames");
        EXPECT_NE (dual.secondImageList->colorPicker, nullptr);

        SxLabelImageListSliderWithColorPickerInImageList slider ("frameSlider", nullptr, "Frame Width", "Frame Color",
                                                                 &colour, thumbnails, "Frames", false, false,
                                                                 wholePickerListParent);
        parent.addAndMakeVisible (slider);
        // This row is 5 narrower than its parent. At width 256, r is 251: the slider ends at 191
        // and the list starts at 196.
        const int r = w - 5;
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 0, r, 60));
        EXPECT_EQ (slider.label->getName(), "SxLabelImageListSliderWithColorPickerInImageListLabel");
        EXPECT_EQ (slider.label->getBounds(), juce::Rectangle<int> (0, 5, 190, 23));
        EXPECT_EQ (slider.imageList->getBounds(), juce::Rectangle<int> (r - 55, 10, 50, 50));
        EXPECT_EQ (slider.slider->getBounds(), juce::Rectangle<int> (5, 18, r - 65, 34));
        EXPECT_EQ (slider.imageList->getName(), "frameSlider");
        EXPECT_EQ (slider.imageList->title, "Frames");
    }
}

TEST_F (ColorPickerList, RowsBindTheirColourAndReportThroughTheirListsCallback)
{
    // The three rows are bound to the same colour, but each list has its own chip, which catches
    // up when its panel opens.
    SxLabelImageListWithColorPickerInImageList one ("frameList", "Frame", "Frame Color", &colour, thumbnails, "Frames",
                                                    false, false, {});
    SxMobileLabelDualImageListColorPicker dual ("texture", "Texture", thumbnails, "Textures", "Frame", thumbnails,
                                                "Frames", "Frame Color", &colour, false, false, {});
    SxLabelImageListSliderWithColorPickerInImageList slider ("frameSlider", nullptr, "Frame Width", "Frame Color",
                                                             &colour, thumbnails, "Frames", false, false, {});
    // Pairs each row with the list that carries the chip; in the dual row that is the second one.
    struct Case
    {
        const char* what;
        juce::Component* row;
        SxColorPickerImageList* list;
    };
    const Case cases[] = {
        { "labelled list", &one, one.imageList },
        { "dual list", &dual, dual.secondImageList },
        { "slider", &slider, slider.imageList },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One row at a time is placed on the effect controls, where its list can find room to
        // open, and it is taken off again at the end of the pass.
        host->effectControls.addAndMakeVisible (c.row);
        c.row->setBounds (0, 100, 256, 60);
        recorder.clear();
        // Set on the list itself, so the report is heard without going through the row.
        c.list->callback = &recorder;

        colour = packed (30, 30, 30);
        openAndSettle (*c.list);
        ASSERT_NE (c.list->colorPicker, nullptr);
        EXPECT_EQ (chipColour (*c.list), packed (30, 30, 30));
        c.list->colorPicker->colorChanged (c.list->colorPicker->picker, (juce::uint32) packed (90, 80, 70));
        EXPECT_EQ (colour, packed (90, 80, 70)) << "the row's model colour";
        c.list->buttonClicked (c.list->buttons[3]);
        // 400 ms is past the 350 ms after which an automatic close reports its choice.
        advance (*c.list, 400);
        c.list->handleUpdateNowIfNeeded();
        ASSERT_EQ (recorder.indices, std::vector<int> ({ 3 }));
        EXPECT_EQ (recorder.lists[0], c.list);
        EXPECT_EQ (recorder.coloursHeard[0], packed (90, 80, 70));
        host->effectControls.removeChildComponent (c.row);
    }

    // The row's alpha switch reaches the chip of its list's panel.
    one.setAlphaEditing (true);
    // Goes down from the row to its list, the chip and the colour field, so the panel must already
    // be built.
    EXPECT_TRUE (one.imageList->colorPicker->picker->alphaEditing);
    one.selectImageNamed ("Frame_4");
    EXPECT_EQ (one.imageList->selectedIndex, 4);
    one.selectImageIndex (1);
    EXPECT_EQ (one.imageList->selectedIndex, 1);
    // Lower case on purpose: the name still finds "Frame_2", so the lookup ignores case.
    dual.selectImageNamed ("frame_2");
    dual.selectSecondImageNamed ("Frame_5");
    EXPECT_EQ (dual.imageList->selectedIndex, 2);
    EXPECT_EQ (dual.secondImageList->selectedIndex, 5);
    slider.selectImageNamed ("Frame_3");
    EXPECT_EQ (slider.imageList->selectedIndex, 3);
}

TEST_F (ColorPickerList, RefreshingARowRefreshesTheChipOfItsListsPanel)
{
    SxMobileLabelDualImageListColorPicker dual ("texture", "Texture", thumbnails, "Textures", "Frame", thumbnails,
                                                "Frames", "Frame Color", &colour, false, false, {});
    SxLabelImageListSliderWithColorPickerInImageList slider ("frameSlider", nullptr, "Frame Width", "Frame Color",
                                                             &colour, thumbnails, "Frames", false, false, {});
    float strength = 0.8f;
    slider.setValuePointer (&strength);

    colour = packed (0, 128, 255);
    dual.updateFromModel();
    // These lists were never opened or given a parent, so the refresh reaches a chip in a closed
    // panel too.
    EXPECT_EQ (chipColour (*dual.secondImageList), packed (0, 128, 255));
    slider.updateFromModel();
    EXPECT_EQ (chipColour (*slider.imageList), packed (0, 128, 255));
    // 0.8 has no exact float form, and widening it to double leaves a difference of about 1e-8, so
    // a tolerance is used.
    EXPECT_NEAR (slider.slider->getValue(), 0.8, 1e-6);

    // With its panel cleared the list has no chip, and a refresh does nothing.
    dual.secondImageList->clearPanel();
    dual.updateFromModel();
    EXPECT_EQ (dual.secondImageList->colorPicker, nullptr);
}

// An empty caption makes the row skip its label, list and bounds, and the calls that normally
// reach the list must still be harmless.
TEST_F (ColorPickerList, TheSliderRowWithoutCaptionIsABareSlider)
{
    SxLabelImageListSliderWithColorPickerInImageList row ("bare", nullptr, {}, "Frame Color", &colour, thumbnails,
                                                          "Frames", false, false, {});
    EXPECT_EQ (row.getNumChildComponents(), 1) << "only the default slider";
    EXPECT_TRUE (row.getBoundsExpression().isEmpty());
    EXPECT_EQ (row.imageList, nullptr);
    float v = 0.25f;
    row.setValuePointer (&v);
    // There is no list to select in, so this has to return without following the null pointer.
    row.selectImageNamed ("Frame_1");
    row.updateFromModel();
    EXPECT_NEAR (row.slider->getValue(), 0.25, 1e-6);
}
