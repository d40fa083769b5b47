#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <algorithm>

TEST (Bevel, PlaneFromAlphaTakesTheMaskOverItsOwnArea)
{
    SxImageAlphaByte mask (3, 2);
    const juce::uint8 bytes[6] = { 0, 51, 255, 102, 204, 1 };
    std::copy (bytes, bytes + 6, mask.pixels);

    struct Case
    {
        int width, height;
    };
    // The same size, a larger plane (its own rows are longer) and a smaller one.
    for (const auto& c : { Case { 3, 2 }, Case { 5, 4 }, Case { 2, 1 } })
    {
        FloatPlane plane (c.width, c.height);
        for (int i = 0; i < c.width * c.height; ++i)
            plane.data[i] = -1.0f;
        plane.setFromAlpha (mask);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const float expected = x < 3 && y < 2 ? (float) bytes[y * 3 + x] / 255.0f : -1.0f;
                EXPECT_EQ (plane.getLinePointer (y)[x], expected)
                    << c.width << "x" << c.height << " at " << x << ", " << y;
            }
    }
}
