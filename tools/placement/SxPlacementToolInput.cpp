/*
 * Turns mouse, touch and key input into selecting, moving, scaling, turning and nudging placements
 * on an image. Each mouse event becomes a pointer in view and image coordinates; press() picks a
 * mode from what lies under it, drag() applies that mode to one placement or to the selection
 * frame and its members, and release() reports the result and returns to idle. These stages share
 * mode, currentIndex and copies taken at the press, so a drag depends on the press before it. The
 * owner hears running changes with false and finished ones with true.
 */
#include "tools/placement/SxPlacementTool.h"
#include <algorithm>
#include <cmath>

namespace
{
// Exact float comparison is enough: a press without a drag leaves the copied values untouched, so
// release() can tell a plain click from an edit and skip the final placementChanged().
bool sameShape (const SxTransform& a, const SxTransform& b) noexcept
{
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.size.x == b.size.x && a.size.y == b.size.y &&
           a.orientation == b.orientation;
}

// Compares addresses without dereferencing p, so a pointer that may be stale can be looked up
// before anyone uses it. Returns -1 when absent.
int indexOfPlacement (const std::vector<SxPlacement*>& all, const SxPlacement* p) noexcept
{
    for (size_t i = all.size(); i-- > 0;)
        if (all[i] == p)
            return (int) i;
    return -1;
}

// The turn of a point about a centre, measured with the x difference first: 0 straight down,
// growing towards +x.
float angleAbout (const SxPoint& p, const SxPoint& centre) noexcept
{
    // A point level with the centre on its +x side gives a quarter turn, about 1.57. The drags use
    // differences between two such angles, so the choice of zero direction cancels out.
    return (float) std::atan2 (p.x - centre.x, p.y - centre.y);
}

// Relies on the button modes being numbered in one run, with the close button between edit and
// clone. Another mode inserted there would be treated as a button.
bool isButtonMode (int mode) noexcept
{
    return mode >= SxPlacementTool::modeEditButton && mode <= SxPlacementTool::modeCloneButton;
}

// The index the empty-click reselection remembers, one for every tool of the process.
struct RememberedPlacement
{
    bool initialised = false;
    // Can be -1 or come from another tool's longer list, so pressSingle() checks it against the
    // current list before use.
    int index = 0;
};
RememberedPlacement& rememberedPlacement()
{
    static RememberedPlacement remembered;
    return remembered;
}
} // namespace

//==============================================================================
int SxPlacementTool::touchCount() const
{
    return document != nullptr ? (int) document->getTouchPoints().size() : 1;
}

// Must run before a point is converted, or the conversion would use the previous zoom and pan.
// Without a document the view keeps its last values.
void SxPlacementTool::syncViewFromDocument()
{
    if (document == nullptr)
        return;
    view.zoom = document->getZoom();
    view.imageSize = document->getImageSize();
    // The pan offset is where the image's origin lands in the view.
    const SxPoint origin = document->imagePointToView (SxPoint (0.0f, 0.0f));
    view.offset = SxPoint (origin.x, origin.y);
}

// Carries both coordinate systems: handle and button reaches are measured in view coordinates, so
// they stay the same size on screen at any zoom, while placements are changed in image
// coordinates.
SxPlacementPointer SxPlacementTool::pointerFrom (const juce::MouseEvent& e)
{
    syncViewFromDocument();
    SxPlacementPointer pointer;
    pointer.view = SxPoint ((float) e.x, (float) e.y);
    pointer.image = view.viewToImage (pointer.view);
    pointer.shift = e.mods.isShiftDown();
    pointer.ctrl = e.mods.isCtrlDown();
    pointer.touches = touchCount();
    return pointer;
}

void SxPlacementTool::toolMouseDown (const juce::MouseEvent& e)
{
    const auto pointer = pointerFrom (e);
    // Two touches go to the base tool as well, but press() still has to see them because it sets
    // gestureActive.
    if (pointer.touches == 2)
        SxTool::toolMouseDown (e);
    press (pointer);
}

void SxPlacementTool::toolMouseDrag (const juce::MouseEvent& e)
{
    const auto pointer = pointerFrom (e);
    if (pointer.touches == 2)
        SxTool::toolMouseDrag (e);
    drag (pointer);
}

void SxPlacementTool::toolMouseUp (const juce::MouseEvent& e)
{
    const auto pointer = pointerFrom (e);
    // release() ignores any count other than 0, so a lift that leaves one touch goes to the base
    // tool and keeps the mode here as it was.
    if (pointer.touches == 1)
        SxTool::toolMouseUp (e);
    release (pointer);
}

void SxPlacementTool::toolMouseMove (const juce::MouseEvent& e)
{
    hover (pointerFrom (e));
}

//==============================================================================
void SxPlacementTool::press (const SxPlacementPointer& pointer)
{
    // The flag outlives the second finger: drags and single-touch presses are ignored until a
    // release arrives with no touches left, so the finger that remains cannot move a placement.
    if (pointer.touches == 2)
        gestureActive = true;
    else if (pointer.touches == 1 && ! gestureActive)
    {
        mode = modeIdle;
        const auto all = fetchPlacements();
        pointerPosition = SxPoint (pointer.view.x, pointer.view.y);
        pressPoint = pointer.image;
        if (marqueeEnabled && ! hitTest (pressPoint))
        {
            mode = modeMarquee;
            marqueeAnchor = marqueeCurrent = pressPoint;
            return;
        }
        const auto sel = getSelectedPlacements();
        // Without ctrl a group needs two selected placements. With ctrl one is enough, since that
        // press works on the selection and does not start a drag.
        if (multiSelectEnabled && ((! pointer.ctrl && sel.size() >= 2) || (pointer.ctrl && ! sel.empty())))
            pressGroup (pointer, all, sel);
        else
            pressSingle (pointer, all);
    }
    else
        return;

    marqueeAnchor = pressPoint;
    // Copied after the press has been handled, since a pick may have changed the selection.
    // dragGroup() pairs these copies with the selected placements by index when an edge is
    // dragged.
    selectionAtPress.clear();
    for (auto* p : getSelectedPlacements())
        selectionAtPress.push_back (*p);
}

void SxPlacementTool::pressGroup (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all,
                                  const std::vector<SxPlacement*>& sel)
{
    // With ctrl held no handle is tested and mode ends idle. Selected placements under the pointer
    // take the press before unselected ones, even where an unselected one comes later in the list.
    if (pointer.ctrl)
    {
        for (auto* p : sel)
        {
            p->updateCorners();
            if (p->containsPoint (pressPoint))
            {
                selectPlacement (p, true);
                mode = modeIdle;
                return;
            }
        }
        pickAt (pointer, all);
        return;
    }

    selectionFrame.updateCorners();
    // frameAtPress stays fixed for edge drags and for the comparison in release(), while
    // previousFrame moves on with each drag event.
    frameAtPress = previousFrame = selectionFrame;
    SxPoint v[8];
    for (int h = 0; h < 8; ++h)
        v[h] = view.imageToView (selectionFrame.getHandlePoint (h));
    const SxPoint k = view.imageToView (selectionFrame.centre);
    float d[8];
    for (int h = 0; h < 8; ++h)
        d[h] = pointDistance (pointerPosition, v[h]);
    const float dB = pointDistance (pointerPosition, getButtonPosition (&selectionFrame, 0));
    const bool nearCorner = d[0] < handleReach || d[1] < handleReach || d[2] < handleReach || d[3] < handleReach;
    const bool nearEdge = d[4] < handleReach || d[5] < handleReach || d[6] < handleReach || d[7] < handleReach;
    const bool inside = selectionFrame.containsPoint (pressPoint);
    // A press just outside the frame still counts if it is within reach of a handle or the enabled
    // close button; otherwise it becomes an ordinary pick.
    if (! ((closeButtonEnabled && dB < handleReach) || nearCorner || inside || nearEdge))
    {
        pickAt (pointer, all);
        return;
    }

    // Holds a copy of the smallest distance, so the exact comparisons with d[] below work. On a
    // small frame with the best corner 6 away and the centre 4 away, nearest is 4, matches no
    // corner, and the press falls through to the edge, button and move tests.
    float nearest = std::min ({ 5000.0f, d[0], d[2], d[1], d[3] });
    // On a small frame the centre competes with the corners, so that it can still be moved.
    if (pointDistance (v[0], v[3]) < 50.0f)
        nearest = std::min (nearest, pointDistance (pointerPosition, k));

    // The close button is tested twice: a hit within 7 beats an overlapping corner, while the full
    // handleReach is tried after corners and edges.
    if (closeButtonEnabled && dB < 7.0f)
        mode = modeCloseButton;
    else if (nearCorner && (nearest == d[0] || nearest == d[1] || nearest == d[2] || nearest == d[3]))
    {
        // The angle and orientation stay as pressed during a corner drag, whereas lastDistance is
        // replaced at each event.
        angleAtPress = angleAbout (pressPoint, selectionFrame.centre);
        lastDistance = pointDistance (pressPoint, selectionFrame.centre);
        orientationAtPress = (float) selectionFrame.orientation;
        for (int c : { 0, 2, 3, 1 })
            if (d[c] < handleReach)
            {
                mode = c;
                break;
            }
    }
    else if (edgeHandlesEnabled && groupEdgeHandlesEnabled && nearEdge)
        mode = d[4] < handleReach   ? modeTopEdge
               : d[5] < handleReach ? modeBottomEdge
               : d[6] < handleReach ? modeLeftEdge
                                    : modeRightEdge;
    else if (closeButtonEnabled && dB < handleReach)
        mode = modeCloseButton;
    else if (inside)
        mode = modeMove;
    else
        pickAt (pointer, all);
}

void SxPlacementTool::pickAt (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all)
{
    // Idle mode keeps the same press from dragging what it selects. The scan runs backwards, so
    // among overlapping placements the last in the list wins.
    mode = modeIdle;
    for (size_t i = all.size(); i-- > 0;)
    {
        auto* p = all[i];
        p->updateCorners();
        if (p->containsPoint (pressPoint))
        {
            selectPlacement (p, pointer.ctrl);
            repaintView();
            return;
        }
    }
    // A ctrl press that misses keeps the selection, so a group being built up is not lost.
    if (! pointer.ctrl && reselectOnEmptyClick)
    {
        currentIndex = -1;
        selectPlacement (nullptr, false);
        repaintView();
    }
}

// Works in two passes: first the handles and body of what is already selected, then a pick among
// all placements. If both miss, reselectOnEmptyClick decides whether the press switches between no
// selection and a remembered one.
void SxPlacementTool::pressSingle (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all)
{
    for (size_t i = all.size(); i-- > 0;)
    {
        auto* p = all[i];
        p->updateCorners();
        if (! p->isSelected)
            continue;
        pressState = lastState = *p;
        SxPoint v[8];
        for (int h = 0; h < 8; ++h)
            v[h] = view.imageToView (p->getHandlePoint (h));
        const SxPoint k = view.imageToView (p->centre);
        const auto within = [this] (const SxPoint& at, float reach)
        { return pointDistance (pointerPosition, at) < reach; };

        mode = modeIdle;
        // The order settles overlaps. The centre comes first, so a placement too small to separate
        // its handles can still be moved. The close button gets a 7.5 reach before the corners and
        // the full one after the edges.
        if (within (k, handleReach))
            mode = modeMove;
        else if (closeButtonEnabled && within (getButtonPosition (p, 0), 7.5f))
            mode = modeCloseButton;
        else if (within (v[0], handleReach))
            mode = 0;
        else if (within (v[2], handleReach))
            mode = 2;
        else if (within (v[3], handleReach))
            mode = 3;
        else if (within (v[1], handleReach))
            mode = 1;
        else if (edgeHandlesEnabled && within (v[4], handleReach))
            mode = modeTopEdge;
        else if (edgeHandlesEnabled && within (v[5], handleReach))
            mode = modeBottomEdge;
        else if (edgeHandlesEnabled && within (v[6], handleReach))
            mode = modeLeftEdge;
        else if (edgeHandlesEnabled && within (v[7], handleReach))
            mode = modeRightEdge;
        else if (closeButtonEnabled && within (getButtonPosition (p, 0), handleReach))
            mode = modeCloseButton;
        else if (editButtonEnabled && within (getButtonPosition (p, 1), handleReach))
            mode = modeEditButton;
        else if (cloneButtonEnabled && within (getButtonPosition (p, 2), handleReach))
            mode = modeCloneButton;
        else if (p->containsPoint (pressPoint))
            mode = modeMove;

        aspectAtPress = p->size.x / p->size.y;
        orientationAtPress = (float) p->orientation;
        angleAtPress = angleAbout (pointerPosition, k);
        // Keeps the grabbed point under the pointer. With the centre at (100, 50) and the press at
        // (90, 45) the offset is (10, 5), so dragging to (120, 60) puts the centre at (130, 65)
        // instead of jumping to the pointer.
        pressOffset = SxPoint (p->centre.x - pressPoint.x, p->centre.y - pressPoint.y);
        lastDistance = pointDistance (pressPoint, p->centre);
        if (mode != modeIdle)
        {
            currentIndex = (int) i;
            return;
        }
    }

    // Nothing selected was hit: the press picks, and does not drag what it picked.
    for (size_t i = all.size(); i-- > 0;)
    {
        auto* p = all[i];
        p->updateCorners();
        if (p->containsPoint (pressPoint))
        {
            selectPlacement (p, false);
            pressState = lastState = *p;
            repaintView();
            return;
        }
    }
    if (! reselectOnEmptyClick)
        return;
    auto& remembered = rememberedPlacement();
    if (! remembered.initialised)
    {
        remembered.initialised = true;
        remembered.index = currentIndex;
    }
    // Empty clicks alternate: with index 2 current, one click stores 2 and deselects, and the next
    // selects all[2] again, or all[0] if the list has shrunk to two.
    if (currentIndex >= 0)
    {
        remembered.index = currentIndex;
        currentIndex = -1;
        selectPlacement (nullptr, false);
    }
    else if (! all.empty())
    {
        currentIndex = remembered.index >= 0 && remembered.index < (int) all.size() ? remembered.index : 0;
        selectPlacement (all[(size_t) currentIndex], false);
    }
    repaintView();
    juce::ignoreUnused (pointer);
}

//==============================================================================
void SxPlacementTool::drag (const SxPlacementPointer& pointer)
{
    if (gestureActive || pointer.touches != 1)
        return;
    const auto all = fetchPlacements();
    const auto sel = getSelectedPlacements();
    // Tested before the selection size, because a marquee can run with any number of placements
    // selected.
    if (mode == modeMarquee)
        dragMarquee (pointer);
    else if (sel.size() == 1 && currentIndex != -1)
        dragSingle (pointer, all);
    else if (sel.size() >= 2)
        dragGroup (pointer, sel);
}

void SxPlacementTool::dragSingle (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all)
{
    if (mode == modeIdle)
    {
        repaintView();
        return;
    }
    if (isButtonMode (mode))
        return;
    // Looked up again because the freshly fetched list may differ from the one seen at the press.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->isSelected)
            currentIndex = (int) i;
    auto* p = all[(size_t) currentIndex];
    p->updateCorners();
    const FloatBox oldBounds = p->getBounds();
    const SxPlacement before = *p;
    const SxPoint& target = pointer.image;

    if (isCornerMode (mode))
    {
        const float a = angleAbout (target, p->centre);
        const float ratio = centreScaleRatio (*p, target);
        // Shift turns the placement without scaling it.
        if (! pointer.shift)
        {
            p->size.x = (float) ((double) p->size.x * (double) ratio);
            p->size.y = (float) ((double) p->size.y * (double) ratio);
        }
        // Measured from the press, not added up per event, so rounding does not build up. With
        // orientation 0.5 at the press and the pointer angle going from 1.0 to 1.25, the result is
        // 0.75.
        p->orientation = orientationAtPress - (angleAtPress - a);
        p->updateCorners();
        notifyTransformed (p, before);
    }
    else if (isEdgeMode (mode))
    {
        p->dragHandle (edgeHandleOfMode (mode), target, pointer.shift, false, minimumSizeForEdges());
        p->updateCorners();
        notifyTransformed (p, before);
    }
    else if (mode == modeMove)
    {
        SxPoint c = target;
        c.x = target.x + pressOffset.x;
        c.y = target.y + pressOffset.y;
        p->centre = c;
        p->updateCorners();
        notifyMoved (p, before);
    }
    p->updateCorners();

    // Covers old and new bounds, so the area the placement has left is redrawn too. The margin is
    // 50 view pixels in image units, which is 25 at zoom 2.
    FloatBox box = oldBounds;
    box.growToInclude (p->getBounds());
    growBox (box, 50.0f / view.zoom);
    if (owner != nullptr)
        owner->placementChanged (this, p, lastState, false);
    // Each running report therefore covers one event's change, while release() compares with
    // pressState and reports the whole drag.
    lastState = *p;
    if (mayRenderDuringDrag())
        renderImageArea (box, true);
    repaintImageBox (box);
}

void SxPlacementTool::dragMarquee (const SxPlacementPointer& pointer)
{
    const auto spanned = [this]
    {
        FloatBox b = FloatBox::empty();
        b.includePoint (marqueeAnchor);
        b.includePoint (marqueeCurrent);
        growBox (b, 50.0f / view.zoom);
        return b;
    };
    // Taken before and again after marqueeCurrent moves, so the previous outline is cleared when
    // the rectangle shrinks.
    FloatBox box = spanned();
    marqueeCurrent = pointer.image;
    box.growToInclude (spanned());
    repaintImageBox (box);
}

void SxPlacementTool::dragGroup (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& sel)
{
    if (! (mode == modeMove || isCornerMode (mode) || isEdgeMode (mode)))
        return;
    const SxPoint& target = pointer.image;
    FloatBox box = selectionFrame.getBounds();
    // Gathered before anything moves: the notifications need the old states, and the box needs the
    // old bounds.
    std::vector<SxPlacement> befores;
    befores.reserve (sel.size());
    for (auto* p : sel)
    {
        box.growToInclude (p->getBounds());
        befores.push_back (*p);
    }
    SxPlacement frameBefore = selectionFrame;
    frameBefore.updateCorners();

    if (mode == modeMove)
    {
        const float dx = target.x - pressPoint.x, dy = target.y - pressPoint.y;
        for (auto* p : sel)
        {
            p->centre.x += dx;
            p->centre.y += dy;
            p->updateCorners();
        }
        selectionFrame.centre.x += dx;
        selectionFrame.centre.y += dy;
        selectionFrame.updateCorners();
        notifyGroupMoved (sel, befores, frameBefore);
        // Moving the reference along makes each event apply just its own step: from 100, events at
        // 104 and 110 add 4 and then 6.
        pressPoint = target;
    }
    else if (isCornerMode (mode))
    {
        const SxPoint centre = selectionFrame.centre;
        const float a = angleAbout (target, centre);
        const float d = pointDistance (target, centre);
        // The ratio is relative to the previous event, not to the press. A zero distance cannot be
        // divided by, so it counts as no change in size.
        float ratio = lastDistance > 0.0f ? d / lastDistance : 1.0f;
        // Refuses a shrink that would take the frame's longer side below this minimum; growing and
        // turning go on. The cast truncates before the multiplication, so a quotient of 4.8 gives
        // 12, not 14.
        const int minSide = 3 * (int) (handleReach / view.zoom);
        if ((float) minSide > std::max (selectionFrame.size.x, selectionFrame.size.y) * ratio && ratio < 1.0f)
            ratio = 1.0f;
        if (! pointer.shift)
        {
            selectionFrame.size.x = (float) ((double) selectionFrame.size.x * (double) ratio);
            selectionFrame.size.y = (float) ((double) selectionFrame.size.y * (double) ratio);
        }
        selectionFrame.orientation = orientationAtPress - (angleAtPress - a);
        lastDistance = d;
        selectionFrame.updateCorners();
        previousFrame.updateCorners();
        // This is the turn since the last event. Adding it, rather than assigning the frame's
        // orientation, lets each placement keep its own angle relative to the frame.
        const double turn = selectionFrame.orientation - previousFrame.orientation;
        for (auto* p : sel)
        {
            p->orientation += turn;
            if (! pointer.shift)
            {
                p->size.x = (float) ((double) p->size.x * (double) ratio);
                p->size.y = (float) ((double) p->size.y * (double) ratio);
            }
            // The centre keeps its place inside the frame.
            float u = p->centre.x, v = p->centre.y;
            previousFrame.imageToUnit (u, v);
            selectionFrame.unitToImage (u, v);
            p->centre = SxPoint (u, v);
            p->updateCorners();
        }
        notifyGroupTransformed (sel, befores, frameBefore);
    }
    else
    {
        selectionFrame.dragHandle (edgeHandleOfMode (mode), target, pointer.shift, false, minimumSizeForEdges());
        selectionFrame.updateCorners();
        previousFrame.updateCorners();
        // Starts from the press-time copies at every event, so the result depends on the current
        // frame alone and errors do not add up. The pairing holds as long as the selection keeps
        // its order during the drag.
        for (size_t i = 0; i < sel.size() && i < selectionAtPress.size(); ++i)
        {
            SxTransform r = selectionAtPress[i];
            r.remapCorners (selectionFrame, frameAtPress);
            sel[i]->size = r.size;
            sel[i]->centre = r.centre;
            sel[i]->orientation = r.orientation;
            sel[i]->updateCorners();
        }
        notifyGroupTransformed (sel, befores, frameBefore);
    }

    box.growToInclude (selectionFrame.getBounds());
    for (auto* p : sel)
        box.growToInclude (p->getBounds());
    growBox (box, 95.0f / view.zoom);
    if (mayRenderDuringDrag())
        renderImageArea (box, true);
    else
        repaintImageBox (box);
    // Has to come after the placements are mapped. Done earlier, the turn would be zero and the
    // centres would map back to where they were.
    previousFrame = selectionFrame;
}

//==============================================================================
void SxPlacementTool::release (const SxPlacementPointer& pointer)
{
    if (pointer.touches != 0)
        return;
    if (gestureActive)
    {
        gestureActive = false;
        mode = modeIdle;
        return;
    }
    const auto all = fetchPlacements();
    const auto sel = getSelectedPlacements();
    if (mode == modeIdle)
        repaintView();
    else if (mode == modeMarquee)
        releaseMarquee (pointer, all);
    else if (sel.size() <= 1)
    {
        // Rebuilt from isSelected because the list may have changed since the press; it stays -1
        // when nothing is selected.
        currentIndex = -1;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->isSelected)
                currentIndex = (int) i;
        if (currentIndex >= 0)
        {
            auto* p = all[(size_t) currentIndex];
            // Buttons act on release, not on press. p is not used again after the owner's call, so
            // the owner may remove it there.
            if (isButtonMode (mode))
            {
                if (owner != nullptr)
                {
                    if (mode == modeEditButton)
                        owner->editPlacement (this, p);
                    else if (mode == modeCloseButton)
                        owner->closePlacement (this, p);
                    else
                        owner->clonePlacement (this, p);
                }
            }
            else
            {
                repaintView();
                p->updateCorners();
                if (! sameShape (*p, pressState) && owner != nullptr)
                    owner->placementChanged (this, p, pressState, true);
                // False goes with a finished edit; drags and nudges pass true while they are still
                // running.
                renderImageArea (p->getBounds(), false);
                pointerPosition = SxPoint (0.0f, 0.0f);
            }
        }
        else
            repaintView();
    }
    else
    {
        repaintView();
        if (mode == modeCloseButton)
        {
            if (owner != nullptr)
                owner->closePlacement (this, nullptr);
        }
        else if (! isButtonMode (mode))
        {
            selectionFrame.updateCorners();
            if (! sameShape (selectionFrame, frameAtPress) && owner != nullptr)
                owner->placementChanged (this, &selectionFrame, frameAtPress, true);
            renderImageArea (selectionFrame.getBounds(), false);
            pointerPosition = SxPoint (0.0f, 0.0f);
        }
    }
    mode = modeIdle;
}

void SxPlacementTool::releaseMarquee (const SxPlacementPointer& pointer, const std::vector<SxPlacement*>& all)
{
    FloatBox box = FloatBox::empty();
    box.includePoint (marqueeAnchor);
    box.includePoint (marqueeCurrent);
    // With ctrl held, placements outside the box keep their state, so the marquee adds to the
    // selection; without ctrl it replaces it.
    for (auto* p : all)
    {
        p->updateCorners();
        if (p->intersectsBox (box))
            p->isSelected = true;
        else if (! pointer.ctrl)
            p->isSelected = false;
    }
    // The flags were written directly, so the frame is rebuilt once afterwards. The owner is also
    // told once, with a placement if exactly one is selected and null for none or several.
    rebuildSelectionFrame();
    const auto sel = getSelectedPlacements();
    if (owner != nullptr)
        owner->selectionChanged (this, sel.size() == 1 ? sel.front() : nullptr);
    repaintView();
}

void SxPlacementTool::hover (const SxPlacementPointer& pointer)
{
    const auto all = fetchPlacements();
    if (all.empty())
        return;
    // The hovered placement may have left the owner's list since the last move.
    SxPlacement* old = indexOfPlacement (all, hoveredPlacement) >= 0 ? hoveredPlacement : nullptr;
    SxPlacement* now = nullptr;
    // Runs to the end of the list, so the last placement containing the point wins, the same one a
    // press would find with its backward scan.
    for (auto* p : all)
    {
        p->updateCorners();
        if (p->containsPoint (pointer.image))
            now = p;
    }
    // Compares addresses only, which works even when hoveredPlacement has left the list; bounds
    // are read through old, which was looked up first.
    const bool changed = now != hoveredPlacement;
    hoveredPlacement = now;
    if (! changed)
        return;
    FloatBox box = FloatBox::empty();
    if (old != nullptr)
        box.growToInclude (old->getBounds());
    if (now != nullptr)
        box.growToInclude (now->getBounds());
    growBox (box, 5.0f * view.zoom);
    repaintImageBox (box);
}

//==============================================================================
bool SxPlacementTool::toolKeyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    const int code = key.getKeyCode();
    const auto all = fetchPlacements();
    const auto sel = getSelectedPlacements();

    if (plain && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        if (owner != nullptr)
            owner->deleteSelected (this);
        return false;
    }
    if (mods.isCtrlDown() && (code == 'a' || code == 'A') && multiSelectEnabled)
    {
        if (all.empty())
            return false;
        selectAll (all);
        return false;
    }
    if (plain && (code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey ||
                  code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return nudge (code, sel);
    return false;
}

// Needs a non-empty list, which toolKeyPressed() checks, because it takes the front element.
void SxPlacementTool::selectAll (const std::vector<SxPlacement*>& all)
{
    for (auto* p : all)
        p->isSelected = true;
    hoveredPlacement = all.front();
    rebuildSelectionFrame();
    // Ctrl+A centres its frame half a pixel up and left of the rebuilt one.
    FloatBox box = FloatBox::empty();
    for (auto* p : all)
        box.growToInclude (p->getBounds());
    // With left 10 and right 20 this gives 14.5, not 15. It has to follow rebuildSelectionFrame(),
    // which would otherwise replace it.
    selectionFrame.centre = SxPoint ((box.left + box.right - 1.0f) / 2.0f, (box.top + box.bottom - 1.0f) / 2.0f);
    selectionFrame.updateCorners();
    if (owner != nullptr)
        owner->selectionChanged (this, nullptr);
    repaintView();
}

// Joins a run of arrow presses into one edit: the first press records the placements and their old
// states, and later ones move that same recorded set until timerCallback() closes the run.
bool SxPlacementTool::nudge (int keyCode, const std::vector<SxPlacement*>& sel)
{
    // Arrow keys return true even with nothing selected, and no run is opened.
    if (sel.empty())
        return true;
    // Twenty-five presses without a key release make 20 steps of 1 and 5 steps of 5, 45 image
    // units in all.
    ++keyRepeatCount;
    // Held keys repeat: after twenty presses the steps grow so that long moves stay quick.
    const float step = keyRepeatCount <= 20 ? 1.0f : 5.0f;
    if (! keyEditActive)
    {
        keyEditPlacements = sel;
        keyEditBefore.clear();
        for (auto* p : sel)
            keyEditBefore.push_back (*p);
    }
    FloatBox box = getPlacementsBounds (keyEditPlacements);
    for (auto* p : keyEditPlacements)
    {
        const SxPlacement old = *p;
        if (keyCode == juce::KeyPress::rightKey)
            p->centre.x += step;
        else if (keyCode == juce::KeyPress::leftKey)
            p->centre.x -= step;
        else if (keyCode == juce::KeyPress::upKey)
            p->centre.y -= step;
        else
            p->centre.y += step;
        p->updateCorners();
        notifyMoved (p, old);
    }
    box.growToInclude (getPlacementsBounds (keyEditPlacements));
    growBox (box, 95.0f / view.zoom);
    if (owner != nullptr && ! keyEditPlacements.empty())
        owner->placementChanged (this, keyEditPlacements.front(), keyEditBefore.front(), false);
    renderImageArea (box, true);
    // Cancels the countdown left by an earlier key release, so a press within that second
    // continues the same run.
    disarmTimer (nudgeTimerId);
    keyEditActive = true;
    return true;
}

bool SxPlacementTool::toolKeyStateChanged (bool keyDown)
{
    if (keyDown || ! keyEditActive)
        return false;
    // The step size falls back at once, but the run stays open for another second, so quick
    // separate taps end in a single finished change.
    keyRepeatCount = 0;
    armTimer (nudgeTimerId, 1000);
    return true;
}

void SxPlacementTool::timerCallback (int timerId)
{
    // Disarmed first, so the timer acts once per arming.
    disarmTimer (timerId);
    if (timerId != nudgeTimerId)
        return;
    keyEditActive = false;
    // The owner may have removed the nudged placements while the series was closing.
    const auto all = fetchPlacements();
    std::vector<SxPlacement*> alive;
    for (auto* p : keyEditPlacements)
        if (indexOfPlacement (all, p) >= 0)
            alive.push_back (p);
    // keyEditBefore is matched by position, so the final report is sent only if the first nudged
    // placement itself is still listed; its old state would not fit another one.
    if (! keyEditPlacements.empty() && ! alive.empty() && alive.front() == keyEditPlacements.front() &&
        owner != nullptr)
        owner->placementChanged (this, keyEditPlacements.front(), keyEditBefore.front(), true);
    if (! alive.empty())
        renderImageArea (getPlacementsBounds (alive), false);
}
