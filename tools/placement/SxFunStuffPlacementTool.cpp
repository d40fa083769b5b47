/*
 * Pointer tool for pictures that belong to the callback: items() fetches the owner's list for each
 * operation, and the tool keeps just pointers and an index into it. A press turns the pointer
 * position into a mode through modeForPress, drag applies that mode to currentItem and reports
 * interim changes, and release commits the change or carries out the button that was clicked. A
 * press that the selected item does not take picks another item instead. The overlay uses the same
 * button positions and room test as the press code, so the two have to change together. Pointers
 * kept between calls are looked up in the owner's list before use, because the owner may have
 * deleted the item.
 */
#include "tools/placement/SxFunStuffPlacementTool.h"
#include "effects/EffectHost.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <cmath>

namespace
{
// The lock picture is drawn while the item is locked and the unlock picture while it is not, so
// these two name a state rather than the act a click performs.
enum class FunButton
{
    close,
    edit,
    clone,
    lock,
    unlock,
    reset
};

// Decoded on first use and kept for the process.
const juce::Image& funButtonImage (FunButton which)
{
    // The first call loads all six pictures, whichever one was asked for. Being static, they
    // outlive the call, so a reference to them can be returned.
    static const juce::Image close = sxUiImage ("butn_close");
    static const juce::Image edit = sxUiImage ("butn_edit");
    static const juce::Image clone = sxUiImage ("butn_clone");
    static const juce::Image lock = sxUiImage ("butn_lock");
    static const juce::Image unlock = sxUiImage ("butn_unlock");
    static const juce::Image reset = sxUiImage ("butn_reset");
    switch (which)
    {
    case FunButton::close:
        return close;
    case FunButton::edit:
        return edit;
    case FunButton::clone:
        return clone;
    case FunButton::lock:
        return lock;
    case FunButton::unlock:
        return unlock;
    // Reset goes through the default so that every path returns a reference.
    default:
        return reset;
    }
}

// Compares addresses and does not read the item, so it can be asked about a pointer whose item has
// already been deleted.
bool funListHolds (const std::vector<SxFunItem*>& list, const SxFunItem* item) noexcept
{
    return item != nullptr && std::find (list.begin(), list.end(), item) != list.end();
}

// Serves the top edge (corners 0 and 2) as well as the bottom edge (corners 1 and 3).
SxPoint funMidpoint (const SxPoint& a, const SxPoint& b) noexcept
{
    return { (a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f };
}

// Grey marks an item that will not move.
juce::Colour funOutlineColour (const SxFunItem& item, juce::uint8 alpha)
{
    return item.isCurrentlyLocked ? juce::Colour ((juce::uint8) 150, (juce::uint8) 150, (juce::uint8) 150, alpha)
                                  : juce::Colours::white.withAlpha (alpha);
}
} // namespace

SxFunStuffPlacementTool::SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal,
                                                  const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down)
{
    // The derived layer tool replaces this with its own modeIdle in its constructor.
    mode = modeNothing;
    hoverHighlightEnabled = true;
}

SxFunStuffPlacementTool::~SxFunStuffPlacementTool() = default;

// Returns a reference to the owner's own list, so reordering it here reorders the owner's items.
// Without a callback the caller gets an empty list and needs no null check of its own; it is
// cleared each time because callers can write to it.
std::vector<SxFunItem*>& SxFunStuffPlacementTool::items()
{
    if (callback == nullptr)
    {
        noItems.clear();
        return noItems;
    }
    return callback->getItems (this);
}

//==============================================================================
void SxFunStuffPlacementTool::bringToFront()
{
    auto& list = items();
    // The index may be stale or -1, and a list of fewer than two items has no order to change.
    if (currentIndex < 0 || currentIndex >= (int) list.size() || list.size() < 2)
        return;
    // The pointer is taken before the erase, which shifts the later entries down. With A, B, C and
    // currentIndex 0 the list becomes B, C, A and the index 2, so it still names A.
    auto* item = list[(size_t) currentIndex];
    list.erase (list.begin() + currentIndex);
    list.push_back (item);
    currentIndex = (int) list.size() - 1;
}

void SxFunStuffPlacementTool::sendToBack()
{
    auto& list = items();
    if (currentIndex < 0 || currentIndex >= (int) list.size() || list.size() < 2)
        return;
    // With A, B, C and currentIndex 2 the list becomes C, A, B and the index 0, so it still names
    // C.
    auto* item = list[(size_t) currentIndex];
    list.erase (list.begin() + currentIndex);
    list.insert (list.begin(), item);
    currentIndex = 0;
}

// Clears every flag before setting one, which leaves a single selected item. An item that is not
// in the list leaves currentIndex at -1, and the callback is then told null, as it is for a
// cleared selection.
void SxFunStuffPlacementTool::selectItem (SxFunItem* item)
{
    auto& list = items();
    for (auto* each : list)
    {
        each->updateCorners();
        each->isSelected = false;
    }
    currentIndex = -1;
    if (item != nullptr)
    {
        item->isSelected = true;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == item)
                currentIndex = (int) i;
    }
    // Raising comes before the report, because it moves the item and changes the index from which
    // the report looks it up.
    if (raiseOnSelect)
        bringToFront();
    if (callback != nullptr)
        callback->itemSelected (this, currentIndex >= 0 ? list[(size_t) currentIndex] : nullptr);
}

// Stops at the first selected item counted from the bottom of the drawing order; the corners of
// the items after it are not refreshed.
void SxFunStuffPlacementTool::findSelectedItem()
{
    currentItem = nullptr;
    for (auto* item : items())
    {
        item->updateCorners();
        if (item->isSelected)
        {
            currentItem = item;
            return;
        }
    }
}

// Measures between corners 0 and 2 in view pixels, so the answer changes with the zoom: a top edge
// of 200 image pixels at zoom 0.5 is 100 on screen, which is under the 110 needed.
bool SxFunStuffPlacementTool::isTopEdgeLongEnough (SxFunItem* item)
{
    syncViewFromDocument();
    item->updateCorners();
    const SxPoint v0 = view.imageToView (item->getHandlePoint (0)), v2 = view.imageToView (item->getHandlePoint (2));
    return pointDistance (v0, v2) >= roomyTopEdge;
}

// Works in view coordinates: takes the middle of the top edge and slides along that edge's unit
// vector, so that the buttons turn with the item. The press code measures its distances to these
// same points.
SxPoint SxFunStuffPlacementTool::getItemButtonPosition (SxFunItem* item, float spacing, int which)
{
    syncViewFromDocument();
    item->updateCorners();
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = view.imageToView (item->getHandlePoint (c));
    const SxPoint m = funMidpoint (v[0], v[2]);
    const float length = pointDistance (v[0], v[2]);
    // An item shrunk to a point on screen has no direction: its buttons gather on the middle.
    const SxPoint u =
        length > 0.0f ? SxPoint ((v[2].x - v[0].x) / length, (v[2].y - v[0].y) / length) : SxPoint (0.0f, 0.0f);
    // The close button counts as present in any case, and lock and edit count as one because they
    // share a place.
    const int count = 1 + (item->hasCloneButton ? 1 : 0) + (item->hasLockButton || item->hasEditButton ? 1 : 0);
    // With spacing 34, three buttons sit at -34, 0 and 34 along the edge, and two sit at -17 and
    // 17.
    const float along = count == 3 ? spacing : spacing / 2.0f;
    const auto onEdge = [&] (float t) { return SxPoint (m.x + u.x * t, m.y + u.y * t); };
    switch (which)
    {
    // With only a clone button beside it, close goes to -17 and clone to 17; with only a lock or
    // edit button, that one takes -17 and close 17. On a short edge the companion is not shown, so
    // close stays in the middle.
    case 0:
        // With one companion the close button moves aside, to the end the companion leaves free.
        if (count == 2 && isTopEdgeLongEnough (item))
            return onEdge (item->hasCloneButton ? -spacing / 2.0f : spacing / 2.0f);
        return m;
    case 1:
        return onEdge (-along);
    case 2:
        return onEdge (along);
    // Reset sits on the middle of the bottom edge, away from the other buttons, and so needs no
    // room along the top.
    case 4:
        return funMidpoint (v[1], v[3]);
    default:
        return m;
    }
}

// The direction (sin, cos) is the item's own downward axis, so the handle follows it as it turns.
// The distance is half the height on screen plus 25 pixels: a height of 100 at zoom 2 gives 125,
// straight below the centre at orientation 0.
SxPoint SxFunStuffPlacementTool::rotateHandlePoint (SxFunItem* item)
{
    const float s = (float) std::sin (item->orientation), c = (float) std::cos (item->orientation);
    const float n = std::sqrt (s * s + c * c);
    const float d = view.zoom * item->size.y * 0.5f + 25.0f;
    const SxPoint k = view.imageToView (item->centre);
    return { k.x + s / n * d, k.y + c / n * d };
}

//==============================================================================
void SxFunStuffPlacementTool::setActive (bool on)
{
    SxPlacementTool::setActive (on);
    if (! on)
        return;
    auto& list = items();
    // An existing selection is only reported. Going through selectItem instead would clear the
    // other flags and could raise the item.
    for (auto* item : list)
        if (item->isSelected)
        {
            if (callback != nullptr)
                callback->itemSelected (this, item);
            return;
        }
    // With nothing selected the bottom item is chosen; an empty list reports nothing.
    if (! list.empty())
        selectItem (list.front());
}

//==============================================================================
SxFunItem* SxFunStuffPlacementTool::itemUnder (const SxPoint& p)
{
    auto& list = items();
    // The first pass looks at unlocked items, the second at locked ones. Each runs from the end of
    // the list, where the topmost item is, so the first hit is the one on top.
    for (bool locked : { false, true })
        for (size_t i = list.size(); i-- > 0;)
        {
            auto* item = list[i];
            // The containment test relies on the corners, which may lag behind a changed centre,
            // size or orientation.
            item->updateCorners();
            if (item->isCurrentlyLocked == locked && item->containsPoint (p))
                return item;
        }
    return nullptr;
}

void SxFunStuffPlacementTool::pickItemAt (const SxPoint& p)
{
    // A miss gives null, and selecting null clears the selection, so a press on empty ground
    // deselects.
    currentItem = itemUnder (p);
    selectItem (currentItem);
    repaintView();
}

// Returns -1 when the press misses the item and modeNothing when it touches the item but nothing
// there takes it; press answers both by picking. Distances are in view pixels from
// pointerPosition, which must be set beforehand, while p is in image pixels. For a handle or a
// move it also records what the drag will measure from.
int SxFunStuffPlacementTool::modeForPress (SxFunItem* item, const SxPoint& p)
{
    SxPoint v[4];
    float d[4];
    for (int c = 0; c < 4; ++c)
    {
        v[c] = view.imageToView (item->getHandlePoint (c));
        d[c] = pointDistance (pointerPosition, v[c]);
    }
    const float dK = pointDistance (pointerPosition, view.imageToView (item->centre));
    const float dR = pointDistance (pointerPosition, rotateHandlePoint (item));
    const auto toButton = [&] (int which)
    { return pointDistance (pointerPosition, getItemButtonPosition (item, buttonSpacing, which)); };
    const float dClose = toButton (0), dEdit = toButton (1), dClone = toButton (2), dReset = toButton (4);

    const bool nearCorner = std::min ({ d[0], d[1], d[2], d[3] }) < handleReach;
    // The turn handle is offered only when centreResize is off; otherwise the corners do the
    // turning.
    const bool nearTurn = ! centreResize && dR < handleReach;
    const bool inside = item->containsPoint (p);
    if (! (nearCorner || nearTurn || inside || dClose < handleReach || dClone < handleReach || dEdit < handleReach ||
           dReset < handleReach))
        return -1;

    // Edit, clone and reset are left out of this contest, so a corner that is within reach and
    // nearer than the close button wins over them even when one of them is nearer still.
    float nearest = std::min ({ 5000.0f, d[0], d[2], d[1], d[3], dClose });
    // On a small item the centre competes with the corners, so that it can still be moved.
    if (pointDistance (v[0], v[3]) < 50.0f)
        nearest = std::min (nearest, dK);
    if (! centreResize)
        nearest = std::min (nearest, dR);

    // Exact comparison of floats works here because nearest is a copy of one of these very values.
    const bool nearestIsHandle =
        nearest == d[0] || nearest == d[1] || nearest == d[2] || nearest == d[3] || (! centreResize && nearest == dR);
    if (! item->isCurrentlyLocked && (nearCorner || nearTurn) && nearestIsHandle)
    {
        beginCentreScale (*item, p);
        // Handle 4 stands unless a corner is within reach. The corners are tried in a fixed order,
        // so when two are in reach the earlier one wins, not the nearer one.
        itemHandle = 4;
        for (int c : { 0, 2, 3, 1 })
            if (d[c] < handleReach)
            {
                itemHandle = c;
                break;
            }
        return modeHandle;
    }

    const bool roomy = isTopEdgeLongEnough (item);
    // Close must also be the nearest target, so that it does not take presses meant for a corner,
    // or for the centre of a small item.
    if (item->hasCloseButton && dClose < handleReach && nearest == dClose)
        return modeClose;
    // The lock and the edit button share a place; the lock is the one drawn there, so it is the
    // one a press reaches (the layer tool decides the same way).
    if (dEdit < handleReach && item->hasLockButton && roomy)
        return modeLock;
    if (dEdit < handleReach && item->hasEditButton && roomy)
        return modeEdit;
    if (dClone < handleReach && item->hasCloneButton && roomy)
        return modeClone;
    // No room test here, because the overlay draws reset on short edges too.
    if (dReset < handleReach && item->hasResetButton && ! item->isCurrentlyLocked)
        return modeReset;
    if (item->isCurrentlyLocked || ! inside)
        return modeNothing;
    // The offset from centre to pointer keeps the grabbed spot under the pointer. A press at (110,
    // 85) on an item centred at (100, 80) stores (10, 5); dragging to (130, 95) then puts the
    // centre at (120, 90).
    itemPressPoint = SxPoint (p.x - item->centre.x, p.y - item->centre.y);
    return modeMoveItem;
}

void SxFunStuffPlacementTool::press (const SxPlacementPointer& pointer)
{
    if (pointer.touches == 2)
    {
        // Stays set until all touches are lifted, so the finger left over from a two-finger
        // gesture does not start dragging an item.
        gestureActive = true;
        return;
    }
    if (pointer.touches != 1 || gestureActive)
        return;
    mode = modeNothing;
    auto& list = items();
    if (list.empty())
        return;
    pointerPosition = pointer.view;
    pressView = pointer.view;
    movedSincePress = false;
    const SxPoint p = pointer.image;
    itemPressPoint = p;
    // Gives currentItem a value even when the loop below finds no item that takes the press.
    findSelectedItem();

    bool taken = false;
    for (auto* item : list)
    {
        item->updateCorners();
        if (! item->isSelected)
            continue;
        currentItem = item;
        // A copy of the placement as it was before the drag. Each itemChanged call of this gesture
        // passes it as the state before, so steps are reported against the press and not against
        // the previous step.
        pressState = *item;
        const int chosen = modeForPress (item, p);
        if (chosen < 0)
            continue;
        mode = chosen;
        taken = true;
        break;
    }
    // A press that picks does not also drag what it picked.
    if (! taken || mode == modeNothing)
    {
        mode = modeNothing;
        pickItemAt (p);
    }

    if (currentItem != nullptr && (mode == modeMoveItem || mode == modeHandle) &&
        (callback == nullptr || callback->rendersWhileDragging()))
        renderWholeImage (true);
}

void SxFunStuffPlacementTool::drag (const SxPlacementPointer& pointer)
{
    if (pointer.touches != 1 || gestureActive)
        return;
    auto& list = items();
    // The owner may have removed the item since the press, so the pointer is checked before it is
    // read.
    if (list.empty() || mode == modeNothing || ! funListHolds (list, currentItem))
        return;
    // Once set, this stays set until the next press: dragging away and back again does not count
    // as a click.
    if (pointDistance (pointer.view, pressView) > clickSlop)
        movedSincePress = true;

    auto* item = currentItem;
    const SxPoint& p = pointer.image;
    item->updateCorners();
    // The old bounds are kept so that the area the item leaves is redrawn as well.
    const FloatBox old = item->getBounds();

    // The last branch turns the item by the change in the pointer's angle since the press. With x
    // passed first, atan2 gives 0 straight below the centre, where the handle sits: from there to
    // a point level with the centre on its right adds a quarter turn.
    if (mode == modeMoveItem)
        moveCentreOnImage (*item, SxPoint (p.x - itemPressPoint.x, p.y - itemPressPoint.y));
    else if (mode == modeHandle && centreResize)
        scaleAboutCentre (*item, p, ! pointer.shift);
    else if (mode == modeHandle && itemHandle < 4)
        item->dragHandle (itemHandle, p, pointer.shift, false, SxPoint (15.0f, 15.0f));
    else if (mode == modeHandle)
        item->orientation =
            orientationAtPress - (angleAtPress - (float) std::atan2 (p.x - item->centre.x, p.y - item->centre.y));
    item->updateCorners();

    FloatBox box = old;
    box.growToInclude (item->getBounds());
    const bool allZero = box.left == 0.0f && box.top == 0.0f && box.right == 0.0f && box.bottom == 0.0f;
    if (! box.isEmpty() && ! allZero)
    {
        // The margin covers handles and buttons outside the bounds. It is given in view pixels and
        // divided by the zoom, so 25 becomes 50 image pixels at zoom 0.5. It is wider with
        // centreResize off, when the turn handle hangs below the item.
        const float by = (centreResize ? 25.0f : 75.0f) / view.zoom;
        box.left -= by;
        box.top -= by;
        box.right += by;
        box.bottom += by;
    }
    // The owner hears of the new placement before the area is rendered.
    if (callback != nullptr)
        callback->itemChanged (this, item, pressState, &box, false);
    if (callback == nullptr || callback->rendersWhileDragging())
        renderImageArea (box, true);
    else
        repaintImageBox (box);
}

void SxFunStuffPlacementTool::release (const SxPlacementPointer& pointer)
{
    // While any touch remains the gesture is still running.
    if (pointer.touches != 0)
        return;
    if (gestureActive)
    {
        // A two-finger gesture ends here without committing or clicking anything.
        gestureActive = false;
        mode = modeNothing;
        return;
    }
    if (pointDistance (pointer.view, pressView) > clickSlop)
        movedSincePress = true;
    const bool clicked = ! movedSincePress;
    const int ended = mode;
    // The button acts below may open a modal editor or delete the item: the gesture is over first.
    mode = modeNothing;
    auto& list = items();
    if (! funListHolds (list, currentItem))
        return;
    auto* item = currentItem;

    switch (ended)
    {
    case modeClose:
        if (clicked && callback != nullptr)
        {
            // Both pointers are dropped before the call because the owner deletes the item in it.
            if (hoveredItem == item)
                hoveredItem = nullptr;
            currentItem = nullptr;
            callback->removeItem (item);
        }
        return;
    case modeEdit:
        if (clicked)
            item->showEditorCallOut();
        return;
    case modeReset:
        if (clicked && callback != nullptr)
            callback->resetItem (item);
        return;
    case modeClone:
        if (clicked)
            cloneCurrentItem();
        return;
    case modeLock:
        if (clicked)
        {
            item->toggleLock();
            repaintView();
        }
        return;
    case modeMoveItem:
    case modeHandle:
    {
        item->updateCorners();
        // A click that barely moved the item opens its editor instead of committing. The second
        // test is in image pixels: at zoom 0.1 a slip of 3 view pixels is 30 image pixels, which
        // is committed as a move.
        if (ended == modeMoveItem && clicked && pointDistance (item->centre, pressState.centre) < 10.0f)
            item->showEditor();
        else if (callback != nullptr)
        {
            FloatBox bounds = item->getBounds();
            callback->itemChanged (this, item, pressState, &bounds, true);
        }
        // Follows the interim renders, which passed true, with one of the whole image that passes
        // false.
        renderWholeImage (false);
        return;
    }
    default:
        return;
    }
}

void SxFunStuffPlacementTool::cloneCurrentItem()
{
    if (callback == nullptr || currentItem == nullptr)
        return;
    auto* source = currentItem;
    // The source is deselected first so that the clone ends up as the selected one of the two.
    source->isSelected = false;
    auto clone = source->newInstance();
    clone->copyFrom (*source);
    // Set after copyFrom, so whatever flag the copy brought along does not matter.
    clone->isSelected = true;
    clone->centre.x += cloneOffset;
    clone->centre.y += cloneOffset;
    clone->updateCorners();
    // The raw pointer is taken before the move, which leaves clone empty.
    auto* added = clone.get();
    callback->addItem (this, std::move (clone));

    auto& list = items();
    currentIndex = -1;
    // The position is looked up after the owner has taken the clone, because only then is the item
    // in the list.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == added)
            currentIndex = (int) i;
    currentItem = added;
    callback->itemSelected (this, added);
    FloatBox bounds = added->getBounds();
    // A new item has no earlier placement, so its own serves as the state before.
    callback->itemChanged (this, added, *added, &bounds, true);
    renderImageArea (bounds, false);
    if (auto* documentCallback = EffectHost::getInstance().getDocumentCallback())
        documentCallback->pushUndoState();
    repaintView();
}

void SxFunStuffPlacementTool::renderWholeImage (bool flag)
{
    // The box includes its last pixel: an 800 by 600 image gives 0, 0, 799, 599. Nothing is
    // rendered while the image has no size.
    if (view.imageSize.x > 0.0f && view.imageSize.y > 0.0f)
        renderImageArea (FloatBox (0.0f, 0.0f, view.imageSize.x - 1.0f, view.imageSize.y - 1.0f), flag);
}

void SxFunStuffPlacementTool::hover (const SxPlacementPointer& pointer)
{
    auto& list = items();
    if (list.empty())
        return;
    pointerPosition = pointer.view;
    // The hovered item may have left the owner's list since the last move.
    SxFunItem* old = funListHolds (list, hoveredItem) ? hoveredItem : nullptr;
    SxFunItem* now = itemUnder (pointer.image);
    // Compared with the stored pointer, not with old, so that a pointer to a removed item is
    // replaced even when nothing is under the pointer now.
    const bool changed = now != hoveredItem;
    hoveredItem = now;
    if (! changed)
        return;
    // Starts from the empty box rather than one at zero, which would stretch the union to the
    // image origin.
    FloatBox box = FloatBox::empty();
    if (old != nullptr)
        box.growToInclude (old->getBounds());
    if (now != nullptr)
        box.growToInclude (now->getBounds());
    if (box.isEmpty())
        return;
    const float by = 5.0f * view.zoom;
    box.left -= by;
    box.top -= by;
    box.right += by;
    box.bottom += by;
    repaintImageBox (box);
}

//==============================================================================
void SxFunStuffPlacementTool::drawItemOutline (juce::Graphics& g, SxFunItem* item, float width, juce::uint8 alpha)
{
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = view.imageToView (item->getHandlePoint (c));
    g.setColour (funOutlineColour (*item, alpha));
    // Corner order 0, 2, 3, 1 walks the outline.
    g.drawLine (v[0].x, v[0].y, v[2].x, v[2].y, width);
    g.drawLine (v[2].x, v[2].y, v[3].x, v[3].y, width);
    g.drawLine (v[3].x, v[3].y, v[1].x, v[1].y, width);
    g.drawLine (v[1].x, v[1].y, v[0].x, v[0].y, width);
}

void SxFunStuffPlacementTool::paintOverlay (juce::Graphics& g, const FloatBox& area)
{
    if (! drawWhileBusy && EffectHost::getInstance().isBusy())
        return;
    syncViewFromDocument();
    auto& list = items();
    if (list.empty())
        return;

    // Unselected items go first, so that the selected item's frame and buttons lie over them. The
    // hover outline shows only when outlineUnselected is off.
    for (auto* item : list)
    {
        item->updateCorners();
        if (item->isSelected)
            continue;
        if (outlineUnselected)
            drawItemOutline (g, item, 2.0f, 255);
        else if (item == hoveredItem && hoverHighlightEnabled)
            drawItemOutline (g, item, 1.1f, 150);
    }

    // The last selected item is the current one from here on (the first when none is selected),
    // so that the z-order operations act on what the overlay shows.
    currentIndex = 0;
    SxFunItem* selected = nullptr;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->isSelected)
        {
            selected = list[i];
            currentIndex = (int) i;
        }
    if (selected != nullptr)
    {
        selected->updateCorners();
        drawItemOutline (g, selected, 2.0f, 255);
        if (! centreResize)
            SxPlacementTool::drawRotateHandle (g, area, selected);

        const bool roomy = isTopEdgeLongEnough (selected);
        // The picture is 23 pixels wide with its middle pixel 11 in from the side. Cutting to
        // whole pixels places it on the pixel grid: a button at (100.6, 50.2) is drawn from (89,
        // 39).
        const auto drawButton = [&] (FunButton which, int position)
        {
            const SxPoint at = getItemButtonPosition (selected, buttonSpacing, position);
            g.drawImage (funButtonImage (which), juce::Rectangle<float> ((float) (int) (at.x - 11.0f),
                                                                         (float) (int) (at.y - 11.0f), 23.0f, 23.0f));
        };
        if (selected->hasCloseButton)
            drawButton (FunButton::close, 0);
        if (selected->hasCloneButton && roomy)
            drawButton (FunButton::clone, 2);
        if (selected->hasLockButton && roomy)
            drawButton (selected->isCurrentlyLocked ? FunButton::lock : FunButton::unlock, 1);
        else if (selected->hasEditButton && roomy)
            drawButton (FunButton::edit, 1);
        if (selected->hasResetButton)
            drawButton (FunButton::reset, 4);

        // The four corners and the centre get a dot each: a grey disc of radius 8 under one of
        // radius 7 leaves a ring one pixel wide, which keeps the dot visible on a light picture.
        SxPoint points[5];
        for (int c = 0; c < 4; ++c)
            points[c] = view.imageToView (selected->getHandlePoint (c));
        points[4] = view.imageToView (selected->centre);
        g.setColour (juce::Colour (128, 128, 128));
        for (auto& at : points)
            g.fillEllipse (at.x - 8.0f, at.y - 8.0f, 16.0f, 16.0f);
        g.setColour (funOutlineColour (*selected, 255));
        for (auto& at : points)
            g.fillEllipse (at.x - 7.0f, at.y - 7.0f, 14.0f, 14.0f);
    }

    // Comes last so that the owner's extras lie on top; an empty list returns before this point.
    if (callback != nullptr)
        callback->paintOverlayExtras (this, g, document);
}
