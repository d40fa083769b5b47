// Per-mode tables worked out by hand from the formulas, at the channel values where the branches
// change (0, 127, 128, 255). Base and blend channels are paired as
//   P1: (0, 127), (127, 128), (128, 255)     P2: (255, 0), (128, 127), (127, 255)
// for red, green and blue; the per-channel results of each rule for these pairs are noted above the
// mode's table. Cases: A opaque on P1, B opaque on P2, C the operand that weighs the mix is
// transparent (or the mask is 0), D a base alpha of 128 over a transparent destination.
#include "fxlib/FxBlendModes.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Px = std::array<int, 4>; // alpha, red, green, blue

// Packs in the order alpha, red, green, blue, the same order as Px, so a table row reads the same
// for input and expected output.
juce::uint32 w (const Px& p)
{
    return sxpixel::makeWord (p[0], p[1], p[2], p[3]);
}
// The unpacking fixes the layout the tables rely on: alpha in the lowest byte, then red, green and
// blue upward. A word such as 0xffffff00 is therefore white with alpha 0, not opaque yellow.
Px px (juce::uint32 v)
{
    return { (int) (v & 255u), (int) ((v >> 8) & 255u), (int) ((v >> 16) & 255u), (int) ((v >> 24) & 255u) };
}

// One row of a table: three pixels and a mask value going in, and the whole destination pixel,
// alpha included, coming out. The mask must stay within 0 to 255 because it is narrowed to a byte.
struct Case
{
    Px base, blend, dest;
    int mask;
    Px expected;
};

using Operation = std::function<void (SxImageRgbaBytes& d, const SxImageRgbaBytes& b, const SxImageRgbaBytes& l,
                                      const SxImageAlphaByte& m)>;

// Runs one operation over its rows on 1 x 1 images. The operation always receives destination,
// base, blend and mask in that order, and the lambdas in the tests adapt this to the real
// signatures by ignoring what a mode doesn't take.
void checkTable (const std::string& name, const Operation& op, const std::vector<Case>& cases)
{
    // Guards against a table that lost a row. A failed ASSERT returns from this function and not
    // from the calling test, so later tables still run.
    ASSERT_GE (cases.size(), 4u) << name;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        // New images for each row, so a result can't leak into the next one and the rows may be
        // reordered freely.
        SxImageRgbaBytes b (1, 1), l (1, 1), d (1, 1);
        SxImageAlphaByte m (1, 1);
        b.pixels[0] = w (c.base);
        l.pixels[0] = w (c.blend);
        d.pixels[0] = w (c.dest);
        m.pixels[0] = (juce::uint8) c.mask;
        op (d, b, l, m);
        // EXPECT rather than ASSERT, so one wrong row doesn't hide the others. The letter comes
        // from the row index, which is why the order A, B, C, D in a table matters when a failure
        // is read.
        EXPECT_EQ (px (d.pixels[0]), c.expected) << name << " case " << (char) ('A' + i);
    }
}

// Read these by column: red pairs base 0 with blend 127, green 127 with 128, blue 128 with 255.
// Changing one value here changes the expected numbers of nearly every table below.
const Px baseP1 { 255, 0, 127, 128 }, blendP1 { 255, 127, 128, 255 };
const Px baseP2 { 255, 255, 128, 127 }, blendP2 { 255, 0, 127, 255 };
// The destinations are chosen to make reads and writes visible: dest9 is opaque with a value the
// rules don't give for these pairs, and someDest has four different bytes, so a lost alpha or
// swapped channel shows up.
const Px dest9 { 255, 9, 9, 9 }, clear { 0, 0, 0, 0 }, someDest { 77, 9, 99, 200 };
// Same colours as P1 with only the alpha changed. blendClearP1 keeps its colours under alpha 0, so
// a mode that forgets to weigh by alpha would let them through.
const Px baseHalfP1 { 128, 0, 127, 128 }, blendClearP1 { 0, 127, 128, 255 };

// Cases for a mode that mixes the destination toward (mode alpha, rule) by Al / 255.
std::vector<Case> mixCases (Px ruleP1, Px ruleP2, int alphaA, int alphaD)
{
    // Element 0 of ruleP1 and ruleP2 is not read; the alphas come from alphaA and alphaD. With an
    // opaque blend the weight is 255 / 255, so A, B and D expect the bare rule with nothing of the
    // destination left, while C has weight 0 and expects someDest unchanged.
    return {
        { baseP1, blendP1, dest9, 255, { alphaA, ruleP1[1], ruleP1[2], ruleP1[3] } },
        { baseP2, blendP2, dest9, 255, { alphaA, ruleP2[1], ruleP2[2], ruleP2[3] } },
        { baseP1, blendClearP1, someDest, 255, someDest },
        { baseHalfP1, blendP1, clear, 255, { alphaD, ruleP1[1], ruleP1[2], ruleP1[3] } },
    };
}
} // namespace

// Pins both divisions on either side of the points where they change. 127 / 255 is 0.498 and
// rounds to 0, 128 / 255 is 0.502 and rounds to 1, while truncation keeps both at 0 until 255. The
// same happens one step higher at 382 and 383.
TEST (BlendModeTables, DivisionsBy255)
{
    struct Case
    {
        int x, trunc, round;
    };
    const Case cases[] = {
        { 0, 0, 0 },   { 127, 0, 0 }, { 128, 0, 1 },       { 254, 0, 1 },       { 255, 1, 1 },
        { 382, 1, 1 }, { 383, 1, 2 }, { 65025, 255, 255 }, { 32512, 127, 127 }, { 32640, 128, 128 }
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (div255Trunc (c.x), c.trunc) << c.x;
        EXPECT_EQ (div255Round (c.x), c.round) << c.x;
        // Negative input must mirror the positive: -254 gives 0, where a plain arithmetic shift or
        // a floor would give -1. Code that subtracts before dividing depends on this.
        EXPECT_EQ (div255Trunc (-c.x), -c.trunc) << -c.x; // toward zero
    }
    // The range is twice 255 * 255 on both sides of zero. The step 7 shares no factor with 255, so
    // the sweep still meets every remainder. ASSERT stops at the first mismatch instead of
    // printing thousands.
    for (int x = -130050; x <= 130050; x += 7)
        ASSERT_EQ (div255Trunc (x), x / 255) << x;
}

// Pins the byte order of the converted pixel: alpha, hue, lightness, saturation, with lightness
// before saturation. The alpha of 9 has to pass through both directions untouched.
TEST (BlendModeTables, HslByteForm)
{
    struct Case
    {
        Px rgb, hsl;
    };
    // The hue circle is spread over 255 steps, so green at 120 degrees is 85 and blue at 240
    // degrees is 170. Fractions are dropped: (255, 255, 254) sits at 42.5 and gives 42, its
    // lightness 254.5 gives 254, and (255, 0, 1) stays at 254 just below the full circle.
    const Case toHsl[] = {
        { { 9, 255, 0, 0 }, { 9, 0, 127, 255 } },      { { 9, 0, 255, 0 }, { 9, 85, 127, 255 } },
        { { 9, 0, 0, 255 }, { 9, 170, 127, 255 } },    { { 9, 255, 0, 1 }, { 9, 254, 127, 255 } },
        { { 9, 255, 255, 254 }, { 9, 42, 254, 127 } }, { { 9, 128, 128, 128 }, { 9, 0, 128, 0 } },
    };
    for (const auto& c : toHsl)
    {
        // The conversion works in place on four bytes, so each row gets its own copy.
        juce::uint8 p[4] = { (juce::uint8) c.rgb[0], (juce::uint8) c.rgb[1], (juce::uint8) c.rgb[2],
                             (juce::uint8) c.rgb[3] };
        colourToHsl (p);
        // The extra parentheses are needed: the preprocessor doesn't group by braces and would
        // split the commas of the initialiser into separate macro arguments.
        EXPECT_EQ ((Px { p[0], p[1], p[2], p[3] }), c.hsl) << c.rgb[1] << "," << c.rgb[2] << "," << c.rgb[3];
    }
    // The members keep their order rgb, hsl, so here the second group is the input and the first
    // the expected result. Hue 200 with saturation 0 shows that the hue has no say in a grey.
    const Case fromHsl[] = {
        { { 9, 254, 0, 0 }, { 9, 0, 127, 255 } },   // the round trip of red loses one step
        { { 9, 128, 128, 128 }, { 9, 0, 128, 0 } }, // saturation 0: grey of the lightness
        { { 9, 77, 77, 77 }, { 9, 200, 77, 0 } },
        { { 9, 0, 254, 0 }, { 9, 85, 127, 255 } },
    };
    for (const auto& c : fromHsl)
    {
        juce::uint8 p[4] = { (juce::uint8) c.hsl[0], (juce::uint8) c.hsl[1], (juce::uint8) c.hsl[2],
                             (juce::uint8) c.hsl[3] };
        colourFromHsl (p);
        EXPECT_EQ ((Px { p[0], p[1], p[2], p[3] }), c.rgb) << c.hsl[1] << "," << c.hsl[2] << "," << c.hsl[3];
    }
    // Lightness is the middle of the smallest and largest channel, (10 + 200) / 2 = 105. The 30 in
    // between and the alpha of 0 don't count; a mean of the three channels would give 80.
    EXPECT_EQ (pixelLightness (sxpixel::makeWord (0, 10, 200, 30)), 105);
    // Hue runs to 255 here too, so a sixth of the circle is 42.5. The wrapped 45 lies just past
    // the first ramp, which ends at 42.5.
    EXPECT_EQ (hueToChannel (0.0, 1.0, 300.0), 255); // 300 wraps to 45: in the flat top
    // 21.25 is half of 42.5, so the channel is 0.5 * 255 = 127.5, truncated to 127.
    EXPECT_EQ (hueToChannel (0.0, 1.0, 21.25), 127); // halfway up the first ramp
    // 200 lies beyond two thirds of the circle (170), where the channel rests on the first
    // argument: 0.2 * 255 = 51.
    EXPECT_EQ (hueToChannel (0.2, 1.0, 200.0), 51);  // the floor p
}

// Tests the per-channel rules alone, with the base first and the blend second, so that a failing
// mode table can be traced either to the rule or to the mixing around it.
TEST (BlendModeTables, ChannelRules)
{
    // hard light, blend tested: 127 multiplies, 128 screens.
    EXPECT_EQ (hardLightChannel (255, 127), 254);
    // The blend of 128 takes the screen branch: 255 - 2 * 128 * 127 / 255 = 255 - 127 = 128. The
    // swapped pair on the next line multiplies the same numbers and gives 127, so the two lines
    // together pin the threshold.
    EXPECT_EQ (hardLightChannel (127, 128), 128);
    EXPECT_EQ (hardLightChannel (128, 127), 127);
    EXPECT_EQ (hardLightChannel (0, 255), 255);
    // overlay, base tested.
    EXPECT_EQ (overlayChannel (127, 128), 127);
    // The same pair gave 127 under hard light. Here the base of 128 picks the screen branch, which
    // gives 128.
    EXPECT_EQ (overlayChannel (128, 127), 128);
    EXPECT_EQ (overlayChannel (127, 255), 254);
    EXPECT_EQ (overlayChannel (255, 0), 255);
    // shift overlay.
    EXPECT_EQ (shiftOverlayChannel (127, 128), 127);
    // This rule is close to overlay but not interchangeable with it. The values agree with a
    // product divided by 128 instead of 127.5: 127 * 255 / 128 is 253 where overlay gives 254, and
    // 255 - 253 = 2 for base 128 and blend 0.
    EXPECT_EQ (shiftOverlayChannel (128, 127), 128);
    EXPECT_EQ (shiftOverlayChannel (127, 255), 253);
    EXPECT_EQ (shiftOverlayChannel (128, 0), 2);
}

// The last two arguments of mixCases are the alphas expected in A and D. Most modes give 128 * 255
// / 255 = 128 in D, but screen ends opaque and the scaled lighten keeps the destination's 0.
// Multiply agrees with a division by 256, not 255: 128 * 255 / 256 is 127, so a white blend
// darkens the base by one step. Linear burn is base + blend - 255, held at 0.
TEST (BlendModeTables, MixModes)
{
    // screen   P1: 127, 191, 255   P2: 255, 191, 255
    checkTable (
        "blendScreen", [] (auto& d, auto& b, auto& l, auto&) { blendScreen (d, b, l); },
        mixCases ({ 0, 127, 191, 255 }, { 0, 255, 191, 255 }, 255, 255));
    // dodge    P1: 0, 254, 255     P2: 255, 254, 255
    checkTable (
        "blendColourDodge", [] (auto& d, auto& b, auto& l, auto&) { blendColourDodge (d, b, l); },
        mixCases ({ 0, 0, 254, 255 }, { 0, 255, 254, 255 }, 255, 128));
    // burn     P1: 0, 0, 128       P2: 0, 0, 127
    checkTable (
        "blendColourBurn", [] (auto& d, auto& b, auto& l, auto&) { blendColourBurn (d, b, l, 1.0f); },
        mixCases ({ 0, 0, 0, 128 }, { 0, 0, 0, 127 }, 255, 128));
    // linear burn P1: 0, 0, 128    P2: 0, 0, 127
    checkTable (
        "blendLinearBurn", [] (auto& d, auto& b, auto& l, auto&) { blendLinearBurn (d, b, l); },
        mixCases ({ 0, 0, 0, 128 }, { 0, 0, 0, 127 }, 255, 128));
    // multiply P1: 0, 63, 127      P2: 0, 63, 126
    checkTable (
        "blendMultiply", [] (auto& d, auto& b, auto& l, auto&) { blendMultiply (d, b, l, nullptr); },
        mixCases ({ 0, 0, 63, 127 }, { 0, 0, 63, 126 }, 255, 128));
    // lighten by half P1: 63, 127, 128   P2: 255, 128, 127; the mode's alpha is the destination's
    checkTable (
        "blendLightenScaled", [] (auto& d, auto& b, auto& l, auto&) { blendLightenScaled (d, b, l, 0.5f); },
        mixCases ({ 0, 63, 127, 128 }, { 0, 255, 128, 127 }, 255, 0));
}

// These modes can't use mixCases because they overwrite the colours even where the blend is
// transparent, so C expects the rule's colours and not someDest's. What differs is where the alpha
// comes from. The last rows of soft burn and glow give the base alpha 9 and the blend 200 to tell
// the two apart, and their base of 255 stays 255 against blends of 0, 1 and 255.
TEST (BlendModeTables, ReplacingModes)
{
    // darken: min, the destination's alpha kept, no mixing (a transparent blend still counts).
    checkTable ("blendDarken", [] (auto& d, auto& b, auto& l, auto&) { blendDarken (d, b, l); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 128 } },
                  { baseP2, blendP2, dest9, 255, { 255, 0, 127, 127 } },
                  { baseP1, blendClearP1, someDest, 255, { 77, 0, 127, 128 } },
                  { baseHalfP1, blendP1, clear, 255, { 0, 0, 127, 128 } } });
    // soft burn P1: 63, 128, 192   P2: 255, 128, 191; alpha of the blend
    checkTable ("blendSoftBurn", [] (auto& d, auto& b, auto& l, auto&) { blendSoftBurn (d, b, l); },
                { { baseP1, blendP1, dest9, 255, { 255, 63, 128, 192 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 128, 191 } },
                  { baseP1, blendClearP1, someDest, 255, { 0, 63, 128, 192 } },
                  { { 9, 255, 255, 255 }, { 200, 0, 1, 255 }, clear, 255, { 200, 255, 255, 255 } } });
    // glow P1: 63, 128, 255   P2: 255, 127, 255
    checkTable ("blendGlow", [] (auto& d, auto& b, auto& l, auto&) { blendGlow (d, b, l); },
                { { baseP1, blendP1, dest9, 255, { 255, 63, 128, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 127, 255 } },
                  { baseP1, blendClearP1, someDest, 255, { 0, 63, 128, 255 } },
                  { { 9, 255, 255, 255 }, { 200, 0, 1, 255 }, clear, 255, { 200, 255, 255, 255 } } });
    // soft light P1: 0, 127, 192   P2: 255, 128, 191; a transparent blend gives the base
    checkTable ("blendSoftLight", [] (auto& d, auto& b, auto& l, auto&) { blendSoftLight (d, b, l, nullptr); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 192 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 128, 191 } },
                  { baseP1, blendClearP1, someDest, 255, baseP1 },
                  { baseHalfP1, blendP1, clear, 255, { 128, 0, 127, 192 } } });
    // alpha-weighted: both opaque gives clamp(l + b); both transparent leaves the destination;
    // a transparent base gives the blend.
    checkTable ("blendAlphaWeighted", [] (auto& d, auto& b, auto& l, auto&) { blendAlphaWeighted (d, b, l); },
                { { baseP1, blendP1, dest9, 255, { 255, 127, 255, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 255, 255 } },
                  { { 0, 0, 127, 128 }, blendClearP1, someDest, 255, someDest },
                  { { 0, 0, 127, 128 }, blendP1, clear, 255, blendP1 } });
}

// Hard light and overlay differ in D by their alpha: an opaque blend makes hard light end at 255
// although the base has 128, while overlay multiplies the two alphas and ends at 128.
TEST (BlendModeTables, OverModes)
{
    // hard light P1: 0, 128, 255   P2: 0, 127, 255
    checkTable ("blendHardLight", [] (auto& d, auto& b, auto& l, auto&) { blendHardLight (d, b, l, 1.0f); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 128, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 0, 127, 255 } },
                  { baseP1, blendClearP1, someDest, 255, someDest },
                  { baseHalfP1, blendP1, clear, 255, { 255, 0, 128, 255 } } });
    // overlay P1: 0, 127, 255   P2: 255, 128, 254; alpha Al * Ab / 255
    checkTable ("blendOverlay", [] (auto& d, auto& b, auto& l, auto&) { blendOverlay (d, b, l, 1.0f, nullptr); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 128, 254 } },
                  { baseP1, blendClearP1, someDest, 255, someDest },
                  { baseHalfP1, blendP1, clear, 255, { 128, 0, 127, 255 } } });
    // Row C keeps both operands opaque and sets the mask to 0, so the mask alone must hold the
    // mode back.
    checkTable ("blendOverlayMasked",
                [] (auto& d, auto& b, auto& l, auto& m) { blendOverlayMasked (d, b, l, m, nullptr); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 128, 254 } },
                  { baseP1, blendP1, someDest, 0, someDest },
                  { baseHalfP1, blendP1, clear, 255, { 128, 0, 127, 255 } } });
    // the colour (127, 128, 255) takes the blend's place
    const juce::uint32 colourP1 = w (blendP1);
    // The blend image isn't passed on, so row B still overlays colour P1 on base P2. Its green
    // pairs 128 with 128: 255 - 2 * 127 * 127 / 255 = 255 - 126 = 129.
    checkTable ("overlayColourByMask",
                [colourP1] (auto& d, auto& b, auto&, auto& m) { overlayColourByMask (d, b, m, colourP1, nullptr); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 255 } },
                  { baseP2, blendP1, dest9, 255, { 255, 255, 129, 254 } },
                  { baseP1, blendP1, someDest, 0, someDest },
                  { baseHalfP1, blendP1, clear, 255, { 128, 0, 127, 255 } } });
}

// Each mode takes part of its hue, lightness and saturation from one operand and the rest from the
// other. The expected 254 instead of 255 comes from lightness 127, since full saturation doubles
// it to 254. In blendLightnessOntoBlend the result carries the blend's alpha: 200 in D, although
// the base is opaque.
TEST (BlendModeTables, HslModes)
{
    const Px red { 255, 255, 0, 0 }, grey127 { 255, 127, 127, 127 }, grey128 { 255, 128, 128, 128 },
        blue { 255, 0, 0, 255 };
    // Hue and saturation of red with lightness 127: (254, 0, 0); of grey: grey.
    checkTable ("blendLightness", [] (auto& d, auto& b, auto& l, auto&) { blendLightness (d, b, l); },
                { { red, grey127, dest9, 255, { 255, 254, 0, 0 } },
                  { grey128, blue, dest9, 255, { 255, 127, 127, 127 } },
                  { red, { 0, 127, 127, 127 }, someDest, 255, someDest },
                  { { 128, 255, 0, 0 }, grey127, clear, 255, { 128, 254, 0, 0 } } });
    // Hue comes from the base, lightness and saturation from the blend. Grey has hue 0, which is
    // also red's, so grey under blue turns red (254, 0, 0) in B and D. In A the grey blend brings
    // saturation 0, and the red base leaves no trace.
    checkTable ("blendBaseHue", [] (auto& d, auto& b, auto& l, auto&) { blendBaseHue (d, b, l); },
                { { red, grey127, dest9, 255, { 255, 127, 127, 127 } },
                  { grey128, blue, dest9, 255, { 255, 254, 0, 0 } },
                  { red, { 0, 127, 127, 127 }, someDest, 255, someDest },
                  { { 128, 128, 128, 128 }, blue, clear, 255, { 128, 254, 0, 0 } } });
    // Mixed over the blend by the base's alpha; the destination is not read.
    checkTable ("blendLightnessOntoBlend", [] (auto& d, auto& b, auto& l, auto&) { blendLightnessOntoBlend (d, b, l); },
                { { red, grey127, dest9, 255, { 255, 254, 0, 0 } },
                  { grey128, blue, dest9, 255, { 255, 127, 127, 127 } },
                  { { 0, 255, 0, 0 }, grey127, someDest, 255, grey127 },
                  { red, { 200, 127, 127, 127 }, clear, 255, { 200, 254, 0, 0 } } });
}

// The blend value decides the share of burn and dodge. For green in P1, 63 * 127 / 255 + 254 * 128
// / 255 = 31.4 + 127.5 = 158.9, truncated to 158. At blend 0 the result is pure burn and at 255
// pure dodge, as red in P2 and blue in P1 show.
TEST (BlendModeTables, DodgeBurnModes)
{
    // burn of the pairs P1: 0, 63, 128; dodge: 0, 254, 255. Mode trunc((1 - l/255) burn + dodge l/255):
    // 0, 158, 255. P2: burn 255, 64, 127; dodge 255, 254, 255; mode 255, 158, 255. D's alpha is kept.
    checkTable ("blendDodgeBurn", [] (auto& d, auto& b, auto& l, auto&) { blendDodgeBurn (d, b, l); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 158, 255 } },
                  { baseP2, blendP2, dest9, 255, { 255, 255, 158, 255 } },
                  { baseP1, blendClearP1, someDest, 255, someDest },
                  { baseHalfP1, blendP1, clear, 255, { 0, 0, 158, 255 } } });
    // Grey 127 over grey 128: dodge 254, burn 64, e 158, back halfway to the base 143, shift overlay
    // 143, screen with the grey 198. Strength 0 gives the base.
    const auto strength = [] (float k)
    { return [k] (auto& d, auto& b, auto& l, auto&) { blendDodgeBurnOverlay (d, b, l, k); }; };
    // Black and white are fixed points, and the other rows follow the chain above: (158 + 128) / 2
    // = 143, then 143 + 127 - 143 * 127 / 255 = 198.8, truncated to 198. The blend (126, 127, 128)
    // gives the same 198 in every channel, so it acts through a single grey. The clear destination
    // in D makes no difference.
    checkTable ("blendDodgeBurnOverlay strength 1", strength (1.0f),
                { { { 255, 0, 0, 0 }, { 255, 0, 0, 0 }, dest9, 255, { 255, 0, 0, 0 } },
                  { { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, dest9, 255, { 255, 255, 255, 255 } },
                  { { 255, 128, 128, 128 }, { 255, 127, 127, 127 }, dest9, 255, { 255, 198, 198, 198 } },
                  { { 255, 128, 128, 128 }, { 255, 126, 127, 128 }, clear, 255, { 255, 198, 198, 198 } } });
    // At strength 0 the base replaces the destination with its alpha, 200 in A and 128 in D, even
    // under a transparent blend.
    checkTable ("blendDodgeBurnOverlay strength 0", strength (0.0f),
                { { { 200, 10, 20, 30 }, blendP1, dest9, 255, { 200, 10, 20, 30 } },
                  { baseP1, blendP2, dest9, 255, baseP1 },
                  { baseP2, blendP1, clear, 255, baseP2 },
                  { baseHalfP1, blendClearP1, someDest, 255, baseHalfP1 } });
}

// A mask of 0 doesn't mean the same in these modes. colourBurnByMask and multiplyByMask burn or
// multiply by the mask, so 0 gives black, whereas multiplyColourByMask uses it as a weight, so 0
// leaves the destination. For the burn at mask 128, blue of P1 is 255 - 127 * 255 / 128 = 1.99,
// truncated to 1.
TEST (BlendModeTables, MaskAndColourModes)
{
    // screen with the colour P1 in the blend's place: P1 127, 191, 255; P2 255, 191, 255.
    const juce::uint32 colourP1 = w (blendP1);
    // The colour is packed once and captured by value. The blend column is a filler here, as in
    // the mask tables below.
    checkTable ("blendScreenColour",
                [colourP1] (auto& d, auto& b, auto&, auto&) { blendScreenColour (d, b, colourP1); },
                { { baseP1, clear, dest9, 255, { 255, 127, 191, 255 } },
                  { baseP2, clear, dest9, 255, { 255, 255, 191, 255 } },
                  { baseHalfP1, clear, clear, 255, { 255, 127, 191, 255 } },
                  { { 255, 255, 255, 255 }, clear, someDest, 255, { 255, 255, 255, 255 } } });
    // White with alpha 0. Screening with white would turn everything white if the colour's alpha
    // were ignored, so an untouched destination proves that it is the weight.
    checkTable ("blendScreenColour transparent",
                [] (auto& d, auto& b, auto&, auto&) { blendScreenColour (d, b, 0xffffff00u); },
                { { baseP1, clear, someDest, 255, someDest },
                  { baseP2, clear, dest9, 255, dest9 },
                  { baseHalfP1, clear, clear, 255, clear },
                  { clear, clear, someDest, 255, someDest } });
    // burn by the mask (128: 0, 0, 1; 255: the base; 0: black); opacity 0 leaves D.
    checkTable ("colourBurnByMask",
                [] (auto& d, auto& b, auto&, auto& m) { colourBurnByMask (d, b, m, 1.0f, nullptr); },
                { { baseP1, clear, dest9, 128, { 255, 0, 0, 1 } },
                  { baseP2, clear, dest9, 255, baseP2 },
                  { baseP2, clear, dest9, 0, { 255, 0, 0, 0 } },
                  { baseHalfP1, clear, clear, 255, baseHalfP1 } });
    // Opacity 0 differs from strength 0 in multiplyByMask below: here the destination stays as it
    // was, there the base is copied over it.
    checkTable ("colourBurnByMask opacity 0",
                [] (auto& d, auto& b, auto&, auto& m) { colourBurnByMask (d, b, m, 0.0f, nullptr); },
                { { baseP1, clear, dest9, 128, dest9 },
                  { baseP2, clear, someDest, 255, someDest },
                  { baseP2, clear, clear, 0, clear },
                  { baseHalfP1, clear, dest9, 255, dest9 } });
    // multiply by the colour (255, 128, 0): P1 0, 64, 0; P2 255, 64, 0; weight by the mask.
    const juce::uint32 orange = sxpixel::makeWord (255, 255, 128, 0);
    // Green rounds to 64 in both pairs: 127 * 128 / 255 = 63.7 and 128 * 128 / 255 = 64.3. In D
    // the alpha is the base's 128.
    checkTable ("multiplyColourByMask",
                [orange] (auto& d, auto& b, auto&, auto& m) { multiplyColourByMask (d, b, m, orange); },
                { { baseP1, clear, dest9, 255, { 255, 0, 64, 0 } },
                  { baseP2, clear, dest9, 255, { 255, 255, 64, 0 } },
                  { baseP1, clear, someDest, 0, someDest },
                  { baseHalfP1, clear, clear, 255, { 128, 0, 64, 0 } } });
    // multiply by the mask: 128 gives 0, 64, 64 on P1; strength 1 replaces D.
    checkTable ("multiplyByMask", [] (auto& d, auto& b, auto&, auto& m) { multiplyByMask (d, b, m, 1.0f); },
                { { baseP1, clear, dest9, 128, { 255, 0, 64, 64 } },
                  { baseP2, clear, dest9, 255, baseP2 },
                  { baseP2, clear, someDest, 0, { 255, 0, 0, 0 } },
                  { baseHalfP1, clear, dest9, 128, { 128, 0, 64, 64 } } });
    // With no strength the mask has no effect, not even at 0 in B, and the base is copied whole.
    // The last row shows that a clear base also overwrites the destination.
    checkTable ("multiplyByMask strength 0", [] (auto& d, auto& b, auto&, auto& m) { multiplyByMask (d, b, m, 0.0f); },
                { { baseP1, clear, dest9, 128, baseP1 },
                  { baseP2, clear, dest9, 0, baseP2 },
                  { baseHalfP1, clear, someDest, 255, baseHalfP1 },
                  { clear, clear, someDest, 255, clear } });
}

// Adds a second mask, the gate, and then the modes that are methods of the destination image.
// multiplyThroughMask and mixToWeightedGrey take one source, so their rows use the blend or the
// base column for it and leave the other clear. In mixToWeightedGrey the sum is truncated: 0.5 *
// 255 = 127.5 gives 127.
TEST (BlendModeTables, GatedMultiplyAndMethods)
{
    // Declared outside the lambdas because they hold a reference to it; it must outlive every
    // checkTable call that uses them.
    SxImageAlphaByte gate (1, 1);
    // Builds an operation for a fixed gate value and strength, since a table row has no column for
    // either.
    const auto gated = [&gate] (int g, float k)
    {
        return [&gate, g, k] (auto& d, auto& b, auto&, auto& m)
        {
            // The gate is shared by the three tables, so it is set just before each call and no
            // value from an earlier table remains.
            gate.pixels[0] = (juce::uint8) g;
            multiplyByMaskGated (d, b, m, &gate, k);
        };
    };
    // With the gate fully open and strength 1 the rows equal those of multiplyByMask, so the gate
    // may add nothing of its own.
    checkTable ("multiplyByMaskGated", gated (255, 1.0f),
                { { baseP1, clear, dest9, 128, { 255, 0, 64, 64 } },
                  { baseP2, clear, dest9, 255, baseP2 },
                  { baseP2, clear, someDest, 0, { 255, 0, 0, 0 } },
                  { baseHalfP1, clear, dest9, 128, { 128, 0, 64, 64 } } });
    // gate 0 leaves D; gate 255 at strength 0.5 with mask 0: half of the base.
    checkTable ("multiplyByMaskGated gate 0", gated (0, 1.0f),
                { { baseP1, clear, dest9, 128, dest9 },
                  { baseP2, clear, someDest, 255, someDest },
                  { baseP2, clear, clear, 0, clear },
                  { baseHalfP1, clear, dest9, 128, dest9 } });
    // Mask 0 would give black, and strength 0.5 goes halfway there: 255 becomes 127, 128 becomes
    // 64 and 127 becomes 63, with halves dropped. With mask 255 the base comes back whatever the
    // strength.
    checkTable ("multiplyByMaskGated half", gated (255, 0.5f),
                { { baseP2, clear, dest9, 0, { 255, 127, 64, 63 } },
                  { baseP1, clear, dest9, 0, { 255, 0, 63, 64 } },
                  { baseP2, clear, someDest, 255, baseP2 },
                  { { 255, 255, 255, 255 }, clear, clear, 0, { 255, 127, 127, 127 } } });

    // darkenMix: the darker pixel (base alpha), mixed back toward the base by 1 - k.
    checkTable ("darkenMix", [] (auto& d, auto& b, auto& l, auto&) { d.darkenMix (b, l, 1.0f); },
                { { baseP1, blendP1, dest9, 255, { 255, 0, 127, 128 } },
                  { baseP2, blendP2, dest9, 255, { 255, 0, 127, 127 } },
                  { baseHalfP1, blendP1, clear, 255, { 128, 0, 127, 128 } },
                  { baseP2, blendClearP1, someDest, 255, { 255, 127, 128, 127 } } });
    // At 0 the blend drops out and the base is copied with its alpha, so a clear base erases
    // someDest.
    checkTable ("darkenMix 0", [] (auto& d, auto& b, auto& l, auto&) { d.darkenMix (b, l, 0.0f); },
                { { baseP1, blendP1, dest9, 255, baseP1 },
                  { baseP2, blendP2, dest9, 255, baseP2 },
                  { baseHalfP1, blendP1, clear, 255, baseHalfP1 },
                  { clear, blendP1, someDest, 255, clear } });
    // overlayByDistance: white blend, level 0: alpha 255, shift overlay of the base by 255.
    checkTable ("overlayByDistance", [] (auto& d, auto& b, auto& l, auto&) { d.overlayByDistance (b, l, 1.0f, 0); },
                { { baseP1, { 255, 255, 255, 255 }, dest9, 255, { 255, 0, 253, 255 } },
                  { baseP2, { 255, 0, 0, 0 }, dest9, 255, dest9 }, // grey 0 = level: alpha 0
                  { baseHalfP1, { 255, 255, 255, 255 }, clear, 255, { 128, 0, 253, 255 } },
                  { baseP2, { 255, 255, 255, 255 }, someDest, 255, { 255, 255, 255, 253 } } });
    // The weight is the distance of the blend's grey from the level. Against 255, black is now the
    // far end and gets full weight, while white equals the level and leaves the destination. The
    // blend's grey also drives the shift overlay: by 0, base 128 gives 2 and 127 gives 0. A
    // transparent blend has no weight even at full distance.
    checkTable ("overlayByDistance level 255",
                [] (auto& d, auto& b, auto& l, auto&) { d.overlayByDistance (b, l, 1.0f, 255); },
                { { baseP2, { 255, 0, 0, 0 }, dest9, 255, { 255, 255, 2, 0 } },
                  { baseP1, { 255, 255, 255, 255 }, dest9, 255, dest9 },
                  { baseP1, { 255, 0, 0, 0 }, dest9, 255, { 255, 0, 0, 2 } },
                  { baseP2, { 0, 0, 0, 0 }, someDest, 255, someDest } });
    // multiplyThroughMask on D with the source in the blend's place.
    checkTable ("multiplyThroughMask", [] (auto& d, auto&, auto& l, auto& m) { d.multiplyThroughMask (l, m, 1.0f); },
                { { clear, blendP1, baseP1, 255, { 255, 0, 64, 128 } },
                  { clear, blendP1, baseP1, 0, baseP1 },
                  { clear, blendClearP1, baseP1, 255, baseP1 },
                  { clear, baseP1, { 255, 255, 255, 255 }, 255, baseP1 } });
    // mixToWeightedGrey on D from the source in the base's place.
    checkTable ("mixToWeightedGrey",
                [] (auto& d, auto& b, auto&, auto&) { d.mixToWeightedGrey (b, 0.5f, 0.25f, 0.25f, 1.0f, nullptr); },
                { { { 255, 255, 0, 0 }, clear, dest9, 255, { 255, 127, 127, 127 } },
                  { { 200, 0, 255, 255 }, clear, dest9, 255, { 200, 127, 127, 127 } },
                  { { 100, 8, 4, 4 }, clear, clear, 255, { 100, 6, 6, 6 } },
                  { clear, clear, someDest, 255, clear } });
    // With an amount of 0 the weights don't matter, not even ones that add up to 3, and the source
    // is copied.
    checkTable ("mixToWeightedGrey 0",
                [] (auto& d, auto& b, auto&, auto&) { d.mixToWeightedGrey (b, 1.0f, 1.0f, 1.0f, 0.0f, nullptr); },
                { { baseP1, clear, dest9, 255, baseP1 },
                  { baseP2, clear, dest9, 255, baseP2 },
                  { baseHalfP1, clear, clear, 255, baseHalfP1 },
                  { clear, clear, someDest, 255, clear } });
}

// Covers the single-channel counterparts, which have no alpha to weigh by, and then the conversion
// from colour to grey.
TEST (BlendModeTables, GreyModes)
{
    // The order is base, blend, destination before the call, expected. The 9 in most rows must
    // vanish, since those modes don't read the destination.
    struct Case
    {
        int b, l, d, expected;
    };
    const auto run = [] (const char* name, auto op, std::vector<Case> cases)
    {
        // Returns from the lambda only, so the remaining runs still take place.
        ASSERT_GE (cases.size(), 4u);
        for (const auto& c : cases)
        {
            SxImageAlphaByte b (1, 1), l (1, 1), d (1, 1);
            b.pixels[0] = (juce::uint8) c.b;
            l.pixels[0] = (juce::uint8) c.l;
            d.pixels[0] = (juce::uint8) c.d;
            op (d, b, l);
            EXPECT_EQ (d.pixels[0], c.expected) << name << " " << c.b << ", " << c.l << ", " << c.d;
        }
    };
    // 127 with 128 gives 127 + 128 - 127 * 128 / 255 = 191.3, truncated to 191. A zero on either
    // side returns the other operand.
    run ("screenAlpha", [] (auto& d, auto& b, auto& l) { screenAlpha (d, b, l); },
         { { 0, 127, 9, 127 }, { 127, 128, 9, 191 }, { 128, 255, 9, 255 }, { 255, 0, 9, 255 }, { 0, 0, 9, 0 } });
    run ("hardLightAlpha", [] (auto& d, auto& b, auto& l) { hardLightAlpha (d, b, l); },
         { { 0, 127, 9, 0 }, { 127, 128, 9, 128 }, { 128, 127, 9, 127 }, { 255, 0, 9, 0 }, { 255, 127, 9, 254 } });
    // Agrees with a division by 256, like blendMultiply: 255 * 255 / 256 is 254, so two full
    // values don't give a full result.
    run ("multiplyAlpha", [] (auto& d, auto& b, auto& l) { multiplyAlpha (d, b, l); },
         { { 0, 127, 9, 0 }, { 127, 128, 9, 63 }, { 128, 255, 9, 127 }, { 127, 255, 9, 126 }, { 255, 255, 9, 254 } });
    // Follows the shift overlay and not the plain one: 127 with 255 gives 253, where
    // overlayChannel gives 254.
    run ("overlayAlpha", [] (auto& d, auto& b, auto& l) { overlayAlpha (d, b, l, nullptr); },
         { { 0, 127, 9, 0 }, { 127, 128, 9, 127 }, { 128, 127, 9, 128 }, { 127, 255, 9, 253 }, { 255, 0, 9, 255 } });
    // This one does read the destination. The blend is both the value and the weight: in the last
    // row 128 * 0.5 = 64 beats the base 0, and 64 * 128 / 255 = 32.1 gives 32. A blend of 0 has no
    // weight and leaves 200.
    run ("lightenScaledAlpha", [] (auto& d, auto& b, auto& l) { lightenScaledAlpha (d, b, l, 0.5f); },
         { { 0, 0, 200, 200 }, { 0, 255, 10, 127 }, { 200, 255, 10, 200 }, { 0, 128, 0, 32 } });

    SxImageRgbaBytes source (2, 2);
    source.pixels[0] = sxpixel::makeWord (255, 255, 0, 0);
    source.pixels[1] = sxpixel::makeWord (255, 255, 255, 255);
    source.pixels[2] = sxpixel::makeWord (0, 0, 0, 0);
    source.pixels[3] = sxpixel::makeWord (9, 4, 8, 12);
    SxImageAlphaByte grey (2, 2);
    // A start value that isn't among the expected results, so a pixel that was skipped would be
    // noticed.
    std::fill (grey.pixels, grey.pixels + 4, (juce::uint8) 33);
    // Without a box the whole image is converted. The last pixel gives 4 * 0.5 + 8 * 0.25 + 12 *
    // 0.25 = 7, and its alpha of 9 doesn't scale the result.
    grey.setWeightedGrey (source, 0.5f, 0.25f, 0.25f, nullptr);
    EXPECT_EQ ((std::array<int, 4> { grey.pixels[0], grey.pixels[1], grey.pixels[2], grey.pixels[3] }),
               (std::array<int, 4> { 127, 255, 0, 7 }));
    // The first and third values are equal and the box still covers a column, so its far edge
    // counts as inside.
    const FloatBox firstColumn (0, 0, 0, 1);
    // Runs on the result of the call before. Pixel 0 rises from 127 to 255 because it lies in the
    // box; pixel 3 keeps its 7, where weights of 1 would have made it 4 + 8 + 12 = 24.
    grey.setWeightedGrey (source, 1.0f, 1.0f, 1.0f, &firstColumn);
    EXPECT_EQ ((std::array<int, 4> { grey.pixels[0], grey.pixels[1], grey.pixels[2], grey.pixels[3] }),
               (std::array<int, 4> { 255, 255, 0, 7 }));
}

// Tests the helpers that work on one pixel given as four bytes. Some write the result outright and
// others mix it into what the pixel holds, so the pixel is reset before each of the mixing calls.
TEST (BlendModeTables, SinglePixelBlends)
{
    const auto bytes = [] (const Px& p)
    {
        return std::array<juce::uint8, 4> { (juce::uint8) p[0], (juce::uint8) p[1], (juce::uint8) p[2],
                                            (juce::uint8) p[3] };
    };
    auto out = bytes (clear);
    const auto source = bytes ({ 77, 0, 127, 128 });
    // The alpha of 77 comes from the source; the colour's own alpha of 9 is ignored.
    colourDodgeByColour (out.data(), source.data(), w ({ 9, 127, 128, 255 }));
    EXPECT_EQ (out, bytes ({ 77, 0, 254, 255 }));
    // The temporary array lives until the end of the statement, so its pointer is valid for the
    // call. A base of 0 stays 0 even against a blend of 255.
    colourDodgeByValue (out.data(), bytes ({ 77, 0, 1, 255 }).data(), 255);
    EXPECT_EQ (out, bytes ({ 77, 0, 255, 255 })); // blend 255: 255 for any base above 0

    auto pixel = bytes (dest9);
    colourDodgePixel (pixel.data(), w (baseP1), w (blendP1));
    EXPECT_EQ (pixel, bytes ({ 255, 0, 254, 255 }));
    pixel = bytes (dest9);
    colourDodgePixel (pixel.data(), w (baseP1), w (blendClearP1));
    EXPECT_EQ (pixel, bytes (dest9));
    pixel = bytes (clear);
    // This burn is milder than the one in blendColourBurn: for the same P2 pairs it gives 255, 64,
    // 127 instead of 0, 0, 127. These are the burn values that the blendDodgeBurn table builds on.
    burnPixel (pixel.data(), w (baseP2), w (blendP2));
    EXPECT_EQ (pixel, bytes ({ 255, 255, 64, 127 }));
    pixel = bytes (clear);
    burnPixel (pixel.data(), w (baseP1), w (blendP1));
    EXPECT_EQ (pixel, bytes ({ 255, 0, 63, 128 }));

    pixel = bytes (dest9);
    // The colour laid over comes first and the base second, the reverse of the channel rules.
    // Swapping them would test the base for the branch instead of the colour.
    hardLightColourOver (pixel.data(), w (blendP1), w (baseP1));
    EXPECT_EQ (pixel, bytes ({ 255, 0, 128, 255 }));
    pixel = bytes (dest9);
    hardLightColourOver (pixel.data(), w (blendP1), w ({ 0, 0, 127, 128 }));
    EXPECT_EQ (pixel, bytes (dest9)); // alpha 0 * 255 / 255: nothing laid over
    pixel = bytes (dest9);
    // The grey stands in for the base in all three channels: 2 * 127 * 255 / 255 = 254 on the
    // multiply side, and 255 on the screen side.
    hardLightGreyOver (pixel.data(), w (blendP1), 255);
    EXPECT_EQ (pixel, bytes ({ 255, 254, 255, 255 }));
    pixel = bytes (dest9);
    // Over a base of 0, 127 multiplies to 0, while 128 screens to 255 - 2 * 127 = 1.
    hardLightGreyOver (pixel.data(), w (blendP1), 0x1200);
    EXPECT_EQ (pixel, bytes ({ 255, 0, 1, 255 })); // only the low byte is the grey: 0
}
