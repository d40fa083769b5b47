// Tone and shadow steps that the grunge looks run on whole images.
#include "imagecore/SxImage.h"
#include "imagecore/SxPixelOps.h"

using namespace sxpixel;

// Runs three pixel passes: a two-colour tone, an overlay of a grey image on a colour one, and a
// noisy shadow curve for single-byte images. The tone and the shadow curve are tabulated first and
// then applied in place, and nothing happens when pixels is null. The overlay reads two other
// images and writes here, truncating its averages to whole numbers before the final blend.
void SxImageRgbaBytes::twoColourTone (juce::uint32 darkColour, float amount, juce::uint32 lightColour) noexcept
{
    if (pixels == nullptr)
        return;

    // The tone depends only on r + g + b (0..765), so it is worked out once per sum.
    juce::uint32 tones[766];
    for (int sum = 0; sum <= 765; ++sum)
    {
        const float l = (float) sum / 765.0f;
        juce::uint32 tone;
        // Black runs up to darkColour below the middle, and lightColour runs up to white above it.
        // The switch falls between sums 382 and 383.
        if (l < 0.5f)
        {
            tone = makeWord (255, 0, 0, 0);
            lerpColour (tone, darkColour, 2.0f * l);
        }
        else
        {
            tone = makeWord (255, 255, 255, 255);
            lerpColour (tone, lightColour, 1.0f - 2.0f * (l - 0.5f));
        }
        // The low byte is left empty so that each pixel's own can be put in; the blend then has
        // the same low byte at both ends.
        tones[sum] = tone & ~0xffu;
    }

    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint32& p = pixels[i];
        const int sum = byteOf (p, 1) + byteOf (p, 2) + byteOf (p, 3);
        lerpColour (p, tones[sum] | (p & 0xffu), amount);
    }
}

namespace
{
// The colour channel c picks the branch, not the grey g: g = 100 gives 50 for c = 64, and 255 - 66
// = 189 for c = 200.
inline int overlayChannel (int g, int c) noexcept
{
    if ((float) c / 255.0f < 0.5f)
        return juce::jmin (255, (g * c) / 128);
    return juce::jmax (0, 255 - ((255 - g) * (255 - c)) / 128);
}
}

void SxImageRgbaBytes::bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource, float amount) noexcept
{
    const float keep = 1.0f - amount;
    // Not quite amount: after float rounding, 1e-9 gives keep 1 and take 0.
    const float take = 1.0f - (1.0f - amount);

    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            const juce::uint32 greyPixel = greySource.getPixel (x, y);
            const juce::uint32 p = source.getPixel (x, y);
            const int g = (int) ((float) (byteOf (greyPixel, 1) + byteOf (greyPixel, 2) + byteOf (greyPixel, 3)) / 3.0f);

            int c[3], o[3];
            for (int k = 0; k < 3; ++k)
            {
                c[k] = byteOf (p, k + 1);
                o[k] = overlayChannel (g, c[k]);
            }
            const float v = (float) (int) ((float) (o[0] + o[1] + o[2]) / 3.0f);
            const int a = alphaOf (p);
            const juce::uint32 result = makeWord (truncToByte ((float) a * keep + (float) a * take),
                                                  truncToByte ((float) c[0] * keep + v * take),
                                                  truncToByte ((float) c[1] * keep + v * take),
                                                  truncToByte ((float) c[2] * keep + v * take));
            // This image may be smaller than source; results outside it are dropped.
            if ((unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height)
                setPixel (result, x, y);
        }
    }
}

void SxImageAlphaByte::applyBlackThreshold (int low, int high, int)
{
    if (pixels == nullptr)
        return;

    // y * 255 for every byte value; 0 / 0 (high == low, v == 0) counts as no shadow.
    const float range = (float) (high - low);
    float shade[256];
    for (int v = 0; v < 256; ++v)
    {
        float x = 1.0f - (float) v / range;
        // The negated test also catches NaN, which x <= 0 would let through.
        if (! (x > 0.0f))
            x = 0.0f;
        if (x > 1.0f)
            x = 1.0f;
        // With range 100, v = 50 gives x = 0.5, y = 0.75 and a shade of 191.25.
        const float y = 1.0f - (1.0f - x) * (1.0f - x);
        shade[v] = y * 255.0f;
    }

    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        const float r = randomFloat();
        // For r in 0..1 the noise spans -1.5 to 1.5, so even a shade of 0 can end as 1.
        const float value = (r - 0.5f) * 3.0f + shade[pixels[i]];
        // Truncation toward zero, then the clamp: -0.9 becomes 0, never -1.
        const int t = value > -256.0f && value < 512.0f ? (int) value : (value < 0.0f ? -1 : 256);
        pixels[i] = (juce::uint8) clampByte (t);
    }
}
