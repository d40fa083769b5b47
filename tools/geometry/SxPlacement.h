#pragma once
#include "tools/geometry/SxTransform.h"

class SxPropertySet;

// The largest orientation a loaded placement keeps either way, in radians (a thousand turns and
// more: any angle is a direction, this keeps its float precision).
inline constexpr float maxPlacementOrientation = 10000.0f;

// A placed item's rectangle: a transform that can be selected and that saves itself in a form
// independent of the image size. Stored by value.
class SxPlacement : public SxTransform
{
public:
    SxPlacement() = default;
    SxPlacement (const SxPoint& centre, const SxPoint& size, double orientation);
    SxPlacement (const SxPlacement&) = default;
    SxPlacement& operator= (const SxPlacement&) = default;

    void updateCorners() override;
    void rescale (const SxPoint& toSize, const SxPoint& fromSize, int mode) override;
    // Carries the placement from oldFrame into newFrame: its size scales with the frames' sizes,
    // its centre keeps its unit position and its orientation turns with the frame.
    virtual void remapBetweenTransforms (SxTransform newFrame, SxTransform oldFrame);
    // Writes "origImageSize.x/y", "transform.center.x/y", "transform.scale.x/y",
    // "transform.orientation" and "isSelected" as a nested property list under key. Mode 1
    // stores centre and size stretched to a 1000 x 1000 reference; other modes store pixels.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key, const SxPoint& imageSize,
                                    int mode) const;
    // Reads that form back into an image of imageSize: through the 1000 x 1000 reference (with the
    // caller's mode) when mode is 1 or the stored image size is zero, otherwise fitted from the
    // stored image size and centred. Centre and size are held within maxRecordCoordinate and the
    // orientation within maxPlacementOrientation (a value that is no number reads as 0).
    virtual void loadFromPropertySet (const SxPropertySet& set, const juce::String& key, const SxPoint& imageSize,
                                      int mode);

    bool isSelected = false;
};

// A free four-corner quad with the transform's unit-square mapping, its unit coordinates scaled
// by scaleU and scaleV. corner0 to corner2 is the u direction, corner0 to corner1 the v direction.
class SxQuadTransform
{
public:
    SxQuadTransform() = default;
    SxQuadTransform (const SxPoint& c0, const SxPoint& c1, const SxPoint& c2, const SxPoint& c3);
    virtual ~SxQuadTransform() = default;

    // Recomputes the mapping from the corners. A degenerate quad (corner0 on corner2, or corner1
    // or corner3 on the line through them) maps every point to itself instead of dividing by zero.
    virtual void updateMapping();
    virtual SxPoint getCentre() const;
    virtual SxPoint getCorner (int index) const;
    // Replaces a corner; call updateMapping afterwards.
    virtual void setCorner (int index, const SxPoint& p);

    void imageToUnit (float& x, float& y) const noexcept;
    void unitToImage (float& u, float& v) const noexcept;
    // corner0.x <= x <= corner2.x and corner0.y <= y <= corner3.y: a test for an axis-aligned quad.
    bool boxContains (const SxPoint& p) const noexcept;

    SxPoint corner0, corner1, corner2, corner3;
    // The mapping cache, as SxTransform's frame, and the values it was computed from.
    float frameK1 = 0.0f, frameK2 = 0.0f, frameK3 = 0.0f, frameK4 = 1.0f;
    SxPoint frameOrigin;
    float frameInverseLength = 1.0f;
    float frameUnitX = 1.0f, frameUnitY = 0.0f;
    SxPoint edgeFrameCorner1, edgeFrameCorner3;
    float inverseAcross = 1.0f;
    float ratioMinusOne = 0.0f;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
};
