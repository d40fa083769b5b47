#pragma once
// The tile mosaic: a grid of tiles laid over a picture, every grid corner pulled onto the strongest
// edge near it, tiles that straddle a strong edge cut in two along it, each tile shrunk toward its
// centre to leave a grout gap and painted with the average colour of the area it covered. Grout
// pixels keep the picture's own values.
//
// Each call starts from a copy of the default parameters, and the random draws of the corners come
// from a counter kept per thread, so two mosaics on two threads never race; on one thread the
// counter runs on from call to call, and the corners move differently every time unless the
// neatness is 1.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Squares of tileSize pixels (at least 4) with tileSpacing pixels of grout, corners searched for
// edges over (1 - neatness) x tileSize pixels. With paintBlack every tile pixel becomes opaque
// black; otherwise the tile's average colour. mask (may be null) is cleared and receives 255 over
// every painted tile's outline (after shrinking and splitting), 0 elsewhere; another size than the
// picture's is left alone.
void mosaicTiles (SxImageRgbaBytes& image, SxImageAlphaByte* mask, int tileSize, int tileSpacing, float neatness,
                  bool paintBlack);

// The settings a mosaic runs with; mosaicTiles sets some of them from its arguments and leaves the
// others at these defaults.
struct MosaicParams
{
    float tileSize = 15.0f;        // pixels
    float tileHeight = 4.0f;       // pixels of lit bevel along the tile edges
    float tileSpacing = 1.0f;      // pixels of grout
    float tileNeatness = 0.65f;    // 0..1: 1 leaves the corners on the grid
    bool allowSplit = true;        // tiles across a strong edge are cut along it
    float lightDirection = 135.0f; // degrees
    float colourVariation = 0.2f;  // 0..1: share of tiles whose colour is shifted
    bool antialiasing = true;      // 3 x 3 samples a pixel at tile edges
    bool colourAveraging = true;   // one flat colour a tile rather than the picture lit
    int tileType = 1;              // 0 squares, 1 hexagons, 2 octagons, 3 triangles
    int tileSurface = 0;           // 0 smooth, 1 rough
    bool paintBlack = true;        // tiles opaque black rather than their colour
};

namespace mosaicinternal
{
// What one run did, for tests.
struct MosaicReport
{
    int polygons = 0; // polygons processed (cells times polygons a cell)
    int splits = 0;   // of those, the ones cut along an edge
};

// The mosaic with every setting given (tileSize below 4 is used as 4). The picture's pixels are
// rewritten by the tiles (paintBlack or their colour); report, when given, counts what was done.
void runMosaic (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const MosaicParams& params, MosaicReport* report);

// The draws this thread's mosaics have taken so far; resetDrawCounter starts it from 0 again.
int drawCounter() noexcept;
void resetDrawCounter() noexcept;
} // namespace mosaicinternal
