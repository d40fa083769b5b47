/*
 * Smooths images along their edges with CImg: a field of diffusion tensors is derived from the
 * image, and blur_anisotropic then smears pixels along it. The field usually comes from a copy
 * resized to a working size, is multiplied by the picture's scale and resized back, since the blur
 * needs a field as wide and high as its image. Each smoothing function converts, blurs and writes
 * back in one runCImgStep, with the write-back last, so a step that stops earlier leaves the image
 * as it found it.
 */
#include "fxlib/cimg/AnisotropicSmooth.h"
#include "fxlib/sketch/PencilSketch.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/MedianFilter.h"
#include "fxlib/cimg/CImgSteps.h"
#include <CImg.h>
#include <algorithm>

using cimg_library::CImg;

namespace
{
template <typename T>
void resizeNearest (CImg<T>& image, int w, int h)
{
    // CImg reads negative sizes as percentages, so -100 keeps depth and channels. Interpolation 1
    // is nearest neighbour, which repeats or drops whole tensors and never mixes two of them.
    image.resize (w, h, -100, -100, 1, 0u, 0.0f, 0.0f, 0.0f, 0.0f);
}

template <typename T>
CImg<float> tensorsOf (const CImg<T>& image, float sigmaOffset, float alpha)
{
    // The offset is added to a base sigma of 1, so 0.5 smooths the structure tensors with 1.5.
    return image.get_diffusion_tensors (0.0f, 1.0f, alpha, sigmaOffset + 1.0f, false);
}

// The field at the working size, scaled by s; enlarged back to the picture's size when restore.
template <typename T>
CImg<float> workingTensors (const CImg<T>& image, float sigmaOffset, float alpha, bool restore)
{
    const int w = image.width(), h = image.height();
    const auto size = anisotropicinternal::workingSize (w, h);
    CImg<T> small (image);
    resizeNearest (small, size.x, size.y);
    auto field = tensorsOf (small, sigmaOffset, alpha);
    field *= cimgFieldScale (w, h);
    if (restore)
        resizeNearest (field, w, h);
    return field;
}

// A step that ends before assigning leaves the field empty, and that is what the caller gets back.
// fullSize takes precedence over restoreSize, since a field made at the picture's own size needs
// no enlarging.
CImg<float> fieldOrEmpty (const CImg<unsigned char>& image, float sigmaOffset, float alpha, bool restoreSize,
                          bool fullSize)
{
    CImg<float> field;
    runCImgStep (
        [&]
        {
            if (fullSize)
            {
                field = tensorsOf (image, sigmaOffset, alpha);
                field *= cimgFieldScale (image.width(), image.height());
            }
            else
            {
                field = workingTensors (image, sigmaOffset, alpha, restoreSize);
            }
        });
    return field;
}
} // namespace

namespace anisotropicinternal
{
juce::Point<int> workingSize (int width, int height) noexcept
{
    FloatBox box (0.0f, 0.0f, (float) width, (float) height);
    box.fitCentred (FloatBox (0.0f, 0.0f, 1000.0f, 1000.0f));
    // Each side is the fitted extent plus 1, truncated: 562.5 gives 563 and 500 gives 501, so a
    // very thin picture still keeps one pixel.
    return { (int) (box.right - box.left + 1.0f), (int) (box.bottom - box.top + 1.0f) };
}
} // namespace anisotropicinternal

CImgFloats diffusionTensorsRgba (const SxImageRgbaBytes& image, float sigmaOffset, float alpha, bool restoreSize,
                                 bool fullSize)
{
    CImg<unsigned char> m;
    if (! runCImgStep ([&] { m = cimgFromRgba (image); }))
        return {};
    return fieldOrEmpty (m, sigmaOffset, alpha, restoreSize, fullSize);
}

CImgFloats diffusionTensorsAlpha (const SxImageAlphaByte& mask, float sigmaOffset, float alpha, bool restoreSize,
                                  bool fullSize)
{
    CImg<unsigned char> m;
    if (! runCImgStep (
            [&]
            {
                const auto one = cimgFromAlpha (mask);
                // get_shared_channel returns a view into m, so m must have its full size before
                // the mask is written into its three equal channels.
                m.assign (one.width(), one.height(), 1, 3);
                for (int c = 0; c < 3; ++c)
                    m.get_shared_channel (c) = one;
            }))
        return {};
    return fieldOrEmpty (m, sigmaOffset, alpha, restoreSize, fullSize);
}

void SxImageAlphaByte::anisotropicSketchSmooth (float sigmaOffset, float sketchAmount, bool preSketch, int quality,
                                                int iterations)
{
    if (width <= 0 || height <= 0)
        return;
    const float s = cimgFieldScale (width, height);
    if (preSketch)
    {
        // The median reads its neighbourhood from this copy while it overwrites the mask.
        const SxImageAlphaByte copy (*this);
        medianFilterAlpha (copy, *this, (int) s);
        pencilSketchAlpha (*this, *this, s * sketchAmount, 1.0f, 0.2f);
    }
    // The angle step is in degrees of a full turn, so a smaller one averages more directions: 360
    // / 70 is about 5, 360 / 130 under 3. A quality other than 1 or 2 takes the coarsest settings.
    const float angleStep = quality == 2 ? 70.0f : (quality == 1 ? 95.0f : 130.0f);
    const float precision = quality == 2 || quality == 1 ? 1.1f : 0.65f;
    runCImgStep (
        [&]
        {
            auto m = cimgFromAlpha (*this);
            const auto size = anisotropicinternal::workingSize (width, height);
            // A picture no wider than the working size gets its field at its own size, unscaled.
            auto field =
                size.x < width ? workingTensors (m, sigmaOffset, 0.0f, true) : tensorsOf (m, sigmaOffset, 0.0f);
            m.blur_anisotropic (field, 30.0f, 2.0f, angleStep, precision, 0u, true);
            // Later rounds derive a new field from the smoothed result, at full size and unscaled
            // even when the first field was scaled. An iteration count of 1 or less still gets the
            // one blur above.
            for (int i = 1; i < iterations; ++i)
            {
                field = tensorsOf (m, sigmaOffset, 0.0f);
                m.blur_anisotropic (field, 30.0f, 2.0f, angleStep, precision, 0u, true);
            }
            cimgToAlpha (m, *this);
        });
}

void SxImageAlphaByte::sharpenedAnisotropicSmooth (float sigmaOffset, float, bool equalise)
{
    if (width <= 0 || height <= 0)
        return;
    const float s = cimgFieldScale (width, height);
    runCImgStep (
        [&]
        {
            SxImageAlphaByte filtered (*this);
            // Rounds the scale to the nearest whole number's neighbourhood by halving: a scale of
            // 2 passes 1, a scale of 3 passes 2.
            medianFilterAlpha (*this, filtered, (int) ((s + 1.0f) * 0.5f));
            const auto blurAndSharpen = [s] (CImg<unsigned char>& image)
            {
                image.blur (0.3f * s, 1u, true);
                image.sharpen (4000.0f, false, 1.0f, 0.0f, 0.0f);
            };
            auto m = cimgFromAlpha (filtered);
            blurAndSharpen (m);
            const auto size = anisotropicinternal::workingSize (width, height);
            resizeNearest (m, size.x, size.y);
            auto field = tensorsOf (CImg<float> (m), sigmaOffset, 0.0f);
            field *= s;
            resizeNearest (field, width, height);

            // m was shrunk in place to make the field, so the full-size picture is rebuilt from
            // the median result and given the same preparation.
            m = cimgFromAlpha (filtered);
            blurAndSharpen (m);
            m.blur_anisotropic (field, 30.0f, 0.8f, 30.0f, 1.1f, 0u, true);
            if (equalise)
            {
                // CImg 3 reads an equal minimum and maximum literally; the one-argument form takes
                // the picture's own range, which the two zeros used to mean. A flat picture has no
                // range to spread, and CImg would divide by it.
                if (m.min() != m.max())
                    m.equalize (256);
                // Equalizing stays between the picture's own minimum and maximum, so this stretch
                // is what takes a range of 40 to 200 out to 0 and 255.
                m.normalize (0, 255);
            }
            cimgToAlpha (m, *this);
        });
}

void SxImageAlphaByte::anisotropicSmooth (float sigmaOffset, float alpha, int iterations)
{
    if (width <= 0 || height <= 0)
        return;
    runCImgStep (
        [&]
        {
            auto m = cimgFromAlpha (*this);
            const auto field = workingTensors (m, sigmaOffset, alpha, true);
            m.blur_anisotropic (field, 30.0f, 1.1f, 75.0f, 1.1f, 0u, true);
            // These rounds reuse the first field instead of following the smoothed picture, and
            // sample more coarsely, with longer steps and fewer directions.
            for (int i = 1; i < iterations; ++i)
                m.blur_anisotropic (field, 30.0f, 2.0f, 135.0f, 0.65f, 0u, true);
            cimgToAlpha (m, *this);
        });
}

void SxImageRgbaBytes::anisotropicSmooth (float sigmaOffset, float alpha, int iterations)
{
    if (width <= 0 || height <= 0)
        return;
    runCImgStep (
        [&]
        {
            auto m = cimgFromRgba (*this);
            const auto field = workingTensors (m, sigmaOffset, alpha, true);
            // Every round uses the same field and settings; the lower bound of 1 means that a
            // count of 0 still smooths once.
            for (int i = 0; i < std::max (iterations, 1); ++i)
                m.blur_anisotropic (field, 60.0f, 0.8f, 30.0f, 1.1f, 0u, true);
            cimgToRgba (m, *this);
        });
}
