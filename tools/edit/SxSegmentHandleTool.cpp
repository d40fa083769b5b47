/*
 * Turns pointer gestures into edits of the owner's segment list. pressAt decides what was hit and
 * keeps it in hitPart, dragTo acts on that part, and releaseAt finishes the action, so the three
 * depend on running in that order. Ends are moved directly in the list, while appending, erasing,
 * cloning and reporting go through the hooks. Distances to segments are measured in image pixels,
 * but icons are hit and painted in view pixels. gestureActive keeps the rest of a two-finger
 * gesture from being taken for an edit.
 */
#include "tools/edit/SxSegmentHandleTool.h"
#include <algorithm>

namespace
{
// Grab distance of an end point or the midpoint, in view pixels; a selected segment's body also
// grabs within this many image pixels whatever the zoom.
constexpr float grabTolerance = 25.0f;
// A drag on empty space must go further than this (image pixels) before it draws a segment.
constexpr float minimumDrawnLength = 10.0f;
// A whole segment released within this distance of its press was only tapped.
constexpr float tapDistance = 5.0f;
} // namespace

SxSegmentHandleTool::SxSegmentHandleTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                          const juce::Image& down)
    : SxTool (name, normal, over, down)
{
}

SxSegmentHandleTool::~SxSegmentHandleTool() = default;

// The list belongs to the owner and can shrink at any time, so the index is checked against its
// current size on each call. An index of -1 simply means no selection.
bool SxSegmentHandleTool::hasSelection() noexcept
{
    auto* list = segmentList();
    return list != nullptr && selectedIndex >= 0 && selectedIndex < (int) list->size();
}

FloatBox SxSegmentHandleTool::iconRect (const SxPoint& m, int kind) const noexcept
{
    return SxHandleIcons::square (m, kind, closeAbove());
}

// Ends are truncated to whole view pixels and sorted, so the direction of drawing does not matter:
// ends at (110.9, 20.2) and (10.7, 60.5) give the box (10, 20, 110, 60) before it is grown.
FloatBox SxSegmentHandleTool::viewBoxAround (const SxSegment& s, SxHandleView& view) const
{
    const SxPoint a = view.imagePointToView (s.mPt1), b = view.imagePointToView (s.mPt2);
    const float ax = (float) (int) a.x, ay = (float) (int) a.y, bx = (float) (int) b.x, by = (float) (int) b.y;
    // The handles' circles and the icons reach 22 pixels beyond the ends; 5 more cover the
    // outlines.
    return SxHandleIcons::grown (
        SxHandleIcons::grown (FloatBox (std::min (ax, bx), std::min (ay, by), std::max (ax, bx), std::max (ay, by)),
                              22.0f),
        5.0f);
}

//==============================================================================
void SxSegmentHandleTool::toolMouseDown (const juce::MouseEvent& e)
{
    pressAt (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxSegmentHandleTool::toolMouseDrag (const juce::MouseEvent& e)
{
    dragTo (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxSegmentHandleTool::toolMouseUp (const juce::MouseEvent& e)
{
    releaseAt (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxSegmentHandleTool::pressAt (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    auto* list = segmentList();
    if (view == nullptr || list == nullptr)
        return;

    const int touches = view->getTouchCount();
    // gestureActive stays set until the last finger lifts. Without it, the finger left over from a
    // pinch would start dragging a segment.
    if (touches != 1 || gestureActive)
    {
        if (touches == 2)
        {
            gestureActive = true;
            if (e != nullptr)
                SxTool::toolMouseDown (*e);
        }
        view->repaintView();
        return;
    }

    hitPart = nothing;
    dragging = false;
    const SxPoint p = view->viewPointToImage (q);
    // Both start at the press, but anchorPoint stays there until the next press while pressPoint
    // is moved along by dragTo.
    pressPoint = anchorPoint = p;
    // hitPart is still nothing here, which is what lets the release show the segments again.
    if (hidden)
        return;

    if (hasSelection())
    {
        workSegment = (*list)[(size_t) selectedIndex];
        // Dividing by the zoom keeps the grab distance constant on screen: 25 view pixels are 12.5
        // image pixels at zoom 2 and 50 at zoom 0.5.
        const float r = grabTolerance / view->getZoom();
        const SxPoint mid = midPoint (workSegment.mPt1, workSegment.mPt2);
        const float d1 = pointDistance (p, workSegment.mPt1);
        const float d2 = pointDistance (p, workSegment.mPt2);
        const float dm = pointDistance (p, mid);
        if (style.iconsHidden)
        {
            // The ends are tested before the body. A press near an end is also near the body, so
            // the other order would make the ends impossible to grab.
            hitPart = d1 < r                                ? firstEnd
                      : d2 < r                              ? secondEnd
                      : workSegment.distanceToPoint (p) < r ? wholeSegment
                                                            : nothing;
        }
        else
        {
            // Truncated as in paintOverlay, where the icons are placed from whole view pixels too.
            SxPoint m = view->imagePointToView (mid);
            m.x = (float) (int) m.x;
            m.y = (float) (int) m.y;
            // Icons first, in the order clone, edit, close: an icon press never grabs the segment.
            const float grow = 3.0f;
            int icon = nothing;
            if (style.cloneIcon && SxHandleIcons::hits (iconRect (m, SxHandleIcons::clone), q, grow))
                icon = cloneIcon;
            else if (style.editIcon && SxHandleIcons::hits (iconRect (m, SxHandleIcons::edit), q, grow))
                icon = editIcon;
            else if (SxHandleIcons::hits (iconRect (m, SxHandleIcons::close), q, grow))
                icon = closeIcon;
            if (icon != nothing)
            {
                // The action itself waits for releaseAt; dragTo ignores icon presses.
                hitPart = icon;
                return;
            }
            // The body uses the unscaled tolerance here. At zoom 2 a press 20 image pixels from
            // the line misses the 12.5 pixel reach of the ends and midpoint but still takes the
            // whole segment.
            hitPart = d1 < r                                            ? firstEnd
                      : d2 < r                                          ? secondEnd
                      : dm < r                                          ? wholeSegment
                      : workSegment.distanceToPoint (p) < grabTolerance ? wholeSegment
                                                                        : nothing;
        }
    }

    if (hitPart == nothing)
    {
        const float r = grabTolerance / view->getZoom();
        // The first segment in list order within reach wins, not the nearest one.
        for (int i = 0; i < (int) list->size(); ++i)
        {
            auto& s = (*list)[(size_t) i];
            // Refreshed before measuring, since the owner may have set the ends without it.
            s.updateDirection();
            if (s.distanceToPoint (p) < r)
            {
                // The hook has to store the index in selectedIndex, as nothing here does. Because
                // hitPart becomes picked, this press only selects; moving the segment takes
                // another press.
                reportSelection (i);
                hitPart = picked;
                break;
            }
        }
    }
    view->repaintView();
}

void SxSegmentHandleTool::dragTo (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    auto* list = segmentList();
    if (view == nullptr || list == nullptr)
        return;
    // Leaving before dragging is set keeps the icons painted while one is held down.
    if (hitPart == closeIcon || hitPart == cloneIcon || hitPart == editIcon)
        return;

    dragging = true;
    if (view->getTouchCount() != 1 || gestureActive)
    {
        if (view->getTouchCount() == 2 && e != nullptr)
            SxTool::toolMouseDrag (*e);
        return;
    }

    const SxPoint ip = view->viewPointToImage (q);
    // Taken before the edit, so that the old position is repainted too; the new one is added
    // further down. With no selection it spans the line being pulled out.
    FloatBox area = hasSelection() ? viewBoxAround ((*list)[(size_t) selectedIndex], *view)
                                   : viewBoxAround (SxSegment (anchorPoint, ip), *view);

    // The edits below index the list with selectedIndex unchecked, so a part that was hit needs a
    // valid selection. A press on nothing may go on without one, or the first segment could never
    // be drawn.
    if ((hitPart != nothing && ! hasSelection()) || hidden)
        return;

    if (hitPart == nothing)
    {
        // A pull from (0, 0) to (6, 8) is exactly 10 long and draws nothing yet; one to (6, 9)
        // does.
        if (pointDistance (anchorPoint, ip) > minimumDrawnLength)
        {
            SxSegment drawn (anchorPoint, ip);
            drawn.updateDirection();
            appendDrawnSegment (drawn);
            // Set directly: the owner hears of the new segment when the drag ends.
            selectedIndex = (int) list->size() - 1;
            // Later drags now pull the new segment's far end, and the release reports it like any
            // moved end. This relies on the hook appending at the end of the list.
            hitPart = secondEnd;
        }
    }
    else if (hitPart == firstEnd || hitPart == secondEnd || hitPart == wholeSegment)
    {
        auto& s = (*list)[(size_t) selectedIndex];
        if (hitPart == firstEnd)
            s.mPt1 = ip;
        else if (hitPart == secondEnd)
            s.mPt2 = ip;
        else
        {
            // This is the step since the previous drag, because pressPoint is advanced below.
            // Pressed at x 100 and dragged to 104 and then 107, the segment moves by 4 and then 3.
            const float mx = ip.x - pressPoint.x, my = ip.y - pressPoint.y;
            s.mPt1.x += mx;
            s.mPt1.y += my;
            s.mPt2.x += mx;
            s.mPt2.y += my;
        }
        s.updateDirection();
    }

    if (hasSelection())
    {
        area.growToInclude (viewBoxAround ((*list)[(size_t) selectedIndex], *view));
        pressPoint = ip;
        view->repaintViewArea (area.toRectangle());
    }
}

void SxSegmentHandleTool::releaseAt (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    auto* list = segmentList();
    if (view == nullptr || list == nullptr)
        return;

    const int touches = view->getTouchCount();
    // touches counts the fingers still down after this release. The base tool gets its mouse up
    // when the first of two fingers lifts.
    if (touches > 0 || gestureActive)
    {
        if (touches == 1 && e != nullptr)
            SxTool::toolMouseUp (*e);
    }
    else
    {
        const SxPoint p = view->viewPointToImage (q);
        switch (hitPart)
        {
        // A pull too short to draw a segment also ends here and counts as a click.
        case nothing:
            // A click on nothing hides or shows the segments; the press state stays.
            hidden = ! hidden;
            view->repaintView();
            return;
        case firstEnd:
        case secondEnd:
            reportChange();
            break;
        case wholeSegment:
            // Measured from anchorPoint, since pressPoint has followed the drag and would give a
            // distance near zero.
            if (pointDistance (p, anchorPoint) >= tapDistance)
                reportChange();
            break;
        case closeIcon:
            removeSelected();
            break;
        case cloneIcon:
            if (hasSelection())
            {
                cloneSegmentAt (selectedIndex);
                // Selects the last entry, so cloneSegmentAt has to append its copy at the end.
                reportSelection ((int) list->size() - 1);
                reportChange();
            }
            break;
        case editIcon:
            if (hasSelection())
                openEditorFor (selectedIndex);
            break;
        // A picked segment was already reported at the press, so nothing is left to do.
        default:
            break;
        }
    }

    if (view->getTouchCount() == 0)
        gestureActive = false;
    // With this value a drag that arrives without a new press changes no segment.
    hitPart = released;
    dragging = false;
    view->repaintView();
}

void SxSegmentHandleTool::removeSelected()
{
    auto* list = segmentList();
    if (list == nullptr || ! hasSelection())
        return;
    eraseSegmentAt (selectedIndex);
    // The size is read after the erase, so removing one of three selects index 1 and removing the
    // only one gives -1. Selection goes first because a change report may send selectedIndex.
    reportSelection ((int) list->size() - 1);
    reportChange();
}

//==============================================================================
void SxSegmentHandleTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    auto* view = getHandleView();
    auto* list = segmentList();
    if (view == nullptr || list == nullptr)
        return;
    if (! style.paintWhileBusy && view->isBusyRendering())
        return;
    if (hidden && style.hideOverlayWhenHidden)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    const juce::Colour dark (40, 40, 40);
    for (int i = 0; i < (int) list->size(); ++i)
    {
        const auto& s = (*list)[(size_t) i];
        const SxPoint a = view->imagePointToView (s.mPt1), b = view->imagePointToView (s.mPt2);
        const juce::Line<float> line (a.x, a.y, b.x, b.y);
        // A wide dark stroke under a thin white one keeps the line visible on both light and dark
        // pictures.
        g.setColour (dark.withAlpha ((juce::uint8) 100));
        g.drawLine (line, 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 155));
        g.drawLine (line, 1.0f);
        if (i != selectedIndex)
            continue;

        const SxPoint m ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        const SxPoint centres[] = { m, a, b };
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
        for (const auto& c : centres)
            g.fillEllipse (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f);
        g.setColour (dark.withAlpha ((juce::uint8) 75));
        for (const auto& c : centres)
            g.drawEllipse (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f, 2.0f);
        // The end and midpoint circles stay visible during a drag; only the icons are left out.
        if (dragging || style.iconsHidden)
            continue;

        const SxPoint mt ((float) (int) m.x, (float) (int) m.y);
        SxHandleIcons::draw (g, SxHandleIcons::closeImage(), iconRect (mt, SxHandleIcons::close));
        if (style.cloneIcon)
            SxHandleIcons::draw (g, SxHandleIcons::cloneImage(), iconRect (mt, SxHandleIcons::clone));
        if (style.editIcon)
            SxHandleIcons::draw (g, SxHandleIcons::editImage(), iconRect (mt, SxHandleIcons::edit));
    }
}
