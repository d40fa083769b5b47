#pragma once
#include <JuceHeader.h>

struct SxPoint;

// A rectangle of four floats with inclusive edges: a box covering a whole w x h image is
// (0, 0, w - 1, h - 1) and its width is right - left + 1. Image operations take areas as a
// pointer to a FloatBox, where null means the whole image.
//
// The empty box is (50000, 50000, -50000, -50000): larger than any image edge on the left and
// top and smaller on the right and bottom, so that growing it by any box gives that box. An
// all-zero box also counts as empty (so the single pixel (0, 0, 0, 0) cannot be expressed as an
// area; callers pass null or the whole image instead).
//
// Plain data: copy freely, use on any thread.
struct FloatBox
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    static constexpr float emptyEdge = 50000.0f;

    constexpr FloatBox() noexcept = default;
    constexpr FloatBox (float l, float t, float r, float b) noexcept
        : left (l)
        , top (t)
        , right (r)
        , bottom (b)
    {
    }

    // (50000, 50000, -50000, -50000).
    static constexpr FloatBox empty() noexcept { return { emptyEdge, emptyEdge, -emptyEdge, -emptyEdge }; }

    // True when the box is exactly the empty constant, or when all four edges are exactly 0.
    bool isEmpty() const noexcept;

    // Clips this box in place to bounds (inclusive edges). An empty box becomes a copy of bounds and
    // the result is true. Otherwise the result is false and each edge is clamped into bounds, so a
    // box wholly outside is pulled onto the nearest edge row or column rather than vanishing.
    bool clipTo (const FloatBox& bounds) noexcept;

    // (left, top, trunc(width), trunc(height)) with the inclusive width and height.
    juce::Rectangle<float> toFloatRectangle() const noexcept;
    // (trunc left, trunc top, trunc(width), trunc(height)).
    juce::Rectangle<int> toRectangle() const noexcept;

    // The empty box becomes other; any other box grows to include other.
    void growToInclude (const FloatBox& other) noexcept;
    // The empty constant becomes the single point (x, y, x, y); any other box grows to include
    // the point. An all-zero box is a real box here (it grows from the origin).
    void includePoint (const SxPoint& p) noexcept;

    // Keeps this box's aspect ratio, fitted inside a target-sized frame at the origin (0, 0) and
    // centred in it, in integer arithmetic. A box of zero width or height is left unchanged.
    void fitCentred (const FloatBox& target) noexcept;

    // Keeps this box's aspect ratio, enlarged to cover target and centred on it (double precision,
    // inclusive sizes). A box of zero width or height is left unchanged.
    void coverCentred (const FloatBox& target) noexcept;

    // Defined by the geometry library (geometry/paper/PaperCreases.cpp).
    // The point of the border nearest to p (p is first clamped into the box); ties go to the top
    // edge, then the bottom, then the left.
    SxPoint nearestEdgePoint (const SxPoint& p) const noexcept;

    bool operator== (const FloatBox& o) const noexcept
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!= (const FloatBox& o) const noexcept { return ! operator== (o); }
};

// Rectangle shrinking used by image resizing. Works on the box's own inclusive size W x H against the
// bounds' BW x BH (single precision, truncating): when the box exceeds the bounds in either direction,
// a wide box (W / H > 1) gets the bounds' height and a width keeping its aspect; otherwise the bounds'
// width and a height keeping its aspect. A box is never enlarged. left and top are kept; box is changed
// in place and copied into result, which is returned. A box of zero or negative size is left alone.
FloatBox& fitRectInside (FloatBox& result, FloatBox& box, const FloatBox& bounds);
