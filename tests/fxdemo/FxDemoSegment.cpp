/*
 * Registers demo operations that split the picture into regions and repaint it by region, some
 * with white borders on top. Where borders are wanted, the labels are worked out from the
 * photograph before any painting, then the regions are filled, and the borders come last so that
 * their white doesn't enter the region colours. Labels travel either as one flat row-major array
 * or as a table of row pointers into such a grid, depending on the function called. Operations
 * that pick random colours are seeded first with a fixed number.
 */
#include "FxDemo.h"
#include "fxlib/segment/GraphSegmentation.h"
#include "fxlib/segment/SeedsSuperpixels.h"
#include "fxlib/segment/Slic.h"
#include "fxlib/segment/SuperpixelLabels.h"
#include "imagecore/pixels/SeededRandom.h"
#include <vector>

namespace
{
// A label grid and its row pointers, the form the label painters take.
struct DemoLabels
{
    // The row pointers point into cells: with a width of 64, rows[1] is cells.data() + 64.
    // Resizing cells would leave them dangling, and a copied DemoLabels would still point into the
    // original's cells.
    std::vector<int> cells;
    std::vector<int*> rows;

    DemoLabels (int width, int height)
        : cells ((size_t) width * (size_t) height)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back (cells.data() + (size_t) y * (size_t) width);
    }
};

// The picture replaced by the copy with the labels' borders drawn in white.
void outlineLabels (SxImageRgbaBytes& picture, const int* const* rows)
{
    // The borders are drawn into a separate picture, whose pixels are then copied back with the
    // low byte, the alpha, forced to 255.
    const auto outlined = drawLabelContours (rows, picture, 255, 255, 255);
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels[i] = outlined->pixels[i] | 0xffu; // the borders come out transparent
}
} // namespace

void registerSegmentOperations (FxDemoRegistry& registry)
{
    registry.add ("slicRandomColours+contours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The labels are worked out once more on the untouched photo for the outline.
                      DemoLabels labels (picture.width, picture.height);
                      SLIC slic;
                      int count = 0;
                      // Both this call and slicRandomColours ask for 300 regions, so the borders
                      // match the coloured areas. It has to run first, since slicRandomColours
                      // overwrites the photograph.
                      slicSuperpixelsForCount (slic, picture.pixels, picture.width, picture.height, labels.cells.data(),
                                               count, 300);
                      seedGlobalRandom (11);
                      slicRandomColours (slic, picture, 300);
                      drawContoursAroundSegments (picture.pixels, labels.cells.data(), picture.width, picture.height,
                                                  0xffffffffu);
                  });
    registry.add ("segmentImageForest mean+contours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The forest has one node per pixel in row order, and find gives the root of
                      // a pixel's region. Roots are scattered pixel indices, so relabelConsecutive
                      // turns them into consecutive labels before the means are painted. Note that
                      // it takes the height before the width.
                      auto forest = segmentImageForest (picture, 0.8f, 120.0f, 25.0f);
                      DemoLabels labels (picture.width, picture.height);
                      for (size_t i = 0; i < labels.cells.size(); ++i)
                          labels.cells[i] = (int) forest->find (i);
                      relabelConsecutive (labels.rows.data(), picture.height, picture.width);
                      paintLabelsMean (labels.rows.data(), picture);
                      outlineLabels (picture, labels.rows.data());
                  });
    registry.add ("segmentImageColoured", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      crtSrand (5);
                      segmentImageColoured (picture, 0.8f, 120.0f, 25.0f);
                  });
    registry.add ("segmentImageWithPalette", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // In the palette, 0x30405aff therefore means alpha 255, red 90, green 64 and
                      // blue 48.
                      seedGlobalRandom (3);
                      // Pixel words: alpha, then red, green, blue from the low byte up.
                      segmentImageWithPalette (picture, 0.8f, 120.0f, 25.0f,
                                               { 0x30405aff, 0x3c6a8aff, 0xa0c8d8ff, 0x507a5aff, 0x3040b0ff });
                  });
    registry.add ("segmentImageWatershed", true,
                  [] (SxImageRgbaBytes& picture) { segmentImageWatershed (picture, 3.0f); });
    registry.add ("SEEDS mean+contours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // When initialize fails, the entry returns and the picture stays as it was.
                      // The label rows belong to seeds, so it must stay alive through both the
                      // painting and the outlining.
                      SEEDSRevisedMeanPixels seeds (picture, 300, 5, 1, 0.1f, 0.25f);
                      if (! seeds.initialize())
                          return;
                      seeds.iterate (4);
                      paintLabelsMean (seeds.labelRows(), picture);
                      outlineLabels (picture, seeds.labelRows());
                  });
    registry.add ("seedsRandomColours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Seeded through crtSrand, as for segmentImageColoured, not through
                      // seedGlobalRandom. The numbers are those of the entry above, with the 4
                      // iterations passed along in the same call.
                      crtSrand (7);
                      seedsRandomColours (picture, 300, 4, 5, 1, 0.1f, 0.25f);
                  });
}
