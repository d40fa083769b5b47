#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/geometry/SxTransform.h"
#include "tools/geometry/SxTransformRows.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

namespace rowstest
{
using sxtransformrows::Level;

class ScopedLevel
{
public:
    explicit ScopedLevel (Level highest) { sxtransformrows::limitInstructionSets (highest); }
    ~ScopedLevel() { sxtransformrows::limitInstructionSets (Level::avx512); }
};

enum class Alphas
{
    opaque, // every sample opaque or nearly: the over step mostly replaces
    mixed   // runs of 0, 255 and values between
};

void fillSource (SxImageRgbaBytes& image, int seed, Alphas alphas)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int alpha = alphas == Alphas::opaque ? 255 : (((x / 3 + y / 2 + seed) % 5) * 255 / 4) ^ (x & 1);
            image.setPixel (sxpixel::makeWord (alpha, (x * 37 + y * 11 + seed) % 256, (y * 23 + seed * 3) % 256,
                                               (x * y + seed) % 256),
                            x, y);
        }
}

// A transform whose frame maps a true quadrilateral (its far corners pulled apart), so that the
// mapping's divisions act with large k2 and k3 rather than only by rounding.
class SkewedTransform : public SxTransform
{
public:
    using SxTransform::SxTransform;
    void updateCorners() override
    {
        SxTransform::updateCorners();
        corner1.x -= 0.15f * size.x;
        corner3.y += 0.2f * size.y;
        storeEdgeFrame (*this, makeEdgeFrame (corner0, corner1, corner2, corner3));
    }
};

struct Case
{
    const char* name;
    float cx, cy, w, h;
    double orientation;
    int sourceWidth, sourceHeight;
    Alphas alphas;
    float opacity;
    FloatBox area;
    bool skewed = false;
};

// Destinations are 157 x 119: neither a multiple of four nor of eight pixels a row.
const Case cases[] = {
    { "the benchmark's turn, small", 78.5f, 59.5f, 157, 119, 0.5235987755982988, 157, 119, Alphas::opaque, 1.0f, {} },
    { "turned, see-through, faded", 70, 50, 120, 90, 0.5235987755982988, 160, 120, Alphas::mixed, 0.6f, {} },
    { "enlarged: the last column and row clamp", 80, 60, 150, 95, 1.1, 7, 5, Alphas::mixed, 1.0f, {} },
    { "reduced", 60, 70, 61, 43, -0.4, 300, 200, Alphas::opaque, 0.8f, {} },
    { "one column wide source", 90, 40, 70, 130, 2.5, 1, 33, Alphas::mixed, 1.0f, {} },
    { "one row high source", 50, 80, 140, 30, -2.0, 40, 1, Alphas::opaque, 1.0f, {} },
    // Unit coordinates exact in binary: the pixels at u = 1 and v = 1 lie just outside.
    { "upright, exact unit coordinates", 64, 32, 128, 64, 0.0, 32, 16, Alphas::opaque, 1.0f, {} },
    { "upright, fractional centre", 77.3f, 58.6f, 100.5f, 70.25f, 0.0, 64, 48, Alphas::mixed, 1.0f, {} },
    { "past the destination's corner", 150, 110, 90, 80, 0.3, 50, 60, Alphas::opaque, 1.0f, {} },
    { "opacity 0 draws nothing", 78, 60, 90, 90, 0.9, 30, 30, Alphas::opaque, 0.0f, {} },
    { "in an area", 78, 60, 130, 100, -0.7, 90, 70, Alphas::mixed, 0.5f, { 20.5f, 10.25f, 120.75f, 90.0f } },
    { "a quadrilateral frame", 75, 55, 110, 80, 0.4, 60, 45, Alphas::mixed, 1.0f, {}, true },
    { "a quadrilateral frame, opaque", 80, 60, 140, 100, -0.25, 200, 150, Alphas::opaque, 1.0f, {}, true },
};

std::unique_ptr<SxTransform> transformOf (const Case& c)
{
    if (c.skewed)
        return std::make_unique<SkewedTransform> (SxPoint (c.cx, c.cy), c.orientation, SxPoint (c.w, c.h));
    return std::make_unique<SxTransform> (SxPoint (c.cx, c.cy), c.orientation, SxPoint (c.w, c.h));
}

SxImageRgbaBytes drawnAt (Level level, const Case& c)
{
    SxImageRgbaBytes source (c.sourceWidth, c.sourceHeight);
    fillSource (source, 3, c.alphas);
    SxImageRgbaBytes destination (157, 119);
    fillSource (destination, 8, Alphas::mixed);
    const auto t = transformOf (c);
    const FloatBox* area = c.area.isEmpty() ? nullptr : &c.area;
    ScopedLevel scoped (level);
    t->drawImage (destination, source, area, true, true, c.opacity);
    return destination;
}

// The first pixel where the two differ, or empty.
std::string firstDifference (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getPixel (x, y) != b.getPixel (x, y))
                return std::to_string (x) + "," + std::to_string (y) + ": " + std::to_string (a.getPixel (x, y)) +
                       " instead of " + std::to_string (b.getPixel (x, y));
    return {};
}
} // namespace rowstest

using namespace rowstest;

TEST (TransformRows, EveryInstructionSetLevelDrawsTheBytesOfThePerPixelRule)
{
    bool rectangular = false, divided = false;
    for (const Case& c : cases)
    {
        const auto t = transformOf (c);
        t->updateCorners();
        (t->frameK2 == 0.0f && t->frameK3 == 0.0f ? rectangular : divided) = true;

        const SxImageRgbaBytes plain = drawnAt (Level::plain, c);
        SxImageRgbaBytes untouched (157, 119);
        fillSource (untouched, 8, Alphas::mixed);
        if (c.opacity != 0.0f)
        {
            EXPECT_NE (std::memcmp (plain.pixels, untouched.pixels, 157 * 119 * 4), 0) << c.name;
        }

        for (Level level : { Level::sse2, Level::avx2, Level::avx512 })
        {
            const SxImageRgbaBytes fast = drawnAt (level, c);
            EXPECT_EQ (firstDifference (fast, plain), "") << c.name << ", level " << (int) level;
        }
        // Rows shared out over threads, in bands that cut through the tiles.
        sxparallel::ScopedSplitForTests split (5, 3);
        EXPECT_EQ (firstDifference (drawnAt (Level::avx512, c), plain), "") << c.name << ", in bands";
    }
    // Both forms of the mapping are compared: with and without its divisions.
    EXPECT_TRUE (rectangular);
    EXPECT_TRUE (divided);
}
