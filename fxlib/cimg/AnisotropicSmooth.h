#pragma once
// Smoothing along a picture's own structures with CImg's tensor-driven anisotropic smoothing: edges
// and strokes stay sharp, flat areas become smooth. The tensor field, the costly part, is computed
// at a working size (the picture fitted centred into 1000 x 1000, so at most about 1001 x 1001),
// multiplied by s = max(width, height) / 1024 so that the strength follows the real size, and
// enlarged by nearest neighbour. Tensors always come from get_diffusion_tensors with sharpness 0,
// anisotropy 1, square root off and sigma = sigmaOffset + 1; only alpha differs.
//
// The members SxImageAlphaByte::anisotropicSketchSmooth, sharpenedAnisotropicSmooth,
// anisotropicSmooth and SxImageRgbaBytes::anisotropicSmooth are declared with their classes and
// defined in AnisotropicSmooth.cpp. CImg's exceptions never leave them (the picture is then left
// as it was); the field functions then return an empty field.
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxImage.h"

// The field of the picture's red, green and blue: at its own size when fullSize, otherwise at the
// working size, enlarged to the picture's size when restoreSize.
CImgFloats diffusionTensorsRgba (const SxImageRgbaBytes& image, float sigmaOffset, float alpha, bool restoreSize,
                                 bool fullSize);
// The same for a mask (its byte in all three channels).
CImgFloats diffusionTensorsAlpha (const SxImageAlphaByte& mask, float sigmaOffset, float alpha, bool restoreSize,
                                  bool fullSize);

namespace anisotropicinternal
{
// The working size for a w x h picture.
juce::Point<int> workingSize (int width, int height) noexcept;
} // namespace anisotropicinternal
