/*
 * Places, hit-tests and draws the small icons beside a handle; square() supplies the box that
 * hits() and draw() work on.
 */
#include "tools/edit/SxHandleView.h"
#include "toolkit/SxUiImages.h"

namespace SxHandleIcons
{
// With c = (100, 100), a close icon above is centred on (100, 72) and spans 89..110 by 61..82, 22
// pixels inclusive. When not above, close takes the same place as edit.
FloatBox square (const SxPoint& c, int kind, bool closeAbove) noexcept
{
    float cx = c.x, cy = c.y;
    switch (kind)
    {
    case close:
        cx = closeAbove ? c.x : c.x - 25.0f;
        cy = closeAbove ? c.y - 28.0f : c.y - 12.0f;
        break;
    case clone:
        cx = c.x + 25.0f;
        cy = c.y - 12.0f;
        break;
    case edit:
        cx = c.x - 25.0f;
        cy = c.y - 12.0f;
        break;
    default:
        break;
    }
    return FloatBox (cx - 11.0f, cy - 11.0f, cx + 10.0f, cy + 10.0f);
}

FloatBox grown (const FloatBox& box, float amount) noexcept
{
    // Growing a zero box by 5 would otherwise create a live area of -5..5 at the origin.
    if (box.isEmpty()) // the empty box and the all-zero box alike
        return box;
    return FloatBox (box.left - amount, box.top - amount, box.right + amount, box.bottom + amount);
}

bool hits (const FloatBox& sq, const SxPoint& q, float grow) noexcept
{
    if (sq.isEmpty())
        return false;
    const FloatBox b = grown (sq, grow);
    return q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom;
}

const juce::Image& closeImage()
{
    // Loaded on the first call; the returned reference stays valid afterwards.
    static const juce::Image image = sxUiImage ("butn_close");
    return image;
}

const juce::Image& cloneImage()
{
    static const juce::Image image = sxUiImage ("butn_clone");
    return image;
}

const juce::Image& editImage()
{
    static const juce::Image image = sxUiImage ("butn_edit");
    return image;
}

void draw (juce::Graphics& g, const juce::Image& image, const FloatBox& sq)
{
    if (! image.isValid())
        return;
    // Image drawing uses the context's current opacity, which earlier painting may have lowered.
    g.setOpacity (1.0f);
    g.drawImage (image, sq.toRectangle().toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace SxHandleIcons
