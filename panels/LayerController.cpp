/*
 * Shows the layers of a layer manager as a scrolling list of rows and turns clicks, menu choices
 * and drags into changes of selection, content and order. The rows vector runs from the lowest
 * layer to the highest while the screen shows the highest on top, so layout loops walk it
 * backwards; the manager's first layer gets no row. Edits change both the rows and the manager,
 * whose orders must agree. A drag is armed by a timer, reorders both on each step and is completed
 * on release, with the re-render and undo state following from another timer.
 */
#include "panels/LayerController.h"
#include "effects/EffectHost.h"
#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "effects/SubLayer.h"
#include "panels/LayerItem.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>

// The fallback makeRow uses when a layer supplies no row of its own. A layer that is always
// rendered loses the checkbox, as it cannot be switched off there.
LayerItem* LayerController::makeLayerRow (Layer* layer)
{
    auto* row = new LayerItem (layer);
    if (layer != nullptr && layer->isAlwaysRendered())
        row->hideVisibilityCheckbox();
    return row;
}

namespace
{

// Expects a level from 0 to 255, as larger values would spill into the next channel: 65 gives
// 0x414141ff.
juce::uint32 opaqueGrey (int level)
{
    // Packed as the toolkit's colour components take it: alpha in the lowest byte.
    return 0xffu | ((juce::uint32) level << 8) | ((juce::uint32) level << 16) | ((juce::uint32) level << 24);
}

// Compares pointers only and returns -1 for a row that is not in the list, which the callers test
// before they index.
int indexIn (const std::vector<LayerItem*>& rows, const LayerItem* row)
{
    auto at = std::find (rows.begin(), rows.end(), row);
    return at == rows.end() ? -1 : (int) (at - rows.begin());
}
} // namespace

// Creates no child components; updateFromModel does so on its first call.
LayerController::LayerController()
{
    color = opaqueGrey (65);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    maximumRowCount = EffectHost::getInstance().getMaximumLayerCount();
}

LayerController::~LayerController()
{
    // Timers and animations go first, because their callbacks use the rows deleted below.
    for (int id : { (int) armDragTimer, (int) fadeInRowsTimer, (int) renderAfterDragTimer })
        stopTimer (id);
    animator.cancelAllAnimations (false);
    if (subLayerCallOut != nullptr)
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (subLayerCallOut);
    delete subLayerCallOut;
    subLayerCallOut = nullptr;
    addLayerMenu.reset();
    duplicateMenu.reset();
    dragBlock.reset();
    deleteAllChildren(); // the scroller deletes the row container and the rows with it
    rows.clear();
}

//==============================================================================
bool LayerController::hasImage() const
{
    // Clicks and drags are ignored while this is false, since there is no picture for the layers
    // to act on.
    auto* document = EffectHost::getInstance().getDocumentCallback();
    return document != nullptr && document->getPreviewImage() != nullptr;
}

void LayerController::pushUndoState()
{
    if (auto* document = EffectHost::getInstance().getDocumentCallback())
        document->pushUndoState();
}

void LayerController::focusDocument()
{
    // JUCE can give keyboard focus only to a component that is showing, hence the test.
    if (auto* host = SxServices::current().popups)
        if (auto* view = host->getImageView())
            if (view->isShowing())
                view->grabKeyboardFocus();
}

// A negative maximum means no limit; a maximum of 0 counts as full even with no rows.
bool LayerController::isFull() const
{
    return maximumRowCount >= 0 && (int) rows.size() >= maximumRowCount;
}

// Includes one pixel of gap after each row, so three rows of 40 give 123. topOf and the layout
// loops must use the same spacing.
int LayerController::summedRowHeight()
{
    int sum = 0;
    for (auto* row : rows)
        sum += row->getRowHeight() + 1;
    return sum;
}

// Adds up the rows with a higher index, since those lie above. With three rows of 40, index 2 is
// at 0, index 1 at 41 and index 0 at 82.
int LayerController::topOf (size_t index)
{
    int y = 0;
    for (size_t i = rows.size(); i-- > index + 1;)
        y += rows[i]->getRowHeight() + 1;
    return y;
}

// The slide takes 150 ms. The timers behind layoutItems and mouseUp wait slightly longer than
// that, so they need to change with it.
void LayerController::animateRowTo (LayerItem* row, int y, float alpha)
{
    animator.animateComponent (row, { 0, y, row->getWidth(), row->getRowHeight() }, alpha, 150, false, 0.5, 0.5, 0);
}

//==============================================================================
void LayerController::buildInterface()
{
    auto* titleBar = new SxColorComponent();
    titleBar->color = opaqueGrey (65);
    titleBar->setOpaque (true);
    // The bounds expressions of the list background and the scroller refer to this ID.
    titleBar->setComponentID ("titleBar");
    addAndMakeVisible (titleBar);
    sxSetBoundsExpression (*titleBar, "0,0,parent.width,30");

    auto* title = new SxLabel ({}, {});
    title->setText ("LAYERS", juce::dontSendNotification);
    title->setFont (juce::Font (15.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::left);
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);
    sxSetBoundsExpression (*title, "4, 1, 95, top + 30");

    // The name given here is what controlChanged uses to choose the action, so it must match the
    // strings there.
    auto makeButton =
        [this] (const char* name, const char* normal, const char* down, bool keepProportions, const char* tip)
    {
        auto* b = new juce::ImageButton (name);
        setLayerButtonImages (*b, sxUiImage (normal), sxUiImage (down), keepProportions);
        b->setTooltip (tip);
        b->addListener (this);
        return b;
    };
    addSubLayerButton = makeButton ("addSubLayerButton", "tool_M_layer_fx", "tool_M_layer_fx_down", false, "");
    // This button is not added as a child here, so deleteAllChildren would miss it; the owning
    // pointer deletes it instead.
    ownedAddSubLayerButton.reset (addSubLayerButton);
    sxSetBoundsExpression (*addSubLayerButton, "parent.width - 150, -6, left + 35, top + 44");

    addLayerButton = makeButton ("addLayerButton", "tool_M_add", "tool_M_add_down", false,
                                 "Add a layer using one of the included layer styles");
    addAndMakeVisible (addLayerButton);
    sxSetBoundsExpression (*addLayerButton, "parent.width - 115, -6, left + 35, top + 44");

    removeButton =
        makeButton ("removeLayerButton", "tool_M_delete", "tool_M_delete_down", true, "Delete the selected layer");
    addAndMakeVisible (removeButton);
    sxSetBoundsExpression (*removeButton, "parent.width - 80, -6, left + 35, top + 44");

    duplicateButton = makeButton ("duplicateLayerButton", "tool_M_layer_duplicate", "tool_M_layer_duplicate_down", true,
                                  "Duplicate the chosen layer or reset layers to default");
    addAndMakeVisible (duplicateButton);
    sxSetBoundsExpression (*duplicateButton, "parent.width - 45, -6, left + 35, top + 44");

    // Has the same bounds as the scroller and is added before it, so it shows behind the rows.
    auto* listBackground = new SxColorComponent();
    listBackground->setName ("layerColorComponent");
    listBackground->color = opaqueGrey (77);
    listBackground->setOpaque (true);
    addAndMakeVisible (listBackground);
    sxSetBoundsExpression (*listBackground, "1, titleBar.bottom, parent.width-1, parent.height-1");

    rowContainer = new SxComponent ("layerContainer");
    rowContainer->setComponentID ("layerContainer");
    // The height is provisional; resized replaces it once the rows are known.
    rowContainer->setSize (getWidth(), 1000);

    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->horizontalDrag = false;
    scroller->setInterceptsMouseClicks (true, true);
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (rowContainer, true);
    addAndMakeVisible (scroller);
    sxSetBoundsExpression (*scroller, "1, titleBar.bottom, parent.width-1, parent.height-1");
    // Listening to nested children brings presses on rows and their parts to the mouse methods
    // here, with eventComponent naming the part that was hit.
    scroller->addMouseListener (this, true);
}

// Every call after the first replaces the rows completely, so a LayerItem pointer taken earlier
// must not be used afterwards.
void LayerController::updateFromModel()
{
    if (scroller == nullptr)
        buildInterface();
    rebuildItems();
}

void LayerController::rebuildItems()
{
    animator.cancelAllAnimations (false);
    // The shadow is a child of rowContainer and is deleted with the rows, so the pointer is only
    // cleared. pressedRow would dangle in the same way.
    dragShadow = nullptr;
    pressedRow = nullptr;
    if (rowContainer != nullptr)
        rowContainer->deleteAllChildren();
    rows.clear();
    if (layerManager == nullptr || scroller == nullptr)
        return;

    const auto layers = layerManager->getLayers();
    int y = 0;
    // Stops at index 1, leaving out layer 0. Four layers give the rows for layers 3, 2 and 1 from
    // top to bottom, named Layer2, Layer1 and Layer0.
    for (size_t index = layers.size(); index-- > 1;)
    {
        auto* row = layers[index]->createLayerItem();
        // A layer without a row is skipped; from there on, row index plus one no longer equals the
        // layer index.
        if (row == nullptr)
            continue;
        row->panel = this;
        row->setName ("Layer" + juce::String ((int) index - 1));
        rowContainer->addAndMakeVisible (row);
        row->setBounds ("0, " + juce::String (y) + ", left + parent.width, top + " +
                        juce::String (row->getRowHeight()));
        row->buildInterface();
        row->updateFromModel();
        rows.push_back (row);
        y += row->getRowHeight() + 1;
    }
    // The rows were made from top to bottom, but the rest of the class expects the lowest layer
    // first.
    std::reverse (rows.begin(), rows.end());

    // The container needs its final height before the view can scroll to the selected row.
    resized();
    enableRemoveButtonForSelection();

    if (layers.size() > 1)
        scrollToSelectedLayer();
    else
        scroller->setViewPosition (0, 0);
}

// Off only when every selected row has a fixed position. With no row selected it stays on, which
// also lets a selected sub-layer be removed.
void LayerController::enableRemoveButtonForSelection()
{
    if (removeButton == nullptr)
        return;
    bool anySelected = false, anyMovable = false;
    for (auto* row : rows)
        if (row->layer != nullptr && row->layer->isSelected())
        {
            anySelected = true;
            anyMovable = anyMovable || ! row->fixedPosition;
        }
    sxSetEnabled (*removeButton, ! anySelected || anyMovable);
}

// Also called directly after rows are added or removed, since the container's height depends on
// them and not just on the panel's size.
void LayerController::resized()
{
    SxColorComponent::resized();
    if (scroller == nullptr || rowContainer == nullptr)
        return;
    const int sum = summedRowHeight();
    // A short list stretches the container to the full viewport; a longer one gives it the summed
    // height, so that it scrolls.
    if (sum < scroller->getHeight())
        sxSetBoundsExpression (*rowContainer, "0, 0, left + parent.width, top + parent.height");
    else
    {
        // The expression from the other branch has to go, or it would compete with the size set
        // next.
        sxSetBoundsExpression (*rowContainer, {});
        rowContainer->setSize (scroller->getWidth(), sum);
    }
}

// Slides every row to its place and keeps its current opacity, so a new row from makeRow stays
// invisible while the others make room.
void LayerController::layoutItems()
{
    for (size_t i = rows.size(); i-- > 0;)
    {
        auto* row = rows[i];
        row->layoutSubLayerItems();
        // The empty expression replaces the one given at creation, leaving the position to the
        // animator.
        row->setBounds (juce::String());
        animateRowTo (row, topOf (i), row->getAlpha());
    }
    // Starts after the 150 ms slide has finished, and then fades in the new rows.
    startTimer (fadeInRowsTimer, 175);
}

void LayerController::scrollToSelectedLayer()
{
    if (scroller == nullptr)
        return;
    int centre = 0, height = 0;
    // With several rows selected, the one with the lowest index decides.
    for (auto* row : rows)
        if (row->layer != nullptr && row->layer->isSelected())
        {
            height = row->getHeight();
            centre = row->getY() + height / 2;
            break;
        }
    const auto visible = scroller->getViewArea();
    // Scrolls only when the row's centre is out of view. For a panel 400 high and a row of 40 at
    // 600, the centre is 620 and the view moves to 20 + 620 - 200 = 440.
    if (centre < visible.getY() || centre > visible.getY() + visible.getHeight())
        scroller->setViewPosition (0, height / 2 + centre - getHeight() / 2);
}

// Sub-layers are checked before their row, so a selected sub-layer wins over a selected parent.
// The search starts at the lowest row.
LayerItem* LayerController::getSelectedItem()
{
    for (auto* row : rows)
    {
        for (auto* sub : row->subLayerItems)
            if (sub->subLayer != nullptr && sub->subLayer->isSelected())
                return sub;
        if (row->layer != nullptr && row->layer->isSelected())
            return row;
    }
    return nullptr;
}

LayerItem* LayerController::findItemForLayer (Layer* layer)
{
    for (auto* row : rows)
        if (row->layer == layer)
            return row;
    return nullptr;
}

// Clears the selection for a null item, replaces it, or toggles the item when addToSelection is
// set. The manager changes first, because the rows read the selected state back from their layers
// when they are refreshed.
void LayerController::selectItem (LayerItem* item, bool addToSelection, bool keepScrollPosition)
{
    if (layerManager == nullptr)
        return;
    if (item == nullptr)
    {
        layerManager->selectLayer (nullptr, true);
        if (delegate != nullptr)
            delegate->layersChanged (nullptr);
        for (auto* row : rows)
            row->updateFromModel();
        // Clearing ends here: the delegate has been told, but the layer listeners are not called
        // and the view does not scroll.
        return;
    }
    auto* layer = item->layer;
    if (! addToSelection)
    {
        const auto selected = layerManager->getSelectedLayers();
        // Selecting the only selected layer again does nothing, so callers that need the listeners
        // told must do it themselves, as addLayerItem does.
        if (selected.size() == 1 && selected.front() == layer)
            return;
        layerManager->selectLayer (layer, true);
        if (delegate != nullptr)
            delegate->layersChanged (layer);
        for (auto* row : rows)
            row->updateFromModel();
        if (removeButton != nullptr)
            sxSetEnabled (*removeButton, ! item->fixedPosition);
    }
    else
    {
        if (layer->isSelected())
            layerManager->deselectLayers (layer, false);
        else
            layerManager->selectLayer (layer, false);
        const auto selected = layerManager->getSelectedLayers();
        // The delegate gets a layer only while exactly one is selected. Adding B to A sends null;
        // toggling A off then sends B.
        if (delegate != nullptr)
            delegate->layersChanged (selected.size() == 1 ? selected.front() : nullptr);
        for (auto* row : rows)
            row->updateFromModel();
    }
    for (auto* listener : listeners)
        listener->layerChanged (layer);
    if (! keepScrollPosition)
        scrollToSelectedLayer();
}

void LayerController::clearSelection()
{
    selectItemForLayer (nullptr, false);
}

// A null layer clears the selection whatever addToSelection says; a layer without a row is
// ignored.
void LayerController::selectItemForLayer (Layer* layer, bool addToSelection)
{
    if (layer == nullptr)
    {
        selectItem (nullptr, addToSelection, false);
        return;
    }
    if (auto* row = findItemForLayer (layer))
        selectItem (row, addToSelection, false);
}

// Adds the rows one by one and sends the delegate null for each, as no single layer is current.
// The listeners are called once, with the lowest row's layer.
void LayerController::selectAllItems()
{
    if (layerManager == nullptr)
        return;
    for (auto* row : rows)
    {
        layerManager->selectLayer (row->layer, false);
        if (delegate != nullptr)
            delegate->layersChanged (nullptr);
        row->updateFromModel();
    }
    if (! rows.empty())
        for (auto* listener : listeners)
            listener->layerChanged (rows.front()->layer);
}

// Makes the row and shows it in the container, but the caller must put it into rows and its layer
// into the manager. The layer must not be null.
LayerItem* LayerController::makeRow (Layer* layer)
{
    auto* row = layer->createLayerItem();
    if (row == nullptr)
        row = makeLayerRow (layer);
    row->panel = this;
    row->setName ("Layer" + juce::String ((int) rows.size() - 1));
    rowContainer->addAndMakeVisible (row);
    row->setBounds ("0, 1, left + parent.width, top + " + juce::String (row->getBaseHeight()));
    row->buildInterface();
    // Invisible until the fade-in timer started by layoutItems fires.
    row->setAlpha (0.0f);
    return row;
}

// With index -1 the row goes directly above the lowest selected row, or on top if none is
// selected. Any other index appends on top; its value is not used as a position. Returns null
// without adding the layer if something needed is absent.
LayerItem* LayerController::addLayerItem (Layer* layer, int index)
{
    if (layer == nullptr || layerManager == nullptr || rowContainer == nullptr)
        return nullptr;
    auto* row = makeRow (layer);
    if (index == -1)
    {
        layerManager->addLayer (layer);
        int selectedAt = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->layer != nullptr && rows[i]->layer->isSelected())
            {
                selectedAt = (int) i;
                break;
            }
        if (selectedAt >= 0)
        {
            // Starts at the selected row's position, so the new row slides out from there.
            row->setBounds ("0, " + juce::String (rows[(size_t) selectedAt]->getY()) + ", left + parent.width, top + " +
                            juce::String (row->getBaseHeight()));
            rows.insert (rows.begin() + selectedAt + 1, row);
        }
        else
            rows.push_back (row);
    }
    else
    {
        layerManager->appendLayer (layer);
        rows.push_back (row);
    }
    // Each row is brought to the front in turn from the highest index down, so lower rows end up
    // drawn over the ones above them.
    for (size_t i = rows.size(); i-- > 0;)
        rows[i]->toFront (false);

    layoutItems();
    selectItem (row, false, false);
    resized();
    // selectItem may have returned early because the layer was already the sole selection, so the
    // listeners are told here in any case.
    for (auto* listener : listeners)
        listener->layerChanged (layer);
    if (isFull() && addLayerButton != nullptr)
        sxSetEnabled (*addLayerButton, false);
    pushUndoState();
    return row;
}

void LayerController::updateAddLayerButton()
{
    if (maximumRowCount < 0 || addLayerButton == nullptr || duplicateButton == nullptr || removeButton == nullptr)
        return;
    sxSetEnabled (*addLayerButton, (int) rows.size() < maximumRowCount);
}

// Removes a sub-layer from its parent row, or a whole layer with its row. Both paths choose a new
// selection and then rebuild the list, so item and every other row pointer are invalid on return.
void LayerController::removeItem (LayerItem* item)
{
    if (item == nullptr || layerManager == nullptr)
        return;
    if (auto* sub = dynamic_cast<SubLayerItem*> (item))
    {
        auto* parentRow = sub->parentRow;
        if (parentRow == nullptr)
            return;
        auto& siblings = parentRow->subLayerItems;
        auto at = std::find (siblings.begin(), siblings.end(), sub);
        if (at == siblings.end())
            return;
        const auto position = (size_t) (at - siblings.begin());
        siblings.erase (at);
        if (! siblings.empty())
            selectItem (siblings[std::min (position, siblings.size() - 1)], false, false);
        else
            selectItem (parentRow, false, false);
        // Read before the row is deleted; the sub-layer itself is deleted only after its parent
        // has let go of it and its row is gone.
        auto* subLayer = sub->subLayer;
        parentRow->layer->removeSubLayer (subLayer);
        delete sub;
        // Nothing else holds a sub-layer taken out of its list; the undo snapshots keep its state.
        delete subLayer;
        layerManager->invalidateFrom (parentRow->layer, true);
    }
    else
    {
        const int index = indexIn (rows, item);
        if (index < 0)
            return;
        auto* layer = item->layer;
        // The layer gives up its interface while it is still in the manager and its row still
        // exists.
        layer->releaseUserInterface();
        layerManager->removeLayer (layer);
        delete item;
        // Erased by the index found earlier, because the pointer in the list already refers to a
        // deleted row.
        rows.erase (rows.begin() + index);
        if (! rows.empty())
            selectItem (rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, index - 1)], false, false);
        else
            selectItem (nullptr, false, false); // nothing is left to select; the delegate hears so
        layerManager->requestRender (nullptr);
    }
    updateFromModel();
    for (auto* listener : listeners)
        listener->layerChanged (nullptr);
}

void LayerController::removeItemAt (int index)
{
    if (index >= 0 && index < (int) rows.size())
        removeItem (rows[(size_t) index]);
}

void LayerController::removeItemForLayer (Layer* layer)
{
    if (layer == nullptr)
        return;
    if (auto* row = findItemForLayer (layer))
        removeItem (row);
}

// Finds the slot whose centre is nearest to the row's centre, walking from top to bottom. With
// three rows of 40 the slot centres are 21, 62 and 103; a row at 50 has its centre at 70 and gets
// index 1.
int LayerController::dropIndexFor (LayerItem* row)
{
    const int count = (int) rows.size();
    const int own = indexIn (rows, row);
    // Kept when no slot is nearer than the starting distance of 10000: the row's own index, or the
    // row count for a row not in the list.
    int result = own < 0 ? count : own;
    if (row == nullptr)
        return result;
    const int centre = row->getY() + row->getHeight() / 2;
    float best = 10000.0f;
    int s = 0;
    for (int i = count - 1; i >= 0; --i)
    {
        const int h = rows[(size_t) i]->getRowHeight();
        const int slotCentre = s + 1 + h / 2;
        const float distance = std::abs ((float) (centre - slotCentre));
        // The strict comparison gives a tie to the upper slot.
        if (distance < best)
        {
            best = distance;
            result = i;
        }
        s += h + 1;
    }
    return result;
}

// Removing first keeps a listener from being called twice; one added again moves to the end of the
// order. The panel does not own its listeners.
void LayerController::addLayerListener (LayerChangedDelegate* listener)
{
    removeLayerListener (listener);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    listeners.push_back (listener);
}

void LayerController::removeLayerListener (LayerChangedDelegate* listener)
{
    auto at = std::find (listeners.begin(), listeners.end(), listener);
    if (at != listeners.end())
        listeners.erase (at);
}

//==============================================================================
void LayerController::controlChanged (juce::Component* sender)
{
    // Without an image every button is ignored. The rest selects the action by the sender's name.
    if (sender == nullptr || ! hasImage())
        return;
    const auto name = sender->getName();
    if (name == "addLayerButton")
    {
        // A disabled button cannot be clicked; a click that reaches here some other way still
        // adds nothing past the limit.
        if (isFull() || delegate == nullptr)
            return;
        // Replaces the menu from an earlier click. The choice comes back through
        // popoverItemChosen, which recognises the menu by this name.
        addLayerMenu = std::make_unique<SxPopoverComboBox> ("addLayerButtonComboBox", 125, 500, true);
        addLayerMenu->callback = this;
        delegate->fillEffectMenu (addLayerMenu.get());
        addLayerMenu->showPopover (addLayerButton);
    }
    else if (name == "removeLayerButton")
    {
        // A selected sub-layer goes before any selected layer, and just the first one found is
        // removed.
        for (auto* row : rows)
            for (auto* sub : row->subLayerItems)
                if (sub->subLayer != nullptr && sub->subLayer->isSelected())
                {
                    removeItem (sub);
                    // The rows being looped over were rebuilt by removeItem, so the loops must not
                    // continue.
                    return;
                }
        // Collected first, because removal changes rows. Fixed-position rows are left out and so
        // stay.
        std::vector<LayerItem*> doomed;
        for (auto* row : rows)
            if (row->layer != nullptr && row->layer->isSelected() && ! row->fixedPosition)
                doomed.push_back (row);
        if (doomed.size() >= 2)
        {
            // Removed here rather than through removeItem, which rebuilds the list after each
            // removal and would leave the remaining pointers in doomed dangling.
            for (auto* row : doomed)
            {
                row->layer->releaseUserInterface();
                layerManager->removeLayer (row->layer);
                rows.erase (std::find (rows.begin(), rows.end(), row));
                delete row;
            }
            // The topmost remaining row becomes the selection.
            selectItem (rows.empty() ? nullptr : rows.back(), false, false);
            layerManager->requestRender (nullptr);
            updateFromModel();
            for (auto* listener : listeners)
                listener->layerChanged (nullptr);
        }
        else if (doomed.size() == 1)
            removeItem (doomed.front());
        resized();
        // Room has been made under the limit, so adding is allowed again.
        if (maximumRowCount >= 0 && (int) rows.size() < maximumRowCount && addLayerButton != nullptr)
            sxSetEnabled (*addLayerButton, true);
        pushUndoState();
    }
    else if (name == "duplicateLayerButton")
    {
        duplicateMenu = std::make_unique<SxPopoverComboBox> ("duplicateLayerPopoverBox", 150, 150, false);
        duplicateMenu->callback = this;
        // popoverItemChosen acts on positions: 0 duplicates, 1 resets, 2 saves a preset, 3 stores
        // the defaults. The optional entry must stay last so that the others keep their numbers.
        duplicateMenu->addItem ("Duplicate Layer");
        duplicateMenu->addItem ("Reset Layers");
        duplicateMenu->addItem ("Save Layer Preset");
        if (EffectHost::getInstance().offersDefaultLayerSettings())
            duplicateMenu->addItem ("Save Layers as Defaults");
        bool anyMovable = false;
        for (auto* row : rows)
            anyMovable = anyMovable || (row->layer->isSelected() && ! row->fixedPosition);
        // The entries are found by their text, so these strings must match the ones added above.
        duplicateMenu->setItemEnabled ("Duplicate Layer", anyMovable && ! isFull());
        duplicateMenu->setItemEnabled ("Save Layer Preset", anyMovable);
        duplicateMenu->showPopover (duplicateButton);
    }
    else if (name == "addSubLayerButton")
        showSubLayerMenu();
    else if (name.startsWith ("gSubLayerEffectRegistry"))
        subLayerEntryChosen (name.fromFirstOccurrenceOf ("gSubLayerEffectRegistry", false, false).getIntValue());
}

// index is the position of the entry in the menu, so its meaning depends on which menu sent it.
void LayerController::popoverItemChosen (SxPopoverComboBox* menu, int index)
{
    if (menu == nullptr)
        return;
    const auto name = menu->getName();
    if (name == "addLayerButtonComboBox")
    {
        // Despite its name, this call carries the choice from the add-layer menu; the delegate
        // filled that menu and knows what its positions stand for.
        if (delegate != nullptr)
            delegate->addSubLayer (menu, index);
    }
    else if (name == "duplicateLayerPopoverBox")
    {
        if (index == 0)
            duplicateSelectedLayers();
        else if (index == 1)
        {
            if (askToResetLayers())
                EffectHost::getInstance().resetLayersToDefaults();
        }
        else if (index == 2)
        {
            if (delegate != nullptr)
                delegate->saveSelectedLayersAsPreset();
        }
        else if (index == 3)
            EffectHost::getInstance().storeLayersAsDefaults();
    }
}

bool LayerController::askToResetLayers()
{
    // With no callback given, JUCE runs the box modally where modal loops are permitted and
    // returns true for OK.
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Layers?",
                                                    "This will clear your layers and set them to the defaults", nullptr,
                                                    nullptr);
}

namespace
{
// Makes a new layer of the same kind with the original's settings, owner and manager. It is not
// yet in the manager's list, so the caller has to insert it. Null when no instance could be made.
Layer* copyOf (Layer* layer)
{
    auto* copy = layer->createInstance();
    if (copy == nullptr)
        return nullptr;
    copy->copyFrom (layer);
    copy->owner = layer->owner;
    copy->manager = layer->manager;
    copy->name = copy->getDisplayName() + " copy";
    return copy;
}
} // namespace

// A single selection puts its copy directly above the original. Several selected layers are copied
// one by one through addLayerItem, until the limit is reached.
void LayerController::duplicateSelectedLayers()
{
    if (layerManager == nullptr || rowContainer == nullptr)
        return;
    const auto selected = layerManager->getSelectedLayers();
    if (selected.size() <= 1)
    {
        auto* item = getSelectedItem();
        // Fixed-position items cannot be duplicated.
        if (item == nullptr || item->fixedPosition)
            return;
        if (! isFull())
        {
            int i = -1;
            for (size_t k = 0; k < rows.size(); ++k)
                if (rows[k]->layer != nullptr && rows[k]->layer->isSelected())
                {
                    i = (int) k;
                    break;
                }
            if (i >= 0)
                if (auto* copy = copyOf (rows[(size_t) i]->layer))
                {
                    // Row i belongs to manager index i + 1, as layer 0 has no row. For row 1 the
                    // original is layer 2, and the copy becomes row 2.
                    layerManager->insertLayerAfterIndex (copy, i + 1);
                    auto* row = makeRow (copy);
                    rows.insert (rows.begin() + i + 1, row);
                    for (size_t k = rows.size(); k-- > 0;)
                        rows[k]->toFront (false);
                    layoutItems();
                    selectItem (row, false, false);
                    resized();
                    copy->invalidateAndRender (nullptr);
                }
        }
    }
    else
    {
        // Listed up front, since adding copies changes both rows and the selection. addLayerItem
        // keeps the existing rows, so these pointers stay valid.
        std::vector<LayerItem*> originals;
        for (auto* row : rows)
            if (row->layer != nullptr && row->layer->isSelected() && ! row->fixedPosition)
                originals.push_back (row);
        // addLayerItem inserts above the lowest selected row. With the originals deselected the
        // first copy goes on top if nothing else is selected; it then becomes the selection, and
        // the next copy lands above it, keeping the original order.
        for (auto* row : originals)
            layerManager->deselectLayers (row->layer, false);
        for (auto* row : originals)
        {
            if (isFull())
                break; // the copies stop at the limit, as a single duplicate does
            if (auto* copy = copyOf (row->layer))
                addLayerItem (copy, -1);
        }
        // originals runs from low to high, so its first entry is the lowest layer that was copied.
        if (! originals.empty())
            layerManager->invalidateAbove (originals.front()->layer, true);
        layoutItems();
        resized();
    }
    if (isFull() && addLayerButton != nullptr)
        sxSetEnabled (*addLayerButton, false);
    pushUndoState();
    focusDocument();
}

//==============================================================================
void LayerController::showSubLayerMenu()
{
    // Each prototype's position becomes part of its entry's name; controlChanged reads the number
    // back, so gSubLayerEffectRegistry2 chooses prototype 2.
    const auto prototypes = EffectRegistry::getSubLayerPrototypes();
    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
    // An open call-out blocks a second one.
    if (parent == nullptr || subLayerCallOut != nullptr || addSubLayerButton == nullptr)
        return;
    const int count = (int) prototypes.size();
    auto menu = std::make_unique<SxComponent> (juce::String());
    menu->setSize (150, std::max (35 * count, 50));
    const auto separator = sxUiImage ("breaker-bar_share");
    int y = 0;
    for (int j = 0; j < count; ++j)
    {
        auto* entry = new SxImageButton ("gSubLayerEffectRegistry" + juce::String (j));
        const auto image = sxUiImage ("ShareTableButton_Down");
        entry->setImages (false, true, false, image, 0.0f, {}, image, 0.9f, {}, image, 1.0f, {});
        entry->setBounds (0, y, menu->getWidth(), 32);
        entry->addListener (this);
        menu->addAndMakeVisible (entry);
        auto* label =
            new juce::Label ("gSubLayerEffectRegistryLabel" + juce::String (j), prototypes[(size_t) j]->getTypeName());
        label->setFont (juce::Font (14.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::centred);
        // Clicks have to pass through the label to reach the entry, which is the one with the
        // listener.
        label->setInterceptsMouseClicks (false, false);
        entry->addAndMakeVisible (label);
        sxSetBoundsExpression (*label, "0, 0, left + parent.width, top + parent.height");
        auto* bar = new SxImageComponent ({});
        bar->setImage (separator);
        bar->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        bar->setInterceptsMouseClicks (false, false);
        bar->setBounds (3, y + 32 + 5, menu->getWidth(), separator.getHeight() / 2);
        menu->addAndMakeVisible (bar);
        y += 37;
    }
    // The call-out receives a plain pointer to this content, so the member keeps it alive while
    // the call-out is shown.
    subLayerMenu = std::move (menu);
    // The button's bounds are relative to its parent. buildInterface gives it none, so the panel
    // itself stands in unless it has been placed elsewhere.
    const auto target = parent->getLocalArea (
        addSubLayerButton->getParentComponent() != nullptr ? addSubLayerButton->getParentComponent() : this,
        addSubLayerButton->getBounds());
    subLayerCallOut = new SxCallOutBox (subLayerMenu.get(), target, parent, false);
    subLayerCallOut->ownerCallback = this;
    host->showModalPopup (subLayerCallOut, 0);
    resized();
}

void LayerController::subLayerEntryChosen (int index)
{
    if (subLayerCallOut != nullptr)
    {
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (subLayerCallOut);
        // The call-out is still running the click that brought us here; delete it afterwards.
        juce::Component::SafePointer<juce::Component> doomed (subLayerCallOut);
        subLayerCallOut = nullptr;
        // The safe pointer turns null if the call-out is deleted in the meantime, and the delete
        // then does nothing.
        juce::MessageManager::callAsync ([doomed] { delete doomed.getComponent(); });
    }
    const auto prototypes = EffectRegistry::getSubLayerPrototypes();
    // index must refer to the same prototype list the menu was built from; anything outside it is
    // ignored.
    if (rows.empty() || index < 0 || index >= (int) prototypes.size())
        return;
    auto* made = prototypes[(size_t) index]->createInstance();
    auto* subLayer = dynamic_cast<SubLayer*> (made);
    // An instance of another type cannot go into a row, so it is deleted here.
    if (subLayer == nullptr)
    {
        delete made;
        return;
    }
    // The lowest row that is selected or holds a selected sub-layer receives the new one.
    LayerItem* target = nullptr;
    for (auto* row : rows)
        if ((row->layer != nullptr && row->layer->isSelected()) || row->hasSelectedSubLayer())
        {
            target = row;
            break;
        }
    if (target == nullptr)
    {
        // Nothing has taken the new instance yet, so it must be deleted before leaving.
        delete made;
        return;
    }
    auto* subRow = target->addSubLayerItem (subLayer, -1);
    selectItem (subRow, false, false);
    subLayer->subLayerChanged();
    resized();
    pushUndoState();
}

//==============================================================================
void LayerController::deleteDragShadow()
{
    if (dragShadow != nullptr)
    {
        delete dragShadow;
        dragShadow = nullptr;
    }
}

void LayerController::mouseDown (const juce::MouseEvent& e)
{
    deleteDragShadow();
    if (! hasImage())
        return;
    // Starts the record of the lowest index this drag changes; left at noChange, it makes mouseUp
    // skip the re-render.
    lowestChangedIndex = noChange;

    // The press may hit a row, its centre item or a child of either, so both the component and its
    // parent are tried. The row stays null if none of them match.
    LayerItem* row = nullptr;
    auto* component = e.eventComponent;
    auto* parent = component != nullptr ? component->getParentComponent() : nullptr;
    if (auto* centre = dynamic_cast<LayerCenterItem*> (parent))
        row = centre->ownerRow;
    else if (auto* centreSelf = dynamic_cast<LayerCenterItem*> (component))
        row = centreSelf->ownerRow;
    else if (auto* parentRow = dynamic_cast<LayerItem*> (parent))
        row = parentRow;
    else
        row = dynamic_cast<LayerItem*> (component);

    dragRunning = false;
    // A fixed-position row cannot be pressed for a drag, and without a pressed row mouseDrag does
    // nothing.
    if (row != nullptr && ! row->fixedPosition && rowContainer != nullptr)
    {
        pressedRow = row;
        row->dragging = false;
        dragArmed = false;
        // Measured in the container, the same coordinates mouseDrag uses, so the difference
        // between them is the distance the row moves.
        lastPointerY = e.getEventRelativeTo (rowContainer).getPosition().y;
        // Holding for 400 ms arms reordering; a drag before that scrolls the list.
        startTimer (armDragTimer, 400);
        if (scroller != nullptr)
            scroller->mouseDown (e.getEventRelativeTo (scroller));
    }
    else
        pressedRow = nullptr;
}

void LayerController::mouseDrag (const juce::MouseEvent& e)
{
    if (! hasImage() || rowContainer == nullptr || scroller == nullptr)
        return;
    const auto p = e.getEventRelativeTo (rowContainer).getPosition();

    bool justArmed = false;
    // A pointer in this strip of the container arms reordering at once, without the wait.
    if (! dragRunning && ! dragArmed && p.x >= 88 && p.x <= 163 && p.y >= 2 && p.y <= 10)
        dragArmed = justArmed = true;

    if (pressedRow == nullptr ||
        ! (e.getDistanceFromDragStart() > SxScroller::dragThreshold || dragRunning || justArmed))
        return;

    // Restarting the timer on each move delays arming while the pointer keeps scrolling; it has to
    // rest for 400 ms first.
    startTimer (armDragTimer, 400);

    // A press on a sub-layer row only ever scrolls: top-level rows are what a drag reorders.
    if (! dragArmed || dynamic_cast<SubLayerItem*> (pressedRow) != nullptr)
    {
        pressedRow->dragging = true;
        scroller->mouseDrag (e.getEventRelativeTo (scroller));
        return;
    }

    // An unselected row is dragged alone; a selected one takes every selected row along. They are
    // listed from top to bottom, so back() is the lowest.
    std::vector<LayerItem*> dragged;
    if (pressedRow->layer == nullptr || ! pressedRow->layer->isSelected())
        dragged.push_back (pressedRow);
    else
        for (size_t i = rows.size(); i-- > 0;)
            if (rows[i]->layer != nullptr && rows[i]->layer->isSelected())
                dragged.push_back (rows[i]);
    for (auto* row : dragged)
        row->dragging = true;

    // Created on the first step of a drag. It is 15 pixels taller than the row, and the shade
    // fills that extra strip below it.
    if (dragShadow == nullptr)
    {
        dragShadow = new SxComponent (juce::String());
        dragShadow->setInterceptsMouseClicks (false, false);
        dragShadow->setSize (pressedRow->getWidth(), pressedRow->getHeight() + 15);
        auto* shade = new juce::ImageComponent();
        shade->setComponentID ("topBarShadow");
        shade->setImage (sxUiImage ("bar_top-shadow"), juce::RectanglePlacement::stretchToFit);
        dragShadow->addAndMakeVisible (shade);
        sxSetBoundsExpression (*shade, "0, parent.height - 15, left + parent.width, top + 15");
        rowContainer->addAndMakeVisible (dragShadow);
    }
    dragRunning = true;

    // Worked out from where the row stands before this event moves it; the branch for several rows
    // computes it again from the lowest dragged row.
    int d = dropIndexFor (pressedRow);
    const float dy = (float) (p.y - lastPointerY);

    if (dragged.size() == 1)
    {
        pressedRow->setBounds (juce::String());
        pressedRow->setTopLeftPosition (pressedRow->getX(), (int) ((float) pressedRow->getY() + dy));
        // The shadow comes forward first and the row after it, so the row covers the shadow.
        dragShadow->toFront (false);
        pressedRow->toFront (false);
        dragShadow->setTopLeftPosition (pressedRow->getPosition());
        const int index = indexIn (rows, pressedRow);
        // Both ends of the move count: going from index 3 to 1 records 1, and so does going from 1
        // to 3.
        if (index >= 0 && index != d)
            lowestChangedIndex = std::min ({ lowestChangedIndex, index, d });
    }
    else
    {
        if (dragBlock == nullptr)
        {
            const int n = (int) dragged.size();
            const int h = dragged.front()->getHeight();
            dragBlock = std::make_unique<SxComponent> ("layerDragComponent");
            dragBlock->setInterceptsMouseClicks (false, false);
            dragBlock->setBounds (0, 0, pressedRow->getWidth(), n * h + n);
        }
        for (auto* row : dragged)
            row->toFront (false);
        pressedRow->setBounds (juce::String());
        pressedRow->setTopLeftPosition (pressedRow->getX(), (int) ((float) pressedRow->getY() + dy));
        dragShadow->toFront (false);
        dragShadow->setTopLeftPosition (pressedRow->getPosition());
        auto* lowest = dragged.back();
        d = dropIndexFor (lowest);
        const int index = indexIn (rows, lowest);
        if (index >= 0 && index != d)
            lowestChangedIndex = std::min ({ lowestChangedIndex, index, d });
    }

    lastPointerY = p.y;
    applyDragStep (d, dragged, pressedRow);

    const auto inScroller = e.getEventRelativeTo (scroller).getPosition();
    // Near the scroller's edge the drag events repeat every 50 ms, so scrolling goes on while the
    // pointer is held still.
    if (scroller->autoScroll (inScroller.x, inScroller.y, 15, 30))
        beginDragAutoRepeat (50);
}

// Carries out one step of the drag in rows and the manager and moves the displaced rows. A single
// row goes to index d; several are placed by reorderDraggedItems, which works from the selection
// instead of d.
void LayerController::applyDragStep (int d, const std::vector<LayerItem*>& dragged, LayerItem* pressed)
{
    if (layerManager == nullptr || dragged.empty())
        return;
    if (dragged.size() == 1)
    {
        auto* q = dragged.front();
        const int c = indexIn (rows, q);
        if (c < 0 || c == d || d < 0 || d >= (int) rows.size())
            return;
        // Taken out and put back, the row ends at index d: with A B C D, moving A from 0 to 2
        // gives B C A D.
        rows.erase (rows.begin() + c);
        rows.insert (rows.begin() + d, q);
        layerManager->detachLayer (q->layer);
        // After the insertion, the row at d + 1 is the one directly above; the manager gets the
        // layer in front of that row's layer, or at the end when there is none.
        if (d < (int) rows.size() - 1)
            layerManager->insertLayerBefore (q->layer, rows[(size_t) d + 1]->layer);
        else
            layerManager->appendLayer (q->layer);
        int y = 0;
        for (size_t i = rows.size(); i-- > 0;)
        {
            auto* row = rows[i];
            // The dragged row follows the pointer and is not animated, but its height still counts
            // in y, which leaves a gap where it will drop.
            if (row != q)
            {
                row->setBounds (juce::String());
                animateRowTo (row, y, 1.0f);
            }
            y += row->getRowHeight() + 1;
        }
        return;
    }

    for (auto* row : rows)
        row->setComponentID ({});
    // The other selected rows are positioned relative to this ID, so it is cleared from all rows
    // first and then belongs to the pressed one alone.
    pressed->setComponentID ("draggingLayer");
    // Kept for comparison: reorderDraggedItems only permutes the list, so both versions have the
    // same length.
    const auto before = rows;
    reorderDraggedItems (dragged, pressed);
    // Rows the block pushed aside changed place too; the re-render must start below them.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] != before[i])
        {
            lowestChangedIndex = std::min (lowestChangedIndex, (int) i);
            break;
        }

    const int pressedHeight = pressed->getHeight();
    // Distance of the topmost selected row above the pressed one. With two such rows of 40 it
    // starts at 82 and falls to 41 for the next.
    int offset = (int) selectedItemsAboveDragged (pressed).size() * (pressedHeight + 1);
    int y = 0;
    bool pastPressed = false;
    int belowSum = 0;
    for (size_t i = rows.size(); i-- > 0;)
    {
        auto* row = rows[i];
        const bool selected = row->layer != nullptr && row->layer->isSelected();
        const int h = row->getHeight();
        if (row == pressed)
            pastPressed = true;
        else if (! selected)
        {
            row->setBounds (juce::String());
            animateRowTo (row, y, 1.0f);
        }
        else if (! pastPressed)
        {
            row->setBounds ("0, draggingLayer.top - " + juce::String (offset) + ", left + " +
                            juce::String (row->getWidth()) + ", top + " + juce::String (h));
            offset -= h + 1;
        }
        else
        {
            // Grows with each selected row below the pressed one: 41, then 82 for rows of 40.
            belowSum += h + 1;
            row->setBounds ("0, draggingLayer.top + " + juce::String (belowSum) + ", left + " +
                            juce::String (row->getWidth()) + ", top + " + juce::String (h));
        }
        y += row->getRowHeight() + 1;
    }
}

// Ordered from the top of the list down to the pressed row.
std::vector<LayerItem*> LayerController::selectedItemsAboveDragged (LayerItem* pressed)
{
    std::vector<LayerItem*> result;
    const int at = indexIn (rows, pressed);
    for (int i = (int) rows.size() - 1; i > at; --i)
        if (rows[(size_t) i]->layer != nullptr && rows[(size_t) i]->layer->isSelected())
            result.push_back (rows[(size_t) i]);
    return result;
}

// Ordered from the pressed row downwards, nearest first.
std::vector<LayerItem*> LayerController::selectedItemsBelowDragged (LayerItem* pressed)
{
    std::vector<LayerItem*> result;
    const int at = indexIn (rows, pressed);
    for (int i = at - 1; i >= 0; --i)
        if (rows[(size_t) i]->layer != nullptr && rows[(size_t) i]->layer->isSelected())
            result.push_back (rows[(size_t) i]);
    return result;
}

// Gathers the selected rows into one block and places it among the unselected ones by the block's
// position on screen. The order within each group stays the same.
void LayerController::reorderDraggedItems (const std::vector<LayerItem*>&, LayerItem* pressed)
{
    if (layerManager == nullptr || pressed == nullptr)
        return;
    std::vector<LayerItem*> selected, unselected;
    for (size_t i = rows.size(); i-- > 0;)
        (rows[i]->layer != nullptr && rows[i]->layer->isSelected() ? selected : unselected).push_back (rows[i]);
    const auto above = selectedItemsAboveDragged (pressed);
    const int h = pressed->getRowHeight();
    // The block starts above the pressed row by the height of the selected rows there. With rows
    // of 40, the pressed one at 130 and one above, the top is 90.
    const int blockTop =
        above.empty() ? pressed->getY() : pressed->getY() - (int) above.size() * above.front()->getRowHeight();
    // The number of unselected rows to leave above the block: a top of 90 gives (20 + 90) / 40 =
    // 2.75, so 2.
    const int target = h > 0 ? (int) ((double) (h / 2 + blockTop) / (double) h) : 0;

    std::vector<LayerItem*> order;
    // A block dragged past the top goes first, and one dragged past the end goes last.
    const size_t first = target <= 0 ? 0 : std::min ((size_t) target, unselected.size());
    order.insert (order.end(), unselected.begin(), unselected.begin() + (std::ptrdiff_t) first);
    order.insert (order.end(), selected.begin(), selected.end());
    order.insert (order.end(), unselected.begin() + (std::ptrdiff_t) first, unselected.end());

    // order runs from top to bottom, rows from the lowest up, hence the reversed copy.
    rows.assign (order.rbegin(), order.rend());
    // The same layers are appended again right away, so this must empty the list without deleting
    // them.
    layerManager->clearLayers (false, false);
    for (auto* row : rows)
        layerManager->appendLayer (row->layer);
}

// Ends the press: removes the drag helpers, gives the scroller its release, and after a reordering
// drag settles the final order and schedules the re-render.
void LayerController::mouseUp (const juce::MouseEvent& e)
{
    dragBlock.reset();
    deleteDragShadow();
    if (scroller == nullptr || ! hasImage())
        return;
    for (auto* row : rows)
        row->dragging = false;
    scroller->mouseUp (e.getEventRelativeTo (scroller));

    // A press that merely scrolled never sets dragRunning, so the order and the undo state are
    // left alone.
    if (dragRunning && pressedRow != nullptr && layerManager != nullptr)
    {
        // Rebuilds the manager's list from rows, so that both agree whatever the single steps did.
        layerManager->clearLayers (false, false);
        for (auto* row : rows)
            layerManager->appendLayer (row->layer);
        // The fixed-position layer has to be the first effect layer. If the drag put something
        // below it, the manager moves it back down and its row returns to index 0.
        auto* fixed = layerManager->findFixedPositionLayer();
        if (fixed != nullptr && fixed != layerManager->getFirstEffectLayer())
        {
            layerManager->moveFixedPositionLayerDown();
            lowestChangedIndex = 1;
            if (auto* fixedRow = findItemForLayer (fixed))
            {
                rows.erase (std::find (rows.begin(), rows.end(), fixedRow));
                rows.insert (rows.begin(), fixedRow);
            }
        }
        // The wait lets the 150 ms slide finish before rendering begins.
        if (lowestChangedIndex < noChange)
            startTimer (renderAfterDragTimer, 160);
        auto* component = e.eventComponent;
        if (auto* subRow =
                dynamic_cast<SubLayerItem*> (component != nullptr ? component->getParentComponent() : nullptr))
        {
            if (subRow->parentRow == nullptr)
                return;
            subRow->parentRow->layoutSubLayerItems();
        }
        else
            layoutItems();
    }

    auto* component = e.eventComponent;
    // A release on an image inside a sub-layer row is passed on to that row, in its own
    // coordinates.
    if (dynamic_cast<juce::ImageComponent*> (component) != nullptr)
        if (auto* subRow = dynamic_cast<SubLayerItem*> (component->getParentComponent()))
            subRow->mouseUp (e.getEventRelativeTo (subRow));
}

void LayerController::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so this makes each one fire once.
    stopTimer (timerId);
    switch (timerId)
    {
    case armDragTimer:
        dragArmed = true;
        break;
    case fadeInRowsTimer:
        for (auto* row : rows)
            animator.fadeIn (row, 150);
        break;
    case renderAfterDragTimer:
        if (layerManager == nullptr)
            break;
        // Starts at the lowest changed layer when its index is usable; for index 0 or one outside
        // the list, everything is marked dirty instead.
        if (lowestChangedIndex != 0 && lowestChangedIndex > 0 && lowestChangedIndex < (int) rows.size())
            layerManager->invalidateFrom (rows[(size_t) lowestChangedIndex]->layer, true);
        else
        {
            layerManager->markAllDirty();
            layerManager->requestRender (nullptr);
        }
        // Saved here rather than at each step, so the whole drag becomes one undo state.
        pushUndoState();
        break;
    default:
        break;
    }
}
