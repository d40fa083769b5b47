#pragma once
#include "imagecore/pixels/SxPropertySet.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

// The document's short history: five snapshots of the editable state (the current one and at most
// four steps back). Snapshots are pushed after every change, so the current entry always equals
// what is shown and one step back is the state before the last change. An empty set returned by a
// step means there was nothing to step to. Message thread only.
class SxUndo
{
public:
    static constexpr int capacity = 5;

    SxUndo();
    virtual ~SxUndo();

    // Stores the snapshot as the new current one; everything above it becomes unreachable. A sixth
    // snapshot pushes the oldest out.
    void push (SxPropertySet snapshot);
    // A copy of the previous snapshot, or an empty set when there is none.
    SxPropertySet stepBack();
    // A copy of the next snapshot, or an empty set when nothing was undone.
    SxPropertySet stepForward();
    // Five empty snapshots, both indices -1, auxiliary lists emptied.
    void reset();
    // Empties the auxiliary lists only.
    void clear();

    // Exactly five entries at all times; an entry with no properties is empty.
    std::vector<SxPropertySet> snapshots;
    int currentIndex = -1;
    int topIndex = -1;

    // Every pushed snapshot gets a stamp never given before (not even after a reset), so that a
    // state can be recognised again: the current stamp after undo or redo is the one the state
    // had when it was pushed. 0 while there is no current snapshot.
    juce::uint64 currentStamp() const;

    // Auxiliary lists kept for products that attach objects to history steps; nothing here fills them.
    struct AuxiliaryItem
    {
        virtual ~AuxiliaryItem() = default;
    };
    std::vector<std::unique_ptr<AuxiliaryItem>> auxiliaryObjects;
    std::vector<juce::String> auxiliaryNames;
    std::vector<std::unique_ptr<AuxiliaryItem>> auxiliaryObjects2;
    std::vector<juce::String> auxiliaryNames2;

private:
    std::vector<juce::uint64> stamps;
    juce::uint64 lastStamp = 0;

    JUCE_DECLARE_NON_COPYABLE (SxUndo)
};
