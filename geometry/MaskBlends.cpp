// SxImageRgbaBytes::blendFourByMask (declared in SxImage.h, described with the tints in
// fxlib/FxTints.h): it composites with blendColorOverPixel, which lives in this library.
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>

// The mask value v = byte / 255 picks one of three bands, and in it one picture is laid over the
// one beneath: low over this image below 0.25, middle over low below 0.5, high over middle from
// there up. Coverage starts at 0 in each band, so a mask byte of 0 leaves the pixel as it was.
void SxImageRgbaBytes::blendFourByMask (const SxImageRgbaBytes& high, const SxImageRgbaBytes& middle,
                                        const SxImageRgbaBytes& low, const SxImageAlphaByte& mask)
{
    if (pixels == nullptr || mask.pixels == nullptr)
        return;
    // Pixels beyond the mask's right or bottom edge keep their value.
    const int w = std::min (width, mask.width), h = std::min (height, mask.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint32* row = getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const float v = (float) m[x] / 255.0f;
            juce::uint32 under, over;
            float coverage;
            if (v >= 0.5f)
            {
                under = middle.getPixel (x, y);
                over = high.getPixel (x, y);
                // Stretches 0.5 .. 1 to 0 .. 1: byte 191 gives v = 0.749 and a coverage of 0.498.
                coverage = (v - 0.5f) * 2.0f;
            }
            else if (v >= 0.25f)
            {
                under = low.getPixel (x, y);
                over = middle.getPixel (x, y);
                coverage = (v - 0.25f) * 4.0f;
            }
            else
            {
                under = row[x];
                over = low.getPixel (x, y);
                coverage = v * 4.0f;
            }
            juce::uint8 bytes[4];
            // Shifts put the alpha into byte 0, where blendColorOverPixel expects it, on either
            // byte order.
            for (int k = 0; k < 4; ++k)
                bytes[k] = (juce::uint8) (under >> (8 * k));
            blendColorOverPixel (bytes, over, coverage);
            row[x] = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
                     ((juce::uint32) bytes[3] << 24);
        }
    }
}
