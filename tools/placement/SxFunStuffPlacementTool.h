#pragma once
#include "tools/placement/SxFunItem.h"
#include "tools/placement/SxPlacementTool.h"
#include <memory>
#include <vector>

class SxFunStuffPlacementTool;

// The owner of the placed pictures a fun-stuff tool edits. The tool reads, reorders and appends
// to the owner's list on every call and keeps no items of its own.
class SxFunStuffPlacementToolCallback
{
public:
    // The owner's own list, in drawing order (the last is on top); no null entries.
    virtual std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool* tool) = 0;
    // area is the image box the change touched; final is false for drag steps.
    virtual void itemChanged (SxFunStuffPlacementTool* tool, SxFunItem* item, SxPlacement before, FloatBox* area,
                              bool final) = 0;
    // The owner takes the item out of its list (and deletes it).
    virtual void removeItem (SxFunItem* item) = 0;
    // Takes a new item (a clone) and appends it to the end of the list.
    virtual void addItem (SxFunStuffPlacementTool* tool, std::unique_ptr<SxFunItem> item) = 0;
    virtual void itemSelected (SxFunStuffPlacementTool* tool, SxFunItem* item) = 0;
    virtual void resetItem (SxFunItem* item) = 0;
    // True lets drag steps re-render the touched area; false only repaints the view.
    virtual bool rendersWhileDragging() = 0;
    virtual void paintOverlayExtras (SxFunStuffPlacementTool* tool, juce::Graphics& g, SxToolDocument* view) = 0;

protected:
    ~SxFunStuffPlacementToolCallback() = default;
};

// The placement tool for placed pictures, one at a time: moves, scales and turns an item about
// its centre (or, with centreResize off, resizes it by its corners and turns it by a handle below
// it) and shows the buttons the item asks for: close, clone, edit or lock, reset.
//
// A locked item still closes, clones, edits and unlocks, but does not move, scale, turn or reset.
// Picks prefer unlocked items, so a locked picture lying on top never hides the ones below it.
// Where the top edge is shorter than 110 view pixels only close and reset are shown and taken:
// the other buttons would crowd it.
//
// The keys and the timer are the base tool's and act on the base tool's owner, which this tool
// does not use.
class SxFunStuffPlacementTool : public SxPlacementTool
{
public:
    static constexpr int modeNothing = 0;
    static constexpr int modeMoveItem = 1;
    static constexpr int modeHandle = 2;
    static constexpr int modeEdit = 10;
    static constexpr int modeClone = 11;
    static constexpr int modeReset = 12;
    static constexpr int modeLock = 20;
    static constexpr int modeClose = 666;
    // Button spacing along the top edge and the shortest top edge that has room for three.
    static constexpr float buttonSpacing = 34.0f;
    static constexpr float roomyTopEdge = 110.0f;
    // A release this close (view pixels) to its press is a click.
    static constexpr float clickSlop = 4.0f;
    // How far a clone lands right of and below its source, image pixels.
    static constexpr float cloneOffset = 30.0f;

    SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                             const juce::Image& down);
    ~SxFunStuffPlacementTool() override;

    // Activation reports the selected item, or selects the first one when none is.
    void setActive (bool on) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& area) override;

    void press (const SxPlacementPointer& pointer) override;
    void drag (const SxPlacementPointer& pointer) override;
    void release (const SxPlacementPointer& pointer) override;
    void hover (const SxPlacementPointer& pointer) override;

    // Moves the current item to the end of the list (drawn on top) or to its start.
    virtual void bringToFront();
    virtual void sendToBack();
    // Makes the item the only selected one (null: none) and reports it to the callback.
    virtual void selectItem (SxFunItem* item);

    void findSelectedItem();
    // View point of button which: 0 close, 1 edit or lock, 2 clone, 4 reset; otherwise the middle of
    // the top edge.
    SxPoint getItemButtonPosition (SxFunItem* item, float spacing, int which);
    bool isTopEdgeLongEnough (SxFunItem* item);

    void setCallback (SxFunStuffPlacementToolCallback* newCallback) noexcept { callback = newCallback; }
    SxFunStuffPlacementToolCallback* getCallback() const noexcept { return callback; }
    // Raising on select draws a picked item over the others; off by default so that a click never
    // reorders a composition on its own.
    void setRaiseOnSelect (bool raise) noexcept { raiseOnSelect = raise; }

    SxFunItem* currentItem = nullptr; // not owned
    bool raiseOnSelect = false;
    // The base tool's hoverHighlightEnabled starts true here.
    bool outlineUnselected = true;
    SxFunItem* hoveredItem = nullptr; // not owned
    // Off: the overlay is left out while the application is busy rendering.
    bool drawWhileBusy = true;
    bool centreResize = true;
    // Read by owners that place items per layer; this tool ignores it.
    bool layerFlag = false;

    // The turn and scale steps use the base tool's angleAtPress, lastDistance and
    // orientationAtPress.
    int itemHandle = 0;     // corner 0-3, or 4 for the turn handle
    SxPoint itemPressPoint; // image; during a move, the press point minus the item's centre

private:
    std::vector<SxFunItem*>& items();
    // The turn handle's view point, below the centre.
    SxPoint rotateHandlePoint (SxFunItem* item);
    // Selects the last unlocked item under p, else the last locked one, else nothing.
    void pickItemAt (const SxPoint& p);
    // The last unlocked item containing p, else the last locked one; null when none.
    SxFunItem* itemUnder (const SxPoint& p);
    // Chooses the mode for a press on a selected item that takes it; 0 when it only picks.
    int modeForPress (SxFunItem* item, const SxPoint& p);
    void renderWholeImage (bool flag);
    void cloneCurrentItem();
    void drawItemOutline (juce::Graphics& g, SxFunItem* item, float width, juce::uint8 alpha);

    SxFunStuffPlacementToolCallback* callback = nullptr; // not owned
    std::vector<SxFunItem*> noItems;
    SxPoint pressView;
    bool movedSincePress = false;

    JUCE_DECLARE_NON_COPYABLE (SxFunStuffPlacementTool)
};
