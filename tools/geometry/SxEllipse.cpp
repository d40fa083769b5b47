/*
 * Maps between image pixels and the unit circle of a rotated ellipse, and uses that mapping for
 * hit tests, soft masks, outlines and colour blends. A point's distance in unit space goes through
 * a ramp that is 0 up to innerFraction and 1 from the outline on, and this falloff drives both the
 * mask and the blend. Sines, cosines and inverse radii are cached: the constructor and the drawing
 * methods refresh them, but the const queries take them as they are. Code that changes radius or
 * orientation must therefore call updateCache before such a query.
 */
#include "tools/geometry/SxEllipse.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double ellipseTwoPi = 6.283185307179586476925;
constexpr juce::uint32 ellipseOpaqueWhite = 0xffffffffu;
constexpr juce::uint32 ellipseOpaqueBlack = 0x000000ffu; // alpha is the lowest byte

// The ramp from the inner fraction to the outline. An inner fraction of 1 (or more) would divide
// by zero; it means "no ramp", so the edge is hard there.
inline double ellipseRamp (double d, double innerFraction) noexcept
{
    if (innerFraction >= 1.0)
        return d >= innerFraction ? 1.0 : 0.0;
    // The clamped position is eased so that the slope is zero at both ends. With an inner fraction
    // of 0.5, a distance of 0.625 gives l = 0.25 and a result of 0.15625.
    const double l = std::min (1.0, std::max ((d - innerFraction) / (1.0 - innerFraction), 0.0));
    return l * l * (3.0 - 2.0 * l);
}

// Truncated within the int range; no number counts as 0.
inline int ellipseTruncate (double v) noexcept
{
    // Only NaN differs from itself. The limits keep the cast defined, since converting a double
    // outside the int range is undefined behaviour.
    return v == v ? (int) juce::jlimit (-2.0e9, 2.0e9, v) : 0;
}
} // namespace

SxEllipse::SxEllipse (const SxPoint& centreIn, const SxPoint& radiusIn, double orientationIn)
    : centre (centreIn)
    , radius (radiusIn)
    , orientation (orientationIn)
{
    updateCache();
}

void SxEllipse::updateCache() noexcept
{
    cosOrientation = std::cos (orientation);
    sinOrientation = std::sin (orientation);
    cosNegative = std::cos (-orientation);
    sinNegative = std::sin (-orientation);
    inverseRadiusX = 1.0 / (double) radius.x;
    inverseRadiusY = 1.0 / (double) radius.y;
}

// Scales, then turns, then shifts; another order would skew the shape. With centre (100, 50) and
// radii (20, 10), the unit point (1, 0) becomes (120, 50), or (100, 70) after a quarter turn.
void SxEllipse::unitToImage (SxPoint& p) const noexcept
{
    double x = (double) p.x * radius.x, y = (double) p.y * radius.y;
    if (orientation != 0.0)
    {
        const double rx = x * cosOrientation - y * sinOrientation;
        y = x * sinOrientation + y * cosOrientation;
        x = rx;
    }
    p.x = (float) (x + centre.x);
    p.y = (float) (y + centre.y);
}

// Undoes unitToImage in reverse order: shift, turn by the negative angle, then divide by the
// radii.
void SxEllipse::imageToUnit (SxPoint& p) const noexcept
{
    double x = (double) p.x - centre.x, y = (double) p.y - centre.y;
    if (orientation != 0.0)
    {
        const double rx = x * cosNegative - y * sinNegative;
        y = x * sinNegative + y * cosNegative;
        x = rx;
    }
    p.x = (float) (x * inverseRadiusX);
    p.y = (float) (y * inverseRadiusY);
}

// The outline lies at 1 whatever the radii: with centre (100, 50), radii (20, 10) and no turn, the
// point (110, 50) gives 0.5. Staying in double avoids the float rounding of imageToUnit.
double SxEllipse::normalizedDistance (const SxPoint& p) const noexcept
{
    double dx = (double) p.x - centre.x, dy = (double) p.y - centre.y;
    if (orientation != 0.0)
    {
        const double rx = dx * cosNegative - dy * sinNegative;
        dy = dx * sinNegative + dy * cosNegative;
        dx = rx;
    }
    dx *= inverseRadiusX;
    dy *= inverseRadiusY;
    return std::sqrt (dy * dy + dx * dx);
}

// The angle is the ellipse's own parameter, as in pointAtAngle, not the direction seen from the
// centre. Radii 20 and 10 at a parameter of pi/4 give sqrt(200 + 50), about 15.8.
double SxEllipse::radiusAtAngle (double angle) const noexcept
{
    const double a = radius.x * std::cos (angle), b = radius.y * std::sin (angle);
    return std::sqrt (a * a + b * b);
}

double SxEllipse::falloffAt (const SxPoint& p, bool invert) const noexcept
{
    const double s = ellipseRamp (normalizedDistance (p), innerFraction);
    return invert ? 1.0 - s : s;
}

bool SxEllipse::containsPoint (const SxPoint& p) const noexcept
{
    // The falloff reaches 1 at the outline, so with innerFraction up to 1 a point exactly on it
    // counts as outside.
    return 1.0 - falloffAt (p, false) > 0.0;
}

// Encloses the turned rectangle around the ellipse, so at an angle it is larger than the ellipse
// needs. Right and bottom are inclusive: centre (100, 50) with radii (20, 10) and no turn gives
// (80, 40, 119, 59).
FloatBox SxEllipse::getBounds() const noexcept
{
    // The maxima start at 0, so an ellipse wholly left of or above the image gets a right or
    // bottom edge of -1.
    double minX = FloatBox::emptyEdge, minY = FloatBox::emptyEdge, maxX = 0.0, maxY = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double x = (i & 1) ? radius.x : -radius.x, y = i >= 2 ? radius.y : -radius.y;
        double px = x, py = y;
        if (orientation != 0.0)
        {
            px = x * cosOrientation - y * sinOrientation;
            py = x * sinOrientation + y * cosOrientation;
        }
        px += centre.x;
        py += centre.y;
        minX = std::min (minX, px);
        minY = std::min (minY, py);
        maxX = std::max (maxX, px);
        maxY = std::max (maxY, py);
    }
    return { (float) ellipseTruncate (minX), (float) ellipseTruncate (minY), (float) ellipseTruncate (maxX) - 1.0f,
             (float) ellipseTruncate (maxY) - 1.0f };
}

// Before the turn, handles 0 to 3 are top, right, bottom and left. Other numbers give the image
// origin, not the centre.
SxPoint SxEllipse::getHandlePoint (int handle) const noexcept
{
    double x = 0.0, y = 0.0;
    switch (handle)
    {
    case 0:
        y = -radius.y;
        break;
    case 1:
        x = radius.x;
        break;
    case 2:
        y = radius.y;
        break;
    case 3:
        x = -radius.x;
        break;
    default:
        return SxPoint (0.0f, 0.0f);
    }
    const double px = x * cosOrientation - y * sinOrientation;
    const double py = x * sinOrientation + y * cosOrientation;
    return SxPoint ((float) (centre.x + px), (float) (centre.y + py));
}

// Corners run row by row, not around the box: 0 and 1 are the top pair, 2 and 3 the bottom pair,
// before the turn.
SxPoint SxEllipse::getBoxCorner (int i) const noexcept
{
    SxPoint p ((i & 1) ? 1.0f : -1.0f, i >= 2 ? 1.0f : -1.0f);
    unitToImage (p);
    return p;
}

SxPoint SxEllipse::pointAtAngle (double angle) const noexcept
{
    SxPoint p ((float) std::cos (angle), (float) std::sin (angle));
    unitToImage (p);
    return p;
}

void SxEllipse::rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept
{
    scaleSizeIntoBox (centre, toSize, fromSize, mode);
    scaleSizeIntoBox (radius, toSize, fromSize, mode == 4 ? 3 : mode);
}

void SxEllipse::renderMask (SxImageAlphaByte& mask, bool invert, bool boundsOnly)
{
    updateCache();
    if (mask.width <= 0 || mask.height <= 0)
        return;
    int x0 = 0, y0 = 0, x1 = mask.width - 1, y1 = mask.height - 1;
    // With boundsOnly, pixels outside the clipped box keep what the mask already held.
    if (boundsOnly)
    {
        FloatBox box = getBounds();
        box.clipTo (mask.getClipBox());
        x0 = (int) box.left;
        y0 = (int) box.top;
        x1 = (int) box.right;
        y1 = (int) box.bottom;
    }
    const bool turned = orientation != 0.0;
    const int count = x1 - x0 + 1;
    // Leaving before the draws are taken means a call with no pixels to write does not advance the
    // global random sequence.
    if (count <= 0 || y1 < y0)
        return;
    // The dither takes the same draws, in the same order, as one randomFloat per pixel would; drawn
    // inline a row at a time rather than through the thread's generator per pixel.
    SxRandomFloats random (takeGlobalRandomDraws ((juce::int64) count * (juce::int64) (y1 - y0 + 1)));
    std::vector<float> dither ((size_t) count);
    for (int y = y0; y <= y1; ++y)
    {
        random.fill (dither.data(), count);
        juce::uint8* row = mask.getLinePointer (y);
        const double dy = (double) y - centre.y;
        // Worked out afresh per pixel, as normalizedDistance does, so the mask does not depend on
        // where the walk started.
        for (int x = x0; x <= x1; ++x)
        {
            double ux = (double) x - centre.x, uy = dy;
            if (turned)
            {
                const double rx = ux * cosNegative - uy * sinNegative;
                uy = ux * sinNegative + uy * cosNegative;
                ux = rx;
            }
            const double nx = ux * inverseRadiusX, ny = uy * inverseRadiusY;
            const double squared = ny * ny + nx * nx;
            // On and beyond the outline the ramp is exactly 1 (sqrt keeps 1 and the order), so
            // the root is only needed inside.
            double s = squared >= 1.0 ? 1.0 : ellipseRamp (std::sqrt (squared), innerFraction);
            if (invert)
                s = 1.0 - s;
            // A dither value between 0 and 1 shifts the level by up to 1.5 either way: s = 0.5
            // with dither 0.9 gives 127.5 + 1.2, stored as 128. The clamp matters at the ends,
            // where a level of 256 would wrap to 0 in a byte.
            const int v = ellipseTruncate (((double) dither[(size_t) (x - x0)] - 0.5) * 3.0 + s * 255.0);
            row[x] = (juce::uint8) juce::jlimit (0, 255, v);
        }
    }
}

template <typename DrawSegment>
void SxEllipse::walkOutline (double step, DrawSegment&& draw) const
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps,
    // which would never reach the full turn.
    if (! (step > 0.0) || ! std::isfinite (step))
        return; // a zero-sized ellipse has no outline to walk
    // Starting one step before angle 0 closes the outline. With a step of 0.5 the first chord runs
    // from about 5.78 to 0 and the last ends at 6.0, so they overlap instead of leaving a gap.
    SxPoint previous = pointAtAngle (ellipseTwoPi - step);
    for (int i = 0;; ++i)
    {
        // Multiplied out rather than summed, so rounding errors do not build up around the
        // outline.
        const double a = (double) i * step;
        if (a >= ellipseTwoPi)
            break;
        const SxPoint current = pointAtAngle (a);
        draw (previous, current);
        previous = current;
    }
}

void SxEllipse::drawOutlineAlpha (SxImageAlphaByte& mask, bool black)
{
    updateCache();
    // Larger ellipses get finer steps, which keeps chords within 30 pixels: radii (300, 400) give
    // 0.06. Radii (30, 40) would give 0.6, and the cap of 0.5 keeps small outlines round.
    const double step = std::min (30.0 / std::sqrt ((double) radius.x * radius.x + (double) radius.y * radius.y), 0.5);
    const juce::uint8 value = black ? 0 : 255;
    walkOutline (step, [&] (const SxPoint& a, const SxPoint& b) { mask.drawLine (a, b, value); });
}

void SxEllipse::drawOutlineRgba (SxImageRgbaBytes& image, bool black)
{
    updateCache();
    // A chord is at most the step times the larger radius, so none is longer than 5 pixels.
    const double step = 5.0 / std::sqrt ((double) radius.x * radius.x + (double) radius.y * radius.y);
    const juce::uint32 colour = black ? 0u : ellipseOpaqueWhite;
    walkOutline (step, [&] (const SxPoint& a, const SxPoint& b) { image.drawLine (a, b, colour); });
}

void SxEllipse::drawHandles (SxImageRgbaBytes& image, bool black, int handleRadius, int crossSize, bool centreDisc)
{
    updateCache();
    const juce::uint32 colour = black ? 0u : ellipseOpaqueWhite;
    const float cx = centre.x, cy = centre.y;
    if (crossSize > 0)
    {
        image.drawLine (cx, cy - (float) crossSize, cx, cy + (float) crossSize, colour);
        image.drawLine (cx - (float) crossSize, cy, cx + (float) crossSize, cy, colour);
    }
    if (centreDisc)
    {
        // The disc beneath is one pixel larger and must be drawn first; it leaves a dark rim
        // around a white centre.
        image.fillCircle (cx, cy, (float) (handleRadius + 1), black ? 0u : ellipseOpaqueBlack);
        image.fillCircle (cx, cy, (float) handleRadius, colour);
    }
    for (int i = 0; i < 4; ++i)
    {
        const SxPoint h = getHandlePoint (i);
        image.fillCircle (h.x, h.y, (float) handleRadius, colour);
    }
}

void SxEllipse::blendColourByFalloff (SxImageRgbaBytes& image, juce::uint32 colour, bool invert)
{
    updateCache();
    const double alpha = (double) (colour & 0xffu);
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* row = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const double f = falloffAt (SxPoint ((float) x, (float) y), invert);
            // Only the alpha byte is scaled: alpha 200 at falloff 0.15625 becomes 31. Uninverted,
            // the colour therefore builds up towards the outline and is full outside it.
            const juce::uint32 c = (colour & ~0xffu) | (juce::uint32) ellipseTruncate (alpha * f);
            blendColourOver (row[x], c);
        }
    }
}

SxEllipse loadEllipseRecord (const juce::PropertySet& set, int index)
{
    // Record 0 uses the bare key and later ones add their index, such as ellipseXValue and
    // ellipseXValue2. An absent key reads as 0.
    const auto key = [index] (const char* base)
    { return index == 0 ? juce::String (base) : juce::String (base) + juce::String (index); };
    const auto coordinate = [&] (const char* base) { return recordCoordinate (set.getDoubleValue (key (base), 0.0)); };
    const double orientation =
        recordNumberInRange (set.getDoubleValue (key ("mOrientation"), 0.0), (float) -maxEllipseOrientation,
                             (float) maxEllipseOrientation, 0.0f);
    return SxEllipse (SxPoint (coordinate ("ellipseXValue"), coordinate ("ellipseYValue")),
                      SxPoint (coordinate ("ellipseRadiusXValue"), coordinate ("ellipseRadiusYValue")), orientation);
}
