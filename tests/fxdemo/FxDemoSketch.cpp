/*
 * Registers demo operations for thinning a mask, finding edge lines, blending two pictures,
 * warping with brush strokes and scattering grid points. The mask entries work on a grey plane
 * made from the photograph and show it through fxDemoShowMask at the end. The blend entry sets up
 * the shared blend tables before its first pixel. The warp entry gathers its strokes in one
 * displacement field and resamples the picture once, from an untouched copy.
 */
#include "FxDemo.h"
#include "fxlib/sketch/BlendTables.h"
#include "fxlib/sketch/MaskThinning.h"
#include "fxlib/sketch/SusanEdges.h"
#include "fxlib/sketch/WarpBrush.h"
#include <algorithm>
#include <memory>
#include <vector>

void registerSketchOperations (FxDemoRegistry& registry)
{
    registry.add ("thinMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The photo's darker half as a mask, thinned to its skeleton.
                      SxImageAlphaByte mask (picture);
                      // The plane is cut to pure 0 or 255 before the thinning: a grey of 109
                      // becomes 255 and 110 becomes 0. The limit is fixed, so how much of the
                      // photograph the mask covers depends on its brightness.
                      for (int i = 0; i < mask.width * mask.height; ++i)
                          mask.pixels[i] = (juce::uint8) (mask.pixels[i] < 110 ? 255 : 0);
                      thinMask (mask);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("susanEdgeLines", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture);
                      mask.susanEdgeLines();
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("blendPixelByAlphaScaled", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The second picture over the photo, its alpha rising from left to right.
                      ensureBlendTables();
                      // The second picture is indexed with its own width, but over the first one's
                      // range of x and y, so it must be at least as large in both directions.
                      const auto second = fxDemoSecondPicture (picture);
                      for (int y = 0; y < picture.height; ++y)
                          for (int x = 0; x < picture.width; ++x)
                          {
                              juce::uint32 source = second->pixels[y * second->width + x];
                              // The alpha in the low byte is replaced by a ramp: at a width of
                              // 401, x = 0 gives 0, x = 200 gives 127 and x = 400 gives 255.
                              // std::max avoids a division by zero when the picture is one pixel
                              // wide.
                              source = (source & ~0xffu) | (juce::uint32) (x * 255 / std::max (1, picture.width - 1));
                              blendPixelByAlphaScaled (
                                  reinterpret_cast<juce::uint8*> (&picture.pixels[y * picture.width + x]),
                                  reinterpret_cast<const juce::uint8*> (&source), 200);
                          }
                  });
    registry.add ("applyDisplacement (twirl, push, bloat)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // A twirl on the left, a push across the middle and a bloat on the right,
                      // each sized to the picture so the sheet shows all three.
                      const float w = (float) picture.width, h = (float) picture.height;
                      // For a 400 by 300 picture d is 135: the twirl sits at (100, 150), the push
                      // runs from (140, 60) to (260, 90) at half that diameter, and the bloat sits
                      // at (300, 180).
                      const float d = std::min (w, h) * 0.45f;
                      DisplacementField field (picture.width, picture.height);
                      std::vector<WarpStroke> strokes (3);
                      strokes[0].points.push_back (SxPoint (w * 0.25f, h * 0.5f));
                      strokes[0].diameter = d;
                      strokes[0].style = 4;
                      // The push has two points because it needs a direction to travel in; the
                      // twirl and the bloat stay in one place.
                      strokes[1].points.push_back (SxPoint (w * 0.35f, h * 0.2f));
                      strokes[1].points.push_back (SxPoint (w * 0.65f, h * 0.3f));
                      strokes[1].diameter = d * 0.5f;
                      strokes[1].style = 1;
                      strokes[2].points.push_back (SxPoint (w * 0.75f, h * 0.6f));
                      strokes[2].diameter = d;
                      strokes[2].style = 3;
                      for (auto& stroke : strokes)
                          stroke.strength = 1.0f;
                      for (int i = 0; i < 6; ++i) // a twirl and a bloat build up over repeated dabs
                          stampStroke (field, strokes[0]);
                      stampStroke (field, strokes[1]);
                      for (int i = 0; i < 4; ++i)
                          stampStroke (field, strokes[2]);
                      // The displaced pixels are fetched from other positions, so they have to
                      // come from a copy; reading from the picture itself would pick up pixels
                      // already moved. The unique_ptr takes ownership of the clone.
                      const std::unique_ptr<SxImageRgbaBytes> source (picture.clone());
                      picture.applyDisplacement (*source, field, 1.0f, nullptr);
                  });
    // The points depend on the picture's size and not on its contents, so the dots can be drawn
    // straight onto it.
    registry.add ("jitteredPointGrid", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Each point of a 24-pixel jittered grid marked with a small white dot.
                      for (const auto& p : jitteredPointGrid (picture.width, picture.height, 24, 5))
                          picture.fillCircle (p.x, p.y, 2.0f, 0xffffffffu);
                  });
}
