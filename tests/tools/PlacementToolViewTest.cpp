/*
 * Runs whole gestures through a view harness, so hit testing, zoom and pan all take part. Most
 * checks sit in a table of named scenarios, and each one is run on a fresh rig at every zoom. A
 * scenario adds placements to the recording owner, starts the tool, strokes in view coordinates
 * and then compares the placements in image coordinates. Separate tests cover the rendered and
 * repainted areas of each drag step and the drawn overlay.
 */
#include "PlacementToolFixtures.h"
#include "support/ToolHarness.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

// The placement tool on a real image view, driven by synthetic pointer and key events at zoom
// 0.5, 1 and 2 with the picture panned: what the pointer does to the owner's placements, and
// what the view is asked to render or repaint on the way.
namespace
{
using tw::test::ToolHarness;
using tw::test::ToolPointer;

// Tool, owner and timers are wired together here, but the tool is not yet active. Add the
// placements first and then call start, otherwise the frame is built without them.
struct ViewRig
{
    explicit ViewRig (float zoom)
        : harness (800, 600, 900, 700)
        , tool ("placement", {}, {}, {})
    {
        harness.setZoomAndPan (zoom, 20.0f, 30.0f);
        tool.owner = &owner;
        tool.timerDriver = &timers;
    }
    // Detaches the tool from the view while all members still exist. The tool is declared last and
    // so is destroyed before the harness.
    ~ViewRig() { harness.activate (nullptr); }

    // Activates once the owner's placements are in place (activation rebuilds the frame).
    void start() { harness.activate (&tool); }

    juce::Point<float> v (SxPoint image) const { return harness.toView (image.x, image.y); }
    static ToolPointer with (juce::ModifierKeys mods)
    {
        ToolPointer p;
        p.modifiers = mods;
        return p;
    }
    // Sends steps + 1 evenly spaced points including both ends: 40 pixels in 4 steps visits 0, 10,
    // 20, 30 and 40. The steps must be above zero, since they divide.
    void stroke (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 4)
    {
        std::vector<juce::Point<float>> path;
        for (int i = 0; i <= steps; ++i)
            path.push_back (from + (to - from) * ((float) i / (float) steps));
        harness.stroke (path, with (mods));
    }

    ToolHarness harness;
    RecordingPlacementOwner owner;
    SteppedPlacementTimers timers;
    SxPlacementTool tool;
};

// Turns p about the centre and scales its distance from it. View y grows downwards, so a positive
// angle looks clockwise, while a placement's orientation counts the other way. That is why the
// scenarios pass -0.5 or expect the opposite sign.
juce::Point<float> turnedInView (juce::Point<float> p, juce::Point<float> centre, double angle, float scale)
{
    const double c = std::cos (angle), s = std::sin (angle);
    const double dx = (p.x - centre.x) * scale, dy = (p.y - centre.y) * scale;
    return { (float) (centre.x + dx * c - dy * s), (float) (centre.y + dx * s + dy * c) };
}

const auto shiftKey = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto ctrlKey = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

// The run function receives a rig that has not been started, so it adds its own placements and
// calls start itself.
struct Scenario
{
    const char* name;
    std::function<void (ViewRig&, float zoom)> run;
};

const Scenario scenarios[] = {
    { "a first press selects and does not drag; the next one moves",
      [] (ViewRig& r, float zoom)
      {
          // Added without the selected flag, so the first stroke is used up by selecting and only
          // the second one moves.
          auto& p = r.owner.add ({ 200, 150 }, { 160, 100 });
          r.start();
          const auto at = r.v ({ 230, 170 });
          r.stroke (at, at + juce::Point<float> (40, 0));
          EXPECT_TRUE (p.isSelected);
          EXPECT_EQ (p.centre.x, 200.0f);
          r.stroke (at, at + juce::Point<float> (40, 0));
          // A drag of 40 view pixels is 80 image pixels at zoom 0.5 and 20 at zoom 2. The
          // tolerance is half a view pixel.
          EXPECT_NEAR (p.centre.x, 200.0f + 40.0f / zoom, 0.5f / zoom);
      } },
    { "a press near the centre of a small placement moves it",
      [] (ViewRig& r, float zoom)
      {
          // Dividing by the zoom keeps the placement 16 view pixels wide at every zoom, so its
          // corners are only 8 pixels from the centre each way and close to the press. The
          // unchanged width below shows that the drag moved it and did not resize it.
          auto& p = r.owner.add ({ 200, 150 }, { 16.0f / zoom, 16.0f / zoom }, 0.0, true);
          r.start();
          const auto at = r.v (p.centre) + juce::Point<float> (4, 3);
          r.stroke (at, at + juce::Point<float> (60, 0));
          EXPECT_NEAR (p.centre.x, 200.0f + 60.0f / zoom, 1.0f / zoom);
          EXPECT_NEAR (p.size.x, 16.0f / zoom, 1e-4);
      } },
    { "a corner quarter turn turns a quarter; with Shift the size is kept",
      [] (ViewRig& r, float)
      {
          auto& a = r.owner.add ({ 180, 150 }, { 120, 80 }, 0.0, true);
          r.start();
          for (bool shift : { false, true })
          {
              // Undoes the previous pass. The fields are written directly, so the corners must be
              // updated before corner3 is read for the path.
              a.orientation = 0.0;
              a.size = SxPoint (120, 80);
              a.updateCorners();
              const auto k = r.v (a.centre), from = r.v (a.corner3);
              std::vector<juce::Point<float>> path;
              for (int i = 0; i <= 12; ++i)
                  path.push_back (
                      turnedInView (from, k, -1.5707963267948966 * i / 12.0, 1.0f + 0.4f * (float) i / 12.0f));
              r.harness.stroke (path, ViewRig::with (shift ? shiftKey : juce::ModifierKeys()));
              EXPECT_NEAR (a.orientation, 1.5707963267948966, 0.03) << "shift " << shift;
              // The path ends 1.4 times as far from the centre, so the width becomes 120 * 1.4 =
              // 168. With Shift the distance is ignored and 120 must hold exactly.
              EXPECT_NEAR (a.size.x, shift ? 120.0f : 168.0f, shift ? 0.0f : 3.0f) << "shift " << shift;
          }
      } },
    { "shrinking stops at three times the view reach",
      [] (ViewRig& r, float zoom)
      {
          auto& p = r.owner.add ({ 200, 150 }, { 200, 120 }, 0.0, true);
          r.start();
          // The path runs from the corner to 3 percent of its distance from the centre, far below
          // the smallest size allowed.
          const auto k = r.v (p.centre), c2 = r.v (p.corner2);
          std::vector<juce::Point<float>> path;
          for (int i = 0; i <= 60; ++i)
              path.push_back (k + (c2 - k) * (1.0f - 0.97f * (float) i / 60.0f));
          r.harness.stroke (path);
          // The reach is cut to a whole number before it is tripled. Zoom 0.5 gives 3 * 30 = 90,
          // zoom 1 gives 45, and zoom 2 gives 3 * 7 = 21, since 7.5 is cut to 7.
          const float minSide = (float) (3 * (int) (15.0f / zoom));
          EXPECT_GE (std::max (p.size.x, p.size.y), minSide);
          EXPECT_LT (std::max (p.size.x, p.size.y), minSide * 1.2f);
      } },
    { "edge drags obey the owner's minimum size",
      [] (ViewRig& r, float zoom)
      {
          r.owner.minimumSize = SxPoint (70, 40);
          auto& p = r.owner.add ({ 200, 150 }, { 200, 120 }, 0.0, true);
          r.start();
          const auto right = r.v (p.getHandlePoint (7));
          // Multiplying by the zoom makes this 400 image pixels, twice the width, so the pointer
          // goes well past the opposite edge and the size must still stop at the minimum.
          r.stroke (right, right - juce::Point<float> (400.0f * zoom, 0));
          EXPECT_EQ (p.size.x, 70.0f);
          // Read after the first drag, because narrowing the placement may have moved this handle.
          const auto bottom = r.v (p.getHandlePoint (5));
          r.stroke (bottom, bottom - juce::Point<float> (0, 300.0f * zoom));
          EXPECT_EQ (p.size.y, 40.0f);
      } },
    { "Ctrl-press toggles group members",
      [] (ViewRig& r, float)
      {
          auto& a = r.owner.add ({ 100, 100 }, { 60, 60 }, 0.0, true);
          auto& b = r.owner.add ({ 250, 100 }, { 60, 60 }, 0.0, true);
          auto& c = r.owner.add ({ 330, 250 }, { 60, 60 });
          r.start();
          // The press lands on b, which is already in the group, so it leaves. The next click
          // lands on c, which joins without being moved.
          r.harness.click (r.v ({ 255, 105 }), ViewRig::with (ctrlKey));
          EXPECT_TRUE (a.isSelected);
          EXPECT_FALSE (b.isSelected);
          r.harness.click (r.v ({ 335, 255 }), ViewRig::with (ctrlKey));
          EXPECT_TRUE (a.isSelected && c.isSelected);
          EXPECT_EQ (c.centre.x, 330.0f);
      } },
    { "a group corner drag scales and turns the members about the frame",
      [] (ViewRig& r, float)
      {
          auto& a = r.owner.add ({ 120, 110 }, { 80, 40 }, 0.2, true);
          auto& b = r.owner.add ({ 260, 220 }, { 50, 70 }, 0.0, true);
          r.start();
          const SxPlacement frame0 = r.tool.selectionFrame;
          // p is a copy that imageToUnit overwrites, so the placement passed in stays as it is.
          // The result is the point's position relative to the frame.
          const auto unitOf = [] (const SxTransform& frame, SxPoint p)
          {
              frame.imageToUnit (p.x, p.y);
              return p;
          };
          // Taken before the stroke. A member that follows the frame keeps these coordinates
          // however the frame is turned or scaled.
          const SxPoint ua = unitOf (frame0, a.centre), ub = unitOf (frame0, b.centre);
          const auto k = r.v (frame0.centre), from = r.v (frame0.corner3);
          std::vector<juce::Point<float>> path;
          for (int i = 0; i <= 10; ++i)
              path.push_back (turnedInView (from, k, 0.5 * i / 10.0, 1.0f + 0.25f * (float) i / 10.0f));
          r.harness.stroke (path);
          const auto& f = r.tool.selectionFrame;
          EXPECT_NEAR (f.orientation, -0.5, 0.03);
          for (auto [m, u0] : { std::make_pair (&a, ua), std::make_pair (&b, ub) })
          {
              const SxPoint u = unitOf (f, m->centre);
              EXPECT_NEAR (u.x, u0.x, 1e-4);
              EXPECT_NEAR (u.y, u0.y, 1e-4);
          }
          // a started at 0.2, so only the turn added by the drag is compared with the frame's.
          EXPECT_NEAR (a.orientation - 0.2, f.orientation, 1e-5);
          EXPECT_NEAR (b.size.x / 50.0f, f.size.x / frame0.size.x, 1e-3);
          // One report, at the release, for the frame.
          ASSERT_EQ (r.owner.changes.size(), 1u);
          EXPECT_EQ (r.owner.changes[0].placement, &r.tool.selectionFrame);
      } },
    { "the marquee selects what it meets; with Ctrl the rest stays selected",
      [] (ViewRig& r, float)
      {
          r.tool.marqueeEnabled = true;
          auto& a = r.owner.add ({ 100, 100 }, { 40, 40 }, 0.0, true);
          auto& b = r.owner.add ({ 250, 100 }, { 40, 40 });
          r.start();
          // Starts on empty picture and ends at 240, 90, inside b, which covers 230 to 270 by 80
          // to 120. It overlaps only a corner of b and stays clear of a, which ends at x 120.
          r.stroke (r.v ({ 200, 40 }), r.v ({ 240, 90 }));
          EXPECT_FALSE (a.isSelected);
          EXPECT_TRUE (b.isSelected);
          // Puts the starting selection back by hand, so that the Ctrl stroke has a member to
          // keep.
          a.isSelected = true;
          b.isSelected = false;
          r.stroke (r.v ({ 200, 40 }), r.v ({ 240, 90 }), ctrlKey);
          EXPECT_TRUE (a.isSelected && b.isSelected);
      } },
    { "buttons act on release only",
      [] (ViewRig& r, float)
      {
          r.tool.closeButtonEnabled = r.tool.editButtonEnabled = r.tool.cloneButtonEnabled = true;
          auto& p = r.owner.add ({ 200, 200 }, { 300, 240 }, 0.3, true);
          r.start();
          for (int which : { 0, 1, 2 })
          {
              r.owner.buttons.clear();
              // The position is used as a view point without mapping, and it is asked for again
              // for each button.
              const SxPoint b = r.tool.getButtonPosition (&p, which);
              r.harness.press ({ b.x, b.y });
              r.harness.drag ({ b.x + 150, b.y + 150 });
              EXPECT_TRUE (r.owner.buttons.empty());
              // The release is 150 pixels away from the button both ways and must still trigger
              // it, so the button pressed is what counts. The placement must not have followed the
              // drag.
              r.harness.release ({ b.x + 150, b.y + 150 });
              ASSERT_EQ (r.owner.buttons.size(), 1u);
              EXPECT_EQ (r.owner.buttons[0].first, which == 0 ? 101 : which == 1 ? 100 : 102);
          }
          EXPECT_EQ (p.centre.x, 200.0f);
      } },
    { "Delete with nothing selected reports; Ctrl+A on an empty list is refused",
      [] (ViewRig& r, float)
      {
          r.start();
          // The key is reported as not handled even though the owner still gets one delete call.
          EXPECT_FALSE (r.harness.key (juce::KeyPress (juce::KeyPress::deleteKey)));
          EXPECT_EQ (r.owner.deletes, 1);
          EXPECT_FALSE (r.harness.key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
          EXPECT_TRUE (r.owner.selections.empty());
      } },
};
} // namespace

TEST (PlacementToolView, GesturesAtThreeZooms)
{
    for (const auto& s : scenarios)
        for (float zoom : { 0.5f, 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << s.name << " at zoom " << zoom);
            // Built anew for each pass, so no selection, record or timer carries over between
            // scenarios or zooms.
            ViewRig rig (zoom);
            s.run (rig, zoom);
        }
}

TEST (PlacementToolView, DragStepsRenderOnlyTheTouchedAreaOrOnlyRepaint)
{
    for (float zoom : { 0.5f, 1.0f, 2.0f })
        for (bool renders : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "zoom " << zoom << " renders " << renders);
            ViewRig r (zoom);
            r.owner.renders = renders;
            auto& p = r.owner.add ({ 200, 150 }, { 160, 100 }, 0.4, true);
            r.start();
            auto at = r.v ({ 230, 160 });
            r.harness.press (at);
            for (int step = 0; step < 5; ++step)
            {
                // Drops what the press and earlier steps recorded, so the counts below belong to
                // this step alone.
                r.harness.clearRecords();
                const FloatBox before = p.getBounds();
                at += juce::Point<float> (7, 3);
                r.harness.drag (at);
                FloatBox box = before;
                box.growToInclude (p.getBounds());
                const float m = 50.0f / zoom;
                box = FloatBox (box.left - m, box.top - m, box.right + m, box.bottom + m);
                if (renders)
                {
                    ASSERT_EQ (r.harness.renders.size(), 1u);
                    EXPECT_EQ (r.harness.renders[0].area, box);
                    EXPECT_TRUE (r.harness.renders[0].flag);
                }
                else
                {
                    EXPECT_TRUE (r.harness.renders.empty());
                }
                // The view repaints that box, mapped, and nothing wider.
                const auto mapped = r.harness.view().imageRectToView (box);
                // The position is cut to whole pixels, and one is added to each size before it is
                // cut, so a width of 9.8 becomes 10.
                const juce::Rectangle<int> expected ((int) mapped.left, (int) mapped.top,
                                                     (int) (mapped.right - mapped.left + 1.0f),
                                                     (int) (mapped.bottom - mapped.top + 1.0f));
                // A repaint is required whether or not the owner renders. Without this check the
                // loop would pass on an empty list.
                ASSERT_FALSE (r.harness.repaints.empty());
                for (const auto& area : r.harness.repaints)
                    EXPECT_TRUE (expected.contains (area)) << area.toString() << " outside " << expected.toString();
            }
            r.harness.release (at);
        }
}

TEST (PlacementToolView, OverlayIsDrawnOverThePicture)
{
    ViewRig r (1.0f);
    r.tool.closeButtonEnabled = true;
    auto& p = r.owner.add ({ 200, 150 }, { 160, 100 }, 0.0, true);
    r.start();
    // Taken after start, because the handles are drawn by the active tool for the selected
    // placement.
    const auto shot = r.harness.snapshot();
    // A white corner handle sits on corner 0; the picture there is grey.
    const auto c0 = r.v (p.corner0);
    const auto pixel = shot.getPixelAt ((int) c0.x, (int) c0.y);
    EXPECT_GT (pixel.getBrightness(), 0.95f);
    // The owner must also have been given its turn to paint extras during the snapshot.
    EXPECT_GE (r.owner.extrasPainted, 1);
}
