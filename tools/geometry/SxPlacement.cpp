/*
 * Moves a placed rectangle between frames, writes it to stored settings and reads it back, and
 * computes the inverse mapping of a four-corner quad. The rectangle's corners are derived from
 * centre, size and orientation, so remapping and loading end with updateCorners, while rescale
 * leaves the corners as they were. Saving and loading must agree on whether the mode is 1, because
 * the entry does not record it. The quad starts from its corners instead: unitToImage reads them
 * directly, while imageToUnit reads the frame cached by updateMapping.
 */
#include "tools/geometry/SxPlacement.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>

SxPlacement::SxPlacement (const SxPoint& c, const SxPoint& s, double o)
{
    centre = c;
    size = s;
    orientation = o;
    // A virtual call during construction runs this class's version, even when a derived object is
    // being built.
    updateCorners();
}

void SxPlacement::updateCorners()
{
    SxTransform::updateCorners();
}

void SxPlacement::rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode)
{
    SxTransform::rescale (toSize, fromSize, mode);
}

// Both frames need current corners, because the centre goes through oldFrame's cached frame and
// newFrame's corners. With oldFrame 200 wide and newFrame 100 wide, a width of 50 becomes 25;
// neither dimension of oldFrame may be zero.
void SxPlacement::remapBetweenTransforms (SxTransform newFrame, SxTransform oldFrame)
{
    size.x *= newFrame.size.x / oldFrame.size.x;
    size.y *= newFrame.size.y / oldFrame.size.y;
    float x = centre.x, y = centre.y;
    oldFrame.imageToUnit (x, y);
    newFrame.unitToImage (x, y);
    centre.x = x;
    centre.y = y;
    orientation += newFrame.orientation - oldFrame.orientation;
    updateCorners();
}

void SxPlacement::saveToPropertySet (SxPropertySet& set, const juce::String& key, const SxPoint& imageSize,
                                     int mode) const
{
    SxTransform stored (centre, orientation, size);
    // The stretch works on a copy, so saving leaves the placement untouched. In a 4000 x 2000
    // image a centre of (1000, 1000) is stored as (250, 500).
    if (mode == 1)
        stored.rescale (SxPoint (1000.0f, 1000.0f), imageSize, 1);
    SxPropertySet nested;
    nested.setFloat ("origImageSize.x", imageSize.x);
    nested.setFloat ("origImageSize.y", imageSize.y);
    nested.setFloat ("transform.center.x", stored.centre.x);
    nested.setFloat ("transform.center.y", stored.centre.y);
    nested.setFloat ("transform.scale.x", stored.size.x);
    nested.setFloat ("transform.scale.y", stored.size.y);
    nested.setFloat ("transform.orientation", (float) stored.orientation);
    nested.setInt ("isSelected", isSelected ? 1 : 0);
    const auto xml = nested.createPlistXml();
    set.setValue (key, xml.get());
}

void SxPlacement::loadFromPropertySet (const SxPropertySet& set, const juce::String& key, const SxPoint& imageSize,
                                       int mode)
{
    SxPropertySet nested;
    // Without an entry under key the list stays empty and every number reads as 0; the zero image
    // size then selects the reference branch below.
    if (const auto xml = set.getXmlValue (key))
        nested.loadFromPlist (*xml);
    // Every number is a coordinate or size within maxRecordCoordinate (no number reads as 0); the
    // orientation in radians within a few thousand turns.
    auto read = [&nested] (const char* name) { return recordCoordinate (nested.getDoubleValue (name, 0.0)); };
    SxTransform loaded (SxPoint (read ("transform.center.x"), read ("transform.center.y")),
                        recordNumberInRange (nested.getDoubleValue ("transform.orientation", 0.0),
                                             -maxPlacementOrientation, maxPlacementOrientation, 0.0f),
                        SxPoint (read ("transform.scale.x"), read ("transform.scale.y")));
    const float origX = read ("origImageSize.x"), origY = read ("origImageSize.y");
    isSelected = nested.getIntValue ("isSelected", 0) != 0;
    if (mode == 1 || origX == 0.0f || origY == 0.0f)
    {
        loaded.rescale (imageSize, SxPoint (1000.0f, 1000.0f), mode);
    }
    else
    {
        // One factor for both axes keeps the proportions, and the leftover space is split evenly.
        // From 2000 x 1000 into 1000 x 1000, k is 0.5 and a centre y of 500 becomes 500 * 0.5 +
        // (1000 - 500) / 2 = 500.
        const float k = std::min (imageSize.x / origX, imageSize.y / origY);
        loaded.size.x *= k;
        loaded.size.y *= k;
        loaded.centre.x = loaded.centre.x * k + (imageSize.x - origX * k) / 2.0f;
        loaded.centre.y = loaded.centre.y * k + (imageSize.y - origY * k) / 2.0f;
    }
    // A tiny stored picture size can blow the fitted values up: they are held like the stored ones.
    for (SxPoint* p : { &loaded.size, &loaded.centre })
    {
        p->x = recordCoordinate (p->x);
        p->y = recordCoordinate (p->y);
    }
    size = loaded.size;
    centre = loaded.centre;
    orientation = loaded.orientation;
    updateCorners();
}

//==============================================================================
SxQuadTransform::SxQuadTransform (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3)
    : corner0 (c0)
    , corner1 (c1)
    , corner2 (c2)
    , corner3 (c3)
{
    updateMapping();
}

void SxQuadTransform::updateMapping()
{
    const double ax = (double) corner2.x - corner0.x, ay = (double) corner2.y - corner0.y;
    SxPoint p1 = corner1, p3 = corner3;
    const bool axisless = ax == 0.0 && ay == 0.0;
    // The axis is tested before projecting because the projection divides by its squared length.
    if (! axisless)
    {
        projectOntoEdgeFrame (p1, corner0, corner2);
        projectOntoEdgeFrame (p3, corner0, corner2);
    }
    // Both distances across the axis must be non-zero: makeEdgeFrame divides by p1.y and then by
    // p3.y / p1.y.
    if (axisless || p1.y == 0.0f || p3.y == 0.0f)
    {
        // Degenerate: every point maps to itself.
        frameOrigin = SxPoint (0.0f, 0.0f);
        // With these values edgeFrameToUnit computes vRaw = y and uRaw = x, and both of its
        // divisors are 1.
        frameInverseLength = 1.0f;
        frameUnitX = 1.0f;
        frameUnitY = 0.0f;
        frameK1 = frameK2 = frameK3 = 0.0f;
        frameK4 = 1.0f;
        edgeFrameCorner1 = SxPoint (0.0f, 1.0f);
        edgeFrameCorner3 = SxPoint (1.0f, 1.0f);
        inverseAcross = 1.0f;
        ratioMinusOne = 0.0f;
        return;
    }
    const SxEdgeFrame frame = makeEdgeFrame (corner0, corner1, corner2, corner3);
    storeEdgeFrame (*this, frame);
    edgeFrameCorner1 = frame.corner1InFrame;
    edgeFrameCorner3 = frame.corner3InFrame;
    inverseAcross = 1.0f / frame.corner1InFrame.y;
    ratioMinusOne = frame.k3;
}

SxPoint SxQuadTransform::getCentre() const
{
    SxPoint c = corner0;
    c.x = (corner0.x + corner1.x + corner2.x + corner3.x) / 4.0f;
    c.y = (corner0.y + corner1.y + corner2.y + corner3.y) / 4.0f;
    return c;
}

SxPoint SxQuadTransform::getCorner (int index) const
{
    switch (index)
    {
    case 0:
        return corner0;
    case 1:
        return corner1;
    case 2:
        return corner2;
    case 3:
        return corner3;
    default:
        return {};
    }
}

// Until updateMapping runs, unitToImage already uses the new corner while imageToUnit still uses
// the old frame. An index outside 0 to 3 changes nothing.
void SxQuadTransform::setCorner (int index, const SxPoint& p)
{
    switch (index)
    {
    case 0:
        corner0 = p;
        break;
    case 1:
        corner1 = p;
        break;
    case 2:
        corner2 = p;
        break;
    case 3:
        corner3 = p;
        break;
    default:
        break;
    }
}

void SxQuadTransform::imageToUnit (float& x, float& y) const noexcept
{
    edgeFrameToUnit (x, y, frameOrigin, frameUnitX, frameUnitY, frameInverseLength, frameK1, frameK2, frameK3, frameK4);
    // Scaling comes last here and is undone first in unitToImage, so neither scale may be zero.
    // With scaleU = 2, u runs from 0 to 2 between corner0 and corner2.
    x *= scaleU;
    y *= scaleV;
}

void SxQuadTransform::unitToImage (float& u, float& v) const noexcept
{
    u /= scaleU;
    v /= scaleV;
    bilinearCornerPoint (u, v, corner0, corner1, corner2, corner3);
}

bool SxQuadTransform::boxContains (const SxPoint& p) const noexcept
{
    return corner0.x <= p.x && p.x <= corner2.x && corner0.y <= p.y && p.y <= corner3.y;
}
