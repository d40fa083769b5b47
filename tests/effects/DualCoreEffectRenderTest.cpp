#include "effects/DualCoreEffectRender.h"
#include "LayerFakes.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace layerfakes;

namespace
{
// A vertical box blur of each byte over rows y - radius .. y + radius, clamped to the rows of
// `source`; a neighbourhood filter, so a seam shows unless the bands overlap by the radius.
void verticalBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& out, int radius)
{
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
        {
            juce::uint32 result = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                int sum = 0, count = 0;
                for (int yy = juce::jmax (0, y - radius); yy <= juce::jmin (source.height - 1, y + radius);
                     ++yy, ++count)
                    sum += (int) ((source.getPixel (x, yy) >> shift) & 0xff);
                result |= (juce::uint32) (sum / count) << shift;
            }
            out.setPixel (result, x, y);
        }
}

class BlurBandsLayer : public DualCoreEffectLayer
{
public:
    BlurBandsLayer (int r, float overlapPerScale)
        : radius (r)
        , overlap (overlapPerScale)
    {
    }

    void renderTopHalf (RenderContext*, SxImageRgbaBytes* band, SxImageRgbaBytes* source) override
    {
        topRows = band->height;
        topThread = std::this_thread::get_id();
        topMet = meet();
        EXPECT_TRUE (band->ownsPixels);
        EXPECT_FALSE (source->ownsPixels);
        verticalBlur (*source, *band, radius);
        ++finished;
    }

    void renderBottomHalf (RenderContext*, SxImageRgbaBytes* band, SxImageRgbaBytes* source) override
    {
        bottomRows = band->height;
        bottomThread = std::this_thread::get_id();
        bottomMet = meet();
        verticalBlur (*source, *band, radius);
        ++finished;
    }

    float getHalfOverlap() override { return overlap; }

    // Each band waits here for the other, so both threads are alive when their ids are compared
    // (an ended thread's id may be given to the next thread). False when the other band never
    // came: the bands did not run at the same time.
    bool meet()
    {
        std::unique_lock<std::mutex> lock (meetingLock);
        ++arrived;
        meeting.notify_all();
        return meeting.wait_for (lock, std::chrono::seconds (30), [this] { return arrived == 2; });
    }

    int radius;
    float overlap;
    int topRows = -1, bottomRows = -1;
    std::thread::id topThread, bottomThread;
    std::atomic<int> finished { 0 };
    std::mutex meetingLock;
    std::condition_variable meeting;
    int arrived = 0;
    bool topMet = false, bottomMet = false;
};

struct SplitResult
{
    std::unique_ptr<SxImageRgbaBytes> image;
    int topRows, bottomRows;
};

SplitResult splitRender (const SxImageRgbaBytes& input, int radius, float overlap, float scale)
{
    BlurBandsLayer layer (radius, overlap);
    RenderContext context;
    context.input = const_cast<SxImageRgbaBytes*> (&input);
    context.scale = scale;
    DualCoreEffectRender::run (&layer, &context);

    // Both band operations are over when run returns, each on its own thread.
    EXPECT_EQ (layer.finished.load(), 2);
    EXPECT_NE (layer.topThread, std::this_thread::get_id());
    EXPECT_NE (layer.bottomThread, std::this_thread::get_id());
    EXPECT_TRUE (layer.topMet && layer.bottomMet);
    EXPECT_NE (layer.topThread, layer.bottomThread);

    SplitResult result { std::unique_ptr<SxImageRgbaBytes> (layer.outputImage->clone()), layer.topRows,
                         layer.bottomRows };
    return result;
}
} // namespace

TEST (DualCoreEffectRender, SplitRenderMatchesOneThreadByteForByte)
{
    struct Case
    {
        int w, h, radius;
        float overlap, scale;
    };
    for (auto c : { Case { 9, 10, 0, 0.0f, 1.0f }, Case { 9, 10, 2, 2.0f, 1.0f }, Case { 5, 11, 1, 4.0f, 0.5f },
                    Case { 16, 37, 3, 6.0f, 0.5f }, Case { 3, 2, 1, 1.0f, 1.0f } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " radius " + juce::String (c.radius));
        auto input = patternImage (c.w, c.h, 3);
        SxImageRgbaBytes expected (c.w, c.h);
        verticalBlur (*input, expected, c.radius);

        auto split = splitRender (*input, c.radius, c.overlap, c.scale);
        EXPECT_TRUE (split.image->hasSamePixels (expected));
    }
}

TEST (DualCoreEffectRender, BandsAreHalvesPlusTheScaledOverlap)
{
    struct Case
    {
        int h;
        float overlap, scale;
        int top, bottom;
    };
    for (auto c : { Case { 10, 0.0f, 1.0f, 5, 5 }, Case { 10, 2.0f, 1.0f, 7, 7 }, Case { 11, 0.0f, 1.0f, 5, 6 },
                    Case { 11, 3.0f, 0.7f, 7, 8 },
                    // An overlap beyond the middle is held at the middle instead of leaving the image.
                    Case { 6, 50.0f, 1.0f, 6, 6 }, Case { 6, -4.0f, 1.0f, 3, 3 } })
    {
        auto input = patternImage (4, c.h);
        auto split = splitRender (*input, 0, c.overlap, c.scale);
        EXPECT_EQ (split.topRows, c.top) << "h " << c.h << " overlap " << c.overlap;
        EXPECT_EQ (split.bottomRows, c.bottom) << "h " << c.h << " overlap " << c.overlap;
        EXPECT_TRUE (split.image->hasSamePixels (*input));
    }
}

TEST (DualCoreEffectRender, AnOverlapSmallerThanTheFilterShowsTheSeam)
{
    // Guards the test above: without enough overlap the split result does differ.
    auto input = patternImage (8, 12, 1);
    SxImageRgbaBytes expected (8, 12);
    verticalBlur (*input, expected, 2);
    auto split = splitRender (*input, 2, 0.0f, 1.0f);
    EXPECT_FALSE (split.image->hasSamePixels (expected));
}
