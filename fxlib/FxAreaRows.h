#pragma once
// The integer rectangle an operation of the effect library visits, from an optional inclusive
// FloatBox: edges truncated, then limited to the images involved, so that nothing outside a
// smaller destination is ever written.
#include "imagecore/pixels/FloatBox.h"
#include <JuceHeader.h>
#include <algorithm>

namespace fxarea
{
struct Rows
{
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left

    bool isEmpty() const noexcept { return right < left || bottom < top; }
    // Keeps the part inside (0, 0, width - 1, height - 1).
    Rows within (int width, int height) const noexcept
    {
        return { std::max (left, 0), std::max (top, 0), std::min (right, width - 1), std::min (bottom, height - 1) };
    }
};

// An edge as an int: truncated toward zero, far values held to a range no image reaches.
inline int edge (float v) noexcept
{
    return (int) juce::jlimit (-1.0e9f, 1.0e9f, v != v ? 0.0f : v);
}

// The box's rows and columns, or (0, 0, width - 1, height - 1) without one.
inline Rows fromBox (const FloatBox* box, int width, int height) noexcept
{
    if (box == nullptr)
        return { 0, 0, width - 1, height - 1 };
    return { edge (box->left), edge (box->top), edge (box->right), edge (box->bottom) };
}
} // namespace fxarea
