// Tone and shadow steps that the grunge looks run on whole images.
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <vector>

using namespace sxpixel;

void SxImageRgbaBytes::twoColourTone (juce::uint32 darkColour, float amount, juce::uint32 lightColour) noexcept
{
    if (pixels == nullptr)
        return;
    const sxrows::TwoColourTone tone (darkColour, amount, lightColour);
    sxparallel::forRowBands (height, width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                     tone.apply (getLinePointer (y), width);
                             });
}

namespace
{
inline int overlayChannel (int g, int c) noexcept
{
    if ((float) c / 255.0f < 0.5f)
        return juce::jmin (255, (g * c) / 128);
    return juce::jmax (0, 255 - ((255 - g) * (255 - c)) / 128);
}
} // namespace

void SxImageRgbaBytes::bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource,
                               float amount) noexcept
{
    if (source.width <= 0 || source.height <= 0)
        return;

    // Every step depends on bytes only, so each is a table: the overlay of a channel with a grey,
    // the mean of three overlays, and the final mix of a channel (or alpha) with the mean.
    std::vector<juce::uint8> overlay ((size_t) 65536), mix ((size_t) 65536);
    for (int g = 0; g < 256; ++g)
        for (int c = 0; c < 256; ++c)
            overlay[(size_t) (g * 256 + c)] = (juce::uint8) overlayChannel (g, c);
    const float keep = 1.0f - amount;
    const float take = 1.0f - (1.0f - amount);
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 256; ++c)
            mix[(size_t) (v * 256 + c)] = (juce::uint8) truncToByte ((float) c * keep + (float) v * take);
    juce::uint8 third[766], alphaMix[256];
    for (int sum = 0; sum <= 765; ++sum)
        third[sum] = (juce::uint8) (int) ((float) sum / 3.0f);
    for (int a = 0; a < 256; ++a)
        alphaMix[a] = (juce::uint8) truncToByte ((float) a * keep + (float) a * take);

    auto bleached = [&] (juce::uint32 p, juce::uint32 greyPixel) noexcept
    {
        const int g = third[byteOf (greyPixel, 1) + byteOf (greyPixel, 2) + byteOf (greyPixel, 3)];
        const juce::uint8* ov = overlay.data() + g * 256;
        const int c1 = byteOf (p, 1), c2 = byteOf (p, 2), c3 = byteOf (p, 3);
        const int v = third[ov[c1] + ov[c2] + ov[c3]];
        const juce::uint8* m = mix.data() + v * 256;
        return makeWord (alphaMix[alphaOf (p)], m[c1], m[c2], m[c3]);
    };

    const bool sameSizes = greySource.width == source.width && greySource.height == source.height &&
                           width == source.width && height == source.height;
    // Row y reads row y of the two sources alone (one may be this image), so rows go to threads.
    sxparallel::forRowBands (source.height, source.width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                 {
                                     if (sameSizes)
                                     {
                                         const juce::uint32* s = source.getLinePointer (y);
                                         const juce::uint32* gr = greySource.getLinePointer (y);
                                         juce::uint32* d = getLinePointer (y);
                                         for (int x = 0; x < source.width; ++x)
                                             d[x] = bleached (s[x], gr[x]);
                                         continue;
                                     }
                                     for (int x = 0; x < source.width; ++x)
                                     {
                                         const juce::uint32 result =
                                             bleached (source.getPixel (x, y), greySource.getPixel (x, y));
                                         if ((unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height)
                                             setPixel (result, x, y);
                                     }
                                 }
                             });
}

void SxImageAlphaByte::applyBlackThreshold (int low, int high, int)
{
    if (pixels == nullptr)
        return;
    const sxrows::BlackThreshold threshold (low, high);
    // Pixel i takes draw i of the effects' generator, in row order, whichever thread does its row.
    const juce::int64 firstDraw = takeGlobalRandomDraws ((juce::int64) width * height);
    sxparallel::forRowBands (height, width,
                             [&] (int firstRow, int endRow)
                             {
                                 const size_t from = (size_t) firstRow * (size_t) width;
                                 SxRandomFloats draws (randomStateAfter (firstDraw, (juce::int64) from));
                                 for (int y = firstRow; y < endRow; ++y)
                                     threshold.apply (getLinePointer (y), width, draws);
                             });
}
