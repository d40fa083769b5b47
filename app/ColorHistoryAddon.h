#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxColourHistoryStore.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxPropertySet;
class SettingsFile;

// The recently used colours, most recent first, kept by the main component for colour pickers
// that offer them again. Each colour is a packed word whose bytes in memory are alpha, red, green,
// blue; the zero word stands for an empty place. The list lives in its own properties file,
// "Color History.plist" beside the settings file, and travels inside project files as the palette
// keys ("totalColors", "ColorRed0" ...). Message thread only.
class ColorHistoryAddon : public SxColourHistoryStore
{
public:
    ColorHistoryAddon() = default;
    virtual ~ColorHistoryAddon();

    // Empty list, no listener, capacity 27.
    void init();
    void setChangeCallback (ColorHistoryChangedCallback* callback) override { changeCallback = callback; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return changeCallback; }
    bool contains (juce::uint32 colour) const;
    // A colour already present stays where it is and nothing is saved; otherwise it goes to the
    // front and the list is cut to the capacity.
    void addColor (const juce::uint32* colour) override;
    // Every equal entry is removed and replaced by a zero colour at the end (the length stays).
    void removeColor (const juce::uint32* colour) override;
    // Replaces the whole list (no length limit) and saves; the listener is not told.
    void setColors (std::vector<juce::uint32> newColours) override;
    // capacity zero colours.
    void reset() override;
    // Exactly capacity colours from the file (missing keys read 0).
    void load();
    void save();
    // "totalColors" colours (capacity when absent) from the palette keys, without the limit.
    void readPaletteSet (SxPropertySet& set);
    void writePaletteSet (SxPropertySet& set) override;

    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    // The colour-history file: "Color History.plist" in the application folder.
    static juce::File getHistoryFile();

    static juce::uint32 pack (juce::uint8 a, juce::uint8 r, juce::uint8 g, juce::uint8 b) noexcept
    {
        return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
    }

    int capacity = 27;
    ColorHistoryChangedCallback* changeCallback = nullptr;
    std::vector<juce::uint32> colours;

private:
    void notify (bool changedByUser);
    SettingsFile& file();

    std::unique_ptr<SettingsFile> historyFile;
};
