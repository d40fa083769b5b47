#pragma once
// Two smoothings of the library's own that follow a field of diffusion tensors from CImg but do the
// smoothing themselves:
//   tensor diffusion      explicit diffusion steps swept in place over a 16-bit copy of a mask
//                         (Plane16), so that values flow along edges and not across them;
//   line-integral         for evenly spread directions, every pixel averages the picture along a
//   smoothing             short streamline that follows the field; an optional mask shortens the
//                         streamlines pixel by pixel.
// Fields are three-channel CImg float images holding the tensor entries a, b, c of [[a, b], [b, c]].
// CImg's exceptions never leave these functions: the picture is then left as it was.
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxImage.h"
#include <vector>

// The field of the mask's bytes (0..255) at its own size, alpha s and sigma 1.1 s, s the longer
// side / 1024. An empty field when CImg fails.
CImgFloats diffusionTensorsFromGrey (const SxImageAlphaByte& mask);

// trunc(strength * 12 * s) + 1 diffusion sweeps over the mask (none when that count is negative).
// Without a field one is computed at most 700 x 700 and enlarged; a given field must have the
// mask's size (another size leaves the mask as it is). The flag has no effect.
void tensorDiffuseAlpha (SxImageAlphaByte& mask, float strength, bool unused, const CImgFloats* field);
// The same on red, green and blue with one field, from the picture's grey; alpha kept.
void tensorDiffuseRgba (SxImageRgbaBytes& image, float strength, bool unused);

// Line-integral smoothing of a three-channel byte image in place. amplitude sets the streamline
// length (sqrt(2 * amplitude) * 1.1 * lengthFactor pixels), step the distance counted per sample,
// angleStep the spacing of the directions in degrees. The mask (null: none) scales each pixel's
// streamline length by mask / 255; a pixel without samples keeps its value. An angle step below 1
// or a step of 0 or less is refused (the image is left as it is).
void lineIntegralSmooth (CImgBytes& image, const CImgFloats& field, float amplitude, float step, float angleStep,
                         float lengthFactor, const SxImageAlphaByte* mask);
// The same on a picture's red, green and blue; alpha kept. Without a field (null) one is made from
// the picture's grey.
void lineIntegralSmoothRgba (SxImageRgbaBytes& image, float amplitude, float step, float angleStep, float lengthFactor,
                             const CImgFloats* field, const SxImageAlphaByte* mask);

namespace tensordiffusioninternal
{
// The directions of the line integral, in degrees: trunc(360 / trunc(angleStep)) of them, spaced by
// angleStep and centred on the circle, the first at (360 mod trunc(angleStep)) / 2.
std::vector<float> lineIntegralAngles (float angleStep);
// The sweep count of tensorDiffuseAlpha for a w x h mask.
int diffusionSweeps (float strength, int width, int height) noexcept;
} // namespace tensordiffusioninternal
