#pragma once
// The oil-paint filter: every pixel takes the weighted mean colour of the most frequent luminance
// levels around it, which flattens detail into patches of one colour. Luminance is
// trunc(0.2126 R + 0.7152 G + 0.0722 B) in double, worked out once per image. Alpha never changes.
//
// The window slides along each row: it is held as horizontal runs, so a step to the right removes
// one column and adds one for each run, and only the levels that hold pixels are visited. The
// results are those of a fresh 256-level histogram per pixel, bit for bit.
//
// SxImageRgbaBytes::oilPaintWithMaskThreaded, the masked filter on two halves at once, is declared
// with the image.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Circular window of radius trunc(size) / 2: pixel (u, v) counts when (u - x)^2 + (v - y)^2 <= r^2,
// clipped to the image. A size below 2 leaves each pixel alone in its window.
void oilPaint (SxImageRgbaBytes& image, float size);

// Square window of a = trunc(size), half = a / 2, shaped by the mask resampled bilinearly to
// (a + 1) x (a + 1): window pixel (u, v) counts when the mask byte at (u - x + half, v - y + half)
// is 128 or more. The mask stays centred on the pixel at every border; the image's edges only
// remove the pixels that lie outside it. A window that counts nothing gives black (alpha kept).
void oilPaintWithMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size);

// Writes bytes 1 .. bytesPerPixel - 1 of one output pixel from a level histogram: each level's
// mean colour weighted by (count / largest count)^exponent, over a total weight that starts at
// 0.000001 (so a single colour comes out one level lower). A whole exponent up to 255 is formed by
// repeated squaring, any other with pow; exponent 0 weighs every level 1, empty levels included.
// sums[j][level] holds the sum of byte j of the level's pixels.
void weightedModeColour (const int counts[256], const int sums[][256], float exponent, juce::uint8* outPixel,
                         int bytesPerPixel);

// The worker of oilPaintWithMaskThreaded: oilPaintWithMask (image, mask, size) on the top part.
class WeightedMaskThread : public juce::Thread
{
public:
    WeightedMaskThread (SxImageRgbaBytes* image, const SxImageAlphaByte* mask, float size);
    ~WeightedMaskThread() override;

    void run() override;

    SxImageRgbaBytes* image = nullptr;      // not owned
    const SxImageAlphaByte* mask = nullptr; // not owned
    float size = 0.0f;
};
