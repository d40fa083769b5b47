/*
 * Lets the user select, move, turn and resize the ellipses of the callback's list directly on the
 * image. A press picks a drag mode and keeps a snapshot, each drag step rewrites the target
 * ellipse in place, and the release compares it with the snapshot to decide whether the owner is
 * told. Grab distances and angles are measured in view coordinates, centres and radii in image
 * coordinates. A press with two pointers down hands the gesture to the base class, and ellipse
 * editing then pauses until the last pointer is up.
 */
#include "tools/edit/SxEllipseTool.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr float ellipseToolPi = 3.14159265358979323846f;
}

SxEllipseTool::SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                              const juce::Image& down)
    : SxTool (name, normal, over, down)
{
}

SxEllipseTool::~SxEllipseTool()
{
    // Deletes the child components as well as detaching them, so a child must be heap-allocated
    // and have no other owner.
    deleteAllChildren();
}

SxEllipse* SxEllipseTool::target()
{
    if (callback == nullptr)
        return nullptr;
    auto& list = callback->getEllipses();
    if (list.empty())
        return nullptr;
    // Searches from the back, so a later ellipse, which is also painted later, wins if several are
    // selected.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->isSelected)
            return &*it;
    return &list.front();
}

int SxEllipseTool::touchCount() const
{
    return document != nullptr ? (int) document->getTouchPoints().size() : 0;
}

void SxEllipseTool::repaintView()
{
    if (document != nullptr)
        document->getViewComponent().repaint();
}

void SxEllipseTool::addEllipse (SxEllipse e)
{
    if (callback == nullptr)
        return;
    auto& list = callback->getEllipses();
    if ((int) list.size() >= maxEllipses)
        return;
    // Keeps a single selection, so that the ellipse grabbed by a press and the one target()
    // returns for the drag are the same.
    for (auto& other : list)
        other.isSelected = false;
    e.isSelected = true;
    // May reallocate the list, so a pointer obtained from target() must not be kept across this
    // call.
    list.push_back (e);
    callback->ellipseChanged();
}

void SxEllipseTool::removeSelectedEllipses (bool force)
{
    if (callback == nullptr)
        return;
    auto& list = callback->getEllipses();
    if (list.empty() || (list.size() == 1 && ! force))
        return;
    list.erase (std::remove_if (list.begin(), list.end(), [] (const SxEllipse& e) { return e.isSelected; }),
                list.end());
    // Moves the selection to a survivor so that handles stay on screen: removing selected B from
    // A, B, C leaves A, C with A selected.
    if (! list.empty())
        list.front().isSelected = true;
    callback->ellipseChanged();
}

void SxEllipseTool::setActive (bool on)
{
    // Hidden outlines come back on a real switch only; repeating the current state leaves them as
    // the user set them. The test has to come before the base class handles the new state.
    if (on != active)
        overlayHidden = false;
    SxTool::setActive (on);
}

void SxEllipseTool::toolMouseDown (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const int touches = touchCount();
    if (touches != 1 || gestureActive)
    {
        if (touches == 2)
        {
            // Stays set after one of the two fingers lifts, so the finger left over from a pan or
            // zoom cannot drag an ellipse.
            gestureActive = true;
            SxTool::toolMouseDown (e);
        }
        return;
    }
    pressed = true;
    pressPoint = SxPoint ((float) e.x, (float) e.y);
    dragMode = dragNothing;
    const SxPoint pressInImage = document->viewPointToImage (pressPoint);

    auto& list = callback->getEllipses();
    for (auto& ellipse : list)
    {
        if (! ellipse.isSelected)
        {
            dragMode = dragNothing;
            continue;
        }
        // Taken before any change, as the release compares the ellipse with this copy.
        dragStartEllipse = ellipse;
        ellipse.updateCache();
        float distances[5];
        // The handles are mapped to the view before measuring, so the grab distance feels the same
        // at every zoom.
        for (int h = 0; h < 4; ++h)
            distances[h] = pointDistance (document->imagePointToView (ellipse.getHandlePoint (h)), pressPoint);
        distances[4] = pointDistance (document->imagePointToView (ellipse.centre), pressPoint);
        if (std::any_of (distances, distances + 5, [] (float d) { return d < handleGrabDistance; }))
        {
            // The nearest grab wins; ties go to the first in the order top, right, bottom, left, centre.
            float nearest = 5000.0f;
            for (float d : distances)
                nearest = std::min (nearest, d);
            // Stands when the centre is nearest, because the loop below tests the four handles
            // only. With distances 40, 12, 60, 12, 25 the nearest is 12 and the loop stops at
            // index 1, dragRight.
            dragMode = dragMove;
            for (int h = 0; h < 4; ++h)
                if (nearest == distances[h])
                {
                    dragMode = h;
                    break;
                }
        }
        else
        {
            // Away from the handles, the whole inside of the selected ellipse still serves to move
            // it.
            dragMode = ellipse.containsPoint (pressInImage) ? dragMove : dragNothing;
        }
        // Keeps the centre from jumping to the pointer: with the centre at (100, 100) and a press
        // at (90, 95) the offset is (10, 5), so dragging to (120, 130) puts the centre at (130,
        // 135).
        moveOffset = SxPoint (ellipse.centre.x - pressInImage.x, ellipse.centre.y - pressInImage.y);
        if (dragMode != dragNothing)
            break;
    }

    if (dragMode == dragNothing && ! list.empty())
    {
        // A press inside another ellipse only selects it; dragging it takes a second press.
        auto hit = std::find_if (list.begin(), list.end(),
                                 [&] (const SxEllipse& el) { return el.containsPoint (pressInImage); });
        if (hit != list.end())
        {
            bool deselectedAny = false;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it != hit && it->isSelected)
                {
                    it->isSelected = false;
                    deselectedAny = true;
                }
            hit->isSelected = true;
            // This mode makes the following drag steps leave the geometry alone, and keeps the
            // release from counting as a click on empty image.
            if (deselectedAny)
                dragMode = dragSelectionChanged;
            dragStartEllipse = *hit;
        }
    }
}

void SxEllipseTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const int touches = touchCount();
    if (touches != 1 || gestureActive)
    {
        if (touches == 2)
            SxTool::toolMouseDrag (e);
        return;
    }
    if (! pressed)
        return;
    SxEllipse* t = target();
    if (dragMode == dragNothing || dragMode == dragSelectionChanged || t == nullptr)
    {
        repaintView();
        return;
    }
    const SxPoint p ((float) e.x, (float) e.y);
    const SxPoint c = document->imagePointToView (t->centre);
    const SxPoint q = document->viewPointToImage (p);
    const float d = pointDistance (q, t->centre);
    const bool shift = e.mods.isShiftDown();
    // The x difference is passed first, so the angle is measured from the view's downward axis: a
    // pointer straight below the centre gives 0, one straight to the right gives pi/2.
    const float towards = std::atan2 (p.x - c.x, p.y - c.y);

    if (dragMode == dragTop || dragMode == dragBottom)
    {
        const float angle = -towards + (dragMode == dragBottom ? ellipseToolPi : 0.0f);
        if (d > minimumDragRadius)
        {
            // Must run before radius.y is overwritten, as the ratio needs the old value. Radii
            // (60, 40) with d = 80 double to (120, 80).
            if (shift)
                t->radius.x *= d / t->radius.y;
            t->radius.y = d;
        }
        t->orientation = angle;
    }
    else if (dragMode == dragRight || dragMode == dragLeft)
    {
        // A right handle held straight right gives pi/2 - pi/2 = 0. A left handle held straight
        // left gives pi/2 + pi/2 + pi, a full turn, so both leave the ellipse upright.
        const float angle = ellipseToolPi / 2.0f - towards + (dragMode == dragLeft ? ellipseToolPi : 0.0f);
        if (d > minimumDragRadius)
        {
            if (shift)
                t->radius.y *= d / t->radius.x;
            t->radius.x = d;
        }
        t->orientation = angle;
    }
    else if (dragMode == dragMove)
    {
        SxPoint moved = q;
        moved.x = q.x + moveOffset.x;
        moved.y = q.y + moveOffset.y;
        t->centre = moved;
        pressPoint = p;
    }
    // Centre, radius and orientation were written directly, so the cached values have to be
    // brought up to date here.
    t->updateCache();
    repaintView();
}

void SxEllipseTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const int touches = touchCount();
    if (touches > 0 || gestureActive)
    {
        // One pointer still down means a finger of a two-finger gesture was lifted, which the base
        // class has to hear about.
        if (touches == 1)
            SxTool::toolMouseUp (e);
    }
    else if (pressed)
    {
        // Only a click that grabbed and selected nothing toggles the outlines; every other release
        // that gets here, even a drag across empty image, shows them.
        overlayHidden = dragMode == dragNothing && e.mouseWasClicked() ? ! overlayHidden : false;
        repaintView();
        if (dragMode != dragNothing && dragMode != dragSelectionChanged)
        {
            // A handle pressed and released without movement leaves all five values equal to the
            // snapshot, so the owner is spared a needless update.
            if (const SxEllipse* t = target();
                t != nullptr && (t->centre.x != dragStartEllipse.centre.x || t->centre.y != dragStartEllipse.centre.y ||
                                 t->radius.x != dragStartEllipse.radius.x || t->radius.y != dragStartEllipse.radius.y ||
                                 t->orientation != dragStartEllipse.orientation))
                callback->ellipseChanged();
            pressPoint = SxPoint (0.0f, 0.0f);
        }
    }
    pressed = false;
    // Cleared only when no pointer is left, which ends the pause begun by a two-finger press.
    if (touches == 0)
        gestureActive = false;
}

void SxEllipseTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    if (overlayHidden || callback == nullptr || document == nullptr)
        return;
    auto& list = callback->getEllipses();
    auto toView = [this] (const SxPoint& p) { return document->imagePointToView (p); };
    for (const auto& ellipse : list)
    {
        // Works on an upright copy, because a path ellipse can only be built from an axis-aligned
        // box; the rotation about the mapped centre is applied afterwards. The owner's ellipse
        // stays untouched.
        SxEllipse flat = ellipse;
        flat.orientation = 0.0;
        flat.updateCache();
        const SxPoint top = toView (flat.getHandlePoint (0)), right = toView (flat.getHandlePoint (1));
        const SxPoint bottom = toView (flat.getHandlePoint (2)), left = toView (flat.getHandlePoint (3));
        const SxPoint centre = toView (flat.centre);
        juce::Path path;
        path.addEllipse (left.x, top.y, right.x - left.x, bottom.y - top.y);
        path.applyTransform (juce::AffineTransform::rotation ((float) ellipse.orientation, centre.x, centre.y));
        // The wider grey stroke goes first and shows half a pixel on each side of the white one,
        // which keeps the outline visible on bright and dark pictures.
        g.setColour (juce::Colour ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 150));
        g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 150));
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // A second pass puts the handles on top of all outlines. Iterating by value lets updateCache()
    // run without touching the owner's list.
    for (auto ellipse : list)
    {
        if (! ellipse.isSelected)
            continue;
        ellipse.updateCache();
        SxPoint spots[5];
        for (int h = 0; h < 4; ++h)
            spots[h] = toView (ellipse.getHandlePoint (h));
        spots[4] = toView (ellipse.centre);
        g.setColour (juce::Colour ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128));
        // Discs of 16 pixels under white ones of 14 leave a grey rim one pixel wide.
        for (const auto& s : spots)
            g.fillEllipse (s.x - 8.0f, s.y - 8.0f, 16.0f, 16.0f);
        g.setColour (juce::Colours::white);
        for (const auto& s : spots)
            g.fillEllipse (s.x - 7.0f, s.y - 7.0f, 14.0f, 14.0f);
    }
}
