#pragma once
// Moving pictures between the image buffers and CImg. CImg images are planar: channel c of pixel
// (x, y) lies at x + width * (y + height * c). Masks travel as one channel, colour pictures as
// three (red, green, blue); alpha never enters a three-channel image. Byte images carry the bytes
// as they are, float images carry byte / 255, and a float goes back as trunc(value * 255).
//
// This header only declares CImg's template, so that callers that merely pass images along do not
// pay for parsing CImg.h; code that works on the images includes <CImg.h> itself.
//
// The "from" functions return a new image of the source's size (empty for an empty source); the
// "to" functions write over the destination's own width and height, reading the CImg image with
// its own row length, so the CImg image must be at least as large. CImg's exceptions (allocation)
// pass to the caller; the effects built on the bridge catch them.
#include "imagecore/pixels/SxImage.h"

namespace cimg_library
{
template <typename T>
struct CImg;
}

using CImgBytes = cimg_library::CImg<unsigned char>;
using CImgFloats = cimg_library::CImg<float>;

CImgBytes cimgFromAlpha (const SxImageAlphaByte& mask);
void cimgToAlpha (const CImgBytes& image, SxImageAlphaByte& mask);
CImgFloats cimgFloatFromAlpha (const SxImageAlphaByte& mask);
void cimgFloatToAlpha (const CImgFloats& image, SxImageAlphaByte& mask);

CImgBytes cimgFromRgba (const SxImageRgbaBytes& image);
// Red, green and blue from channels 0, 1, 2; alpha kept.
void cimgToRgba (const CImgBytes& image, SxImageRgbaBytes& destination);
CImgFloats cimgFloatFromRgba (const SxImageRgbaBytes& image);
void cimgFloatToRgba (const CImgFloats& image, SxImageRgbaBytes& destination);
// As cimgFloatToRgba, every pixel made opaque.
void cimgFloatToRgbaOpaque (const CImgFloats& image, SxImageRgbaBytes& destination);
