#pragma once
#include "effects/LayerChangedDelegate.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxSmallComponents.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class Layer;
class LayerItem;
class LayerManager;
class SxCallOutBox;
class SxScroller;

// What the layer panel asks of the document that owns the layers (the main component).
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;
    virtual bool canAddLayer() { return false; }
    // A new layer made from the prototype, not yet in the stack.
    virtual Layer* createLayer (Layer* prototype) = 0;
    // The single selected layer after a selection change, or null (none or several).
    virtual void layersChanged (Layer* selected) = 0;
    // Adds one entry per effect type to the add-layer menu.
    virtual void fillEffectMenu (SxPopoverComboBox* menu) = 0;
    // Entry index of the add-layer menu was chosen.
    virtual void addSubLayer (SxPopoverComboBox* menu, int index) = 0;
    virtual void saveSelectedLayersAsPreset() = 0;
};

// The "LAYERS" panel: a title bar with add, delete and duplicate buttons over a scrolling list of
// one row per layer of the stack, the top of the stack at the top. The rows and the stack stay in
// the same order; rows are views of the layers' selected, visible and expanded flags. Rows are
// reordered by dragging them (a press that rests 400 ms, or starts on the row's grip area, arms
// the drag; a quicker move scrolls the list).
class LayerController : public SxColorComponent,
                        public juce::Button::Listener,
                        public SxControlChangedCallback,
                        public juce::MultiTimer,
                        public SxPopoverComboBoxCallback
{
public:
    enum TimerIds
    {
        armDragTimer = 100,
        fadeInRowsTimer = 150,
        renderAfterDragTimer = 1000
    };
    // No row changed place during a press.
    static constexpr int noChange = 1000;

    LayerController();

    // A layer's row as the panel shows it (an always-rendered layer's without its visibility
    // button). The composition root makes it the layers' row maker, so that a layer can make its
    // row before any panel exists.
    static LayerItem* makeLayerRow (Layer* layer);
    ~LayerController() override;

    virtual LayerItem* getSelectedItem();
    virtual LayerItem* addLayerItem (Layer* layer, int index);
    virtual void selectAllItems();
    virtual void clearSelection();
    virtual void selectItemForLayer (Layer* layer, bool addToSelection);
    virtual void selectItem (LayerItem* item, bool addToSelection, bool keepScrollPosition);
    virtual void removeItem (LayerItem* item);
    virtual void removeItemAt (int index);
    virtual void removeItemForLayer (Layer* layer);
    virtual void layoutItems();
    virtual LayerItem* findItemForLayer (Layer* layer);
    virtual void updateAddLayerButton();
    // The row slot whose centre lies nearest to the row's vertical centre.
    virtual int dropIndexFor (LayerItem* row);
    virtual void addLayerListener (LayerChangedDelegate* listener);
    virtual void removeLayerListener (LayerChangedDelegate* listener);
    virtual void scrollToSelectedLayer();
    virtual void rebuildItems();
    virtual void buildInterface();

    // Drag reordering.
    std::vector<LayerItem*> selectedItemsAboveDragged (LayerItem* pressed);
    std::vector<LayerItem*> selectedItemsBelowDragged (LayerItem* pressed);
    void reorderDraggedItems (const std::vector<LayerItem*>& dragged, LayerItem* pressed);
    void applyDragStep (int d, const std::vector<LayerItem*>& dragged, LayerItem* pressed);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void updateFromModel() override;
    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void timerCallback (int timerId) override;
    void popoverItemChosen (SxPopoverComboBox* menu, int index) override;

    // The "Reset Layers?" question; true for OK. Tests answer it.
    virtual bool askToResetLayers();
    // The duplicate menu's "Duplicate Layer".
    void duplicateSelectedLayers();
    // Whether the row count has reached a maximum of 0 or more.
    bool isFull() const;

    EaseComponentAnimator animator;
    SxComponent* dragShadow = nullptr;
    std::unique_ptr<SxComponent> dragBlock;
    LayerControllerDelegate* delegate = nullptr;
    int maximumRowCount = 10;
    LayerManager* layerManager = nullptr;
    std::vector<LayerItem*> rows; // stack order; owned by the row container
    std::vector<LayerChangedDelegate*> listeners;
    juce::ImageButton* addSubLayerButton = nullptr; // made, not shown; owned here
    juce::ImageButton* addLayerButton = nullptr;
    bool dragRunning = false;
    bool dragArmed = false;
    int lastPointerY = 0;
    LayerItem* pressedRow = nullptr;
    int lowestChangedIndex = -1;
    juce::ImageButton* duplicateButton = nullptr;
    juce::ImageButton* removeButton = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* rowContainer = nullptr;

    std::unique_ptr<SxPopoverComboBox> addLayerMenu, duplicateMenu;
    std::unique_ptr<SxComponent> subLayerMenu;
    SxCallOutBox* subLayerCallOut = nullptr;

private:
    bool hasImage() const;
    void pushUndoState();
    void focusDocument();
    void deleteDragShadow();
    void enableRemoveButtonForSelection();
    // Height of every row plus its 1 px gap.
    int summedRowHeight();
    // y of each row from the top, by row index.
    int topOf (size_t index);
    void animateRowTo (LayerItem* row, int y, float alpha);
    // Makes a row for the layer as addition and duplication do (named, placed, built, faded out).
    LayerItem* makeRow (Layer* layer);
    void showSubLayerMenu();
    void subLayerEntryChosen (int index);
    std::unique_ptr<juce::Component> ownedAddSubLayerButton;
};
