/*
 * Exercises the seven grunge looks, from single pixel operations through loading and saving of
 * settings to whole renders. A new look draws its settings from the global random generator, so
 * tests that need fixed settings seed it first or load values afterwards; they then render with a
 * fixed seed and compare pixels or checksums. Many tests compare two routes to one picture: a kept
 * look with a fresh one, one pass with many bands, whole-image steps with row steps. The
 * generator, the texture cache, the prefetch threshold, the row-step switch and the resource pack
 * are shared by the whole process, so a test that switches one of the last three puts it back.
 */
#include "effects/EffectRegistry.h"
#include "effects/GrungeLooks.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "effects/RenderOnce.h"
#include "effects/BuiltInPresets.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/resources/SxTextureCache.h"
#include <gtest/gtest.h>
#include <set>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <tuple>

using sxpixel::makeWord;

namespace
{
// The order is the one in which registerGrungeLooks hands out the looks, and a test below compares
// the two index by index. The golden tables list the looks in another order and share only the
// count with this array.
const char* const classNames[] = { "PopArtGrunge", "Bleach",     "Grunge",       "GrungeDistressed",
                                   "GrungeGritty", "GrungeWorn", "GrungeWornPop" };

// A small photograph-like test card: gradients, a dark corner and a bright square.
std::unique_ptr<SxImageRgbaBytes> testCard (int w = 48, int h = 36)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Dividing by w - 1 and h - 1 makes the gradients reach exactly 255 in the last column
            // and row, so both sides must be at least 2. At width 48, x = 47 gives 47 * 255 / 47 =
            // 255.
            int r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = (x + y) * 255 / (w + h - 2);
            if (x < w / 4 && y < h / 4)
                r = g = b = 10;
            // Both comparisons are strict, so the bright square is 7 pixels wide, not 8: at 48 x
            // 36 it covers columns 25 to 31 and rows 19 to 25.
            if (x > w / 2 && x < w / 2 + 8 && y > h / 2 && y < h / 2 + 8)
                r = g = b = 240;
            image->setPixel (makeWord (255, r, g, b), x, y);
        }
    return image;
}

// Renders with a fixed seed, so two calls with equal settings, input and scale can be compared
// byte for byte. The caller owns the picture. The result can be null, which is why many tests
// assert on it before reading pixels.
std::unique_ptr<SxImageRgbaBytes> renderOnce (Layer& look, SxImageRgbaBytes& input, int seed = 7, float scale = 0.1f)
{
    return renderLayerOnce (look, input, seed, scale);
}

// All settings as text at full float precision, Layer's own keys included.
juce::StringPairArray savedValues (Layer& look)
{
    SxPropertySet set;
    // The precision holds only while this object lives, so it must be created before saveState.
    // Without it the floats are written with about six digits, and a look loaded from the text
    // could differ slightly from the one saved.
    const Grunge::ScopedPresetPrecision precision;
    look.saveState (set, LayerSaveOptions());
    return set.getAllProperties();
}

void loadFrom (Layer& look, const juce::StringPairArray& values)
{
    SxPropertySet set;
    for (int i = 0; i < values.size(); ++i)
        set.setValue (values.getAllKeys()[i], values.getAllValues()[i]);
    look.loadState (set, LayerSaveOptions());
}

// Runs the message loop in slices of 5 ms until the condition holds, for at most 200 slices, about
// one second. The condition is tested before each slice, so one that already holds costs no wait,
// and the last test tells the caller whether it was met or time ran out. It must run on the
// message thread.
bool pumpUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

// Runs everything posted so far: a marker posted now runs after them.
void drainMessages()
{
    // The flag is shared with the callback instead of living on this stack frame: if pumpUntil
    // gives up first, the marker may still run later and needs somewhere valid to write.
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    pumpUntil ([done] { return *done; });
}

// Byte 0, the lowest, is alpha, and bytes 1 to 3 are red, green and blue. That is the layout
// makeWord builds, so makeWord (255, 83, 108, 71) gives 83 for index 1.
int byteOf (juce::uint32 w, int i)
{
    return (int) ((w >> (8 * i)) & 0xffu);
}
} // namespace

//==============================================================================
// Image operations of the looks.
TEST (GrungeImageOps, BlackThresholdZeroPaintsNoBlackAndFullThresholdCrushesDarkGreys)
{
    // 64 x 4 makes 256 pixels, one for each possible byte value, so the index of a pixel is also
    // the value it started with.
    SxImageAlphaByte none (64, 4), full (64, 4);
    for (int i = 0; i < 256; ++i)
        none.pixels[i] = full.pixels[i] = (juce::uint8) i;
    // Seeding first makes any random draws in the two calls the same on every run, so the small
    // tolerances below are met or missed repeatably.
    seedGlobalRandom (3);
    none.applyBlackThreshold (0, 0, 255);
    full.applyBlackThreshold (0, 100, 255);
    for (int v = 0; v < 256; ++v)
    {
        EXPECT_LE (none.pixels[v], 1) << v;
        // Written out, this is 255 * (1 - (v / 100)^2): v = 0 gives 255, v = 50 gives 191 and v =
        // 99 gives 5. From 100 on the formula would fall to zero and below, so those values are
        // checked separately as practically zero.
        const int expected = (int) ((1.0f - (1.0f - (1.0f - v / 100.0f)) * (1.0f - (1.0f - v / 100.0f))) * 255.0f);
        if (v >= 100)
            EXPECT_LE (full.pixels[v], 1) << v;
        else
            EXPECT_NEAR (full.pixels[v], expected, 2) << v;
    }
    EXPECT_GE (full.pixels[0], 253);
}

TEST (GrungeImageOps, BleachFollowsTheOverlayRules)
{
    struct Case
    {
        juce::uint32 in;
        float amount;
        juce::uint32 out;
    };
    // Black and white are fixed points, pure red turns into an even grey of 255 / 3 = 85 at full
    // amount, and an amount of 0 returns the word untouched, with its alpha of 200.
    const Case cases[] = {
        { makeWord (255, 128, 128, 128), 1.0f, makeWord (255, 129, 129, 129) },
        { makeWord (255, 255, 0, 0), 1.0f, makeWord (255, 85, 85, 85) },
        { makeWord (255, 0, 0, 0), 0.6f, makeWord (255, 0, 0, 0) },
        { makeWord (255, 255, 255, 255), 0.6f, makeWord (255, 255, 255, 255) },
        { makeWord (200, 12, 140, 77), 0.0f, makeWord (200, 12, 140, 77) },
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes source (1, 1), out (1, 1);
        source.setPixel (c.in, 0, 0);
        // The target is also passed as the second picture of the call, so it has to hold the
        // source's pixels before bleach runs. A fresh image would leave that input undefined for
        // this test.
        out.copyFrom (source);
        out.bleach (source, out, c.amount);
        EXPECT_EQ (out.getPixel (0, 0), c.out) << std::hex << c.in;
    }
}

TEST (GrungeImageOps, TwoColourToneKeepsBlackAndWhiteAndIgnoresTheColoursAlpha)
{
    SxImageRgbaBytes a (3, 1), b (3, 1);
    for (auto* img : { &a, &b })
    {
        img->setPixel (makeWord (255, 0, 0, 0), 0, 0);
        img->setPixel (makeWord (255, 255, 255, 255), 1, 0);
        img->setPixel (makeWord (128, 90, 200, 30), 2, 0);
    }
    // The two calls use the same colour bytes and differ only in the alpha bytes, 255 against 3
    // and 100 against 255. Equal pictures therefore show that neither alpha has an influence.
    a.twoColourTone (makeWord (255, 70, 30, 0), 1.0f, makeWord (100, 170, 130, 100));
    b.twoColourTone (makeWord (3, 70, 30, 0), 1.0f, makeWord (255, 170, 130, 100));
    EXPECT_TRUE (a.hasSamePixels (b));
    // The mask drops the low alpha byte, so black and white are compared by colour alone.
    EXPECT_EQ (a.getPixel (0, 0) & ~0xffu, 0u);
    EXPECT_EQ (a.getPixel (1, 0) & ~0xffu, 0xffffff00u);
    EXPECT_EQ (byteOf (a.getPixel (2, 0), 0), 128); // alpha kept
}

//==============================================================================
// Identity, construction and registration.
TEST (GrungeLooks, NamesOfTheSevenLooks)
{
    struct Names
    {
        const char* cls;
        const char* type;
        const char* style;
    };
    // The three names serve different lookups: the class name creates a look through the registry,
    // the type name finds its preset bundle, and the style name finds its preset folder. They can
    // all differ, as in PopArtGrunge, Pop Grunge and Pop.
    const Names names[] = {
        { "PopArtGrunge", "Pop Grunge", "Pop" },    { "Bleach", "Bleached", "Bleached" },
        { "Grunge", "Grunge", "Classic" },          { "GrungeDistressed", "Distressed", "Distressed" },
        { "GrungeGritty", "Gritty", "Gritty" },     { "GrungeWorn", "Worn", "Worn" },
        { "GrungeWornPop", "Worn Pop", "Worn Pop" }
    };
    auto prototypes = createGrungeLookPrototypes();
    ASSERT_EQ (prototypes.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        // The prototypes arrive as plain pointers that this test must delete, hence the wrapping.
        // The instance made from each one is a separate object with an owner of its own.
        std::unique_ptr<Layer> p (prototypes[i]);
        EXPECT_EQ (p->getClassName(), names[i].cls);
        EXPECT_EQ (p->getTypeName(), names[i].type);
        EXPECT_EQ (p->getStyleName(), names[i].style);
        std::unique_ptr<Layer> copy (p->createInstance());
        EXPECT_EQ (copy->getClassName(), names[i].cls);
    }

    std::vector<juce::String> grouped;
    // The callback receives each look in registration order, and here it only notes the class
    // name. After the call the registry must be able to create each of these classes by name.
    registerGrungeLooks ([&grouped] (Layer* l) { grouped.push_back (l->getClassName()); });
    ASSERT_EQ (grouped.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (grouped[i], classNames[i]);
        std::unique_ptr<Layer> made (EffectRegistry::createByClassName (classNames[i]));
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getClassName(), classNames[i]);
    }
}

TEST (GrungeLooks, NewLayersDrawTheirSettingsFromTheFixedListsAndRanges)
{
    const auto overlays = Grunge::textureNames (Grunge::overlaysEntry);
    const auto borders = Grunge::textureNames (Grunge::bordersEntry);
    ASSERT_GE (overlays.size(), 95);
    ASSERT_GE (borders.size(), 30);
    juce::StringArray allowedGrunge, allowedEdge;
    // The position lists count from 1, so p - 1 is the index. The sizes are asserted first because
    // a juce::StringArray answers a bad index with empty text, and an empty name would then pass
    // as an allowed one.
    for (int p : Grunge::grungePositions)
        allowedGrunge.add (overlays[p - 1]);
    for (int p : Grunge::edgePositions)
        allowedEdge.add (borders[p - 1]);

    // One seed shows one draw, so 25 seeds sample the ranges. Within a round the layers are built
    // one after another from the same random stream, so adding or moving a constructor here
    // changes what the later ones draw.
    for (int seed = 1; seed <= 25; ++seed)
    {
        seedGlobalRandom (seed);
        Grunge g;
        EXPECT_TRUE (allowedGrunge.contains (g.grungeFileName)) << g.grungeFileName;
        EXPECT_TRUE (allowedGrunge.contains (g.grunge2FileName));
        EXPECT_TRUE (allowedEdge.contains (g.borderFileName)) << g.borderFileName;
        EXPECT_EQ (g.paperColor, makeWord (255, 0, 0, 0));
        // The edge starts either fully off or fully on, never in between, so a range check would
        // be too weak here.
        EXPECT_TRUE (g.borderStrength == 0.0f || g.borderStrength == 1.0f);
        for (int i = 1; i <= 3; ++i)
        {
            EXPECT_GE (byteOf (g.toneColor, i), 30);
            EXPECT_LE (byteOf (g.toneColor, i), 114);
            EXPECT_LE (byteOf (g.agedColor, i), 124);
            EXPECT_LE (byteOf (g.grunge2Color, i), 124);
        }
        EXPECT_EQ (byteOf (g.toneColor, 0), 255);
        EXPECT_LT (g.imageFadeOut, 0.55f);
        EXPECT_GE (g.enhance, 0.15f);

        PopArtGrunge pop;
        EXPECT_EQ (pop.posterizeColors, 0.5f);
        EXPECT_EQ (pop.toneLightColor, makeWord (255, 170, 130, 100));
        EXPECT_GE (pop.colourDetail, 0.125f);
        EXPECT_LT (pop.colourDetail, 0.675f);

        Bleach bleach;
        EXPECT_GE (bleach.bleach, 0.65f);
        EXPECT_LT (bleach.bleach, 1.0f);

        GrungeDistressed distressed;
        GrungeGritty gritty;
        GrungeWorn worn;
        GrungeWornPop wornPop;
        // The four paper looks are reached through the settings type they share, which lets one
        // loop check the common starting paper.
        for (auto* paper : std::initializer_list<GrungePaperSettings*> { &distressed, &gritty, &worn, &wornPop })
            EXPECT_EQ (paper->papersFileName, "Aged-Paper00");
        // The alpha byte of the paper tint starts at 0 in Worn Pop but at 255 in Worn, although
        // both use the same field.
        EXPECT_EQ (byteOf (wornPop.agedPaperColor, 0), 0);
        EXPECT_EQ (byteOf (worn.agedPaperColor, 0), 255);
        EXPECT_EQ (wornPop.posterizeColors, 0.5f);
    }
}

TEST (GrungeLooks, PosterizeCountsAndMedianRadii)
{
    PopArtGrunge pop;
    // The setting 0 .. 1 maps to 3 .. 12 colours. Halfway, 3 + 0.5 * 9 = 7.5 comes out as 7, so
    // the count is cut and not rounded up.
    const std::pair<float, int> counts[] = { { 0.0f, 3 }, { 1.0f, 12 }, { 0.5f, 7 } };
    for (auto [p, n] : counts)
    {
        pop.posterizeColors = p;
        EXPECT_EQ (pop.getPaletteColourCount(), n);
    }
    // Detail and radius run in opposite directions: full detail means no median at all, and no
    // detail means the largest radius, 7 at scale 1.
    pop.colourDetail = 1.0f;
    EXPECT_EQ (pop.getMedianRadius (1.0f), 0);
    pop.colourDetail = 0.0f;
    EXPECT_EQ (pop.getMedianRadius (1.0f), 7);
}

//==============================================================================
// Settings.
TEST (GrungeLooks, EveryLookRoundTripsItsSettings)
{
    for (const char* cls : classNames)
    {
        seedGlobalRandom (11);
        auto a = createGrungeLook (cls);
        a->randomize();
        const auto saved = savedValues (*a);
        // This look has drawn settings of its own, so the comparison holds only if loading
        // replaces them with the saved ones. Both sides are read at full precision, which makes a
        // lost last digit visible.
        auto b = createGrungeLook (cls);
        loadFrom (*b, saved);
        EXPECT_EQ (savedValues (*b), saved) << cls;

        // The usual six-digit text loads back to the same text too.
        SxPropertySet shortSet;
        // Six digits can round a float, so the numbers need not survive exactly. What must hold is
        // that text, once written, is stable: loading and saving it again gives the same keys and
        // values.
        a->saveState (shortSet, LayerSaveOptions());
        auto c = createGrungeLook (cls);
        c->loadState (shortSet, LayerSaveOptions());
        SxPropertySet again;
        c->saveState (again, LayerSaveOptions());
        EXPECT_EQ (again.getAllProperties(), shortSet.getAllProperties()) << cls;
    }
}

TEST (GrungeLooks, PopSavesColourDetailInverted)
{
    PopArtGrunge pop;
    // The stored key holds 1 - colourDetail, so 0.3 is written as 0.7, and loading 0.7 turns it
    // back into 0.3.
    pop.colourDetail = 0.3f;
    SxPropertySet set;
    pop.saveState (set, LayerSaveOptions());
    EXPECT_EQ (set.getValue ("textureStrength", {}), "0.7");
    set.setValue ("textureStrength", "0.7");
    pop.loadState (set, LayerSaveOptions());
    EXPECT_FLOAT_EQ (pop.colourDetail, 0.3f);

    SxPropertySet empty;
    // A missing number reads as 0. For the inverted key this means full detail, 1 - 0 = 1, while
    // the posterize setting simply becomes 0.
    pop.loadState (empty, LayerSaveOptions());
    EXPECT_EQ (pop.posterizeColors, 0.0f);
    EXPECT_EQ (pop.colourDetail, 1.0f);
}

TEST (GrungeLooks, LoadingReducesNamesAndAppliesTheNoneRules)
{
    Grunge g;
    SxPropertySet set;
    // A stored name may be a whole path with Windows or Unix separators; only the file name
    // without its extension is kept. The special names a-none (texture) and 0a-none (edge) force
    // the matching strength to 0, here even against an explicit 0.8.
    set.setValue ("grungeFileName", "C:\\Textures\\Overlay_06.png");
    set.setValue ("grunge2FileName", "a-none");
    set.setValue ("grunge2Strength", "0.8");
    set.setValue ("borderFileName", "0a-none");
    set.setValue ("toneColorRed", "300");
    g.loadState (set, LayerSaveOptions());
    EXPECT_EQ (g.grungeFileName, "Overlay_06");
    EXPECT_EQ (g.grunge2FileName, "a-none");
    EXPECT_EQ (g.grunge2Strength, 0.0f);
    EXPECT_EQ (g.borderStrength, 0.0f);
    // An oversized colour value wraps to its low byte and is not held at 255: 300 - 256 = 44.
    EXPECT_EQ (byteOf (g.toneColor, 1), 300 & 0xff);
    EXPECT_EQ (g.strength, 0.0f); // missing numbers are 0...
    EXPECT_EQ (g.imageFadeOut, 0.0f);

    SxPropertySet bare;
    // Loading replaces the earlier values instead of merging with them: with an empty set the
    // texture name from above is gone, and the edge strength changes from 0 to its own default of
    // 1.
    g.loadState (bare, LayerSaveOptions());
    EXPECT_EQ (g.borderStrength, 1.0f); // ...except the edge strength
    EXPECT_TRUE (g.grungeFileName.isEmpty());

    SxPropertySet saved;
    // An empty name is left out of the saved settings altogether, while a number is written even
    // when it is 0.
    g.saveState (saved, LayerSaveOptions());
    EXPECT_FALSE (saved.containsKey ("grungeFileName"));
    EXPECT_EQ (saved.getValue ("toneColorRed", {}), "0");

    GrungeGritty gritty;
    SxPropertySet paper;
    paper.setValue ("papersFileName", "/home/x/papers/Aged-Paper07.jpg");
    // The fine step is held within 0 .. 1 on loading, so -1 becomes 0. A negative value can still
    // be set directly on the field, as later tests do.
    paper.setValue ("softenSharpen", "-1");
    gritty.loadState (paper, LayerSaveOptions());
    EXPECT_EQ (gritty.papersFileName, "Aged-Paper07");
    EXPECT_EQ (gritty.softenSharpen, 0.0f);

    GrungeDistressed distressed;
    SxPropertySet fade;
    fade.setValue ("imageFadeOut", "0.42");
    // Distressed feeds two fields from the one key imageFadeOut, so they are equal after a load,
    // and saving writes that key again from them.
    distressed.loadState (fade, LayerSaveOptions());
    EXPECT_FLOAT_EQ (distressed.fade, 0.42f);
    EXPECT_FLOAT_EQ (distressed.imageFadeOut, 0.42f);
    SxPropertySet out;
    distressed.saveState (out, LayerSaveOptions());
    EXPECT_EQ (out.getValue ("imageFadeOut", {}), "0.42");
}

TEST (GrungeLooks, LegacyListsPutEachPositionInItsSetting)
{
    // Position p holds p / 100 (numbers), p (colour bytes, the whole number at the start of the
    // text) or a name.
    auto list = [] (std::map<int, juce::String> names)
    {
        juce::StringArray lines;
        // One text serves two readings: position 5 holds "5e-2", which is 0.05 as a float and 5 as
        // a leading whole number. A wrong position therefore shows up as a wrong value in either
        // kind of field.
        for (int p = 0; p < 32; ++p)
            lines.add (names.count (p) ? names[p] : juce::String (p) + "e-2");
        return lines;
    };
    // A colour takes four positions in the order red, green, blue, alpha, while makeWord takes
    // alpha first. For example, colour (7) expects 7, 8 and 9 as the colour bytes and 10 as alpha.
    auto colour = [] (int first) { return makeWord (first + 3, first, first + 1, first + 2); };

    {
        Grunge g;
        // The old list has no place for this setting, so the value set here must come through the
        // load unchanged.
        g.enhance = 0.33f;
        auto lines = list ({ { 5, "x/Overlay_06.png" }, { 6, "a-none" }, { 26, "Border_04.jpg" } });
        g.loadLegacyValues (lines);
        EXPECT_EQ (g.strength, 0.0f);
        EXPECT_EQ (g.imageFadeOut, 0.02f);
        EXPECT_EQ (g.grungeFileName, "Overlay_06");
        EXPECT_EQ (g.grunge2FileName, "a-none");
        EXPECT_EQ (g.grunge2Strength, 0.0f); // "a-none" wins over position 15
        EXPECT_EQ (g.agedColor, colour (7));
        EXPECT_EQ (g.paperColor, colour (11));
        EXPECT_EQ (g.grunge2Color, colour (16));
        EXPECT_EQ (g.toneColorStrength, 0.2f);
        EXPECT_EQ (g.toneColor, colour (21));
        EXPECT_EQ (g.borderFileName, "Border_04");
        EXPECT_EQ (g.enhance, 0.33f);
    }
    {
        PopArtGrunge pop;
        // Pop reads colour detail directly from position 1, without the inversion used for its
        // stored key. Its second tone colour takes positions 25 to 28, which moves the edge name
        // from 26 in Grunge to 30 here.
        auto lines = list ({ { 5, "Overlay_10" }, { 6, "Overlay_11" }, { 30, "0a-none" } });
        pop.loadLegacyValues (lines);
        EXPECT_EQ (pop.colourDetail, 0.01f);
        EXPECT_EQ (pop.posterizeColors, 0.04f);
        EXPECT_EQ (pop.toneLightColor, colour (25));
        EXPECT_EQ (pop.borderStrength, 0.0f);
        EXPECT_EQ (pop.grunge2Strength, 0.15f);
    }
    {
        Bleach b;
        // Bleach has an extra number at position 5, so what follows sits one place later than in
        // Grunge: the aged colour moves from 7 to 8, the tone colour from 21 to 22 and the edge
        // name from 26 to 27.
        auto lines = list ({ { 6, "Overlay_10" }, { 7, "a-none" }, { 27, "Border_02" } });
        b.loadLegacyValues (lines);
        EXPECT_EQ (b.bleach, 0.05f);
        EXPECT_EQ (b.agedColor, colour (8));
        EXPECT_EQ (b.paperColor, colour (12));
        EXPECT_EQ (b.grunge2Strength, 0.0f);
        EXPECT_EQ (b.grunge2Color, colour (17));
        EXPECT_EQ (b.toneColorStrength, 0.21f);
        EXPECT_EQ (b.toneColor, colour (22));
        EXPECT_EQ (b.borderFileName, "Border_02");
    }
    {
        GrungeDistressed d;
        // The list carries no paper name, so the name drawn at construction is remembered and must
        // still be there afterwards. The fade at position 5 and the image fade at position 2 are
        // separate here, although they share one key in the stored settings.
        const auto paper = d.papersFileName;
        auto lines = list ({ { 6, "Overlay_10" }, { 7, "Overlay_11" }, { 27, "Border_02" } });
        d.loadLegacyValues (lines);
        EXPECT_EQ (d.fade, 0.05f);
        EXPECT_EQ (d.imageFadeOut, 0.02f);
        EXPECT_EQ (d.papersFileName, paper);
    }
    {
        GrungeGritty g;
        auto lines = list ({ { 5, "Overlay_10" }, { 6, "Overlay_11" }, { 27, "Border_02" } });
        // Position 2 gets a value below the range to show that the old route applies the same
        // lower limit as loading by key.
        lines.set (2, "-1");
        g.loadLegacyValues (lines);
        EXPECT_EQ (g.softenSharpen, 0.0f); // kept inside its range
        EXPECT_EQ (g.aceStrength, 0.03f);
        EXPECT_EQ (g.agedPaperStrength, 0.2f);
        EXPECT_EQ (g.agedTintPaperStrength, 0.21f);
        EXPECT_EQ (g.toneColor, colour (22));
    }
    {
        GrungeWorn w;
        // Position 22 begins the paper tint in Worn, where Gritty, with the same name positions,
        // reads its tone colour.
        auto lines = list ({ { 5, "Overlay_10" }, { 6, "Overlay_11" }, { 27, "Border_02" } });
        w.loadLegacyValues (lines);
        EXPECT_EQ (w.agedTintPaperStrength, 0.21f);
        EXPECT_EQ (w.agedPaperColor, colour (22));
    }
    {
        GrungeWornPop w;
        // Worn Pop has both the paper settings and the poster settings, so its list is the longest
        // used here: paper tint from 22, light tone from 26 and the edge name at 31, the last
        // position of the list.
        auto lines = list ({ { 5, "Overlay_10" }, { 6, "Overlay_11" }, { 31, "Border_02" } });
        w.loadLegacyValues (lines);
        EXPECT_EQ (w.colourDetail, 0.01f);
        EXPECT_EQ (w.posterizeColors, 0.04f);
        EXPECT_EQ (w.agedPaperStrength, 0.2f);
        EXPECT_EQ (w.agedPaperColor, colour (22));
        EXPECT_EQ (w.toneLightColor, colour (26));
        EXPECT_EQ (w.borderFileName, "Border_02");
    }
    {
        // A short list reads the missing positions as empty text.
        Grunge g;
        // With one entry only position 0 is real. Empty text gives 0 for numbers and for all four
        // colour bytes, so the tone colour becomes a word of 0 with alpha 0 as well.
        juce::StringArray shortList { "0.5" };
        g.loadLegacyValues (shortList);
        EXPECT_EQ (g.strength, 0.5f);
        EXPECT_TRUE (g.borderFileName.isEmpty());
        EXPECT_EQ (g.toneColor, 0u);
    }
}

//==============================================================================
// Factory presets.
TEST (GrungeLooks, EveryFactoryPresetLoadsBackWithTheValuesWritten)
{
    int presets = 0;
    for (const char* cls : classNames)
    {
        auto look = createGrungeLook (cls);
        const auto* bundle = BuiltInPresets::bundle (look->getTypeName());
        ASSERT_NE (bundle, nullptr) << cls;
        ASSERT_EQ (bundle->count, 40) << cls;
        // Even entries are thumbnails and odd ones are settings, so the loop starts at 1 and steps
        // by 2. That makes 20 settings for each bundle of 40, and 7 * 20 = 140 in all.
        for (int i = 1; i < bundle->count; i += 2)
        {
            const juce::String name (bundle->names[i]);
            ASSERT_TRUE (name.endsWith (".pre")) << name;
            auto xml = parsePlistText (juce::String::fromUTF8 (bundle->data[i], bundle->sizes[i]));
            ASSERT_NE (xml, nullptr) << name;
            SxPropertySet preset;
            preset.loadFromPlist (*xml);
            look->loadState (preset, LayerSaveOptions());
            // One look loads the presets one after another, so a value left over from the previous
            // preset would show here. The full precision matters because presets carry numbers
            // such as 0.0101884492, longer than the usual text.
            const auto saved = savedValues (*look);
            // Only the keys the preset contains are compared, so a look may save further keys of
            // its own.
            for (const auto& key : preset.getAllProperties().getAllKeys())
                EXPECT_EQ (saved[key], preset.getValue (key, {})) << name << " " << key;
            ++presets;
        }
    }
    EXPECT_EQ (presets, 140);

    // The loop above compares loading with saving, so mistakes that cancel each other would pass.
    // These fixed values for one preset check the loading side alone.
    Grunge first;
    const auto* bundle = BuiltInPresets::bundle ("Grunge");
    auto xml = parsePlistText (juce::String::fromUTF8 (bundle->data[1], bundle->sizes[1]));
    SxPropertySet set;
    set.loadFromPlist (*xml);
    first.loadState (set, LayerSaveOptions());
    EXPECT_EQ (first.grungeFileName, "Overlay_06");
    EXPECT_EQ (first.toneColor, makeWord (255, 83, 108, 71));
    EXPECT_FLOAT_EQ (first.imageFadeOut, 0.0101884492f);
    EXPECT_EQ (first.enhance, 0.0f);
}

TEST (GrungeLooks, RegisterBuiltInPresetsInstallsTheBundleIntoTheStyleFolder)
{
    GrungeWorn worn;
    // The bundle is found by the type name and installed in the folder of the style name; both are
    // "Worn" for this look. The bytes are compared entry by entry, thumbnails included, and
    // afterwards the look must report that its folder has presets.
    worn.registerBuiltInPresets();
    const auto folder = Layer::getPresetFolder ("Worn");
    const auto* bundle = BuiltInPresets::bundle ("Worn");
    ASSERT_NE (bundle, nullptr);
    for (int i = 0; i < bundle->count; ++i)
    {
        juce::MemoryBlock written;
        ASSERT_TRUE (folder.getChildFile (bundle->names[i]).loadFileAsData (written)) << bundle->names[i];
        EXPECT_EQ (written, juce::MemoryBlock (bundle->data[i], (size_t) bundle->sizes[i]));
    }
    EXPECT_TRUE (worn.hasUserPresets());
}

//==============================================================================
// Rendering.
TEST (GrungeLooks, RendersAreRepeatableAndKeepTransparency)
{
    auto card = testCard();
    card->setPixel (0, 5, 5);                             // transparent black
    card->setPixel (makeWord (0, 200, 200, 200), 30, 20); // transparent white
    for (const char* cls : classNames)
    {
        seedGlobalRandom (5);
        auto look = createGrungeLook (cls);
        // The same look is rendered twice with the same seed, so the second render also shows that
        // the first left nothing behind that changes the result.
        auto a = renderOnce (*look, *card);
        auto b = renderOnce (*look, *card);
        ASSERT_NE (a, nullptr) << cls;
        EXPECT_TRUE (a->hasSamePixels (*b)) << cls;
        EXPECT_FALSE (a->hasSamePixels (*card)) << cls;
        // The two transparent pixels have different hidden colours, and neither may gain alpha
        // from textures, paper or edge. The opaque pixel at 10, 10 is the counter-check that the
        // render does not simply clear everything.
        EXPECT_EQ (byteOf (a->getPixel (5, 5), 0), 0) << cls;
        EXPECT_EQ (byteOf (a->getPixel (30, 20), 0), 0) << cls;
        EXPECT_GT (byteOf (a->getPixel (10, 10), 0), 0) << cls;
    }
}

// Gritty keeps its working image from render to render: renders of other sizes in between, with
// either sign of the fine step, must give what a fresh look gives.
TEST (GrungeLooks, GrittyRendersAfterRendersOfOtherSizesMatchAFreshLook)
{
    // The first size returns as the third one, after a wider and lower picture, and the last is
    // narrower and taller. A working image reused with old dimensions or old contents would give
    // different bytes.
    const std::unique_ptr<SxImageRgbaBytes> cards[] = { testCard (48, 36), testCard (64, 20), testCard (48, 36),
                                                        testCard (31, 47) };
    for (const float soften : { 0.6f, -0.6f })
    {
        seedGlobalRandom (3);
        auto kept = createGrungeLook ("GrungeGritty");
        auto& gritty = static_cast<GrungeGritty&> (*kept);
        gritty.aceStrength = 0.8f;
        gritty.softenSharpen = soften;
        for (const auto& card : cards)
        {
            auto fresh = createGrungeLook ("GrungeGritty");
            // The fresh look draws random settings when it is created, so the kept look's values
            // are loaded over them; the two may then differ only in what the kept one remembers.
            loadFrom (*fresh, savedValues (*kept));
            static_cast<GrungeGritty&> (*fresh).softenSharpen = soften; // loading keeps it within 0 .. 1
            auto expected = renderOnce (*fresh, *card, 11, 0.4f);
            auto got = renderOnce (*kept, *card, 11, 0.4f);
            ASSERT_NE (got, nullptr);
            EXPECT_TRUE (got->hasSamePixels (*expected)) << soften << " at " << card->width << "x" << card->height;
        }
    }
}

TEST (GrungeLooks, EdgeStrengthZeroLeavesColoursAndOneFramesThePicture)
{
    auto card = testCard();
    Grunge g;
    // With the strength at 0, two different edge textures must give one picture, so the texture
    // cannot leak into the colours. Strength 1 with a red paper colour then has to change it.
    g.borderStrength = 0.0f;
    g.borderFileName = "Border_01";
    auto a = renderOnce (g, *card);
    g.borderFileName = "Border_09";
    auto b = renderOnce (g, *card);
    EXPECT_TRUE (a->hasSamePixels (*b));

    g.borderStrength = 1.0f;
    g.paperColor = makeWord (255, 255, 0, 0);
    auto framed = renderOnce (g, *card);
    EXPECT_FALSE (framed->hasSamePixels (*a));
}

TEST (GrungeLooks, AMissingTextureFallsBackToTheFirstItemThroughTheMessageThread)
{
    auto card = testCard();
    const auto firstOverlay = Grunge::textureNames (Grunge::overlaysEntry)[0];
    const auto firstPaper = Grunge::textureNames (Grunge::backgroundsEntry)[0];

    // A render on the message thread stores the fallback at once.
    {
        Grunge g;
        g.grungeFileName = "NoSuchTexture";
        g.borderFileName = {};
        renderOnce (g, *card);
        EXPECT_EQ (g.grungeFileName, firstOverlay);
        EXPECT_EQ (g.borderFileName, Grunge::textureNames (Grunge::bordersEntry)[0]);
    }

    // A render on a worker leaves the settings alone; the message thread takes the new names.
    {
        // Both names are wrong, one texture and one paper, so the pump below has to wait until
        // both replacements have arrived.
        GrungeWorn w;
        w.grunge2FileName = "NoSuchTexture";
        w.papersFileName = "NoSuchPaper";
        std::unique_ptr<SxImageRgbaBytes> fromWorker, fromHere;
        std::thread worker ([&] { fromWorker = renderOnce (w, *card); });
        // Joining before reading the fields avoids a race with the render. The old names must
        // still be there, since the message thread is this one and has not dispatched anything
        // yet.
        worker.join();
        EXPECT_EQ (w.grunge2FileName, "NoSuchTexture");
        EXPECT_EQ (w.papersFileName, "NoSuchPaper");
        EXPECT_TRUE (pumpUntil ([&] { return w.grunge2FileName == firstOverlay && w.papersFileName == firstPaper; }));

        // The fallback rendered what the stored fallback name renders.
        fromHere = renderOnce (w, *card);
        EXPECT_TRUE (fromWorker->hasSamePixels (*fromHere));
    }

    // A name chosen after the render started is not overwritten by the late fallback.
    {
        Grunge g;
        g.grungeFileName = "NoSuchTexture";
        // The replacement is already posted when the worker ends, but it is not delivered until
        // messages run. The name is changed in that gap, and drainMessages then makes sure the
        // delivery has happened before the check.
        std::thread worker ([&] { renderOnce (g, *card); });
        worker.join();
        g.grungeFileName = "Overlay_30";
        drainMessages();
        EXPECT_EQ (g.grungeFileName, "Overlay_30");
    }

    // A layer deleted before its fallback arrives is not touched.
    {
        auto g = std::make_unique<Grunge>();
        g->grungeFileName = "NoSuchTexture";
        std::thread worker ([&] { renderOnce (*g, *card); });
        worker.join();
        // The layer dies while its message is still queued. There is nothing left to compare, so
        // this part passes if delivering the message does not touch the deleted object.
        g.reset();
        drainMessages();
    }
}

TEST (GrungeLooks, ChoosingAnEdgeTurnsAZeroEdgeStrengthOn)
{
    juce::Component stranger;
    Grunge g;
    g.buildControls();
    // Rows are found by component name in pageRows, which buildControls fills, so the controls
    // have to be built first. A null result means that the row was renamed or is not shown.
    auto rowNamed = [&g] (const char* name) -> juce::Component*
    {
        for (const auto& shown : g.pageRows)
            if (shown.row->getName() == name)
                return shown.row;
        return nullptr;
    };
    auto* grungeRow = rowNamed ("grungeStrengthImageSlider");
    auto* edgeRow = rowNamed ("borderStrengthImageSlider");
    ASSERT_NE (grungeRow, nullptr);
    ASSERT_NE (edgeRow, nullptr);
    g.borderStrength = 0.0f;
    g.strength = 0.0f;

    // Choosing a texture changes its name and leaves a strength of 0 alone. The edge row below is
    // the exception: choosing there raises 0 to 1, so that the chosen edge is visible.
    g.imageChosen (grungeRow, 2);
    EXPECT_EQ (g.grungeFileName, Grunge::textureNames (Grunge::overlaysEntry)[2]);
    EXPECT_EQ (g.strength, 0.0f);

    g.imageChosen (edgeRow, 3);
    EXPECT_EQ (g.borderFileName, Grunge::textureNames (Grunge::bordersEntry)[3]);
    EXPECT_EQ (g.borderStrength, 1.0f);

    const auto before = g.grungeFileName;
    // A component that is not one of the look's rows must change nothing.
    g.imageChosen (&stranger, 5);
    EXPECT_EQ (g.grungeFileName, before);

    // This empties pageRows, so the two row pointers taken above are not used after it.
    g.releaseUserInterface();
    EXPECT_TRUE (g.pageRows.empty());
}

TEST (GrungeLooks, PackMasksDecodeToTheSameBytesAsTheGeneralPath)
{
    for (auto [entry, item] : { std::pair<const char*, const char*> { Grunge::overlaysEntry, "Overlay_10" },
                                { Grunge::overlaysEntry, "h-texture_13" },
                                { Grunge::bordersEntry, "Border_04" },
                                { Grunge::backgroundsEntry, "Aged-Paper03" } })
    {
        std::unique_ptr<SxImageAlphaByte> mask (SxResourcePack::loadAlphaImage (entry, item));
        std::unique_ptr<SxImageRgbaBytes> rgba (SxResourcePack::loadRgbaImage (entry, item));
        ASSERT_NE (mask, nullptr) << item;
        ASSERT_NE (rgba, nullptr) << item;
        // The reference mask is made by converting the full colour decode to grey, so the direct
        // mask decode has to match it in size and in each byte.
        SxImageAlphaByte grey (*rgba);
        ASSERT_EQ (mask->width, grey.width);
        ASSERT_EQ (mask->height, grey.height);
        EXPECT_EQ (std::memcmp (mask->pixels, grey.pixels, (size_t) grey.width * (size_t) grey.height), 0) << item;
    }
    EXPECT_EQ (SxResourcePack::loadAlphaImage (Grunge::overlaysEntry, "NoSuchTexture"), nullptr);

    // Papers: the pixel words equal the framework decode's.
    const auto decoded = SxResourcePack::loadImage (Grunge::backgroundsEntry, "Aged-Paper03");
    std::unique_ptr<SxImageRgbaBytes> general (SxImageRgbaBytes::createFromJuceImage (decoded));
    std::unique_ptr<SxImageRgbaBytes> paper (SxResourcePack::loadRgbaImage (Grunge::backgroundsEntry, "Aged-Paper03"));
    ASSERT_NE (general, nullptr);
    ASSERT_NE (paper, nullptr);
    EXPECT_TRUE (paper->hasSamePixels (*general));
}

TEST (GrungeLooks, EveryFactoryPresetHasARenderedThumbnail)
{
    for (const auto* bundle : BuiltInPresets::bundles())
    {
        ASSERT_EQ (bundle->count, 40) << bundle->bundleName;
        // The loop also reads entry i + 1, which is in range because the count was just checked to
        // be even. Dropping four characters removes ".jpg", so a thumbnail and its settings must
        // share their base name.
        for (int i = 0; i < bundle->count; i += 2)
        {
            const juce::String name (bundle->names[i]);
            EXPECT_TRUE (name.endsWith (".jpg")) << name;
            EXPECT_EQ (juce::String (bundle->names[i + 1]), name.dropLastCharacters (4) + ".pre");
            std::unique_ptr<SxImageRgbaBytes> thumb (bundle->loadBundleRgbaImage (name));
            ASSERT_NE (thumb, nullptr) << name;
            EXPECT_EQ (thumb->width, 200) << name;
            EXPECT_EQ (thumb->height, 200) << name;
        }
    }
}

TEST (GrungeLooks, WithoutTexturesTheStepsAreSkippedAndTheRenderCompletes)
{
    auto card = testCard();
    Grunge g;
    // With the three strengths at 0 the textures have no effect, which makes this render the
    // reference for what must remain when the textures cannot be read.
    g.strength = g.grunge2Strength = g.borderStrength = 0.0f;
    auto withTextures = renderOnce (g, *card);

    // Points the resource pack at another file for one scope. The index is forgotten after each
    // switch, since it would otherwise still describe the earlier file, and the destructor undoes
    // the change even when a failed ASSERT leaves the test early.
    struct PackOverride
    {
        PackOverride (const juce::File& f)
        {
            SxResourcePack::setPackFileOverride (f);
            SxResourcePack::forgetIndex();
        }
        ~PackOverride()
        {
            SxResourcePack::setPackFileOverride ({});
            SxResourcePack::forgetIndex();
        }
    };
    const PackOverride noPack (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-pack.bin"));
    g.strength = g.grunge2Strength = g.borderStrength = 1.0f;
    // With no pack there is no first item to fall back to, so the chosen names must survive the
    // render, unlike those in the missing texture test above.
    const auto names = std::make_tuple (g.grungeFileName, g.grunge2FileName, g.borderFileName);
    auto without = renderOnce (g, *card);
    ASSERT_NE (without, nullptr);
    EXPECT_TRUE (without->hasSamePixels (*withTextures));
    EXPECT_EQ (std::make_tuple (g.grungeFileName, g.grunge2FileName, g.borderFileName), names);

    for (const char* cls : classNames)
    {
        auto look = createGrungeLook (cls);
        EXPECT_NE (renderOnce (*look, *card), nullptr) << cls;
    }
}

namespace
{
// Renders a copy of picture with the look that keeps pictures from render to render and with a
// fresh look of its settings (adjusted beyond what loading keeps, where asked): the same bytes.
void expectTheRenderOfAFreshLook (Layer& kept, const char* cls, const SxImageRgbaBytes& picture, float scale,
                                  const std::string& after, const std::function<void (Layer&)>& adjust = {})
{
    // The fresh look starts with nothing kept, so its picture is the reference. The adjustment has
    // to follow loadFrom, because loading would bring an out-of-range value back into range.
    auto fresh = createGrungeLook (cls);
    loadFrom (*fresh, savedValues (kept));
    if (adjust)
        adjust (*fresh);
    // renderOnce takes a picture it may change, and the caller's is const and used again in later
    // steps, so both renders work on a copy.
    SxImageRgbaBytes input (picture);
    auto expected = renderOnce (*fresh, input, 9, scale);
    auto got = renderOnce (kept, input, 9, scale);
    ASSERT_NE (got, nullptr) << cls << ", " << after;
    EXPECT_TRUE (got->hasSamePixels (*expected)) << cls << ", " << after;
}

// Pop and Worn Pop keep the median's picture of a preview for the next render over the same
// input, palette and radius: every render must still give what a fresh look gives, whatever
// changed since the one before (a setting after the median, the input, the colour count, the
// radius), and a render after them all that matches the kept picture again must too.
TEST (GrungeLooks, PopKeptPostersServeOnlyTheSameInputPaletteAndRadius)
{
    // The two inputs have the same size and differ in a single pixel, so a kept picture matched by
    // size alone would be found out.
    const auto card = testCard (53, 41), other = testCard (53, 41);
    other->setPixel (makeWord (255, 0, 255, 0), 20, 20);
    struct Step
    {
        const char* what;
        const SxImageRgbaBytes* input;
        float toneStrength, colours, colourDetail;
    };
    // Each row up to the last changes one thing from the row above. The tone strength acts after
    // the median, so a kept picture may serve those rows; input, colour count and radius must each
    // force a new one. The last row changes several at once and returns to settings seen before.
    const Step steps[] = { { "first", card.get(), 0.5f, 0.5f, 0.3f },
                           { "tone strength", card.get(), 0.9f, 0.5f, 0.3f },
                           { "input", other.get(), 0.9f, 0.5f, 0.3f },
                           { "colour count", other.get(), 0.9f, 0.9f, 0.3f },
                           { "radius", other.get(), 0.9f, 0.9f, 0.7f },
                           { "direct radius again", other.get(), 0.2f, 0.9f, 0.7f },
                           { "back to the first", card.get(), 0.5f, 0.5f, 0.3f } };
    for (const char* cls : { "PopArtGrunge", "GrungeWornPop" })
    {
        auto kept = createGrungeLook (cls);
        for (const auto& step : steps)
        {
            // The cast is right for both classes in the loop, since Worn Pop is also a
            // PopArtGrunge and inherits these settings.
            auto& pop = static_cast<PopArtGrunge&> (*kept);
            pop.toneColorStrength = step.toneStrength;
            pop.posterizeColors = step.colours;
            pop.colourDetail = step.colourDetail;
            expectTheRenderOfAFreshLook (*kept, cls, *step.input, 1.0f, std::string ("after a change of ") + step.what);
        }
    }
}

// Gritty keeps its sharpened picture of a preview likewise, for the same input, contrast, grit and
// scale.
TEST (GrungeLooks, GrittyKeptSharpeningsServeOnlyTheSameInputSettingsAndScale)
{
    const auto card = testCard (53, 41), other = testCard (53, 41);
    other->setPixel (makeWord (255, 0, 255, 0), 20, 20);
    struct Step
    {
        const char* what;
        const SxImageRgbaBytes* input;
        float toneStrength, contrast, grit, scale;
    };
    // Only the tone strength rows leave the sharpening's own inputs alone. The others change the
    // picture, the contrast, the grit (down to -0.6, so the sign flips too) or the scale, and a
    // kept result used there would give wrong bytes.
    const Step steps[] = { { "first", card.get(), 0.5f, 0.8f, 0.6f, 0.2f },
                           { "tone strength", card.get(), 0.9f, 0.8f, 0.6f, 0.2f },
                           { "input", other.get(), 0.9f, 0.8f, 0.6f, 0.2f },
                           { "contrast", other.get(), 0.9f, 0.3f, 0.6f, 0.2f },
                           { "grit", other.get(), 0.9f, 0.3f, -0.6f, 0.2f },
                           { "tone strength, softened", other.get(), 0.2f, 0.3f, -0.6f, 0.2f },
                           { "scale", other.get(), 0.2f, 0.3f, -0.6f, 0.1f },
                           { "back to the first", card.get(), 0.5f, 0.8f, 0.6f, 0.2f } };
    auto kept = createGrungeLook ("GrungeGritty");
    auto& gritty = static_cast<GrungeGritty&> (*kept);
    for (const auto& step : steps)
    {
        gritty.toneColorStrength = step.toneStrength;
        gritty.aceStrength = step.contrast;
        gritty.softenSharpen = step.grit;
        // Loading keeps the grit within 0 .. 1.
        expectTheRenderOfAFreshLook (
            *kept, "GrungeGritty", *step.input, step.scale, std::string ("after a change of ") + step.what,
            [&] (Layer& fresh) { static_cast<GrungeGritty&> (fresh).softenSharpen = step.grit; });
    }
}

// The looks that lay paper by overlay keep a preview's stretched, tinted and faded paper for the
// next one with the same paper, size, tint and fade: each render must give what a fresh look gives.
TEST (GrungeLooks, KeptPaperServesOnlyTheSamePaperSizeTintAndFade)
{
    const auto card = testCard (53, 41), wide = testCard (60, 41);
    struct Step
    {
        const char* what;
        const SxImageRgbaBytes* input;
        float toneStrength;
        juce::uint32 tint;
        float tintStrength, strength;
        const char* paper;
    };
    // The tint words have alpha in the low byte: 0xff305080 is red 0x50, green 0x30, blue 0xff and
    // alpha 0x80. The size row swaps the input for one 7 columns wider, and the paper row is the
    // only one where the texture itself changes until the last row returns to the first.
    const Step steps[] = { { "first", card.get(), 0.5f, 0xff305080u, 0.5f, 0.6f, "Aged-Paper00" },
                           { "tone strength", card.get(), 0.9f, 0xff305080u, 0.5f, 0.6f, "Aged-Paper00" },
                           { "size", wide.get(), 0.9f, 0xff305080u, 0.5f, 0.6f, "Aged-Paper00" },
                           { "tint", wide.get(), 0.9f, 0xff805030u, 0.5f, 0.6f, "Aged-Paper00" },
                           { "tint strength", wide.get(), 0.9f, 0xff805030u, 0.9f, 0.6f, "Aged-Paper00" },
                           { "paper strength", wide.get(), 0.9f, 0xff805030u, 0.9f, 0.2f, "Aged-Paper00" },
                           { "paper", wide.get(), 0.9f, 0xff805030u, 0.9f, 0.2f, "Aged-Paper03" },
                           { "back to the first", card.get(), 0.5f, 0xff305080u, 0.5f, 0.6f, "Aged-Paper00" } };
    for (const char* cls : { "GrungeDistressed", "GrungeGritty" })
    {
        auto kept = createGrungeLook (cls);
        for (const auto& step : steps)
        {
            auto& look = static_cast<Grunge&> (*kept);
            // The paper settings are reached through a dynamic_cast on a reference, which throws
            // if a class without them is ever added to the loop.
            auto& paper = dynamic_cast<GrungePaperSettings&> (*kept);
            look.toneColorStrength = step.toneStrength;
            paper.agedPaperColor = step.tint;
            paper.agedTintPaperStrength = step.tintStrength;
            paper.agedPaperStrength = step.strength;
            paper.papersFileName = step.paper;
            expectTheRenderOfAFreshLook (*kept, cls, *step.input, 0.3f, std::string ("after a change of ") + step.what);
        }
    }
}

// A minimal owner for a layer: it offers a source picture when one is set, counts undo states and
// ignores the rest. A null source stands for an owner that has no photograph.
struct SourceOwner : LayerCallback
{
    SxImageRgbaBytes* source = nullptr;
    int undoPushes = 0;
    SxImageRgbaBytes* getPreviewImage() override { return nullptr; }
    SxImageRgbaBytes* getSourceImage() override { return source; }
    void repaintDocument() override {}
    void pushUndoState() override { ++undoPushes; }
    void setActiveTool (SxTool*) override {}
};
} // namespace

TEST (GrungeLooks, PopLearnsItsPaletteFromTheOwnersSourcePhotograph)
{
    auto card = testCard();
    // The stripes hold just two colours and differ in size from the card, so they can influence
    // the render of the card only through the palette learned from them.
    SxImageRgbaBytes stripes (40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            stripes.setPixel (x < 20 ? makeWord (255, 250, 20, 20) : makeWord (255, 20, 20, 250), x, y);

    for (const char* cls : { "PopArtGrunge", "GrungeWornPop" })
    {
        auto look = createGrungeLook (cls);
        auto alone = renderOnce (*look, *card);
        SourceOwner owner;
        look->owner = &owner;
        auto withOwnImage = renderOnce (*look, *card);
        EXPECT_TRUE (alone->hasSamePixels (*withOwnImage)) << cls << ": no source image, the input's palette";
        owner.source = &stripes;
        auto fromSource = renderOnce (*look, *card);
        EXPECT_FALSE (alone->hasSamePixels (*fromSource)) << cls;
        // The owner was declared after the look and is therefore destroyed first. Clearing the
        // link keeps the look's destructor from meeting a dangling pointer.
        look->owner = nullptr;
    }

    // The owner records an undo state for every chosen thumbnail.
    Grunge g;
    SourceOwner owner;
    g.owner = &owner;
    // Even a choice from no row at all records one undo state, which lets the count be tested
    // without building any controls.
    g.imageChosen (nullptr, 0);
    EXPECT_EQ (owner.undoPushes, 1);
    g.owner = nullptr;
}

//==============================================================================
// Golden renders: checksums of every look's output on two small fixed inputs with fixed seeds,
// so that a change in any look's bytes (a constant, a step, a rounding, a random draw) fails here.
// Renders made by the same code cannot catch that. When an output change is intended, run the
// test with TW_PRINT_GOLDEN=1 to print the new table.
namespace
{
// Hashes the picture byte by byte: each byte is xored in, then the hash is multiplied, wrapping at
// 64 bits, so the order of the bytes matters. Width and height go in first, which separates a 2 x
// 3 picture from a 3 x 2 one with the same pixels. Bytes are taken by shifting, so the result does
// not depend on the machine's byte order.
juce::uint64 checksum (const SxImageRgbaBytes& image)
{
    juce::uint64 h = 14695981039346656037ull;
    auto mix = [&h] (juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
        {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    mix ((juce::uint32) image.width);
    mix ((juce::uint32) image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            mix (image.getPixel (x, y));
    return h;
}

// The test card with an alpha ramp from left to right and one fully transparent column.
std::unique_ptr<SxImageRgbaBytes> translucentCard (int w, int h)
{
    auto image = testCard (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const juce::uint32 p = image->getPixel (x, y);
            // The alpha rises from 40 on the left to 40 + 215 = 255 on the right. Column w / 3 is
            // the exception with 0; at width 40 that is column 13, which keeps its colours under
            // the transparent alpha.
            const int alpha = x == w / 3 ? 0 : 40 + x * 215 / (w - 1);
            image->setPixel ((p & ~0xffu) | (juce::uint32) alpha, x, y);
        }
    return image;
}
} // namespace

TEST (GrungeLooks, GoldenRenders)
{
    struct Case
    {
        const char* type;
        juce::uint64 opaqueSmallScale, translucentFullScale;
    };
    // The looks are created by type name here, which createGrungeLook accepts as well as the class
    // name. The size check below notices a look added to one list and not the other.
    const Case cases[] = {
        { "Grunge", 0xf8dc8a5134524150ull, 0x3f1d34ab3cb8f779ull },
        { "Pop Grunge", 0x9a1d83abb3e91087ull, 0x5145420e240241d8ull },
        { "Bleached", 0x7be37cc34ae1778eull, 0x690164443b20d594ull },
        { "Distressed", 0xa57a8fe72229be0full, 0xaa608810f513bea9ull },
        { "Gritty", 0x8e6e664ff1e0ce27ull, 0xa4289c1ec0f528adull },
        { "Worn", 0xd7b622fd18c32412ull, 0x1b6a5fb1d99aea08ull },
        { "Worn Pop", 0x5953c57a1cf9e481ull, 0x8611a808a0663a30ull },
    };
    const bool print = juce::SystemStats::getEnvironmentVariable ("TW_PRINT_GOLDEN", {}).isNotEmpty();
    ASSERT_EQ (std::size (cases), std::size (classNames));
    for (const auto& c : cases)
    {
        // The look draws its settings when it is created, so the seed must come first. Both
        // renders then use the same look with seeds of their own, one opaque at a small scale and
        // one translucent at full scale.
        seedGlobalRandom (4242);
        auto look = createGrungeLook (c.type);
        ASSERT_NE (look, nullptr) << c.type;
        auto opaque = testCard (48, 36);
        auto translucent = translucentCard (40, 30);
        auto first = renderOnce (*look, *opaque, 7, 0.1f);
        auto second = renderOnce (*look, *translucent, 11, 1.0f);
        ASSERT_NE (first, nullptr) << c.type;
        ASSERT_NE (second, nullptr) << c.type;
        // Printing comes before the checks, and the checks do not stop the loop, so one run prints
        // the complete table even when each entry differs.
        if (print)
            std::printf ("        { \"%s\", 0x%016llxull, 0x%016llxull },\n", c.type,
                         (unsigned long long) checksum (*first), (unsigned long long) checksum (*second));
        EXPECT_EQ (checksum (*first), c.opaqueSmallScale) << c.type;
        EXPECT_EQ (checksum (*second), c.translucentFullScale) << c.type;
    }
}

// The factory thumbnails are rendered at build time by this same code, so comparing a render with
// them passes whatever the looks do. Instead, each look's first factory preset is rendered as a
// thumbnail is (200 x 200, the thumbnail seed) on the drawn test card, which the build never
// renders, and pinned by checksum: a change in a look's constants, steps or factory presets fails
// here. TW_PRINT_GOLDEN=1 prints the new table when such a change is intended.
TEST (GrungeLooks, FirstPresetThumbnailRendersKeepTheirPinnedChecksums)
{
    struct Case
    {
        const char* type;
        juce::uint64 thumbnail;
    };
    const Case cases[] = {
        { "Grunge", 0x78698c4370830463ull },   { "Pop Grunge", 0x35c9552368132f96ull },
        { "Bleached", 0xc27ed143d802cd5aull }, { "Distressed", 0xf06fead96a070a61ull },
        { "Gritty", 0x93f4853dbf37b191ull },   { "Worn", 0xd9000d6ca5ad268cull },
        { "Worn Pop", 0xa2ad7bc6dec74f51ull },
    };
    const bool print = juce::SystemStats::getEnvironmentVariable ("TW_PRINT_GOLDEN", {}).isNotEmpty();
    ASSERT_EQ (std::size (cases), std::size (classNames));
    for (const auto& c : cases)
    {
        // No seed is needed before creation, because loading the preset below replaces the
        // settings the look has drawn. The render gets its own fixed seed.
        auto look = createGrungeLook (c.type);
        ASSERT_NE (look, nullptr) << c.type;
        const auto* bundle = BuiltInPresets::bundle (c.type);
        ASSERT_NE (bundle, nullptr) << c.type;
        // Entry 0 is the thumbnail and entry 1 its settings. The check on the name makes sure the
        // pinned checksum belongs to the first preset.
        ASSERT_TRUE (juce::String (bundle->names[1]).endsWith (" 01.pre")) << bundle->names[1];
        auto xml = parsePlistText (juce::String::fromUTF8 (bundle->data[1], bundle->sizes[1]));
        ASSERT_NE (xml, nullptr) << c.type;
        SxPropertySet set;
        set.loadFromPlist (*xml);
        look->loadState (set, LayerSaveOptions());

        auto card = testCard (200, 200);
        auto out = renderOnce (*look, *card, 20261212, 0.5f);
        ASSERT_NE (out, nullptr) << c.type;
        if (print)
            std::printf ("        { \"%s\", 0x%016llxull },\n", c.type, (unsigned long long) checksum (*out));
        EXPECT_EQ (checksum (*out), c.thumbnail) << c.type;
    }
}

// Textures decoded ahead on a thread of their own, beside the first steps, or before the render
// while a photo opens (prepareFirstRender), give every look the bytes and the fallback names of the
// steps decoding them themselves: on both golden inputs, with the textures in the cache or not, and
// with names that do not load. Decoded before the render, no texture is decoded twice.
TEST (GrungeLooks, TexturesDecodedAheadGiveTheSameRendersAndFallbacks)
{
    // The outcome of one run. A checksum of 0 marks a failed render, and decoded counts the cache
    // misses up to the end of the first render.
    struct Render
    {
        juce::uint64 opaque = 0, translucent = 0;
        juce::StringPairArray settings;
        size_t decoded = 0;
    };
    auto render = [] (const char* type, bool ahead, bool missingNames, bool beforeRender = false)
    {
        const auto previous = Grunge::texturePrefetchPixels;
        // The threshold decides which pictures have their textures decoded ahead: 0 lets even the
        // small cards qualify, and the largest value rules it out. The old value is kept to be put
        // back.
        Grunge::texturePrefetchPixels = ahead ? 0 : std::numeric_limits<juce::int64>::max();
        // The cache is emptied and its counters are reset so that each run starts cold. Otherwise
        // textures from an earlier run would hide a decode and make the counts incomparable.
        SxTextureCache::clear();
        SxTextureCache::resetStats();
        seedGlobalRandom (4242);
        auto look = createGrungeLook (type);
        auto* grunge = dynamic_cast<Grunge*> (look.get());
        if (missingNames)
        {
            grunge->grungeFileName = "NoSuchTexture";
            grunge->borderFileName = {};
            if (auto* paper = dynamic_cast<GrungePaperSettings*> (grunge))
                paper->papersFileName = "NoSuchPaper";
        }
        auto opaque = testCard (48, 36);
        auto translucent = translucentCard (40, 30);
        Render r;
        // The preparation comes after the names have been set, so it works on the same names as
        // the render that follows, wrong ones included.
        if (beforeRender)
            look->prepareFirstRender();
        auto first = renderOnce (*look, *opaque, 7, 0.1f);
        // Read before the second render, so the number covers the preparation and the first render
        // only.
        r.decoded = SxTextureCache::stats().misses;
        auto second = renderOnce (*look, *translucent, 11, 1.0f);
        // Restored ahead of the early return, so a failed render does not leave the changed
        // threshold to later tests.
        Grunge::texturePrefetchPixels = previous;
        if (first == nullptr || second == nullptr)
            return r;
        r.opaque = checksum (*first);
        r.translucent = checksum (*second);
        // Saved after both renders so that replaced names are part of the comparison. The renders
        // run on the message thread here, where a replacement is stored at once.
        r.settings = savedValues (*look);
        return r;
    };
    for (const char* type : classNames)
        for (const bool missing : { false, true })
        {
            // This is the reference: no decoding ahead and no preparation. Decoding ahead,
            // preparing, and both together are then held against it.
            const auto steps = render (type, false, missing);
            const auto ahead = render (type, true, missing);
            ASSERT_NE (steps.opaque, 0u) << type;
            EXPECT_EQ (ahead.opaque, steps.opaque) << type << (missing ? " (missing names)" : "");
            EXPECT_EQ (ahead.translucent, steps.translucent) << type << (missing ? " (missing names)" : "");
            EXPECT_EQ (ahead.settings, steps.settings) << type << (missing ? " (missing names)" : "");
            for (const bool prefetching : { false, true })
            {
                const auto prepared = render (type, prefetching, missing, true);
                EXPECT_EQ (prepared.opaque, steps.opaque) << type << (missing ? " (missing names)" : "");
                EXPECT_EQ (prepared.translucent, steps.translucent) << type << (missing ? " (missing names)" : "");
                EXPECT_EQ (prepared.settings, steps.settings) << type << (missing ? " (missing names)" : "");
                // A name that does not load is looked up again by the render (nothing of it is
                // kept); every texture that loads is decoded once.
                if (! missing)
                {
                    EXPECT_EQ (prepared.decoded, steps.decoded) << type;
                }
            }
        }
}

TEST (GrungeLooks, RendersSplitOverThreadsMatchOnePassByteForByte)
{
    // Odd sizes, so that bands end mid-texture and mid-blur; bands of one row at the extreme.
    struct Split
    {
        int bands, threads;
    };
    auto render = [] (const char* type, int w, int h, float scale, Split split)
    {
        // The forced split lasts as long as this object, so it has to exist before the render and
        // ends with the lambda call.
        const sxparallel::ScopedSplitForTests scoped (split.bands, split.threads);
        seedGlobalRandom (4242);
        auto look = createGrungeLook (type);
        auto input = translucentCard (w, h);
        auto out = renderOnce (*look, *input, 13, scale);
        return out != nullptr ? checksum (*out) : 0;
    };
    for (const char* type : classNames)
        for (const auto& [w, h, scale] : { std::tuple { 61, 43, 1.0f }, std::tuple { 33, 71, 0.3f } })
        {
            // One band on one thread is the reference. The split into 1000 bands exceeds the 43 or
            // 71 rows of the inputs, which brings the bands down to single rows.
            const auto onePass = render (type, w, h, scale, { 1, 1 });
            for (const Split split : { Split { 3, 3 }, Split { 7, 4 }, Split { 1000, 4 } })
                EXPECT_EQ (render (type, w, h, scale, split), onePass)
                    << type << " " << w << "x" << h << ", " << split.bands << " bands on " << split.threads
                    << " threads";
        }
}

TEST (GrungeLooks, PosterStepsFollowingTheMedianRowByRowMatchTheWholeImageSteps)
{
    // Pop's shadow ink, tone and textures, and Worn Pop's tone, paper, holes and edge, run on each
    // row the median finishes; as whole-image steps after the median they must give the same
    // bytes: on every median path (radius 0, the direct radii, the posterised path beyond), with
    // the textures decoded ahead or by the steps, on odd splits too.
    struct Restore
    {
        // Notes the threshold on entry. The destructor puts it back and turns the row steps on
        // again, and it also runs when an ASSERT leaves the test early; the render lambda itself
        // restores neither.
        juce::int64 prefetch = Grunge::texturePrefetchPixels;
        ~Restore()
        {
            Grunge::texturePrefetchPixels = prefetch;
            PopArtGrunge::stepsFollowMedianRows = true;
        }
    } restore;
    auto render = [] (const char* type, bool opaque, float colourDetail, float scale, bool rows, bool ahead, int bands,
                      int threads)
    {
        const sxparallel::ScopedSplitForTests split (bands, threads);
        PopArtGrunge::stepsFollowMedianRows = rows;
        Grunge::texturePrefetchPixels = ahead ? 0 : std::numeric_limits<juce::int64>::max();
        if (ahead)
            SxTextureCache::clear(); // decoded ahead, not taken from the cache
        // The seed comes right before creation, so each variant starts from equal settings; the
        // four fields set below then override the drawn ones.
        seedGlobalRandom (77);
        auto look = createGrungeLook (type);
        auto& pop = static_cast<PopArtGrunge&> (*look);
        pop.colourDetail = colourDetail;
        pop.imageFadeOut = 0.35f; // shadows enough to ink
        pop.strength = pop.grunge2Strength = 0.6f;
        // An opaque picture's remap is left as palette indices beyond the direct radii.
        auto input = opaque ? testCard (61, 43) : translucentCard (61, 43);
        auto out = renderOnce (pop, *input, 19, scale);
        return std::make_pair (out != nullptr ? checksum (*out) : 0, pop.getMedianRadius (scale));
    };
    for (const char* type : { "PopArtGrunge", "GrungeWornPop" })
        for (const bool opaque : { false, true })
        {
            std::set<int> radii;
            for (const auto& [colourDetail, scale] : { std::pair { 0.9f, 1.0f }, std::pair { 0.7f, 1.0f },
                                                       std::pair { 0.3f, 1.0f }, std::pair { 0.0f, 1.5f } })
            {
                // The reference runs the steps as whole images in one band. Its radius is
                // collected so that the test can prove below that the chosen settings really
                // reached different median paths.
                const auto whole = render (type, opaque, colourDetail, scale, false, false, 1, 1);
                ASSERT_NE (whole.first, 0u);
                radii.insert (whole.second);
                struct Variant
                {
                    bool ahead;
                    int bands, threads;
                };
                // The variants all use the row steps: plain, with one row to a band, and with
                // textures decoded ahead on a split that does not divide the 43 rows evenly.
                for (const auto& v : { Variant { false, 1, 1 }, Variant { false, 1000, 4 }, Variant { true, 7, 3 } })
                    EXPECT_EQ (render (type, opaque, colourDetail, scale, true, v.ahead, v.bands, v.threads).first,
                               whole.first)
                        << type << (opaque ? ", opaque" : "") << ", radius " << whole.second
                        << (v.ahead ? ", decoded ahead, " : ", ") << v.bands << " bands";
            }
            // The radii fit 7 * (1 - detail) * scale cut to a whole number: 0.7, 2.1 and 4.9 give
            // 0, 2 and 4, and 7 * 1.5 = 10.5 gives 10. If the rule changes, this check shows that
            // a path may no longer be covered.
            EXPECT_EQ (radii, (std::set<int> { 0, 2, 4, 10 })) << type;
        }
}

TEST (GrungeLooks, WornPopLayersInOneRowPassMatchTheWholeImageSteps)
{
    // The paper stretched over the picture and tinted, then the picture with both grains cutting
    // its alpha laid over that: once as whole images, once a row at a time, on odd splits too.
    for (int seed = 1; seed <= 4; ++seed)
        for (const float grainStrength : { 0.0f, 0.37f, 1.0f })
        {
            seedGlobalRandom (seed);
            auto look = createGrungeLook ("GrungeWornPop");
            ASSERT_NE (look, nullptr);
            auto& wornPop = static_cast<GrungeWornPop&> (*look);
            wornPop.grunge2Strength = grainStrength;
            const auto picture = translucentCard (61, 43);

            // The reference is put together from separate steps: a lower layer, and a copy of the
            // picture with the holes cut. It starts as a copy of the picture, which stays the
            // lower layer if no paper can be loaded.
            std::unique_ptr<SxImageRgbaBytes> wholeImages (picture->clone());
            std::unique_ptr<SxImageRgbaBytes> holed (picture->clone());
            if (auto paper = wornPop.stretchedPaper (61, 43))
            {
                wholeImages->copyFrom (*paper);
                wholeImages->tintByLuminance (wornPop.agedPaperColor, wornPop.paperTintAmount(), nullptr);
            }
            // The holes are cut into a copy before it is laid on top, so the paper shows exactly
            // where the alpha was reduced.
            wornPop.cutWornHoles (*holed);
            wholeImages->compositeOver (*holed, nullptr);

            for (const auto& [bands, threads] : { std::pair { 1, 1 }, std::pair { 7, 4 } })
            {
                const sxparallel::ScopedSplitForTests split (bands, threads);
                std::unique_ptr<SxImageRgbaBytes> rows (picture->clone());
                // This works in place: rows goes in as the picture and comes out as the finished
                // stack, so each split needs a new copy.
                wornPop.layPaperUnderWornPicture (*rows, wornPop.agedPaperColor, wornPop.paperTintAmount());
                EXPECT_EQ (checksum (*rows), checksum (*wholeImages))
                    << "seed " << seed << ", strength " << grainStrength << ", " << bands << " bands";
            }
        }
}

TEST (GrungeLooks, WornLayersInOneRowPassMatchTheWholeImageSteps)
{
    // The paper stretched, tinted and laid over the input, then the input with both grains cutting
    // its alpha, toned, laid over that: once as whole images, once a row at a time.
    for (int seed = 1; seed <= 4; ++seed)
        for (const float grainStrength : { 0.0f, 0.37f, 1.0f })
        {
            seedGlobalRandom (seed);
            auto look = createGrungeLook ("GrungeWorn");
            ASSERT_NE (look, nullptr);
            auto& worn = static_cast<GrungeWorn&> (*look);
            worn.strength = grainStrength;
            const auto input = translucentCard (61, 43);

            SxImageRgbaBytes wholeImages (61, 43);
            // Unlike Worn Pop, the input itself is the lowest layer here: the tinted paper is laid
            // over it, not put in its place, so a translucent paper lets the input through.
            wholeImages.copyFrom (*input);
            if (auto paper = worn.stretchedPaper (61, 43))
            {
                paper->tintByLuminance (worn.agedPaperColor, worn.paperTintAmount(), nullptr);
                wholeImages.compositeOver (*paper, nullptr);
            }
            std::unique_ptr<SxImageRgbaBytes> holed (input->clone());
            worn.cutWornHoles (*holed);
            // The tone is applied to the picture after its holes are cut and before it is laid
            // down, so it does not colour the paper beneath.
            holed->tintByLuminance (worn.toneColor, worn.toneAmount(), nullptr);
            wholeImages.compositeOver (*holed, nullptr);

            SxImageRgbaBytes rows (61, 43);
            // The input is only read and the result goes to an image of its own, in contrast to
            // the in-place call for Worn Pop.
            worn.layPaperAndWornPicture (*input, rows, worn.agedPaperColor, worn.paperTintAmount());
            EXPECT_EQ (checksum (rows), checksum (wholeImages)) << "seed " << seed << ", strength " << grainStrength;
        }
}

// The unattended run renders its photo once and never reads it again, so the looks whose steps
// allow it render over the photo instead of beside it. That must give the bytes of a render beside
// it, for every look, on every median path of the poster looks, opaque or translucent; and only an
// opaque photo may be rendered over (its alpha would be lost), only by those looks, only once.
TEST (GrungeLooks, RendersOverADisposablePhotoGiveTheBytesOfRendersBesideIt)
{
    // What one run leaves behind: the checksum of the output, whether the photo's pixels are
    // unchanged, whether the output took over the photo's buffer, and whether the permission to do
    // so was used up.
    struct Outcome
    {
        juce::uint64 bytes = 0;
        bool photoKept = false, photoBufferReused = false, flagCleared = false;
    };
    // The settings that choose a look's paths: the poster looks' median radius (colour detail),
    // Gritty's two sharpenings (strength, and the fine one or a softening).
    struct Paths
    {
        float colourDetail, sharpen, soften;
    };
    auto render = [] (const char* type, bool opaque, Paths paths, bool disposable)
    {
        LayerManager stack;
        stack.economy = true;
        auto photo = opaque ? testCard (61, 43) : translucentCard (61, 43);
        // The copy and the buffer address are taken before the render, because afterwards the
        // photo may have been overwritten and could not serve as its own reference.
        std::unique_ptr<SxImageRgbaBytes> original (photo->clone());
        const auto* photoPixels = photo->pixels;
        auto* base = new StaticImageLayer();
        // The base layer gets a plain pointer while photo keeps the ownership, so photo has to
        // outlive the render. The look, in contrast, is released to the stack below, after its
        // settings are done.
        base->image = photo.get();
        stack.appendLayer (base);
        seedGlobalRandom (31); // a new look draws its settings
        auto look = createGrungeLook (type);
        auto& grunge = static_cast<Grunge&> (*look);
        grunge.imageFadeOut = 0.35f;
        grunge.strength = grunge.grunge2Strength = 0.6f;
        if (auto* pop = dynamic_cast<PopArtGrunge*> (look.get()))
            pop->colourDetail = paths.colourDetail;
        if (auto* gritty = dynamic_cast<GrungeGritty*> (look.get()))
        {
            gritty->aceStrength = paths.sharpen;
            gritty->softenSharpen = paths.soften;
        }
        stack.appendLayer (look.release());
        stack.baseImageDisposable = disposable;
        // Seeded a second time so that draws during the render do not depend on how many the
        // constructor made.
        seedGlobalRandom (31);
        std::unique_ptr<SxImageRgbaBytes> out (stack.renderLayers (nullptr, false, true));
        Outcome o;
        o.bytes = out != nullptr ? checksum (*out) : 0;
        o.photoKept = photo->hasSamePixels (*original);
        // Equal addresses prove that the render wrote into the photo's own memory; equal pixels
        // alone could not show that.
        o.photoBufferReused = out != nullptr && out->pixels == photoPixels;
        o.flagCleared = ! stack.baseImageDisposable;
        return o;
    };
    // Pop and Worn Pop: the direct median radius (the remap over the picture itself) and the
    // posterised path beyond (palette indices apart). Gritty: both sharpenings, each alone, none,
    // and the softening with and without the sharpening.
    const Paths paths[] = { { 0.7f, 0.5f, 0.4f }, { 0.3f, 0.0f, 0.4f },  { 0.7f, 0.5f, 0.0f },
                            { 0.7f, 0.0f, 0.0f }, { 0.7f, 0.5f, -0.4f }, { 0.7f, 0.0f, -0.4f } };
    for (const char* type : classNames)
        for (const bool opaque : { true, false })
            for (const auto& p : paths)
            {
                // The same settings are rendered with and without the permission. The first run
                // must leave the photo intact, and the second must give the same bytes whether or
                // not it was able to reuse the photo.
                const auto beside = render (type, opaque, p, false);
                const auto over = render (type, opaque, p, true);
                const auto what = juce::String (type) + (opaque ? ", opaque" : ", translucent") + ", detail " +
                                  juce::String (p.colourDetail) + ", sharpen " + juce::String (p.sharpen) +
                                  ", soften " + juce::String (p.soften);
                ASSERT_NE (beside.bytes, 0u) << what;
                EXPECT_EQ (over.bytes, beside.bytes) << what;
                EXPECT_TRUE (beside.photoKept) << what;
                // Every look renders over an opaque photo.
                const bool expectedOver = opaque;
                EXPECT_EQ (over.photoBufferReused, expectedOver) << what;
                EXPECT_EQ (over.photoKept, ! expectedOver) << what;
                // The flag has to be cleared even for a translucent photo that was not rendered
                // over, so the permission is good for one render at most.
                EXPECT_TRUE (over.flagCleared) << what;
            }
}
