#include "fxlib/FxScatter.h"
#include "imagecore/pixels/SeededRandom.h"
#include <cmath>

namespace
{
// The pass shared by both forms: Pixel is the element type of the image's rows. The three draws of
// each pixel are taken inline from the state this thread's generator hands over, the same floats in
// the same order as three calls of nextGlobalRandomFloat, and the generator is left past them.
template <typename Pixel>
void scatterInPlace (Pixel* pixels, int width, int height, float radius, int seed, bool fullCircle)
{
    seedGlobalRandom (seed);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    SxRandomFloats draws (takeGlobalRandomDraws ((juce::int64) width * (juce::int64) height * 3));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float u1 = draws.next();
            const float u2 = draws.next();
            const float u3 = draws.next();
            const SxScatterOffset offset = scatterOffset (u1, u2, u3, radius, fullCircle);
            // Compared as floats, so that a huge or undefined offset is simply outside.
            const float tx = (float) x + offset.dx, ty = (float) y + offset.dy;
            if (tx >= 0.0f && tx < (float) width && ty >= 0.0f && ty < (float) height)
                pixels[(size_t) ty * (size_t) width + (size_t) tx] = pixels[(size_t) y * (size_t) width + (size_t) x];
        }
    }
}
} // namespace

SxScatterOffset scatterOffset (float u1, float u2, float u3, float radius, bool fullCircle) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const float a = fullCircle ? (float) ((double) u1 * 2.0 * pi - pi) : (float) ((double) u1 * pi - pi);
    SxScatterOffset offset;
    offset.dx = std::floor (std::sin (a) * (2.0f * u2 * radius - radius));
    offset.dy = std::floor (std::cos (a) * (2.0f * u3 * radius - radius));
    return offset;
}

void scatterPixels (SxImageRgbaBytes& image, float radius, int seed)
{
    scatterInPlace (image.pixels, image.width, image.height, radius, seed, false);
}

void SxImageAlphaByte::scatter (float radius, int seed)
{
    scatterInPlace (pixels, width, height, radius, seed, true);
}
