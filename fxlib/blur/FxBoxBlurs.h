#pragma once
// The box and fractional-radius blurs of masks and planes.
//
// Conventions the whole blur family follows (this file and the other blurs beside it):
// - Source and destination may be the same image; the blur then reads a copy of the source.
// - The work area is the common area of source and destination; destination pixels outside it are
//   never written.
// - An optional box (inclusive edges, truncated to integers and clipped to the work area; null
//   means the whole work area) limits what is written, not what is read: windows at its edge take
//   in pixels outside it.
// - A box blur's half-width is r = trunc(radius + 0.5), its window (2r + 1) x (2r + 1) centred on
//   the output pixel and clipped to the image, so pixels near an edge average fewer samples.
// - Unless said otherwise a half-width below 1 means no blur: a separate destination receives a
//   copy of the source, the same image is left alone.
// - Byte and 16-bit results are means truncated towards zero.
//
// boxBlurAlpha, the byte form, lives with the image core (imagecore/pixels/MaskBoxBlur.h).
#include "fxlib/blur/Plane16.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/SxImage.h"

// Box mean of a 16-bit plane (a half-width below 1 copies through Plane16::copyFrom). The sums
// are exact integers, so each sample is the truncated exact mean of its window.
void boxBlurPlane16 (const Plane16& source, Plane16& destination, float radius, const FloatBox* area = nullptr);

// Box mean of a float plane: r = trunc(radius + 0.5), a half-width of 0 becoming 1 (there is no
// copy branch). Each sample is windowSum * (1 / count) in single precision, from running column
// and window sums (added then taken away), so it may differ from the exact mean by float rounding.
void boxBlurFloatPlane (const FloatPlane& source, FloatPlane& destination, float radius,
                        const FloatBox* area = nullptr);

// Raised-cosine weighted mean of a float plane, renormalised over the pixels inside the image:
// r = trunc(radius + 0.5), weights w(k) = (cos(k * 3.141592 / (r + 1)) + 1) * 0.5 for k = -r..r
// in each direction. r = 0 leaves the values unchanged. A radius below -0.5 has no kernel and is
// refused: nothing is written. The cost per pixel grows with r.
void cosineBlurFloatPlane (const FloatPlane& source, FloatPlane& destination, float radius,
                           const FloatBox* area = nullptr);

// Blur of a mask for any radius. radius <= 0 copies. Below 3 the box blurs of the floor and the
// ceiling radius are mixed by the fraction (one box blur for a whole radius, the unblurred source
// for a floor of 0); from 3 on, two box passes each at radius * 0.5.
void blurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius);

// As blurAlpha, but the blurs of the floor and the ceiling radius are mixed by the fraction at any
// radius, so the result changes smoothly with the radius also from 3 on.
void smoothBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius);

// smoothBlurAlpha on colour images, built on blurWithFractionalRadius and SxImageRgbaBytes::mixWith.
void smoothBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);
