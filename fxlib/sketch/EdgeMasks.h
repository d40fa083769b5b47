#pragma once
// Building blocks of drawing-like looks: Sobel edge magnitudes of masks and colour pictures,
// edge-sketch masks (median, Sobel, contrast curve, softening, optional dark areas), thresholds
// against a local mean, and a preset call of the pencil sketch. Edge images are light on dark: 0 is
// no edge. The members SxImageAlphaByte::divideByBlur, divideByBlurWithWeight and fadeBy are
// declared with their class and defined in EdgeMasks.cpp.
//
// Working sizes (softEdgeMaskAtSize, edgeSketchMaskAtScale): the picture's box fitted centred into
// an n x n box, so the working picture's longer side is about n; the costly steps run there and the
// result is resampled once in and once out.
#include "imagecore/pixels/SxImage.h"

// |Gx| + |Gy| of the 3 x 3 Sobel kernels, clamped to 255; the outermost rows and columns get 0.
// The destination must have the source's size and may be the source.
void sobelEdgesAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination);
// The same for red, green and blue separately; the destination's alpha bytes are not written.
void sobelEdges (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination);

// Soft edge mask: Sobel at the working size n, strengthened by strength * 5, blurred, and resampled
// bilinearly to the destination's size. The destination may be the source.
void softEdgeMaskAtSize (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float strength,
                         float workingSize);
// Line drawing of the source into the destination (same size): bright lines on black, with the
// source's areas darker than darkAmount * 27 added as soft bright regions when darkAmount > 0. The
// source is used as a working buffer (it ends holding its median, inverted unless invertFlag);
// the destination does not depend on invertFlag. scale multiplies the radii.
void edgeSketchMask (SxImageAlphaByte& source, SxImageAlphaByte& destination, float strength, float smoothing,
                     float darkAmount, bool invertFlag, float scale);
// edgeSketchMask of the mask computed at the working size trunc(workingSize), in place.
void edgeSketchMaskAtScale (SxImageAlphaByte& mask, float strength, float detail, float workingSize);

// 0 where the pixel is darker than its local mean (blurAlpha at radius) by more than
// (1 - clamp(offset, 0, 1)) * 12.75, else 255.
void adaptiveThresholdAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, float offset);
// The same on the luminance 0.218 R + 0.718 G + 0.064 B; grey result, the source's alpha.
void adaptiveThreshold (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius, float offset);

// pencilSketchAlpha with a = amount, b = 1, d = 0.25.
void pencilSketchAlphaPreset (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float amount);

namespace edgemaskinternal
{
// The width and height of the working picture for a w x h picture and working size n.
juce::Point<int> workingSizeFor (int width, int height, int n) noexcept;
} // namespace edgemaskinternal
