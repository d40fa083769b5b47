#include "Textures.h"
#include <gtest/gtest.h>
#include <cmath>

namespace texturetilingtest
{
// The mean step between neighbouring samples across the seam where the texture meets its next
// copy, against the mean step between neighbours inside it.
double seamRatio (const twgen::Field& f, bool acrossColumns)
{
    double seam = 0.0, inside = 0.0;
    int seamCount = 0, insideCount = 0;
    const int along = acrossColumns ? f.height : f.width, across = acrossColumns ? f.width : f.height;
    const auto at = [&] (int i, int k) { return acrossColumns ? f.at (i, k) : f.at (k, i); };
    for (int k = 0; k < along; ++k)
    {
        seam += std::abs (at (across - 1, k) - at (0, k));
        ++seamCount;
        for (int i = 0; i + 1 < across; ++i)
        {
            inside += std::abs (at (i + 1, k) - at (i, k));
            ++insideCount;
        }
    }
    return (seam / seamCount) / (inside / insideCount);
}
} // namespace texturetilingtest

// The torn-paper relief repeats the newsprint grain at a third of an image pixel a texture pixel:
// a seam at the tile's edges would show as a lit line every few hundred pixels.
TEST (TexturePackTiling, NewsprintGrainRepeatsWithoutASeam)
{
    const auto field = twgen::makeNewsprint (256, 192);
    EXPECT_LT (texturetilingtest::seamRatio (field, true), 1.3);
    EXPECT_LT (texturetilingtest::seamRatio (field, false), 1.3);
    // Still a grain, not a flat field.
    double sum = 0.0, sumSquares = 0.0;
    for (float v : field.v)
    {
        sum += v;
        sumSquares += (double) v * v;
    }
    const double mean = sum / (double) field.v.size();
    EXPECT_GT (std::sqrt (sumSquares / (double) field.v.size() - mean * mean), 0.03);
}
