#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// Maps p into the frame of the axis from origin to axisEnd: p.x becomes the distance along the
// axis and p.y the distance across it (to the right in the y-down image frame), both in units of
// the axis length (double precision, stored as floats).
void projectOntoEdgeFrame (SxPoint& p, const SxPoint& origin, const SxPoint& axisEnd) noexcept;

// The unit-square mapping shared by the transform and the quad: (x, y) relative to origin, in the
// frame of the unit vector (unitX, unitY) scaled by inverseLength, corrected for a quad that is
// not a rectangle by k1..k4 (all zero but k4 = 1 / height for a rectangle). Single precision.
inline void edgeFrameToUnit (float& x, float& y, const SxPoint& origin, float unitX, float unitY, float inverseLength,
                             float k1, float k2, float k3, float k4) noexcept
{
    const float dx = x - origin.x, dy = y - origin.y;
    const float vRaw = (unitX * dy - unitY * dx) * k4;
    const float uRaw = k1 * vRaw + (unitX * dx + unitY * dy) * inverseLength;
    x = uRaw / (vRaw * k2 + 1.0f);
    y = vRaw / (uRaw * k3 + 1.0f);
}

// The mapping values of four corners: origin c0, the axis c0 to c2, and c1 and c3 in that axis'
// frame (projectOntoEdgeFrame). Degenerate corners give infinite or undefined values.
struct SxEdgeFrame
{
    SxPoint origin;
    float inverseLength = 0.0f, unitX = 0.0f, unitY = 0.0f;
    float k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, k4 = 0.0f;
    SxPoint corner1InFrame, corner3InFrame;
};
SxEdgeFrame makeEdgeFrame (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3) noexcept;

// Stores a frame's mapping values in the frame fields that the rectangle and the quad both keep
// under the same names.
template <typename Shape>
void storeEdgeFrame (Shape& shape, const SxEdgeFrame& frame) noexcept
{
    shape.frameOrigin = frame.origin;
    shape.frameInverseLength = frame.inverseLength;
    shape.frameUnitX = frame.unitX;
    shape.frameUnitY = frame.unitY;
    shape.frameK1 = frame.k1;
    shape.frameK2 = frame.k2;
    shape.frameK3 = frame.k3;
    shape.frameK4 = frame.k4;
}

// The image point of (u, v) between four corners (c0 at (0, 0), c1 at (0, 1), c2 at (1, 0)).
void bilinearCornerPoint (float& u, float& v, const SxPoint& c0, const SxPoint& c1, const SxPoint& c2,
                          const SxPoint& c3) noexcept;

// A rectangle placed on an image: centre, orientation and size, from which it derives its four
// corners and a cached frame that maps image points to unit coordinates inside it and back.
//
// With c = cos(orientation) and s = sin(orientation) the width axis is u = (c, -s) and the height
// axis v = (s, c): a positive orientation turns the width axis upwards on screen. At orientation 0
// corner0 is top-left, corner1 bottom-left, corner2 top-right and corner3 bottom-right.
//
// The corners and the frame are valid only after updateCorners; the operations that change
// centre, size or orientation leave that call to the caller (the drawing operations make it).
class SxTransform
{
public:
    SxTransform();
    SxTransform (const SxPoint& centre, double orientation, const SxPoint& size);
    SxTransform (const SxTransform&) = default;
    SxTransform& operator= (const SxTransform&) = default;
    virtual ~SxTransform() = default;

    // Recomputes the corners and the unit-square frame from centre, size and orientation.
    virtual void updateCorners();
    // Rescales centre and size from a frame of fromSize to one of toSize (scaleSizeIntoBox); the
    // size never takes the centring offset of mode 4. Corners are not recomputed.
    virtual void rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode);

    // The corners' extremes, truncated, as an inclusive box (right and bottom one less).
    FloatBox getBounds() const noexcept;

    // (u, v) of an image point: inside the rectangle 0 <= u, v < 1, u along corner0 to corner2.
    void imageToUnit (float& x, float& y) const noexcept
    {
        edgeFrameToUnit (x, y, frameOrigin, frameUnitX, frameUnitY, frameInverseLength, frameK1, frameK2, frameK3,
                         frameK4);
    }
    // The image point of (u, v), bilinear between the corners.
    void unitToImage (float& u, float& v) const noexcept;

    // 1 inside, 0 outside; with antialias, points up to one pixel outside an edge get a coverage
    // that falls linearly to 0 with their distance.
    float coverageAt (float x, float y, bool antialias) const noexcept;
    bool containsPoint (const SxPoint& p) const noexcept { return coverageAt (p.x, p.y, true) != 0.0f; }

    // True when the box and the rectangle share any point: a corner in the box, the box inside
    // the rectangle, or any crossing of their edges. An empty box contains no corner.
    bool intersectsBox (const FloatBox& box) const noexcept;
    // True when either rectangle holds all corners of the other or their intersection is not empty.
    bool intersects (SxTransform other) const;
    // The bounding box of the intersection of the two rectangles, or the empty constant when they
    // do not overlap (touching edges give no area, so they do not).
    FloatBox intersectionBounds (SxTransform other) const;

    // 0..3 the corners, 4 the middle of corner0-corner2, 5 of corner1-corner3, 6 of corner0-corner1,
    // 7 of corner2-corner3.
    SxPoint getHandlePoint (int handle) const noexcept;
    // Resizes by dragging a handle to target. Corners keep the opposite corner in place (modifier:
    // keep the aspect ratio; keepCentre: keep the centre); edges keep the opposite edge in place
    // (modifier: resize symmetrically about the centre). No dimension drops below minSize.
    // Corners are not recomputed.
    void dragHandle (int handle, const SxPoint& target, bool modifier, bool keepCentre,
                     const SxPoint& minSize) noexcept;
    // Re-expresses this rectangle, known in fromFrame, in toFrame (which may be skewed), then
    // recomputes the corners.
    void remapCorners (SxTransform toFrame, SxTransform fromFrame);

    // Drawing through the transform (SxTransformDrawing.cpp). Each walks only the destination
    // pixels of the rectangle's bounds grown by 2 and clipped to the destination and the area.
    void drawImage (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, const FloatBox* area, bool antialias,
                    bool bilinear, float opacity);
    // The source laid out by clip, masked by this transform (nearest samples).
    void drawImageClipped (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, SxTransform clip,
                           const FloatBox* area, bool antialias);
    // Screens the source mask into the destination.
    void drawAlphaImage (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const FloatBox* area,
                         bool antialias, bool bilinear, float opacity);
    // Screens the transform's own coverage into the destination.
    void drawCoverage (SxImageAlphaByte& destination, const FloatBox* area, bool antialias);
    // Blends colour (alpha in the low byte) over the destination through the mask.
    void drawColourThroughMask (SxImageRgbaBytes& destination, const SxImageAlphaByte& mask, juce::uint32 colour,
                                const FloatBox* area, bool antialias, bool bilinear, float opacity);
    // Overwrites the walked box with a soft inner frame of the rectangle: 255 within the border
    // (8 % of the longer side at amount 1), a one-pixel ramp inside it, 0 elsewhere.
    void drawFrameMask (SxImageAlphaByte& destination, float amount, const FloatBox* area);

    SxPoint centre;
    double orientation = 0.0;
    SxPoint size { 100.0f, 100.0f };
    SxPoint corner0, corner1, corner2, corner3;
    float frameK1 = 0.0f;
    float frameK2 = 0.0f;
    float frameK3 = 0.0f;
    SxPoint frameOrigin;
    float frameInverseLength = 0.0f;
    float frameUnitX = 0.0f, frameUnitY = 0.0f;
    float frameK4 = 0.0f;

private:
    // The destination box the drawing operations walk; false when nothing is to be walked.
    FloatBox walkBox (int width, int height, const FloatBox* area);
};
