/*
 * Builds the tables that describe a look's settings and the rows of its page, and carries out
 * reset, draw, save and load on one setting at a time. Each entry reaches its value through a
 * captureless accessor function taking the look, so a table holds no look state and can serve many
 * looks. Tables are put together by chained builders, joined with joinSettings, then given rows by
 * withRows, which matches rows to settings by key. The operations switch on the setting's kind to
 * choose the accessor, and loaded numbers pass through loadedValue on their way into the look.
 */
#include "effects/LookSettings.h"
#include "effects/Grunge.h"
#include "effects/GrungeLooks.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/SxResourcePack.h"
#include <cmath>
#include <cstring>

namespace
{
// Fills in only the kind and the key. The caller must add the accessor that belongs to the kind,
// because the operations call it without testing for null.
LookSetting makeSetting (LookSetting::Kind kind, const char* key)
{
    LookSetting s;
    s.kind = kind;
    s.key = key;
    return s;
}

// An item of a pack entry at one of the fixed one-based positions; the current name when the
// entry holds fewer items.
juce::String pickAtPosition (const juce::String& entry, const int* positions, int count, const juce::String& current)
{
    const auto names = Grunge::textureNames (entry);
    // One random number is spent here even when the entry turns out too short. With 49 positions,
    // r = 0.5 gives 24.5, cut to index 24; the limit keeps r = 1 at index 48 instead of one past
    // the end.
    const int position = positions[juce::jlimit (0, count - 1, (int) (randomFloat() * (float) count))];
    return position <= names.size() ? names[position - 1] : current;
}

// A copy of the setting (or row) with one change made to it.
template <typename Record, typename Change>
Record changed (const Record& record, Change&& change)
{
    // The builders work on a copy, so a call whose result is dropped changes nothing, and a
    // half-built setting can be reused as the start of several others.
    auto copy = record;
    change (copy);
    return copy;
}

// The reference cast throws std::bad_cast when the look does not derive from GrungePaperSettings,
// so a table made by paperSettings may only be applied to looks that do.
GrungePaperSettings& paperOf (Grunge& look)
{
    return dynamic_cast<GrungePaperSettings&> (look);
}
} // namespace

LookSetting numberSetting (const char* key, NumberField field)
{
    return changed (makeSetting (LookSetting::Kind::number, key), [field] (LookSetting& s) { s.number = field; });
}

LookSetting complementSetting (const char* key, NumberField field)
{
    // Uses the same accessor slot as a plain number. Reset and draw treat both kinds alike; the 1
    // - value step happens only in save and load.
    return changed (makeSetting (LookSetting::Kind::complement, key), [field] (LookSetting& s) { s.number = field; });
}

LookSetting colourSetting (const char* key, ColourField field)
{
    return changed (makeSetting (LookSetting::Kind::colour, key), [field] (LookSetting& s) { s.colour = field; });
}

LookSetting textureSetting (const char* key, TextField field)
{
    return changed (makeSetting (LookSetting::Kind::texture, key), [field] (LookSetting& s) { s.text = field; });
}

//==============================================================================
LookSetting LookSetting::resetTo (float value) const
{
    // The argument's type picks the overload and so the reset field that is filled; it has to suit
    // the setting's kind. A bare 0 or 0.5 is ambiguous between the overloads and does not compile,
    // hence the f suffix in the tables.
    return changed (*this, [value] (LookSetting& s) { s.reset = Reset::beforeRandomize, s.resetNumber = value; });
}

LookSetting LookSetting::resetTo (juce::uint32 value) const
{
    return changed (*this, [value] (LookSetting& s) { s.reset = Reset::beforeRandomize, s.resetColour = value; });
}

LookSetting LookSetting::resetTo (const char* value) const
{
    // Only the pointer is kept, so the text must outlive the table; a string literal does.
    return changed (*this, [value] (LookSetting& s) { s.reset = Reset::beforeRandomize, s.resetText = value; });
}

LookSetting LookSetting::resetAfterRandomize() const
{
    // Changes the moment but not the value, so it goes after resetTo in a chain: resetTo would set
    // the moment back to beforeRandomize.
    return changed (*this, [] (LookSetting& s) { s.reset = Reset::afterRandomize; });
}

LookSetting LookSetting::drawn (Draw rule, int rank, double drawSpan, double drawBase) const
{
    // Span and base count only for the scaled and rgb rules. A span of 0.45 with a base of 0.25
    // turns r = 0 into 0.25 and r = 1 into 0.7.
    return changed (*this,
                    [=] (LookSetting& s) { s.draw = rule, s.drawRank = rank, s.span = drawSpan, s.base = drawBase; });
}

LookSetting LookSetting::byRandomEdge() const
{
    // Only a mark on the setting: applyDraw does not look at it and draws the setting either way.
    return changed (*this, [] (LookSetting& s) { s.drawnByRandomEdge = true; });
}

LookSetting LookSetting::legacy (int position) const
{
    return changed (*this, [position] (LookSetting& s) { s.legacyPosition = position; });
}

LookSetting LookSetting::missingLoadsAs (double value) const
{
    // The default stands for the stored number, not the field. For a complement, a default of 0
    // therefore loads the field as 1.
    return changed (*this, [value] (LookSetting& s) { s.loadDefault = value; });
}

LookSetting LookSetting::within (double low, double high) const
{
    // Applied by loadedValue alone. Reset values and draws are not limited, so they must be chosen
    // to fall inside the range. Low must not be above high.
    return changed (*this, [=] (LookSetting& s) { s.minimum = low, s.maximum = high; });
}

LookSetting LookSetting::noneSwitchesOff (const char* marker, NumberField strength) const
{
    // In the table the strength has to stand before the texture that can switch it off. Loading in
    // table order then writes the strength first and the marker's 0 last; the other way round the
    // stored strength would overwrite the 0.
    return changed (*this, [=] (LookSetting& s) { s.noneMarker = marker, s.noneStrength = strength; });
}

LookSetting LookSetting::layerKeysFirst() const
{
    // A mark for the code that walks the table; save itself writes only this setting's own key or
    // keys.
    return changed (*this, [] (LookSetting& s) { s.layerKeysBefore = true; });
}

//==============================================================================
void LookSetting::applyReset (Grunge& look) const
{
    // Does not test the reset moment; that is up to the caller. A setting that was never given a
    // reset value gets 0 or an empty text. A complement's reset value is the field's own value,
    // not 1 minus it.
    switch (kind)
    {
    case Kind::number:
    case Kind::complement:
        number (look) = resetNumber;
        break;
    case Kind::colour:
        colour (look) = resetColour;
        break;
    case Kind::texture:
        text (look) = resetText;
        break;
    }
}

void LookSetting::applyDraw (Grunge& look) const
{
    // How many random numbers a case takes is part of its result, since later draws continue the
    // same sequence. None and resetValue take none, the rgb rules three, the others one.
    switch (draw)
    {
    case Draw::none:
        break;
    case Draw::scaled:
        // Kept apart from scaledDouble because the two can round differently in the last bit,
        // which would alter the drawn look.
        number (look) = randomFloat() * (float) span + (float) base;
        break;
    case Draw::scaledDouble:
        number (look) = (float) ((double) randomFloat() * span + base);
        break;
    case Draw::onOff:
        // The test is strict, so r = 0.5 exactly gives 0.
        number (look) = randomFloat() > 0.5f ? 1.0f : 0.0f;
        break;
    case Draw::rgb:
        // The current colour is passed in because its alpha is carried over. With span 85 and base
        // 30, r = 0.5 gives 72.5, cut to 72.
        colour (look) = Grunge::withRandomRgb (colour (look), (float) span, (float) base);
        break;
    case Draw::opaqueRgb:
        colour (look) = Grunge::withByte (Grunge::withRandomRgb (colour (look), (float) span, (float) base), 0, 255);
        break;
    case Draw::resetValue:
        applyReset (look);
        break;
    case Draw::overlay:
        // The count must not exceed the length of the positions array, as pickAtPosition reads up
        // to index 48. The current name is passed as the fallback.
        text (look) = pickAtPosition (Grunge::overlaysEntry, Grunge::grungePositions, 49, text (look));
        break;
    case Draw::edge:
        text (look) = pickAtPosition (Grunge::bordersEntry, Grunge::edgePositions, 14, text (look));
        break;
    case Draw::paper:
    {
        const auto names = Grunge::textureNames (Grunge::backgroundsEntry);
        // The item count scales the draw while the list of names bounds it. An index outside the
        // names, as with an empty pack entry or r = 1, leaves the current name in place, but the
        // random number is spent all the same.
        const int n = SxResourcePack::getItemCount (Grunge::backgroundsEntry);
        const int index = (int) (randomFloat() * (float) n);
        if (juce::isPositiveAndBelow (index, names.size()))
            text (look) = names[index];
        break;
    }
    }
}

void LookSetting::save (Grunge& look, SxPropertySet& set) const
{
    // The look is taken as non-const only because the accessors return writable references; saving
    // does not change it.
    switch (kind)
    {
    case Kind::number:
        Grunge::writeFloat (set, key, number (look));
        break;
    case Kind::complement:
        // A field of 0.3 is stored as 0.7; load takes the complement again to get 0.3 back.
        Grunge::writeFloat (set, key, 1.0f - number (look));
        break;
    case Kind::colour:
        Grunge::writeColour (set, key, colour (look));
        break;
    case Kind::texture:
        // With an empty name the set is left untouched, so a value already under the key would
        // stay there.
        if (text (look).isNotEmpty())
            set.setString (key, text (look));
        break;
    }
}

void LookSetting::load (Grunge& look, const SxPropertySet& set) const
{
    switch (kind)
    {
    case Kind::number:
        // A missing key yields loadDefault, which then goes through the same range limit as a
        // stored number.
        number (look) = loadedValue (Grunge::readNumber (set, key, loadDefault));
        break;
    case Kind::complement:
        // The complement is taken before loadedValue, so the limits apply to the field's value and
        // not to the stored one.
        number (look) = loadedValue (1.0 - Grunge::readNumber (set, key, loadDefault));
        break;
    case Kind::colour:
        colour (look) = Grunge::readColour (set, key);
        break;
    case Kind::texture:
    {
        const juce::String stored = set.getValue (key, {});
        // The marker is compared with the name as stored, before reduceTextureName can change it.
        // Other names leave the strength as it is.
        if (noneMarker != nullptr && stored == noneMarker)
            noneStrength (look) = 0.0f;
        text (look) = Grunge::reduceTextureName (stored);
        break;
    }
    }
}

void LookSetting::loadLegacy (Grunge& look, const juce::StringArray& lines) const
{
    // Settings that the old list does not hold keep whatever value the look already has.
    if (legacyPosition < 0)
        return;
    switch (kind)
    {
    case Kind::number:
    case Kind::complement:
        // The old list holds a complement as the field's own value.
        number (look) = loadedValue (Grunge::legacyNumber (lines, legacyPosition));
        break;
    case Kind::colour:
        colour (look) = Grunge::legacyColour (lines, legacyPosition);
        break;
    case Kind::texture:
    {
        const auto stored = Grunge::legacyText (lines, legacyPosition);
        // The same marker rule as in load, again tested on the unreduced name.
        if (noneMarker != nullptr && stored == noneMarker)
            noneStrength (look) = 0.0f;
        text (look) = Grunge::reduceTextureName (stored);
        break;
    }
    }
}

float LookSetting::loadedValue (double value) const
{
    // NaN has to be replaced before the limit, because comparisons with it are false and it would
    // pass straight through. For a complement with loadDefault 0 it becomes 1, the same as a
    // missing key. Infinities need no special case: the limit takes them to the nearer end, as it
    // takes 1.7 to 1 in a range of 0 to 1.
    if (std::isnan (value))
        value = kind == Kind::complement ? 1.0 - loadDefault : loadDefault;
    return (float) juce::jlimit (minimum, maximum, value);
}

//==============================================================================
LookSettingTable joinSettings (std::initializer_list<LookSettingTable> parts)
{
    // Keys that occur in more than one part are all kept, in order; findSetting then returns the
    // last of them.
    LookSettingTable all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// The strengths come before the texture names on purpose, so that a name that switches its
// strength off has the last word on loading. Rank, not place in the table, decides the drawing
// order, so entries may only be moved with the load order in mind.
LookSettingTable grungeSettings (const GrungeLegacyLayout& layout)
{
    using D = LookSetting::Draw;
    using sxpixel::makeWord;
    const int p = layout.firstTexture;
    // Without this test a missing texture position would turn into a real one: -1 + 2 is 1. With
    // firstTexture 5, agedColor is at 7, paperColor at 11 and grunge2Color at 16. The first
    // strength does not follow the textures; it sits at 0 whenever they are present.
    auto at = [p] (int offset) { return p < 0 ? -1 : p + offset; };
    // Saved and loaded in this order; drawn in rank order: the grain names, the edge (name, colour,
    // strength), then black threshold, contrast, the first grain, the second, the tone.
    return {
        numberSetting ("imageFadeOut", [] (Grunge& g) -> float& { return g.imageFadeOut; })
            .within (0.0, 1.0)
            .resetTo (0.5f)
            .drawn (D::scaledDouble, 105, 0.55)
            .legacy (layout.blackThreshold)
            .layerKeysFirst(),
        numberSetting ("enhance", [] (Grunge& g) -> float& { return g.enhance; })
            .within (0.0, 1.0)
            .resetTo (0.5f)
            .drawn (D::scaledDouble, 106, 0.55, 0.15),
        colourSetting ("toneColor", [] (Grunge& g) -> juce::uint32& { return g.toneColor; })
            .resetTo (makeWord (255, 70, 30, 0))
            .drawn (D::rgb, 112, 85, 30)
            .legacy (layout.toneColour),
        numberSetting ("toneColorStrength", [] (Grunge& g) -> float& { return g.toneColorStrength; })
            .within (0.0, 1.0)
            .resetTo (0.45f)
            .drawn (D::scaled, 111, 0.45, 0.1)
            .legacy (layout.toneStrength),
        colourSetting ("agedColor", [] (Grunge& g) -> juce::uint32& { return g.agedColor; })
            .resetTo (makeWord (255, 170, 130, 0))
            .drawn (D::rgb, 108, 125)
            .legacy (at (2)),
        numberSetting ("strength", [] (Grunge& g) -> float& { return g.strength; })
            .within (0.0, 1.0)
            .resetTo (0.75f)
            .drawn (D::scaled, 107, 0.45, 0.25)
            .legacy (p < 0 ? -1 : 0),
        colourSetting ("grunge2Color", [] (Grunge& g) -> juce::uint32& { return g.grunge2Color; })
            .resetTo (makeWord (255, 70, 30, 0))
            .drawn (D::rgb, 110, 125)
            .legacy (at (11)),
        numberSetting ("grunge2Strength", [] (Grunge& g) -> float& { return g.grunge2Strength; })
            .within (0.0, 1.0)
            .resetTo (0.75f)
            .drawn (D::scaled, 109, 0.45, 0.25)
            .legacy (at (10)),
        colourSetting ("paperColor", [] (Grunge& g) -> juce::uint32& { return g.paperColor; })
            .resetTo (makeWord (255, 0, 0, 0))
            .drawn (D::resetValue, 103)
            .byRandomEdge()
            .legacy (at (6)),
        numberSetting ("borderStrength", [] (Grunge& g) -> float& { return g.borderStrength; })
            .within (0.0, 1.0)
            .resetTo (1.0f)
            .drawn (D::onOff, 104)
            .byRandomEdge()
            .missingLoadsAs (1.0),
        textureSetting ("grungeFileName", [] (Grunge& g) -> juce::String& { return g.grungeFileName; })
            .resetTo ("Overlay_01")
            .drawn (D::overlay, 100)
            .legacy (p)
            .noneSwitchesOff ("a-none", [] (Grunge& g) -> float& { return g.strength; }),
        textureSetting ("grunge2FileName", [] (Grunge& g) -> juce::String& { return g.grunge2FileName; })
            .resetTo ("Overlay_63")
            .drawn (D::overlay, 101)
            .legacy (at (1))
            .noneSwitchesOff ("a-none", [] (Grunge& g) -> float& { return g.grunge2Strength; }),
        textureSetting ("borderFileName", [] (Grunge& g) -> juce::String& { return g.borderFileName; })
            .resetTo ("Border_01")
            .drawn (D::edge, 102)
            .byRandomEdge()
            .legacy (layout.edgeTexture)
            .noneSwitchesOff ("0a-none", [] (Grunge& g) -> float& { return g.borderStrength; }),
    };
}

// With a strengthDraw of none, agedPaperStrength is left out of the table altogether, so it is not
// drawn, saved or loaded through it, and no row may name it.
LookSettingTable paperSettings (const PaperSettingRules& rules)
{
    using D = LookSetting::Draw;
    // Ranks 0 to 3 lie below the 100 and up of grungeSettings, so the paper is drawn first
    // wherever this table is joined. The order of the pushes is the order of saving, which differs
    // from the ranks.
    LookSettingTable table;
    // Drawn first of all: the name, the strength, the tint strength, the colour.
    if (rules.strengthDraw != D::none)
        table.push_back (
            numberSetting ("agedPaperStrength", [] (Grunge& g) -> float& { return paperOf (g).agedPaperStrength; })
                .within (0.0, 1.0)
                .drawn (rules.strengthDraw, 1, rules.strengthSpan, rules.strengthBase)
                .legacy (rules.legacyStrength));
    // Has no reset value, so the drawn number stands after a reset that randomizes: 0.1 for r = 0,
    // 0.45 for r = 1.
    table.push_back (
        numberSetting ("agedTintPaperStrength", [] (Grunge& g) -> float& { return paperOf (g).agedTintPaperStrength; })
            .within (0.0, 1.0)
            .drawn (D::scaled, 2, 0.35, 0.1)
            .legacy (rules.legacyTint));
    // The name is still drawn at rank 0 even when a reset replaces it with the default paper
    // afterwards. Dropping the draw would shift the random numbers of all the settings that
    // follow.
    table.push_back (
        textureSetting ("papersFileName", [] (Grunge& g) -> juce::String& { return paperOf (g).papersFileName; })
            .resetTo (GrungePaperSettings::defaultPaper)
            .resetAfterRandomize()
            .drawn (D::paper, 0));
    table.push_back (
        colourSetting ("agedPaperColor", [] (Grunge& g) -> juce::uint32& { return paperOf (g).agedPaperColor; })
            .drawn (rules.opaque ? D::opaqueRgb : D::rgb, 3, 125)
            .legacy (rules.legacyColour));
    return table;
}

//==============================================================================
LookRow LookRow::slider (const char* numberKey, const char* rowName, const char* rowLabel, const char* rowTooltip)
{
    // The row keeps the pointers, not copies of the texts, so the strings passed in must outlive
    // it.
    LookRow row;
    row.kind = Kind::slider;
    row.key = numberKey;
    row.name = rowName;
    row.label = rowLabel;
    row.tooltip = rowTooltip;
    return row;
}

LookRow LookRow::chips (const char* colour, const char* secondColour, const char* tip) const
{
    return changed (*this,
                    [=] (LookRow& r)
                    {
                        // Sets the kind outright, so chips must come before list in a chain;
                        // called afterwards it would turn an image list back into a chip row.
                        r.kind = secondColour != nullptr ? Kind::twoChipSlider : Kind::chipSlider;
                        r.colourKey = colour, r.secondColourKey = secondColour, r.chipTooltip = tip;
                    });
}

LookRow LookRow::list (const char* texture, const char* packEntry, const char* thumbnailEntry, const char* title,
                       const char* tip) const
{
    return changed (*this,
                    [=] (LookRow& r)
                    {
                        // Looks at the colour key that chips may have left. No kind has two chips
                        // and a list, so a two-chip row becomes chipImageList as well.
                        r.kind = r.colourKey != nullptr ? Kind::chipImageList : Kind::imageList;
                        r.textureKey = texture, r.entry = packEntry, r.thumbnails = thumbnailEntry;
                        r.listTitle = title, r.listTooltip = tip;
                    });
}

LookRow LookRow::switchesOnWhenChosen() const
{
    return changed (*this, [] (LookRow& r) { r.choiceSwitchesOn = true; });
}

const LookSetting* findSetting (const LookSettingTable& table, const char* key)
{
    // Searching from the end makes the later of two equal keys win. The pointer returned leads
    // into the table and is good only until the table is resized or destroyed.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (std::strcmp (it->key, key) == 0)
            return &*it;
    return nullptr;
}

LookSettingTable withRows (LookSettingTable table, std::initializer_list<LookRows> rows)
{
    // Counts on through all the parts: a part with one row followed by a part with three gives
    // positions 0, then 1, 2 and 3.
    int position = 0;
    for (const auto& part : rows)
        for (const auto& row : part)
        {
            // Dropping const is allowed here because the table is this function's own non-const
            // copy. The key must belong to a number or complement setting, since only those have
            // the accessor a slider needs.
            auto* setting = const_cast<LookSetting*> (findSetting (table, row.key));
            jassert (setting != nullptr && setting->number != nullptr);
            setting->row = row;
            setting->rowPosition = position++;
        }
    return table;
}

//==============================================================================
LookRow toneRow (const char* sliderTip, const char* chipTip)
{
    // The null second colour makes this a row with a single chip.
    return LookRow::slider ("toneColorStrength", "toneStrengthSlider", "Tone", sliderTip)
        .chips ("toneColor", nullptr, chipTip);
}

LookRow blackThresholdRow (const char* tip)
{
    return LookRow::slider ("imageFadeOut", "imageFadeOutSlider", "Black Threshold", tip);
}

LookRows grainAndEdgeRows (bool grainChips)
{
    const char* overlays = "Tarnishworks_Thumbnail_Overlays";
    // Without grain chips the colour argument is ignored and the row has no colour key, so list
    // makes it a plain image list.
    auto grain = [&] (LookRow row, const char* colour, const char* texture, const char* title, const char* tip)
    { return (grainChips ? row.chips (colour) : row).list (texture, Grunge::overlaysEntry, overlays, title, tip); };
    // The edge row has its chip whatever grainChips says. The order here becomes the order on the
    // page.
    return {
        grain (LookRow::slider ("strength", "grungeStrengthImageSlider", "Grunge 1 Strength",
                                "Choose a color and texture for Grunge 1. Use slider to adjust color strength."),
               "agedColor", "grungeFileName", "Grunge 1 Texture", "Choose a texture for Grunge 1"),
        grain (LookRow::slider ("grunge2Strength",
                                grainChips ? "grunge2StrengthColorImageSlider" : "grungeStrengthImageSlider",
                                "Grunge 2 Strength",
                                "Choose a color and texture for Grunge 2. Use slider to adjust color strength."),
               "grunge2Color", "grunge2FileName", "Grunge 2 Texture", "Choose a texture for Grunge 2"),
        LookRow::slider ("borderStrength", "borderStrengthImageSlider", "Edge Strength",
                         "Choose a color and edge. Use slider to adjust edge strength.")
            .chips ("paperColor")
            .list ("borderFileName", Grunge::bordersEntry, "Tarnishworks_Thumbnail_Borders", "Edge", "Choose an Edge")
            .switchesOnWhenChosen(),
    };
}

LookRows paperTintAndStrengthRows (const char* chipTip)
{
    // The second row needs agedPaperStrength, so these rows suit only tables whose paper rules
    // give a strengthDraw.
    return {
        LookRow::slider ("agedTintPaperStrength", "agedTintStrengthSlider", "Paper Tint",
                         "Use slider to increase tint strength.")
            .chips ("agedPaperColor", nullptr, chipTip),
        LookRow::slider ("agedPaperStrength", "paperStrengthImageSlider", "Paper Strength",
                         "Increase the amount of paper seen through the grunge texture and edge.")
            .list ("papersFileName", Grunge::backgroundsEntry, "Tarnishworks_Thumbnail_Backgrounds", "Paper",
                   "Choose a Paper"),
    };
}

LookRow wornTintRow()
{
    // The slider sets the tint strength, despite the component's name, and the paper list shares
    // its row. The table needs no agedPaperStrength setting for it.
    return LookRow::slider ("agedTintPaperStrength", "paperStrengthImageSlider", "Worn Tint",
                            "Choose a color to tint worn pattern and a paper for worn texture. Move slider right to "
                            "increase color tint strength.")
        .chips ("agedPaperColor")
        .list ("papersFileName", Grunge::backgroundsEntry, "Tarnishworks_Thumbnail_Backgrounds", "Paper",
               "Choose a Paper");
}
