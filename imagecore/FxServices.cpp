/*
 * Serves four separate needs: scaling a box down against bounds, decoding picture bytes into pixel
 * buffers, random numbers, and a box blur for alpha images. Decoding runs through one replaceable
 * function shared by all threads. The random functions share one generator per thread, so a call
 * to one moves the place from which the others go on. The blur keeps running sums per column and
 * per row, which makes its cost per pixel independent of the radius.
 */
#include "imagecore/FxServices.h"
#include "imagecore/ImageFormats.h"
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

//==============================================================================
FloatBox& fitRectInside (FloatBox& result, FloatBox& box, const FloatBox& bounds)
{
    // Box edges are inclusive, hence the + 1: left 0 and right 99 make a width of 100.
    const int w = (int) (box.right - box.left + 1.0f);
    const int h = (int) (box.bottom - box.top + 1.0f);
    const int bw = (int) (bounds.right - bounds.left + 1.0f);
    const int bh = (int) (bounds.bottom - bounds.top + 1.0f);

    // A box without area has no aspect ratio to keep.
    if (w > 0 && h > 0 && (w > bw || h > bh))
    {
        // The shorter side takes the bounds' size and the longer one follows the aspect ratio: 400
        // x 200 against 100 x 100 becomes 200 x 100, still wider than the bounds.
        const float aspect = (float) w / (float) h;
        if (aspect > 1.0f)
        {
            box.bottom = box.top + (float) bh - 1.0f;
            box.right = box.left + (float) (int) ((float) bh * aspect) - 1.0f;
        }
        else
        {
            box.right = box.left + (float) bw - 1.0f;
            box.bottom = box.top + (float) (int) ((float) bw / aspect) - 1.0f;
        }
        const int newW = (int) (box.right - box.left + 1.0f);
        const int newH = (int) (box.bottom - box.top + 1.0f);
        // A box is never enlarged: 300 x 50 against 200 x 100 would come out as 600 x 100, so it
        // gets its own size back.
        if (newW > w || newH > h)
        {
            box.right = box.left + (float) w - 1.0f;
            box.bottom = box.top + (float) h - 1.0f;
        }
    }
    // The box passed in has been changed as well, not just the result.
    result = box;
    return result;
}

//==============================================================================
namespace
{
// The project's own format list, which keeps the metadata the framework's codecs drop.
juce::Image decodeWithFormatList (const void* data, size_t size, juce::InputStream* stream)
{
    if (stream != nullptr)
        return tw::loadImageFrom (*stream);
    return tw::loadImageFrom (data, size);
}

std::atomic<SxImageDecodeFunction> decodeFunction { &decodeWithFormatList };

juce::Image decode (const void* data, int size, juce::InputStream* stream)
{
    // With a stream the data pointer and size are ignored; without one, missing or empty data
    // gives a null image before the decode function is called.
    if (stream == nullptr && (data == nullptr || size <= 0))
        return {};
    return decodeFunction.load() (data, stream != nullptr ? 0 : (size_t) size, stream);
}
} // namespace

void setImageDecodeFunction (SxImageDecodeFunction function) noexcept
{
    // Null brings back the default, so the stored pointer can be called without a check.
    decodeFunction.store (function != nullptr ? function : &decodeWithFormatList);
}

// The caller owns the result; nullptr means the data could not be decoded.
std::unique_ptr<SxImageRgbaBytes> decodeRgbaImage (const void* data, int size, juce::InputStream* stream)
{
    const juce::Image image = decode (data, size, stream);
    if (! image.isValid())
        return nullptr;
    return std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::createFromJuceImage (image));
}

std::unique_ptr<SxImageAlphaByte> decodeAlphaImage (const void* data, int size, juce::InputStream* stream)
{
    const auto colour = decodeRgbaImage (data, size, stream);
    if (colour == nullptr)
        return nullptr;
    // Running out of memory in the alpha conversion is reported like undecodable data.
    try
    {
        return std::make_unique<SxImageAlphaByte> (*colour);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

//==============================================================================
namespace
{
struct ThreadRandom
{
    juce::Random random { 0 };
    bool seeded = false;
};

// -1 asks for a random start; 0 and above is a fixed one.
std::atomic<int> unseededStart { -1 };

ThreadRandom& threadRandom()
{
    // One generator per thread needs no lock, but seedGlobalRandom then affects the calling thread
    // alone.
    thread_local ThreadRandom r;
    return r;
}

// A generator nobody seeded starts somewhere new each run, unless a test fixed where.
ThreadRandom& seededThreadRandom()
{
    auto& r = threadRandom();
    if (! r.seeded)
    {
        if (const int start = unseededStart.load (std::memory_order_relaxed); start >= 0)
            r.random.setSeed (start);
        else
            r.random.setSeedRandomly();
        r.seeded = true;
    }
    return r;
}
} // namespace

float randomFloatAt (int x, int y)
{
    // Products modulo 2^32, unsigned: the key is never negative.
    const juce::uint32 ux = (juce::uint32) x;
    const juce::uint32 uy = (juce::uint32) y;
    const juce::uint32 key = ((ux + 0x1234u) * (ux + 0x49AEu)) ^ ((uy + 0xEAEAu) * (uy + 0xABCDu));
    auto& r = threadRandom();
    // Reseeding makes the result depend on x and y alone, whatever was drawn before. It also moves
    // the thread's shared generator, so the next global draw of a seeded thread continues from
    // this key.
    r.random.setSeed ((juce::int64) key);
    return r.random.nextFloat();
}

void seedGlobalRandom (int seed)
{
    auto& r = threadRandom();
    r.random.setSeed ((juce::int64) seed);
    r.seeded = true;
}

void setUnseededRandomStartForTesting (int seed) noexcept
{
    unseededStart.store (seed < 0 ? -1 : seed, std::memory_order_relaxed);
}

float nextGlobalRandomFloat()
{
    return seededThreadRandom().random.nextFloat();
}

juce::int64 takeGlobalRandomDraws (juce::int64 count)
{
    // Returns the state before the jump, from which the caller can reproduce the count draws
    // itself, while this thread's generator goes on behind them.
    auto& r = seededThreadRandom();
    const juce::int64 start = r.random.getSeed();
    r.random.setSeed (randomStateAfter (start, count));
    return start;
}

juce::int64 randomStateAfter (juce::int64 state, juce::int64 draws) noexcept
{
    // The framework's generator steps s -> (s * a + c) mod 2^48. n steps at once are one such
    // map too, composed by squaring: (a, c) after (a, c) is (a * a, c * a + c).
    if (draws <= 0)
        return state;
    constexpr juce::uint64 mask = 0xffffffffffffull;
    juce::uint64 stepA = 0x5deece66dull, stepC = 11, a = 1, c = 0;
    // Each set bit of n applies the map for that power of two: 5 draws use the maps for 1 and 4.
    // Products wrap at 2^64, which leaves the low 48 bits correct.
    for (juce::uint64 n = (juce::uint64) draws; n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
        {
            a = (a * stepA) & mask;
            c = (c * stepA + stepC) & mask;
        }
        // stepC needs the old stepA, so it is updated first.
        stepC = (stepC * stepA + stepC) & mask;
        stepA = (stepA * stepA) & mask;
    }
    return (juce::int64) (((juce::uint64) state * a + c) & mask);
}

//==============================================================================
void boxBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, const FloatBox* area)
{
    // "Below 1" is the whole half-width: 0.4 copies, 0.5 already takes a 3 x 3 window.
    const int r = (int) (radius + 0.5f);
    if (r < 1)
    {
        // Blurring an image onto itself with such a radius leaves it as it is.
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }

    const int workW = std::min (source.width, destination.width);
    const int workH = std::min (source.height, destination.height);
    if (workW <= 0 || workH <= 0)
        return;

    int left = 0, top = 0, right = workW - 1, bottom = workH - 1;
    if (area != nullptr)
    {
        left = std::max ((int) area->left, 0);
        top = std::max ((int) area->top, 0);
        // The area's edges are inclusive and cut to the part both images share; an area wholly
        // outside changes nothing.
        right = std::min ((int) area->right, workW - 1);
        bottom = std::min ((int) area->bottom, workH - 1);
        if (left > right || top > bottom)
            return;
    }

    // Reading and writing the same bytes would feed blurred rows back into the window.
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = sxReadableSource (destination, source, copy);

    // Columns any window of the output rectangle touches.
    const int firstCol = std::max (left - r, 0);
    const int lastCol = std::min (right + r, workW - 1);
    // For each column, the sum and number of the bytes within r rows of the current row.
    std::vector<float> colSum ((size_t) workW, 0.0f);
    std::vector<float> colCount ((size_t) workW, 0.0f);

    auto addRow = [&] (int row, float sign)
    {
        const juce::uint8* p = src->getLinePointer (row);
        for (int c = firstCol; c <= lastCol; ++c)
        {
            colSum[(size_t) c] += sign * (float) p[c];
            colCount[(size_t) c] += sign;
        }
    };

    // Loads the window of the row above top, because the loop below begins by adding a row and
    // dropping one. With top = 5 and r = 1 this adds rows 3 to 5; the first pass adds 6 and drops
    // 3.
    for (int row = std::max (top - r - 1, 0); row <= top + r - 1 && row < workH; ++row)
        addRow (row, 1.0f);

    for (int y = top; y <= bottom; ++y)
    {
        if (y + r < workH)
            addRow (y + r, 1.0f);
        if (y - r - 1 >= 0)
            addRow (y - r - 1, -1.0f);

        // The same trick along the row: the sum starts one column short on the right, and the loop
        // adds x + r before it writes.
        float sum = 0.0f, count = 0.0f;
        for (int c = firstCol; c <= std::min (left + r - 1, workW - 1); ++c)
        {
            sum += colSum[(size_t) c];
            count += colCount[(size_t) c];
        }
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = left; x <= right; ++x)
        {
            if (x + r < workW)
            {
                sum += colSum[(size_t) (x + r)];
                count += colCount[(size_t) (x + r)];
            }
            if (x - r - 1 >= firstCol)
            {
                sum -= colSum[(size_t) (x - r - 1)];
                count -= colCount[(size_t) (x - r - 1)];
            }
            // Dividing by the pixels really inside keeps the borders from darkening: a corner with
            // r = 1 averages 4 pixels, not 9. The pixel itself is always counted, so count is at
            // least 1, and the result is cut, not rounded.
            out[x] = (juce::uint8) (int) (sum / count);
        }
    }
}
