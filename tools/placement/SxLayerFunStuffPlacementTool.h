#pragma once
#include "effects/LayerChangedDelegate.h"
#include "tools/placement/SxFunStuffPlacementTool.h"
#include <vector>

class Layer;
class LayerManager;

// What the layer tool asks of the layer panel, which keeps the layer selection. The panel lives
// above this library, so its owner hands the tool a link to it.
class SxLayerSelectionPanel
{
public:
    // Null clears the selection. Without extend the layer becomes the one selected; with extend
    // its selection flips and the others keep theirs.
    virtual void selectLayer (Layer* layer, bool extend) = 0;
    // Takes the layer's row and the layer out of the stack.
    virtual void removeLayer (Layer* layer) = 0;
    // What the panel's own remove button does to the selected layers.
    virtual void removeSelectedLayers() = 0;
    virtual void addLayerListener (LayerChangedDelegate* listener) = 0;
    virtual void removeLayerListener (LayerChangedDelegate* listener) = 0;

protected:
    ~SxLayerSelectionPanel() = default;
};

// The fun-stuff tool for documents whose placed pictures and bubbles live in layers: every layer
// above the base layer that is an SxFunStuffPlacementToolCallback shows its items, and the tool
// edits the items of all of them at once. An item is selected when its layer is selected in the
// layer panel, so picking an item picks its layer and closing an item removes its layer. Two or
// more selected items are moved, turned and scaled together through the group frame; items
// keep their order (no raising or lowering).
//
// The tool holds no items: it re-reads the layers' lists on every event, and finds nothing while
// it has no layer panel.
class SxLayerFunStuffPlacementTool : public SxFunStuffPlacementTool, public LayerChangedDelegate
{
public:
    static constexpr int modeLockButton = 103;
    static constexpr int modeResetButton = 104;
    // How far (image pixels) a Shift-move runs free before it locks to one axis.
    static constexpr float axisLockDistance = 10.0f;

    SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                  const juce::Image& down);
    ~SxLayerFunStuffPlacementTool() override;

    // The layers that hold the items and the panel that keeps their selection; the tool follows
    // the panel's changes until it is given another panel or is deleted.
    void setLayers (LayerManager* manager, SxLayerSelectionPanel* panel);

    void setActive (bool on) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& area) override;
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool keyDown) override;
    void toolMouseEnter (const juce::MouseEvent&) override { repaintView(); }
    void toolMouseExit (const juce::MouseEvent&) override { repaintView(); }
    void timerCallback (int timerId) override;

    void press (const SxPlacementPointer& pointer) override;
    void drag (const SxPlacementPointer& pointer) override;
    void release (const SxPlacementPointer& pointer) override;
    void hover (const SxPlacementPointer& pointer) override;
    bool hitTest (const SxPoint& p) override;
    void bringToFront() override {}
    void sendToBack() override {}

    void layerChanged (Layer* layer) override;
    void buttonClicked (juce::Button* button) override;

    // View point of an item's button: 0 close, 1 edit or lock, 2 clone, 4 reset. The buttons of
    // the top edge sit inside the item, distance d below the edge's middle (towards the item's own
    // bottom), spread along the edge; reset sits on the middle of the bottom edge.
    SxPoint getLayerItemButtonPosition (SxFunItem* item, float distance, int buttonType);
    // Whether the item's top edge is long enough on screen for all of its buttons.
    bool isLargeEnoughForButtons (SxFunItem* item);

    // Every item of every item layer above the base layer, bottom layer first, each layer's list
    // in its order; empty without a layer panel.
    std::vector<SxFunItem*> getAllItems();
    std::vector<SxFunItem*> getSelectedItems();
    Layer* getItemLayer (SxFunItem* item);
    Layer* findItemLayer (SxFunItem* item) { return getItemLayer (item); }
    SxFunStuffPlacementToolCallback* getItemCallback (SxFunItem* item);
    bool isItemSelected (SxFunItem* item);
    // Union of the items' integer bounds; (0, 0, 0, 0) for none.
    FloatBox unionOfBounds (std::vector<SxFunItem*> items);

    // Selects the item's layer in the panel (null clears the selection) and rebuilds the group
    // frame. With extend a selected layer is deselected; without it a selected layer stays as it is.
    void selectItemLayer (SxFunItem* item, bool extend);
    void removeSelectedLayers();
    void resetSelectedItems();
    // Reports the selected items to their layers with their placements at the last press.
    void commitDragEdit (bool final);
    // Reports the items of the arrow-key burst with their placements at its start.
    void commitNudge (bool final);
    void notifySingleSelection();
    void drawItemFrame (juce::Graphics& g, const FloatBox& area, SxPlacement* placement, bool withHandles,
                        bool withEdgeHandles, bool locked, float alpha);

    SxFunItem* activeItem = nullptr; // not owned
    LayerManager* layerManager = nullptr;
    SxLayerSelectionPanel* layerController = nullptr;
    bool showAllFrames = false;
    bool highlightHovered = true;
    SxFunItem* hoveredLayerItem = nullptr; // not owned
    bool paintWhileBusy = true;
    // True reports every move step and arrow-key step to the layers at once.
    bool notifyOwnersWhileDragging = false;
    std::vector<SxPlacement> dragStartPlacements;
    bool nudgeRunning = false;
    int nudgePresses = 0;
    std::vector<SxPlacement> nudgeStartPlacements;
    std::vector<SxFunItem*> nudgedItems;
    int axisLock = 0; // 0 none, 1 horizontal, 2 vertical
    bool twoFingerGesture = false;
    // The pointer in image pixels (during a single-item move: the grip offset from the centre)
    // and the press point in image pixels.
    SxPoint pointerImage, pressImage;

private:
    void rebuildGroupFrame();
    // The option panel shows only for one selected item, and the application's tool strip, when it
    // shows the layer tools, offers them and their panel for one selected item only.
    void showOptionsForSelection();
    void renderOrRepaint (const FloatBox& box);
    void renderDisplayedImage (bool flag);
    float itemMargin (const std::vector<SxFunItem*>& items) const;
    void pressSingle (SxFunItem* item, const SxPoint& p, bool& pick);
    void pressGroup (const SxPoint& p, bool& pick);
    void decideAxisLock (float dx, float dy, bool shift);
    void pushUndoState();

    SxPoint pressView;
    bool movedSincePress = false;
};
