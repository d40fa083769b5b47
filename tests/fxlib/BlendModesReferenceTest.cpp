/*
 * Compares the blend modes with plain one-pixel formulas, byte for byte. colourModes pairs each
 * library call with a reference that computes the same pixel from its operands. The tests fill
 * pictures with random bytes, run the library on a copy of the destination and then evaluate the
 * reference for each pixel. Further tests do the same for grey masks, for operands of unequal size
 * and for limited areas. Because the comparison is exact, the order of truncations in each
 * reference is part of what it checks.
 */
#include "BlendReference.h"
#include "fxlib/FxBlendModes.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using blendref::Px;

// Index 0 is the alpha, taken from the lowest byte, and 1 to 3 are the colours. The word
// 0x04030201 becomes { 1, 2, 3, 4 }.
Px toPx (juce::uint32 w)
{
    return { (int) (w & 255u), (int) ((w >> 8) & 255u), (int) ((w >> 16) & 255u), (int) ((w >> 24) & 255u) };
}

int randomByte (std::mt19937& rng)
{
    // A quarter of the bytes sit on the edges of the formulas' branches.
    static const int edges[] = { 0, 1, 127, 128, 129, 254, 255 };
    if (rng() % 4 == 0)
        return edges[rng() % 7];
    return (int) (rng() % 256);
}

void fillRandom (SxImageRgbaBytes& image, std::mt19937& rng)
{
    // C++ leaves the order of the four randomByte calls open, so the same seed may spread its
    // bytes differently under another compiler. The tests don't depend on it, since library and
    // reference both read the stored pixels.
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = sxpixel::makeWord (randomByte (rng), randomByte (rng), randomByte (rng), randomByte (rng));
}
void fillRandom (SxImageAlphaByte& image, std::mt19937& rng)
{
    for (int i = 0; i < image.width * image.height; ++i)
        image.pixels[i] = (juce::uint8) randomByte (rng);
}

// The inputs of one pixel: base b, blend l, the destination d as it was before the call, the mask
// byte m and the gate byte. A reference sees nothing else, so it can't depend on neighbouring
// pixels.
struct Operands
{
    Px b, l, d;
    int m, gate;
};

// The library side works on whole pictures and gets the destination already filled, because many
// modes mix their result into it. The reference returns the expected final pixel, with that mixing
// included.
struct ModeCase
{
    std::string name;
    std::function<void (SxImageRgbaBytes& d, const SxImageRgbaBytes& b, const SxImageRgbaBytes& l,
                        const SxImageAlphaByte& m, const SxImageAlphaByte& gate)>
        library;
    std::function<Px (const Operands&)> reference;
};

using namespace blendref;

// Applies a rule to the three colours, with the base value first and the blend value second. The
// alpha comes from the caller because the modes disagree on whose alpha the result carries.
Px perChannel (const Px& b, const Px& l, int alpha, int (*rule) (int, int))
{
    return { alpha, rule (b[1], l[1]), rule (b[2], l[2]), rule (b[3], l[3]) };
}

Px hslMode (const Px& b, const Px& l, int alpha, bool blendSaturation)
{
    // Index 1 always comes from the base and index 2 from the blend. The flag decides only which
    // of them supplies index 3.
    const Px hb = toHsl (b), hl = toHsl (l);
    return fromHsl ({ alpha, hb[1], hl[2], blendSaturation ? hl[3] : hb[3] });
}

std::vector<ModeCase> colourModes()
{
    // The library call and the reference must be given the same strength and colour, so both are
    // defined once here. The value c is the same colour unpacked for the references.
    constexpr float k = 0.7f;
    const juce::uint32 colour = sxpixel::makeWord (200, 30, 140, 250);
    const Px c = toPx (colour);
    std::vector<ModeCase> modes;
    // Takes the two lambdas as auto parameters and lets ModeCase turn them into std::function, so
    // each entry can name its operands freely and ignore the ones it doesn't use.
    auto add = [&] (std::string name, auto library, auto reference) {
        modes.push_back ({ std::move (name), library, reference });
    };
    // This mode mixes into the blend pixel, weighted by the base's alpha. blendLightness below
    // mixes into the destination, weighted by the blend's alpha.
    add (
        "blendLightnessOntoBlend", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendLightnessOntoBlend (d, b, l); },
        [] (const Operands& o) { return mix (o.l, hslMode (o.b, o.l, o.l[0], false), (float) o.b[0] / 255.0f); });
    add (
        "blendLightness", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendLightness (d, b, l); },
        [] (const Operands& o) { return mix (o.d, hslMode (o.b, o.l, o.b[0], false), (float) o.l[0] / 255.0f); });
    add (
        "blendBaseHue", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendBaseHue (d, b, l); },
        [] (const Operands& o) { return mix (o.d, hslMode (o.b, o.l, o.b[0], true), (float) o.l[0] / 255.0f); });
    // The mode pixel carries the blend's alpha here, while dodge, burn and multiply carry the
    // base's.
    add (
        "blendScreen", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendScreen (d, b, l); },
        [] (const Operands& o) { return mix (o.d, perChannel (o.b, o.l, o.l[0], screen), (float) o.l[0] / 255.0f); });
    add (
        "blendScreenColour", [colour] (auto& d, auto& b, auto&, auto&, auto&) { blendScreenColour (d, b, colour); },
        [c] (const Operands& o) { return mix (o.d, perChannel (o.b, c, c[0], screen), (float) c[0] / 255.0f); });
    add (
        "blendColourDodge", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendColourDodge (d, b, l); },
        [] (const Operands& o) { return mix (o.d, perChannel (o.b, o.l, o.b[0], dodge), (float) o.l[0] / 255.0f); });
    add (
        "blendColourBurn", [k] (auto& d, auto& b, auto& l, auto&, auto&) { blendColourBurn (d, b, l, k); },
        [k] (const Operands& o)
        { return mix (o.d, perChannel (o.b, o.l, o.b[0], burn), ((float) o.l[0] / 255.0f) * k); });
    add (
        "blendLinearBurn", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendLinearBurn (d, b, l); },
        [] (const Operands& o)
        {
            // The sum minus 255 is cut off at 0: 200 and 100 give 45, while 100 and 100 give 0.
            return mix (o.d, perChannel (o.b, o.l, o.b[0], [] (int b, int l) { return std::max (0, b + l - 255); }),
                        (float) o.l[0] / 255.0f);
        });
    add (
        "blendMultiply", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendMultiply (d, b, l, nullptr); },
        [] (const Operands& o)
        {
            // The shift divides by 256, not 255, so white times white gives 65025 >> 8 = 254.
            // Dividing by 255 would fail the exact comparison.
            return mix (o.d, perChannel (o.b, o.l, o.b[0], [] (int b, int l) { return (b * l) >> 8; }),
                        (float) o.l[0] / 255.0f);
        });
    add (
        "blendLightenScaled", [k] (auto& d, auto& b, auto& l, auto&, auto&) { blendLightenScaled (d, b, l, k); },
        [k] (const Operands& o)
        {
            // The mode starts with the destination's own alpha, so neither the base's nor the
            // blend's alpha enters the result's. The scaled blend value is truncated before the
            // comparison: 101 * 0.7 counts as 70.
            Px mode { o.d[0], 0, 0, 0 };
            for (int i = 1; i < 4; ++i)
                mode[i] = std::max (o.b[i], (int) ((float) o.l[i] * k));
            return mix (o.d, mode, (float) o.l[0] / 255.0f);
        });
    add (
        "blendAlphaWeighted", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendAlphaWeighted (d, b, l); },
        [] (const Operands& o)
        {
            const int Ab = o.b[0], Al = o.l[0];
            // With both alphas 0 the combined alpha is 0 as well, and the shares below would
            // divide by it. The destination stays as it is.
            if (Ab == 0 && Al == 0)
                return o.d;
            // A keeps its fraction for the channel shares, while the final mix uses the truncated
            // a. Alphas of 128 and 128 give A = 191.7, a = 191 and a weight t of about 0.749.
            const float A = (float) Ab + (float) ((255 - Ab) * Al) / 255.0f;
            const int a = (int) A;
            const float t = (float) a / 255.0f;
            Px r;
            for (int i = 1; i < 4; ++i)
            {
                const int ch = truncClampF ((float) o.l[i] * ((float) Al / A) + (float) o.b[i] * ((float) Ab / A));
                r[i] = truncClampF ((float) o.d[i] * (1.0f - t) + (float) ch * t);
            }
            r[0] = truncClampF ((float) o.d[0] * (1.0f - t) + (float) a * t);
            return r;
        });
    add (
        "blendSoftLight", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendSoftLight (d, b, l, nullptr); },
        [] (const Operands& o)
        {
            Px mode { o.b[0], 0, 0, 0 };
            for (int i = 1; i < 4; ++i)
            {
                const int b = o.b[i], l = o.l[i];
                // m is the multiplied value and s the screened one. The next step weights m by 255
                // - b and s by b, so a dark base leans towards multiply and a bright one towards
                // screen. The two parts are divided separately, and their sum is capped at 255.
                const int m = d255r (b * l), s = 255 - d255r ((255 - b) * (255 - l));
                mode[i] = std::min (255, d255r (m * (255 - b)) + d255r (s * b));
            }
            // The operands are in the opposite order to most modes: the mode pixel comes first,
            // the base second, and the weight is one minus the blend's alpha. The old destination
            // plays no part.
            return mix (mode, o.b, 1.0f - (float) o.l[0] / 255.0f);
        });
    add (
        "blendDodgeBurn", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendDodgeBurn (d, b, l); },
        [] (const Operands& o)
        {
            // Both helper pixels start from an empty destination, so the real one enters only in
            // the mix at the end.
            const Px dg = dodgePixel ({ 0, 0, 0, 0 }, o.b, o.l), bn = burnPixelRef ({ 0, 0, 0, 0 }, o.b, o.l);
            Px mode { o.b[0], 0, 0, 0 };
            // Each channel moves between the two by its own blend value: 0 takes the burn alone,
            // 255 the dodge alone.
            for (int i = 1; i < 4; ++i)
                mode[i] = truncClampF ((1.0f - (float) o.l[i] / 255.0f) * (float) bn[i] +
                                       (float) dg[i] * ((float) o.l[i] / 255.0f));
            Px r = mix (o.d, mode, (float) o.l[0] / 255.0f);
            // The mix has changed the alpha too, so the destination's alpha is put back
            // afterwards.
            r[0] = o.d[0];
            return r;
        });
    add (
        "blendDodgeBurnOverlay", [k] (auto& d, auto& b, auto& l, auto&, auto&) { blendDodgeBurnOverlay (d, b, l, k); },
        [k] (const Operands& o)
        {
            // The blend is reduced to its truncated mean first, so 10, 20 and 31 give 20. All
            // later steps use this one grey for the three channels, together with the blend's
            // alpha.
            const int g = (int) ((float) (o.l[1] + o.l[2] + o.l[3]) / 3.0f);
            const Px grey { o.l[0], g, g, g };
            const Px dg = dodgePixel ({ 0, 0, 0, 0 }, o.b, grey), bn = burnPixelRef ({ 0, 0, 0, 0 }, o.b, grey);
            Px e { o.b[0], 0, 0, 0 };
            for (int i = 1; i < 4; ++i)
                e[i] = truncClampF ((float) bn[i] * (1.0f - (float) g / 255.0f) + (float) dg[i] * ((float) g / 255.0f));
            // The dodge and burn result is mixed with the base at a weight of one half before the
            // overlay is applied to it.
            e = mix (e, o.b, 0.5f);
            // For a k of a half or more, such as the 0.7 used here, this equals k exactly. A
            // smaller k can lose its lowest bits in the two subtractions, which may matter because
            // the results are truncated.
            const float k2 = 1.0f - (1.0f - k);
            Px r;
            for (int i = 1; i < 4; ++i)
            {
                const int v = shiftOverlay (e[i], g);
                // Screens the overlay value with the grey once more. For v = 100 and g = 100 this
                // is 255 - 155 * 155 / 255 = 160.8, truncated to 160.
                const int s = (int) (255.0f - (float) ((255 - v) * (255 - g)) / 255.0f);
                r[i] = truncClampF ((float) o.b[i] * (1.0f - k) + (float) s * k2);
            }
            r[0] = truncClampF ((float) e[0] * k2 + (float) o.b[0] * (1.0f - k));
            return r;
        });
    add (
        "blendDarken", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendDarken (d, b, l); },
        [] (const Operands& o) {
            // The darker channel replaces the destination outright, without weighting by the
            // blend's alpha. Only the alpha of the destination is kept.
            return Px { o.d[0], std::min (o.b[1], o.l[1]), std::min (o.b[2], o.l[2]), std::min (o.b[3], o.l[3]) };
        });
    add (
        "blendSoftBurn", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendSoftBurn (d, b, l); },
        [] (const Operands& o)
        {
            return perChannel (o.b, o.l, o.l[0],
                               [] (int b, int l)
                               {
                                   // In this branch b = 255 is possible only with l = 0, and it is
                                   // answered directly because the divisor would be 0. With b =
                                   // 100 and l = 100 the result is 12800 / 155, truncated to 82.
                                   if (b + l < 256)
                                       return b == 255 ? 255 : truncClampF ((float) (l * 128) / (float) (255 - b));
                                   // Here b + l is at least 256 and b at most 255, so l is at
                                   // least 1 and can be divided by. With b = 200 and l = 100 the
                                   // integer division gives -70, so the result is 185.
                                   return clamp255 (255 + ((b - 255) * 128) / l);
                               });
        });
    add (
        "blendGlow", [] (auto& d, auto& b, auto& l, auto&, auto&) { blendGlow (d, b, l); },
        [] (const Operands& o)
        {
            // A base of 255 would make the divisor 0, so it gives 255 directly. Otherwise l = 100
            // over b = 155 gives 10000 / 100 = 100.
            return perChannel (o.b, o.l, o.l[0],
                               [] (int b, int l) { return b == 255 ? 255 : std::min (255, (l * l) / (255 - b)); });
        });
    add (
        "blendHardLight", [k] (auto& d, auto& b, auto& l, auto&, auto&) { blendHardLight (d, b, l, k); },
        [k] (const Operands& o) { return over (o.d, perChannel (o.b, o.l, (int) ((float) o.l[0] * k), hardLight)); });
    add (
        "blendOverlay", [k] (auto& d, auto& b, auto& l, auto&, auto&) { blendOverlay (d, b, l, k, nullptr); },
        [k] (const Operands& o)
        {
            // The alpha is truncated twice, after the product and after the strength. Alphas of
            // 200 and 129 give 101.2, then 101 * 0.7 = 70.7, so 70 is used. A single truncation at
            // the end could differ by one.
            const int a = (int) ((float) (int) (o.l[0] * o.b[0] / 255.0) * k);
            return over (o.d, perChannel (o.b, o.l, a, overlay));
        });
    add (
        "blendOverlayMasked",
        [] (auto& d, auto& b, auto& l, auto& m, auto&) { blendOverlayMasked (d, b, l, m, nullptr); },
        [] (const Operands& o)
        { return over (o.d, perChannel (o.b, o.l, d255r (d255r (o.l[0] * o.b[0]) * o.m), overlay)); });
    add (
        "overlayColourByMask",
        [colour] (auto& d, auto& b, auto&, auto& m, auto&) { overlayColourByMask (d, b, m, colour, nullptr); },
        [c] (const Operands& o)
        { return over (o.d, perChannel (o.b, c, (int) (o.b[0] * d255r (o.m * c[0]) / 255.0), overlay)); });
    add (
        "colourBurnByMask", [k] (auto& d, auto& b, auto&, auto& m, auto&) { colourBurnByMask (d, b, m, k, nullptr); },
        [k] (const Operands& o) {
            // The mask byte stands in for all three blend channels. The weight is the strength
            // alone, since no blend picture takes part.
            return mix (o.d, perChannel (o.b, { 0, o.m, o.m, o.m }, o.b[0], burn), k);
        });
    add (
        "multiplyColourByMask",
        [colour] (auto& d, auto& b, auto&, auto& m, auto&) { multiplyColourByMask (d, b, m, colour); },
        [c] (const Operands& o)
        {
            return mix (o.d, perChannel (o.b, c, o.b[0], [] (int b, int cc) { return d255r (b * cc); }),
                        (float) d255r (c[0] * o.m) / 255.0f);
        });
    // Strength 1 has a branch of its own in the references below, so both modes are listed once at
    // full strength and once at a partial one.
    for (float strength : { 1.0f, k })
    {
        add (
            "multiplyByMask " + std::to_string (strength),
            [strength] (auto& d, auto& b, auto&, auto& m, auto&) { multiplyByMask (d, b, m, strength); },
            [strength] (const Operands& o)
            {
                Px mode = perChannel (o.b, { 0, o.m, o.m, o.m }, o.b[0], [] (int b, int m) { return d255r (m * b); });
                // At full strength the product is the result itself. The old destination doesn't
                // enter at either strength, because the partial case mixes with the base.
                if (strength == 1.0f)
                    return mode;
                const float k2 = 1.0f - (1.0f - strength);
                Px r;
                for (int i = 1; i < 4; ++i)
                    r[i] = truncClampF ((float) o.b[i] * (1.0f - strength) + (float) mode[i] * k2);
                // Mixing the base's alpha with itself looks redundant, but the two float products
                // can add up to slightly less than the alpha, and truncation would then lower it
                // by one. The sum is therefore calculated instead of copied.
                r[0] = truncClampF ((float) o.b[0] * (1.0f - strength) + (float) o.b[0] * k2);
                return r;
            });
        add (
            "multiplyByMaskGated " + std::to_string (strength),
            [strength] (auto& d, auto& b, auto&, auto& m, auto& gate)
            { multiplyByMaskGated (d, b, m, &gate, strength); },
            [strength] (const Operands& o)
            {
                // A closed gate leaves the old destination, not the base. Any other gate value
                // replaces the destination completely.
                if (o.gate == 0)
                    return o.d;
                Px mode = perChannel (o.b, { 0, o.m, o.m, o.m }, o.b[0], [] (int b, int m) { return d255r (m * b); });
                if (strength == 1.0f && o.gate == 255)
                    return mode;
                // e is the share of the base. A gate of 128 at strength 0.7 gives the product
                // about 0.35, so the base keeps about 0.65.
                const float e = 1.0f - ((float) o.gate / 255.0f) * strength;
                Px r;
                for (int i = 1; i < 4; ++i)
                    r[i] = truncClampF ((float) o.b[i] * e + (float) mode[i] * (1.0f - e));
                r[0] = truncClampF ((float) o.b[0] * (1.0f - e) + (float) o.b[0] * e);
                return r;
            });
    }
    add (
        "overlayByDistance", [k] (auto& d, auto& b, auto& l, auto&, auto&) { d.overlayByDistance (b, l, k, 90); },
        [k] (const Operands& o)
        {
            const int grey = (o.l[1] + o.l[2] + o.l[3]) / 3;
            // The opacity grows with the distance of the blend's grey from 90. A grey of 192 with
            // both alphas 255 gives 102 / 255 * 65025 * 0.7 / 255 = 71.4, truncated to 71. A grey
            // of exactly 90 gives 0.
            const float a = (float) std::abs (grey - 90) / 255.0f * (float) (o.l[0] * o.b[0]) * k / 255.0f;
            return over (o.d, perChannel (o.b, o.l, (int) a, shiftOverlay));
        });
    add (
        "multiplyThroughMask", [k] (auto& d, auto&, auto& l, auto& m, auto&) { d.multiplyThroughMask (l, m, k); },
        [k] (const Operands& o)
        {
            if (o.m == 0)
                return o.d;
            // The destination is itself one of the factors here, and the base isn't used. The
            // blend's alpha and the mask then set together how much of the product is taken.
            const Px multiplied = perChannel (o.l, o.d, o.d[0], [] (int s, int t) { return d255r (s * t); });
            const int w = d255r (o.l[0] * o.m);
            return mix (multiplied, o.d, 1.0f - ((float) w / 255.0f) * k);
        });
    add (
        "darkenMix", [k] (auto& d, auto& b, auto& l, auto&, auto&) { d.darkenMix (b, l, k); },
        [k] (const Operands& o)
        { return mix (perChannel (o.b, o.l, o.b[0], [] (int b, int l) { return std::min (b, l); }), o.b, 1.0f - k); });
    add (
        "mixToWeightedGrey",
        [k] (auto& d, auto& b, auto&, auto&, auto&) { d.mixToWeightedGrey (b, 0.3f, 0.59f, 0.11f, k, nullptr); },
        [k] (const Operands& o)
        {
            // The weighted sum is truncated once, after all three products: 100, 200 and 50 give
            // 30 + 118 + 5.5, so 153.
            const int grey = truncClampF ((float) o.b[1] * 0.3f + (float) o.b[2] * 0.59f + (float) o.b[3] * 0.11f);
            const float k2 = 1.0f - (1.0f - k);
            Px r;
            for (int i = 1; i < 4; ++i)
                r[i] = truncClampF ((float) o.b[i] * (1.0f - k) + (float) grey * k2);
            r[0] = truncClampF ((float) o.b[0] * (1.0f - k) + (float) o.b[0] * k2);
            return r;
        });
    return modes;
}

struct Pictures
{
    static constexpr int w = 400, h = 250; // 100,000 pixels
    SxImageRgbaBytes base { w, h }, blend { w, h }, destination { w, h };
    SxImageAlphaByte mask { w, h }, gate { w, h };
    Pictures()
    {
        // The seed and the order of the fills are fixed, so a failure comes back with the same
        // pixels in the next run. Adding a fill in between would change all pictures after it.
        std::mt19937 rng (20261214);
        fillRandom (base, rng);
        fillRandom (blend, rng);
        fillRandom (destination, rng);
        fillRandom (mask, rng);
        fillRandom (gate, rng);
    }
};
} // namespace

TEST (BlendModesReference, EveryColourModeMatchesThePlainFormulasOnRandomPixels)
{
    auto pictures = std::make_unique<Pictures>();
    for (const auto& mode : colourModes())
    {
        // Each mode gets a fresh copy of the destination. The reference needs the pixels from
        // before the call, and no mode may see the result of the one before it.
        SxImageRgbaBytes out (pictures->destination);
        mode.library (out, pictures->base, pictures->blend, pictures->mask, pictures->gate);
        int differences = 0;
        for (int i = 0; i < Pictures::w * Pictures::h; ++i)
        {
            const Operands o { toPx (pictures->base.pixels[i]), toPx (pictures->blend.pixels[i]),
                               toPx (pictures->destination.pixels[i]), pictures->mask.pixels[i],
                               pictures->gate.pixels[i] };
            const Px expected = mode.reference (o);
            // The right side of the && runs only for a wrong pixel, so it counts the differences
            // and at the same time limits the detailed messages to three a mode. The total is
            // checked after the loop.
            if (toPx (out.pixels[i]) != expected && ++differences <= 3)
                ADD_FAILURE() << mode.name << " pixel " << i << ": got " << std::hex << out.pixels[i];
        }
        EXPECT_EQ (differences, 0) << mode.name;
    }
}

TEST (BlendModesReference, GreyModesMatchThePlainFormulasOnRandomBytes)
{
    auto pictures = std::make_unique<Pictures>();
    // The grey modes need two masks as base and blend. The mask and gate pictures are already
    // filled with random bytes, so they serve for that.
    const SxImageAlphaByte& b = pictures->mask;
    const SxImageAlphaByte& l = pictures->gate;
    SxImageAlphaByte start (Pictures::w, Pictures::h);
    std::mt19937 rng (7);
    fillRandom (start, rng);
    constexpr float k = 0.6f;
    struct GreyMode
    {
        const char* name;
        std::function<void (SxImageAlphaByte&)> library;
        std::function<int (int, int, int)> reference;
    };
    const GreyMode modes[] = {
        { "screenAlpha", [&] (SxImageAlphaByte& d) { screenAlpha (d, b, l); },
          [] (int bb, int ll, int) { return screen (bb, ll); } },
        { "hardLightAlpha", [&] (SxImageAlphaByte& d) { hardLightAlpha (d, b, l); },
          [] (int bb, int ll, int) { return hardLight (bb, ll); } },
        { "lightenScaledAlpha", [&] (SxImageAlphaByte& d) { lightenScaledAlpha (d, b, l, k); },
          [] (int bb, int ll, int dd)
          {
              // The blend byte becomes a weight from 0 to 256, so that 255 replaces the
              // destination completely. For a byte of 128, w is 128. With a destination of 10 and
              // v = 200, the next lines give (1280 + 25600 + 127) >> 8 = 105.
              const int w = (int) ((float) ll / 255.0f * 256.0f);
              const int v = std::max (bb, (int) ((float) ll * k));
              return ((256 - w) * dd + v * w + 127) >> 8;
          } },
        { "multiplyAlpha", [&] (SxImageAlphaByte& d) { multiplyAlpha (d, b, l); },
          [] (int bb, int ll, int) { return (bb * ll) >> 8; } },
        { "overlayAlpha", [&] (SxImageAlphaByte& d) { overlayAlpha (d, b, l, nullptr); },
          [] (int bb, int ll, int) { return shiftOverlay (bb, ll); } },
        { "setWeightedGrey",
          [&] (SxImageAlphaByte& d) { d.setWeightedGrey (pictures->base, 0.2f, 0.7f, 0.1f, nullptr); }, nullptr },
    };
    for (const auto& mode : modes)
    {
        SxImageAlphaByte out (start);
        mode.library (out);
        int differences = 0;
        for (int i = 0; i < Pictures::w * Pictures::h; ++i)
        {
            int expected;
            // The weighted grey is read from a colour picture, which doesn't fit the three-byte
            // reference. Its entry leaves the function empty, and the else branch computes the
            // value instead.
            if (mode.reference)
                expected = mode.reference (b.pixels[i], l.pixels[i], start.pixels[i]);
            else
            {
                const Px p = toPx (pictures->base.pixels[i]);
                expected = truncClampF ((float) p[1] * 0.2f + (float) p[2] * 0.7f + (float) p[3] * 0.1f);
            }
            differences += out.pixels[i] != expected ? 1 : 0;
        }
        EXPECT_EQ (differences, 0) << mode.name;
    }
}

TEST (BlendModesReference, OperandsOfUnequalSizeReadTransparentBlackAndNeverWriteOutside)
{
    // The destination is a 4 x 3 window on a larger buffer whose guard words must survive; the
    // blend and the mask are smaller than the base, so most of the area reads them outside.
    std::mt19937 rng (99);
    SxImageRgbaBytes base (6, 5), blend (3, 2);
    SxImageAlphaByte mask (2, 2), gate (1, 4);
    fillRandom (base, rng);
    fillRandom (blend, rng);
    fillRandom (mask, rng);
    fillRandom (gate, rng);
    constexpr juce::uint32 guardWord = 0xdeadbeefu;
    for (const auto& mode : colourModes())
    {
        // The first 12 words are the picture, and the 16 behind them are the guard. The image is
        // built on this buffer, so the test can look past the picture's end.
        std::vector<juce::uint32> buffer (4 * 3 + 16, guardWord);
        SxImageRgbaBytes destination (4, 3, buffer.data());
        for (int i = 0; i < 12; ++i)
            buffer[(size_t) i] =
                sxpixel::makeWord (randomByte (rng), randomByte (rng), randomByte (rng), randomByte (rng));
        // The old pixels are saved because the call overwrites them, and many references need them
        // as the destination operand.
        const std::vector<juce::uint32> before (buffer.begin(), buffer.begin() + 12);
        mode.library (destination, base, blend, mask, gate);
        for (size_t i = 12; i < buffer.size(); ++i)
            ASSERT_EQ (buffer[i], guardWord) << mode.name << " wrote past the destination";
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const auto at = [] (const SxImageRgbaBytes& image, int px, int py)
                { return toPx (image.getPixel (px, py)); };
                // Gives 0 for a position outside the mask, which is the value the library is
                // expected to use there. The pixel index alone would run into the next row or past
                // the end.
                const auto byteAt = [] (const SxImageAlphaByte& image, int px, int py)
                { return px < image.width && py < image.height ? (int) image.pixels[py * image.width + px] : 0; };
                // The overlay samples a blend of another size at the scaled position.
                const bool scaled = mode.name == "blendOverlay";
                // The blend is half as wide as the base, so x = 3 reads column 1. Its height is 2
                // against 5, so y = 2 reads row 0, as 0.8 is truncated.
                const int bx = scaled ? (int) ((float) x * ((float) blend.width / (float) base.width)) : x;
                const int by = scaled ? (int) ((float) y * ((float) blend.height / (float) base.height)) : y;
                const Operands o { at (base, x, y), at (blend, bx, by), toPx (before[(size_t) (y * 4 + x)]),
                                   byteAt (mask, x, y), byteAt (gate, x, y) };
                // Soft burn and glow iterate over the blend, so outside it the destination stays.
                const bool blendSetsArea = mode.name == "blendSoftBurn" || mode.name == "blendGlow";
                const Px expected = blendSetsArea && (x >= blend.width || y >= blend.height) ? o.d : mode.reference (o);
                EXPECT_EQ (toPx (destination.pixels[y * 4 + x]), expected) << mode.name << " at " << x << ", " << y;
            }
    }
}

TEST (BlendModesReference, AreasAndScaledBlend)
{
    std::mt19937 rng (5);
    SxImageRgbaBytes base (8, 4), destination (8, 4);
    fillRandom (base, rng);
    fillRandom (destination, rng);

    // An overlay blend half the base's width serves two neighbouring base columns.
    SxImageRgbaBytes narrow (4, 4), wide (8, 4);
    fillRandom (narrow, rng);
    // The wide picture repeats each column of the narrow one: columns 0 and 1 both come from
    // column 0. Overlaying either picture must therefore give the same result.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            wide.setPixel (narrow.getPixel (x / 2, y), x, y);
    SxImageRgbaBytes fromNarrow (destination), fromWide (destination);
    blendOverlay (fromNarrow, base, narrow, 0.8f, nullptr);
    blendOverlay (fromWide, base, wide, 0.8f, nullptr);
    EXPECT_TRUE (fromNarrow.hasSamePixels (fromWide));

    // An area reaching outside the base: the caller's box is clipped in place for the burn, and
    // for the multiply (not clipped) nothing outside the area or the destination changes.
    SxImageAlphaByte mask (8, 4);
    fillRandom (mask, rng);
    // The box runs from column -3 to 20 and covers rows 1 and 2. After clipping to the 8 x 4 base
    // it must end at column 7, so both edges count as inside.
    FloatBox box (-3.0f, 1.0f, 20.0f, 2.0f);
    SxImageRgbaBytes burnt (destination);
    colourBurnByMask (burnt, base, mask, 1.0f, &box);
    EXPECT_EQ (box, FloatBox (0.0f, 1.0f, 7.0f, 2.0f));
    // Rows 0 and 3 lie just outside the box, so they must still hold the old destination.
    for (int x = 0; x < 8; ++x)
    {
        EXPECT_EQ (burnt.getPixel (x, 0), destination.getPixel (x, 0));
        EXPECT_EQ (burnt.getPixel (x, 3), destination.getPixel (x, 3));
    }
    const FloatBox outside (5.5f, -2.0f, 30.0f, 1.0f);
    SxImageRgbaBytes multiplied (destination);
    blendMultiply (multiplied, base, wide, &outside);
    // Only pixels that are certainly outside are checked: rows below 1 and columns left of 5. The
    // left edge at 5.5 falls within column 5, so that column is left open, like the multiplied
    // area itself.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (y > 1 || x < 5)
            {
                EXPECT_EQ (multiplied.getPixel (x, y), destination.getPixel (x, y)) << x << ", " << y;
            }
}
