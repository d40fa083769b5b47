/*
 * Extends the placement tool to items spread over the layers of a stack, where an item counts as
 * selected when its layer is. Items are gathered anew from the layer manager for each operation,
 * and selection changes go through the panel, which the tool also listens to. A press starts a
 * marquee, a handle or button mode, a move or a pick; drag changes the selected items, and release
 * reports them to their layers and pushes one undo state. With two or more items selected,
 * selectionFrame stands for the group and carries its members along. Arrow keys run a separate
 * burst that is committed by a timer. Start placements are matched to items by index, so the two
 * lists must be kept in the same order.
 */
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <map>
#include <cmath>

namespace
{
// Decoded on first use and kept for the process.
const juce::Image& layerToolButtonImage (const char* name)
{
    // Entries of a std::map stay in place when others are added, so the returned reference remains
    // valid. Nothing guards the cache, so calls have to come from one thread.
    static std::map<juce::String, juce::Image> cache;
    auto found = cache.find (name);
    if (found == cache.end())
        found = cache.emplace (name, sxUiImage (name)).first;
    return found->second;
}

// Tests a range of numbers, so a new button mode must be numbered between these two, or drag will
// not recognise it as a button.
bool isButtonModeOf (int mode) noexcept
{
    return mode >= SxPlacementTool::modeEditButton && mode <= SxLayerFunStuffPlacementTool::modeResetButton;
}

// Handles 0 and 2 end the top edge and 1 and 3 the bottom one, so the outline runs 0, 2, 3, 1;
// plain counting order would draw the diagonals.
void strokeViewQuad (juce::Graphics& g, const SxPoint (&v)[4], float width)
{
    g.drawLine (v[0].x, v[0].y, v[2].x, v[2].y, width);
    g.drawLine (v[2].x, v[2].y, v[3].x, v[3].y, width);
    g.drawLine (v[3].x, v[3].y, v[1].x, v[1].y, width);
    g.drawLine (v[1].x, v[1].y, v[0].x, v[0].y, width);
}

// A white disc of radius 5 over a grey one of radius 6 leaves a one-pixel ring that shows on light
// pictures.
void fillLayerHandle (juce::Graphics& g, const SxPoint& at)
{
    g.setColour (juce::Colour ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128));
    g.fillEllipse (at.x - 6.0f, at.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (at.x - 5.0f, at.y - 5.0f, 10.0f, 10.0f);
}

// Compares addresses without reading the item, which lets the tool check pointers whose layer may
// be gone.
bool layerListHolds (const std::vector<SxFunItem*>& list, const SxFunItem* item) noexcept
{
    return item != nullptr && std::find (list.begin(), list.end(), item) != list.end();
}
} // namespace

SxLayerFunStuffPlacementTool::SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal,
                                                            const juce::Image& over, const juce::Image& down)
    : SxFunStuffPlacementTool (name, normal, over, down)
{
    marqueeEnabled = true;
    currentIndex = 0;
    // Without a callback the inherited items() yields an empty list; this class takes its items
    // from the layers instead.
    setCallback (nullptr);
    mode = modeIdle;
    // A unit square at the origin stands for having no group frame.
    selectionFrame = SxPlacement (SxPoint (0.0f, 0.0f), SxPoint (1.0f, 1.0f), 0.0);
    previousFrame = selectionFrame;
}

SxLayerFunStuffPlacementTool::~SxLayerFunStuffPlacementTool()
{
    // The panel would otherwise go on calling a destroyed listener.
    if (layerController != nullptr)
        layerController->removeLayerListener (this);
}

void SxLayerFunStuffPlacementTool::setLayers (LayerManager* manager, SxLayerSelectionPanel* panel)
{
    // Leaves the old panel before the pointer is replaced, since afterwards there would be no way
    // to unregister. Passing null detaches the tool.
    if (layerController != nullptr)
        layerController->removeLayerListener (this);
    layerManager = manager;
    layerController = panel;
    if (layerController != nullptr)
        layerController->addLayerListener (this);
    rebuildGroupFrame();
}

//==============================================================================
std::vector<SxFunItem*> SxLayerFunStuffPlacementTool::getAllItems()
{
    std::vector<SxFunItem*> all;
    // Both parts are needed: without a panel the tool offers no items even when a manager is set.
    if (layerController == nullptr || layerManager == nullptr)
        return all;
    // The result follows the layer order and, within a layer, that layer's item order. Press and
    // hover search it from the end, taking the last item as the topmost.
    const auto layers = layerManager->getLayers();
    // The base layer holds the photo and never items.
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* holder = dynamic_cast<SxFunStuffPlacementToolCallback*> (layers[i]))
            for (auto* item : holder->getItems (this))
                all.push_back (item);
    return all;
}

// Searches the layers on each call instead of keeping a link, so an item whose layer has gone
// simply gives null. The cost grows with the number of items.
Layer* SxLayerFunStuffPlacementTool::getItemLayer (SxFunItem* item)
{
    if (item == nullptr || layerController == nullptr || layerManager == nullptr)
        return nullptr;
    const auto layers = layerManager->getLayers();
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* holder = dynamic_cast<SxFunStuffPlacementToolCallback*> (layers[i]))
            if (layerListHolds (holder->getItems (this), item))
                return layers[i];
    return nullptr;
}

SxFunStuffPlacementToolCallback* SxLayerFunStuffPlacementTool::getItemCallback (SxFunItem* item)
{
    // A dynamic_cast of null gives null, so an item without a layer needs no separate test.
    return dynamic_cast<SxFunStuffPlacementToolCallback*> (getItemLayer (item));
}

// Selection belongs to the layer, so all items of one layer are selected or unselected together.
bool SxLayerFunStuffPlacementTool::isItemSelected (SxFunItem* item)
{
    auto* layer = getItemLayer (item);
    return layer != nullptr && layer->isSelected();
}

// Keeps the order of getAllItems. The start placements are paired with this list by index and
// depend on that order.
std::vector<SxFunItem*> SxLayerFunStuffPlacementTool::getSelectedItems()
{
    std::vector<SxFunItem*> selected;
    for (auto* item : getAllItems())
        if (isItemSelected (item))
            selected.push_back (item);
    return selected;
}

FloatBox SxLayerFunStuffPlacementTool::unionOfBounds (std::vector<SxFunItem*> items)
{
    // No items give an all-zero box, not FloatBox::empty(). Callers that pad the result or build a
    // frame from it have to rule this case out first.
    if (items.empty())
        return FloatBox (0.0f, 0.0f, 0.0f, 0.0f);
    FloatBox box = FloatBox::empty();
    for (auto* item : items)
    {
        item->updateCorners();
        box.growToInclude (item->getBounds());
    }
    return box;
}

bool SxLayerFunStuffPlacementTool::isLargeEnoughForButtons (SxFunItem* item)
{
    return isTopEdgeLongEnough (item);
}

SxPoint SxLayerFunStuffPlacementTool::getLayerItemButtonPosition (SxFunItem* item, float distance, int buttonType)
{
    syncViewFromDocument();
    item->updateCorners();
    // Edit and lock share one place and so count as a single side button.
    const bool sideButton = item->hasEditButton || item->hasLockButton;
    const int count = sideButton ? (item->hasCloneButton ? 3 : 2) : (item->hasCloneButton ? 2 : 1);
    const SxPoint v0 = view.imageToView (item->getHandlePoint (0)), v2 = view.imageToView (item->getHandlePoint (2)),
                  v1 = view.imageToView (item->getHandlePoint (1)), v3 = view.imageToView (item->getHandlePoint (3));
    // N points from the top edge into the item, E along the top edge from corner 0 to corner 2;
    // the view maps image directions unturned, so both come from the item's orientation.
    const float s = (float) std::sin (item->orientation), c = (float) std::cos (item->orientation);
    // At orientation 0 this gives n = (0, 1), down into the item, and e = (1, 0), to the right
    // along the top edge.
    const SxPoint n (s, c), e (c, -s);
    const SxPoint m ((v0.x + v2.x) / 2.0f, (v0.y + v2.y) / 2.0f);
    // Buttons sit one distance inside the item, not on its edge as in the parent tool: with 34,
    // the row runs 34 view pixels below the top edge.
    SxPoint p (m.x + distance * n.x, m.y + distance * n.y);
    const auto along = [&] (float t) { return SxPoint (p.x + t * e.x, p.y + t * e.y); };
    // Three buttons are spread at -34, 0 and 34, two at -17 and 17.
    const float spread = count == 3 ? distance : distance / 2.0f;
    switch (buttonType)
    {
    case 0:
        // With one companion the close button moves aside, to the end the companion leaves free.
        if (count == 2 && isLargeEnoughForButtons (item))
            p = along (item->hasCloneButton ? -distance / 2.0f : distance / 2.0f);
        break;
    case 1:
        p = along (-spread);
        break;
    case 2:
        p = along (spread);
        break;
    case 4:
        // Reset lies on the middle of the bottom edge itself and ignores the inward shift.
        p = SxPoint ((v1.x + v3.x) / 2.0f, (v1.y + v3.y) / 2.0f);
        break;
    default:
        break;
    }
    return p;
}

//==============================================================================
void SxLayerFunStuffPlacementTool::rebuildGroupFrame()
{
    // The frame is made anew and upright, so the angle of a group that was turned before is
    // dropped. With fewer than two items selected it stays the unit square.
    selectionFrame = SxPlacement (SxPoint (0.0f, 0.0f), SxPoint (1.0f, 1.0f), 0.0);
    const auto selected = getSelectedItems();
    if (selected.size() >= 2)
    {
        const FloatBox u = unionOfBounds (selected);
        // Bounds include their last pixel, hence the added 1, and the size is cut to whole pixels:
        // 10 to 59.5 gives 50.5 and so 50.
        selectionFrame.size =
            SxPoint ((float) (int) (u.right - u.left + 1.0f), (float) (int) (u.bottom - u.top + 1.0f));
        selectionFrame.centre = SxPoint ((u.left + u.right) / 2.0f, (u.top + u.bottom) / 2.0f);
    }
    selectionFrame.updateCorners();
    // Group scaling works out each step as the difference between these two frames, so they must
    // start out equal.
    previousFrame = selectionFrame;
}

void SxLayerFunStuffPlacementTool::selectItemLayer (SxFunItem* item, bool extend)
{
    selectionFrame = SxPlacement (SxPoint (0.0f, 0.0f), SxPoint (1.0f, 1.0f), 0.0);
    if (layerController == nullptr)
        return;
    // Null asks the panel to select no layer; what that does with extend set is up to the panel.
    if (item == nullptr)
    {
        layerController->selectLayer (nullptr, extend);
        return;
    }
    auto* layer = getItemLayer (item);
    // An item that is in no layer any more cannot be selected.
    if (layer == nullptr)
        return;
    // Without extend, a layer that is already selected leaves the panel's selection as it is.
    if (layer->isSelected() && ! extend)
        return;
    layerController->selectLayer (layer, extend);

    // Read again after the panel call, which may have added the layer to the selection or taken it
    // out. Unlike rebuildGroupFrame, this fits the frame even around a single item.
    const auto selected = getSelectedItems();
    const FloatBox u = unionOfBounds (selected);
    if (! selected.empty())
    {
        selectionFrame.size =
            SxPoint ((float) (int) (u.right - u.left + 1.0f), (float) (int) (u.bottom - u.top + 1.0f));
        selectionFrame.centre = SxPoint ((u.left + u.right) / 2.0f, (u.top + u.bottom) / 2.0f);
    }
    selectionFrame.updateCorners();
    previousFrame = selectionFrame;
}

void SxLayerFunStuffPlacementTool::removeSelectedLayers()
{
    if (layerController == nullptr)
        return;
    // Collected first: each removal changes the stack and the selection.
    std::vector<Layer*> doomed;
    // A layer with several selected items is entered once, so that it is not handed to the panel a
    // second time after its removal.
    for (auto* item : getSelectedItems())
        if (auto* layer = getItemLayer (item))
            if (std::find (doomed.begin(), doomed.end(), layer) == doomed.end())
                doomed.push_back (layer);
    // These pointers are dropped before the removals, because a layer takes its items with it.
    activeItem = nullptr;
    hoveredLayerItem = nullptr;
    for (auto* layer : doomed)
        layerController->removeLayer (layer);
}

void SxLayerFunStuffPlacementTool::resetSelectedItems()
{
    // Each item is reset by the layer that owns it; an item without such a layer is skipped.
    for (auto* item : getSelectedItems())
        if (auto* holder = getItemCallback (item))
            holder->resetItem (item);
}

void SxLayerFunStuffPlacementTool::pushUndoState()
{
    if (auto* documentCallback = EffectHost::getInstance().getDocumentCallback())
        documentCallback->pushUndoState();
}

// Pairs the selected items with the placements that press stored, so the selection must not change
// between press and commit. Each owner gets the union of all selected bounds as its area, not just
// that of its own item.
void SxLayerFunStuffPlacementTool::commitDragEdit (bool final)
{
    const auto selected = getSelectedItems();
    FloatBox area = unionOfBounds (selected);
    for (size_t i = 0; i < selected.size() && i < dragStartPlacements.size(); ++i)
        if (auto* holder = getItemCallback (selected[i]))
            holder->itemChanged (this, selected[i], dragStartPlacements[i], &area, final);
    // One undo state covers the whole group and is pushed after every owner has been told.
    if (final)
        pushUndoState();
}

void SxLayerFunStuffPlacementTool::commitNudge (bool final)
{
    // A layer removed during the burst takes its items with it; they are not reported.
    const auto all = getAllItems();
    std::vector<SxFunItem*> alive;
    for (auto* item : nudgedItems)
        if (layerListHolds (all, item))
            alive.push_back (item);
    FloatBox area = unionOfBounds (alive);
    // Walks the full nudged list, not the surviving one, so that each index still fits its start
    // placement. If A, B and C were nudged and B is gone, C is still compared with entry 2.
    for (size_t i = 0; i < nudgedItems.size() && i < nudgeStartPlacements.size(); ++i)
        if (layerListHolds (alive, nudgedItems[i]))
            if (auto* holder = getItemCallback (nudgedItems[i]))
                holder->itemChanged (this, nudgedItems[i], nudgeStartPlacements[i], &area, final);
    // A burst whose items have all gone leaves no undo state behind.
    if (final && ! alive.empty())
        pushUndoState();
}

void SxLayerFunStuffPlacementTool::notifySingleSelection()
{
    const auto selected = getSelectedItems();
    // Owners are told only when exactly one item is selected; for none or a group the call does
    // nothing.
    if (selected.size() == 1)
        if (auto* holder = getItemCallback (selected.front()))
            holder->itemSelected (this, selected.front());
}

//==============================================================================
void SxLayerFunStuffPlacementTool::showOptionsForSelection()
{
    const bool one = getSelectedItems().size() == 1;
    // The panel is made transparent but stays in the component tree, so its place in the layout is
    // kept.
    if (optionPanel != nullptr)
        optionPanel->setAlpha (one ? 1.0f : 0.0f);
    if (! EffectHost::getInstance().showsLayerTools())
        return;
    // The tools host and its strip may both be absent, so each is tested before the strip is
    // rebuilt.
    if (auto* host = SxServices::current().tools)
        if (auto* strip = host->getToolStrip())
            strip->rebuildToolStrip (one, one);
}

// Does not use the layer it is given: pointers, options and frame are all worked out again from
// the present stack, so it does not matter which change led here.
void SxLayerFunStuffPlacementTool::layerChanged (Layer*)
{
    // The panel may have removed the layers of the items the tool was pointing at.
    const auto all = getAllItems();
    if (! layerListHolds (all, hoveredLayerItem))
        hoveredLayerItem = nullptr;
    if (! layerListHolds (all, activeItem))
        activeItem = nullptr;
    repaintView();
    showOptionsForSelection();
    rebuildGroupFrame();
}

void SxLayerFunStuffPlacementTool::buttonClicked (juce::Button* button)
{
    // Only the reset button is handled here, recognised by its component name; renaming that
    // button would send its clicks to the parent class.
    if (button != nullptr && button->getName() == "resetToolButton")
        resetSelectedItems();
    else
        SxFunStuffPlacementTool::buttonClicked (button);
}

void SxLayerFunStuffPlacementTool::setActive (bool on)
{
    // Goes past the parent tool to the base on purpose of effect: the parent's version would
    // report or select from its own list, while here the selection is the layers' own.
    SxPlacementTool::setActive (on);
    rebuildGroupFrame();
}

void SxLayerFunStuffPlacementTool::timerCallback (int timerId)
{
    // Disarming first makes the timer fire once per arming.
    disarmTimer (timerId);
    if (timerId != nudgeTimerId)
        return;
    // Must come before the lists are cleared, since it reads the nudged items and their start
    // placements. Clearing nudgeRunning afterwards lets pointer presses through again.
    commitNudge (true);
    nudgeRunning = false;
    nudgePresses = 0;
    nudgedItems.clear();
    nudgeStartPlacements.clear();
}

//==============================================================================
void SxLayerFunStuffPlacementTool::renderOrRepaint (const FloatBox& box)
{
    // The constructor leaves the callback null, so drags render unless an owner is set that
    // declines it.
    auto* holder = getCallback();
    if (holder == nullptr || holder->rendersWhileDragging())
        renderImageArea (box, true);
    else
        repaintImageBox (box);
}

void SxLayerFunStuffPlacementTool::renderDisplayedImage (bool flag)
{
    // The image size is read from the view, so the view is brought up to date first; an image
    // without size renders nothing.
    syncViewFromDocument();
    if (view.imageSize.x > 0.0f && view.imageSize.y > 0.0f)
        renderImageArea (FloatBox (0.0f, 0.0f, view.imageSize.x - 1.0f, view.imageSize.y - 1.0f), flag);
}

float SxLayerFunStuffPlacementTool::itemMargin (const std::vector<SxFunItem*>& items) const
{
    // Handles and buttons reach further out on groups and on items that resize by their edges.
    const bool wide = items.size() >= 2 || (items.size() == 1 && items.front()->isFreeFormAspect);
    // Given in view pixels and turned into image pixels: at zoom 0.5 the wide margin is 190 and
    // the narrow one 50.
    return (wide ? 95.0f : 25.0f) / view.zoom;
}

// Decides between a marquee and an ordinary press: false means the press hit nothing. Handle
// distances use pointerPosition, which must be set before the call, while p is in image pixels.
bool SxLayerFunStuffPlacementTool::hitTest (const SxPoint& p)
{
    syncViewFromDocument();
    const auto all = getAllItems();
    for (auto* item : all)
    {
        item->updateCorners();
        if (item->containsPoint (p))
            return true;
    }
    const auto selected = getSelectedItems();
    const auto near = [this] (const SxPoint& imagePoint)
    { return pointDistance (pointerPosition, view.imageToView (imagePoint)) < handleReach; };
    // For a group the shared frame's handles count and those of its members do not. The frame's
    // inside counts as well, so a press in a gap between members does not start a marquee.
    if (selected.size() >= 2)
    {
        selectionFrame.updateCorners();
        for (int c = 0; c < 4; ++c)
            if (near (selectionFrame.getHandlePoint (c)))
                return true;
        if (selectionFrame.containsPoint (p))
            return true;
        if (groupEdgeHandlesEnabled)
            for (int h = 4; h < 8; ++h)
                if (near (selectionFrame.getHandlePoint (h)))
                    return true;
        return false;
    }
    if (selected.size() == 1)
    {
        auto* item = selected.front();
        for (int c = 0; c < 4; ++c)
            if (near (item->getHandlePoint (c)))
                return true;
        // Every item's edge midpoints count while the edge handles are on, though only a free-form
        // item's are drawn and resize it: a press there on another item is no marquee, but a click
        // that picks what lies under it.
        if (edgeHandlesEnabled)
            for (int h = 4; h < 8; ++h)
                if (near (item->getHandlePoint (h)))
                    return true;
        // The item's buttons lie inside it, so a press on one is found by the containment test
        // above; they count on their own, reaching past the item's edges, only where the base
        // tool's own button of that kind is switched on.
        const std::pair<bool, int> buttons[] = { { closeButtonEnabled, 0 },
                                                 { editButtonEnabled, 1 },
                                                 { cloneButtonEnabled, 2 } };
        // The flags tested here are the tool's own, not those of the item.
        for (const auto& [enabled, which] : buttons)
            if (enabled &&
                pointDistance (pointerPosition, getLayerItemButtonPosition (item, buttonSpacing, which)) < handleReach)
                return true;
    }
    return false;
}

//==============================================================================
void SxLayerFunStuffPlacementTool::pressGroup (const SxPoint& p, bool& pick)
{
    // Any drag that follows measures its first step from this copy.
    previousFrame = selectionFrame;
    selectionFrame.updateCorners();
    float d[4];
    for (int c = 0; c < 4; ++c)
        d[c] = pointDistance (pointerPosition, view.imageToView (selectionFrame.getHandlePoint (c)));
    const bool nearCorner = std::min ({ d[0], d[1], d[2], d[3] }) < handleReach;
    const bool inside = selectionFrame.containsPoint (p);
    // Leaving pick as it is tells press that the group did not take this press and that it should
    // look for another item.
    if (! nearCorner && ! inside)
        return;
    float nearest = std::min ({ 5000.0f, d[0], d[1], d[2], d[3] });
    const SxPoint v0 = view.imageToView (selectionFrame.getHandlePoint (0)),
                  v3 = view.imageToView (selectionFrame.getHandlePoint (3));
    // On a small frame the centre competes with the corners. When the centre is nearest no corner
    // matches below, and a press inside becomes a move.
    if (pointDistance (v0, v3) < 50.0f)
        nearest = std::min (nearest, pointDistance (pointerPosition, view.imageToView (selectionFrame.centre)));
    // A corner must be in reach and also the nearest target. The order matters only when two are
    // equally near.
    for (int c : { 0, 2, 3, 1 })
        if (d[c] < handleReach && d[c] == nearest)
        {
            beginCentreScale (selectionFrame, p);
            // Corner modes have the same numbers as the corner handles, so the index serves as the
            // mode.
            mode = c;
            pick = false;
            return;
        }
    if (inside)
    {
        mode = modeMove;
        pick = false;
    }
}

// Sets mode and clears pick when the item takes the press; each early return leaves pick alone,
// and press then goes on to pick an item.
void SxLayerFunStuffPlacementTool::pressSingle (SxFunItem* item, const SxPoint& p, bool& pick)
{
    activeItem = item;
    pressState = *item;
    item->updateCorners();
    float d[8];
    // Handles 0 to 3 are the corners and 4 to 7 the middles of the edges.
    for (int h = 0; h < 8; ++h)
        d[h] = pointDistance (pointerPosition, view.imageToView (item->getHandlePoint (h)));
    const float dCentre = pointDistance (pointerPosition, view.imageToView (item->centre));
    const auto toButton = [&] (int which)
    { return pointDistance (pointerPosition, getLayerItemButtonPosition (item, buttonSpacing, which)); };
    const float dClose = toButton (0), dEdit = toButton (1), dClone = toButton (2), dReset = toButton (4);

    const bool nearCorner = std::min ({ d[0], d[1], d[2], d[3] }) < handleReach;
    // Edges resize only items whose picture may stretch.
    const bool nearEdge = item->isFreeFormAspect && std::min ({ d[4], d[5], d[6], d[7] }) < handleReach;
    const bool inside = item->containsPoint (p);
    // Counts the places of buttons the item does not have as well; whether a button exists is
    // tested further down, when the mode is chosen.
    const bool nearButton = std::min ({ dClose, dEdit, dClone, dReset }) < handleReach;
    if (! (nearCorner || nearEdge || inside || nearButton))
        return;

    // Close is the only button in this contest. Edit, clone and reset are not, so a handle in
    // reach can win over them even when they are nearer.
    float nearest = std::min ({ 5000.0f, d[0], d[1], d[2], d[3], dClose, d[4], d[5], d[6], d[7] });
    if (pointDistance (view.imageToView (item->getHandlePoint (0)), view.imageToView (item->getHandlePoint (3))) <
        50.0f)
        nearest = std::min (nearest, dCentre);

    const bool roomy = isLargeEnoughForButtons (item);
    // The edge middles take part in nearest for every item but count as handles only on a
    // free-form one. On another item, an edge middle being nearest therefore leaves this false,
    // and the press falls through to the buttons or a move.
    bool nearestIsHandle = false;
    for (int h = 0; h < 8; ++h)
        if (nearest == d[h] && (h < 4 || item->isFreeFormAspect))
            nearestIsHandle = true;
    if (! item->isCurrentlyLocked && (nearCorner || nearEdge) && nearestIsHandle)
    {
        beginCentreScale (*item, p);
        // Corners first, in the order 0, 2, 3, 1; then top, bottom, left, right edges.
        const std::pair<int, int> order[] = { { 0, 0 },
                                              { 2, 2 },
                                              { 3, 3 },
                                              { 1, 1 },
                                              { 4, modeTopEdge },
                                              { 5, modeBottomEdge },
                                              { 6, modeLeftEdge },
                                              { 7, modeRightEdge } };
        // The first handle in reach wins, not the nearest, so a corner goes before an edge when a
        // small item brings both within reach.
        for (const auto& [handle, chosen] : order)
            if (d[handle] < handleReach && (handle < 4 || item->isFreeFormAspect))
            {
                mode = chosen;
                pick = false;
                return;
            }
    }
    // The lock and the edit button share a place; the lock is the one drawn there, so it is the
    // one a press reaches (as in the single-item fun-stuff tool).
    if (item->hasCloseButton && dClose < handleReach && dClose == nearest)
        mode = modeCloseButton;
    else if (dEdit < handleReach && item->hasLockButton && roomy)
        mode = modeLockButton;
    else if (dEdit < handleReach && item->hasEditButton && roomy)
        mode = modeEditButton;
    else if (dClone < handleReach && item->hasCloneButton && roomy)
        mode = modeCloneButton;
    else if (dReset < handleReach)
    {
        // Leaves pick set, so a press at this spot is treated as a pick.
        if (item->isCurrentlyLocked || ! item->hasResetButton)
            return;
        mode = modeResetButton;
    }
    else if (item->isCurrentlyLocked || ! inside)
        return;
    else
    {
        mode = modeMove;
        // From here on pointerImage holds the offset from the item's centre to the pointer, not a
        // point on the image. A press at (60, 40) on an item centred at (50, 50) stores (10, -10),
        // which drag subtracts from each new position.
        pointerImage = SxPoint (p.x - item->centre.x, p.y - item->centre.y);
    }
    pick = false;
}

void SxLayerFunStuffPlacementTool::press (const SxPlacementPointer& pointer)
{
    // An unfinished burst of arrow keys blocks presses until its timer has committed it, so that
    // the two edits do not mix.
    if (nudgeRunning)
    {
        mode = modeIdle;
        return;
    }
    axisLock = 0;
    if (pointer.touches != 1 || twoFingerGesture)
    {
        // Held until all touches are lifted, so the finger that remains does not go on as a drag.
        if (pointer.touches == 2)
            twoFingerGesture = true;
        pressImage = pointerImage;
        return;
    }
    syncViewFromDocument();
    mode = modeIdle;
    const auto selected = getSelectedItems();
    // Placements are copied by value, in the order of the selection; the commit and the axis lock
    // read them by index.
    dragStartPlacements.clear();
    for (auto* item : selected)
        dragStartPlacements.push_back (*item);
    const auto all = getAllItems();
    if (all.empty())
        return;
    // Set before hitTest, which measures its distances from it.
    pointerPosition = pointer.view;
    pressView = pointer.view;
    movedSincePress = false;
    const SxPoint p = pointer.image;
    pointerImage = p;

    // With the marquee disabled, a press on empty ground goes on to the pick below and finds
    // nothing there.
    if (marqueeEnabled && ! hitTest (p))
    {
        mode = modeMarquee;
        pressImage = p;
        marqueeAnchor = p;
        marqueeCurrent = p;
        return;
    }

    // Stays true until a branch takes the press. Without ctrl a group tries its frame; with ctrl a
    // press on a selected item changes that item's place in the selection; a single item tries its
    // handles and buttons.
    bool pick = true;
    if (selected.size() >= 2 && ! pointer.ctrl)
        pressGroup (p, pick);
    else if (pointer.ctrl && ! selected.empty())
    {
        for (auto* item : selected)
        {
            item->updateCorners();
            auto* layer = getItemLayer (item);
            if (! item->isCurrentlyLocked && item->containsPoint (p) && layer != nullptr && layer->isVisible())
            {
                // Extending with a layer that is already selected takes it out of the selection.
                // The loop must stop there, because selected is now out of date.
                selectItemLayer (item, true);
                pick = false;
                break;
            }
        }
    }
    else if (selected.size() == 1)
        pressSingle (selected.front(), p, pick);

    if (pick)
    {
        // Only the selection changes: mode stays idle, so the same press cannot drag what it has
        // just picked.
        mode = modeIdle;
        SxFunItem* picked = nullptr;
        // Runs from the top down. Locked items and items on invisible layers are passed over, so
        // what lies beneath them can be picked.
        for (size_t i = all.size(); i-- > 0;)
        {
            auto* item = all[i];
            item->updateCorners();
            auto* layer = getItemLayer (item);
            if (! item->isCurrentlyLocked && item->containsPoint (p) && layer != nullptr && layer->isVisible())
            {
                picked = item;
                break;
            }
        }
        if (picked == nullptr)
            activeItem = nullptr;
        // With no item found and no ctrl, this clears the selection.
        selectItemLayer (picked, pointer.ctrl);
        repaintView();
    }

    if (mode == modeIdle && pointer.ctrl)
        repaintView();
    auto* holder = getCallback();
    if (activeItem != nullptr &&
        (isCornerMode (mode) || mode == modeMove || mode == modeBottomEdge || mode == modeRightEdge ||
         mode == modeLeftEdge) &&
        (holder == nullptr || holder->rendersWhileDragging()))
        renderDisplayedImage (true);
    pressImage = pointerImage;
    // A group move measures its steps and its axis lock from the press itself.
    if (mode == modeMove && selected.size() >= 2)
        pressImage = p;
}

void SxLayerFunStuffPlacementTool::decideAxisLock (float dx, float dy, bool shift)
{
    // Once chosen, the axis holds until the next press, even if the pointer later moves further
    // the other way.
    if (! shift || axisLock != 0)
        return;
    // 1 keeps the move horizontal and 2 vertical. Once either distance reaches the limit, 12
    // across and 5 down gives 1; equal distances give 2.
    if (std::abs (dx) >= axisLockDistance || std::abs (dy) >= axisLockDistance)
        axisLock = std::abs (dx) > std::abs (dy) ? 1 : 2;
}

void SxLayerFunStuffPlacementTool::drag (const SxPlacementPointer& pointer)
{
    syncViewFromDocument();
    const SxPoint& target = pointer.image;
    if (pointDistance (pointer.view, pressView) > clickSlop)
        movedSincePress = true;
    // Comes before the touch and selection tests because a marquee needs neither: it usually
    // begins with nothing selected.
    if (mode == modeMarquee)
    {
        const auto spanned = [] (const SxPoint& a, const SxPoint& b)
        { return FloatBox (std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y)); };
        // The old rectangle is included so that its outline is erased when the marquee shrinks or
        // changes sides. Both are padded by 50 view pixels, converted to image pixels.
        FloatBox oldBox = spanned (marqueeAnchor, marqueeCurrent), newBox = spanned (marqueeAnchor, target);
        growBox (oldBox, 50.0f / view.zoom);
        growBox (newBox, 50.0f / view.zoom);
        marqueeCurrent = target;
        oldBox.growToInclude (newBox);
        repaintImageBox (oldBox);
        return;
    }
    if (pointer.touches != 1 || twoFingerGesture)
        return;
    const auto all = getAllItems();
    const auto selected = getSelectedItems();
    // A press on a button waits for its release, so moving the pointer meanwhile changes nothing
    // on the image.
    if (all.empty() || mode == modeIdle || isButtonModeOf (mode) || selected.empty())
        return;
    activeItem = selected.front();
    // Taken before anything moves; the new bounds are added at the end, so both places are
    // redrawn.
    FloatBox box = unionOfBounds (selected);

    if (mode == modeMove && selected.size() == 1)
    {
        auto* item = selected.front();
        const SxPoint start = dragStartPlacements.empty() ? pressState.centre : dragStartPlacements.front().centre;
        // The centre comes from the pointer less the stored offset and not from adding up steps,
        // so rounding does not build up over a long drag.
        SxPoint centre (target.x - pointerImage.x, target.y - pointerImage.y);
        decideAxisLock (centre.x - start.x, centre.y - start.y, pointer.shift);
        // While shift is held the locked coordinate is set back to its start. Letting go of shift
        // frees the item at once, since the test asks for shift again on every step.
        if (pointer.shift && axisLock == 1)
            centre.y = start.y;
        else if (pointer.shift && axisLock == 2)
            centre.x = start.x;
        moveCentreOnImage (*item, centre);
    }
    else if (mode == modeMove)
    {
        // Unlike the single move, a group adds the distance since the last step, and pointerImage
        // is moved on below. The axis lock looks at the whole distance since the press instead.
        SxPoint step (target.x - pointerImage.x, target.y - pointerImage.y);
        decideAxisLock (target.x - pressImage.x, target.y - pressImage.y, pointer.shift);
        for (size_t i = 0; i < selected.size(); ++i)
        {
            auto* item = selected[i];
            // Takes back any drift from before the axis was chosen: a member that started at y 40
            // and had slipped to 43 returns to 40 when the move locks to horizontal.
            if (pointer.shift && i < dragStartPlacements.size())
            {
                if (axisLock == 1)
                    item->centre.y = dragStartPlacements[i].centre.y;
                else if (axisLock == 2)
                    item->centre.x = dragStartPlacements[i].centre.x;
            }
        }
        if (pointer.shift && axisLock == 1)
            step.y = 0.0f;
        else if (pointer.shift && axisLock == 2)
            step.x = 0.0f;
        for (auto* item : selected)
        {
            item->centre.x += step.x;
            item->centre.y += step.y;
            item->updateCorners();
        }
        selectionFrame.centre.x += step.x;
        selectionFrame.centre.y += step.y;
        selectionFrame.updateCorners();
        // Becomes the starting point of the next step; without this every step would add the whole
        // distance again.
        pointerImage = target;
    }
    else if (isEdgeMode (mode) && selected.size() == 1)
    {
        // The mode is translated back to a handle number from 4 to 7; the dragging itself is the
        // item's own work.
        selected.front()->dragHandle (edgeHandleOfMode (mode), target, pointer.shift, false, SxPoint (50.0f, 50.0f));
        selected.front()->updateCorners();
    }
    else if (isCornerMode (mode) && selected.size() == 1)
        scaleAboutCentre (*selected.front(), target, ! pointer.shift);
    else if (isCornerMode (mode))
    {
        FloatBox frameBox = selectionFrame.getBounds();
        // Sizes are multiplied by this on every step, so it has to be the change of one step and
        // not the total since the press.
        const float ratio = centreScaleRatio (selectionFrame, target);
        if (! pointer.shift)
            selectionFrame.orientation =
                orientationAtPress - (angleAtPress - (float) std::atan2 (target.x - selectionFrame.centre.x,
                                                                         target.y - selectionFrame.centre.y));
        selectionFrame.size.x *= ratio;
        selectionFrame.size.y *= ratio;
        selectionFrame.updateCorners();
        previousFrame.updateCorners();
        // The turn of this step alone. Orientation is set from the press while previousFrame holds
        // the last step, so the difference is what the members still have to turn.
        const double turn = selectionFrame.orientation - previousFrame.orientation;
        for (auto* item : selected)
        {
            // With shift held the members keep their own size and angle, and only their places
            // spread or close up with the frame.
            if (! pointer.shift)
            {
                item->orientation += turn;
                item->size.x *= ratio;
                item->size.y *= ratio;
            }
            // Each member keeps its place inside the frame.
            float u = item->centre.x, v = item->centre.y;
            // The centre is turned into a position within the old frame and back out through the
            // new one. If a frame centred at (100, 100) grows by 1.5 without turning, a member at
            // (120, 100) goes to (130, 100).
            previousFrame.imageToUnit (u, v);
            selectionFrame.unitToImage (u, v);
            item->centre = SxPoint (u, v);
            item->updateCorners();
        }
        frameBox.growToInclude (selectionFrame.getBounds());
        growBox (frameBox, 95.0f / view.zoom);
        renderOrRepaint (frameBox);
        // Must follow the loop, which still needs the old frame for each member.
        previousFrame = selectionFrame;
    }
    else
        return;

    // Only moves are reported on the way, and only when asked for; scaling and edge drags reach
    // the owners at release.
    if (mode == modeMove && notifyOwnersWhileDragging)
        commitDragEdit (false);
    box.growToInclude (unionOfBounds (selected));
    growBox (box, itemMargin (selected));
    renderOrRepaint (box);
}

void SxLayerFunStuffPlacementTool::release (const SxPlacementPointer& pointer)
{
    showOptionsForSelection();
    if (pointDistance (pointer.view, pressView) > clickSlop)
        movedSincePress = true;
    if (mode == modeMarquee)
    {
        // Without ctrl the marquee replaces the selection, so a plain click on empty ground clears
        // it. With ctrl it adds to what was there.
        if (! pointer.ctrl)
            selectItemLayer (nullptr, false);
        // Sorting the coordinates lets the marquee be drawn in any direction; from (80, 60) back
        // to (20, 10) gives the box 20, 10, 80, 60.
        const FloatBox box (std::min (marqueeAnchor.x, marqueeCurrent.x), std::min (marqueeAnchor.y, marqueeCurrent.y),
                            std::max (marqueeAnchor.x, marqueeCurrent.x), std::max (marqueeAnchor.y, marqueeCurrent.y));
        for (auto* item : getAllItems())
        {
            item->updateCorners();
            // Only unselected layers are added: extending a selected one would take it away again.
            if (item->intersectsBox (box) && ! isItemSelected (item))
                selectItemLayer (item, true);
        }
        repaintView();
        renderDisplayedImage (false);
        if (pointer.touches == 0)
            twoFingerGesture = false;
        mode = modeIdle;
        return;
    }

    const auto selected = getSelectedItems();
    // A two-finger gesture, or an early release with touches remaining, commits nothing.
    if (pointer.touches == 0 && ! twoFingerGesture && ! selected.empty())
    {
        activeItem = selected.front();
        const bool clicked = ! movedSincePress;
        const int ended = mode;
        // Closing and editing may delete items or open a modal editor: the gesture is over first.
        mode = modeIdle;
        switch (ended)
        {
        case modeCloseButton:
            // Acts on the whole selection as it stands at release, layer by layer.
            if (clicked)
                removeSelectedLayers();
            break;
        case modeEditButton:
            if (clicked && selected.size() == 1)
                activeItem->showEditorCallOut();
            break;
        case modeResetButton:
            if (clicked)
                resetSelectedItems();
            break;
        case modeLockButton:
            if (clicked)
            {
                activeItem->toggleLock();
                repaintView();
            }
            break;
        case modeMove:
        {
            // With several items, the first one stands for all of them when the distance moved is
            // measured.
            const SxPoint start = dragStartPlacements.empty() ? activeItem->centre : dragStartPlacements.front().centre;
            const float moved = pointDistance (activeItem->centre, start);
            // A click on a single item opens its editor unless the item has moved 5 image pixels
            // or more. Otherwise a single item is always committed, but a group only when it moved
            // more than 2, so that a plain click on a group leaves no undo state.
            if (selected.size() == 1 && moved < 5.0f && clicked)
                activeItem->showEditor();
            else if (selected.size() == 1 || moved > 2.0f)
                commitDragEdit (true);
            renderDisplayedImage (false);
            break;
        }
        default:
            // A handle press is committed even if the pointer did not move.
            if (isCornerMode (ended) || isEdgeMode (ended))
            {
                commitDragEdit (true);
                renderDisplayedImage (false);
            }
            break;
        }
    }
    if (pointer.touches == 0)
        twoFingerGesture = false;
    // Reached also when nothing was committed, so no mode is left over for the next pointer event.
    mode = modeIdle;
}

void SxLayerFunStuffPlacementTool::hover (const SxPlacementPointer& pointer)
{
    const auto all = getAllItems();
    if (all.empty())
        return;
    syncViewFromDocument();
    pointerPosition = pointer.view;
    SxFunItem* now = nullptr;
    // The unlocked items are searched first and the locked ones only when none was hit, so a
    // locked picture on top does not hide the ones below. Each pass runs from the topmost item
    // down.
    for (bool locked : { false, true })
    {
        for (size_t i = all.size(); i-- > 0 && now == nullptr;)
        {
            auto* item = all[i];
            item->updateCorners();
            auto* layer = getItemLayer (item);
            if (item->isCurrentlyLocked == locked && item->containsPoint (pointer.image) && layer != nullptr &&
                layer->isVisible())
                now = item;
        }
        if (now != nullptr)
            break;
    }
    // The stored item may have gone with its layer. Its bounds are read only if it is still in the
    // list, but the stored pointer is replaced either way.
    SxFunItem* old = layerListHolds (all, hoveredLayerItem) ? hoveredLayerItem : nullptr;
    if (now == hoveredLayerItem)
        return;
    hoveredLayerItem = now;
    FloatBox box = FloatBox::empty();
    if (old != nullptr)
        box.growToInclude (old->getBounds());
    if (now != nullptr)
        box.growToInclude (now->getBounds());
    growBox (box, 5.0f * view.zoom);
    if (! box.isEmpty())
        repaintImageBox (box);
}

//==============================================================================
bool SxLayerFunStuffPlacementTool::toolKeyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // The panel removes the layers; false is returned, so the key is reported as not handled.
        if (layerController != nullptr)
            layerController->removeSelectedLayers();
        return false;
    }
    if (code != juce::KeyPress::rightKey && code != juce::KeyPress::leftKey && code != juce::KeyPress::upKey &&
        code != juce::KeyPress::downKey)
        return false;

    syncViewFromDocument();
    ++nudgePresses;
    // Held keys repeat: after twenty presses the steps grow so that long moves stay quick.
    const float step = nudgePresses <= 20 ? 1.0f : 5.0f;
    // Start placements are taken once per burst, so the final commit reports the whole way from
    // the first press as a single edit.
    if (! nudgeRunning)
    {
        nudgedItems = getSelectedItems();
        nudgeStartPlacements.clear();
        for (auto* item : nudgedItems)
            nudgeStartPlacements.push_back (*item);
    }
    // Layers may go during a burst, so the remembered items are checked before they are moved.
    const auto all = getAllItems();
    std::vector<SxFunItem*> alive;
    for (auto* item : nudgedItems)
        if (layerListHolds (all, item))
            alive.push_back (item);
    // Bounds from before the step, so that the place left behind is redrawn too.
    FloatBox box = unionOfBounds (alive);
    for (auto* item : alive)
    {
        if (code == juce::KeyPress::rightKey)
            item->centre.x += step;
        else if (code == juce::KeyPress::leftKey)
            item->centre.x -= step;
        else if (code == juce::KeyPress::upKey)
            item->centre.y -= step;
        else
            item->centre.y += step;
        item->updateCorners();
    }
    box.growToInclude (unionOfBounds (alive));
    // An all-zero box is what unionOfBounds gives for no items, and it is left unpadded.
    const bool allZero = box.left == 0.0f && box.top == 0.0f && box.right == 0.0f && box.bottom == 0.0f;
    if (! allZero)
        growBox (box, itemMargin (alive));
    if (notifyOwnersWhileDragging)
        commitNudge (false);
    if (! alive.empty())
        renderImageArea (box, true);
    // Another key press stops the countdown started by an earlier key release, so the burst goes
    // on.
    disarmTimer (nudgeTimerId);
    nudgeRunning = true;
    return true;
}

bool SxLayerFunStuffPlacementTool::toolKeyStateChanged (bool keyDown)
{
    if (keyDown || ! nudgeRunning)
        return false;
    // Each release starts the count over, so tapping a key stays at one-pixel steps and only a
    // held key speeds up.
    nudgePresses = 0;
    // The burst is committed a second after the last release, so several taps in a row share one
    // undo state.
    armTimer (nudgeTimerId, 1000);
    return true;
}

//==============================================================================
void SxLayerFunStuffPlacementTool::drawItemFrame (juce::Graphics& g, const FloatBox& area, SxPlacement* placement,
                                                  bool withHandles, bool withEdgeHandles, bool locked, float alpha)
{
    // Works on a plain placement, which lets the group frame be drawn in the same way as an item.
    placement->updateCorners();
    SxPoint v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = view.imageToView (placement->getHandlePoint (c));
    const juce::uint8 grey = locked ? 140 : 200;
    const auto edge = juce::Colour (grey, grey, grey, (juce::uint8) (int) (255.0f * alpha));
    // The dark line is 3 pixels wide under a lighter one of 1 or 2, which leaves an edge that
    // shows against bright pictures.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (int) ((withHandles ? 100.0f : 45.0f) * alpha)));
    strokeViewQuad (g, v, 3.0f);
    g.setColour (edge);
    strokeViewQuad (g, v, withHandles ? 2.0f : 1.0f);
    if (! withHandles)
        return;
    for (auto& at : v)
        fillLayerHandle (g, at);
    fillLayerHandle (g, view.imageToView (placement->centre));
    // Edge handles need both the caller's wish and the tool's switch; hitTest and pressSingle
    // apply conditions of their own.
    if (withEdgeHandles && edgeHandlesEnabled)
        for (int h = 4; h < 8; ++h)
            fillLayerHandle (g, view.imageToView (placement->getHandlePoint (h)));
    juce::ignoreUnused (area);
}

void SxLayerFunStuffPlacementTool::paintOverlay (juce::Graphics& g, const FloatBox& area)
{
    if (! paintWhileBusy && EffectHost::getInstance().isBusy())
        return;
    syncViewFromDocument();
    const auto all = getAllItems();
    if (all.empty())
        return;
    const auto selected = getSelectedItems();
    // Hover events stop when the pointer leaves the view, which can leave hoveredLayerItem set, so
    // the highlight also asks whether the pointer is there now.
    const bool pointerOver = document != nullptr && document->getViewComponent().isMouseOver (true);
    // Selected items are skipped here and drawn afterwards, so their frames lie over the others.
    for (auto* item : all)
    {
        item->updateCorners();
        if (layerListHolds (selected, item))
            continue;
        if (showAllFrames)
            drawItemFrame (g, area, item, false, false, item->isCurrentlyLocked, 0.5f);
        else if (item == hoveredLayerItem && highlightHovered && pointerOver)
            drawItemFrame (g, area, item, false, false, item->isCurrentlyLocked, 0.65f);
    }

    if (selected.size() >= 2)
    {
        // Members get faint frames without handles, since only the group frame on top can be
        // grabbed. No buttons are drawn for a group.
        for (auto* item : selected)
            drawItemFrame (g, area, item, false, false, item->isCurrentlyLocked, 0.5f);
        drawItemFrame (g, area, &selectionFrame, true, false, false, 1.0f);
    }
    else
        for (auto* item : selected)
        {
            drawItemFrame (g, area, item, true, item->isFreeFormAspect, item->isCurrentlyLocked, 1.0f);
            // The same room test that pressSingle uses, so a button that is not drawn on a short
            // edge cannot be pressed there either.
            const bool roomy = isLargeEnoughForButtons (item);
            const auto drawButton = [&] (const char* name, int position)
            {
                // The 23-pixel picture is centred on the point, 11 pixels in from its corner, and
                // cut to whole view pixels.
                const SxPoint at = getLayerItemButtonPosition (item, buttonSpacing, position);
                g.drawImage (
                    layerToolButtonImage (name),
                    juce::Rectangle<float> ((float) (int) (at.x - 11.0f), (float) (int) (at.y - 11.0f), 23.0f, 23.0f));
            };
            if (item->hasCloseButton)
                drawButton ("butn_close", 0);
            if (item->hasCloneButton && roomy)
                drawButton ("butn_clone", 2);
            // The picture shows the present state, locked or not. An item with both buttons shows
            // only the lock, in keeping with the press.
            if (item->hasLockButton && roomy)
                drawButton (item->isCurrentlyLocked ? "butn_lock" : "butn_unlock", 1);
            else if (item->hasEditButton && roomy)
                drawButton ("butn_edit", 1);
            if (item->hasResetButton)
                drawButton ("butn_reset", 4);
        }

    if (mode == modeMarquee)
    {
        FloatBox box (std::min (marqueeAnchor.x, marqueeCurrent.x), std::min (marqueeAnchor.y, marqueeCurrent.y),
                      std::max (marqueeAnchor.x, marqueeCurrent.x), std::max (marqueeAnchor.y, marqueeCurrent.y));
        // The marquee is held in image coordinates and converted for each paint, so it stays with
        // the picture when the view changes.
        box = view.imageBoxToView (box);
        // Both end pixels count, so a marquee without extent is 1 by 1 and not 0.
        const float w = (float) (int) (box.right - box.left + 1.0f), h = (float) (int) (box.bottom - box.top + 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 85));
        g.fillRect (box.left, box.top, w, h);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
        g.drawRect (box.left, box.top, w, h, 1.0f);
        // A marquee that has not been drawn out yet gets no outer frames. The white one between
        // two dark ones stays visible on light and dark pictures.
        if (w > 1.0f || h > 1.0f)
        {
            g.setColour (juce::Colours::white);
            g.drawRect (box.left - 1.0f, box.top - 1.0f, w + 2.0f, h + 2.0f, 1.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
            g.drawRect (box.left - 2.0f, box.top - 2.0f, w + 4.0f, h + 4.0f, 1.0f);
        }
    }
}
