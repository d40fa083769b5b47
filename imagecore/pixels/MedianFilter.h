#pragma once
#include <JuceHeader.h>
#include <atomic>
#include <cstdint>
#include <functional>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// Square median filter whose cost per pixel does not depend on the radius (column histograms
// plus a two-level kernel histogram, after Perreault and Hebert). The window is
// (2r + 1) x (2r + 1); beyond the edges the border rows and columns repeat. Every byte of a
// pixel is filtered as a channel of its own.

// Histogram budget of the image forms: the stripe width follows from how many kernel-sized
// histograms (kMedianHistogramBytes each) fit in it.
constexpr unsigned kMedianStripeBudget = 0x80000;
// 16 coarse + 256 fine 32-bit counters.
constexpr unsigned kMedianHistogramBytes = 1088;
// Larger radii are filtered as this one: beyond it a window's count no longer fits 32 bits.
constexpr int kMedianMaxRadius = 32767;

// y[i] += a * x[i] over the 16 counters of one coarse histogram or fine segment.
void addScaledHistogram (unsigned a, const uint32_t* x, uint32_t* y);
void addScaledHistogram (unsigned a, const uint16_t* x, uint16_t* y);

// The filter over a byte image of `channels` (1 to 4) interleaved channels, cut into vertical
// stripes that overlap by 2r columns. Source and destination must not overlap.
void medianFilterInStripes (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                            int destinationRowStep, int radius, int channels, unsigned budgetBytes);

// The filter over one stripe of `stripeWidth` columns. Without padding on a side the stripe's
// r outermost columns on that side are only read (they belong to the neighbouring stripe).
void medianFilterStripe (const uint8_t* source, uint8_t* destination, int stripeWidth, int height, int sourceRowStep,
                         int destinationRowStep, int radius, int channels, bool padLeft, bool padRight);

// Where the stripes of medianFilterInStripes start, and how wide each is (exposed so the layout
// can be checked).
struct MedianStripe
{
    int start = 0;
    int width = 0;
    bool padLeft = false;
    bool padRight = false;
};
juce::Array<MedianStripe> medianStripeLayout (int width, int radius, unsigned budgetBytes);

// rowsDone, when given, is called with each run of destination rows once they hold their median,
// on the thread that wrote them (runs never overlap and cover every row once); it may change
// those rows, which the filter reads no more.
using MedianRowsDone = std::function<void (int firstRow, int endRow)>;

// Direct path for radii 1 to kMedianDirectMaxRadius (sorted columns and fixed selection networks),
// byte for byte the result of medianFilterInStripes. Source and destination may be the same
// rows (with equal row steps); returns false, doing nothing, for any other radius.
constexpr int kMedianDirectMaxRadius = 3;
bool medianFilterDirect (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                         int destinationRowStep, int radius, int channels);

// The direct path over four-byte pixels that leaves the destination's bytes under keptBytes (a mask
// over each pixel's word as it is stored: 0xff keeps a little-endian pixel's first byte) as they
// were, and writes the others as medianFilterDirect would. The kept bytes are read in the same pass
// that writes the medians, so a caller keeping a channel of the destination goes over it once
// instead of saving and restoring it around the filter. The same radii and in-place rule.
bool medianFilterDirectKeeping (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                                int destinationRowStep, int radius, uint32_t keptBytes);

// medianFilterDirect with source and destination rows rowStep apart, its rows shared out in bands
// over threads as sxparallel shares rows (in place too), byte for byte the one-thread result;
// rowsDone, when given, runs on each band once it holds its medians.
bool medianFilterDirectShared (const uint8_t* source, uint8_t* destination, int width, int height, int rowStep,
                               int radius, int channels, const MedianRowsDone* rowsDone = nullptr);

// Path for posterised pictures, whose every channel holds at most kMedianFewValuesMaxValues
// distinct bytes: each byte is replaced by its rank among its channel's values, so a window counts
// 16 ranks instead of 256 bytes. Byte for byte the result of medianFilterInStripes. Source and
// destination may be the same rows; returns false, doing nothing, when a channel holds more values
// or the radius is outside 1 .. kMedianFewValuesMaxRadius (its counters are 16 bits wide).
// The image forms take it from kMedianFewValuesMinRadius on; below, the direct path is faster.
constexpr int kMedianFewValuesMaxValues = 16;
constexpr int kMedianFewValuesMaxRadius = 127;
constexpr int kMedianFewValuesMinRadius = 4;
bool medianFilterFewValues (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                            int destinationRowStep, int radius, int channels, const MedianRowsDone* rowsDone = nullptr);

// The few-values path over an opaque posterised picture given as palette indices (one byte a
// pixel, indexRowStep apart, each below colourCount) and the colours they stand for (alpha 0xFF):
// byte for byte the median of the picture of colours[index], written as four-byte pixels. The
// indices must not overlap destination. False, doing nothing, when a colour is not opaque, a
// channel of the colours holds more values than the path takes, or the radius is outside it.
bool medianFilterIndexed (const uint8_t* indices, int indexRowStep, const uint32_t* colours, int colourCount,
                          uint8_t* destination, int width, int height, int destinationRowStep, int radius,
                          const MedianRowsDone* rowsDone = nullptr);

// medianFilterIndexed over a picture whose own buffer holds the indices: pixels is width x height
// four-byte pixels, rows packed, and its last height x planeRowStep bytes are the plane, a row of
// planeRowStep bytes for each row of the picture: its indices (width bytes), then any bytes of
// the caller's own. The median overwrites the plane as it goes, keeping apart only the plane rows
// its last few rows still read, so no picture-sized plane is needed beside it. rowsDone is handed
// each finished row's plane row as it still holds it. False, doing nothing, as
// medianFilterIndexed, or when planeRowStep is not width .. 4 x width.
using MedianPlaneRowsDone =
    std::function<void (int firstRow, int endRow, const uint8_t* firstPlaneRow, size_t planeRowStep)>;
bool medianFilterIndexedOverTail (uint8_t* pixels, int width, int height, int planeRowStep, const uint32_t* colours,
                                  int colourCount, int radius, const MedianPlaneRowsDone* rowsDone = nullptr);

namespace medianinternal
{
// Keeps the direct and few-values paths on the forms for older processors: 0 needs no more than
// SSE2, 1 no more than AVX2; 2 (the default) lets the processor decide.
void limitInstructionSets (int level);
// True when the processor has AVX2 and the level allows it.
bool avx2Allowed() noexcept;
// True when the processor has AVX-512 (byte, word and shorter-vector forms) and the level allows it.
bool avx512Allowed() noexcept;
} // namespace medianinternal

// Image forms. Radius 0 copies, radii up to kMedianDirectMaxRadius take the direct path, larger
// ones the few-values path when the picture allows it (up to kMedianFewValuesMaxRadius), otherwise
// the histogram filter. Source and destination may be the same image; destination has the
// source's size.
void medianFilterRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius);
// The same, then rowsDone on every row of destination (as medianFilterFewValues calls it): a
// step that follows the filter row by row runs while each row is still in the cache.
void medianFilterRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius,
                       const MedianRowsDone& rowsDone);
void medianFilterAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius);

// In place on two threads (the upper half on a worker, the lower half on the caller); the result
// is byte for byte the one-piece result.
void medianFilterThreaded (SxImageRgbaBytes& image, int radius);
void medianFilterThreaded (SxImageAlphaByte& image, int radius);

// Worker of the threaded form: filters its image in place with int (radius). Its destructor waits
// for it to end; it is never stopped from outside.
class MedianFilterColorThread : public juce::Thread
{
public:
    MedianFilterColorThread (SxImageRgbaBytes* imageToFilter, float filterRadius);
    ~MedianFilterColorThread() override;
    void run() override;
    // True when run could not get the memory it needed; the image is then left as it was.
    bool failed() const noexcept { return runFailed.load (std::memory_order_acquire); }

private:
    SxImageRgbaBytes* image;
    float radius;
    std::atomic<bool> runFailed { false };
};

class MedianFilterAlphaThread : public juce::Thread
{
public:
    MedianFilterAlphaThread (SxImageAlphaByte* imageToFilter, float filterRadius);
    ~MedianFilterAlphaThread() override;
    void run() override;
    // True when run could not get the memory it needed; the image is then left as it was.
    bool failed() const noexcept { return runFailed.load (std::memory_order_acquire); }

private:
    SxImageAlphaByte* image;
    float radius;
    std::atomic<bool> runFailed { false };
};
