#include "geometry/shading/PerspectiveWarp.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxBilinear.h"
#include <algorithm>
#include <memory>
#include <vector>

void warpByHeightAround (float& x, float& y, const float centre[2], const FloatPlane& heights, float amount) noexcept
{
    const int W = heights.width, H = heights.height;
    if (heights.data == nullptr || W <= 0 || H <= 0)
        return;
    const int px = juce::jlimit (0, W - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, x));
    const int py = juce::jlimit (0, H - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, y));
    const float h = heights.getLinePointer (py)[px];
    const auto keepInside = [] (float v, int size)
    { return v < 0.0f ? 0.0f : (v >= (float) size ? (float) (size - 1) : v); };
    x = keepInside (x - (x - centre[0]) / ((float) W * 0.5f) * h * 2.75f * amount, W);
    y = keepInside (y - (y - centre[1]) / ((float) H * 0.5f) * h * 2.75f * amount, H);
}

namespace
{
float clampInto (float v, int size) noexcept
{
    return v < 0.0f ? 0.0f : std::min (v, (float) (size - 1));
}
} // namespace

void warpByMaterial (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const SxImageRgbaBytes copy (image);
    const float amount = material.imageScale * material.bumpWarp;
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* line = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            float u = (float) x, v = (float) y;
            warpByHeight (u, v, heights, amount);
            line[x] = copy.sample (clampInto (u, image.width), clampInto (v, image.height), 1);
        }
    }
}

void perspectiveRows (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const FloatPlane& heights,
                      const SxMaterial& material, const SxPoint& centre, const FloatBox& band)
{
    const int W = destination.width, H = destination.height;
    if (destination.pixels == nullptr || source.width != W || source.height != H)
        return;
    const int PW = heights.width, PH = heights.height;
    const bool flat = heights.data == nullptr || PW <= 0 || PH <= 0;
    const float amount = material.bumpWarp * (float) std::max (W, H) / 1024.0f;
    const int top = std::max (0, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.top));
    const int bottom = std::min (H - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.bottom));
    const int left = std::max (0, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.left));
    const int right = std::min (W - 1, (int) juce::jlimit (-1.0e9f, 1.0e9f, band.right));
    if (right < left)
        return;
    // warpByHeightAround, with what depends on the column alone worked out once for the band:
    // the plane column read and (x - centre) / (plane width / 2), each the same float it computes.
    std::vector<int> planeColumn ((size_t) (right - left + 1));
    std::vector<float> towardsX ((size_t) (right - left + 1));
    for (int x = left; x <= right; ++x)
    {
        planeColumn[(size_t) (x - left)] = flat ? 0 : juce::jlimit (0, PW - 1, x);
        towardsX[(size_t) (x - left)] = ((float) x - centre.x) / ((float) PW * 0.5f);
    }
    const auto keepInside = [] (float v, int size)
    { return v < 0.0f ? 0.0f : (v >= (float) size ? (float) (size - 1) : v); };
    for (int y = top; y <= bottom; ++y)
    {
        juce::uint32* line = destination.getLinePointer (y);
        if (flat)
        {
            for (int x = left; x <= right; ++x)
                line[x] = sxbilinear::sampleClamped (source, (float) x, (float) y);
            continue;
        }
        const float* hRow = heights.getLinePointer (juce::jlimit (0, PH - 1, y));
        const float towardsY = ((float) y - centre.y) / ((float) PH * 0.5f);
        for (int x = left; x <= right; ++x)
        {
            const size_t i = (size_t) (x - left);
            const float h = hRow[planeColumn[i]];
            const float u = keepInside ((float) x - towardsX[i] * h * 2.75f * amount, PW);
            const float v = keepInside ((float) y - towardsY * h * 2.75f * amount, PH);
            line[x] = sxbilinear::sampleClamped (source, clampInto (u, W), clampInto (v, H));
        }
    }
}

PerspectiveThread::PerspectiveThread (const SxImageRgbaBytes* sourceImage, SxImageRgbaBytes* destinationImage,
                                      const FloatPlane* heightField, const SxMaterial* materialToUse,
                                      const SxPoint& centrePoint, const FloatBox& rows)
    : juce::Thread ("PerspectiveThread")
    , source (sourceImage)
    , destination (destinationImage)
    , heights (heightField)
    , material (materialToUse)
    , centre (centrePoint)
    , band (rows)
{
}

PerspectiveThread::~PerspectiveThread()
{
    // The driver has waited already; this only guards a thread destroyed on another road.
    waitForThreadToExit (-1);
}

void PerspectiveThread::run()
{
    perspectiveRows (*source, *destination, *heights, *material, centre, band);
}

void perspectiveWarp (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material,
                      const SxPoint& centre)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const SxImageRgbaBytes source (image);
    const int n = getNumberOfCpus();
    const int W = image.width, H = image.height;
    const float right = (float) (W - 1);
    const FloatBox whole (0.0f, 0.0f, right, (float) (H - 1));
    // Fewer than four rows cannot be cut into four bands: the caller warps them in one.
    if (n <= 1 || (n >= 3 && H < 4))
    {
        perspectiveRows (source, image, heights, material, centre, whole);
        return;
    }
    std::vector<FloatBox> workerBands;
    FloatBox callerBand;
    if (n == 2)
    {
        const int h = H / 2;
        workerBands.push_back ({ 0.0f, 0.0f, right, (float) (h - 1) });
        callerBand = { 0.0f, (float) h, right, (float) (H - 1) };
    }
    else
    {
        // The illumination renderer's bands: each later one starts a row earlier.
        const int q = H / 4;
        workerBands.push_back ({ 0.0f, 0.0f, right, (float) (q - 1) });
        workerBands.push_back ({ 0.0f, (float) q, right, (float) (2 * q - 2) });
        workerBands.push_back ({ 0.0f, (float) (2 * q - 1), right, (float) (3 * q - 3) });
        callerBand = { 0.0f, (float) (3 * q - 2), right, (float) (H - 1) };
    }
    std::vector<std::unique_ptr<PerspectiveThread>> workers;
    for (const auto& band : workerBands)
        workers.push_back (std::make_unique<PerspectiveThread> (&source, &image, &heights, &material, centre, band));
    for (auto& worker : workers)
        worker->startThread();
    perspectiveRows (source, image, heights, material, centre, callerBand);
    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
    workers.clear();
}
