#pragma once
#include "geometry/SxSegment.h"
#include "toolkit/SxTool.h"
#include "tools/edit/SxDocumentHandleView.h"
#include "tools/edit/SxHandleView.h"
#include <JuceHeader.h>
#include <vector>

// The editing of an owner's list of line segments on the image, shared by the segment tool and
// the crease tool: drawing a new segment by dragging on empty space, picking one, dragging an end
// or the whole segment, and the icons above the selected segment's midpoint. A click that hits
// nothing toggles a hidden state in which nothing can be edited. Two fingers go to the base
// tool's pinch zoom and pan.
//
// The two tools differ only where Style says so, and in what the hooks do with the owner's lists.
class SxSegmentHandleTool : public SxTool
{
public:
    // What the last press hit.
    enum HitPart
    {
        firstEnd = 0,
        secondEnd = 1,
        wholeSegment = 2,
        closeIcon = 3,
        cloneIcon = 4,
        editIcon = 5,
        nothing = 10,
        picked = 12, // the press selected another segment
        released = -1
    };

    struct Style
    {
        bool cloneIcon = false;
        bool editIcon = false;
        // Without an edit icon the crease tool moves its close icon to the left of the midpoint;
        // the segment tool keeps it above.
        bool closeAboveWithoutEdit = true;
        // Nothing is drawn while hidden (otherwise the overlay stays and only edits stop).
        bool hideOverlayWhenHidden = false;
        // Draw the overlay while the application renders the whole picture.
        bool paintWhileBusy = false;
        // The selected segment's icons are neither drawn nor hit; its body then grabs within the
        // zoomed tolerance only, and its midpoint is no separate target.
        bool iconsHidden = false;
    };

    SxSegmentHandleTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                         const juce::Image& down);
    ~SxSegmentHandleTool() override;

    // The view the gestures are mapped through; null (the default) uses the tool's document.
    void setHandleView (SxHandleView* view) noexcept { handleViews.set (view); }
    SxHandleView* getHandleView() { return handleViews.get (document); }

    // The gestures on view points. e is the event the view sent (null from tests); two-finger
    // gestures need it for the base tool.
    void pressAt (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);
    void dragTo (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);
    void releaseAt (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);

    void toolMouseDown (const juce::MouseEvent& e) override;
    void toolMouseDrag (const juce::MouseEvent& e) override;
    void toolMouseUp (const juce::MouseEvent& e) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& imageRect) override;

    // The icon square of kind (SxHandleIcons::Kind) for a midpoint m in view coordinates.
    FloatBox iconRect (const SxPoint& m, int kind) const noexcept;
    bool hasSelection() noexcept;
    bool closeAbove() const noexcept { return style.editIcon || style.closeAboveWithoutEdit; }

    Style style;
    int selectedIndex = 0;
    SxSegment workSegment;
    int hitPart = nothing;
    bool hidden = false;
    bool dragging = false;
    bool gestureActive = false;
    SxPoint pressPoint;  // image point; follows the pointer while a whole segment moves
    SxPoint anchorPoint; // image point of the last press

protected:
    // The owner's segments; null while the tool has no owner (every event is then ignored).
    virtual std::vector<SxSegment>* segmentList() = 0;
    // A segment drawn by dragging: append it (with whatever the owner keeps beside it).
    virtual void appendDrawnSegment (const SxSegment& segment) = 0;
    virtual void eraseSegmentAt (int index) = 0;
    virtual void cloneSegmentAt (int) {}
    // Selection by a press on another segment or after a removal, told to the owner.
    virtual void reportSelection (int index) = 0;
    virtual void reportChange() = 0;
    virtual void openEditorFor (int) {}
    // Removes the selected segment, selects the last one and reports the change (the close icon,
    // and the segment tool's Delete and Backspace keys).
    void removeSelected();

private:
    FloatBox viewBoxAround (const SxSegment& s, SxHandleView& view) const;
    SxHandleViewSource handleViews;
};
