/*
 * Turns the dark parts of the photograph into a mask, traces that mask into curves and shows the
 * result as drawn outlines or as a smoothed mask. The mask is always derived before the picture is
 * overwritten, since it comes from the photograph's own pixels. All three entries trace with the
 * same 10, -1, -1, so they differ in what is done with the curves.
 */
#include "FxDemo.h"
#include "geometry/paths/MaskTracing.h"
#include "geometry/paths/SxBezierCurve.h"
#include "imagecore/pixels/SxPointList.h"
#include <vector>

namespace
{
// The photograph's darker half as a mask (255 where the grey is below 110).
SxImageAlphaByte demoDarkMask (const SxImageRgbaBytes& picture)
{
    SxImageAlphaByte dark (picture);
    for (int i = 0; i < dark.width * dark.height; ++i)
        dark.pixels[i] = (juce::uint8) (dark.pixels[i] < 110 ? 255 : 0);
    return dark;
}

// Joins each point to the one before it, so n points give n - 1 lines, and a list with no point or
// just one draws nothing. The last point is not joined to the first: an outline looks closed only
// if its points return to the start.
void drawDemoOutline (SxImageRgbaBytes& picture, const SxPointList& outline, juce::uint32 colour)
{
    for (size_t i = 1; i < outline.size(); ++i)
        picture.drawLine (outline[i - 1], outline[i], colour);
}
} // namespace

void registerPathOperations (FxDemoRegistry& registry)
{
    registry.add ("traceMaskToCurves", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The outlines of the dark half on paper: outer edges in ink, holes in the accent.
                      SxBezierCurveList curves;
                      // Must run before the fill below, which wipes out the photograph that the
                      // mask is made from.
                      traceMaskToCurves (curves, demoDarkMask (picture), 10, -1, -1);
                      picture.fill (0xf4f4f4ffu);
                      for (const auto& curve : curves)
                      {
                          SxPointList outline;
                          curve->flatten (outline, 8.0f);
                          drawDemoOutline (picture, outline, curve->mPositivePath ? 0x3c281effu : 0xaaaa00ffu);
                      }
                  });
    registry.add ("traceMaskToClosedCurves", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Closed outlines smoothed and cut into short pieces, over a faded photograph.
                      std::vector<SxBezierCurve> curves;
                      traceMaskToClosedCurves (curves, demoDarkMask (picture), 10, -1, -1);
                      SxImageAlphaByte faded (picture);
                      // Lifts the greys into 160 to 255 so that the outlines stand out: 0 becomes
                      // 160, 128 becomes 207 and 255 stays 255.
                      for (int i = 0; i < faded.width * faded.height; ++i)
                          faded.pixels[i] = (juce::uint8) (160 + faded.pixels[i] * 95 / 255);
                      fxDemoShowMask (picture, faded);
                      for (auto& curve : curves)
                      {
                          // Smoothing changes the curve itself, hence the non-const reference in
                          // the loop, and it has to come before the cutting so that the pieces
                          // follow the smoothed shape.
                          curve.smooth (0.5f);
                          std::vector<SxPointList> pieces;
                          curve.flattenIntoPieces (pieces, 12.0f, 8.0f);
                          // Alternating the two colours by index makes the cuts visible. The count
                          // starts again with each curve, so the first piece always has the darker
                          // colour.
                          for (size_t k = 0; k < pieces.size(); ++k)
                              drawDemoOutline (picture, pieces[k], k % 2 == 0 ? 0x3c281effu : 0xaaaa00ffu);
                      }
                  });
    registry.add ("smoothMaskByTracing", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte dark = demoDarkMask (picture);
                      SxImageAlphaByte smoothed (dark.width, dark.height);
                      // The result goes into a second mask of the same size, and the traced one
                      // stays const.
                      dark.smoothMaskByTracing (smoothed, 10, -1, -1, 0.5f);
                      fxDemoShowMask (picture, smoothed);
                  });
}
