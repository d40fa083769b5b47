/*
 * Brightens pixels in dark surroundings and darkens bright pixels in bright ones, with blurred
 * lightness maps standing for the surroundings. The image members check the sizes, build their
 * maps from the source, copy the source into the destination and then run the pixel forms over it
 * in place. The maps must be complete before that loop, since they describe the picture as it was
 * before any pixel changed. The levelled, toned and sharpened forms put a levels step in front of
 * shadowsHighlights, and the last two add masked blends after it.
 */
#include "fxlib/FxShadowsHighlights.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxTone.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/UnsharpMask.h"
#include <algorithm>
#include <memory>

namespace
{
// Holds either colour bytes or, after colourToHsl, the HSL form with lightness in b[2] and
// saturation in b[3]. The type does not record which, so the conversions must stay paired.
struct HslBytes
{
    juce::uint8 b[4];
};

// Shifts keep the byte order independent of the machine: 0x804020ff gives ff, 20, 40, 80 in hex.
HslBytes shBytesOf (juce::uint32 word) noexcept
{
    HslBytes p;
    for (int i = 0; i < 4; ++i)
        p.b[i] = (juce::uint8) (word >> (8 * i));
    return p;
}

juce::uint32 shWordOf (const HslBytes& p) noexcept
{
    return (juce::uint32) p.b[0] | ((juce::uint32) p.b[1] << 8) | ((juce::uint32) p.b[2] << 16) |
           ((juce::uint32) p.b[3] << 24);
}

// The lightness overlay of an HSL pixel by v, and its saturation scaled and clamped.
void shOverlayAndSaturate (HslBytes& hsl, int v, float saturation) noexcept
{
    // A v near 128 leaves lightness almost alone, a larger one raises it, a smaller one lowers it.
    // With v = 192, l = 64 becomes 64 * 192 / 128 = 96, and l = 192 becomes 255 - 63 * 63 / 128 =
    // 223.99, cut to 223.
    const int l = hsl.b[2];
    const float lit =
        l < 128 ? (float) l * (float) v * 0.0078125f : 255.0f - (float) (255 - l) * (float) (255 - v) * 0.0078125f;
    hsl.b[2] = (juce::uint8) sxpixel::truncToByte (lit);
    hsl.b[3] = (juce::uint8) sxpixel::truncToByte ((float) hsl.b[3] * saturation);
}

// One HSL round: overlay, saturation, back to colour, mixed back toward the incoming pixel by t.
juce::uint32 shOverlayRound (juce::uint32 pixel, juce::uint32 incoming, int v, float saturation, float t) noexcept
{
    HslBytes p = shBytesOf (pixel);
    colourToHsl (p.b);
    shOverlayAndSaturate (p, v, saturation);
    colourFromHsl (p.b);
    juce::uint32 word = shWordOf (p);
    // The mix goes toward incoming, not toward pixel, so a second round fed with the first one's
    // result is still held to the original colour.
    lerpColour (word, incoming, t);
    return word;
}

// The weight of the shadow lift from the blurred lightness: 1 in dark surroundings, falling to 0
// between 0.45 and 0.6 of white.
float shShadowWeight (juce::uint8 blurredLightness) noexcept
{
    // Byte 114 still gives 1, byte 134 (0.525 of white) gives about 0.5, and byte 160 gives 0.
    const float c = (float) blurredLightness / 255.0f;
    if (c >= 0.6f)
        return 0.0f;
    if (c >= 0.45f)
        return 1.0f - (c - 0.45f) / 0.15f;
    return 1.0f;
}

void shMixBackForAmount (juce::uint32& out, juce::uint32 incoming, float amount) noexcept
{
    if (amount < 1.0f)
        lerpColour (out, incoming, 1.0f - amount);
}

float shRadiusScale (const SxImageRgbaBytes& image) noexcept
{
    // A 2048 x 1000 picture gives 2, so a radius of 142 becomes 284 and covers the same share of
    // the picture.
    return (float) std::max (image.width, image.height) / 1024.0f;
}

SxImageAlphaByte shLightnessMap (const SxImageRgbaBytes& source)
{
    SxImageAlphaByte map (source.width, source.height);
    const size_t count = (size_t) source.width * (size_t) source.height;
    for (size_t i = 0; i < count; ++i)
        map.pixels[i] = (juce::uint8) pixelLightness (source.pixels[i]);
    return map;
}

void shInvert (SxImageAlphaByte& mask) noexcept
{
    const size_t count = (size_t) mask.width * (size_t) mask.height;
    for (size_t i = 0; i < count; ++i)
        mask.pixels[i] = (juce::uint8) (255 - mask.pixels[i]);
}

bool shSameSize (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b) noexcept
{
    // Empty images are refused too, so the blurs and loops behind this check have at least one
    // pixel.
    return a.width == b.width && a.height == b.height && a.width > 0 && a.height > 0;
}
} // namespace

// The overlay is applied twice. At w = 1 the pixel stays in HSL between the two, as there is
// nothing to mix back; otherwise it returns to colour for the mix and is converted again. incoming
// is passed by value, so out may be the word it was read from.
juce::uint32 liftShadowsPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 v1, juce::uint8 v2, float amount,
                               float saturation)
{
    const float w = shShadowWeight (v2);
    HslBytes p = shBytesOf (incoming);
    colourToHsl (p.b);
    shOverlayAndSaturate (p, v1, saturation);
    if (w < 1.0f)
    {
        colourFromHsl (p.b);
        juce::uint32 word = shWordOf (p);
        lerpColour (word, incoming, 1.0f - w);
        p = shBytesOf (word);
        colourToHsl (p.b);
    }
    shOverlayAndSaturate (p, v1, saturation);
    colourFromHsl (p.b);
    out = shWordOf (p);
    // Even at w = 1 the doubled overlay is mixed half and half with the incoming pixel; at w = 0
    // the incoming colour comes back whole.
    lerpColour (out, incoming, 1.0f - w * 0.5f);
    shMixBackForAmount (out, incoming, amount);
    return out;
}

juce::uint32 recoverHighlightsPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 p, juce::uint8 q,
                                     float amount, float saturation)
{
    const float brightness =
        (float) (sxpixel::byteOf (incoming, 1) + sxpixel::byteOf (incoming, 2) + sxpixel::byteOf (incoming, 3)) /
        765.0f;
    const float c = (float) q / 255.0f;
    // Brightness 0.8 with q = 204 gives 0.8 * (0.8 - 0.5) * 2 = 0.48; surroundings darker than
    // mid-grey give 0.
    const float w = brightness * (c < 0.5f ? 0.0f : (c - 0.5f) * 2.0f);
    // The inverted lightness makes the overlay darken bright pixels: p = 200 gives v = 55, and 255
    // - 55 * 200 / 128 takes lightness 200 down to 169.
    const int v = 255 - p;
    out = shOverlayRound (incoming, incoming, v, saturation, 1.0f - w);
    out = shOverlayRound (out, incoming, v, saturation, 1.0f - w);
    shMixBackForAmount (out, incoming, amount);
    return out;
}

juce::uint32 liftShadowsHardLightPixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 v1, juce::uint8 v2,
                                        float amount)
{
    const float c = (float) v2 / 255.0f;
    HslBytes p = shBytesOf (incoming);
    float w = 1.0f;
    if (c >= 0.6f)
        w = 0.0f;
    else if (c >= 0.45f)
    {
        w = 1.0f - (c - 0.45f) / 0.15f;
        if (w > 0.0f)
        {
            hardLightGreyOver (p.b, incoming, v1);
            juce::uint32 word = shWordOf (p);
            lerpColour (word, incoming, 1.0f - w);
            p = shBytesOf (word);
        }
    }
    else
        hardLightGreyOver (p.b, incoming, v1);
    // The second pass works on the first one's result and runs for every w; where w is 0, the full
    // mix below discards it.
    hardLightGreyOver (p.b, shWordOf (p), v1);
    out = shWordOf (p);
    lerpColour (out, incoming, 1.0f - w * 0.5f);
    shMixBackForAmount (out, incoming, amount);
    return out;
}

juce::uint32 toneByMidtoneDistancePixel (juce::uint32& out, juce::uint32 incoming, juce::uint8 mask, float amount)
{
    const float b = (float) mask / 255.0f;
    float e;
    // The two halves mirror each other along a smooth curve with no kink at mid-grey: masks 64 and
    // 191 both give e of about 0.5.
    if (b <= 0.5f)
    {
        const float c = 2.0f * b;
        e = 1.0f - c * c * (3.0f - 2.0f * c);
    }
    else
    {
        const float d = 1.0f - (b - 0.5f) * 2.0f;
        e = 1.0f - d * d * (3.0f - 2.0f * d);
    }
    HslBytes p = shBytesOf (incoming);
    brightnessContrastPixel (p.b, -0.05f, 0.55f);
    out = shWordOf (p);
    lerpColour (out, incoming, 1.0f - e);
    shMixBackForAmount (out, incoming, amount);
    return out;
}

void SxImageRgbaBytes::shadowsHighlights (const SxImageRgbaBytes& source, float shadows, float highlights,
                                          float saturation)
{
    if (! shSameSize (*this, source))
        return;
    const float s = shRadiusScale (source);
    const SxImageAlphaByte lightness = shLightnessMap (source);
    SxImageAlphaByte wide (width, height), v1 (width, height), v2 (width, height);
    smoothBlurAlpha (lightness, wide, 142.0f * s);
    SxImageAlphaByte inverted (lightness);
    shInvert (inverted);
    // v1 stays inverted so that dark places get large overlay values: lightness 40 gives about
    // 215, and 40 * 215 / 128 lifts it to 67. v2 is blurred further and then turned back into
    // lightness, the form shShadowWeight expects.
    smoothBlurAlpha (inverted, v1, 12.0f * s);
    smoothBlurAlpha (v1, v2, 2.0f * s);
    shInvert (v2);

    copyFrom (source);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        // The lift starts from the recovered colour, while its maps still come from the source.
        juce::uint32 recovered;
        recoverHighlightsPixel (recovered, pixels[i], lightness.pixels[i], wide.pixels[i], highlights, saturation);
        liftShadowsPixel (pixels[i], recovered, v1.pixels[i], v2.pixels[i], shadows, saturation);
    }
}

void SxImageRgbaBytes::recoverHighlights (const SxImageRgbaBytes& source, float saturation)
{
    if (! shSameSize (*this, source))
        return;
    const SxImageAlphaByte lightness = shLightnessMap (source);
    SxImageAlphaByte wide (width, height);
    smoothBlurAlpha (lightness, wide, 142.0f * shRadiusScale (source));
    copyFrom (source);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        recoverHighlightsPixel (pixels[i], pixels[i], lightness.pixels[i], wide.pixels[i], 1.0f, saturation);
}

void SxImageRgbaBytes::liftShadowsHardLight (const SxImageRgbaBytes& source, float amount)
{
    if (! shSameSize (*this, source))
        return;
    SxImageAlphaByte v1 = shLightnessMap (source);
    shInvert (v1);
    SxImageAlphaByte v2 (width, height);
    // The blur reads v1 already inverted, so v2 has to be inverted back before it can serve as
    // lightness; v1 stays inverted for the hard light.
    blurAlpha (v1, v2, 17.0f * shRadiusScale (source));
    shInvert (v2);
    copyFrom (source);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        liftShadowsHardLightPixel (pixels[i], pixels[i], v1.pixels[i], v2.pixels[i], amount);
}

void shadowsHighlightsLevelled (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float shadows,
                                float highlights, float saturation)
{
    if (! shSameSize (destination, source))
        return;
    SxImageRgbaBytes levelled (source);
    levelled.levels (0, 255, 0.4f, 1.0f, nullptr);
    destination.shadowsHighlights (levelled, shadows, highlights, saturation);
}

void shadowsHighlightsToned (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, float shadows,
                             float highlights, float saturation)
{
    if (! shSameSize (destination, source))
        return;
    shadowsHighlightsLevelled (destination, source, shadows, highlights, saturation);
    // A frozen copy: both masks and both blends read it, so the shadow step is not steered by what
    // the mid-tone step has just changed in destination.
    const SxImageRgbaBytes toned (destination);
    SxImageAlphaByte mask (destination.width, destination.height);
    toned.lumaRangeMask (mask, 125, 175, 55);
    destination.blendDodgeBurnGreyMasked (destination, toned, mask, 0.45f);
    toned.lumaRangeMask (mask, 0, 75, 25);
    destination.blendMultiplySquaredMasked (destination, toned, mask, 1.0f, nullptr);
}

void SxImageRgbaBytes::shadowsHighlightsSharpened (const SxImageRgbaBytes& source, float shadows, float highlights,
                                                   float sharpen, float saturationKeep)
{
    if (! shSameSize (*this, source))
        return;
    mixToWeightedGrey (source, 0.33f, 0.34f, 0.33f, 1.0f - saturationKeep, nullptr);
    // Kept apart from *this because shadowsHighlights overwrites *this, and the sharpening mask
    // further down still needs the levelled tones.
    SxImageRgbaBytes levelled (*this);
    levelled.levels (0, 255, 0.4f, 1.0f, nullptr);
    shadowsHighlights (levelled, shadows, highlights, 1.25f);

    SxImageRgbaBytes sharpened (*this);
    UnsharpMask::applyFast (sharpened, *this, 50.0 * (double) shRadiusScale (source), (double) sharpen);
    // Sharpening shows only in the mid and bright tones of the levelled picture.
    SxImageAlphaByte mask (width, height);
    levelled.lumaRangeMask (mask, 25, 255, 25);
    compositeOverThroughMask (sharpened, mask, nullptr);
}
