#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Copies `rows` rows of `rowBytes` bytes into a part, taking image row clamp(firstRow + y). Rows
// beyond the image repeat its edge rows, exactly what the filter does at an edge, so a part that
// reaches past the image (a short image, a large radius) filters as the whole image would.
void copyRowsClamped (const uint8_t* image, int imageHeight, size_t rowBytes, uint8_t* part, int rows, int firstRow)
{
    for (int y = 0; y < rows; ++y)
    {
        const int from = std::clamp (firstRow + y, 0, imageHeight - 1);
        std::memcpy (part + (size_t) y * rowBytes, image + (size_t) from * rowBytes, rowBytes);
    }
}

// The two-thread split shared by both image kinds: the worker filters the top part
// (rows 0 .. half + r - 1), the caller the bottom part (rows half - r .. h - 1); each half's
// rows then have their whole window inside their part.
template <typename Image, typename Worker, typename FilterInPlace>
void filterOnTwoThreads (Image& image, int radius, size_t bytesPerPixel, FilterInPlace filterInPlace)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;

    const int r = std::clamp (radius, 0, kMedianMaxRadius);
    const int h = image.height;
    const int half = h / 2;
    // When a half's window reaches past the whole image, splitting only copies edge rows around:
    // one piece on this thread gives the same bytes.
    if (half == 0 || r > h - half)
    {
        filterInPlace (image, r);
        return;
    }

    const size_t rowBytes = (size_t) image.width * bytesPerPixel;
    auto* const pixels = reinterpret_cast<uint8_t*> (image.pixels);

    auto top = std::make_unique<Image> (image.width, half + r);
    auto bottom = std::make_unique<Image> (image.width, h - half + r);
    copyRowsClamped (pixels, h, rowBytes, reinterpret_cast<uint8_t*> (top->pixels), half + r, 0);
    copyRowsClamped (pixels, h, rowBytes, reinterpret_cast<uint8_t*> (bottom->pixels), h - half + r, half - r);

    Worker worker (top.get(), (float) r);
    const bool started = worker.startThread();

    try
    {
        filterInPlace (*bottom, r);
    }
    catch (...)
    {
        // The worker still uses the top part: never let it outlive it.
        worker.waitForThreadToExit (-1);
        throw;
    }

    if (started)
        worker.waitForThreadToExit (-1);
    else
        worker.run();

    if (worker.failed())
        throw std::bad_alloc();

    std::memcpy (pixels, top->pixels, (size_t) half * rowBytes);
    std::memcpy (pixels + (size_t) half * rowBytes, reinterpret_cast<uint8_t*> (bottom->pixels) + (size_t) r * rowBytes,
                 (size_t) (h - half) * rowBytes);
}

// A worker's run: the image (if any) filtered in place with int (radius); true when the memory
// ran out.
template <typename Image, typename Filter>
bool filterWorkerImage (Image* image, float radius, Filter filter)
{
    try
    {
        if (image != nullptr)
            filter (*image, *image, (int) radius);
    }
    catch (const std::bad_alloc&)
    {
        return true;
    }
    return false;
}
} // namespace

void medianFilterRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius)
{
    medianFilterRgba (source, destination, radius, MedianRowsDone());
}

void medianFilterRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius,
                       const MedianRowsDone& rowsDone)
{
    if (source.pixels == nullptr || destination.pixels == nullptr || source.width != destination.width ||
        source.height != destination.height || destination.width <= 0 || destination.height <= 0)
        return;
    // The paths that write the whole image first hand its rows on afterwards.
    const int rows = destination.height;
    const auto allRowsDone = [&]
    {
        if (rowsDone)
            sxparallel::forRowBands (rows, destination.width, rowsDone);
    };

    const bool inPlace = &source == &destination || source.pixels == destination.pixels;
    const int step = destination.width * 4;
    const auto* sourceBytes = reinterpret_cast<const uint8_t*> (source.pixels);
    auto* destinationBytes = reinterpret_cast<uint8_t*> (destination.pixels);
    if (radius <= 0)
    {
        // A 1 x 1 window: the median is the byte itself.
        if (! inPlace)
            std::memcpy (destinationBytes, sourceBytes, (size_t) step * (size_t) destination.height);
        allRowsDone();
        return;
    }
    if (medianFilterDirectShared (sourceBytes, destinationBytes, destination.width, destination.height, step, radius, 4,
                                  rowsDone ? &rowsDone : nullptr))
        return;
    // Posterised pictures (the Pop looks) count ranks of their few values instead of all bytes.
    if (radius >= kMedianFewValuesMinRadius &&
        medianFilterFewValues (sourceBytes, destinationBytes, destination.width, destination.height, step, step, radius,
                               4, rowsDone ? &rowsDone : nullptr))
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* from = &source;
    if (inPlace)
    {
        copy.reset (source.clone());
        from = copy.get();
    }

    medianFilterInStripes (reinterpret_cast<const uint8_t*> (from->pixels),
                           reinterpret_cast<uint8_t*> (destination.pixels), destination.width, destination.height, step,
                           step, radius, 4, kMedianStripeBudget);
    allRowsDone();
}

void medianFilterAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius)
{
    if (source.pixels == nullptr || destination.pixels == nullptr || source.width != destination.width ||
        source.height != destination.height || destination.width <= 0 || destination.height <= 0)
        return;

    const bool inPlace = &source == &destination || source.pixels == destination.pixels;
    const int step = destination.width;
    if (radius <= 0)
    {
        if (! inPlace)
            std::memcpy (destination.pixels, source.pixels, (size_t) step * (size_t) destination.height);
        return;
    }
    if (medianFilterDirectShared (source.pixels, destination.pixels, destination.width, destination.height, step,
                                  radius, 1))
        return;
    if (radius >= kMedianFewValuesMinRadius &&
        medianFilterFewValues (source.pixels, destination.pixels, destination.width, destination.height, step, step,
                               radius, 1))
        return;

    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* from = &source;
    if (inPlace)
    {
        copy = std::make_unique<SxImageAlphaByte> (source);
        from = copy.get();
    }

    medianFilterInStripes (from->pixels, destination.pixels, destination.width, destination.height, destination.width,
                           destination.width, radius, 1, kMedianStripeBudget);
}

//==============================================================================
MedianFilterColorThread::MedianFilterColorThread (SxImageRgbaBytes* imageToFilter, float filterRadius)
    : juce::Thread ("MedianFilterColorThread")
    , image (imageToFilter)
    , radius (filterRadius)
{
}

MedianFilterColorThread::~MedianFilterColorThread()
{
    // Joined, never killed: the owner has normally waited already.
    waitForThreadToExit (-1);
}

void MedianFilterColorThread::run()
{
    // Always stored last: whoever reads it after the thread ended also sees the filtered image.
    runFailed.store (filterWorkerImage (image, radius,
                                        [] (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int r)
                                        { medianFilterRgba (source, destination, r); }),
                     std::memory_order_release);
}

MedianFilterAlphaThread::MedianFilterAlphaThread (SxImageAlphaByte* imageToFilter, float filterRadius)
    : juce::Thread ("MedianFilterAlphaThread")
    , image (imageToFilter)
    , radius (filterRadius)
{
}

MedianFilterAlphaThread::~MedianFilterAlphaThread()
{
    waitForThreadToExit (-1);
}

void MedianFilterAlphaThread::run()
{
    // Always stored last: whoever reads it after the thread ended also sees the filtered image.
    runFailed.store (filterWorkerImage (image, radius, medianFilterAlpha), std::memory_order_release);
}

//==============================================================================
void medianFilterThreaded (SxImageRgbaBytes& image, int radius)
{
    filterOnTwoThreads<SxImageRgbaBytes, MedianFilterColorThread> (
        image, radius, 4, [] (SxImageRgbaBytes& part, int r) { medianFilterRgba (part, part, r); });
}

void medianFilterThreaded (SxImageAlphaByte& image, int radius)
{
    filterOnTwoThreads<SxImageAlphaByte, MedianFilterAlphaThread> (
        image, radius, 1, [] (SxImageAlphaByte& part, int r) { medianFilterAlpha (part, part, r); });
}
