/*
 * Keeps the selection, frame geometry and overlay drawing of a tool that edits placements owned by
 * someone else. Methods that need the placements fetch the owner's list afresh and read the
 * selected flags in it; two or more selected ones are handled through selectionFrame, which has to
 * be rebuilt whenever flags or bounds change. Hit testing and drawing first sync the view mapping,
 * then take handle and button points through the same helpers, so what is drawn is also what
 * reacts. The scale helpers share state set at the press, so beginCentreScale has to run before
 * the first scaling step.
 */
#include "tools/placement/SxPlacementTool.h"
#include "effects/EffectHost.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <cmath>

namespace
{
// The number may also be an edge handle, 4 to 7. Callers bring the transform's corners up to date
// before asking.
SxPoint placementViewCorner (const SxPlacementView& view, const SxTransform& t, int corner)
{
    return view.imageToView (t.getHandlePoint (corner));
}

// Button pictures are decoded on first use and kept for the process.
const juce::Image& placementButtonImage (int which)
{
    // The first call loads all three pictures, whichever one was asked for.
    static const juce::Image close = sxUiImage ("butn_close");
    static const juce::Image edit = sxUiImage ("butn_edit");
    static const juce::Image clone = sxUiImage ("butn_clone");
    // Any number other than 0 and 1 gets the clone picture.
    return which == 0 ? close : which == 1 ? edit : clone;
}

// The white disc is one pixel smaller all round than the grey one, which leaves a grey rim that
// shows on bright pictures.
void fillHandleDisc (juce::Graphics& g, const SxPoint& at)
{
    g.setColour (juce::Colour (128, 128, 128));
    g.fillEllipse (at.x - 6.0f, at.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (at.x - 5.0f, at.y - 5.0f, 10.0f, 10.0f);
}

void strokeQuad (juce::Graphics& g, const SxPoint v[4], float width)
{
    // Corner order 0, 2, 3, 1 walks the outline.
    g.drawLine (v[0].x, v[0].y, v[2].x, v[2].y, width);
    g.drawLine (v[2].x, v[2].y, v[3].x, v[3].y, width);
    g.drawLine (v[3].x, v[3].y, v[1].x, v[1].y, width);
    g.drawLine (v[1].x, v[1].y, v[0].x, v[0].y, width);
}

void outlineViewBox (juce::Graphics& g, const FloatBox& b)
{
    // Box edges are inclusive, hence the added 1: left 10 and right 19 give a width of 10. The
    // cast drops any fraction.
    const float w = (float) (int) (b.right - b.left + 1.0f), h = (float) (int) (b.bottom - b.top + 1.0f);
    g.drawRect (b.left, b.top, w, h, 1.0f);
}
} // namespace

int SxPlacementTool::edgeHandleOfMode (int mode) noexcept
{
    // The modes run top, bottom, right, left but the handles top, bottom, left, right, so a plain
    // subtraction would swap the sides: mode 22 is handle 7 and mode 23 is handle 6. Any mode that
    // is not an edge also yields 7, so the result only means something after an isEdgeMode check.
    switch (mode)
    {
    case modeTopEdge:
        return 4;
    case modeBottomEdge:
        return 5;
    case modeLeftEdge:
        return 6;
    default:
        return 7;
    }
}

void SxPlacementTool::growBox (FloatBox& box, float by) noexcept
{
    if (box.isEmpty())
        return;
    box.left -= by;
    box.top -= by;
    box.right += by;
    box.bottom += by;
}

//==============================================================================
SxPoint SxPlacementView::imageToView (const SxPoint& p) const noexcept
{
    SxPoint r = p;
    // With zoom 2 and offset 30, image x 10 lands on view x 50; viewToImage takes 50 back to 25 -
    // 15 = 10.
    r.x = p.x * zoom + offset.x;
    r.y = p.y * zoom + offset.y;
    return r;
}

SxPoint SxPlacementView::viewToImage (const SxPoint& p) const noexcept
{
    SxPoint r = p;
    // Divides by the zoom, which therefore must not be zero.
    r.x = p.x / zoom - offset.x / zoom;
    r.y = p.y / zoom - offset.y / zoom;
    return r;
}

FloatBox SxPlacementView::imageBoxToView (const FloatBox& box) const noexcept
{
    // Mapping the two corners is enough because the view only scales and shifts; with a positive
    // zoom left stays left of right.
    return { box.left * zoom + offset.x, box.top * zoom + offset.y, box.right * zoom + offset.x,
             box.bottom * zoom + offset.y };
}

//==============================================================================
SxPlacementTool::SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                  const juce::Image& down)
    : SxTool (name, normal, over, down)
{
    // A one-pixel upright frame at the origin stands in until something is selected. Its corners
    // are computed before it is copied, so both copies start out consistent too.
    selectionFrame = SxPlacement (SxPoint (0, 0), SxPoint (1, 1), 0.0);
    selectionFrame.updateCorners();
    previousFrame = selectionFrame;
    frameAtPress = selectionFrame;
}

SxPlacementTool::~SxPlacementTool()
{
    // This goes through timerDriver when one is set, so a driver has to outlive the tool or be
    // unset first.
    for (int id : { nudgeTimerId })
        disarmTimer (id);
    // A listener may since have been added to another tool, so its link is cleared only if it
    // still points here. Listeners are dereferenced here and must still exist or have been
    // removed.
    for (auto* l : listeners)
        if (l->tool == this)
            l->tool = nullptr;
}

std::vector<SxPlacement*> SxPlacementTool::fetchPlacements()
{
    if (owner == nullptr)
        return {};
    return owner->getPlacements (this);
}

void SxPlacementTool::setActive (bool on)
{
    // The selected flags live in the placements and can change while the tool is inactive, so an
    // earlier frame cannot be relied on.
    SxTool::setActive (on);
    if (on)
        rebuildSelectionFrame();
}

// Builds an upright box around the selected bounds. Members spanning 10 to 19 and 30 to 49 across
// give a width of 40 and a centre at 29.5.
void SxPlacementTool::rebuildSelectionFrame()
{
    FloatBox box = FloatBox::empty();
    for (auto* p : getSelectedPlacements())
        box.growToInclude (p->getBounds());
    selectionFrame.size =
        SxPoint ((float) (int) (box.right - box.left + 1.0f), (float) (int) (box.bottom - box.top + 1.0f));
    // With nothing selected the box still has its empty marker edges, whose midpoint means
    // nothing, so the centre goes to the origin.
    if (box == FloatBox::empty())
        selectionFrame.centre = SxPoint (0.0f, 0.0f);
    else
        selectionFrame.centre = SxPoint ((box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f);
    // A frame that was turned along with its group becomes upright again here, since the new
    // bounds already contain the turned members.
    selectionFrame.orientation = 0.0;
    selectionFrame.updateCorners();
}

void SxPlacementTool::refreshSelection()
{
    rebuildSelectionFrame();
    // Without a document or a preview only the frame is rebuilt. The area's edges are inclusive,
    // so an 800 pixel wide preview is rendered from 0 to 799.
    if (auto* doc = EffectHost::getInstance().getDocumentCallback())
        if (auto* preview = doc->getPreviewImage())
            renderImageArea (FloatBox (0.0f, 0.0f, (float) (preview->width - 1), (float) (preview->height - 1)), false);
}

std::vector<SxPlacement*> SxPlacementTool::getSelectedPlacements()
{
    std::vector<SxPlacement*> sel;
    for (auto* p : fetchPlacements())
        if (p->isSelected)
            sel.push_back (p);
    return sel;
}

FloatBox SxPlacementTool::getPlacementsBounds (std::vector<SxPlacement*> placements)
{
    if (placements.empty())
        return {};
    // Seeding with the first bounds instead of a default box keeps the image origin out of the
    // union.
    FloatBox box = placements.front()->getBounds();
    for (size_t i = 1; i < placements.size(); ++i)
        box.growToInclude (placements[i]->getBounds());
    return box;
}

void SxPlacementTool::selectPlacement (SxPlacement* placement, bool toggle)
{
    const auto all = fetchPlacements();
    // When the selection is cleared this unit frame is what remains; otherwise
    // rebuildSelectionFrame replaces it below.
    selectionFrame = SxPlacement (SxPoint (0, 0), SxPoint (1, 1), 0.0);
    selectionFrame.updateCorners();
    if (placement == nullptr)
    {
        for (auto* p : all)
            p->isSelected = false;
        // The owner is called after all flags are off, so it sees the finished state if it reads
        // them.
        if (owner != nullptr)
            owner->selectionChanged (this, nullptr);
        return;
    }
    if (! toggle)
        for (auto* p : all)
        {
            p->updateCorners();
            p->isSelected = false;
        }
    placement->isSelected = toggle ? ! placement->isSelected : true;
    // A placement that is not in the owner's list leaves currentIndex as it was.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == placement)
            currentIndex = (int) i;
    // The frame reads the flags, so it is rebuilt after they change and before the owner hears of
    // it.
    rebuildSelectionFrame();
    if (owner != nullptr)
        owner->selectionChanged (this, placement);
}

// Works in view pixels from the middle of the top edge, with u along that edge and v down the
// right side, so buttons turn with the placement and keep their distance at any zoom. For an
// upright one with that middle at (100, 50), a lone close button is at (100, 26), a close button
// with company at (124, 50), edit at (76, 50) and clone at (100, 74).
SxPoint SxPlacementTool::getButtonPosition (SxPlacement* placement, int which)
{
    syncViewFromDocument();
    placement->updateCorners();
    const SxPoint v0 = placementViewCorner (view, *placement, 0), v2 = placementViewCorner (view, *placement, 2),
                  v3 = placementViewCorner (view, *placement, 3);
    const SxPoint m ((v0.x + v2.x) / 2.0f, (v0.y + v2.y) / 2.0f);
    SxPoint u (v2.x - v0.x, v2.y - v0.y), v (v3.x - v2.x, v3.y - v2.y);
    // A placement shrunk to a point on screen has no direction: its buttons sit on the middle.
    const float lu = pointLength (u), lv = pointLength (v);
    u = lu > 0.0f ? SxPoint (u.x / lu, u.y / lu) : SxPoint (0.0f, 0.0f);
    v = lv > 0.0f ? SxPoint (v.x / lv, v.y / lv) : SxPoint (0.0f, 0.0f);
    // Counts the settings, not the buttons drawn: a group shows only its close button, yet that
    // still moves sideways if edit or clone is enabled.
    const int enabled = (editButtonEnabled ? 1 : 0) + (closeButtonEnabled ? 1 : 0) + (cloneButtonEnabled ? 1 : 0);
    constexpr float out = 24.0f;
    switch (which)
    {
    case 0:
        // A lone close button sits straight out from the top edge; with company it moves
        // along the edge so that the three do not overlap.
        if (enabled == 1)
            return SxPoint (m.x - out * v.x, m.y - out * v.y);
        return SxPoint (m.x + out * u.x, m.y + out * u.y);
    case 1:
        return SxPoint (m.x - out * u.x, m.y - out * u.y);
    case 2:
        return SxPoint (m.x + out * v.x, m.y + out * v.y);
    default:
        return m;
    }
}

// Bodies are tested with p in image pixels, handles and buttons with pointerPosition in view
// pixels, so pointerPosition has to be set for the same event beforehand.
bool SxPlacementTool::hitTest (const SxPoint& p)
{
    syncViewFromDocument();
    const auto all = fetchPlacements();
    const auto sel = getSelectedPlacements();
    for (auto* placement : all)
        if (placement->containsPoint (p))
            return true;

    const auto near = [this] (const SxPoint& at) { return pointDistance (pointerPosition, at) < handleReach; };
    const auto nearCornerOrEdge = [&] (SxTransform& t, bool edges)
    {
        t.updateCorners();
        // Handles 0 to 3 are the corners and 4 to 7 the edge middles.
        for (int h = 0; h < (edges ? 8 : 4); ++h)
            if (near (placementViewCorner (view, t, h)))
                return true;
        return false;
    };

    // For a group only the frame's handles count, not those of its members.
    if (sel.size() >= 2)
    {
        if (nearCornerOrEdge (selectionFrame, groupEdgeHandlesEnabled))
            return true;
        if (closeButtonEnabled && near (getButtonPosition (&selectionFrame, 0)))
            return true;
        // Empty space between the members still counts as a hit, as long as it lies inside the
        // frame.
        return selectionFrame.containsPoint (p);
    }
    if (sel.size() == 1)
    {
        auto* one = sel.front();
        if (nearCornerOrEdge (*one, edgeHandlesEnabled))
            return true;
        if ((closeButtonEnabled && near (getButtonPosition (one, 0))) ||
            (editButtonEnabled && near (getButtonPosition (one, 1))) ||
            (cloneButtonEnabled && near (getButtonPosition (one, 2))))
            return true;
        return one->containsPoint (p);
    }
    return false;
}

void SxPlacementTool::addListener (SxPlacementToolListener* listener)
{
    // The listener must not be null. One added twice is asked twice, and a single removeListener
    // call takes out both entries.
    listeners.push_back (listener);
    listener->tool = this;
}

void SxPlacementTool::removeListener (SxPlacementToolListener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    if (listener != nullptr && listener->tool == this)
        listener->tool = nullptr;
}

bool SxPlacementTool::notifyTransformed (SxPlacement* placement, const SxPlacement& before)
{
    // This walks the live list, so a listener must not add or remove listeners from inside the
    // call; the same holds for the other notify methods.
    for (auto* l : listeners)
        if (l->placementTransformed (placement, before))
            return true;
    return false;
}

bool SxPlacementTool::notifyMoved (SxPlacement* placement, const SxPlacement& before)
{
    for (auto* l : listeners)
        if (l->placementMoved (placement, before))
            return true;
    return false;
}

bool SxPlacementTool::notifyGroupTransformed (const std::vector<SxPlacement*>& group,
                                              const std::vector<SxPlacement>& befores, const SxPlacement& frameBefore)
{
    // Listeners get the live frame as well as the members, so an adjustment to the group can be
    // applied to both.
    for (auto* l : listeners)
        if (l->groupTransformed (group, befores, &selectionFrame, frameBefore))
            return true;
    return false;
}

bool SxPlacementTool::notifyGroupMoved (const std::vector<SxPlacement*>& group, const std::vector<SxPlacement>& befores,
                                        const SxPlacement& frameBefore)
{
    for (auto* l : listeners)
        if (l->groupMoved (group, befores, &selectionFrame, frameBefore))
            return true;
    return false;
}

//==============================================================================
void SxPlacementTool::armTimer (int timerId, int intervalMs)
{
    // Arming and disarming must go the same way, so timerDriver should not be changed while a
    // timer runs.
    if (timerDriver != nullptr)
        timerDriver->startTimer (*this, timerId, intervalMs);
    else
        juce::MultiTimer::startTimer (timerId, intervalMs);
}

void SxPlacementTool::disarmTimer (int timerId)
{
    if (timerDriver != nullptr)
        timerDriver->stopTimer (*this, timerId);
    else
        juce::MultiTimer::stopTimer (timerId);
}

void SxPlacementTool::renderImageArea (const FloatBox& box, bool flag)
{
    EffectHost::getInstance().renderArea (box, flag);
}

bool SxPlacementTool::mayRenderDuringDrag()
{
    return owner == nullptr || owner->rendersDuringDrag (this);
}

void SxPlacementTool::repaintView()
{
    if (document != nullptr)
        document->getViewComponent().repaint();
}

void SxPlacementTool::repaintImageBox (const FloatBox& box)
{
    if (document == nullptr)
        return;
    // Uses the mapping from the last sync and does not refresh it.
    const FloatBox v = view.imageBoxToView (box);
    document->getViewComponent().repaint ((int) v.left, (int) v.top, (int) (v.right - v.left + 1.0f),
                                          (int) (v.bottom - v.top + 1.0f));
}

SxPoint SxPlacementTool::minimumSizeForEdges()
{
    return owner != nullptr ? owner->getMinimumSize() : SxPoint (50.0f, 50.0f);
}

void SxPlacementTool::beginCentreScale (const SxTransform& t, const SxPoint& pressImage)
{
    // With x passed before y, angle zero points straight down the image and grows towards the
    // right, the same convention by which drawRotateHandle places its handle.
    angleAtPress = (float) std::atan2 (pressImage.x - t.centre.x, pressImage.y - t.centre.y);
    lastDistance = pointDistance (pressImage, t.centre);
    orientationAtPress = (float) t.orientation;
}

// Returns the change since the previous step, not since the press: a distance going from 50 to 60
// gives 1.2. It also stores the new distance, so it may be called only once per step.
float SxPlacementTool::centreScaleRatio (const SxTransform& t, const SxPoint& target)
{
    const float d = pointDistance (target, t.centre);
    // A press right on the centre has no distance to scale from; that step only turns.
    float ratio = lastDistance > 0.0f ? d / lastDistance : 1.0f;
    // Stored even if the shrink is refused below, so the next step measures from the pointer's
    // present place.
    lastDistance = d;
    // The reach is converted to image pixels and truncated before it is multiplied: at zoom 2, 7.5
    // becomes 7 and the limit is 21.
    const int minSide = 3 * (int) (handleReach / view.zoom);
    // Only shrinking is refused, so a placement already below the limit can still be enlarged.
    if ((float) minSide > std::max (t.size.x, t.size.y) * ratio && ratio < 1.0f)
        ratio = 1.0f;
    return ratio;
}

void SxPlacementTool::scaleAboutCentre (SxTransform& t, const SxPoint& target, bool turn)
{
    const float a = (float) std::atan2 (target.x - t.centre.x, target.y - t.centre.y);
    const float ratio = centreScaleRatio (t, target);
    t.size.x *= ratio;
    t.size.y *= ratio;
    // The turn is measured from the press, so rounding does not build up over the steps.
    // Orientation 0.5 pressed at angle 0.2 with the pointer now at 0.3 gives 0.6.
    if (turn)
        t.orientation = orientationAtPress - (angleAtPress - a);
    t.updateCorners();
}

bool SxPlacementTool::moveCentreOnImage (SxTransform& t, const SxPoint& newCentre)
{
    const float w = view.imageSize.x, h = view.imageSize.y;
    // Zero is refused but the full width or height is accepted. One coordinate outside refuses the
    // whole move; nothing is clamped or slid along the border.
    const bool outside = newCentre.x <= 0.0f || newCentre.x > w || newCentre.y <= 0.0f || newCentre.y > h;
    const bool refused = w > 0.0f && h > 0.0f && outside;
    if (! refused)
        t.centre = newCentre;
    t.updateCorners();
    return ! refused;
}

//==============================================================================
void SxPlacementTool::paintOverlay (juce::Graphics& g, const FloatBox& area)
{
    syncViewFromDocument();
    const auto all = fetchPlacements();
    // An empty list ends the painting here, before the marquee and the owner's extras.
    if (all.empty())
        return;
    const auto sel = getSelectedPlacements();
    if (sel.size() < 2)
    {
        for (auto* p : all)
            if (p != nullptr && p->isSelected)
            {
                drawPlacementFrame (g, area, p, true, 1.0f);
                drawPlacementButtons (g, area, p);
            }
    }
    else
    {
        // Members are drawn faintly and without handles, beneath the group frame, because only the
        // frame can be grabbed.
        if (dimGroupMembers)
            for (auto* p : all)
                if (p != nullptr && p->isSelected)
                    drawPlacementFrame (g, area, p, false, 0.65f);
        if (groupEdgeHandlesEnabled)
        {
            // drawPlacementFrame skips anything not flagged as selected, and a rebuild does not
            // set the frame's flag.
            selectionFrame.isSelected = true;
            drawPlacementFrame (g, area, &selectionFrame, true, 1.0f);
        }
        else
            drawGroupFrame (g);
        drawPlacementButtons (g, area, &selectionFrame);
    }

    if (hoverHighlightEnabled)
        for (auto* p : all)
        {
            if (p == nullptr)
                continue;
            p->updateCorners();
            // The hovered pointer is only compared with the owner's current entries and not
            // dereferenced, so one that has left the list merely matches nothing.
            if (p->isSelected || p != hoveredPlacement)
                continue;
            SxPoint v[4];
            for (int c = 0; c < 4; ++c)
                v[c] = placementViewCorner (view, *p, c);
            // The cast selects JUCE's 0 to 255 alpha overload; the float overload expects 0 to 1.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 150));
            strokeQuad (g, v, 1.1f);
        }

    if (mode == modeMarquee)
        drawMarquee (g);
    // Called last so that the owner's drawing lies on top.
    if (owner != nullptr)
        owner->paintOverlayExtras (this, g, document);
}

void SxPlacementTool::drawGroupFrame (juce::Graphics& g)
{
    selectionFrame.updateCorners();
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = placementViewCorner (view, selectionFrame, c);
    // A wide dark line under a thin light one keeps the frame visible on both bright and dark
    // pictures.
    g.setColour (juce::Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 100));
    strokeQuad (g, v, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 225));
    strokeQuad (g, v, 1.0f);
    for (int c = 0; c < 4; ++c)
        fillHandleDisc (g, v[c]);
    fillHandleDisc (g, view.imageToView (selectionFrame.centre));
}

void SxPlacementTool::drawMarquee (juce::Graphics& g)
{
    // The pointer may be on any side of the anchor, so the corners are sorted to get left before
    // right and top before bottom.
    FloatBox box (std::min (marqueeAnchor.x, marqueeCurrent.x), std::min (marqueeAnchor.y, marqueeCurrent.y),
                  std::max (marqueeAnchor.x, marqueeCurrent.x), std::max (marqueeAnchor.y, marqueeCurrent.y));
    box = view.imageBoxToView (box);
    const float w = (float) (int) (box.right - box.left + 1.0f), h = (float) (int) (box.bottom - box.top + 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 85));
    g.fillRect (box.left, box.top, w, h);
    const auto shade = juce::Colours::black.withAlpha ((juce::uint8) 55);
    g.setColour (shade);
    outlineViewBox (g, box);
    // The box is in view pixels by now, so the dark, white and dark outlines lie one screen pixel
    // apart at any zoom.
    growBox (box, 1.0f);
    g.setColour (juce::Colours::white);
    outlineViewBox (g, box);
    growBox (box, 1.0f);
    g.setColour (shade);
    outlineViewBox (g, box);
}

void SxPlacementTool::drawPlacementFrame (juce::Graphics& g, const FloatBox& area, SxPlacement* placement,
                                          bool withHandles, float opacity)
{
    if (placement == nullptr || ! placement->isSelected)
        return;
    placement->updateCorners();
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = placementViewCorner (view, *placement, c);
    // Opacity has to stay within 0 to 1 to fit the byte. The 0.65 used for group members gives the
    // white line an alpha of 165.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (int) (opacity * 100.0f)));
    strokeQuad (g, v, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (int) (opacity * 255.0f)));
    strokeQuad (g, v, 2.0f);
    if (! withHandles)
        return;
    for (int c = 0; c < 4; ++c)
        fillHandleDisc (g, v[c]);
    fillHandleDisc (g, view.imageToView (placement->centre));
    drawEdgeHandles (g, area, placement);
}

void SxPlacementTool::drawEdgeHandles (juce::Graphics& g, const FloatBox&, SxPlacement* placement)
{
    if (! edgeHandlesEnabled || placement == nullptr)
        return;
    // The corners are not updated here; drawPlacementFrame has done that before calling.
    for (int h = 4; h < 8; ++h)
        fillHandleDisc (g, placementViewCorner (view, *placement, h));
}

void SxPlacementTool::drawRotateHandle (juce::Graphics& g, const FloatBox&, SxPlacement* placement)
{
    if (placement == nullptr)
        return;
    placement->updateCorners();
    const float s = (float) std::sin (placement->orientation), c = (float) std::cos (placement->orientation);
    const float n = std::sqrt (s * s + c * c);
    // Half the height on screen plus 25 keeps the handle 25 view pixels beyond the bottom edge at
    // any zoom: height 100 at zoom 2 gives 125.
    const float d = view.zoom * placement->size.y * 0.5f + 25.0f;
    const SxPoint k = view.imageToView (placement->centre);
    const SxPoint h (k.x + s / n * d, k.y + c / n * d);
    g.setColour (juce::Colours::white);
    g.drawLine (k.x, k.y, h.x, h.y, 2.0f);
    fillHandleDisc (g, h);
}

void SxPlacementTool::drawPlacementButtons (juce::Graphics& g, const FloatBox&, SxPlacement* placement)
{
    if (placement == nullptr)
        return;
    // Taken from the selection, not from the argument, which may be the group frame; edit and
    // clone act on one placement and are left out for a group.
    const bool single = getSelectedPlacements().size() == 1;
    const auto drawButton = [&] (int which)
    {
        const SxPoint at = getButtonPosition (placement, which);
        // Whole-pixel positions keep the picture sharp. For a point at x 100 it covers pixels 89
        // to 111, with 100 in the middle.
        g.drawImage (placementButtonImage (which),
                     juce::Rectangle<float> ((float) (int) (at.x - 11.0f), (float) (int) (at.y - 11.0f), 23.0f, 23.0f));
    };
    if (closeButtonEnabled)
        drawButton (0);
    if (editButtonEnabled && single)
        drawButton (1);
    if (cloneButtonEnabled && single)
        drawButton (2);
}
