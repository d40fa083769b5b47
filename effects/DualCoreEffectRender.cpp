/*
 * Splits a layer's work image into two overlapping bands, renders them on two threads and joins
 * the results in place. Each thread writes to a private copy of its rows while reading the work
 * image through a view, so neither sees the other's output. The work image must therefore stay
 * untouched until both threads have ended; only then are the bands copied back.
 */
#include "effects/DualCoreEffectRender.h"
#include "imagecore/pixels/SxImage.h"
#include <cstring>
#include <memory>

namespace
{
class TopHalfThread : public juce::Thread
{
public:
    TopHalfThread (DualCoreEffectLayer* l, SxImageRgbaBytes* b, SxImageRgbaBytes* s, RenderContext* c)
        : juce::Thread ("DualCoreEffectTopThread")
        , layer (l)
        , band (b)
        , source (s)
        , context (c)
    {
    }

    void run() override { layer->renderTopHalf (context, band, source); }

private:
    DualCoreEffectLayer* layer;
    SxImageRgbaBytes* band;
    SxImageRgbaBytes* source;
    RenderContext* context;
};

class BottomHalfThread : public juce::Thread
{
public:
    BottomHalfThread (DualCoreEffectLayer* l, SxImageRgbaBytes* b, SxImageRgbaBytes* s, RenderContext* c)
        : juce::Thread ("DualCoreEffectBottomThread")
        , layer (l)
        , band (b)
        , source (s)
        , context (c)
    {
    }

    void run() override { layer->renderBottomHalf (context, band, source); }

private:
    DualCoreEffectLayer* layer;
    SxImageRgbaBytes* band;
    SxImageRgbaBytes* source;
    RenderContext* context;
};

// Rows [firstRow, firstRow + rows) of the work image, copied into a band image of their own.
std::unique_ptr<SxImageRgbaBytes> copyRows (const SxImageRgbaBytes& work, int firstRow, int rows)
{
    // The band starts out holding the work image's pixels, so rows a renderer leaves alone come
    // back unchanged.
    std::unique_ptr<SxImageRgbaBytes> band (SxImageRgbaBytes::create (work.width, rows));
    if (band != nullptr && rows > 0)
        std::memcpy (band->pixels, work.getLinePointer (firstRow), (size_t) work.width * (size_t) rows * 4);
    return band;
}
} // namespace

void DualCoreEffectLayer::prepareWorkImage (RenderContext* context)
{
    auto* work = getWorkImage();
    if (work != nullptr && context != nullptr && context->input != nullptr)
        work->copyFrom (*context->input);
}

void DualCoreEffectRender::run (DualCoreEffectLayer* layer, RenderContext* context)
{
    if (layer == nullptr || context == nullptr)
        return;

    // The qualified call bypasses virtual dispatch, so a layer whose render override calls run
    // does not recurse.
    layer->Layer::render (context);
    layer->prepareWorkImage (context);

    auto* work = layer->getWorkImage();
    if (work == nullptr || work->pixels == nullptr || work->width <= 0 || work->height <= 0)
        return;

    const int w = work->width;
    const int h = work->height;
    const int half = h / 2;
    // The overlap can never reach beyond the middle: a larger one would put the bands outside
    // the image.
    const int overlap = juce::jlimit (0, half, (int) (layer->getHalfOverlap() * context->scale));

    // With h = 101 and an overlap of 8, half is 50: the top band takes rows 0 to 57, and the
    // bottom band starts at row 42 with 59 rows.
    const int topRows = half + overlap;
    const int bottomFirst = half - overlap;
    const int bottomRows = h - bottomFirst;

    auto topBand = copyRows (*work, 0, topRows);
    auto bottomBand = copyRows (*work, bottomFirst, bottomRows);
    if (topBand == nullptr || bottomBand == nullptr)
        return;

    auto topView = std::make_unique<SxImageRgbaBytes> (w, topRows, work->getLinePointer (0));
    auto bottomView = std::make_unique<SxImageRgbaBytes> (w, bottomRows, work->getLinePointer (bottomFirst));

    {
        TopHalfThread top (layer, topBand.get(), topView.get(), context);
        BottomHalfThread bottom (layer, bottomBand.get(), bottomView.get(), context);
        top.startThread();
        bottom.startThread();
        // Band operations are bounded work; both are waited for to the end, never abandoned.
        top.waitForThreadToExit (-1);
        bottom.waitForThreadToExit (-1);
    }

    // Rows 0 .. half - 1 from the top band, rows half .. h - 1 from the bottom band; the overlap
    // rows were context only.
    if (topRows > 0)
        std::memcpy (work->getLinePointer (0), topBand->pixels, (size_t) w * (size_t) topRows * 4);
    // This copy must come second: the top band also wrote its overlap rows below the middle, and
    // these replace them. In the example above, 51 rows starting at band row 8 land on rows 50 to
    // 100.
    if (bottomRows - overlap > 0)
        std::memcpy (work->getLinePointer (half), bottomBand->getLinePointer (overlap),
                     (size_t) w * (size_t) (bottomRows - overlap) * 4);
}
