/*
 * Registers the entries for laying a colour over pixels, tiling a texture and reading back an
 * alpha channel. The first changes the photograph directly. The other two fill a mask with fractal
 * noise and use it as the input of the operation on trial, and the resulting mask then replaces
 * the picture.
 */
#include "FxDemo.h"
#include "fxlib/FxNoise.h"
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/SxPixelOps.h"

void registerCompositingOperations (FxDemoRegistry& registry)
{
    // The coverage is x / (width - 1), so at a width of 300 it is 0 in column 0 and exactly 1 in
    // column 299.
    registry.add ("blendColorOverPixel", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Teal laid over the photo with a coverage that grows from left to right.
                      for (int y = 0; y < picture.height; ++y)
                          for (int x = 0; x < picture.width; ++x)
                              blendColorOverPixel (reinterpret_cast<juce::uint8*> (picture.getLinePointer (y) + x),
                                                   sxpixel::makeWord (230, 0, 160, 170),
                                                   (float) x / (float) (picture.width - 1));
                  });
    registry.add ("fillTiledTexture", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte texture (40, 40);
                      fillFractalNoise (texture, 5, 4.0f, 40.0f, 3.0f, 1.0f);
                      SxImageAlphaByte tiled (picture.width, picture.height);
                      // The origin is a local array passed by address, so it must outlive the
                      // fillTiledTexture call.
                      const float origin[2] = { 10.0f, 5.0f };
                      fillTiledTexture (tiled, texture, 1.5f, origin);
                      fxDemoShowMask (picture, tiled);
                  });
    registry.add ("copyAlphaFrom", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The photo's alpha is first cut by a noise field, then read back as a mask.
                      SxImageAlphaByte noise (picture.width, picture.height);
                      fillFractalNoise (noise, 9, 30.0f, 300.0f, 4.0f, 1.0f);
                      // Alpha is the low byte of the word, so the mask clears only that byte and
                      // the colours stay.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          picture.pixels[i] = (picture.pixels[i] & ~0xffu) | noise.pixels[i];
                      // The mask starts without a size; copyAlphaFrom has to give it one before it
                      // can be shown.
                      SxImageAlphaByte alpha;
                      alpha.copyAlphaFrom (picture);
                      fxDemoShowMask (picture, alpha);
                  });
}
