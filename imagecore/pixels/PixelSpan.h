#pragma once
#include "imagecore/pixels/FloatBox.h"
#include <algorithm>
#include <cmath>

// The whole-pixel rows and columns a FloatBox area covers: a loop runs from the integer part of
// left (top) while the counter is <= right (bottom), as every area loop of the image operations
// does, limited to [0, width - 1] x [0, height - 1] of the images involved. Empty when x1 < x0 or
// y1 < y0.
struct PixelSpan
{
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;

    bool isEmpty() const noexcept { return x1 < x0 || y1 < y0; }

    static PixelSpan ofBox (const FloatBox& box, int width, int height) noexcept
    {
        PixelSpan s;
        s.x0 = std::max (startOf (box.left), 0);
        s.x1 = std::min (endOf (box.right), width - 1);
        s.y0 = std::max (startOf (box.top), 0);
        s.y1 = std::min (endOf (box.bottom), height - 1);
        return s;
    }

private:
    static constexpr float limit = 1.0e9f;
    // The integer part, as the loops start there.
    static int startOf (float edge) noexcept
    {
        if (! (edge == edge))
            return 1 << 30;
        return (int) std::clamp (edge, -limit, limit);
    }
    // The last integer that is <= the edge.
    static int endOf (float edge) noexcept
    {
        if (! (edge == edge))
            return -(1 << 30);
        return (int) std::floor (std::clamp (edge, -limit, limit));
    }
};
