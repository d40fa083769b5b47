#pragma once
#include <JuceHeader.h>
#include <vector>

class Grunge;
class SxPropertySet;

// The row of a look's "Adjust" page that shows a number setting on its slider, with the colour
// settings of its chips and the texture setting of its list, all named by their keys. A look gives
// rows to some of its settings (withRows) and its page is built from them in that order
// (LookPages.cpp): each row is bound to its settings, takes its slider's range from the number's,
// and reports to the look by one road: the setting changes, the page is refreshed, an undo step is
// pushed and a render asked for.
struct LookRow
{
    enum class Kind
    {
        none,          // the setting has no row
        slider,        // label and slider ("Black Threshold")
        chipSlider,    // a colour chip and the slider ("Tone", "Paper Tint")
        twoChipSlider, // a dark and a light chip and the slider ("Color")
        chipImageList, // a chip, the slider and a texture list ("Grunge 1 Strength")
        imageList      // the slider and a texture list ("Paper Strength")
    };

    Kind kind = Kind::none;
    const char* key = "";  // the number setting the slider shows
    const char* name = ""; // the component's name, by which the layout and the tests find it
    const char* label = "";
    const char* tooltip = ""; // the slider's
    const char* colourKey = nullptr;
    const char* secondColourKey = nullptr; // the light chip of a two-chip row
    const char* chipTooltip = "";
    const char* textureKey = nullptr;
    const char* entry = "";      // the pack entry the list's names come from
    const char* thumbnails = ""; // the pack entry of its thumbnails
    const char* listTitle = "";
    const char* listTooltip = "";
    bool choiceSwitchesOn = false; // a texture chosen while the number is 0 sets it to 1

    static LookRow slider (const char* numberKey, const char* rowName, const char* rowLabel, const char* rowTooltip);
    LookRow chips (const char* colour, const char* secondColour = nullptr, const char* tip = "") const;
    LookRow list (const char* texture, const char* packEntry, const char* thumbnailEntry, const char* title,
                  const char* tip) const;
    LookRow switchesOnWhenChosen() const;
};

using LookRows = std::vector<LookRow>;

// One setting of a look and everything the settings code does with it: its key in the property
// set, its value after a reset, how randomize draws it, where the old positional list holds it and
// the row of the look's page that shows it. A look's table lists its settings in the order they are saved and loaded; randomize draws them in
// the order of their draw rank (ties keep table order), so that the random sequence, and with it
// every factory preset, stays what it was.
// Where a setting lives in a look.
using NumberField = float& (*) (Grunge&);
using ColourField = juce::uint32& (*) (Grunge&);
using TextField = juce::String& (*) (Grunge&);

struct LookSetting
{
    enum class Kind
    {
        number,     // a float
        complement, // a float saved and loaded as 1 - value (the old positional list holds it as is)
        colour,     // a pixel word under four keys: the key followed by Red, Green, Blue, Alpha
        texture     // an item name; saved only when not empty
    };
    // How randomize sets the setting; r is a fresh randomFloat() at each draw.
    enum class Draw
    {
        none,
        scaled,       // r * span + base, in single precision
        scaledDouble, // r * span + base, in double precision, stored as float
        onOff,        // 1 when r > 0.5, else 0
        rgb,          // red, green, blue = trunc(r * span + base), three draws; alpha kept
        opaqueRgb,    // the same, then alpha 255
        resetValue,   // the reset value, without a draw
        overlay,      // an item of the overlays at one of the fixed positions
        edge,         // an item of the borders at one of the fixed positions
        paper         // any item of the backgrounds
    };
    // When resetToDefaults sets the reset value: before it randomizes, after, or not at all.
    enum class Reset
    {
        never,
        beforeRandomize,
        afterRandomize
    };

    Kind kind = Kind::number;
    const char* key = "";
    NumberField number = nullptr; // number and complement
    ColourField colour = nullptr; // colour
    TextField text = nullptr;     // texture

    Reset reset = Reset::never;
    float resetNumber = 0.0f;
    juce::uint32 resetColour = 0;
    const char* resetText = "";

    Draw draw = Draw::none;
    double span = 0.0, base = 0.0;
    int drawRank = 0;
    bool drawnByRandomEdge = false;

    double loadDefault = 0.0; // a number missing from the property set
    // The values a user can give a number (those of the slider row that shows it; the toolkit's
    // rows go from 0 to 1): a loaded number is kept inside them, and one that is not a number at
    // all (NaN) loads as if it were missing. The renders turn these numbers into thresholds,
    // colour counts and radii, which only values in range keep meaningful.
    double minimum = 0.0, maximum = 1.0;
    const char* noneMarker = nullptr; // a texture name that switches its strength off
    NumberField noneStrength = nullptr;

    int legacyPosition = -1;      // -1: not in the old positional list
    bool layerKeysBefore = false; // Layer's own keys are saved just before this setting

    LookRow row;          // the page row that shows a number (kind none: not shown)
    int rowPosition = -1; // its place on the page

    // Builders, so that a table reads as one line per setting.
    LookSetting resetTo (float value) const;
    LookSetting resetTo (juce::uint32 value) const;
    LookSetting resetTo (const char* value) const;
    LookSetting resetAfterRandomize() const;
    LookSetting drawn (Draw rule, int rank, double drawSpan = 0.0, double drawBase = 0.0) const;
    LookSetting byRandomEdge() const;
    LookSetting legacy (int position) const;
    LookSetting missingLoadsAs (double value) const;
    LookSetting within (double low, double high) const;
    LookSetting noneSwitchesOff (const char* marker, NumberField strength) const;
    LookSetting layerKeysFirst() const;

    // The operations on one setting of a look.
    void applyReset (Grunge& look) const;
    void applyDraw (Grunge& look) const;
    void save (Grunge& look, SxPropertySet& set) const;
    void load (Grunge& look, const SxPropertySet& set) const;
    void loadLegacy (Grunge& look, const juce::StringArray& lines) const;
    // The value a number or complement field takes when it loads value (a complement already
    // taken): kept inside the range; NaN gives what a missing key gives.
    float loadedValue (double value) const;
};

using LookSettingTable = std::vector<LookSetting>;

LookSetting numberSetting (const char* key, NumberField field);
LookSetting complementSetting (const char* key, NumberField field);
LookSetting colourSetting (const char* key, ColourField field);
LookSetting textureSetting (const char* key, TextField field);

// Where a look's old positional list keeps the settings every look has; -1 where it has none.
struct GrungeLegacyLayout
{
    int blackThreshold = -1;
    int firstTexture = -1; // the grain names; the colours and the second strength follow it
    int edgeTexture = -1;
    int toneStrength = -1;
    int toneColour = -1;
};

// The settings of the whole family (Grunge's), with a look's legacy positions.
LookSettingTable grungeSettings (const GrungeLegacyLayout& layout);

// The paper settings of the looks that lay one: the paper strength when drawStrength is not
// Draw::none, the tint strength, the name and the colour (opaque after a draw when opaque).
struct PaperSettingRules
{
    LookSetting::Draw strengthDraw = LookSetting::Draw::none;
    double strengthSpan = 0.0, strengthBase = 0.0;
    bool opaque = true;
    int legacyStrength = -1, legacyTint = -1, legacyColour = -1;
};
LookSettingTable paperSettings (const PaperSettingRules& rules);

// Tables joined in order.
LookSettingTable joinSettings (std::initializer_list<LookSettingTable> parts);

// The last setting of the table under key (where two share a key, the later one is what a saved
// file keeps); null when there is none.
const LookSetting* findSetting (const LookSettingTable& table, const char* key);
// The table with rows given to its number settings, each to the setting of the row's key, on the
// page in the order listed.
LookSettingTable withRows (LookSettingTable table, std::initializer_list<LookRows> rows);

// The rows the looks share: the tone (chip and strength), the black threshold, the grains and the
// edge (the grains with chips, or plain as on the worn looks), the paper's tint and strength, and
// the worn looks' tint with its paper list.
LookRow toneRow (const char* sliderTip, const char* chipTip);
LookRow blackThresholdRow (const char* tip);
LookRows grainAndEdgeRows (bool grainChips);
LookRows paperTintAndStrengthRows (const char* chipTip);
LookRow wornTintRow();
