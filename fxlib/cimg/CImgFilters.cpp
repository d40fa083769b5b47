#include "fxlib/cimg/CImgFilters.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <CImg.h>
#include <algorithm>
#include <cmath>
#include <new>

using cimg_library::CImg;
using cimg_library::CImgException;

namespace
{
// Runs a CImg step; CImg's exceptions and allocation failures end it quietly. Every caller writes
// its picture back as the last statement of the step, so a failure leaves the picture as it was.
template <typename Step>
void runCImgStep (Step step) noexcept
{
    try
    {
        step();
    }
    catch (const CImgException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
}

// Steps 1 to 5 of the gradient magnitude; scheme 3 rotation-invariant masks, 2 Sobel masks.
void gradientMagnitudeWithScheme (CImg<float>& image, float sigma, float exponent, bool normalise, int scheme)
{
    if (sigma > 0.0f)
        image.blur (sigma, sigma, 0.0f, 1u, true);
    CImg<float> gx = image.get_gradient ("x", scheme)[0];
    gx.sqr();
    CImg<float> gy = image.get_gradient ("y", scheme)[0];
    gy.sqr();
    gx += gy;
    gx.sqrt();
    if (exponent != 1.0f)
        gx.pow (exponent);
    if (normalise)
        gx.normalize (0.0f, 1.0f);
    gx.move_to (image);
}

// The seeds of both watersheds: 1 where the magnitude is below t and strictly below the four
// neighbours of the pixel (of the nearest inner pixel, on the border). The image is at least 3 x 3.
CImg<float> watershedSeeds (const CImg<float>& magnitude, float t)
{
    const int w = magnitude.width(), h = magnitude.height();
    CImg<float> seeds (w, h, 1, 1, 0.0f);
    for (int y = 0; y < h; ++y)
    {
        const int cy = juce::jlimit (1, h - 2, y);
        for (int x = 0; x < w; ++x)
        {
            const int cx = juce::jlimit (1, w - 2, x);
            const float v = magnitude (x, y);
            if (t > v && v < magnitude (cx + 1, cy) && v < magnitude (cx - 1, cy) && v < magnitude (cx, cy + 1) &&
                v < magnitude (cx, cy - 1))
                seeds (x, y) = 1.0f;
        }
    }
    return seeds;
}
} // namespace

void cimgGradientMagnitude (CImgFloats& image, float sigma, float exponent, bool normalise)
{
    gradientMagnitudeWithScheme (image, sigma, exponent, normalise, 3);
}

void watershedAlpha (SxImageAlphaByte& mask, float threshold, float sigma)
{
    if (mask.width < 3 || mask.height < 3)
        return;
    runCImgStep (
        [&]
        {
            auto f = cimgFloatFromAlpha (mask);
            cimgGradientMagnitude (f, sigma, 1.0f, false);
            const auto seeds = watershedSeeds (f, threshold / 255.0f);
            auto v = cimgFloatFromAlpha (mask);
            if (sigma != 0.0f)
                v.blur (sigma, sigma, 0.0f, 1u, true);
            v.mul (seeds);
            f *= -1.0f;
            v.watershed (f, true);
            cimgFloatToAlpha (v, mask);
        });
}

void SxImageRgbaBytes::watershed (float threshold, float sigma, bool)
{
    if (width < 3 || height < 3)
        return;
    runCImgStep (
        [&]
        {
            CImg<float> f;
            {
                SxImageAlphaByte grey;
                grey.copyGreyFrom (*this);
                f = cimgFloatFromAlpha (grey);
            }
            cimgGradientMagnitude (f, sigma, 1.0f, false);
            const auto seeds = watershedSeeds (f, threshold);
            auto v = cimgFromRgba (*this);
            if (sigma != 0.0f)
                v.blur (sigma, sigma, 0.0f, 1u, true);
            v.mul (seeds);
            f *= -1.0f;
            v.watershed (f, true);
            cimgToRgba (v, *this);
        });
}
