/*
 * Fills masks with generated noise and shows them in place of an effect on the photograph, from
 * which only the size is taken. One entry has a library call fill the whole mask, the other
 * samples a noise object pixel by pixel.
 */
#include "FxDemo.h"
#include "fxlib/FxNoise.h"

void registerNoiseOperations (FxDemoRegistry& registry)
{
    registry.add ("fillFractalNoise", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      fillFractalNoise (mask, 7, 12.0f, 120.0f, 5.0f, 1.0f);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("FractalNoise turbulence", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      FractalNoise noise (3);
                      noise.setFeatureSize (20.0f);
                      noise.setTileSize (200.0f);
                      noise.setOctaves (6);
                      SxImageAlphaByte mask (picture.width, picture.height);
                      // The clamp comes before the cast to a byte: a sample of 1.2 gives 306 and
                      // is held at 255, where a bare cast would wrap to 50.
                      for (int y = 0; y < mask.height; ++y)
                          for (int x = 0; x < mask.width; ++x)
                              mask.pixels[y * mask.width + x] = (juce::uint8) juce::jlimit (
                                  0, 255, (int) (noise.turbulenceAt ((float) x, (float) y) * 255.0f));
                      fxDemoShowMask (picture, mask);
                  });
}
