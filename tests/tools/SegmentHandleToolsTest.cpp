/*
 * Drives the segment and crease handle tools with presses, drags, releases and keys, then compares
 * the owner's list, the reported indexes and the tool's state with expected values. One table of
 * edge cases runs twice, once straight through a plain view and once through an image view
 * harness; playSteps turns its rows into view points and checkOutcome judges both runs. Both tools
 * edit the one SegmentOwner, which CreaseOwner wraps, so the same checks fit either kind. The
 * later tests cover activation, keys, icon places and the crease call-out, whose sliders are bound
 * to the addresses of fields in the owner's records. The tools are given raw pointers to their
 * owners, so the owners are declared first and outlive them.
 */
#include "HandleTestViews.h"
#include "support/ToolHarness.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "tools/edit/SxCreaseTool.h"
#include "tools/edit/SxSegmentTool.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

namespace
{
// The owner of both tools: its lists and what the tools reported.
struct SegmentOwner : SxSegmentToolCallback
{
    std::vector<SxSegment> list;
    // Runs parallel to list: the record at an index belongs to the segment at that index.
    // SegmentOwner does not pass it to the segment tool, so tests keep the sizes equal themselves
    // when they fill the list.
    std::vector<SxCreaseData> records;
    // Indexes in the order of the calls, so one vector comparison checks how often a tool
    // reported, in what order and for which segment. Removing the only segment is recorded as -1
    // in both.
    std::vector<int> changed, selected;

    std::vector<SxSegment>& getSegments() override { return list; }
    void segmentChanged (int index) override { changed.push_back (index); }
    void segmentSelected (int index) override { selected.push_back (index); }
    SxCreaseData createCreaseData() { return {}; }
};

// The same owner as the crease tool sees it.
struct CreaseOwner : SxCreaseToolCallback
{
    // Refers to the owner instead of copying it, so edits made through the crease tool show up in
    // the same lists and reports that the tests read. The owner must outlive this object.
    SegmentOwner& owner;
    explicit CreaseOwner (SegmentOwner& o)
        : owner (o)
    {
    }
    std::vector<SxSegment>* getSegments() override { return &owner.list; }
    std::vector<SxCreaseData>* getCreaseData() override { return &owner.records; }
    SxCreaseData createCreaseData() override { return owner.createCreaseData(); }
    void creaseChanged (int index) override { owner.changed.push_back (index); }
    void segmentSelected (int index) override { owner.selected.push_back (index); }
};

enum class Kind
{
    segment,
    crease
};

const char* kindName (Kind k)
{
    return k == Kind::segment ? "segment tool" : "crease tool";
}

// One tool of either kind over a plain view at a zoom, with a pan offset so that view and image
// coordinates differ.
struct Rig
{
    // The order of these members matters: creaseOwner refers to owner, and the tool is given
    // pointers to an owner and to view. Members are destroyed in reverse order, so the tool goes
    // first. As those pointers lead back into the Rig, it has to stay where it was built.
    SegmentOwner owner;
    CreaseOwner creaseOwner { owner };
    PlainHandleView view;
    std::unique_ptr<SxSegmentHandleTool> tool;

    Rig (Kind kind, float zoom, std::vector<SxSegment> start, int selectedIndex)
        : view (zoom, 10.0f, 20.0f)
    {
        owner.list = std::move (start);
        // Gives each starting segment a default record before the crease tool sees the lists,
        // which it expects to be of equal length.
        owner.records.resize (owner.list.size());
        if (kind == Kind::segment)
            tool = std::make_unique<SxSegmentTool> ("segments", juce::Image(), juce::Image(), juce::Image(), &owner);
        else
            tool =
                std::make_unique<SxCreaseTool> ("creases", juce::Image(), juce::Image(), juce::Image(), &creaseOwner);
        tool->setHandleView (&view);
        // Set directly and without calling setActive, so a case starts from exactly this selection
        // and with no reports already recorded.
        tool->selectedIndex = selectedIndex;
    }

    OnePointer<SxSegmentHandleTool> pointer() { return { *tool, view }; }

    // The view centre of an icon of the selected segment.
    SxPoint iconCentre (int kind)
    {
        const auto& s = owner.list[(size_t) tool->selectedIndex];
        SxPoint m = view.imagePointToView (midPoint (s.mPt1, s.mPt2));
        // Dropping the fraction puts the midpoint on a whole view pixel before iconRect gets it. A
        // midpoint of 150.5, for instance, becomes 150.
        m.x = (float) (int) m.x;
        m.y = (float) (int) m.y;
        const FloatBox r = tool->iconRect (m, kind);
        return SxPoint ((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    }
};

SxSegment seg (float x1, float y1, float x2, float y2)
{
    return SxSegment (SxPoint (x1, y1), SxPoint (x2, y2));
}

// A step of one pointer: press, drag or release at an image point, or press at the centre of one
// of the selected segment's icons.
struct Step
{
    char what; // 'p' press, 'd' drag, 'r' release, 'x' press on the close icon, 'k' on the clone icon
    // Image coordinates. They stay 0 for icon presses, and a release at exactly 0, 0 has a special
    // meaning in playSteps: it lands where the icon was pressed.
    float x = 0.0f, y = 0.0f;
};

// One row of the table: a starting list and selection, the steps to play, and everything that must
// hold afterwards. The row is repeated for each combination of its kinds and zooms.
struct EdgeCase
{
    const char* name;
    std::vector<Kind> kinds;
    // A row that lists both zooms claims that its distances are in image pixels whatever the zoom.
    // Where the reach of a grab depends on the zoom, the row names a single one.
    std::vector<float> zooms;
    std::vector<SxSegment> start;
    // Index selected before the first step, or -1 for none. Rows with an icon step need a valid
    // one.
    int selected;
    std::vector<Step> steps;
    size_t count;
    int selectedAfter;
    // Expected segmentChanged or creaseChanged calls, in order. An empty list demands that no
    // change was reported, even where the segment did move.
    std::vector<int> changed;
    // Expected segmentSelected calls, in order. This can be empty although selectedAfter differs
    // from selected, because drawing a segment selects it without a report.
    std::vector<int> selectedReports;
    // Whether the tool hides its segments at the end. A click that hits nothing flips this state,
    // so two such clicks bring the segments back.
    bool hidden;
    std::optional<SxSegment> expectLast; // end points of the last segment after the steps
};

const std::vector<Kind> both { Kind::segment, Kind::crease };
const std::vector<float> zoomOneAndTwo { 1.0f, 2.0f };

// Most rows sit in pairs around a limit. Drawing starts beyond 10 image pixels, so a drag from 100
// to 111 draws and one to 110 does not. An end grabs within 25 / zoom image pixels: at zoom 2 that
// is 12.5, so a press 12 away takes the end while 13 away takes the body. The body keeps its reach
// of 25 image pixels at zoom 2, so 24 off hits and 26 off misses. A body move is reported from 5
// image pixels on.
std::vector<EdgeCase> edgeCases()
{
    // The horizontal segment most rows start from. Its ends are 100 apart, so a press at its
    // middle, x 150, is 50 from either end and out of reach of both, which leaves only the body to
    // grab.
    const SxSegment a = seg (100, 100, 200, 100);
    return {
        { "a drag of 11 image pixels draws a segment, selected without a report, changed on release",
          both,
          zoomOneAndTwo,
          {},
          -1,
          { { 'p', 100, 100 }, { 'd', 111, 100 }, { 'r', 111, 100 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (100, 100, 111, 100) },
        { "the drawn segment's second end follows the rest of the drag",
          both,
          zoomOneAndTwo,
          {},
          -1,
          { { 'p', 100, 100 }, { 'd', 111, 100 }, { 'd', 130, 140 }, { 'r', 130, 140 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (100, 100, 130, 140) },
        { "a drag of 10 image pixels draws nothing and its release hides",
          both,
          zoomOneAndTwo,
          {},
          -1,
          { { 'p', 100, 100 }, { 'd', 110, 100 }, { 'r', 110, 100 } },
          0,
          -1,
          {},
          {},
          true,
          std::nullopt },
        { "a click on empty space hides",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'p', 400, 400 }, { 'r', 400, 400 } },
          1,
          0,
          {},
          {},
          true,
          a },
        { "a second click shows again",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'p', 400, 400 }, { 'r', 400, 400 }, { 'p', 400, 400 }, { 'r', 400, 400 } },
          1,
          0,
          {},
          {},
          false,
          a },
        { "while hidden a long drag draws nothing and edits nothing; its release shows",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'p', 400, 400 }, { 'r', 400, 400 }, { 'p', 100, 100 }, { 'd', 160, 160 }, { 'r', 160, 160 } },
          1,
          0,
          {},
          {},
          false,
          a },
        { "at zoom 1 an end grabs within 25 image pixels",
          both,
          { 1.0f },
          { a },
          0,
          { { 'p', 100, 124 }, { 'd', 100, 150 }, { 'r', 100, 150 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (100, 150, 200, 100) },
        { "at zoom 2 an end grabs within 12.5 image pixels",
          both,
          { 2.0f },
          { a },
          0,
          { { 'p', 100, 112 }, { 'd', 100, 150 }, { 'r', 100, 150 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (100, 150, 200, 100) },
        { "at zoom 2, 13 pixels from an end the body grabs and the whole segment moves",
          both,
          { 2.0f },
          { a },
          0,
          { { 'p', 100, 113 }, { 'd', 110, 123 }, { 'r', 110, 123 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (110, 110, 210, 110) },
        { "at zoom 2 the body still grabs within 25 image pixels",
          both,
          { 2.0f },
          { a },
          0,
          { { 'p', 150, 124 }, { 'd', 160, 134 }, { 'r', 160, 134 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (110, 110, 210, 110) },
        { "at zoom 2, 26 pixels from the body hits nothing and the release hides",
          both,
          { 2.0f },
          { a },
          0,
          { { 'p', 150, 126 }, { 'd', 150, 130 }, { 'r', 150, 130 } },
          1,
          0,
          {},
          {},
          true,
          a },
        { "a body moved by less than 5 image pixels reports nothing",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'p', 150, 100 }, { 'd', 153, 101 }, { 'r', 153, 101 } },
          1,
          0,
          {},
          {},
          false,
          seg (103, 101, 203, 101) },
        { "a body moved by 5 image pixels reports its change",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'p', 150, 100 }, { 'd', 155, 100 }, { 'r', 155, 100 } },
          1,
          0,
          { 0 },
          {},
          false,
          seg (105, 100, 205, 100) },
        { "a press near another segment picks it and reports the selection only",
          both,
          zoomOneAndTwo,
          { a, seg (100, 300, 200, 300) },
          0,
          { { 'p', 150, 310 }, { 'r', 150, 310 } },
          2,
          1,
          {},
          { 1 },
          false,
          seg (100, 300, 200, 300) },
        { "the close icon removes the selected segment and selects the new last",
          both,
          zoomOneAndTwo,
          { a, seg (100, 300, 200, 300), seg (100, 500, 200, 500) },
          0,
          { { 'x' }, { 'r', 0, 0 } },
          2,
          1,
          { 1 },
          { 1 },
          false,
          seg (100, 500, 200, 500) },
        { "the close icon of the only segment leaves no selection",
          both,
          zoomOneAndTwo,
          { a },
          0,
          { { 'x' }, { 'r', 0, 0 } },
          0,
          -1,
          { -1 },
          { -1 },
          false,
          std::nullopt },
        { "a drag after a press on the close icon moves nothing",
          both,
          zoomOneAndTwo,
          { a, seg (100, 300, 200, 300) },
          1,
          { { 'x' }, { 'd', 300, 350 }, { 'r', 300, 350 } },
          1,
          0,
          { 0 },
          { 0 },
          false,
          a },
        { "the clone icon adds a copy 50 pixels right and down, selected and reported",
          { Kind::crease },
          zoomOneAndTwo,
          { a },
          0,
          { { 'k' }, { 'r', 0, 0 } },
          2,
          1,
          { 1 },
          { 1 },
          false,
          seg (150, 150, 250, 150) },
        { "a drag after a press on the clone icon moves nothing",
          { Kind::crease },
          zoomOneAndTwo,
          { a },
          0,
          { { 'k' }, { 'd', 300, 300 }, { 'r', 300, 300 } },
          2,
          1,
          { 1 },
          { 1 },
          false,
          seg (150, 150, 250, 150) },
    };
}
} // namespace

namespace
{
// The outcome every edge case checks, whichever view drove it.
void checkOutcome (const EdgeCase& c, Kind kind, const SegmentOwner& owner, const SxSegmentHandleTool& tool)
{
    // Has to stop the checks on a mismatch, because back() below needs a list that is not empty.
    // It only leaves this function, so the caller's loops go on with the next combination.
    ASSERT_EQ (owner.list.size(), c.count);
    EXPECT_EQ (tool.selectedIndex, c.selectedAfter);
    EXPECT_EQ (owner.changed, c.changed);
    EXPECT_EQ (owner.selected, c.selectedReports);
    EXPECT_EQ (tool.hidden, c.hidden);
    // Rows that end with an empty list carry no expected segment, which also keeps back() from
    // being called on nothing.
    if (c.expectLast.has_value())
    {
        const auto& got = owner.list.back();
        EXPECT_NEAR (got.mPt1.x, c.expectLast->mPt1.x, 1e-3);
        EXPECT_NEAR (got.mPt1.y, c.expectLast->mPt1.y, 1e-3);
        EXPECT_NEAR (got.mPt2.x, c.expectLast->mPt2.x, 0.011); // updateDirection may nudge by 0.01
        EXPECT_NEAR (got.mPt2.y, c.expectLast->mPt2.y, 0.011);
    }
    // Checked for the crease tool only, because the segment tool has no access to the records and
    // changes the list without them.
    if (kind == Kind::crease)
    {
        EXPECT_EQ (owner.records.size(), owner.list.size()) << "records stay parallel";
    }
}

// Plays a case's steps: send gets 'p', 'd' or 'r' and a view point; icon gives the view centre of
// an icon of the selected segment.
void playSteps (const EdgeCase& c, const std::function<SxPoint (float, float)>& toView,
                const std::function<SxPoint (int)>& icon, const std::function<void (char, SxPoint)>& send)
{
    // Remembers the view point of the latest icon press. It cannot be worked out again at the
    // release, since the press on the close icon may have removed the segment and left the
    // selection at -1.
    SxPoint last;
    for (const auto& s : c.steps)
    {
        if (s.what == 'x' || s.what == 'k')
        {
            // The place is asked for just before the press, while the selected segment still
            // exists.
            last = icon (s.what == 'x' ? SxHandleIcons::close : SxHandleIcons::clone);
            send ('p', last);
        }
        else if (s.what == 'r' && s.x == 0.0f && s.y == 0.0f)
            send ('r', last); // a release after an icon press lands where the pointer was pressed
        else
            send (s.what, toView (s.x, s.y));
    }
}
} // namespace

// Runs the table on the tools alone. Each combination gets a new Rig, so neither the hidden flag
// nor recorded reports carry over from one to the next.
TEST (SegmentHandleTools, EdgeCasesOfBothToolsAtZoomOneAndTwo)
{
    for (const auto& c : edgeCases())
        for (Kind kind : c.kinds)
            for (float zoom : c.zooms)
            {
                SCOPED_TRACE (juce::String (c.name) + ", " + kindName (kind) + ", zoom " + juce::String (zoom));
                Rig rig (kind, zoom, c.start, c.selected);
                auto p = rig.pointer();
                playSteps (
                    c, [&] (float x, float y) { return p.toView (x, y); },
                    [&] (int icon) { return rig.iconCentre (icon); },
                    [&] (char what, SxPoint q)
                    {
                        if (what == 'p')
                            p.pressView (q);
                        else if (what == 'd')
                            p.dragView (q);
                        else
                            p.releaseView (q);
                    });
                checkOutcome (c, kind, rig.owner, *rig.tool);
            }
}

// Runs the same table with the events going through the image view harness, at the same zooms and
// pan as the plain run. A row that passes there but fails here points to the path between the view
// and the tool.
TEST (SegmentHandleTools, EdgeCasesOnTheImageViewAtZoomOneAndTwo)
{
    for (const auto& c : edgeCases())
        for (Kind kind : c.kinds)
            for (float zoom : c.zooms)
            {
                SCOPED_TRACE (juce::String (c.name) + ", " + kindName (kind) + ", zoom " + juce::String (zoom));
                tw::test::ToolHarness h (800, 700, 1400, 1300);
                h.setZoomAndPan (zoom, 10.0f, 20.0f);
                SegmentOwner owner;
                CreaseOwner creaseOwner (owner);
                owner.list = c.start;
                owner.records.resize (owner.list.size());
                std::unique_ptr<SxSegmentHandleTool> tool;
                if (kind == Kind::segment)
                    tool = std::make_unique<SxSegmentTool> ("segments", juce::Image(), juce::Image(), juce::Image(),
                                                            &owner);
                else
                    tool = std::make_unique<SxCreaseTool> ("creases", juce::Image(), juce::Image(), juce::Image(),
                                                           &creaseOwner);
                h.activate (tool.get());
                // Activation picks its own selection; the case starts from its own.
                tool->selectedIndex = c.selected;
                // Activation may report the selection it picks, and that would stand before the
                // reports the row expects. The list of changes is not cleared, so a change
                // reported by activation would fail the row.
                owner.selected.clear();
                auto& view = h.view();
                playSteps (
                    c,
                    [&] (float x, float y)
                    {
                        const auto q = h.toView (x, y);
                        return SxPoint (q.x, q.y);
                    },
                    [&] (int icon)
                    {
                        // Needs a valid selection, as in Rig::iconCentre; this version works
                        // through the harness's own view.
                        const auto& s = owner.list[(size_t) tool->selectedIndex];
                        SxPoint m = view.imagePointToView (midPoint (s.mPt1, s.mPt2));
                        m = SxPoint ((float) (int) m.x, (float) (int) m.y);
                        const FloatBox r = tool->iconRect (m, icon);
                        // Cuts the centre to whole pixels. The icon boxes span 21 pixels each way,
                        // so losing less than one pixel still leaves the point well inside.
                        return SxPoint ((float) (int) ((r.left + r.right) * 0.5f),
                                        (float) (int) ((r.top + r.bottom) * 0.5f));
                    },
                    [&] (char what, SxPoint q)
                    {
                        const juce::Point<float> at (q.x, q.y);
                        if (what == 'p')
                            h.press (at);
                        else if (what == 'd')
                            h.drag (at);
                        else
                            h.release (at);
                    });
                checkOutcome (c, kind, owner, *tool);
                // Takes the tool off the view while it still exists. The tool is declared after
                // the harness and so is destroyed before it, and the harness must not be left with
                // a tool that is gone.
                h.activate (nullptr);
            }
}

// With an owner, this drag from 10, 10 to 80, 80 would be long enough to draw. With a null owner
// the press, drag and release must leave the tool shown and ask for no repaint, and the delete key
// must return false.
TEST (SegmentHandleTools, EventsAreIgnoredWithoutAnOwner)
{
    PlainHandleView view (1.0f, 0.0f, 0.0f);
    SxSegmentTool segments ("segments", {}, {}, {}, nullptr);
    SxCreaseTool creases ("creases", {}, {}, {}, nullptr);
    // The casts give both pointers the same base type, without which the braced list has no single
    // element type to loop over.
    for (SxSegmentHandleTool* tool : { (SxSegmentHandleTool*) &segments, (SxSegmentHandleTool*) &creases })
    {
        tool->setHandleView (&view);
        OnePointer<SxSegmentHandleTool> p { *tool, view };
        p.pressImage (10, 10);
        p.dragImage (80, 80);
        p.releaseImage (80, 80);
        EXPECT_FALSE (tool->hidden);
        EXPECT_EQ (view.fullRepaints, 0);
    }
    EXPECT_FALSE (segments.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

// Removing either of two segments leaves one, so both removals report index 0, the new last.
// Selections of -1 and 2 lie outside the list and remove nothing. The key call returns false even
// when a segment was removed, both on the tool directly and through the image view.
TEST (SegmentTool, DeleteAndBackspaceRemoveTheSelectedSegmentAndAreNeverReportedAsUsed)
{
    struct KeyCase
    {
        int key;
        int selectedBefore;
        size_t countAfter;
        std::vector<int> reports;
    };
    const KeyCase cases[] = {
        { juce::KeyPress::deleteKey, 0, 1, { 0 } },
        { juce::KeyPress::backspaceKey, 1, 1, { 0 } },
        { juce::KeyPress::deleteKey, -1, 2, {} },
        { juce::KeyPress::backspaceKey, 2, 2, {} },
        { 'a', 0, 2, {} },
    };
    for (const auto& c : cases)
        for (bool onView : { false, true })
        {
            SCOPED_TRACE (juce::String (c.key) + (onView ? " through the image view" : ""));
            SegmentOwner owner;
            owner.list = { seg (0, 0, 50, 0), seg (0, 100, 50, 100) };
            SxSegmentTool tool ("segments", {}, {}, {}, &owner);
            std::unique_ptr<tw::test::ToolHarness> h;
            if (onView)
            {
                h = std::make_unique<tw::test::ToolHarness>();
                h->activate (&tool);
            }
            // Set after activation, which corrects a selection outside the list and would spoil
            // the cases with -1 and 2. The reports are not cleared here, so the test also requires
            // that activating the segment tool reports nothing.
            tool.selectedIndex = c.selectedBefore;
            const juce::KeyPress key (c.key);
            EXPECT_FALSE (onView ? h->key (key) : tool.toolKeyPressed (key));
            EXPECT_EQ (owner.list.size(), c.countAfter);
            EXPECT_EQ (owner.changed, c.reports);
            EXPECT_EQ (owner.selected, c.reports);
            if (h != nullptr)
                h->activate (nullptr);
        }
}

// A selection of 7 in a list of two is pulled back to the last index, 1, while a valid 0 stays as
// it is. Activation also ends the hidden state.
TEST (SegmentTool, ActivationKeepsAValidSelectionAndShowsTheSegments)
{
    SegmentOwner owner;
    owner.list = { seg (0, 0, 50, 0), seg (0, 100, 50, 100) };
    SxSegmentTool tool ("segments", {}, {}, {}, &owner);
    tool.hidden = true;
    tool.selectedIndex = 7;
    tool.setActive (true);
    EXPECT_EQ (tool.selectedIndex, 1);
    EXPECT_FALSE (tool.hidden);
    tool.selectedIndex = 0;
    tool.setActive (true);
    EXPECT_EQ (tool.selectedIndex, 0);
}

// With the edit icon shown, close sits above the midpoint and edit to its left; without it, close
// moves into the place of edit. Clone stays on the right in both layouts.
TEST (CreaseTool, IconPlacesWithAndWithoutTheEditIcon)
{
    struct IconCase
    {
        bool showEdit;
        int kind;
        float cx, cy; // expected centre offset from the midpoint
    };
    const IconCase cases[] = {
        { true, SxHandleIcons::close, 0, -28 },   { true, SxHandleIcons::clone, 25, -12 },
        { true, SxHandleIcons::edit, -25, -12 },  { false, SxHandleIcons::close, -25, -12 },
        { false, SxHandleIcons::clone, 25, -12 },
    };
    SegmentOwner owner;
    CreaseOwner creaseOwner (owner);
    SxCreaseTool tool ("creases", {}, {}, {}, &creaseOwner);
    const SxPoint m (300, 200);
    for (const auto& c : cases)
    {
        tool.showEditIcon = c.showEdit;
        const FloatBox r = tool.iconRect (m, c.kind);
        // The box reaches 11 to the left and top of the expected centre and 10 to the right and
        // bottom. For close with the edit icon and a midpoint of 300, 200 that gives 289, 161,
        // 310, 182. All values are whole numbers, so exact float comparison holds.
        EXPECT_EQ (r.left, m.x + c.cx - 11);
        EXPECT_EQ (r.top, m.y + c.cy - 11);
        EXPECT_EQ (r.right, m.x + c.cx + 10);
        EXPECT_EQ (r.bottom, m.y + c.cy + 10);
    }
}

TEST (CreaseTool, HiddenIconsAreNeitherHitNorLeaveTheBodyItsWideGrab)
{
    Rig rig (Kind::crease, 2.0f, { seg (100, 100, 200, 100) }, 0);
    // Valid only because the Rig was built with Kind::crease.
    auto& tool = static_cast<SxCreaseTool&> (*rig.tool);
    tool.iconsHidden = true;
    auto p = rig.pointer();
    p.pressView (rig.iconCentre (SxHandleIcons::close));
    EXPECT_NE (tool.hitPart, SxSegmentHandleTool::closeIcon);
    p.releaseImage (0, 0);
    // 20 image pixels off the line: within 25 but beyond 25 / zoom.
    p.pressImage (150, 120);
    EXPECT_EQ (tool.hitPart, SxSegmentHandleTool::nothing);
    p.releaseImage (150, 120);
    // 12 image pixels off the line is just inside 25 / 2 = 12.5, so the body still grabs with the
    // icons hidden.
    p.pressImage (150, 112);
    EXPECT_EQ (tool.hitPart, SxSegmentHandleTool::wholeSegment);
}

// Unlike the segment tool, the crease tool does not keep a valid selection: 1 becomes 0 on
// activation. With an empty list it reports -1.
TEST (CreaseTool, ActivationShowsTheCreasesAndSelectsTheFirst)
{
    SegmentOwner owner;
    CreaseOwner creaseOwner (owner);
    SxCreaseTool tool ("creases", {}, {}, {}, &creaseOwner);
    tool.hidden = true;
    tool.setActive (true);
    EXPECT_FALSE (tool.hidden);
    EXPECT_EQ (owner.selected, std::vector<int> { -1 });
    owner.list = { seg (0, 0, 50, 0), seg (0, 100, 50, 100) };
    // Brings the records up to the new list length before the tool is activated on it.
    owner.records.resize (2);
    tool.selectedIndex = 1;
    tool.setActive (true);
    EXPECT_EQ (tool.selectedIndex, 0);
}

//==============================================================================
namespace
{
// A crease Rig together with a popup service for the call-out to open in. The popup members come
// before rig, so the tool and any call-out still open are destroyed while the service exists. The
// reference tool is bound from rig and therefore has to follow it.
struct CalloutRig
{
    PopupStub popups { 800, 600 };
    SxServices services;
    std::unique_ptr<SxScopedServices> scoped;
    Rig rig;
    SxCreaseTool& tool;

    explicit CalloutRig (std::vector<SxSegment> start)
        : rig (Kind::crease, 1.0f, std::move (start), 0)
        , tool (static_cast<SxCreaseTool&> (*rig.tool))
    {
        services.popups = &popups;
        scoped = std::make_unique<SxScopedServices> (services);
        // With the pan at 0 and the zoom at 1, view and image coordinates are equal, so the
        // call-out tests can use one set of numbers for both.
        rig.view.offsetX = rig.view.offsetY = 0.0f;
    }
};
} // namespace

// The target is 20 below the midpoint, or 20 above it where the content would not fit. A midpoint
// at 359 gives 379 + 220 = 599, which is under 600 and stays below; 360 gives exactly 600 and
// flips to 360 - 20 = 340.
TEST (CreaseToolCallout, OpensBelowTheMidpointOrAboveItNearTheBottom)
{
    struct PlaceCase
    {
        float midY;
        int targetTop;
    };
    // Parent 600 high, content 220: below while the box top plus 220 stays above 600.
    const PlaceCase cases[] = { { 100, 120 }, { 359, 379 }, { 360, 340 }, { 500, 480 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.midY);
        CalloutRig r ({ seg (100, c.midY, 300, c.midY) });
        r.tool.showSegmentCallout (0);
        ASSERT_TRUE (r.tool.isCalloutOpen());
        EXPECT_EQ (r.popups.shown, 1);
        EXPECT_EQ (r.tool.getCalloutContent()->getHeight(), SxCreaseTool::calloutHeight);
        const auto tip = r.tool.getCalloutBox()->getArrowTarget();
        // The arrow tip may lie up to 5 pixels past the target, so a range is checked. The x range
        // does the same around the midpoint at 200.
        EXPECT_GE (tip.y, (float) c.targetTop);
        EXPECT_LE (tip.y, (float) c.targetTop + 5.0f);
        EXPECT_GE (tip.x, 199.0f);
        EXPECT_LE (tip.x, 204.0f);
        EXPECT_EQ (r.tool.getCalloutBox()->fillOpacity, 0.75f);
        EXPECT_EQ (r.tool.getCalloutBox()->getName(), "SegmentEditCalloutBox");
    }
}

TEST (CreaseToolCallout, TheEditIconOpensTheCalloutOfTheSelectedCrease)
{
    CalloutRig r ({ seg (100, 100, 300, 100), seg (100, 300, 300, 300) });
    r.tool.selectedIndex = 1;
    auto p = r.rig.pointer();
    // Taken once, before the press, so that press and release hit the same point whatever the
    // press does.
    const SxPoint edit = r.rig.iconCentre (SxHandleIcons::edit);
    p.pressView (edit);
    p.releaseView (edit);
    ASSERT_TRUE (r.tool.isCalloutOpen());
    auto* depth = findNamed<SxLabelSlider> (*r.tool.getCalloutContent(), "depthSlider");
    ASSERT_NE (depth, nullptr);
    // Compares addresses, not values: the slider must write straight into record 1, the selected
    // one. Both records start with equal defaults, so comparing values could not tell them apart.
    EXPECT_EQ (depth->slider->getValuePointer(), &r.rig.owner.records[1].mDepth);
}

TEST (CreaseToolCallout, WithoutTheEditIconItsPlaceIsTheCloseIconAndAboveIsNoIcon)
{
    for (bool showEdit : { true, false })
    {
        SCOPED_TRACE (showEdit);
        CalloutRig r ({ seg (100, 200, 300, 200) });
        r.tool.showEditIcon = showEdit;
        auto p = r.rig.pointer();
        // The midpoint is at view (200, 200).
        p.pressView (SxPoint (175, 188));
        EXPECT_EQ (r.tool.hitPart, showEdit ? SxSegmentHandleTool::editIcon : SxSegmentHandleTool::closeIcon);
        p.releaseView (SxPoint (175, 188));
        EXPECT_EQ (r.tool.isCalloutOpen(), showEdit);
        EXPECT_EQ (r.rig.owner.list.size(), showEdit ? 1u : 0u);
        r.tool.closeCallout();
        // Only in this pass is there still a segment to press on. The point 200, 172 is 28 above
        // the midpoint, where close sits beside a shown edit icon.
        if (showEdit)
        {
            p.pressView (SxPoint (200, 172));
            EXPECT_EQ (r.tool.hitPart, SxSegmentHandleTool::closeIcon);
        }
    }
}

// Changes one control at a time and looks at its bound field and at the reports. The reference to
// the record stays valid because nothing here alters the length of the records.
TEST (CreaseToolCallout, EachBoundControlWritesTheRecordAndReportsOneChange)
{
    CalloutRig r ({ seg (100, 100, 300, 100) });
    auto& record = r.rig.owner.records[0];
    r.tool.showSegmentCallout (0);
    auto& content = *r.tool.getCalloutContent();

    struct SliderCase
    {
        const char* name;
        float* field;
        const char* tooltip;
    };
    const SliderCase sliders[] = {
        { "depthSlider", &record.mDepth, "Change the depth of the crease." },
        { "crinkleSlider", &record.mUneven, "Change how crinkled the crease is." },
        { "widthSlider", &record.mWidth, "Change the width of the crease." },
    };
    for (const auto& c : sliders)
    {
        SCOPED_TRACE (c.name);
        auto* row = findNamed<SxLabelSlider> (content, c.name);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->slider->getTooltip(), c.tooltip);
        // Cleared for each control, so the comparison below counts the reports of this control
        // alone.
        r.rig.owner.changed.clear();
        // The synchronous notification runs the listeners before setValue returns, so field and
        // report can be checked on the next lines without a message loop.
        row->slider->setValue (0.8, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (*c.field, 0.8f);
        EXPECT_EQ (r.rig.owner.changed, std::vector<int> { 0 });
    }

    struct ChoiceCase
    {
        const char* name;
        int* field;
    };
    const ChoiceCase choices[] = { { "bulbStyleSegment", &record.mCreaseType }, { "foldDirection", &record.mWayup } };
    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        auto* row = findNamed<SxLabelSegmentController> (content, c.name);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (SxLabelSegmentController::parseSegmentTitles (row->getSegmentTitles()).size(), 2);
        r.rig.owner.changed.clear();
        // Flips between 0 and 1, the two choices of each control, so the new value differs from
        // the current one. Opening the call-out has already limited the field to that range.
        const int other = 1 - *c.field;
        row->segmentChanged (other, nullptr);
        EXPECT_EQ (*c.field, other);
        EXPECT_EQ (r.rig.owner.changed, std::vector<int> { 0 });
    }
}

// Opening the call-out writes the limited values back into the record: -3 becomes 0, 7.0 becomes
// 1.0 and -1.0 becomes 0.0. Five fields are corrected but the owner hears of one change only.
TEST (CreaseToolCallout, OutOfRangeValuesAreClampedBeforeTheControlsShowThem)
{
    CalloutRig r ({ seg (100, 100, 300, 100) });
    auto& record = r.rig.owner.records[0];
    record.mCreaseType = SxCreaseType::Groove;
    record.mWayup = -3;
    record.mDepth = 7.0f;
    record.mUneven = -1.0f;
    record.mWidth = 30.0f;
    r.tool.showSegmentCallout (0);
    EXPECT_EQ (record.mCreaseType, 1);
    EXPECT_EQ (record.mWayup, 0);
    EXPECT_EQ (record.mDepth, 1.0f);
    EXPECT_EQ (record.mUneven, 0.0f);
    EXPECT_EQ (record.mWidth, 1.0f);
    EXPECT_EQ (r.rig.owner.changed, std::vector<int> { 0 }) << "the owner renders what the call-out shows";
    auto* style = findNamed<SxLabelSegmentController> (*r.tool.getCalloutContent(), "bulbStyleSegment");
    ASSERT_NE (style, nullptr);
    EXPECT_EQ (style->selectedIndex, 1);

    // A record within range is left alone and reports nothing.
    r.tool.closeCallout();
    r.rig.owner.changed.clear();
    r.tool.showSegmentCallout (0);
    EXPECT_TRUE (r.rig.owner.changed.empty());
}

// The sliders hold addresses inside the records vector, and adding or erasing a record can move or
// end the fields they point to. So each way of changing the list must leave the call-out closed
// and its components freed. Starting from two creases, an addition ends at 3 and a removal at 1.
TEST (CreaseToolCallout, ChangesToTheListCloseTheCalloutFirst)
{
    struct ListChange
    {
        const char* name;
        std::function<void (CalloutRig&)> run;
        size_t countAfter;
    };
    const ListChange changes[] = {
        { "clone icon",
          [] (CalloutRig& r)
          {
              auto p = r.rig.pointer();
              const SxPoint at = r.rig.iconCentre (SxHandleIcons::clone);
              p.pressView (at);
              p.releaseView (at);
          },
          3 },
        { "close icon",
          [] (CalloutRig& r)
          {
              auto p = r.rig.pointer();
              const SxPoint at = r.rig.iconCentre (SxHandleIcons::close);
              p.pressView (at);
              p.releaseView (at);
          },
          1 },
        { "drawing a new crease",
          [] (CalloutRig& r)
          {
              auto p = r.rig.pointer();
              p.pressImage (500, 500);
              p.dragImage (560, 520);
              p.releaseImage (560, 520);
          },
          3 },
        { "addSegment", [] (CalloutRig& r) { r.tool.addSegment (SxPoint (1, 1), SxPoint (90, 90)); }, 3 },
        { "removeSegment", [] (CalloutRig& r) { r.tool.removeSegment (1); }, 1 },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        CalloutRig r ({ seg (100, 100, 300, 100), seg (100, 300, 300, 300) });
        r.tool.showSegmentCallout (0);
        // A SafePointer turns null when its component is deleted, so it shows that box and content
        // were really freed and not just hidden. Both are taken before the change, while the tool
        // can still hand them out.
        juce::Component::SafePointer<juce::Component> box (r.tool.getCalloutBox());
        juce::Component::SafePointer<juce::Component> content (r.tool.getCalloutContent());
        c.run (r);
        EXPECT_FALSE (r.tool.isCalloutOpen());
        EXPECT_EQ (box.getComponent(), nullptr);
        EXPECT_EQ (content.getComponent(), nullptr);
        EXPECT_EQ (r.popups.hidden, 1);
        EXPECT_EQ (r.rig.owner.list.size(), c.countAfter);
        EXPECT_EQ (r.rig.owner.records.size(), c.countAfter);
    }
}

// Each dismissal must free both components within the key call itself, and the tool must then be
// able to open again. The counts at the end show one hide for each show over 100 rounds.
TEST (CreaseToolCallout, DismissingFreesBoxAndContentEveryTime)
{
    CalloutRig r ({ seg (100, 100, 300, 100) });
    for (int i = 0; i < 100; ++i)
    {
        r.tool.showSegmentCallout (0);
        juce::Component::SafePointer<juce::Component> box (r.tool.getCalloutBox());
        juce::Component::SafePointer<juce::Component> content (r.tool.getCalloutContent());
        ASSERT_NE (box.getComponent(), nullptr);
        // Escape, as a user closes it.
        box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // Stops the test at the first round that fails, so no later round starts from a call-out
        // that is still open.
        ASSERT_EQ (box.getComponent(), nullptr);
        ASSERT_EQ (content.getComponent(), nullptr);
        ASSERT_FALSE (r.tool.isCalloutOpen());
    }
    EXPECT_EQ (r.popups.shown, 100);
    EXPECT_EQ (r.popups.hidden, 100);
}

// Here the controls are built into a panel that the owner supplies, without opening a popup. The
// 300 by 120 panel gets three controls, among them one row that is looked up by its name.
TEST (CreaseToolCallout, AnOwnersCompactPanelGetsTheCompactRows)
{
    SegmentOwner owner;
    CreaseOwner creaseOwner (owner);
    owner.list = { seg (0, 0, 50, 0) };
    owner.records.resize (1);
    SxCreaseTool tool ("creases", {}, {}, {}, &creaseOwner);
    SxLayoutComponent panel (0, 0);
    panel.setBounds (0, 0, 300, 120);
    tool.setCalloutContent (&panel);
    tool.buildCalloutControls (0);
    ASSERT_EQ (tool.calloutControls.size(), 3u);
    EXPECT_NE (findNamed<juce::Component> (panel, "outlineSmoothingStrengthAndWidthSlider"), nullptr);
    // An index outside the records builds nothing.
    tool.buildCalloutControls (5);
    EXPECT_TRUE (tool.calloutControls.empty());
}
