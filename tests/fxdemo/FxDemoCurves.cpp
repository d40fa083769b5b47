/*
 * Registers a tone curve entry and two posterize entries. The curve is built from a list of points
 * into a table, which applyToneTable then looks up for red, green and blue alike. The posterize
 * entries change the picture in place.
 */
#include "FxDemo.h"
#include "fxlib/FxSplineLevels.h"
#include "geometry/ToneCurves.h"

namespace
{
// Every colour channel through one 256-entry table; alpha as it is.
void applyToneTable (SxImageRgbaBytes& picture, const std::vector<int32_t>& table)
{
    for (int i = 0; i < picture.width * picture.height; ++i)
    {
        const juce::uint32 p = picture.pixels[i];
        // The table needs 256 entries, each from 0 to 255. The results are shifted into place
        // without a mask, so a red entry of 256 would spill into the lowest bit of green.
        const auto r = (juce::uint32) table[(p >> 8) & 0xffu];
        const auto g = (juce::uint32) table[(p >> 16) & 0xffu];
        const auto b = (juce::uint32) table[p >> 24];
        picture.pixels[i] = (p & 0xffu) | (r << 8) | (g << 16) | (b << 24);
    }
}
} // namespace

void registerCurveOperations (FxDemoRegistry& registry)
{
    registry.add ("buildToneCurveTable S-curve", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // With the two end points added, x runs 0, 0.25, 0.5, 0.75, 1. The quarter
                      // point is pulled down to 0.12 and the three-quarter point up to 0.9, which
                      // steepens the middle.
                      SxPointList points { SxPoint (0.25f, 0.12f), SxPoint (0.5f, 0.5f), SxPoint (0.75f, 0.9f) };
                      points.insert (points.begin(), SxPoint (0.0f, 0.0f));
                      points.push_back (SxPoint (1.0f, 1.0f));
                      applyToneTable (picture, buildToneCurveTable (points));
                  });
    registry.add ("posterizeLevels 4", true, [] (SxImageRgbaBytes& picture) { posterizeLevels (picture, 4, false); });
    registry.add ("posterizeLevels 3 dithered", true,
                  [] (SxImageRgbaBytes& picture) { posterizeLevels (picture, 3, true); });
}
