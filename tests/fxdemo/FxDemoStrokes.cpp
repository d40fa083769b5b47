/*
 * Registers demo operations that draw lists of strokes with the various stroke renderers. The
 * strokes come either from line segments found in the photograph's dark parts or from a jittered
 * grid, and take their colours from the photograph before anything is drawn over it. The grid
 * entries paint directly onto the photograph or into a mask; the pencil and streak entries copy it
 * first and draw on a plain sheet.
 */
#include "FxDemo.h"
#include "geometry/strokes/BrushDabs.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "imagecore/pixels/SxBrush.h"
#include "geometry/strokes/SxStroke.h"
#include "geometry/strokes/WetPaint.h"
#include "imagecore/pixels/SeededRandom.h"
#include <cmath>
#include <vector>

namespace
{
// Short curved strokes on a jittered grid over the picture, each coloured by the photograph under
// its middle.
SxStrokeList demoGridStrokes (const SxImageRgbaBytes& picture, int spacing, int points, float step)
{
    // The fixed seed gives the same grid for the same arguments. Three numbers are drawn per
    // stroke, in row order, so one more draw inside the loop would change all the strokes after
    // it. spacing must be positive, or the loops would not advance.
    juce::Random random (5);
    SxStrokeList strokes;
    for (int y = spacing / 2; y < picture.height; y += spacing)
        for (int x = spacing / 2; x < picture.width; x += spacing)
        {
            SxPointList line;
            // The jitter goes right and down by less than half a cell: with a spacing of 10, the
            // first stroke starts between 5 and 10.
            float px = (float) x + random.nextFloat() * (float) spacing * 0.5f;
            float py = (float) y + random.nextFloat() * (float) spacing * 0.5f;
            float angle = random.nextFloat() * 6.283f;
            for (int i = 0; i < points; ++i)
            {
                // The point is stored before the step, so 8 points at a step of 3 give 7 pieces
                // and a length of 21 pixels. The heading turns by 0.08 radians per piece. Points
                // are not clamped, so strokes near the border can run outside the picture.
                line.emplace_back (px, py);
                px += std::cos (angle) * step;
                py += std::sin (angle) * step;
                angle += 0.08f;
            }
            strokes.emplace_back (line, 0xffffffffu, 0.9f);
        }
    // The strokes are created white, and this call, made once the list is complete, gives them
    // their colours.
    sampleStrokeColors (picture, strokes);
    return strokes;
}

// The photograph's dark details as a mask: bytes well below their neighbourhood's grey.
SxImageAlphaByte demoEdgeMask (const SxImageRgbaBytes& picture)
{
    SxImageAlphaByte edges (picture);
    edges.susanEdgeLines();
    // Inverts the plane that susanEdgeLines leaves, so 0 becomes 255 and the lowest values count
    // the most in the mask.
    for (int i = 0; i < edges.width * edges.height; ++i)
        edges.pixels[i] = (juce::uint8) (255 - edges.pixels[i]);
    return edges;
}
} // namespace

void registerStrokeOperations (FxDemoRegistry& registry)
{
    registry.add ("renderPencilStrokes", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Pencil lines along straight runs of the photograph's dark parts, on paper.
                      const SxImageRgbaBytes photo (picture);
                      SxImageAlphaByte dark (photo);
                      for (int i = 0; i < dark.width * dark.height; ++i)
                          dark.pixels[i] = (juce::uint8) (dark.pixels[i] < 90 ? 255 : 0);
                      // Each segment found becomes a stroke of two points. If none is found, the
                      // list is empty and the sheet stays blank.
                      std::vector<SxSegment> segments;
                      findMaskLineSegments (dark, segments, 5.0f, 50.0f, 4.0f, 1.0f);
                      SxStrokeList strokes;
                      for (const auto& s : segments)
                      {
                          SxPointList line { s.mPt1, s.mPt2 };
                          strokes.emplace_back (line, 0xffffffffu, 0.8f);
                      }
                      // The colours come from the photo copy, since the picture itself is about to
                      // be turned into paper.
                      sampleStrokeColors (photo, strokes);
                      picture.fill (0xfff4f4f4u);
                      SxBrush brush (4.0f, 0.6f, 1.0f);
                      seedGlobalRandom (3);
                      renderPencilStrokes (picture, std::move (strokes), brush, 0.0f, nullptr, 1.0f, true);
                  });
    registry.add ("renderBrushStrokes", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxBrush brush (9.0f, 0.4f, 0.7f);
                      seedGlobalRandom (4);
                      // The argument is evaluated before the renderer starts, so the strokes have
                      // sampled their colours before the picture is painted over. At 21 pixels
                      // long on a 10-pixel grid, they overlap their neighbours.
                      renderBrushStrokes (picture, demoGridStrokes (picture, 10, 8, 3.0f), brush, true);
                  });
    registry.add ("renderPaintPickupStrokes", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxBrush brush (12.0f, 0.5f, 1.0f);
                      renderPaintPickupStrokes (picture, demoGridStrokes (picture, 12, 10, 3.0f), brush, 1.0f, 7, true,
                                                0.45f);
                  });
    registry.add ("renderStrokesToMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Painting strokes, then every third one erasing, rebuilt into a mask.
                      auto strokes = demoGridStrokes (picture, 24, 10, 4.0f);
                      for (size_t i = 0; i < strokes.size(); ++i)
                      {
                          // The diameters cycle through 10, 16 and 22, so the erasing strokes,
                          // those with i % 3 equal to 2, are also the widest.
                          strokes[i].mDiameter = 10.0f + (float) (i % 3) * 6.0f;
                          strokes[i].strokeStyle = i % 3 == 2 ? 1 : 0;
                      }
                      SxImageAlphaByte mask (picture.width, picture.height);
                      renderStrokesToMask (mask, strokes);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("scatterStreaks", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Soft streaks in the photograph's colours along its edge lines, on paper.
                      const SxImageRgbaBytes photo (picture);
                      // The edge mask is made from the copy, which also supplies the colours, so
                      // filling the picture with white loses neither.
                      const SxImageAlphaByte edges = demoEdgeMask (photo);
                      picture.fill (0xffffffffu);
                      picture.scatterStreaks (&photo, edges, 1.2f, 6.0f, true, 0xff000000u, 1.2f, 1.0f);
                  });
}
