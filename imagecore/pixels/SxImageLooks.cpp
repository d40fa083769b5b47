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
    // Prepared once from the two colours and the amount. The bands share it and each writes only
    // its own rows, so the order in which they finish does not matter.
    const sxrows::TwoColourTone tone (darkColour, amount, lightColour);
    sxparallel::forRowBands (height, width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                     tone.apply (getLinePointer (y), width);
                             });
}

void SxImageRgbaBytes::bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource,
                               float amount) noexcept
{
    // The empty function means no follow-up work, and the full version tests for that before
    // calling it.
    bleach (source, greySource, amount, {});
}

// Rows are handed to then as half-open ranges once they are finished. The calls can come from
// several threads at once and in any order, so then must limit itself to work that stands this.
void SxImageRgbaBytes::bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource, float amount,
                               const std::function<void (int, int)>& then)
{
    const sxrows::Bleach bleached (amount);
    // All three images must agree, because the fast path uses raw rows of the same width in each.
    const bool sameSizes = greySource.width == source.width && greySource.height == source.height &&
                           width == source.width && height == source.height;
    // Row y reads row y of the two sources alone (one may be this image), so rows go to threads.
    if (sameSizes && width > 0 && height > 0)
    {
        sxparallel::forTaperedRowBands (height, width,
                                        [&] (int firstRow, int endRow)
                                        {
                                            // A few rows at a time, so that then finds them in the cache.
                                            constexpr int runRows = 16;
                                            // A band of rows 0 to 40 is done as 0 to 16, 16 to 32
                                            // and 32 to 40, with then called after each run.
                                            for (int y0 = firstRow; y0 < endRow; y0 += runRows)
                                            {
                                                const int y1 = std::min (endRow, y0 + runRows);
                                                for (int y = y0; y < y1; ++y)
                                                    bleached.apply (source.getLinePointer (y),
                                                                    greySource.getLinePointer (y), getLinePointer (y),
                                                                    width);
                                                if (then)
                                                    then (y0, y1);
                                            }
                                        });
        return;
    }
    // With differing sizes the source sets the range, and the pixels are read and written one by
    // one through their coordinates.
    if (source.width > 0 && source.height > 0)
        sxparallel::forRowBands (source.height, source.width,
                                 [&] (int firstRow, int endRow)
                                 {
                                     for (int y = firstRow; y < endRow; ++y)
                                         for (int x = 0; x < source.width; ++x)
                                         {
                                             const juce::uint32 result =
                                                 bleached.pixel (source.getPixel (x, y), greySource.getPixel (x, y));
                                             // Results that fall outside this image are dropped.
                                             if ((unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height)
                                                 setPixel (result, x, y);
                                         }
                                 });
    // Here then starts after all rows are finished, and it covers the rows of this image,
    // including those below the end of a shorter source.
    if (then && width > 0 && height > 0)
        sxparallel::forTaperedRowBands (height, width, then);
}

// The third parameter has no name and no effect on the result.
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
                                 // Each band starts its own sequence at the draw of its first
                                 // pixel: with width 100, a band starting at row 3 skips 300
                                 // draws. This holds only while threshold.apply takes exactly one
                                 // draw per pixel, since one more or less would make the result
                                 // depend on the bands.
                                 SxRandomFloats draws (randomStateAfter (firstDraw, (juce::int64) from));
                                 for (int y = firstRow; y < endRow; ++y)
                                     threshold.apply (getLinePointer (y), width, draws);
                             });
}
