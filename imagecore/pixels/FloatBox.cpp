/*
 * Edge arithmetic for a float box whose right and bottom name the last pixel covered, so most
 * sizes are taken as right - left + 1. A box equal to empty() acts as "nothing yet": growing it by
 * a box or a point replaces it outright, and clipping it yields the bounds. The other methods turn
 * the edges into a juce rectangle or rescale the box to a target while keeping its aspect ratio.
 */
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"

bool FloatBox::isEmpty() const noexcept
{
    // Two states count as empty here, empty() and all edges zero, though the second also describes
    // the single pixel at the origin. The growing methods test only for empty(), so they keep that
    // pixel.
    if (*this == empty())
        return true;
    return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f;
}

// True means the box was empty and took over the bounds, not that something was cut off.
bool FloatBox::clipTo (const FloatBox& bounds) noexcept
{
    if (isEmpty())
    {
        *this = bounds;
        return true;
    }
    // Clamping each edge at both ends collapses a box lying outside onto the nearest border:
    // 20..30 against 0..9 becomes 9..9, never an inverted box.
    left = std::min (std::max (left, bounds.left), bounds.right);
    right = std::max (std::min (right, bounds.right), bounds.left);
    top = std::min (std::max (top, bounds.top), bounds.bottom);
    bottom = std::max (std::min (bottom, bounds.bottom), bounds.top);
    return false;
}

juce::Rectangle<float> FloatBox::toFloatRectangle() const noexcept
{
    return { left, top, (float) (int) (right - left + 1.0f), (float) (int) (bottom - top + 1.0f) };
}

juce::Rectangle<int> FloatBox::toRectangle() const noexcept
{
    // The size comes from the unrounded edges: 0.5..9.75 gives left 0 and width (int) 10.25 = 10.
    return { (int) left, (int) top, (int) (right - left + 1.0f), (int) (bottom - top + 1.0f) };
}

void FloatBox::growToInclude (const FloatBox& other) noexcept
{
    if (*this == empty())
    {
        *this = other;
        return;
    }
    left = std::min (other.left, left);
    top = std::min (other.top, top);
    right = std::max (other.right, right);
    bottom = std::max (other.bottom, bottom);
}

void FloatBox::includePoint (const SxPoint& p) noexcept
{
    if (*this == empty())
    {
        *this = { p.x, p.y, p.x, p.y };
        return;
    }
    left = std::min (p.x, left);
    right = std::max (p.x, right);
    top = std::min (p.y, top);
    bottom = std::max (p.y, bottom);
}

void FloatBox::fitCentred (const FloatBox& target) noexcept
{
    // 64-bit intermediates: the products of two edge spans must not wrap.
    const juce::int64 w = (int) (right - left);
    // Spans here are plain edge differences, without the + 1 used elsewhere.
    const juce::int64 h = (int) (bottom - top);
    const juce::int64 tw = (int) (target.right - target.left);
    const juce::int64 th = (int) (target.bottom - target.top);
    if (w == 0 || h == 0)
        return;

    // Full target width is tried first: spans of 200 x 100 into 100 x 100 give 100 x 50, with top
    // 25 and bottom 75.
    juce::int64 newH = h * tw / w;
    juce::int64 newW = tw;
    if (newH > th)
    {
        newH = th;
        newW = th * w / h;
    }
    const juce::int64 newLeft = (tw - newW) / 2;
    const juce::int64 newTop = (th - newH) / 2;
    left = (float) newLeft;
    right = (float) (newLeft + newW);
    top = (float) newTop;
    bottom = (float) (newTop + newH);
}

void FloatBox::coverCentred (const FloatBox& target) noexcept
{
    const int w = (int) (right - left + 1.0f);
    const int h = (int) (bottom - top + 1.0f);
    if (w == 0 || h == 0)
        return;
    const double aspect = (double) w / (double) h;
    const double tw = (int) (target.right - target.left + 1.0f);
    const double th = (int) (target.bottom - target.top + 1.0f);

    double newH = tw / aspect;
    double newW = tw;
    // The larger scale wins, so the overhang is split evenly: 200 x 100 over 0..99 squared becomes
    // 200 x 100 with left -50 and right 149.
    if (th > newH)
    {
        newH = th;
        newW = aspect * th;
    }
    const double newLeft = target.left - (newW - tw) * 0.5;
    const double newTop = target.top - (newH - th) * 0.5;
    left = (float) newLeft;
    top = (float) newTop;
    right = (float) (newLeft + newW - 1.0);
    bottom = (float) (newTop + newH - 1.0);
}

// The box itself is modified as well as copied to result; its left and top stay put.
FloatBox& fitRectInside (FloatBox& result, FloatBox& box, const FloatBox& bounds)
{
    const int w = (int) (box.right - box.left + 1.0f);
    const int h = (int) (box.bottom - box.top + 1.0f);
    const int bw = (int) (bounds.right - bounds.left + 1.0f);
    const int bh = (int) (bounds.bottom - bounds.top + 1.0f);

    // A box without area has no aspect ratio to keep.
    if (w > 0 && h > 0 && (w > bw || h > bh))
    {
        const float aspect = (float) w / (float) h;
        if (aspect > 1.0f)
        {
            box.bottom = box.top + (float) bh - 1.0f;
            box.right = box.left + (float) (int) ((float) bh * aspect) - 1.0f;
        }
        else
        {
            box.right = box.left + (float) bw - 1.0f;
            box.bottom = box.top + (float) (int) ((float) bw / aspect) - 1.0f;
        }
        const int newW = (int) (box.right - box.left + 1.0f);
        const int newH = (int) (box.bottom - box.top + 1.0f);
        if (newW > w || newH > h)
        {
            box.right = box.left + (float) w - 1.0f;
            box.bottom = box.top + (float) h - 1.0f;
        }
    }
    result = box;
    return result;
}
