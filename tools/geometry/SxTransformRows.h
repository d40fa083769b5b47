#pragma once
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The rows of SxTransform::drawImage with bilinear samples. Every pixel gets exactly the bytes of
// the per-pixel rule: imageToUnit in single precision, the inside test 0 <= u, v < 1, the bilinear
// sample of the image core at (u x width, v x height), the opacity step and blendColourOver. The
// faster forms only compute the same operations for several pixels at once: the mapping and the
// inside test for a group of pixels, the sample's clamps, weights and mixes in vector lanes
// (never fused multiply-adds), and the over step through the row form of the image core.
namespace sxtransformrows
{
// The unit-square mapping of a transform (SxTransform::imageToUnit), copied out of it.
struct FrameMapping
{
    float originX = 0.0f, originY = 0.0f;
    float unitX = 0.0f, unitY = 0.0f, inverseLength = 0.0f;
    float k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, k4 = 0.0f;

    // A true rectangle has k2 = k3 = 0, where the mapping's two divisions are by exactly 1.
    bool rectangular() const noexcept { return k2 == 0.0f && k3 == 0.0f; }

    // imageToUnit; the rectangular form leaves out the divisions by 1 (the same values).
    template <bool isRectangle>
    void toUnit (float& x, float& y) const noexcept
    {
        const float dx = x - originX, dy = y - originY;
        const float vRaw = (unitX * dy - unitY * dx) * k4;
        const float uRaw = k1 * vRaw + (unitX * dx + unitY * dy) * inverseLength;
        if (isRectangle)
        {
            x = uRaw;
            y = vRaw;
            return;
        }
        x = uRaw / (vRaw * k2 + 1.0f);
        y = vRaw / (uRaw * k3 + 1.0f);
    }
};

// One drawImage: the source laid over the destination. The source is not empty.
struct ImageRows
{
    FrameMapping frame;
    const SxImageRgbaBytes* source = nullptr;
    SxImageRgbaBytes* destination = nullptr;
    float opacity = 1.0f;
};

// Draws the destination's pixels xBegin .. xEnd - 1 of rows yBegin .. yEnd - 1. Each pixel is done
// on its own, so they are taken in tiles: a turned picture's samples for one tile come from a few
// neighbouring source rows, where a whole destination row would step through a new source row
// every pixel or two (and through as many memory pages). Large pictures share their rows out over
// a few threads (sxparallel::forRowBands).
void drawBilinear (const ImageRows& rows, int xBegin, int xEnd, int yBegin, int yEnd);

// The forms, from the plain per-pixel rule up. The rows take the highest the processor has.
enum class Level
{
    plain,
    sse2,
    avx2,
    avx512
};
// For tests: the highest form the rows may take (the processor may allow less). Default avx512.
void limitInstructionSets (Level highest) noexcept;
// The form the rows take now.
Level currentLevel() noexcept;
} // namespace sxtransformrows
