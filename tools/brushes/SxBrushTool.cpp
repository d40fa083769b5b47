/*
 * Paints or erases dabs on the mask supplied by the callback, and draws the brush's own cursor in
 * place of the system pointer. A press places one dab, drags place more at the callback's spacing,
 * and the release ends the stroke; after painting, the touched box goes to the callback and then
 * to the effect host for rendering. Dabs and boxes are in image pixels, while pointerPosition and
 * the cursor repaints are in view pixels. The brush object is rebuilt from diameter, softness and
 * opacity when one of them is set, and the cursor picture follows from it.
 */
#include "tools/brushes/SxBrushTool.h"
#include "effects/EffectHost.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/brushes/SpacedSteps.h"
#include <algorithm>
#include <cmath>

// Input without valid pressure, such as a plain mouse, counts as full strength.
float brushPressureOf (const juce::MouseEvent& e) noexcept
{
    return e.isPressureValid() ? e.pressure : 1.0f;
}

// The dab's coverage becomes the alpha, and the threshold picks the grey. With a threshold of 55,
// coverage 40 gives grey 150 at alpha 40, and coverage 200 gives white at alpha 200. The result is
// null when the picture cannot be created, so callers must check it.
std::unique_ptr<SxImageRgbaBytes> brushDabPicture (const SxImageAlphaByte& dab, int greyBelowOrAt)
{
    std::unique_ptr<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (dab.width, dab.height));
    if (picture == nullptr)
        return nullptr;
    for (int y = 0; y < dab.height; ++y)
    {
        const juce::uint8* in = dab.getLinePointer (y);
        juce::uint32* out = picture->getLinePointer (y);
        for (int x = 0; x < dab.width; ++x)
        {
            const int grey = in[x] <= greyBelowOrAt ? 150 : 255;
            out[x] = sxpixel::makeWord (in[x], grey, grey, grey);
        }
    }
    return picture;
}

SxBrushTool::SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                          const juce::Image& down, bool eraseIn)
    : SxTool (name, normal, over, down)
    , erase (eraseIn)
{
    // dabWidth and the cursor code dereference brush without a check, so it has to exist from
    // construction on.
    rebuildBrush();
}

SxBrushTool::~SxBrushTool() = default;

void SxBrushTool::rebuildBrush()
{
    brush = std::make_unique<SxBrush> (diameter, softness, opacity);
    brush->buildDab();
}

int SxBrushTool::dabWidth() const
{
    return brush->getScaledDab (1.0f)->width;
}

float SxBrushTool::dabHalfSize() const
{
    // Half the dab in whole pixels plus one of margin: a width of 21 gives 11.
    return (float) (dabWidth() / 2 + 1);
}

FloatBox SxBrushTool::boxAround (const SxPoint& p, float h) noexcept
{
    return FloatBox (p.x - h, p.y - h, p.x + h, p.y + h);
}

void SxBrushTool::renderPaintedArea (const FloatBox& area, bool duringGesture)
{
    // The mask's owner hears of the change before the render is requested, so it can react before
    // the host is asked to draw.
    if (callback != nullptr)
        callback->brushMaskPainted (area);
    requestRender (area, duringGesture);
}

void SxBrushTool::requestRender (const FloatBox& area, bool duringGesture)
{
    EffectHost::getInstance().renderArea (area, duringGesture);
}

// Needs a document; the mouse handlers check for one before they call this.
SxPoint SxBrushTool::imagePointOf (const juce::MouseEvent& e) const
{
    return document->viewPointToImage (SxPoint ((float) e.x, (float) e.y));
}

//==============================================================================
void SxBrushTool::settingChanged()
{
    // The brush comes first because the picture cursor reads softness and opacity from it.
    rebuildBrush();
    if (active && document != nullptr)
        updateCursor();
}

void SxBrushTool::setOpacity (float value)
{
    opacity = value;
    settingChanged();
}

void SxBrushTool::setDiameter (float value)
{
    const float old = diameter;
    diameter = value;
    settingChanged();
    if (document != nullptr && pointerIsValid())
    {
        // The larger of the two diameters is used so that a shrinking cursor is wiped completely.
        // Going from 40 to 20 at zoom 2 gives b = (20 + 1) * 2 = 42, a square of 84 around the
        // pointer.
        const float b = (std::max (old, value) * 0.5f + 1.0f) * document->getZoom();
        const int side = (int) (2.0f * b);
        document->getViewComponent().repaint ((int) (pointerPosition.x - b), (int) (pointerPosition.y - b), side, side);
    }
}

void SxBrushTool::setSoftness (float value)
{
    softness = value;
    settingChanged();
}

//==============================================================================
void SxBrushTool::setActive (bool on)
{
    SxTool::setActive (on);
    updateCursor();
}

void SxBrushTool::updateCursor()
{
    if (document == nullptr || ! active)
        return;
    cursorImage.reset();
    cursorFrameworkImage = {};
    const float zoom = document->getZoom();
    if (outlineCursor)
    {
        // Soft brushes fade out before their rim: the ring sits up to 15 % inside it. It is drawn
        // at twice its screen size and shown at half, for a smooth edge.
        const float r = juce::jlimit (0.0f, 0.15f, softness * 0.15f);
        // A hard brush of diameter 50 at zoom 1 gives d = 100 and an image 100 wide, which
        // paintCursor shows 50 wide.
        const float d = 2.0f * std::trunc ((1.0f - r) * diameter);
        const int side = std::max (1, (int) (d * zoom));
        juce::Image ring (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (ring);
            // The ellipse is inset by 3 on each side, so the 4 wide dark stroke, reaching 2 beyond
            // its path, is not clipped. The narrower white ring on top leaves a dark rim that
            // shows on bright pictures.
            const float e = d * zoom - 6.0f;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 100));
            g.drawEllipse (3.0f, 3.0f, e, e, 4.0f);
            g.setColour (juce::Colours::white);
            g.drawEllipse (3.0f, 3.0f, e, e, 2.0f);
        }
        cursorImage.reset (SxImageRgbaBytes::createFromJuceImage (ring));
        cursorFrameworkImage = ring;
    }
    else
    {
        // This picture is also made at twice the screen size, since paintCursor halves either
        // kind.
        SxBrush picture (std::trunc (diameter * zoom * 2.0f), brush->softness, brush->opacity);
        cursorImage = brushDabPicture (*picture.getScaledDab (1.0f), 55);
        if (cursorImage != nullptr)
            cursorFrameworkImage = cursorImage->toJuceImage().createCopy();
    }
    document->getViewComponent().setMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::paintCursor (juce::Graphics& g)
{
    if (cursorImage == nullptr || ! cursorFrameworkImage.isValid() || ! pointerIsValid())
        return;
    // A quarter of the image width is half the width on screen: an image 100 wide gives c = 25 and
    // a side of 50, centred on the pointer.
    const float c = (float) cursorImage->width * 0.25f;
    const int side = (int) (2.0f * c);
    g.drawImage (cursorFrameworkImage, (int) (pointerPosition.x - c), (int) (pointerPosition.y - c), side, side, 0, 0,
                 cursorFrameworkImage.getWidth(), cursorFrameworkImage.getHeight());
}

void SxBrushTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    if (document == nullptr)
        return;
    SxImageAlphaByte* mask = callback != nullptr ? callback->getBrushMask() : nullptr;
    // The mask is shown in red only while a stroke is in progress. The picture is built anew from
    // the whole mask on each such paint, so its cost grows with the mask's size.
    if (mask != nullptr && ! maskOverlayHidden && strokeActive)
    {
        const SxPoint a = document->imagePointToView (SxPoint (0.0f, 0.0f));
        const SxPoint b = document->imagePointToView (SxPoint ((float) mask->width, (float) mask->height));
        std::unique_ptr<SxImageRgbaBytes> red (SxImageRgbaBytes::create (mask->width, mask->height));
        if (red != nullptr)
        {
            red->fillColourThroughMask (sxpixel::makeWord (255, 255, 0, 0), *mask, nullptr);
            const juce::Image picture = red->toJuceImage();
            g.drawImage (picture, (int) a.x, (int) a.y, (int) b.x - (int) a.x, (int) b.y - (int) a.y, 0, 0,
                         picture.getWidth(), picture.getHeight());
        }
    }
    paintCursor (g);
}

//==============================================================================
void SxBrushTool::placeDab (const SxPoint& p, float pressure)
{
    // The callback must not be null here; the mouse handlers return early without one. A null mask
    // means there is nothing to paint on.
    SxImageAlphaByte* mask = callback->getBrushMask();
    if (mask == nullptr)
        return;
    if (erase)
    {
        // Erasing works at about a third of the painting strength: opacity 1 at pressure 0.5 gives
        // 0.175.
        stampBrushDab (*mask, nullptr, p, *brush, opacity * 0.35f * pressure);
        return;
    }
    // A level of at most 1 is taken as a fraction of full strength.
    float v = opacity * 255.0f * pressure;
    if (v <= 1.0f)
        v *= 255.0f;
    // Opacity 0.5 at full pressure gives 127.5, which is cut to 127. The limit keeps larger values
    // from wrapping in the byte.
    blendBrushDab (*mask, nullptr, p, (juce::uint8) juce::jlimit (0, 255, (int) v), *brush);
}

void SxBrushTool::toolMouseDown (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    strokeActive = true;
    strokeMoved = false;
    const auto touches = document->getTouchPoints().size();
    const float pressure = brushPressureOf (e);
    if (touches == 1 && ! twoFingerGesture)
    {
        if (zoomRelativeSize)
        {
            // With zoomRelativeSize the brush keeps its size on screen: diameter 50 at zoom 2
            // becomes 25 image pixels. The brush is rebuilt only when that size differs from the
            // current one.
            const float d = std::trunc (diameter / document->getZoom());
            if (d != brush->diameter)
            {
                brush = std::make_unique<SxBrush> (d, softness, opacity * pressure);
                brush->buildDab();
            }
        }
        const SxPoint p = callback->mapBrushPoint (imagePointOf (e));
        lastPoint = p;
        placeDab (p, pressure);
        dirtyArea = boxAround (p, dabHalfSize());
        renderPaintedArea (dirtyArea, true);
    }
    if (touches == 2)
    {
        // This stays set until no touch is left, so the finger that remains after a pinch does not
        // paint.
        twoFingerGesture = true;
        SxTool::toolMouseDown (e);
    }
}

void SxBrushTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    if (touches == 2)
    {
        SxTool::toolMouseDrag (e);
        return;
    }
    if (touches != 1 || twoFingerGesture)
        return;
    // This runs before the spacing test, so the cursor follows the pointer even when no dab is
    // placed.
    repaintCursorMovingTo (e.x, e.y);
    const SxPoint prev (lastPoint.x, lastPoint.y);
    const SxPoint cur = callback->mapBrushPoint (imagePointOf (e));
    const float spacing = callback->getDabSpacing ((float) dabWidth());
    if (pointDistance (cur, prev) < spacing)
        return; // short moves add up until they reach the spacing
    const float pressure = brushPressureOf (e);
    const float h = dabHalfSize();
    FloatBox box = FloatBox::empty();
    const auto dabAt = [&] (float x, float y)
    {
        const SxPoint q (x, y);
        placeDab (q, pressure);
        box.growToInclude (boxAround (q, h));
    };
    // From x = 0 to 10 with spacing 4, dabs land at 4 and 8, and the next segment starts at 10.
    // The distance was tested above, so a result of 0 comes from a spacing that is not positive; a
    // single dab then goes to the pointer.
    if (forEachSpacedStep (prev, cur, spacing, dabAt) == 0)
    {
        placeDab (cur, pressure);
        box = boxAround (cur, h);
    }
    // The part of the segment beyond the last dab is dropped: the next one starts at the pointer.
    lastPoint = cur;
    dirtyArea.growToInclude (box);
    strokeMoved = true;
    renderPaintedArea (box, true);
}

void SxBrushTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    strokeActive = false;
    const auto touches = document->getTouchPoints().size();
    if (touches == 0 && ! twoFingerGesture)
    {
        // A stroke without a drag dab gets a second dab at the release position and a render
        // marked as no longer part of the gesture. A moved stroke adds nothing here;
        // brushStrokeEnded follows in both cases.
        if (! strokeMoved)
        {
            const SxPoint p = callback->mapBrushPoint (imagePointOf (e));
            lastPoint = p;
            placeDab (p, brushPressureOf (e));
            const FloatBox box = boxAround (p, dabHalfSize());
            dirtyArea.growToInclude (box);
            renderPaintedArea (box, false);
        }
        callback->brushStrokeEnded (this);
    }
    if (touches == 1)
        SxTool::toolMouseUp (e);
    if (touches == 0)
        twoFingerGesture = false;
}

void SxBrushTool::repaintCursorMovingTo (int x, int y)
{
    if (document == nullptr)
        return;
    const float c = (cursorImage != nullptr ? (float) cursorImage->width : 0.0f) * 0.25f + 1.0f;
    FloatBox box = FloatBox::empty();
    // The old square is taken before pointerPosition is overwritten, so one repaint wipes the old
    // cursor and shows the new one. An image 100 wide gives c = 26, and each square runs from 26
    // before the pointer to 52 after it.
    if (pointerIsValid())
        box = FloatBox (pointerPosition.x - c, pointerPosition.y - c, pointerPosition.x + 2.0f * c,
                        pointerPosition.y + 2.0f * c);
    pointerPosition.x = (float) x;
    pointerPosition.y = (float) y;
    box.growToInclude (FloatBox (pointerPosition.x - c, pointerPosition.y - c, pointerPosition.x + 2.0f * c,
                                 pointerPosition.y + 2.0f * c));
    document->getViewComponent().repaint ((int) box.left, (int) box.top, (int) (box.right - box.left + 1.0f),
                                          (int) (box.bottom - box.top + 1.0f));
}

void SxBrushTool::toolMouseMove (const juce::MouseEvent& e)
{
    repaintCursorMovingTo (e.x, e.y);
}

void SxBrushTool::toolMouseEnter (const juce::MouseEvent&)
{
    // Leaving the view restores the normal pointer, so it has to be hidden again on each entry.
    if (document != nullptr)
        document->getViewComponent().setMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::toolMouseExit (const juce::MouseEvent&)
{
    if (document == nullptr)
        return;
    // The repaint needs the last position, so it comes before the position is reset to noPointer.
    if (pointerIsValid())
    {
        // The old cursor square, as the cursor repaint draws it.
        const float c = (cursorImage != nullptr ? (float) cursorImage->width : 0.0f) * 0.25f + 1.0f;
        document->getViewComponent().repaint ((int) (pointerPosition.x - c), (int) (pointerPosition.y - c),
                                              (int) (3.0f * c + 1.0f), (int) (3.0f * c + 1.0f));
    }
    pointerPosition.x = noPointer;
    pointerPosition.y = noPointer;
    document->getViewComponent().setMouseCursor (juce::MouseCursor::NormalCursor);
}
