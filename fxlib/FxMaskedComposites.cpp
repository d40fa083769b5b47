/*
 * Blends a base and a blend image pixel by pixel into a destination, for most of the modes under a
 * grey mask. One loop walks the box clipped to the destination and passes the position and the
 * destination pixel to a rule. The dodge and burn modes compute a colour from base and blend, move
 * the destination's present colour toward it and lay the result over the base, so the destination
 * must hold meaningful pixels beforehand. The multiply modes and the overlay also start from the
 * destination's pixel, while the contrast light overwrites it. Words hold alpha in byte 0 and red,
 * green and blue in bytes 1 to 3.
 */
#include "fxlib/FxMaskedComposites.h"
#include "fxlib/FxAreaRows.h"
#include "fxlib/FxBlendModes.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>

namespace
{
using MaskedWord = juce::uint32;

inline int maskedChannel (MaskedWord w, int i) noexcept
{
    return sxpixel::byteOf (w, i);
}

inline int maskByteAt (const SxImageAlphaByte& mask, int x, int y) noexcept
{
    // As unsigned numbers negative coordinates become huge, so one comparison per axis covers both
    // ends. Positions off the mask read as 0, which means fully masked out.
    return (unsigned) x < (unsigned) mask.width && (unsigned) y < (unsigned) mask.height
               ? mask.pixels[(size_t) y * (size_t) mask.width + (size_t) x]
               : 0;
}

// Visits the box's positions (the base's extent without one) that lie inside the destination:
// rule (x, y, destination pixel) with the operands read by the rule itself.
template <typename Rule>
void forEachMaskedPixel (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const FloatBox* box, Rule rule)
{
    // The box is resolved against the base's size and then clipped to the destination, so out[x]
    // stays inside the row. The blend's size plays no part here.
    const auto rows = fxarea::fromBox (box, base.width, base.height).within (destination.width, destination.height);
    for (int y = rows.top; y <= rows.bottom; ++y)
    {
        juce::uint32* out = destination.getLinePointer (y);
        for (int x = rows.left; x <= rows.right; ++x)
            rule (x, y, out[x]);
    }
}

// The blend's red, green and blue replaced by their mean, alpha kept.
inline MaskedWord greyOf (MaskedWord w) noexcept
{
    const int g = (maskedChannel (w, 1) + maskedChannel (w, 2) + maskedChannel (w, 3)) / 3;
    return sxpixel::makeWord (maskedChannel (w, 0), g, g, g);
}

inline MaskedWord fromBytes (const juce::uint8* p) noexcept
{
    return sxpixel::makeWord (p[0], p[1], p[2], p[3]);
}

// Holds both the dodged and the burned form of one base pixel, computed together at construction,
// so that each channel can then be mixed between them with its own weight. The arrays follow the
// word's byte order, alpha first.
struct DodgeBurn
{
    juce::uint8 dodge[4] = {};
    juce::uint8 burn[4] = {};

    DodgeBurn (MaskedWord base, MaskedWord blend) noexcept
    {
        colourDodgePixel (dodge, base, blend);
        burnPixel (burn, base, blend);
    }
    // Burn where the weight is low, dodge where it is high.
    int mix (int channel, int weight) const noexcept
    {
        // Weight 0 gives the pure burn and 255 the pure dodge. With burn 40 and dodge 200, a
        // weight of 128 gives 120.
        const float t = (float) weight / 255.0f;
        return sxpixel::truncToByte ((1.0f - t) * (float) burn[channel] + (float) dodge[channel] * t);
    }
};

// The dodge/burn mix of the base by the blend, per channel by the blend's own channel.
inline MaskedWord dodgeBurnMix (const DodgeBurn& db, MaskedWord base, MaskedWord blend) noexcept
{
    // Alpha comes from the base alone. The blend passed here supplies the weights, so passing its
    // grey form gives the three channels one common weight.
    return sxpixel::makeWord (maskedChannel (base, 0), db.mix (1, maskedChannel (blend, 1)),
                              db.mix (2, maskedChannel (blend, 2)), db.mix (3, maskedChannel (blend, 3)));
}

// The masked lay-in: the destination moved toward the mode by the blend's alpha, its own alpha
// scaled by mask and strength, then put over the base pixel.
inline MaskedWord maskedLayIn (MaskedWord destination, MaskedWord mode, int blendAlpha, int mask, float strength,
                               MaskedWord base) noexcept
{
    // Alpha is read before the lerp and written back afterwards, so whatever lerpColour does to
    // that byte has no effect on the result.
    const int keptAlpha = maskedChannel (destination, 0);
    MaskedWord d = destination;
    lerpColour (d, mode, (float) blendAlpha / 255.0f);
    // An alpha of 200 under mask 128 at strength 0.5 becomes 50. A mask of 0 gives alpha 0, so the
    // moved colour has no weight when it is laid over the base.
    const int alpha = sxpixel::truncToByte ((float) mask / 255.0f * strength * (float) keptAlpha);
    d = (d & 0xffffff00u) | (MaskedWord) alpha;
    MaskedWord out = base;
    blendColourOver (out, d);
    return out;
}

// The dodge and burn family: mode (base, blend) per pixel, then the masked lay-in.
template <typename Mode>
void dodgeBurnFamily (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                      const SxImageAlphaByte& mask, float strength, Mode mode)
{
    // There is no box for this family, so it covers the whole extent of the base that fits the
    // destination.
    forEachMaskedPixel (destination, base, nullptr,
                        [&] (int x, int y, juce::uint32& out)
                        {
                            const MaskedWord b = base.getPixel (x, y), l = blend.getPixel (x, y);
                            // The lay-in takes the alpha of the blend pixel itself, even for modes
                            // that work from its grey form. The destination pixel is read as an
                            // operand before it is replaced.
                            out = maskedLayIn (out, mode (b, l), maskedChannel (l, 0), maskByteAt (mask, x, y),
                                               strength, b);
                        });
}

template <typename Product>
void multiplyMaskedWith (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         const SxImageAlphaByte& mask, float amount, const FloatBox* box, Product product)
{
    // Moves the destination toward the product of base and blend. The product rule receives the
    // channel product already reduced to 0..254 and must return a byte, because its result is
    // shifted straight into the word.
    forEachMaskedPixel (destination, base, box,
                        [&] (int x, int y, juce::uint32& out)
                        {
                            const MaskedWord b = base.getPixel (x, y), l = blend.getPixel (x, y);
                            MaskedWord mode = (MaskedWord) maskedChannel (b, 0);
                            // Shifting by 8 divides by 256, not 255, so white times white gives
                            // 254. Base 200 and blend 128 give 100.
                            for (int i = 1; i < 4; ++i)
                                mode |= (MaskedWord) product ((maskedChannel (l, i) * maskedChannel (b, i)) >> 8)
                                        << (8 * i);
                            // Mask and alpha multiply to at most 65025, so with both full and an
                            // amount of 1 the weight is 0.992 and a trace of the destination
                            // remains.
                            const float t =
                                (float) (maskByteAt (mask, x, y) * maskedChannel (l, 0)) * amount / 65535.0f;
                            lerpColour (out, mode, t);
                        });
}

inline int squaredProduct (int m) noexcept
{
    // Squaring darkens further: a product of 100 becomes 39, and 254 becomes 252.
    return (m * m) >> 8;
}
inline int plainProduct (int m) noexcept
{
    return m;
}
} // namespace

void blendDodgeBurnMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, 1.0f,
                     [] (MaskedWord b, MaskedWord l) { return dodgeBurnMix (DodgeBurn (b, l), b, l); });
}

void SxImageRgbaBytes::blendDodgeBurnGreyMasked (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                                                 const SxImageAlphaByte& mask, float strength)
{
    dodgeBurnFamily (*this, base, blend, mask, strength,
                     [] (MaskedWord b, MaskedWord l)
                     {
                         // The grey form serves both as the dodge and burn operand and as the
                         // weight, so the blend's hue does not reach the mode colour.
                         const MaskedWord g = greyOf (l);
                         return dodgeBurnMix (DodgeBurn (b, g), b, g);
                     });
}

void blendDodgeBurnLightnessMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                    const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, 1.0f,
                     [] (MaskedWord b, MaskedWord l)
                     {
                         const MaskedWord g = greyOf (l);
                         // The mix is built once in colour and kept in db, because the same dodge
                         // and burn bytes are needed again after the conversion below.
                         const DodgeBurn db (b, g);
                         juce::uint8 result[4], grey[4];
                         const MaskedWord mixed = dodgeBurnMix (db, b, g);
                         for (int i = 0; i < 4; ++i)
                         {
                             result[i] = (juce::uint8) maskedChannel (mixed, i);
                             grey[i] = (juce::uint8) maskedChannel (g, i);
                         }
                         colourToHsl (result);
                         colourToHsl (grey);
                         // Byte 2 of the converted mix is replaced before converting back, and its
                         // other bytes are kept. The weight is byte 2 of the converted grey, while
                         // the two values mixed are channel 2 of db, which was never converted.
                         result[2] = (juce::uint8) db.mix (2, grey[2]);
                         colourFromHsl (result);
                         return fromBytes (result);
                     });
}

void blendBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, 1.0f,
                     [] (MaskedWord b, MaskedWord l)
                     {
                         juce::uint8 mode[4] = {};
                         // Burn alone, with no weighting against a dodge: the grey of the blend
                         // acts only as the operand of burnPixel.
                         burnPixel (mode, b, greyOf (l));
                         return fromBytes (mode);
                     });
}

void blendDodgeGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask)
{
    dodgeBurnFamily (destination, base, blend, mask, 1.0f,
                     [] (MaskedWord b, MaskedWord l)
                     {
                         juce::uint8 mode[4] = {};
                         // The counterpart of the burn above: the dodge is used at full weight,
                         // whatever the brightness of the grey.
                         colourDodgePixel (mode, b, greyOf (l));
                         return fromBytes (mode);
                     });
}

void blendOverlayGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                             const SxImageAlphaByte& mask, const FloatBox* box)
{
    forEachMaskedPixel (destination, base, box,
                        [&] (int x, int y, juce::uint32& out)
                        {
                            const MaskedWord b = base.getPixel (x, y), l = blend.getPixel (x, y);
                            // A weighted grey that leans on green, unlike the plain mean of
                            // greyOf. The weights add up to 1, so a neutral blend pixel keeps its
                            // level, give or take the truncation.
                            const int f = sxpixel::truncToByte (0.7f * (float) maskedChannel (l, 2) +
                                                                0.15f * (float) maskedChannel (l, 1) +
                                                                0.15f * (float) maskedChannel (l, 3));
                            MaskedWord overlay = (MaskedWord) (maskedChannel (l, 0) * maskedChannel (b, 0) / 255);
                            for (int i = 1; i < 4; ++i)
                            {
                                const int a = maskedChannel (b, i);
                                // The base channel chooses the half. At f = 128 a base of 100
                                // stays 100 and one of 200 becomes 201, so mid grey is close to
                                // neutral; at f = 0 the 200 drops to 146, and at f = 255 it rises
                                // to 255.
                                const int v =
                                    a >= 128 ? 255 - (255 - a) * (255 - f) / 128 : std::min (255, (a * f) >> 7);
                                overlay |= (MaskedWord) sxpixel::clampByte (v) << (8 * i);
                            }
                            MaskedWord d = out;
                            blendColourOver (d, overlay);
                            // The mask is applied last and pulls toward the base: at 0, or off the
                            // mask, the pixel becomes the base pixel and not the old destination;
                            // at 255 the blended result stays.
                            lerpColour (d, b, 1.0f - (float) maskByteAt (mask, x, y) / 255.0f);
                            out = d;
                        });
}

void SxImageRgbaBytes::blendMultiplySquaredMasked (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                                                   const SxImageAlphaByte& mask, float amount, const FloatBox* box)
{
    multiplyMaskedWith (*this, base, blend, mask, amount, box, squaredProduct);
}

void blendMultiplyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask, float amount, const FloatBox* box)
{
    multiplyMaskedWith (destination, base, blend, mask, amount, box, plainProduct);
}

void blendContrastLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         float amount)
{
    forEachMaskedPixel (
        destination, base, nullptr,
        [&] (int x, int y, juce::uint32& out)
        {
            const MaskedWord b = base.getPixel (x, y), l = blend.getPixel (x, y);
            // The base pixel's mean brightness from 0 to 1, shared by its three channels. It is
            // used only when lightening, where darker pixels get the stronger lift.
            const float sum = (float) (maskedChannel (b, 1) + maskedChannel (b, 2) + maskedChannel (b, 3)) / 765.0f;
            // Alpha is taken from the blend, and the destination's earlier content is not read at
            // all.
            MaskedWord result = (MaskedWord) maskedChannel (l, 0);
            for (int i = 1; i < 4; ++i)
            {
                const float t = (float) maskedChannel (l, i) / 255.0f;
                const float a = (float) maskedChannel (b, i);
                float first = 0.0f, second = 0.0f;
                if (t > 0.5f)
                {
                    // The lift reaches 0.875 for a blend channel of 255 and is squared below. A
                    // grey base of 50 then gives first 119 and second 178. Both scale with the
                    // base channel, so a channel at 0 stays 0 here.
                    const float lift = (t - 0.5f) * 1.75f;
                    first = (float) sxpixel::truncToByte (a + a * lift * lift * (2.0f - sum));
                    second = (float) sxpixel::truncToByte ((t - 0.5f) * first + first);
                }
                else
                {
                    // The nearer the base channel is to white, the less it darkens, and 255 stays
                    // 255. With blend 64, a base of 200 gives first 172; the second pass repeats
                    // the formula on that truncated byte and gives 130.
                    first = (float) sxpixel::truncToByte (a - (1.0f - 2.0f * t) * (1.0f - a / 255.0f) * 255.0f);
                    second =
                        (float) sxpixel::truncToByte (first - (1.0f - first / 255.0f) * 255.0f * (1.0f - 2.0f * t));
                }
                // The amount fades from the single pass at 0 to the double pass at 1. It does not
                // fade back to the base, so an amount of 0 still changes the image.
                result |= (MaskedWord) sxpixel::truncToByte (first * (1.0f - amount) + second * amount) << (8 * i);
            }
            out = result;
        });
}
