/*
 * Turns pointer and key input into moves, centre scalings and nudges of one placement, reporting
 * them to the owner. A press chooses the placement and the drag mode, drags apply that mode, and
 * the release sends the final report measured from the state at the press. Nudges take another
 * path: a run of arrow keys stays open until a timer, started when the keys are let go, sends its
 * final report. pressState holds the start of an edit, while keyBefore moves along with the
 * interim reports. With a group selected, the pointer methods pass straight to the base class.
 */
#include "tools/placement/SxCenterResizePlacementTool.h"
#include <algorithm>
#include <cmath>

namespace
{
// Compares addresses only and never looks inside p, so it can be asked about a placement that has
// since been deleted.
bool listHolds (const std::vector<SxPlacement*>& all, const SxPlacement* p) noexcept
{
    return std::find (all.begin(), all.end(), p) != all.end();
}
} // namespace

SxCenterResizePlacementTool::SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal,
                                                          const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down)
{
    keyBefore = SxPlacement (SxPoint (0, 0), SxPoint (1, 1), 0.0);
}

void SxCenterResizePlacementTool::setActive (bool on)
{
    // Cleared first, so that an empty list leaves no placement from an earlier activation behind.
    editedPlacement = nullptr;
    const auto all = fetchPlacements();
    if (! all.empty())
    {
        editedPlacement = all.front();
        selectPlacement (editedPlacement, false);
    }
    SxPlacementTool::setActive (on);
}

bool SxCenterResizePlacementTool::handsToGroup()
{
    return multiSelectEnabled && getSelectedPlacements().size() >= 2;
}

void SxCenterResizePlacementTool::renderOrRepaint (const FloatBox& box)
{
    if (mayRenderDuringDrag())
        renderImageArea (box, true);
    else
        repaintImageBox (box);
}

// Works in two passes. The first looks for a selected placement under the pointer and starts a
// scale or a move on it. If that starts nothing, the second selects the placement under the
// pointer but leaves dragMode at dragNone, so an unselected placement needs one press to select it
// and another to drag it.
void SxCenterResizePlacementTool::press (const SxPlacementPointer& pointer)
{
    if (handsToGroup())
    {
        SxPlacementTool::press (pointer);
        return;
    }
    if (pointer.touches == 2)
    {
        gestureActive = true;
        return;
    }
    // After a two-finger press further presses are ignored until release sees no touches left.
    if (pointer.touches != 1 || gestureActive)
        return;
    dragMode = dragNone;
    keyEditActive = false;
    const auto all = fetchPlacements();
    if (all.empty())
        return;
    pointerPosition = SxPoint (pointer.view.x, pointer.view.y);
    const SxPoint p = pointer.image;
    pressOffset = p;

    for (auto* candidate : all)
    {
        candidate->updateCorners();
        if (! candidate->isSelected)
            continue;
        editedPlacement = candidate;
        pressState = keyBefore = *candidate;
        float d[4];
        // Distances are taken in view coordinates, so a corner is as easy to grab at any zoom.
        for (int c = 0; c < 4; ++c)
            d[c] = pointDistance (pointerPosition, view.imageToView (candidate->getHandlePoint (c)));
        // Corners are tested before the inside: a press inside the placement but close to a corner
        // scales it instead of moving it.
        const bool nearAnyCorner = std::min ({ d[0], d[1], d[2], d[3] }) < handleReach;
        if (nearAnyCorner)
            dragMode = dragScale;
        else if (! candidate->containsPoint (p))
            continue;
        else
        {
            dragMode = dragMove;
            // Keeps the grabbed spot under the pointer. A press at (120, 90) on a centre of (100,
            // 80) stores (20, 10); dragging to (130, 95) then puts the centre at (110, 85).
            pressOffset = SxPoint (p.x - candidate->centre.x, p.y - candidate->centre.y);
        }
        if (dragMode == dragScale)
            beginCentreScale (*candidate, p);
        break;
    }

    if (dragMode == dragNone)
    {
        bool picked = false;
        // Runs from the last placement to the first, so where placements overlap the later one in
        // the list is picked. The test comes before the decrement because size_t cannot go below
        // zero.
        for (size_t i = all.size(); i-- > 0;)
        {
            auto* candidate = all[i];
            candidate->updateCorners();
            if (candidate->containsPoint (p))
            {
                selectPlacement (candidate, false);
                editedPlacement = candidate;
                repaintView();
                picked = true;
                break;
            }
        }
        // Without reselectOnEmptyClick a press on empty space keeps the selection, and the arrow
        // keys go on moving the same placement.
        if (! picked && reselectOnEmptyClick)
        {
            editedPlacement = nullptr;
            selectPlacement (nullptr, false);
            repaintView();
        }
    }
    if (editedPlacement != nullptr)
    {
        editedPlacement->updateCorners();
        // Taken after picking, so the reference states belong to the placement now being edited.
        pressState = keyBefore = *editedPlacement;
    }
}

void SxCenterResizePlacementTool::drag (const SxPlacementPointer& pointer)
{
    if (handsToGroup())
    {
        SxPlacementTool::drag (pointer);
        return;
    }
    if (pointer.touches != 1 || gestureActive || dragMode == dragNone || editedPlacement == nullptr)
        return;
    // The list is fetched again on every drag step, so a placement that has left it since the
    // press is not touched.
    const auto all = fetchPlacements();
    if (all.empty() || ! listHolds (all, editedPlacement))
        return;
    auto* p = editedPlacement;
    const SxPoint target = pointer.image;
    const FloatBox old = p->getBounds();

    if (dragMode == dragMove)
    {
        const SxPoint c (target.x - pressOffset.x, target.y - pressOffset.y);
        if (keepCentreInImage)
            moveCentreOnImage (*p, c);
        else
        {
            p->centre = c;
            p->updateCorners();
        }
    }
    else
        scaleAboutCentre (*p, target, ! pointer.shift);

    if (notifyWhileDragging && owner != nullptr)
        owner->placementChanged (this, p, keyBefore, false);
    // Each interim report therefore covers one drag step, while the final one in release covers
    // the whole drag through pressState.
    keyBefore = *p;

    // The box covers the placement before and after the step; with the new bounds alone, traces
    // would stay where it was. The margin is divided by the zoom to look the same on screen: 50
    // image pixels at zoom 0.5.
    FloatBox box = old;
    box.growToInclude (p->getBounds());
    growBox (box, 25.0f / view.zoom);
    renderOrRepaint (box);
}

void SxCenterResizePlacementTool::release (const SxPlacementPointer& pointer)
{
    if (handsToGroup())
    {
        SxPlacementTool::release (pointer);
        return;
    }
    // With several fingers down, only lifting the last one ends the drag or gesture.
    if (pointer.touches != 0)
        return;
    if (gestureActive)
    {
        gestureActive = false;
        dragMode = dragNone;
        return;
    }
    // A press on a selected placement without any movement also ends here, so the owner can get a
    // final report whose two states are equal.
    if ((dragMode == dragMove || dragMode == dragScale) && editedPlacement != nullptr)
    {
        if (owner != nullptr)
            owner->placementChanged (this, editedPlacement, pressState, true);
        // The box's right and bottom edges are inclusive: an 800 x 600 image gives (0, 0, 799,
        // 599).
        if (view.imageSize.x > 0.0f && view.imageSize.y > 0.0f)
            renderImageArea (FloatBox (0.0f, 0.0f, view.imageSize.x - 1.0f, view.imageSize.y - 1.0f), false);
        repaintView();
    }
    dragMode = dragNone;
}

bool SxCenterResizePlacementTool::toolKeyPressed (const juce::KeyPress& key)
{
    const auto all = fetchPlacements();
    if (all.empty() || editedPlacement == nullptr || ! listHolds (all, editedPlacement))
        return false;
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    const int code = key.getKeyCode();
    if (! plain)
        return false;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (owner != nullptr)
            owner->deleteSelected (this);
        return false;
    }
    if (code != juce::KeyPress::rightKey && code != juce::KeyPress::leftKey && code != juce::KeyPress::upKey &&
        code != juce::KeyPress::downKey)
        return false;

    auto* p = editedPlacement;
    ++keyRepeatCount;
    // Holding a key speeds the nudge up: from a count of zero, 22 key events move the placement 20
    // x 1 + 2 x 5 = 30.
    const float step = keyRepeatCount <= 20 ? 1.0f : 5.0f;
    // Only the first nudge of a run takes the reference state. Without notifyWhileDragging it
    // stays put, so the final report from the timer spans the whole run.
    if (! keyEditActive)
        pressState = keyBefore = *p;
    const float margin = 25.0f / view.zoom;
    FloatBox box = p->getBounds();
    growBox (box, margin);
    if (code == juce::KeyPress::rightKey)
        p->centre.x += step;
    else if (code == juce::KeyPress::leftKey)
        p->centre.x -= step;
    else if (code == juce::KeyPress::upKey)
        p->centre.y -= step;
    else
        p->centre.y += step;
    p->updateCorners();
    FloatBox after = p->getBounds();
    growBox (after, margin);
    box.growToInclude (after);
    if (notifyWhileDragging)
    {
        if (owner != nullptr)
            owner->placementChanged (this, p, keyBefore, false);
        keyBefore = *p;
    }
    renderOrRepaint (box);
    // Stops a final report still pending from the last key release, so nudges in quick succession
    // join into one edit.
    disarmTimer (nudgeTimerId);
    keyEditActive = true;
    return true;
}

bool SxCenterResizePlacementTool::toolKeyStateChanged (bool keyDown)
{
    if (keyDown || ! keyEditActive)
        return false;
    // Letting go brings back the small step, but the run stays open until the timer fires.
    keyRepeatCount = 0;
    armTimer (nudgeTimerId, 1500);
    return true;
}

void SxCenterResizePlacementTool::timerCallback (int timerId)
{
    // Disarmed first, so the timer fires once per arming.
    disarmTimer (timerId);
    if (timerId != nudgeTimerId)
        return;
    // The run is closed before the checks below, so it ends even when the placement has gone and
    // nothing can be reported.
    keyEditActive = false;
    if (editedPlacement == nullptr || ! listHolds (fetchPlacements(), editedPlacement))
        return;
    if (owner != nullptr)
        owner->placementChanged (this, editedPlacement, keyBefore, true);
    keyBefore = *editedPlacement;
}
