/*
 * Turns pointer events over the view into dabs on the owner's RGBA picture. A press lays one dab,
 * a drag lays spaced dabs from lastPoint to the new point, and a release adds one if no drag laid
 * any. Each event that paints passes its touched box to EffectHost, while dirtyArea gathers the
 * boxes of the whole stroke. strokeActive, strokeMoved and twoFingerGesture carry the state from
 * one event to the next.
 */
#include "tools/brushes/SxColorBrushTool.h"
#include "effects/EffectHost.h"
#include "geometry/strokes/BrushDabs.h"
#include "tools/brushes/SpacedSteps.h"

SxColorBrushTool::SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                    const juce::Image& down, bool eraseIn)
    : SxTool (name, normal, over, down)
    , erase (eraseIn)
{
    rebuildBrush();
}

SxColorBrushTool::~SxColorBrushTool() = default;

void SxColorBrushTool::rebuildBrush()
{
    // SxBrush takes diameter, softness and opacity in that order; all three are floats, so a swap
    // would still compile.
    brush = std::make_unique<SxBrush> (diameter, softness, opacity);
    brush->buildDab();
}

void SxColorBrushTool::settingChanged()
{
    rebuildBrush();
    // The cursor is a picture of the dab, so it has to follow the rebuilt brush. An inactive tool
    // gets its cursor from setActive instead.
    if (active && document != nullptr)
        updateCursor();
}

void SxColorBrushTool::setOpacity (float value)
{
    opacity = value;
    settingChanged();
}

void SxColorBrushTool::setDiameter (float value)
{
    diameter = value;
    settingChanged();
}

void SxColorBrushTool::setSoftness (float value)
{
    softness = value;
    settingChanged();
}

float SxColorBrushTool::dabHalfSize() const
{
    // Scale 1 gives the dab in image pixels. The 3 extra pixels also cover the half lost in the
    // integer division: a width of 41 gives 20 + 3 = 23, against a true half of 20.5.
    return (float) (brush->getScaledDab (1.0f)->width / 2 + 3);
}

FloatBox SxColorBrushTool::boxAround (const SxPoint& p) const
{
    const float h = dabHalfSize();
    return FloatBox (p.x - h, p.y - h, p.x + h, p.y + h);
}

SxPoint SxColorBrushTool::mappedPoint (const juce::MouseEvent& e) const
{
    return callback->mapBrushPoint (document->viewPointToImage (SxPoint ((float) e.x, (float) e.y)));
}

void SxColorBrushTool::placeDab (SxImageRgbaBytes& image, const SxPoint& p)
{
    if (erase)
        eraseBrushDab (image, nullptr, p, *brush);
    else
        stampBrushDab (image, nullptr, p, color, *brush, 1.0f);
}

//==============================================================================
void SxColorBrushTool::setActive (bool on)
{
    SxTool::setActive (on);
    updateCursor();
}

void SxColorBrushTool::updateCursor()
{
    if (document == nullptr || ! active)
        return;
    // Scaled by the zoom so that the cursor matches the size of a dab on screen; a later zoom
    // change shows only after another call.
    const SxImageAlphaByte& dab = *brush->getScaledDab (document->getZoom());
    const auto picture = brushDabPicture (dab, 25);
    if (picture == nullptr)
        return;
    const juce::Image framework = picture->toJuceImage().createCopy();
    document->getViewComponent().setMouseCursor (
        juce::MouseCursor (framework, (int) ((float) dab.width * 0.5f), (int) ((float) dab.height * 0.5f)));
}

void SxColorBrushTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    if (document == nullptr || callback == nullptr || paintOverlayHidden || ! strokeActive)
        return;
    SxImageRgbaBytes* image = callback->getPaintImage();
    if (image == nullptr)
        return;
    // The stroke shows before the document is rendered again.
    const SxPoint a = document->imagePointToView (SxPoint (0.0f, 0.0f));
    const SxPoint b = document->imagePointToView (SxPoint ((float) image->width, (float) image->height));
    const juce::Image picture = image->toJuceImage();
    // Both corners are cut to integers before subtracting, so the right edge lands on the cut
    // corner: 10.6 and 210.3 give x 10 and width 200.
    g.drawImage (picture, (int) a.x, (int) a.y, (int) b.x - (int) a.x, (int) b.y - (int) a.y, 0, 0, picture.getWidth(),
                 picture.getHeight());
}

//==============================================================================
void SxColorBrushTool::toolMouseDown (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    SxImageRgbaBytes* image = callback->getPaintImage();
    if (image == nullptr)
        return;
    strokeActive = true;
    strokeMoved = false;
    const auto touches = document->getTouchPoints().size();
    if (touches == 1 && ! twoFingerGesture)
    {
        const SxPoint p = mappedPoint (e);
        lastPoint = p;
        placeDab (*image, p);
        dirtyArea = boxAround (p);
        EffectHost::getInstance().renderArea (dirtyArea, true);
    }
    if (touches == 2)
    {
        twoFingerGesture = true;
        SxTool::toolMouseDown (e);
    }
}

void SxColorBrushTool::toolMouseDrag (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const auto touches = document->getTouchPoints().size();
    if (touches == 2)
    {
        SxTool::toolMouseDrag (e);
        return;
    }
    SxImageRgbaBytes* image = callback->getPaintImage();
    // After one of two fingers lifts the count is 1 again; twoFingerGesture keeps the remaining
    // finger from painting until toolMouseUp sees none left.
    if (touches != 1 || twoFingerGesture || image == nullptr || ! strokeActive)
        return;
    const SxPoint prev (lastPoint.x, lastPoint.y);
    const SxPoint cur = mappedPoint (e);
    const float spacing = callback->getDabSpacing ((float) brush->getScaledDab (1.0f)->width);
    // lastPoint stays put here, so short moves add up: with a spacing of 5, a move of 3 paints
    // nothing, and another 3 the same way is measured as 6 and paints.
    if (pointDistance (cur, prev) < spacing)
        return;
    FloatBox box = FloatBox::empty();
    const auto dabAt = [&] (float x, float y)
    {
        const SxPoint q (x, y);
        placeDab (*image, q);
        box.growToInclude (boxAround (q));
    };
    if (forEachSpacedStep (prev, cur, spacing, dabAt) == 0)
    {
        placeDab (*image, cur);
        box = boxAround (cur);
    }
    lastPoint = cur;
    dirtyArea.growToInclude (box);
    strokeMoved = true;
    EffectHost::getInstance().renderArea (box, true);
}

void SxColorBrushTool::toolMouseUp (const juce::MouseEvent& e)
{
    if (callback == nullptr || document == nullptr)
        return;
    const bool wasActive = strokeActive;
    strokeActive = false;
    const auto touches = document->getTouchPoints().size();
    SxImageRgbaBytes* image = callback->getPaintImage();
    // strokeMoved is also false after moves shorter than the spacing. A plain click therefore lays
    // two dabs, one at the press and one at the release.
    if (touches == 0 && ! twoFingerGesture && wasActive && ! strokeMoved && image != nullptr)
    {
        const SxPoint p = mappedPoint (e);
        lastPoint = p;
        placeDab (*image, p);
        const FloatBox box = boxAround (p);
        dirtyArea.growToInclude (box);
        EffectHost::getInstance().renderArea (box, false);
    }
    if (touches == 1)
        SxTool::toolMouseUp (e);
    if (touches == 0)
        twoFingerGesture = false;
}
