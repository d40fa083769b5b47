// The tile mosaic, the colour halftone, the colour median and the mask-region tools on the
// photograph.
#include "FxDemo.h"
#include "fxlib/FxColourMedian.h"
#include "fxlib/FxHalftone.h"
#include "fxlib/FxMaskRegions.h"
#include "fxlib/mosaic/Mosaic.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <vector>

namespace
{
// The selection laid over the picture in the accent colour, so that what was picked shows in place.
void showSelection (SxImageRgbaBytes& picture, const SxImageAlphaByte& selection)
{
    // The flat index serves both images, so the selection must have the picture's exact width and
    // height; the callers in this document size it from the picture for that reason.
    for (int i = 0; i < picture.width * picture.height; ++i)
    {
        const int s = selection.pixels[i];
        const juce::uint32 p = picture.pixels[i];
        // A linear blend in whole numbers: a selection value of 0 gives the picture's own channel
        // back and 255 gives the accent. With a channel of 100, an accent of 210 and s = 128 the
        // result is (100 * 127 + 210 * 128) / 255 = 155.
        const auto mix = [&] (int channel, int accent)
        { return (sxpixel::byteOf (p, channel) * (255 - s) + accent * s) / 255; };
        // The channel numbers given to mix follow the argument order of makeWord, so a swap on one
        // side would exchange colours. The first byte is set to 255 whatever the picture held
        // there.
        picture.pixels[i] = sxpixel::makeWord (255, mix (1, 40), mix (2, 210), mix (3, 200));
    }
}
} // namespace

// Every entry pairs a label with a function that changes the picture it is handed in place. The
// lambdas capture nothing, so an entry's settings are all written in its own body.
void registerMosaicOperations (FxDemoRegistry& registry)
{
    registry.add ("mosaicTiles 9 coloured", true,
                  [] (SxImageRgbaBytes& picture) { mosaicTiles (picture, nullptr, 9, 2, 0.65f, false); });
    // Uses the same tile settings as the entry before it, so what differs on the sheet comes from
    // the second pass over the mask.
    registry.add ("mosaicTiles 9, grout darkened by its mask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The grout keeps the photograph; the mask tells it from the tiles.
                      SxImageAlphaByte tiles (picture.width, picture.height);
                      // The mask has to be filled before the loop reads it. Only a value of
                      // exactly 0 counts as grout there; any other value leaves the pixel as
                      // mosaicTiles made it.
                      mosaicTiles (picture, &tiles, 9, 2, 0.65f, false);
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          if (tiles.pixels[i] == 0)
                              picture.pixels[i] = sxpixel::makeWord (255, 45, 40, 35);
                  });
    // Differs from the coloured entry in the last argument alone, which makes the two directly
    // comparable.
    registry.add ("mosaicTiles 9 black tiles", true,
                  [] (SxImageRgbaBytes& picture) { mosaicTiles (picture, nullptr, 9, 2, 0.65f, true); });
    registry.add ("mosaicTiles 12 tile mask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      // The tiles are drawn into the picture as well, but the mask is what this
                      // entry is after, so it is shown in the picture afterwards.
                      mosaicTiles (picture, &mask, 12, 3, 0.5f, false);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("colourHalftone round 4", true,
                  [] (SxImageRgbaBytes& picture) { colourHalftone (picture, picture, 4.0f, 2, 1, 0); });
    registry.add ("colourHalftone lines 45", true,
                  [] (SxImageRgbaBytes& picture) { colourHalftone (picture, picture, 5.0f, 2, 3, 1); });
    registry.add ("colourHalftone euclidean 6", true,
                  [] (SxImageRgbaBytes& picture) { colourHalftone (picture, picture, 6.0f, 3, 0, 3); });
    registry.add ("colourMedianFilter 4", true,
                  [] (SxImageRgbaBytes& picture) { colourMedianFilter (picture, picture, 4.0f); });
    registry.add ("magicWandSelect sky", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte selection (picture.width, picture.height);
                      // The start point is given as fractions of the size, so it lands in the same
                      // part of the photograph at any scale: at 400 by 300 it is (180, 18). The
                      // selection is taken before showSelection tints the picture, since tinted
                      // pixels would no longer have the colours to be compared.
                      magicWandSelect (picture, selection,
                                       SxPoint ((float) picture.width * 0.45f, (float) picture.height * 0.06f), 30, 30,
                                       30, 0);
                      showSelection (picture, selection);
                  });
    registry.add ("floodFillSoftRegion", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The bright region around the photograph's brightest pixel, filled softly from
                      // its grey.
                      const SxImageAlphaByte grey (picture);
                      // Subtracting the start pointer turns the iterator into a flat index, which
                      // the call below splits into column and row: at a width of 400, index 1203
                      // gives x = 3, y = 3. Among equally bright pixels max_element returns the
                      // first, so the topmost row wins, then the leftmost column. The picture must
                      // hold at least one pixel, because the split divides by the width.
                      const auto brightest =
                          (int) (std::max_element (grey.pixels, grey.pixels + grey.width * grey.height) - grey.pixels);
                      SxImageAlphaByte fill (picture.width, picture.height);
                      FloatBox box;
                      floodFillSoftRegion (grey, fill, 120, box, brightest % grey.width, brightest / grey.width);
                      showSelection (picture, fill);
                  });
    registry.add ("traceMaskRegions + simplify", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The brighter parts of the photograph as a mask, simplified to a few regions,
                      // each region's box outlined.
                      SxImageAlphaByte mask (picture);
                      // The cut is strict: a grey of 151 becomes 255, while 150 becomes 0.
                      for (int i = 0; i < mask.width * mask.height; ++i)
                          mask.pixels[i] = mask.pixels[i] > 150 ? 255 : 0;
                      // Simplifying has to come before the trace, so that the boxes belong to the
                      // regions left in the mask being shown.
                      simplifyMaskRegions (mask, 60);
                      std::vector<FloatBox> regions;
                      SxPointList seeds;
                      // Only the boxes are used below; the seeds are collected because the call
                      // takes a list for them.
                      traceMaskRegions (mask, nullptr, regions, seeds, 128, true, nullptr);
                      fxDemoShowMask (picture, mask);
                      for (const FloatBox& box : regions)
                      {
                          const juce::uint32 red = sxpixel::makeWord (255, 230, 40, 40);
                          // The four lines run once round the box, each starting where the last
                          // one ended. They come after the mask is shown, so that they lie on top
                          // of it.
                          picture.drawLine (box.left, box.top, box.right, box.top, red);
                          picture.drawLine (box.right, box.top, box.right, box.bottom, red);
                          picture.drawLine (box.right, box.bottom, box.left, box.bottom, red);
                          picture.drawLine (box.left, box.bottom, box.left, box.top, red);
                      }
                  });
}
