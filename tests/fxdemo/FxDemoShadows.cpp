/*
 * Registers demo operations for cast shadows, drop shadows, embossing and relief-driven warps. The
 * relief is read from the photograph's grey before the picture is changed, because the operations
 * write their result back into that same picture. The entries that cast shadows from a relief
 * share one two-light scene, built anew for each call. Those that need a shape use a rounded
 * square, either as a separate mask or as the picture's own alpha. Where the picture has been cut
 * out, it is flattened onto a plain board colour at the end, so the result has no transparent
 * surround.
 */
#include "FxDemo.h"
#include "fxlib/FxNoise.h"
#include "geometry/shading/PerspectiveWarp.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The photograph's grey as a relief, depth high at white; the field may be smaller than the
// picture (the shadow masks are then scaled up to it).
std::unique_ptr<FloatPlane> photoRelief (const SxImageRgbaBytes& picture, float depth, int shrink)
{
    // The relief takes its size from the resized grey, not from the picture: a width of 401 with
    // shrink 2 gives 200 columns. shrink must be at least 1, and neither side of the picture may
    // be smaller than it, or the field would be empty. Grey 255 maps to depth and 0 to 0, so with
    // a depth of 4 a grey of 51 becomes 0.8.
    SxImageAlphaByte grey (picture);
    grey.resize (picture.width / shrink, picture.height / shrink, 3);
    auto relief = std::make_unique<FloatPlane> (grey.width, grey.height);
    for (int i = 0; i < grey.width * grey.height; ++i)
        relief->data[i] = (float) grey.pixels[i] / 255.0f * depth;
    return relief;
}

// A low warm light from the upper left and a second, bluish one from the right.
SxShading shadowScene()
{
    SxShading shading;
    SxLight& key = *shading.lights[0];
    key.azimuth = 0.62f;
    key.elevation = 0.15f;
    key.shadowColor = sxpixel::makeWord (255, 30, 20, 10);
    key.shadowStrength = 0.7f;
    key.shadowRadius = 24.0f;
    key.shadowHeight = 6.0f;
    // The second light starts from the first one's settings, so the shadow radius of 24 and height
    // of 6 carry over; the direction, colour and strength are replaced below. Changes to key that
    // both lights should share have to come before this line.
    SxLight& fill = shading.addLight (key);
    fill.azimuth = 0.05f;
    fill.elevation = 0.3f;
    fill.shadowColor = sxpixel::makeWord (255, 10, 20, 60);
    fill.shadowStrength = 0.4f;
    return shading;
}

// A rounded square covering the middle of the picture.
SxImageAlphaByte demoTile (int width, int height)
{
    SxImageAlphaByte tile (width, height);
    const float cx = (float) width * 0.5f, cy = (float) height * 0.5f;
    // The square is the set of points within corner of a smaller inner square. For a 400 by 400
    // picture half is 120 and corner 42, so the inner square reaches 78 from the centre. At (310,
    // 200) dx is 32 and dy 0, which is inside; at (310, 310) both are 32, the distance is about
    // 45, and the pixel is left out.
    const float half = (float) std::min (width, height) * 0.3f, corner = half * 0.35f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float dx = std::max (0.0f, std::abs ((float) x - cx) - (half - corner));
            const float dy = std::max (0.0f, std::abs ((float) y - cy) - (half - corner));
            tile.getLinePointer (y)[x] = std::hypot (dx, dy) <= corner ? 255 : 0;
        }
    return tile;
}

// The photograph cut out as the tile (transparent around it).
void cutOut (SxImageRgbaBytes& picture)
{
    const auto tile = demoTile (picture.width, picture.height);
    // Alpha is the low byte of a pixel word, so this replaces the alpha with the tile's 0 or 255
    // and keeps the colour bytes, even where the pixel becomes transparent.
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels[i] = (picture.pixels[i] & 0xffffff00u) | tile.pixels[i];
}

// The opaque backing for the two entries that call cutOut.
const juce::uint32 board = sxpixel::makeWord (255, 226, 222, 212);
} // namespace

void registerShadowOperations (FxDemoRegistry& registry)
{
    registry.add ("castShadows", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto relief = photoRelief (picture, 4.0f, 2);
                      shadowScene().castShadows (picture, nullptr, *relief, 2.0f);
                  });
    registry.add ("castContactShadows", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Here the relief has the picture's full size, while castShadows above works
                      // from one at half size.
                      const auto relief = photoRelief (picture, 4.0f, 1);
                      shadowScene().castContactShadows (picture, nullptr, *relief, 20.0f);
                  });
    registry.add ("renderShadowPaperThreaded", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto relief = photoRelief (picture, 4.0f, 2);
                      // The grain and the paper are sized to the relief, not to the picture, so
                      // the two height fields match cell for cell. The paper rises from 0 to 2,
                      // half the relief's range of 0 to 4.
                      SxImageAlphaByte grain (relief->width, relief->height);
                      fillFractalNoise (grain, 17, 3.0f, 32.0f, 4.0f, 1.0f);
                      FloatPlane paper (relief->width, relief->height);
                      for (int i = 0; i < paper.width * paper.height; ++i)
                          paper.data[i] = (float) grain.pixels[i] / 255.0f * 2.0f;
                      shadowScene().renderShadowPaperThreaded (picture, nullptr, *relief, paper, 20.0f);
                  });
    registry.add ("renderImageShadows", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The relief is taken from the whole photograph, before cutOut changes the
                      // alpha.
                      const auto relief = photoRelief (picture, 1.0f, 1);
                      cutOut (picture);
                      shadowScene().renderImageShadows (picture, *relief, nullptr, 1.0f, 1.0f);
                      picture.flattenOntoColour (board);
                  });
    registry.add ("drawDropShadowBehind", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The cut-out comes first because a shadow drawn behind an opaque picture
                      // would have no transparent area to show through.
                      cutOut (picture);
                      picture.drawDropShadowBehind (sxpixel::makeWord (160, 0, 0, 0), 12.0f, 8.0f, 10.0f);
                      picture.flattenOntoColour (board);
                  });
    registry.add ("drawMaskShadow", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The shape is passed as a mask of its own here, so the photograph stays
                      // opaque and needs no flattening.
                      auto tile = demoTile (picture.width, picture.height);
                      picture.drawMaskShadow (tile, sxpixel::makeWord (180, 20, 10, 40), 16.0f, -12.0f, 9.0f, nullptr);
                  });
    registry.add ("drawMaskShadowAt", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The mask is half the picture's size in each direction, so it can't be laid
                      // over it pixel for pixel. The two distances follow the picture's size: 160
                      // and 140 for a 400 by 400 picture.
                      auto tile = demoTile (picture.width / 2, picture.height / 2);
                      const float position[2] = { 0.0f, 0.0f };
                      picture.drawMaskShadowAt (tile, sxpixel::makeWord (200, 0, 0, 0), 10.0f,
                                                (float) picture.width * 0.4f, (float) picture.height * 0.35f, position);
                  });
    registry.add ("embossWithLight", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // A separate grey plane made beforehand, so the embossing doesn't read
                      // heights from pixels it has already changed.
                      SxImageAlphaByte relief (picture);
                      picture.embossWithLight (relief, nullptr, 1.0f, 135.0f, 55.0f, 40.0f, 0.0f, 0.4f, nullptr);
                  });
    registry.add ("bumpEmboss", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte relief (picture);
                      picture.bumpEmboss (relief, 1.0f, 135.0f, 40.0f, 40.0f, 60.0f);
                  });
    registry.add ("perspectiveWarp", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto relief = photoRelief (picture, 6.0f, 1);
                      SxMaterial material;
                      // The material is given the relief's plain pointer while the unique_ptr
                      // keeps ownership; relief is declared first and so outlives the material.
                      // bumpWarp is set after prepare, so nothing prepare does can overwrite it.
                      material.prepare (relief.get(), false);
                      material.bumpWarp = 5.0f;
                      perspectiveWarp (picture, *relief, material,
                                       SxPoint ((float) picture.width * 0.5f, (float) picture.height * 0.5f));
                  });
    registry.add ("warpByMaterial", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Prepared in the same order as for perspectiveWarp, but this warp takes no
                      // centre point.
                      auto relief = photoRelief (picture, 6.0f, 1);
                      SxMaterial material;
                      material.prepare (relief.get(), false);
                      material.bumpWarp = 6.0f;
                      warpByMaterial (picture, *relief, material);
                  });
}
