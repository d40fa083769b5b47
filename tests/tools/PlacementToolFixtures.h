/*
 * Drives a placement tool in tests without a window or a real clock. The rig wires the tool to a
 * recording owner, registers a host that records render requests, and turns view positions into
 * pointer values for the tool's press, drag and release. What the tool reports back lands in plain
 * vectors and counters for the test to read afterwards. Placements belong to the owner and reach
 * the tool as raw pointers, so they have to be added through the owner. Timers fire only from
 * inside advance, on the calling thread.
 */
#pragma once
#include "effects/EffectHost.h"
#include "tools/placement/SxPlacementTool.h"
#include <map>
#include <memory>
#include <vector>

// An owner that keeps its placements in stable storage and records everything the tool says.
class RecordingPlacementOwner : public SxPlacementToolCallback
{
public:
    // One placementChanged report. The pointer leads to the live placement, which later drags go
    // on changing, while the two copies keep its state around this one report.
    struct Change
    {
        SxPlacement* placement;
        SxPlacement before;
        SxPlacement after;
        bool final;
    };

    SxPlacement& add (SxPoint centre, SxPoint size, double orientation = 0.0, bool selected = false)
    {
        // Each placement has its own heap allocation, so the returned reference and the pointers
        // given to the tool stay valid when the vector grows.
        items.push_back (std::make_unique<SxPlacement> (centre, size, orientation));
        items.back()->isSelected = selected;
        items.back()->updateCorners();
        return *items.back();
    }

    void placementChanged (SxPlacementTool*, SxPlacement* p, SxPlacement before, bool final) override
    {
        // Reads through p to copy the state at the moment of the call, so the tool has to apply
        // its change before reporting it, and p must not be null.
        changes.push_back ({ p, before, *p, final });
    }
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        // Pointers go out in the order of adding. Tests rely on that order: the second placement
        // added has index 1, and the later of two overlapping ones counts as topmost.
        std::vector<SxPlacement*> all;
        for (auto& p : items)
            all.push_back (p.get());
        return all;
    }
    void selectionChanged (SxPlacementTool*, SxPlacement* single) override { selections.push_back (single); }
    bool rendersDuringDrag (SxPlacementTool*) override { return renders; }
    void paintOverlayExtras (SxPlacementTool*, juce::Graphics&, SxToolDocument*) override { ++extrasPainted; }
    void deleteSelected (SxPlacementTool*) override { ++deletes; }
    // The three button callbacks share one list, told apart by the tags 100, 101 and 102. The
    // pointer is stored without being read, so a null one is recorded like any other.
    void editPlacement (SxPlacementTool*, SxPlacement* p) override { buttons.push_back ({ 100, p }); }
    void closePlacement (SxPlacementTool*, SxPlacement* p) override { buttons.push_back ({ 101, p }); }
    void clonePlacement (SxPlacementTool*, SxPlacement* p) override { buttons.push_back ({ 102, p }); }
    SxPoint getMinimumSize() override { return minimumSize; }

    int finalChanges() const
    {
        int n = 0;
        for (auto& c : changes)
            n += c.final ? 1 : 0;
        return n;
    }

    std::vector<std::unique_ptr<SxPlacement>> items;
    std::vector<Change> changes;
    std::vector<SxPlacement*> selections;
    std::vector<std::pair<int, SxPlacement*>> buttons;
    int deletes = 0;
    int extrasPainted = 0;
    bool renders = true;
    SxPoint minimumSize { 50.0f, 50.0f };
};

// Application services that record the areas the tool asks to render.
class RecordingRenderHost : public EffectHost
{
public:
    RecordingRenderHost() { EffectHost::registerInstance (this); }
    ~RecordingRenderHost() override { EffectHost::unregisterInstance (this); }

    void renderArea (FloatBox area, bool flag) override { renders.push_back ({ area, flag }); }

    std::vector<std::pair<FloatBox, bool>> renders;
};

// The tool's timers on a clock that moves only when the test says so.
class SteppedPlacementTimers : public SxPlacementTimerDriver
{
public:
    void startTimer (SxPlacementTool& tool, int timerId, int intervalMs) override
    {
        // Entries are keyed by id alone. Starting an id that is already armed replaces its entry
        // and counts the interval afresh from nowMs, and two tools sharing one driver would
        // overwrite each other's timers.
        armed[timerId] = { &tool, nowMs + intervalMs, intervalMs };
    }
    void stopTimer (SxPlacementTool&, int timerId) override { armed.erase (timerId); }
    bool isRunning (int timerId) const { return armed.count (timerId) != 0; }

    // Moves time on, firing each timer that falls due (repeating ones again every interval).
    void advance (int ms)
    {
        const int end = nowMs + ms;
        for (;;)
        {
            auto next = armed.end();
            // Looks for the earliest entry due by end. The strict comparison leaves a tie to the
            // lower id, because the map is walked in id order.
            for (auto it = armed.begin(); it != armed.end(); ++it)
                if (it->second.dueMs <= end && (next == armed.end() || it->second.dueMs < next->second.dueMs))
                    next = it;
            if (next == armed.end())
                break;
            nowMs = next->second.dueMs;
            // The next due time is set before the callback runs, so the callback can stop or
            // restart its own timer and have that stand. With an interval of 40, advance (100)
            // from 0 fires at 40 and 80 and leaves the timer due at 120.
            next->second.dueMs += next->second.intervalMs;
            auto* tool = next->second.tool;
            tool->timerCallback (next->first);
        }
        nowMs = end;
    }

    struct Armed
    {
        SxPlacementTool* tool;
        int dueMs;
        int intervalMs;
    };
    std::map<int, Armed> armed;
    int nowMs = 0;
};

// A placement tool (or its variant) with a recording owner, stepped timers and a view mapping,
// driven with plain pointer values given in view pixels.
template <typename Tool>
struct PlacementRig
{
    explicit PlacementRig (float zoom = 1.0f, SxPoint offset = SxPoint (30.0f, 40.0f))
        : tool ("placement", juce::Image(), juce::Image(), juce::Image())
    {
        // The tool keeps addresses of sibling members, so the rig has to stay where it was built.
        tool.owner = &owner;
        tool.timerDriver = &timers;
        tool.view.zoom = zoom;
        tool.view.offset = offset;
        tool.view.imageSize = SxPoint (800.0f, 600.0f);
    }

    SxPlacementPointer at (SxPoint viewPoint, bool shift = false, bool ctrl = false, int touches = 1) const
    {
        SxPlacementPointer p;
        // Positions are cut to whole view pixels, 12.7 becoming 12, and the image point is derived
        // from the cut value. A drag can therefore miss its ideal end by up to a pixel, which is 1
        // / zoom in image units.
        p.view = SxPoint ((float) (int) viewPoint.x, (float) (int) viewPoint.y);
        p.image = tool.view.viewToImage (p.view);
        p.shift = shift;
        p.ctrl = ctrl;
        p.touches = touches;
        return p;
    }
    SxPoint toView (SxPoint imagePoint) const { return tool.view.imageToView (imagePoint); }

    void press (SxPoint v, bool shift = false, bool ctrl = false) { tool.press (at (v, shift, ctrl, 1)); }
    void dragTo (SxPoint v, bool shift = false, bool ctrl = false) { tool.drag (at (v, shift, ctrl, 1)); }
    // Reports no touches left, which marks the end of the gesture; press and dragTo report one.
    void release (SxPoint v, bool shift = false, bool ctrl = false) { tool.release (at (v, shift, ctrl, 0)); }
    // Press, drag in steps along a straight line, release.
    void stroke (SxPoint from, SxPoint to, int steps = 4, bool shift = false, bool ctrl = false)
    {
        press (from, shift, ctrl);
        for (int i = 1; i <= steps; ++i)
        {
            // Runs from 1 / steps up to exactly 1, so the last drag lands on the release point.
            // With equal ends the stroke is a click that still sends its drags.
            const float t = (float) i / (float) steps;
            dragTo (SxPoint (from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), shift, ctrl);
        }
        release (to, shift, ctrl);
    }

    // Members are destroyed in reverse order, so the tool goes first, while its timers, its owner
    // and the registered host still exist.
    RecordingRenderHost host;
    RecordingPlacementOwner owner;
    SteppedPlacementTimers timers;
    Tool tool;
};
