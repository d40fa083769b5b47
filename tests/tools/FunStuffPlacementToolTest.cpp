/*
 * Drives a placement tool with made-up presses, drags and releases and checks what it tells the
 * owner of its items. A test builds a FunRig, adds items to its recording owner and works out view
 * points from the items' own corners. It then sends those points to the tool and reads the item
 * fields and the calls the owner, the items and the document recorded. The records only grow
 * during a rig's life, so most table-driven tests build a new rig for each combination.
 */
#include "PlacementToolFixtures.h"
#include "effects/LayerCallback.h"
#include "tools/placement/SxFunStuffPlacementTool.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// An item that records the editor calls instead of opening anything.
class RecordingFunItem : public SxFunItem
{
public:
    // Returns the recording type, so an item made through it still passes the dynamic_cast in the
    // clone test.
    std::unique_ptr<SxFunItem> newInstance() const override { return std::make_unique<RecordingFunItem>(); }
    void showEditor() override { ++editorsShown; }
    void showEditorCallOut() override { ++callOutsShown; }

    int editorsShown = 0;
    int callOutsShown = 0;
};

// Keeps the items twice: owned holds their lifetime in the order they were added, while list holds
// raw pointers in the order the tool sees and rearranges. Tests compare list, whose last entry is
// the front item. Both must gain and lose an item together, or list would point at a destroyed
// one.
class RecordingFunOwner : public SxFunStuffPlacementToolCallback
{
public:
    struct Change
    {
        SxFunItem* item;
        SxPlacement before;
        SxPlacement after;
        // Tells the change that ends a gesture from those reported while it is still going on.
        bool final;
    };

    // The returned reference stays valid while more items are added, because the item itself lives
    // on the heap and only its pointer moves; it dies with removeItem(). Pass selected as true
    // when the first gesture should act on the item, since a press on an unselected one only picks
    // it.
    RecordingFunItem& add (SxPoint centre, SxPoint size, double orientation = 0.0, bool selected = false)
    {
        auto item = std::make_unique<RecordingFunItem>();
        item->centre = centre;
        item->size = size;
        item->orientation = orientation;
        item->isSelected = selected;
        // The placement fields were set directly, so the corners are worked out again before
        // anyone asks for a handle point.
        item->updateCorners();
        auto& added = *item;
        list.push_back (item.get());
        owned.push_back (std::move (item));
        return added;
    }

    std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) override { return list; }
    void itemChanged (SxFunStuffPlacementTool*, SxFunItem* item, SxPlacement before, FloatBox*, bool final) override
    {
        // The third value copies the item's placement as it is now, so later moves do not alter an
        // entry already recorded.
        changes.push_back ({ item, before, *item, final });
    }
    // Destroys the item, so the pointer kept in removed dangles afterwards, as does the reference
    // add() returned. Tests may check whether removed is empty, but must not follow its pointers.
    void removeItem (SxFunItem* item) override
    {
        removed.push_back (item);
        list.erase (std::remove (list.begin(), list.end(), item), list.end());
        owned.erase (std::remove_if (owned.begin(), owned.end(), [item] (auto& o) { return o.get() == item; }),
                     owned.end());
    }
    void addItem (SxFunStuffPlacementTool*, std::unique_ptr<SxFunItem> item) override
    {
        // The raw pointer has to be taken before the move on the next line, which leaves item
        // null.
        list.push_back (item.get());
        owned.push_back (std::move (item));
    }
    void itemSelected (SxFunStuffPlacementTool*, SxFunItem* item) override { selections.push_back (item); }
    void resetItem (SxFunItem* item) override { resets.push_back (item); }
    bool rendersWhileDragging() override { return true; }
    void paintOverlayExtras (SxFunStuffPlacementTool*, juce::Graphics&, SxToolDocument*) override {}

    int finalChanges() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c) { return c.final; });
    }

    std::vector<std::unique_ptr<SxFunItem>> owned;
    std::vector<SxFunItem*> list;
    std::vector<Change> changes;
    std::vector<SxFunItem*> removed, selections, resets;
};

// A document that counts its undo snapshots.
class CountingDocument : public LayerCallback
{
public:
    SxImageRgbaBytes* getPreviewImage() override { return nullptr; }
    SxImageRgbaBytes* getSourceImage() override { return nullptr; }
    void repaintDocument() override {}
    // Only the count is kept; the clone test expects one snapshot for a whole clone click.
    void pushUndoState() override { ++undoStates; }
    void setActiveTool (SxTool*) override {}
    int undoStates = 0;
};

class DocumentRenderHost : public RecordingRenderHost
{
public:
    LayerCallback* getDocumentCallback() override { return &document; }
    CountingDocument document;
};

// The tool on an 800 x 600 image shown at a zoom and pan, driven with view points.
struct FunRig
{
    // The offset is not zero, so view and image coordinates differ even at zoom 1 and a mix-up of
    // the two shows up in the results.
    explicit FunRig (float zoom = 1.0f, SxPoint offset = SxPoint (30.0f, 40.0f))
        : tool ("fun stuff", juce::Image(), juce::Image(), juce::Image())
    {
        // The tool keeps pointing at a member of this rig, so a rig must not be copied or moved
        // once built.
        tool.setCallback (&owner);
        tool.view.zoom = zoom;
        tool.view.offset = offset;
        tool.view.imageSize = SxPoint (800.0f, 600.0f);
    }

    // Rounds the view point to whole pixels first and derives the image point from the rounded
    // one, so the two agree. A point can therefore shift by up to half a pixel on each axis, which
    // at zoom 0.5 is a whole image pixel.
    SxPlacementPointer at (SxPoint v, bool shift, int touches) const
    {
        SxPlacementPointer p;
        p.view = SxPoint ((float) (int) std::lround (v.x), (float) (int) std::lround (v.y));
        p.image = tool.view.viewToImage (p.view);
        p.shift = shift;
        p.touches = touches;
        return p;
    }
    SxPoint toView (SxPoint image) const { return tool.view.imageToView (image); }
    void press (SxPoint v) { tool.press (at (v, false, 1)); }
    void dragTo (SxPoint v) { tool.drag (at (v, false, 1)); }
    // Passes no touches, since the finger is already up when the release arrives.
    void release (SxPoint v) { tool.release (at (v, false, 0)); }
    void click (SxPoint v)
    {
        press (v);
        release (v);
    }
    // Sends evenly spaced drags, the last one exactly at the end point, so the release adds no
    // movement of its own. With five steps, a stroke of 100 by 60 goes by 20 by 12 each time.
    void stroke (SxPoint from, SxPoint to, int steps = 5)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
        {
            const float t = (float) i / (float) steps;
            dragTo (SxPoint (from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        release (to);
    }

    DocumentRenderHost host;
    RecordingFunOwner owner;
    // Declared last, so it is destroyed first, while the owner and the items it points at still
    // exist.
    SxFunStuffPlacementTool tool;
};

// The tables fill this by position, so { true, false, true, true } means clone, lock and reset
// without edit. Changing the order of the fields would silently change the meaning of each table
// row.
struct FunFlags
{
    bool clone, edit, lock, reset;
};

void setFunFlags (SxFunItem& item, const FunFlags& f)
{
    // There is no flag for close: each item set up here has that button, and the expected offsets
    // count on it.
    item.hasCloseButton = true;
    item.hasCloneButton = f.clone;
    item.hasEditButton = f.edit;
    item.hasLockButton = f.lock;
    item.hasResetButton = f.reset;
}

// The top edge's middle in the view and its direction from corner 0 to corner 2, worked out from
// the item's own corners; outward points away from the centre.
struct FunTopEdge
{
    SxPoint middle, along, outward, bottomMiddle, bottomOutward;

    // Both distances are view pixels, because along and outward have length one. For example, on
    // (34, 6) lies 34 pixels from the middle towards corner 2 and 6 pixels outside the edge.
    SxPoint on (float t, float out = 0.0f) const
    {
        return { middle.x + along.x * t + outward.x * out, middle.y + along.y * t + outward.y * out };
    }
};

// Divides by the length, so the two points behind d must differ; an item without width or height
// would break this.
SxPoint funUnit (SxPoint d)
{
    const float l = std::sqrt (d.x * d.x + d.y * d.y);
    return { d.x / l, d.y / l };
}

// Handles 0 and 2 end the top edge, 1 and 3 the bottom one. The outward directions run from the
// centre to the edge middles, so they hold for any turn without working with the angle. Take the
// result before a click, as the click may destroy the item.
FunTopEdge topEdgeOf (const FunRig& rig, SxFunItem& item)
{
    item.updateCorners();
    const SxPoint v0 = rig.toView (item.getHandlePoint (0)), v1 = rig.toView (item.getHandlePoint (1)),
                  v2 = rig.toView (item.getHandlePoint (2)), v3 = rig.toView (item.getHandlePoint (3)),
                  k = rig.toView (item.centre);
    FunTopEdge e;
    e.middle = SxPoint ((v0.x + v2.x) / 2.0f, (v0.y + v2.y) / 2.0f);
    e.along = funUnit (SxPoint (v2.x - v0.x, v2.y - v0.y));
    e.outward = funUnit (SxPoint (e.middle.x - k.x, e.middle.y - k.y));
    e.bottomMiddle = SxPoint ((v1.x + v3.x) / 2.0f, (v1.y + v3.y) / 2.0f);
    e.bottomOutward = funUnit (SxPoint (e.bottomMiddle.x - k.x, e.bottomMiddle.y - k.y));
    return e;
}

// What a click did, read from the owner and the item.
struct FunOutcome
{
    bool closed = false, editorCallOut = false, cloned = false, lockToggled = false, reset = false;
};

// Needs a rig and an item that have not been clicked before: closing, resetting and the call-out
// are read from running records, not from differences. Only the lock state and the item count are
// compared with their values before the click.
FunOutcome clickAndSee (FunRig& rig, RecordingFunItem& item, SxPoint where)
{
    const bool lockedBefore = item.isCurrentlyLocked;
    const size_t countBefore = rig.owner.list.size();
    rig.click (where);
    FunOutcome o;
    o.closed = ! rig.owner.removed.empty();
    if (o.closed)
        return o; // the item is gone
    o.editorCallOut = item.callOutsShown > 0;
    o.cloned = rig.owner.list.size() > countBefore;
    o.lockToggled = item.isCurrentlyLocked != lockedBefore;
    o.reset = ! rig.owner.resets.empty();
    return o;
}

// Puts the flags that are set into one string in a fixed order, so a single comparison covers all
// five and a failure names the buttons that acted.
juce::String describeOutcome (const FunOutcome& o)
{
    return juce::String (o.closed ? "closed " : "") + (o.editorCallOut ? "edited " : "") + (o.cloned ? "cloned " : "") +
           (o.lockToggled ? "lock " : "") + (o.reset ? "reset " : "");
}
} // namespace

TEST (FunStuffPlacementTool, ButtonsSitWhereTheirFlagsPutThemAndActThere)
{
    // Offsets along the top edge, view pixels, of close, edit-or-lock and clone.
    struct Case
    {
        const char* name;
        FunFlags flags;
        float close, one, two;
    };
    // Neighbouring buttons are 34 pixels apart, so two sit at -17 and 17 and three at -34, 0 and
    // 34. Edit and lock share one place, which is why "close, edit and lock" is laid out as two
    // buttons and "all" as three. The offset of a button the row does not have is a filler that is
    // never read.
    const Case cases[] = {
        { "close alone", { false, false, false, true }, 0.0f, 0.0f, 0.0f },
        { "close and clone", { true, false, false, false }, -17.0f, 0.0f, 17.0f },
        { "close and edit", { false, true, false, true }, 17.0f, -17.0f, 0.0f },
        { "close and lock", { false, false, true, false }, 17.0f, -17.0f, 0.0f },
        { "close, edit and lock", { false, true, true, true }, 17.0f, -17.0f, 0.0f },
        { "close, clone and edit", { true, true, false, false }, 0.0f, -34.0f, 34.0f },
        { "close, clone and lock", { true, false, true, true }, 0.0f, -34.0f, 34.0f },
        { "all", { true, true, true, true }, 0.0f, -34.0f, 34.0f },
    };
    for (const auto& c : cases)
        for (double turn : { 0.6, -2.3 })
            for (const char* button : { "close", "one", "two", "reset" })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", turned " << turn << ", " << button);
                const bool hasOne = c.flags.edit || c.flags.lock;
                const std::string b = button;
                // A button whose flag is off has no place to check, so the combination is left
                // out.
                if ((b == "one" && ! hasOne) || (b == "two" && ! c.flags.clone) || (b == "reset" && ! c.flags.reset))
                    continue;
                FunRig rig (1.5f);
                auto& item = rig.owner.add (SxPoint (400, 300), SxPoint (180, 120), turn, true);
                setFunFlags (item, c.flags);
                const auto edge = topEdgeOf (rig, item);
                const SxPoint expected = b == "close" ? edge.on (c.close)
                                         : b == "one" ? edge.on (c.one)
                                         : b == "two" ? edge.on (c.two)
                                                      : edge.bottomMiddle;
                // The tool numbers the reset button 4, not 3, so this cannot simply be the
                // position in the list of names.
                const int which = b == "close" ? 0 : b == "one" ? 1 : b == "two" ? 2 : 4;
                // Has to come before the click, because clicking close destroys the item.
                const SxPoint got = rig.tool.getItemButtonPosition (&item, 34.0f, which);
                EXPECT_NEAR (got.x, expected.x, 1e-3f);
                EXPECT_NEAR (got.y, expected.y, 1e-3f);

                // Clicks where the test's own geometry puts the button, not where the tool says it
                // is, so drawing position and hit test are each held to the same independent
                // value.
                const auto o = clickAndSee (rig, item, expected);
                FunOutcome want;
                want.closed = b == "close";
                // Where the lock and the edit button share a place, the lock is drawn and taken.
                want.lockToggled = b == "one" && c.flags.lock;
                want.editorCallOut = b == "one" && ! c.flags.lock;
                want.cloned = b == "two";
                want.reset = b == "reset";
                EXPECT_EQ (describeOutcome (o), describeOutcome (want));
            }
}

TEST (FunStuffPlacementTool, ShortTopEdgesShowAndTakeOnlyCloseAndReset)
{
    // At zoom 1.5 a top edge of 72 image pixels is 108 on screen, 74 is 111.
    struct Case
    {
        const char* name;
        // In image pixels. The two widths pin the limit to somewhere above 108 and at most 111
        // view pixels.
        float width;
        bool roomy;
    };
    const Case cases[] = { { "short", 72.0f, false }, { "roomy", 74.0f, true } };
    // Each item here has clone plus either edit or lock, which gives the three-button layout. Even
    // on the short edge, 34 is less than half of 108, so the outer spots still lie beside the edge
    // and not past a corner.
    const std::vector<std::pair<const char*, float>> spots = { { "close", 0.0f }, { "one", -34.0f }, { "two", 34.0f } };
    for (const auto& c : cases)
        for (auto spot : spots)
            for (bool lock : { false, true })
            {
                SCOPED_TRACE (testing::Message() << c.name << " " << spot.first << " lock " << lock);
                FunRig rig (1.5f);
                auto& item = rig.owner.add (SxPoint (400, 300), SxPoint (c.width, 120), 0.9, true);
                setFunFlags (item, { true, ! lock, lock, true });
                const auto edge = topEdgeOf (rig, item);

                // Shown: some ink a few pixels outside the edge, where only a button can draw.
                juce::Image overlay (juce::Image::ARGB, 1400, 1100, true);
                {
                    // The inner block ends the drawing context before any pixel of the overlay is
                    // read.
                    juce::Graphics g (overlay);
                    rig.tool.paintOverlay (g, FloatBox (0.0f, 0.0f, 799.0f, 599.0f));
                }
                const SxPoint probe = edge.on (spot.second, 6.0f);
                const bool shown = overlay.getPixelAt ((int) probe.x, (int) probe.y).getAlpha() > 0;
                const SxPoint resetProbe (edge.bottomMiddle.x + edge.bottomOutward.x * 6.0f,
                                          edge.bottomMiddle.y + edge.bottomOutward.y * 6.0f);
                // Reset sits on the bottom edge and must be drawn for both widths.
                EXPECT_GT (overlay.getPixelAt ((int) resetProbe.x, (int) resetProbe.y).getAlpha(), 0);

                // Three pixels outside the edge is more than rounding to whole pixels can undo, so
                // the click lands off the item's body and only a button can answer it.
                const auto o = clickAndSee (rig, item, edge.on (spot.second, 3.0f));
                const bool isClose = std::string (spot.first) == "close";
                if (c.roomy || isClose)
                {
                    EXPECT_TRUE (shown);
                    // Any button's effect will do here; which button acts at which place is
                    // settled by the test before this one.
                    EXPECT_TRUE (o.closed || o.editorCallOut || o.cloned || o.lockToggled) << describeOutcome (o);
                }
                else
                {
                    EXPECT_FALSE (shown);
                    EXPECT_EQ (describeOutcome (o), "");
                }
            }
    // The short item's reset still works.
    FunRig rig (1.5f);
    auto& item = rig.owner.add (SxPoint (400, 300), SxPoint (72, 120), 0.9, true);
    setFunFlags (item, { true, true, false, true });
    EXPECT_TRUE (clickAndSee (rig, item, topEdgeOf (rig, item).bottomMiddle).reset);
}

TEST (FunStuffPlacementTool, LockedItemsKeepTheirShapeButTheirOtherButtonsWork)
{
    // Each gesture runs once unlocked, where it must work, and once locked, where only the
    // unblocked ones may. Running it unlocked proves that the gesture really hits its target, so a
    // failure to act when locked means something.
    struct Gesture
    {
        const char* name;
        bool blockedWhenLocked;
        // Copied into the tool before the gesture; the corner resize and the turn run with it off,
        // the others with it on.
        bool centreResize;
        FunFlags flags;
        // Acts on the selected item and says whether it did what the gesture does.
        std::function<bool (FunRig&, RecordingFunItem&)> act;
    };
    // Compares exactly on purpose: a blocked gesture must leave each value untouched, so even a
    // tiny difference counts as a change.
    const auto sameShape = [] (const SxPlacement& a, const SxFunItem& b)
    {
        return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.size.x == b.size.x && a.size.y == b.size.y &&
               a.orientation == b.orientation;
    };
    const std::vector<Gesture> gestures = {
        { "move",
          true,
          true,
          { true, true, false, true },
          [&] (FunRig& rig, RecordingFunItem& item)
          {
              const SxPlacement before = item;
              const SxPoint k = rig.toView (item.centre);
              // Starts a little off the centre, inside the body and away from the edges with their
              // buttons and handles.
              rig.stroke (SxPoint (k.x + 10, k.y + 5), SxPoint (k.x + 70, k.y + 45));
              return ! sameShape (before, item);
          } },
        { "scale",
          true,
          true,
          { true, true, false, true },
          [&] (FunRig& rig, RecordingFunItem& item)
          {
              const SxPlacement before = item;
              const SxPoint k = rig.toView (item.centre), c = rig.toView (item.getHandlePoint (3));
              // Pulls corner 3 straight away from the centre to 1.4 times its distance.
              rig.stroke (c, SxPoint (k.x + (c.x - k.x) * 1.4f, k.y + (c.y - k.y) * 1.4f));
              return ! sameShape (before, item);
          } },
        { "resize a corner",
          true,
          false,
          { true, true, false, true },
          [&] (FunRig& rig, RecordingFunItem& item)
          {
              const SxPlacement before = item;
              const SxPoint c = rig.toView (item.getHandlePoint (3));
              rig.stroke (c, SxPoint (c.x + 40, c.y + 30));
              return ! sameShape (before, item);
          } },
        { "turn",
          true,
          false,
          { true, true, false, true },
          [&] (FunRig& rig, RecordingFunItem& item)
          {
              const SxPlacement before = item;
              const SxPoint k = rig.toView (item.centre);
              // The turn handle is pressed 25 view pixels beyond the bottom edge, whatever the
              // zoom. Here that is 1.25 * 140 * 0.5 + 25 = 112.5 pixels from the centre.
              const float d = rig.tool.view.zoom * item.size.y * 0.5f + 25.0f;
              // Sine goes with x and cosine with y, so an unturned item has its handle straight
              // below the centre. At 0.35 radians the handle is about 38.6 to the right and 105.7
              // down.
              const SxPoint h (k.x + (float) std::sin (item.orientation) * d,
                               k.y + (float) std::cos (item.orientation) * d);
              rig.stroke (h, SxPoint (k.x + d, k.y));
              return ! sameShape (before, item);
          } },
        { "reset",
          true,
          true,
          { true, true, false, true },
          [] (FunRig& rig, RecordingFunItem& item)
          { return clickAndSee (rig, item, topEdgeOf (rig, item).bottomMiddle).reset; } },
        { "close",
          false,
          true,
          { true, true, false, true },
          [] (FunRig& rig, RecordingFunItem& item)
          { return clickAndSee (rig, item, topEdgeOf (rig, item).on (0)).closed; } },
        { "edit",
          false,
          true,
          { true, true, false, true },
          [] (FunRig& rig, RecordingFunItem& item)
          { return clickAndSee (rig, item, topEdgeOf (rig, item).on (-34)).editorCallOut; } },
        { "clone",
          false,
          true,
          { true, true, false, true },
          [] (FunRig& rig, RecordingFunItem& item)
          { return clickAndSee (rig, item, topEdgeOf (rig, item).on (34)).cloned; } },
        { "lock",
          false,
          true,
          { true, false, true, true },
          [] (FunRig& rig, RecordingFunItem& item)
          { return clickAndSee (rig, item, topEdgeOf (rig, item).on (-34)).lockToggled; } },
    };
    for (const auto& gesture : gestures)
        for (bool locked : { false, true })
        {
            SCOPED_TRACE (testing::Message() << gesture.name << (locked ? " locked" : " unlocked"));
            FunRig rig (1.25f);
            rig.tool.centreResize = gesture.centreResize;
            auto& item = rig.owner.add (SxPoint (380, 280), SxPoint (200, 140), 0.35, true);
            setFunFlags (item, gesture.flags);
            item.isCurrentlyLocked = locked;
            // Expects true except for a blocked gesture on a locked item: a locked move gives
            // false, a locked close true. The lock button itself must work when locked, or an item
            // could never be unlocked by it.
            EXPECT_EQ (gesture.act (rig, item), ! (locked && gesture.blockedWhenLocked));
        }
}

TEST (FunStuffPlacementTool, PicksPreferUnlockedItemsAndDoNotDragInTheSameGesture)
{
    FunRig rig;
    // This item covers x from 200 to 400 and the next one 280 to 480. So 340 lies in both, 460
    // only in the locked one, and 700 in neither.
    auto& below = rig.owner.add (SxPoint (300, 300), SxPoint (200, 200));
    auto& lockedOnTop = rig.owner.add (SxPoint (380, 300), SxPoint (200, 200));
    lockedOnTop.isCurrentlyLocked = true;

    // Where both lie, the unlocked one below is picked; the press does not move it.
    const SxPoint overlap = rig.toView (SxPoint (340, 300));
    rig.stroke (overlap, SxPoint (overlap.x + 60, overlap.y + 40));
    EXPECT_TRUE (below.isSelected);
    EXPECT_FALSE (lockedOnTop.isSelected);
    EXPECT_EQ (rig.tool.currentItem, &below);
    EXPECT_EQ (below.centre.x, 300.0f);
    EXPECT_EQ (below.centre.y, 300.0f);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE (rig.owner.selections.empty());
    EXPECT_EQ (rig.owner.selections.back(), &below);

    // Where only the locked one lies, it is picked.
    rig.click (rig.toView (SxPoint (460, 300)));
    EXPECT_TRUE (lockedOnTop.isSelected);
    EXPECT_FALSE (below.isSelected);

    // Empty space selects nothing.
    rig.click (rig.toView (SxPoint (700, 550)));
    EXPECT_FALSE (lockedOnTop.isSelected || below.isSelected);
    EXPECT_EQ (rig.tool.currentItem, nullptr);
    EXPECT_EQ (rig.owner.selections.back(), nullptr);
    // Without raising on select, picking never reorders.
    EXPECT_EQ (rig.owner.list, (std::vector<SxFunItem*> { &below, &lockedOnTop }));
}

TEST (FunStuffPlacementTool, ClickingASelectedItemOpensItsEditorAndDraggingMovesIt)
{
    FunRig rig (2.0f);
    auto& item = rig.owner.add (SxPoint (300, 200), SxPoint (120, 80), 0.3, true);
    const SxPoint k = rig.toView (item.centre);

    // The item starts selected, so this click opens the full editor, not the call-out that the
    // edit button opens.
    rig.click (SxPoint (k.x + 20, k.y + 10));
    EXPECT_EQ (item.editorsShown, 1);
    EXPECT_EQ (rig.owner.finalChanges(), 0);
    EXPECT_EQ (item.centre.x, 300.0f);

    // A wobble of a few pixels that comes back is still a click.
    rig.press (SxPoint (k.x + 20, k.y + 10));
    rig.dragTo (SxPoint (k.x + 22, k.y + 11));
    rig.release (SxPoint (k.x + 20, k.y + 10));
    EXPECT_EQ (item.editorsShown, 2);

    const SxPoint start = item.centre;
    // 100 by 60 view pixels at zoom 2 are 50 by 30 image pixels, the shift checked below.
    rig.stroke (SxPoint (k.x + 20, k.y + 10), SxPoint (k.x + 120, k.y + 70));
    EXPECT_EQ (item.editorsShown, 2);
    EXPECT_NEAR (item.centre.x, start.x + 50.0f, 0.01f);
    EXPECT_NEAR (item.centre.y, start.y + 30.0f, 0.01f);
    // The stroke sends five drags, yet only its end may count as final.
    ASSERT_EQ (rig.owner.finalChanges(), 1);
    const auto& last = rig.owner.changes.back();
    EXPECT_TRUE (last.final);
    // The placement before the change is the one from the start of the gesture, not from the
    // previous drag step.
    EXPECT_EQ (last.before.centre.x, start.x);
    EXPECT_EQ (last.before.centre.y, start.y);
}

TEST (FunStuffPlacementTool, ClonesLandThirtyImagePixelsAwaySelectedAndLast)
{
    // Thirty image pixels are 15 view pixels at zoom 0.5 and 60 at zoom 2, so a shift measured on
    // screen would fail at one of them.
    for (float zoom : { 0.5f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        FunRig rig (zoom);
        // At zoom 0.5 the top edge is 150 view pixels long, still enough for the clone button to
        // be offered.
        auto& first = rig.owner.add (SxPoint (200, 150), SxPoint (300, 200), 0.4, true);
        auto& other = rig.owner.add (SxPoint (600, 400), SxPoint (100, 100));
        setFunFlags (first, { true, true, false, false });
        // Locking the source checks two things at once: cloning still works, and the clone takes
        // over the lock.
        first.isCurrentlyLocked = true;
        const auto edge = topEdgeOf (rig, first);
        rig.click (edge.on (34.0f));

        // The checks below index up to list[2], so the test must stop if no clone was added.
        ASSERT_EQ (rig.owner.list.size(), 3u);
        EXPECT_EQ (rig.owner.list[0], &first);
        EXPECT_EQ (rig.owner.list[1], &other);
        auto* clone = rig.owner.list[2];
        EXPECT_NE (dynamic_cast<RecordingFunItem*> (clone), nullptr);
        EXPECT_FLOAT_EQ (clone->centre.x, 230.0f);
        EXPECT_FLOAT_EQ (clone->centre.y, 180.0f);
        EXPECT_EQ (clone->size.x, 300.0f);
        EXPECT_EQ (clone->orientation, first.orientation);
        EXPECT_TRUE (clone->isCurrentlyLocked);
        EXPECT_TRUE (clone->isSelected);
        EXPECT_FALSE (first.isSelected);
        EXPECT_EQ (rig.tool.currentItem, clone);
        EXPECT_EQ (rig.owner.selections.back(), clone);
        ASSERT_EQ (rig.owner.finalChanges(), 1);
        EXPECT_EQ (rig.owner.changes.back().item, clone);
        EXPECT_EQ (rig.host.document.undoStates, 1);
    }
}

TEST (FunStuffPlacementTool, MovesThatTakeTheCentreOffThePictureAreRefused)
{
    // Drag deltas in image pixels for an item centred at (400, 300) on 800 x 600.
    struct Case
    {
        const char* name;
        SxPoint delta, expectedCentre;
    };
    // A centre at 0 is refused and one at 800 is accepted, so the left and top borders are outside
    // the allowed range and the right one is inside. A refused move leaves the centre where it
    // was. Only a point past the bottom is tried, so the table says nothing about a centre at
    // exactly 600.
    const Case cases[] = {
        { "inside", { -350, 250 }, { 50, 550 } },
        { "onto the left edge", { -400, 0 }, { 400, 300 } },
        { "past the right edge", { 401, 0 }, { 400, 300 } },
        { "onto the right edge", { 400, 0 }, { 800, 300 } },
        { "onto the top edge", { 0, -300 }, { 400, 300 } },
        { "past the bottom edge", { 0, 320 }, { 400, 300 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FunRig rig (0.5f);
        auto& item = rig.owner.add (SxPoint (400, 300), SxPoint (160, 120), 0.2, true);
        const SxPoint from = rig.toView (SxPoint (410, 310));
        rig.press (from);
        // Goes to the target in one drag, not with stroke(). Steps on the way would be inside the
        // picture and accepted: for a delta of 401, the first of five would already move the
        // centre to about 480 and spoil the expected 400.
        rig.dragTo (rig.toView (SxPoint (410 + c.delta.x, 310 + c.delta.y)));
        EXPECT_NEAR (item.centre.x, c.expectedCentre.x, 0.01f);
        EXPECT_NEAR (item.centre.y, c.expectedCentre.y, 0.01f);
        rig.release (rig.toView (SxPoint (410 + c.delta.x, 310 + c.delta.y)));
    }
}

TEST (FunStuffPlacementTool, BringToFrontAndSendToBackMoveTheCurrentItem)
{
    FunRig rig;
    // The items are 80 wide and 200 apart, so a click on one centre can hit only that item.
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (80, 80));
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (80, 80));
    auto& c = rig.owner.add (SxPoint (500, 100), SxPoint (80, 80));
    using List = std::vector<SxFunItem*>;

    rig.tool.selectItem (&b);
    EXPECT_EQ (rig.tool.currentIndex, 1);
    rig.tool.bringToFront();
    // Only the current item changes place; the other two keep their order. The list goes from a,
    // b, c to a, c, b, then to b, a, c and back to a, c, b, with currentIndex following b.
    EXPECT_EQ (rig.owner.list, (List { &a, &c, &b }));
    EXPECT_EQ (rig.tool.currentIndex, 2);
    rig.tool.sendToBack();
    EXPECT_EQ (rig.owner.list, (List { &b, &a, &c }));
    EXPECT_EQ (rig.tool.currentIndex, 0);
    rig.tool.bringToFront();
    EXPECT_EQ (rig.owner.list, (List { &a, &c, &b }));

    // With nothing current, nothing moves.
    rig.tool.selectItem (nullptr);
    EXPECT_EQ (rig.tool.currentIndex, -1);
    rig.tool.sendToBack();
    rig.tool.bringToFront();
    EXPECT_EQ (rig.owner.list, (List { &a, &c, &b }));

    // Raising on select brings a picked item to the top and reports it from there.
    rig.tool.setRaiseOnSelect (true);
    rig.click (rig.toView (a.centre));
    EXPECT_EQ (rig.owner.list, (List { &c, &b, &a }));
    EXPECT_EQ (rig.owner.selections.back(), &a);
    EXPECT_EQ (rig.tool.currentIndex, 2);
}

TEST (FunStuffPlacementTool, ActivationReportsTheSelectedItemOrSelectsTheFirst)
{
    FunRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (80, 80));
    // Selected but not first, so the report below cannot come from falling back to the first item.
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (80, 80), 0.0, true);
    rig.tool.setActive (true);
    ASSERT_EQ (rig.owner.selections.size(), 1u);
    EXPECT_EQ (rig.owner.selections.back(), &b);
    rig.tool.setActive (false);

    // With no item selected, the next activation has to choose one itself.
    b.isSelected = false;
    rig.tool.setActive (true);
    EXPECT_TRUE (a.isSelected);
    EXPECT_EQ (rig.owner.selections.back(), &a);
    rig.tool.setActive (false);

    // Without a callback the tool sees no items and does nothing.
    SxFunStuffPlacementTool lonely ("lonely", juce::Image(), juce::Image(), juce::Image());
    lonely.setActive (true);
    // There is nothing to compare here; the check is that these calls return normally with no
    // items to work on.
    lonely.press (rig.at (SxPoint (100, 100), false, 1));
    lonely.release (rig.at (SxPoint (100, 100), false, 0));
    lonely.setActive (false);
}

TEST (FunStuffPlacementTool, PaintingMakesTheLastSelectedItemCurrent)
{
    FunRig rig;
    auto& a = rig.owner.add (SxPoint (100, 100), SxPoint (80, 80));
    auto& b = rig.owner.add (SxPoint (300, 100), SxPoint (80, 80));
    rig.owner.add (SxPoint (500, 100), SxPoint (80, 80));
    // Painting is what brings currentIndex in line with the flags, which the tests below set
    // directly without telling the tool.
    const auto paint = [&rig]
    {
        juce::Image overlay (juce::Image::ARGB, 900, 700, true);
        juce::Graphics g (overlay);
        rig.tool.paintOverlay (g, FloatBox (0.0f, 0.0f, 799.0f, 599.0f));
    };

    struct Case
    {
        const char* what;
        bool aSelected, bSelected;
        int current;
    };
    const Case cases[] = {
        { "one selected", false, true, 1 },
        { "two selected: the last", true, true, 1 },
        { "none selected: the first", false, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the result of the previous case, so the index checked below must come from this
        // paint.
        rig.tool.currentIndex = -1;
        a.isSelected = c.aSelected;
        b.isSelected = c.bSelected;
        paint();
        EXPECT_EQ (rig.tool.currentIndex, c.current);
    }

    // The z-order operations then act on the item the overlay showed as selected.
    a.isSelected = false;
    // The last case left index 0 current, so the paint has to come before bringToFront() for b to
    // be the item that moves.
    b.isSelected = true;
    paint();
    rig.tool.bringToFront();
    EXPECT_EQ (rig.owner.list.back(), &b);
}
