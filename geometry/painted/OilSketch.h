#pragma once
// Building blocks of the drawn and painted looks: a line-drawing mask from the tones of a picture,
// an oil painting of a picture with a scattered ink-line mask, and a paper grain of fractal noise
// and film grain. SxImageAlphaByte::fillFractalNoise and subtractClamped are declared with the image.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Bright lines on dark: the grey divided by its blur at radius (gamma strength * 0.65 + 0.35),
// inverted, brightness 0.4 and contrast 0.985, blurred at softenRadius when that is above 0, and
// multiplied by the mask when one is given. The destination receives the area it shares with grey.
void sketchLineMask (const SxImageAlphaByte& grey, SxImageAlphaByte& destination, const SxImageAlphaByte* mask,
                     float radius, float strength, float softenRadius);
// The same from the grey (R + G + B) / 3 of a colour picture: as opaque grey pixels, or as a mask.
void renderSketchLinesRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                            float radius, float strength, float softenRadius);
void renderSketchLinesAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& destination,
                             const SxImageAlphaByte* mask, float radius, float strength, float softenRadius);

// The size of the copy the oil sketch paints: the picture fitted into target x target (target
// 1500 when workAt1500, else the picture's width), scaled by trunc(fitted width + 1) / width.
struct OilSketchSize
{
    int width = 0, height = 0;
    float target = 0.0f;
};
OilSketchSize oilSketchWorkingSize (int width, int height, bool workAt1500) noexcept;

// The picture oil-painted with the mask-shaped window at the working size (flattened over mid grey,
// window ((1 - detail) * 10 + 9) * k with k the copy's longer side / target) and enlarged back; the
// line mask, an edge sketch of the painting (strength lineStrength * 0.45 + 0.1, smoothing
// (1 - lineSmoothing) * 0.9 + 0.1) enlarged to the picture and scattered by (1 - detail) * scatter,
// is handed over in sketchOut, a new mask of the picture's size that the caller owns (null for an
// empty picture). Brush and line weight thus follow the picture, not its resolution.
void renderOilSketch (SxImageRgbaBytes& image, SxImageAlphaByte*& sketchOut, const SxImageAlphaByte& oilMask,
                      float lineSmoothing, float lineStrength, float detail, float scatter, bool workAt1500);

// The image becomes paper grain of its size: film grain (size 60) less fractal noise (size 6), both
// at scale, with the tone steps of the look. The last grain made is kept and copied again for a
// call of the same size, seed and scale; the cache is guarded, so calls from several threads are
// safe.
void makePaperGrainMask (SxImageAlphaByte& image, int seed, float scale);
