#pragma once
// Short effects that run one or a few CImg operations on a picture: gradient magnitudes and
// watershed posterisation. The member SxImageRgbaBytes::watershed is declared with its class and
// defined in CImgFilters.cpp.
//
// Every operation works in place. CImg's exceptions (allocation failure, arguments CImg refuses)
// never leave these functions: the picture is then left as it was, because the write-back is the
// last step. Alpha is never changed unless a comment says so.
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxImage.h"

// The float image becomes its gradient magnitude: blurred by sigma when sigma > 0, then
// sqrt(Gx^2 + Gy^2) with rotation-invariant derivative masks, raised to exponent when it is not 1,
// normalised to 0..1 over all samples when asked.
void cimgGradientMagnitude (CImgFloats& image, float sigma, float exponent, bool normalise);
// Watershed posterisation of a mask: every strict local minimum of the gradient magnitude below
// threshold / 255 seeds a region carrying the (sigma-blurred) mask value there, and the regions
// grow along the gradient. Masks smaller than 3 x 3 are left unchanged.
void watershedAlpha (SxImageAlphaByte& mask, float threshold, float sigma);
