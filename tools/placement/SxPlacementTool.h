#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxTool.h"
#include "tools/geometry/SxPlacement.h"
#include <JuceHeader.h>
#include <vector>

class SxPlacementTool;

// The owner of the placements a placement tool edits. The tool keeps none of its own: it asks for
// the list on every call and reports every change, with the placement's state before it.
// Owners are never deleted through this interface.
class SxPlacementToolCallback
{
public:
    // final is false for drag steps and nudges and true when a gesture or nudge series ends. The
    // placement may be the tool's selection frame, standing for a whole group.
    virtual void placementChanged (SxPlacementTool* tool, SxPlacement* placement, SxPlacement before, bool final) = 0;
    // Every placement the tool may touch, in drawing order (the last is on top); no null entries.
    virtual std::vector<SxPlacement*> getPlacements (SxPlacementTool* tool) = 0;
    // single is the one selected placement, or null when none or several are selected.
    virtual void selectionChanged (SxPlacementTool* tool, SxPlacement* single) = 0;
    // True lets drags and nudges re-render the touched area; false only repaints the view.
    virtual bool rendersDuringDrag (SxPlacementTool* tool) = 0;
    // The owner's own drawing over the tool's overlay.
    virtual void paintOverlayExtras (SxPlacementTool* tool, juce::Graphics& g, SxToolDocument* view) = 0;
    virtual void deleteSelected (SxPlacementTool* tool) = 0;
    virtual void editPlacement (SxPlacementTool* tool, SxPlacement* placement) = 0;
    // placement is null when the button belonged to a group's frame.
    virtual void closePlacement (SxPlacementTool* tool, SxPlacement* placement) = 0;
    virtual void clonePlacement (SxPlacementTool* tool, SxPlacement* placement) = 0;
    // The smallest width (x) and height (y) that dragging an edge may produce.
    virtual SxPoint getMinimumSize() = 0;

protected:
    ~SxPlacementToolCallback() = default;
};

// Follows, and may adjust, each step of a gesture. The placements passed are live and their
// corners are already up to date. Listeners are asked in the order they were added; the first
// that returns true ends the round.
class SxPlacementToolListener
{
public:
    virtual ~SxPlacementToolListener() = default;

    // A scale, turn or edge step of one placement.
    virtual bool placementTransformed (SxPlacement*, SxPlacement /*before*/) { return false; }
    // A move step or a nudge of one placement.
    virtual bool placementMoved (SxPlacement*, SxPlacement /*before*/) { return false; }
    // A scale, turn or edge step of a group; befores are in the order of placements.
    virtual bool groupTransformed (std::vector<SxPlacement*> /*placements*/, std::vector<SxPlacement> /*befores*/,
                                   SxPlacement* /*frame*/, SxPlacement /*frameBefore*/)
    {
        return false;
    }
    virtual bool groupMoved (std::vector<SxPlacement*> /*placements*/, std::vector<SxPlacement> /*befores*/,
                             SxPlacement* /*frame*/, SxPlacement /*frameBefore*/)
    {
        return false;
    }

    // Set by SxPlacementTool::addListener.
    SxPlacementTool* tool = nullptr;
};

// The image view's mapping as the tool last saw it: view = image x zoom + offset. The pointer
// handlers take it from the document before each event; code that drives the tool with plain
// values sets it directly.
struct SxPlacementView
{
    float zoom = 1.0f;
    SxPoint offset;
    // The displayed image's width and height; (0, 0) without one.
    SxPoint imageSize;

    SxPoint imageToView (const SxPoint& p) const noexcept;
    SxPoint viewToImage (const SxPoint& p) const noexcept;
    FloatBox imageBoxToView (const FloatBox& box) const noexcept;
};

// One pointer event reduced to what the tool decides on.
struct SxPlacementPointer
{
    SxPoint view;  // the event's integer position in the view
    SxPoint image; // the same point in image pixels
    bool shift = false;
    bool ctrl = false;
    // Pointers down after a press or drag, or still down after a release.
    int touches = 1;
};

// Starts and stops the tool's numbered timers. The tool uses its own MultiTimer when none is set;
// tests set one that they step by hand.
class SxPlacementTimerDriver
{
public:
    virtual ~SxPlacementTimerDriver() = default;
    virtual void startTimer (SxPlacementTool& tool, int timerId, int intervalMs) = 0;
    virtual void stopTimer (SxPlacementTool& tool, int timerId) = 0;
};

// The on-image tool that selects, moves, scales, turns and resizes the owner's placements, one at
// a time or as a group inside a selection frame, and nudges them with the arrow keys.
//
// Sizes, tolerances and button offsets are view pixels; placements, bounds and render areas are
// image pixels. Corner numbers are SxTransform's (0 top-left, 1 bottom-left, 2 top-right,
// 3 bottom-right at orientation 0); the top edge runs from corner 0 to 2, the right from 2 to 3.
//
// What a press decides (mode) and what a drag then does:
//
//   mode          gesture
//   0, 1, 2, 3    that corner handle: turn about the centre and scale (Shift: turn only)
//   5             move (a group: every member and the frame)
//   10            idle: nothing to drag
//   20, 21, 22, 23 top, bottom, right, left edge handle: resize (Shift: about the centre)
//   50            marquee: the box between press and pointer selects at release
//   100, 101, 102 edit, close, clone button: acts at release, wherever that is
//
// The pointer handlers translate framework events into SxPlacementPointer values and call
// press, drag, release and hover, which hold the whole behaviour.
class SxPlacementTool : public SxTool
{
public:
    static constexpr int nudgeTimerId = 10081;
    static constexpr int modeMove = 5;
    static constexpr int modeIdle = 10;
    static constexpr int modeTopEdge = 20;
    static constexpr int modeBottomEdge = 21;
    static constexpr int modeRightEdge = 22;
    static constexpr int modeLeftEdge = 23;
    static constexpr int modeMarquee = 50;
    static constexpr int modeEditButton = 100;
    static constexpr int modeCloseButton = 101;
    static constexpr int modeCloneButton = 102;
    // Hit tolerance of handles and buttons, view pixels.
    static constexpr float handleReach = 15.0f;

    SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                     const juce::Image& down);
    ~SxPlacementTool() override;

    // Activation rebuilds the selection frame from the placements' flags.
    void setActive (bool on) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& area) override;
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool keyDown) override;
    void toolMouseUp (const juce::MouseEvent& e) override;
    void toolMouseMove (const juce::MouseEvent& e) override;
    void toolMouseDown (const juce::MouseEvent& e) override;
    void toolMouseDrag (const juce::MouseEvent& e) override;
    void toolMouseEnter (const juce::MouseEvent&) override {}
    void toolMouseExit (const juce::MouseEvent&) override {}
    void timerCallback (int timerId) override;

    // The behaviour of the pointer handlers on plain values (the view mapping is `view`).
    virtual void press (const SxPlacementPointer& pointer);
    virtual void drag (const SxPlacementPointer& pointer);
    virtual void release (const SxPlacementPointer& pointer);
    virtual void hover (const SxPlacementPointer& pointer);

    // Rebuilds the selection frame, then re-renders the whole preview.
    virtual void refreshSelection();
    virtual void drawPlacementFrame (juce::Graphics& g, const FloatBox& area, SxPlacement* placement, bool withHandles,
                                     float opacity);
    virtual void drawEdgeHandles (juce::Graphics& g, const FloatBox& area, SxPlacement* placement);
    // The turn handle below the centre; this tool's own overlay does not draw it.
    virtual void drawRotateHandle (juce::Graphics& g, const FloatBox& area, SxPlacement* placement);
    virtual void drawPlacementButtons (juce::Graphics& g, const FloatBox& area, SxPlacement* placement);
    // View point of button which: 0 close, 1 edit, 2 clone; any other value the top edge's middle.
    virtual SxPoint getButtonPosition (SxPlacement* placement, int which);
    // Null clears the selection. Otherwise the placement becomes the only one selected, or with
    // toggle its flag flips and the others keep theirs.
    virtual void selectPlacement (SxPlacement* placement, bool toggle);
    virtual std::vector<SxPlacement*> getSelectedPlacements();
    // Union of the placements' bounds; (0, 0, 0, 0) for none.
    virtual FloatBox getPlacementsBounds (std::vector<SxPlacement*> placements);
    // Whether the pointer (pointerPosition, view) or image point p is over something the tool
    // would act on.
    virtual bool hitTest (const SxPoint& p);
    virtual void addListener (SxPlacementToolListener* listener);
    void removeListener (SxPlacementToolListener* listener);
    void setOwner (SxPlacementToolCallback* newOwner) noexcept { owner = newOwner; }

    // Rebuilds selectionFrame around the selected placements (size -99999 when none).
    void rebuildSelectionFrame();

    // Settings.
    bool editButtonEnabled = false;
    bool closeButtonEnabled = false;
    bool cloneButtonEnabled = false;
    bool marqueeEnabled = false;
    bool multiSelectEnabled = true;
    // The frame of a group is drawn and handled like a single placement, edge handles included.
    bool groupEdgeHandlesEnabled = false;
    bool edgeHandlesEnabled = true;
    bool hoverHighlightEnabled = false;
    bool dimGroupMembers = true;
    // A click on empty space clears the selection; the next one brings the remembered one back.
    bool reselectOnEmptyClick = false;

    // The frame around a group and its states at the press and after the previous drag step.
    SxPlacement selectionFrame;
    SxPlacement previousFrame;
    SxPlacement frameAtPress;

    // Gesture state.
    SxPoint marqueeCurrent; // moving corner of the marquee, image
    SxPoint marqueeAnchor;  // fixed corner, image; also the last press point
    SxPlacement* hoveredPlacement = nullptr;
    int currentIndex = 0; // owner's index of the placement last worked on; -1 none
    float aspectAtPress = 0.0f;
    SxPoint pressPoint;      // image; during a group move, the previous drag point
    SxPoint pointerPosition; // view; the hit tests measure from it
    SxPoint pressOffset;     // centre minus press point, image
    float lastDistance = 0.0f;
    float orientationAtPress = 0.0f;
    float angleAtPress = 0.0f;
    int mode = modeIdle;
    bool gestureActive = false; // a two-finger gesture of the base tool is running
    SxPlacement pressState;
    SxPlacement lastState;
    std::vector<SxTransform> selectionAtPress;

    SxPlacementToolCallback* owner = nullptr; // not owned

    // The arrow-key nudge series.
    bool keyEditActive = false;
    int keyRepeatCount = 0;
    std::vector<SxPlacement> keyEditBefore;
    std::vector<SxPlacement*> keyEditPlacements;

    std::vector<SxPlacementToolListener*> listeners; // not owned

    SxPlacementView view;
    SxPlacementTimerDriver* timerDriver = nullptr; // not owned; null: the tool's own MultiTimer

protected:
    // The owner's list, or an empty one without an owner.
    std::vector<SxPlacement*> fetchPlacements();
    // Reads the view mapping from the document, when there is one. Every operation that maps
    // between image and view does it first, so that the view may zoom and pan between events.
    void syncViewFromDocument();
    SxPlacementPointer pointerFrom (const juce::MouseEvent& e);
    int touchCount() const;

    // Widens a box by the margin on every side; the empty box stays empty.
    static void growBox (FloatBox& box, float by) noexcept;
    // Corner modes are 0 to 3; the edge modes run from modeTopEdge to modeLeftEdge.
    static bool isCornerMode (int mode) noexcept { return mode >= 0 && mode <= 3; }
    static bool isEdgeMode (int mode) noexcept { return mode >= modeTopEdge && mode <= modeLeftEdge; }
    // The edge handle of SxTransform::dragHandle for an edge mode: top 4, bottom 5, left 6, right 7.
    static int edgeHandleOfMode (int mode) noexcept;

    void armTimer (int timerId, int intervalMs);
    void disarmTimer (int timerId);
    // Asks the application to render an image area (flag as the layer stack's render context).
    void renderImageArea (const FloatBox& box, bool flag);
    // Whether drag steps may render: without an owner they may.
    bool mayRenderDuringDrag();
    void repaintView();
    void repaintImageBox (const FloatBox& box);
    SxPoint minimumSizeForEdges();

    // The turn-and-scale gesture about a placement's centre, shared by the tools that scale from
    // their corners: the press remembers the pointer's angle and distance (image pixels) and the
    // orientation, and each drag step scales by the change of distance since the previous step.
    void beginCentreScale (const SxTransform& t, const SxPoint& pressImage);
    // The size factor of one step towards target; a shrink that would leave the larger side
    // under three handle reaches on screen is refused (1), so the handles stay apart.
    float centreScaleRatio (const SxTransform& t, const SxPoint& target);
    // Scales by that factor and, with turn, keeps the pointer's angle about the centre.
    void scaleAboutCentre (SxTransform& t, const SxPoint& target, bool turn);
    // Moves the centre there unless that would leave the displayed image, where the placement
    // could not be reached again; without an image every move is taken. Returns whether it moved.
    bool moveCentreOnImage (SxTransform& t, const SxPoint& newCentre);

    bool notifyTransformed (SxPlacement* placement, const SxPlacement& before);
    bool notifyMoved (SxPlacement* placement, const SxPlacement& before);
    bool notifyGroupTransformed (const std::vector<SxPlacement*>& group, const std::vector<SxPlacement>& befores,
                                 const SxPlacement& frameBefore);
    bool notifyGroupMoved (const std::vector<SxPlacement*>& group, const std::vector<SxPlacement>& befores,
                           const SxPlacement& frameBefore);

private:
    void pressGroup (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all,
                     const std::vector<SxPlacement*>& sel);
    void pressSingle (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all);
    void pickAt (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all);
    void dragSingle (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all);
    void dragGroup (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& sel);
    void dragMarquee (const SxPlacementPointer& pointer);
    void releaseMarquee (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all);
    void selectAll (const std::vector<SxPlacement*>& all);
    bool nudge (int keyCode, const std::vector<SxPlacement*>& sel);
    void drawMarquee (juce::Graphics& g);
    void drawGroupFrame (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE (SxPlacementTool)
};
