#pragma once
// Short effects that run one or a few CImg operations on a picture: Gaussian blur, quantisation,
// bilateral smoothing, gradient magnitudes, watershed posterisation, and a fixed call of the local
// histogram equalisation; and Lanczos resizing, on the library's own resampler. The members
// SxImageRgbaBytes::resizeLanczos, SxImageRgbaBytes::watershed
// and SxImageAlphaByte::gradientMagnitude are declared with their classes and defined in
// CImgFilters.cpp.
//
// Every operation works in place. CImg's exceptions (allocation failure, arguments CImg refuses)
// never leave these functions: the picture is then left as it was, because the write-back is the
// last step. Alpha is never changed unless a comment says so.
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxImage.h"

// Gaussian blur of red, green and blue; a negative sigma is a percentage of the longer side.
void cimgGaussianBlurRgba (SxImageRgbaBytes& image, float sigma);
// Red, green and blue quantised to the number of levels over their own range; fewer than 1 level
// leaves the picture unchanged (CImg refuses 0, the count is checked for negatives).
void cimgQuantizeRgba (SxImageRgbaBytes& image, int levels);
// iterations bilateral passes guided by the picture itself; 0 or fewer write the colours back
// unchanged. grid is the number of spatial cells per 100 pixels, as the effect was tuned with.
void cimgBilateralRgba (SxImageRgbaBytes& image, float spatialSigma, float rangeSigma, float grid, int iterations);
// localHistogramEqualize of the picture into itself with window 0.5, flatness 1, terms 3,
// smoothing 0 and pass-through 0.45.
void localHistogramEqualizePreset (SxImageRgbaBytes& image);
// The float image becomes its gradient magnitude: blurred by sigma when sigma > 0, then
// sqrt(Gx^2 + Gy^2) with rotation-invariant derivative masks, raised to exponent when it is not 1,
// normalised to 0..1 over all samples when asked.
void cimgGradientMagnitude (CImgFloats& image, float sigma, float exponent, bool normalise);
// Grey gradient magnitude: each of red, green and blue becomes trunc((M0 + M1 + M2) * 85) of the
// three channels' magnitudes, clamped to 0..255; alpha kept.
void gradientMagnitudeRgba (SxImageRgbaBytes& image, float sigma, float exponent, bool normalise);
// Watershed posterisation of a mask: every strict local minimum of the gradient magnitude below
// threshold / 255 seeds a region carrying the (sigma-blurred) mask value there, and the regions
// grow along the gradient. Masks smaller than 3 x 3 are left unchanged.
void watershedAlpha (SxImageAlphaByte& mask, float threshold, float sigma);
