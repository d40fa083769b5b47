/*
 * Checks how a placement, a centre with a size and an angle, is stored in a property set, loaded
 * for an image of another size and carried from one frame to another. A mode number passed to both
 * saving and loading decides how coordinates are scaled, so a pair of calls has to use the same
 * one. The quad tests cover the mapping between image points and unit coordinates in both
 * directions, including quads too flat to be mapped.
 */
#include "imagecore/pixels/SxPropertySet.h"
#include "tools/geometry/SxPlacement.h"
#include <gtest/gtest.h>
#include <cmath>

// Mode 1 scales each axis on its own: x 500 of 2000 is stored as 250, and so is y 250 of 1000.
// Loading for 1000 x 2000 gives x 250 and y 500, so the shape stretches with the image.
TEST (Placement, SavesRelativeToA1000SquareInModeOne)
{
    SxPlacement p (SxPoint (500, 250), SxPoint (100, 50), 0.25);
    p.isSelected = true;
    SxPropertySet set;
    p.saveToPropertySet (set, "item", SxPoint (2000, 1000), 1);

    const SxPropertySet nested = set.getChildPlist ("item");
    // The fallback of -1 differs from the expected values, so a key that was not written fails the
    // check instead of passing by chance.
    EXPECT_EQ (nested.getDoubleValue ("transform.center.x", -1), 250.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.center.y", -1), 250.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.scale.x", -1), 50.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.scale.y", -1), 50.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.orientation", -1), 0.25);
    EXPECT_EQ (nested.getDoubleValue ("origImageSize.x", -1), 2000.0);
    EXPECT_EQ (nested.getIntValue ("isSelected", -1), 1);

    SxPlacement loaded;
    loaded.loadFromPropertySet (set, "item", SxPoint (1000, 2000), 1);
    EXPECT_EQ (loaded.centre.x, 250.0f);
    EXPECT_EQ (loaded.centre.y, 500.0f);
    EXPECT_EQ (loaded.size.x, 50.0f);
    EXPECT_EQ (loaded.size.y, 100.0f);
    EXPECT_EQ (loaded.orientation, 0.25);
    EXPECT_TRUE (loaded.isSelected);
    // Corners are ready after a load.
    SxTransform expected (loaded.centre, loaded.orientation, loaded.size);
    expected.updateCorners();
    EXPECT_EQ (loaded.corner3.x, expected.corner3.x);
}

TEST (Placement, OtherModesSavePixelsAndLoadFittedAndCentred)
{
    SxPlacement p (SxPoint (600, 300), SxPoint (120, 80), 0.0);
    SxPropertySet set;
    p.saveToPropertySet (set, "item", SxPoint (2000, 1000), 0);
    EXPECT_EQ (set.getChildPlist ("item").getDoubleValue ("transform.center.x", -1), 600.0);

    // k = min(1000 / 2000, 1000 / 1000) = 0.5; x centred by (1000 - 2000 k) / 2 = 0, y by 250.
    SxPlacement loaded;
    // Set to true beforehand so that the check shows the load overwriting the flag with the
    // stored, unselected state.
    loaded.isSelected = true;
    loaded.loadFromPropertySet (set, "item", SxPoint (1000, 1000), 0);
    EXPECT_EQ (loaded.size.x, 60.0f);
    EXPECT_EQ (loaded.size.y, 40.0f);
    EXPECT_EQ (loaded.centre.x, 300.0f);
    EXPECT_EQ (loaded.centre.y, 150.0f + 250.0f);
    EXPECT_FALSE (loaded.isSelected);
}

// One zero side is enough to reject the stored size, even though the other is 500. The 1000 x 1000
// reference then takes its place.
TEST (Placement, AZeroStoredImageSizeLoadsThroughTheReferenceWithTheCallersMode)
{
    SxPropertySet nested;
    nested.setFloat ("origImageSize.x", 0.0f);
    nested.setFloat ("origImageSize.y", 500.0f);
    nested.setFloat ("transform.center.x", 100.0f);
    nested.setFloat ("transform.center.y", 200.0f);
    nested.setFloat ("transform.scale.x", 10.0f);
    nested.setFloat ("transform.scale.y", 20.0f);
    SxPropertySet set;
    set.setChildPlist ("item", nested);
    // Mode 2 from 1000 x 1000 into 2000 x 1000 scales by the larger ratio, 2.
    SxPlacement loaded;
    loaded.loadFromPropertySet (set, "item", SxPoint (2000, 1000), 2);
    EXPECT_EQ (loaded.centre.x, 200.0f);
    // The centre is scaled but gets no centring offset in this branch: 200 * 2 is 400, although
    // the scaled reference is 2000 high and the image just 1000.
    EXPECT_EQ (loaded.centre.y, 400.0f);
    EXPECT_EQ (loaded.size.x, 20.0f);
    EXPECT_EQ (loaded.size.y, 40.0f);

    // Nothing stored: all zero, through the same branch.
    SxPlacement missing (SxPoint (5, 5), SxPoint (5, 5), 1.0);
    missing.isSelected = true;
    missing.loadFromPropertySet (set, "absent", SxPoint (2000, 1000), 0);
    EXPECT_EQ (missing.centre.x, 0.0f);
    EXPECT_EQ (missing.size.y, 0.0f);
    EXPECT_EQ (missing.orientation, 0.0);
    EXPECT_FALSE (missing.isSelected);
}

TEST (Placement, RemapBetweenTransformsFollowsTheFrame)
{
    SxTransform frame (SxPoint (100, 100), 0.3, SxPoint (200, 100));
    frame.updateCorners();
    SxPlacement p (SxPoint (120, 90), SxPoint (30, 20), 0.5);
    SxPlacement same = p;
    // Mapping from a frame to itself must change nothing. The centre passes through unit
    // coordinates and may pick up rounding, while the size and the angle are compared exactly.
    same.remapBetweenTransforms (frame, frame);
    EXPECT_NEAR (same.centre.x, p.centre.x, 1e-3);
    EXPECT_NEAR (same.centre.y, p.centre.y, 1e-3);
    EXPECT_EQ (same.size.x, p.size.x);
    EXPECT_EQ (same.orientation, p.orientation);

    SxTransform bigger (SxPoint (400, 300), 0.3, SxPoint (400, 300));
    bigger.updateCorners();
    // The target frame comes first and the source second. The size grows by the ratio of the
    // frames on each axis: 30 * 400 / 200 is 60 and 20 * 300 / 100 is 60.
    p.remapBetweenTransforms (bigger, frame);
    EXPECT_EQ (p.size.x, 60.0f);
    EXPECT_EQ (p.size.y, 60.0f);
    // Repeats the expected path by hand: the old centre goes into the source frame's unit
    // coordinates and from there out through the target frame.
    float u = 120, v = 90;
    frame.imageToUnit (u, v);
    bigger.unitToImage (u, v);
    EXPECT_NEAR (p.centre.x, u, 1e-3);
    EXPECT_NEAR (p.centre.y, v, 1e-3);
    // A placement built anew from the same values has current corners, so this shows that the
    // remap refreshed them too.
    EXPECT_NEAR (p.corner0.x, SxPlacement (p.centre, p.size, p.orientation).corner0.x, 1e-4);
}

// Corner 0 is the unit origin, corner 1 lies along v, corner 2 along u and corner 3 opposite the
// origin. Unit coordinates are multiplied by the two scales.
TEST (QuadTransform, MapsItsCornersAndCentre)
{
    struct Case
    {
        SxPoint c0, c1, c2, c3;
    };
    const Case cases[] = {
        { { 10, 20 }, { 10, 70 }, { 110, 20 }, { 110, 70 } }, // upright 100 x 50
        { { 0, 0 }, { 20, 40 }, { 60, -10 }, { 80, 30 } },    // parallelogram
        { { 0, 0 }, { 10, 30 }, { 80, 0 }, { 50, 30 } },      // trapezoid, top and bottom parallel
    };
    for (const auto& c : cases)
        for (float scale : { 1.0f, 3.0f })
        {
            SxQuadTransform q (c.c0, c.c1, c.c2, c.c3);
            q.scaleU = scale;
            // Different scales for u and v expose a mix-up of the axes: with scale 3, corner 3
            // maps to (3, 6).
            q.scaleV = scale * 2;
            const SxPoint corners[] = { c.c0, c.c1, c.c2, c.c3 };
            const float units[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
            for (int i = 0; i < 4; ++i)
            {
                float x = corners[i].x, y = corners[i].y;
                q.imageToUnit (x, y);
                EXPECT_NEAR (x, units[i][0] * q.scaleU, 1e-4) << i;
                EXPECT_NEAR (y, units[i][1] * q.scaleV, 1e-4) << i;
                float u = units[i][0] * q.scaleU, v = units[i][1] * q.scaleV;
                q.unitToImage (u, v);
                EXPECT_NEAR (u, corners[i].x, 1e-3) << i;
                EXPECT_NEAR (v, corners[i].y, 1e-3) << i;
            }
            float u = 0.5f * q.scaleU, v = 0.5f * q.scaleV;
            q.unitToImage (u, v);
            EXPECT_NEAR (u, q.getCentre().x, 1e-3);
            EXPECT_NEAR (v, q.getCentre().y, 1e-3);
        }

    SxQuadTransform upright (SxPoint (10, 20), SxPoint (10, 70), SxPoint (110, 20), SxPoint (110, 70));
    float x = 60, y = 45;
    // With both scales at their defaults the result is a plain fraction: (60 - 10) / 100 and (45 -
    // 20) / 50 are both 0.5.
    upright.imageToUnit (x, y);
    EXPECT_NEAR (x, 0.5f, 1e-6);
    EXPECT_NEAR (y, 0.5f, 1e-6);
    // The box includes its edges, so a point exactly on corner 3 counts as inside and half a pixel
    // further right does not.
    EXPECT_TRUE (upright.boxContains (SxPoint (110, 70)));
    EXPECT_FALSE (upright.boxContains (SxPoint (110.5f, 70)));
    upright.setCorner (3, SxPoint (1, 2));
    EXPECT_EQ (upright.getCorner (3).x, 1.0f);
}

// In both quads the edges from corner 0 to corners 1 and 2 span no area, so there is no inverse to
// compute. The point must come back exactly as it went in, not as infinity or NaN.
TEST (QuadTransform, ADegenerateQuadMapsEveryPointToItself)
{
    const SxQuadTransform degenerate[] = {
        { { 5, 5 }, { 5, 50 }, { 5, 5 }, { 40, 40 } },  // corner0 on corner2
        { { 0, 0 }, { 20, 0 }, { 40, 0 }, { 40, 30 } }, // corner1 on the corner0-corner2 line
    };
    for (const auto& q : degenerate)
    {
        float x = 12.5f, y = -3.0f;
        q.imageToUnit (x, y);
        EXPECT_EQ (x, 12.5f);
        EXPECT_EQ (y, -3.0f);
    }
}
