/*
 * Registers the smoothing, edge, threshold and pencil sketch entries of the demo. Colour
 * operations are added to the registry directly and change the picture they are given. Mask
 * operations mostly go through cimgDemoOnGrey, which makes a grey mask of the picture, lets the
 * operation change it in place, and shows the mask as the picture. Every entry asks for the
 * must-change check, so one that returns the photograph with identical size and pixels counts as a
 * failure.
 */
#include "FxDemo.h"
#include "fxlib/cimg/AnisotropicSmooth.h"
#include "fxlib/cimg/CImgFilters.h"
#include "fxlib/cimg/TensorDiffusion.h"
#include "fxlib/sketch/EdgeMasks.h"
#include "fxlib/sketch/PencilSketch.h"

namespace
{
// Runs a mask operation on the photograph's grey and shows the mask.
template <typename Operation>
void cimgDemoOnGrey (FxDemoRegistry& registry, const char* name, Operation operation)
{
    // The operation is captured by value because the registry runs this lambda long after
    // cimgDemoOnGrey has returned. The mask is built inside the lambda, so each run starts from
    // the picture it is handed and nothing carries over between runs.
    registry.add (name, true,
                  [operation] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture);
                      operation (mask);
                      fxDemoShowMask (picture, mask);
                  });
}
} // namespace

void registerCImgOperations (FxDemoRegistry& registry)
{
    // The captureless lambdas here hold no state; the strengths are written into the calls, so
    // trying another setting means editing the entry itself.
    registry.add ("cimgGaussianBlurRgba", true, [] (SxImageRgbaBytes& p) { cimgGaussianBlurRgba (p, 4.0f); });
    registry.add ("cimgQuantizeRgba", true, [] (SxImageRgbaBytes& p) { cimgQuantizeRgba (p, 5); });
    registry.add ("cimgBilateralRgba", true,
                  [] (SxImageRgbaBytes& p) { cimgBilateralRgba (p, 6.0f, 30.0f, 10.0f, 2); });
    registry.add ("resizeLanczos (to a third and back)", true,
                  [] (SxImageRgbaBytes& p)
                  {
                      // The size has to be saved first, because the first resize changes p.width
                      // and p.height. A width of 300 goes down to 100 and back to 300. Returning
                      // to the starting size also matters to the must-change check, which compares
                      // pixels only when the sizes agree.
                      const int w = p.width, h = p.height;
                      p.resizeLanczos ((float) w / 3.0f, (float) h / 3.0f);
                      p.resizeLanczos ((float) w, (float) h);
                  });
    registry.add ("localHistogramEqualizePreset", true, [] (SxImageRgbaBytes& p) { localHistogramEqualizePreset (p); });
    registry.add ("gradientMagnitudeRgba", true,
                  [] (SxImageRgbaBytes& p) { gradientMagnitudeRgba (p, 1.0f, 0.7f, true); });
    // Names with a class in front call a member of the mask or picture; the plain names call free
    // functions.
    cimgDemoOnGrey (registry, "SxImageAlphaByte::gradientMagnitude",
                    [] (SxImageAlphaByte& m) { m.gradientMagnitude (1.0f, 1.0f, true); });
    cimgDemoOnGrey (registry, "watershedAlpha", [] (SxImageAlphaByte& m) { watershedAlpha (m, 20.0f, 2.0f); });
    registry.add ("SxImageRgbaBytes::watershed", true, [] (SxImageRgbaBytes& p) { p.watershed (10.0f, 2.0f, false); });

    // Passing m twice makes it both source and destination, so these entries also exercise the
    // functions in place.
    cimgDemoOnGrey (registry, "sobelEdgesAlpha", [] (SxImageAlphaByte& m) { sobelEdgesAlpha (m, m); });
    registry.add ("sobelEdges", true, [] (SxImageRgbaBytes& p) { sobelEdges (p, p); });
    cimgDemoOnGrey (registry, "softEdgeMaskAtSize",
                    [] (SxImageAlphaByte& m) { softEdgeMaskAtSize (m, m, 1.0f, 300.0f); });
    cimgDemoOnGrey (registry, "edgeSketchMask (with dark areas)",
                    [] (SxImageAlphaByte& m)
                    {
                        // This one reads from a separate copy, so the grey stays intact as the
                        // source while m receives the sketch.
                        SxImageAlphaByte source (m);
                        edgeSketchMask (source, m, 1.0f, 0.3f, 1.5f, false, 1.0f);
                    });
    cimgDemoOnGrey (registry, "edgeSketchMaskAtScale",
                    [] (SxImageAlphaByte& m) { edgeSketchMaskAtScale (m, 1.0f, 0.6f, 400.0f); });
    cimgDemoOnGrey (registry, "adaptiveThresholdAlpha",
                    [] (SxImageAlphaByte& m) { adaptiveThresholdAlpha (m, m, 8.0f, 0.5f); });
    registry.add ("adaptiveThreshold", true, [] (SxImageRgbaBytes& p) { adaptiveThreshold (p, p, 8.0f, 0.5f); });
    // The mask is its own argument here, so the member reads and writes the same pixels.
    cimgDemoOnGrey (registry, "SxImageAlphaByte::divideByBlur",
                    [] (SxImageAlphaByte& m) { m.divideByBlur (m, 6.0f, 1.0f); });
    cimgDemoOnGrey (registry, "SxImageAlphaByte::fadeBy", [] (SxImageAlphaByte& m) { m.fadeBy (0.6f); });
    cimgDemoOnGrey (registry, "pencilSketchAlphaPreset",
                    [] (SxImageAlphaByte& m) { pencilSketchAlphaPreset (m, m, 8.0f); });

    registry.add ("pencilSketch", true, [] (SxImageRgbaBytes& p) { pencilSketch (p, p, 8.0f, 0.8f, 0.3f); });
    registry.add ("pencilSketchToAlpha", true,
                  [] (SxImageRgbaBytes& p)
                  {
                      // This entry cannot use cimgDemoOnGrey, since the sketch is made from the
                      // colour picture and written to a mask. The mask has the picture's size, and
                      // the picture is replaced only after the sketch has been read from it.
                      SxImageAlphaByte mask (p.width, p.height);
                      pencilSketchToAlpha (p, mask, 12.0f, 0.5f, 0.5f);
                      fxDemoShowMask (p, mask);
                  });
    cimgDemoOnGrey (registry, "pencilSketchAlpha",
                    [] (SxImageAlphaByte& m) { pencilSketchAlpha (m, m, 4.0f, 1.0f, 0.1f); });

    cimgDemoOnGrey (registry, "SxImageAlphaByte::anisotropicSketchSmooth",
                    [] (SxImageAlphaByte& m) { m.anisotropicSketchSmooth (0.5f, 4.0f, true, 1, 1); });
    cimgDemoOnGrey (registry, "SxImageAlphaByte::sharpenedAnisotropicSmooth",
                    [] (SxImageAlphaByte& m) { m.sharpenedAnisotropicSmooth (0.5f, 0.0f, true); });
    cimgDemoOnGrey (registry, "SxImageAlphaByte::anisotropicSmooth",
                    [] (SxImageAlphaByte& m) { m.anisotropicSmooth (0.5f, 0.3f, 2); });
    registry.add ("SxImageRgbaBytes::anisotropicSmooth", true,
                  [] (SxImageRgbaBytes& p) { p.anisotropicSmooth (0.5f, 0.3f, 1); });
    // The optional last pointer is left null here, as are the last two of lineIntegralSmoothRgba
    // below.
    cimgDemoOnGrey (registry, "tensorDiffuseAlpha",
                    [] (SxImageAlphaByte& m) { tensorDiffuseAlpha (m, 2.0f, false, nullptr); });
    registry.add ("tensorDiffuseRgba", true, [] (SxImageRgbaBytes& p) { tensorDiffuseRgba (p, 2.0f, false); });
    registry.add ("lineIntegralSmoothRgba", true,
                  [] (SxImageRgbaBytes& p) { lineIntegralSmoothRgba (p, 40.0f, 0.8f, 30.0f, 1.0f, nullptr, nullptr); });
}
