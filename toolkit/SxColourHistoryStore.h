#pragma once
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>
#include <vector>

class SxPropertySet;

// The application's colour history as the colour panels see it: the recently used packed colours
// (bytes alpha, red, green, blue from the lowest; zero is an empty place), most recent first, with
// one listener. The main component's history implements it; panels never see the frame.
class SxColourHistoryStore
{
public:
    virtual const std::vector<juce::uint32>& getColors() const noexcept = 0;
    virtual void setChangeCallback (ColorHistoryChangedCallback* callback) = 0;
    virtual ColorHistoryChangedCallback* getChangeCallback() const noexcept = 0;
    // Inserts first unless present; keeps the capacity; saves; tells the listener.
    virtual void addColor (const juce::uint32* colour) = 0;
    // Replaces every equal entry by an empty place at the end; saves; tells the listener.
    virtual void removeColor (const juce::uint32* colour) = 0;
    // Replaces the list and saves; the listener is not told.
    virtual void setColors (std::vector<juce::uint32> colours) = 0;
    // Empties every place; tells the listener; saves.
    virtual void reset() = 0;
    // "totalColors" and the four channel keys of every entry.
    virtual void writePaletteSet (SxPropertySet& set) = 0;

    // Entry index, or the empty colour past the end.
    juce::uint32 entry (int index) const
    {
        const auto& list = getColors();
        return juce::isPositiveAndBelow (index, (int) list.size()) ? list[(size_t) index] : 0u;
    }

protected:
    ~SxColourHistoryStore() = default;
};
