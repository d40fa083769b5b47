#include "FxDemo.h"
#include "fxlib/sketch/BlendTables.h"
#include "fxlib/sketch/MaskThinning.h"
#include "fxlib/sketch/SusanEdges.h"
#include <algorithm>

void registerSketchOperations (FxDemoRegistry& registry)
{
    registry.add ("thinMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The photo's darker half as a mask, thinned to its skeleton.
                      SxImageAlphaByte mask (picture);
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
                      const auto second = fxDemoSecondPicture (picture);
                      for (int y = 0; y < picture.height; ++y)
                          for (int x = 0; x < picture.width; ++x)
                          {
                              juce::uint32 source = second->pixels[y * second->width + x];
                              source = (source & ~0xffu) | (juce::uint32) (x * 255 / std::max (1, picture.width - 1));
                              blendPixelByAlphaScaled (
                                  reinterpret_cast<juce::uint8*> (&picture.pixels[y * picture.width + x]),
                                  reinterpret_cast<const juce::uint8*> (&source), 200);
                          }
                  });
}
