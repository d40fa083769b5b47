#include "tools/brushes/SxEyeDropperTool.h"
#include "effects/EffectHost.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxViewTool.h"
#include <algorithm>

namespace
{
// Half the side of the square repainted around the pointer: the loupe and its outline lie well
// inside it wherever the edge rules push the loupe.
constexpr int loupeReach = 40;
constexpr int loupeSize = 30;

int clampedPixelIndex (float v, int size) noexcept
{
    // NaN and anything left of the picture read its first pixel; no float reaches an int
    // conversion outside the int range.
    if (! (v > 0.0f))
        return 0;
    if (v >= (float) (size - 1))
        return size - 1;
    return (int) v;
}

juce::uint32 documentPreviewColourAt (SxPoint imagePoint)
{
    LayerCallback* documentCallback = EffectHost::getInstance().getDocumentCallback();
    SxImageRgbaBytes* preview = documentCallback != nullptr ? documentCallback->getPreviewImage() : nullptr;
    if (preview == nullptr || preview->width <= 0 || preview->height <= 0)
        return 0;
    return preview->getPixel (clampedPixelIndex (imagePoint.x, preview->width),
                              clampedPixelIndex (imagePoint.y, preview->height));
}

juce::Point<int> integerPosition (const juce::MouseEvent& e) noexcept
{
    return { e.x, e.y };
}
} // namespace

void SxEyeDropperToolCallback::eyeDropperHook (SxTool*, juce::Graphics&, SxToolDocument*, const FloatBox&) {}

juce::uint32 SxEyeDropperToolCallback::sampleColorAt (SxTool*, SxPoint imagePoint)
{
    return documentPreviewColourAt (imagePoint);
}

//==============================================================================
SxEyeDropperTool::SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                    const juce::Image& down, SxEyeDropperToolCallback* callbackIn)
    : SxTool (name, normal, over, down)
    , callback (callbackIn)
{
}

juce::MouseCursor SxEyeDropperTool::eyeDropperCursor()
{
    static const juce::MouseCursor cursor = []
    {
        const juce::Image picture = sxUiImage ("eyedropper_cursor");
        if (! picture.isValid())
            return juce::MouseCursor (juce::MouseCursor::CrosshairCursor);
        // The tip of the dropper is at the picture's left edge, half way down. The picture is made
        // at twice the size it is shown at, and the framework takes the hot spot in shown pixels.
        const juce::Point<int> tipInPicture (1, (int) ((float) picture.getHeight() * 0.5f - 1.0f));
        return juce::MouseCursor (juce::ScaledImage (picture, 2.0), tipInPicture / 2);
    }();
    return cursor;
}

juce::Rectangle<int> SxEyeDropperTool::loupeBounds (juce::Point<int> m, int viewWidth) noexcept
{
    const int top = std::max (m.y - 30, 4);
    const int left = std::min (m.x + 10, viewWidth - 36);
    return { left, top, loupeSize, loupeSize };
}

void SxEyeDropperTool::setActive (bool on)
{
    SxTool::setActive (on);
    if (! on)
        pointerOver = false;
    updateCursor();
}

void SxEyeDropperTool::updateCursor()
{
    if (active && document != nullptr)
        document->getViewComponent().setMouseCursor (eyeDropperCursor());
}

void SxEyeDropperTool::movePointerTo (juce::Point<int> m)
{
    if (document == nullptr)
        return;
    auto square = juce::Rectangle<int>::leftTopRightBottom (m.x - loupeReach, m.y - loupeReach, m.x + loupeReach + 1,
                                                            m.y + loupeReach + 1);
    if (pointerOver)
        square = square.getUnion (
            juce::Rectangle<int>::leftTopRightBottom (lastMouse.x - loupeReach, lastMouse.y - loupeReach,
                                                      lastMouse.x + loupeReach + 1, lastMouse.y + loupeReach + 1));
    lastMouse = m;
    pointerOver = true;
    document->getViewComponent().repaint (square);
}

void SxEyeDropperTool::toolMouseMove (const juce::MouseEvent& e)
{
    movePointerTo (integerPosition (e));
}

void SxEyeDropperTool::toolMouseEnter (const juce::MouseEvent& e)
{
    movePointerTo (integerPosition (e));
}

void SxEyeDropperTool::toolMouseDrag (const juce::MouseEvent& e)
{
    // The loupe follows a held button too; nothing else happens until the release.
    movePointerTo (integerPosition (e));
}

void SxEyeDropperTool::toolMouseExit (const juce::MouseEvent&)
{
    // The loupe goes with the pointer rather than staying behind at the view's edge.
    if (document == nullptr || ! pointerOver)
        return;
    pointerOver = false;
    document->getViewComponent().repaint (
        juce::Rectangle<int>::leftTopRightBottom (lastMouse.x - loupeReach, lastMouse.y - loupeReach,
                                                  lastMouse.x + loupeReach + 1, lastMouse.y + loupeReach + 1));
}

void SxEyeDropperTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;
    movePointerTo (integerPosition (e));
    const SxPoint p = document->viewPointToImage (SxPoint ((float) e.x, (float) e.y));
    if (callback != nullptr)
        callback->eyeDropperColorPicked (this, p, e.mods.isShiftDown());
}

void SxEyeDropperTool::paintOverlay (juce::Graphics& g, const FloatBox& area)
{
    if (document == nullptr)
        return;
    if (callback != nullptr)
        callback->eyeDropperHook (this, g, document, area);
    if (! pointerOver)
        return;
    const SxPoint p = document->viewPointToImage (SxPoint ((float) lastMouse.x, (float) lastMouse.y));
    const FloatBox bounds = document->getImageBounds();
    const float width = (float) (int) (bounds.right - bounds.left + 1.0f);
    const float height = (float) (int) (bounds.bottom - bounds.top + 1.0f);
    // A pointer exactly on the picture's left or top edge lies as much outside it as inside, so the
    // edge counts as outside, on those sides as on the far ones.
    if (p.x <= 0.0f || p.y <= 0.0f || p.x >= width || p.y >= height)
        return;
    const juce::uint32 word = callback != nullptr ? callback->sampleColorAt (this, p) : documentPreviewColourAt (p);
    const juce::Colour colour ((juce::uint8) sxpixel::byteOf (word, 1), (juce::uint8) sxpixel::byteOf (word, 2),
                               (juce::uint8) sxpixel::byteOf (word, 3), (juce::uint8) sxpixel::byteOf (word, 0));
    const auto loupe = loupeBounds (lastMouse, document->getViewComponent().getWidth()).toFloat();
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setColour (colour);
    g.fillEllipse (loupe);
    g.setColour (juce::Colours::white);
    g.drawEllipse (loupe, 2.0f);
}
