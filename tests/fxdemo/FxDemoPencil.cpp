/*
 * Registers demo operations that redraw the picture in place as pencil lines or curls. The same
 * picture is both the input and the sheet, so the entries copy the photograph first, then fill the
 * picture with the paper colour and draw on it from the copy. The global random generator gets a
 * fixed seed just before the drawing call, which keeps the result repeatable. The two entries that
 * trace lines share one helper and differ in the tracing function they hand to it. The lambdas
 * capture nothing, so an entry carries no state from one run to the next.
 */
#include "FxDemo.h"
#include "geometry/strokes/PencilDrawings.h"
#include "geometry/strokes/ScatterStrokes.h"
#include "geometry/strokes/StrokeRenderers.h"
#include "geometry/strokes/TracedStrokes.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <functional>
#include <utility>

namespace
{
// Drawings go onto a sheet of warm paper so that the pencil reads as it would in use.
const juce::uint32 paperWhite = sxpixel::makeWord (255, 246, 244, 240);

// A paper grain for the drawings that show it: fine noise with a few longer fibres.
SxImageAlphaByte demoPaperGrain()
{
    // The grain has its own generator with a fixed seed, so it comes out the same at every call
    // and leaves the global generator alone. nextInt (106) gives 0 to 105, which puts the noise
    // between 150 and 255; the fibres are drawn at 90, darker than any of it.
    SxImageAlphaByte grain (64, 64);
    juce::Random random (21);
    for (int i = 0; i < 64 * 64; ++i)
        grain.pixels[i] = (juce::uint8) (150 + random.nextInt (106));
    for (int fibre = 0; fibre < 40; ++fibre)
    {
        // The initialisers run left to right, so x takes the first random number and y the second;
        // swapping them would move the fibres. A fibre that starts at x = 63 ends at 72, past the
        // 64-pixel width.
        const int x = random.nextInt (64), y = random.nextInt (64);
        grain.drawLine (SxPoint ((float) x, (float) y), SxPoint ((float) x + 9.0f, (float) y + 2.0f), 90);
    }
    return grain;
}

// Strokes traced from the photograph by trace (short curves dropped), drawn in its colours with a
// fine pencil on paper.
void drawTracedStrokes (
    SxImageRgbaBytes& picture,
    const std::function<void (const SxImageRgbaBytes&, SxStrokeList&, const SxCurveCleanup&)>& trace)
{
    const SxImageRgbaBytes photo (picture);
    SxStrokeList strokes;
    SxCurveCleanup cleanup;
    cleanup.minLength = 8.0f;
    // The tracer fills strokes and reads its limits from cleanup, so minLength has to be set
    // before this call.
    trace (photo, strokes, cleanup);
    picture.fill (paperWhite);
    SxPencilBrush brush (2.0f);
    // Seeded after the trace, so that random numbers used while tracing can't shift the ones the
    // renderer gets.
    seedGlobalRandom (1);
    // The list is moved into the renderer, so strokes must not be read after this.
    renderPencilStrokes (picture, std::move (strokes), brush, 0.0f, nullptr, 1.0f, true);
}
} // namespace

void registerPencilOperations (FxDemoRegistry& registry)
{
    registry.add ("drawHatchedPencil", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes photo (picture);
                      picture.fill (paperWhite);
                      seedGlobalRandom (1);
                      drawHatchedPencil (photo, picture, 900, 2, 9.0f, 0.5f, 3.0f, 30.0f, SxPencilPaper());
                  });
    registry.add ("drawSegmentPencil", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes photo (picture);
                      picture.fill (paperWhite);
                      // Building the grain here doesn't disturb the seed below. The grain has to
                      // live until the drawing call returns, because the paper settings are given
                      // its address.
                      const SxImageAlphaByte grain = demoPaperGrain();
                      seedGlobalRandom (1);
                      drawSegmentPencil (photo, picture, 100, 2, 3.0f, SxPencilPaper { &grain, 1.0f, 1.0f });
                  });
    registry.add ("drawEdgePencil", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes photo (picture);
                      picture.fill (paperWhite);
                      seedGlobalRandom (1);
                      drawEdgePencil (photo, picture, 100, 2, 3.0f, SxPencilPaper(),
                                      sxpixel::makeWord (255, 48, 52, 64), 0.3f);
                  });
    registry.add ("traceSketchStrokes", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The sketch's traced lines gone over several times, in the photograph's colours.
                      drawTracedStrokes (picture, traceSketchStrokes);
                  });
    // traceOutlineStrokes takes an extra number before the cleanup settings, so a lambda fits it
    // to the signature drawTracedStrokes expects; traceSketchStrokes above fits as it is.
    registry.add ("traceOutlineStrokes", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The lines of the light and the dark side's sketches, each drawn once.
                      drawTracedStrokes (picture, [] (const SxImageRgbaBytes& photo, SxStrokeList& strokes,
                                                      const SxCurveCleanup& cleanup)
                                         { traceOutlineStrokes (photo, strokes, 10.0f, cleanup); });
                  });
    registry.add ("scatterStrokes curls", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes photo (picture);
                      SxScatterSettings curls;
                      curls.mode = 7;
                      curls.count = 700;
                      curls.seed = 3;
                      curls.length = 16.0f;
                      curls.variation = 0.6f;
                      curls.size = 6.0f;
                      SxPencilBrush brush (2.0f);
                      SxStrokeList strokes;
                      // One brush serves both for placing the strokes and for drawing them. The
                      // scattering has its own seed in curls, separate from the global one set
                      // just before the rendering.
                      scatterStrokes (photo, nullptr, curls, brush, strokes);
                      picture.fill (paperWhite);
                      seedGlobalRandom (1);
                      renderBrushStrokes (picture, std::move (strokes), brush, true);
                  });
}
