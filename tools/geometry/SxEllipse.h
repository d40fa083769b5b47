#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// A rotated ellipse that marks an area to keep in detail: its owner stores a list of them, the
// ellipse tool edits them through four edge handles, and the owner renders them into a soft mask.
//
// The ellipse's own frame is turned by +orientation: R(a) maps (x, y) to
// (x cos a - y sin a, x sin a + y cos a) in image coordinates (y down).
//
// The cached cosines and inverse radii are valid after updateCache. The drawing operations and
// renderMask refresh the cache themselves; every other operation reads it as it is, so whoever
// changes radius or orientation calls updateCache before asking geometry questions.
//
// Plain data, stored by value; an ellipse is never shared between threads (renders work on
// copies).
class SxEllipse
{
public:
    SxPoint centre;
    SxPoint radius; // x along the ellipse's own x axis, y along its own y axis
    double orientation = 0.0;
    // Normalised distance up to which the falloff stays 0; 0 starts the ramp at the centre.
    double innerFraction = 0.0;
    bool isSelected = false;

    double cosOrientation = 1.0, sinOrientation = 0.0;
    double cosNegative = 1.0, sinNegative = 0.0;
    double inverseRadiusX = 0.0, inverseRadiusY = 0.0;

    SxEllipse() = default;
    SxEllipse (const SxPoint& centreIn, const SxPoint& radiusIn, double orientationIn);

    void updateCache() noexcept;

    // Unit-circle coordinates to the image and back (in place).
    void unitToImage (SxPoint& p) const noexcept;
    void imageToUnit (SxPoint& p) const noexcept;

    // 0 at the centre, 1 on the outline, in double precision.
    double normalizedDistance (const SxPoint& p) const noexcept;
    // Distance from the centre to the outline point of parameter angle.
    double radiusAtAngle (double angle) const noexcept;
    // The falloff at p: 0 inside the inner fraction, a smoothstep ramp to 1 on the outline and 1
    // beyond; inverted when asked.
    double falloffAt (const SxPoint& p, bool invert) const noexcept;
    // True where the plain falloff is below 1.
    bool containsPoint (const SxPoint& p) const noexcept;

    // The rotated box's extremes, truncated; right and bottom one less (inclusive edges).
    FloatBox getBounds() const noexcept;
    // 0 top, 1 right, 2 bottom, 3 left in the ellipse's own frame; any other index gives (0, 0).
    SxPoint getHandlePoint (int handle) const noexcept;
    // Corners of the unit box: x is +1 for odd i, y is +1 for i >= 2.
    SxPoint getBoxCorner (int i) const noexcept;
    SxPoint pointAtAngle (double angle) const noexcept;

    // Moves the centre from a frame of fromSize into one of toSize (scaleSizeIntoBox). The radii
    // follow as sizes: mode 4 scales them as mode 3, without the centring offset. The cache is
    // left alone.
    void rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept;

    // Writes the dithered falloff (x 255, plus or minus 1.5 levels from this thread's random
    // generator) into every pixel of the mask, or only into the rotated bounds when boundsOnly.
    void renderMask (SxImageAlphaByte& mask, bool invert, bool boundsOnly);
    // One-pixel outline: value 0 when black, else 255.
    void drawOutlineAlpha (SxImageAlphaByte& mask, bool black);
    // Finer one-pixel outline: transparent black when black, else opaque white.
    void drawOutlineRgba (SxImageRgbaBytes& image, bool black);
    // Discs on the four handles, an optional cross and an optional ringed disc at the centre.
    void drawHandles (SxImageRgbaBytes& image, bool black, int handleRadius, int crossSize, bool centreDisc);
    // Lays colour over every pixel with its alpha scaled by the falloff there.
    void blendColourByFalloff (SxImageRgbaBytes& image, juce::uint32 colour, bool invert);

private:
    template <typename DrawSegment>
    void walkOutline (double step, DrawSegment&& draw) const;
};

// The largest orientation a loaded ellipse keeps either way, in radians.
inline constexpr double maxEllipseOrientation = 10000.0;

// The ellipse stored as number index of a layer's settings, in the frame it was saved in:
// "ellipseXValue", "ellipseYValue", "ellipseRadiusXValue", "ellipseRadiusYValue" and
// "mOrientation", each followed by the index (none for 0). Centre and radii are held within
// maxRecordCoordinate and the orientation within maxEllipseOrientation; a missing value or one that
// is no number reads as 0. The cache is not updated.
SxEllipse loadEllipseRecord (const juce::PropertySet& set, int index);
