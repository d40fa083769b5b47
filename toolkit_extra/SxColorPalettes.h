#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxPropertySet;
class SxPanelComponent;
class SxScroller;

// Saved colour palettes: a property-list file "<stem>.kvl" ("totalColors" and the four channel
// keys of every colour) with a picture of the colours "<stem>.jpg" beside it, in "ColorPalettes"
// under the application folder. Both files of a palette always share one stem made from the
// user's name, and each is written to a temporary file first and then moved into place.
namespace sxpalettes
{
// The palettes folder (not created by this call).
juce::File folder();

// The one stem both files of a palette are named after, or an empty string for a name that gives
// none. The user's extension (up to eight letters or digits after the last dot) is dropped
// ("Warm.txt" is "Warm"); separators, other dots
// and characters no file name should carry become "_"; blanks at either end go; at most 64
// characters are kept.
juce::String stemFor (const juce::String& name);

juce::File paletteFile (const juce::String& stem);
juce::File thumbnailFile (const juce::String& stem);

// The largest number of colours a palette file may declare; larger counts are cut to it.
constexpr int maxColours = 1024;
// Palette files larger than this are refused unread.
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// The colours of a palette file: "totalColors" of them (27 when missing, limited to 0 ..
// maxColours), each channel 255 when missing and otherwise its low byte. A file that cannot be
// read, is too large or is not a property list gives an empty list.
std::vector<juce::uint32> readPalette (const juce::File& file);

// The 200 x 200 picture of a palette: the colours as swatches on black (drawColourSwatches: about
// the square root of their number in rows and columns, running along the rows).
juce::Image makeThumbnail (const std::vector<juce::uint32>& colours);

// Writes the set (as its property list) and the picture of the colours under the stem; a failure
// with a reason for the user when either file could not be written (whatever was there before
// stays).
juce::Result writePalette (const juce::String& stem, const SxPropertySet& set,
                           const std::vector<juce::uint32>& colours);

// The palette files ("*.kvl", files only, not in sub-folders) in the order the folder lists them.
juce::Array<juce::File> listPaletteFiles();
} // namespace sxpalettes

// Told which palette the user clicked in the palette list.
class SxColorPaletteListCallback
{
public:
    virtual ~SxColorPaletteListCallback() = default;
    virtual void paletteChosen (juce::String name, std::vector<juce::uint32> colours) {}
};

// A "Color Palette Presets" panel that slides in over the effect controls with the saved palettes
// as thumbnails in a two-column grid. A thumbnail hands its palette to the callback and slides the
// list out; a thumbnail's close mark deletes that palette; "Close" slides out. The list owns itself
// once shown and deletes itself after sliding out.
class SxColorPaletteList : public SxComponent, public juce::Button::Listener, public juce::MultiTimer
{
public:
    SxColorPaletteList();
    ~SxColorPaletteList() override;

    virtual void listPaletteFiles (juce::Array<juce::File>& out);
    virtual void reload();
    virtual std::vector<juce::uint32> readPalette (const juce::File& file);
    virtual void deletePalette (int index);
    virtual void show (SxColorPaletteListCallback* callback);
    virtual void rebuild();
    virtual void buildGrid();

    void dismiss() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    std::vector<std::vector<juce::uint32>> palettes;
    juce::StringArray paletteNames;
    juce::StringArray palettePaths;
    EaseComponentAnimator animator;
    SxPanelComponent* panel = nullptr;
    SxComponent* insidePanel = nullptr;
    SxColorPaletteListCallback* callback = nullptr;
    int cellSize = 0;
    SxScroller* scroller = nullptr;
    int savedScrollY = 0;
    juce::Array<juce::ImageButton*> paletteButtons;
    juce::Array<juce::Component*> deleteButtons;

    enum TimerIds
    {
        slideInTimer = 50,
        deleteTimer = 200,
        rebuildTimer = 300
    };
};
