/*
 * Derives edge masks and black-and-white pictures from byte masks and RGBA pictures. The sized
 * edge functions resample their input to a small working picture, run Sobel on it, strengthen and
 * blur the result, and resample that into the caller's picture, so the blur radii follow the
 * working size and not the original. The adaptive thresholds and divideByBlur instead compare each
 * pixel with a blurred copy of its surroundings. Since many steps read neighbours or need separate
 * input and output, the order of the copies between the buffers matters.
 */
#include "fxlib/sketch/EdgeMasks.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/blur/FxGaussianBlur.h"
#include "fxlib/sketch/PencilSketch.h"
#include "imagecore/pixels/MaskScreen.h"
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Sobel magnitude of one channel: read (x, y) gives the byte; write stores the result.
template <typename Read, typename Write>
void sobelChannel (int w, int h, Read read, Write write)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Border pixels lack a full 3 x 3 neighbourhood and are set to 0, so a picture under 3
            // pixels in either direction comes out entirely 0.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            {
                write (x, y, 0);
                continue;
            }
            const int a = read (x - 1, y - 1), b = read (x, y - 1), c = read (x + 1, y - 1);
            const int d = read (x - 1, y), f = read (x + 1, y);
            const int g = read (x - 1, y + 1), k = read (x, y + 1), l = read (x + 1, y + 1);
            // Right column minus left, then top row minus bottom, with the middle weighted double.
            // If the right column is 30 and the rest 0, gx is 120 and gy is 30 - 30 = 0, so 120 is
            // written.
            const int gx = (c + 2 * f + l) - (a + 2 * d + g);
            const int gy = (a + 2 * b + c) - (g + 2 * k + l);
            write (x, y, std::min (255, std::abs (gx) + std::abs (gy)));
        }
}

// Every non-zero byte v becomes clamp(trunc(factor * v)).
void edgeStrengthen (SxImageAlphaByte& mask, float factor) noexcept
{
    const size_t n = (size_t) mask.width * (size_t) mask.height;
    // With factor 5, a byte of 10 becomes 50 and everything from 51 up reaches 255.
    for (size_t i = 0; i < n; ++i)
        if (mask.pixels[i] != 0)
            mask.pixels[i] = (juce::uint8) sxpixel::truncToByte (factor * (float) mask.pixels[i]);
}

// A working picture of the source's content at working size n (resampled by direction).
std::unique_ptr<SxImageAlphaByte> edgeWorkingCopy (const SxImageAlphaByte& source, int n)
{
    const auto size = edgemaskinternal::workingSizeFor (source.width, source.height, n);
    auto working = std::make_unique<SxImageAlphaByte> (size.x, size.y);
    FloatBox from = source.getClipBox(), to = working->getClipBox();
    working->resampleFrom (source, from, to, 4);
    return working;
}
} // namespace

namespace edgemaskinternal
{
juce::Point<int> workingSizeFor (int width, int height, int n) noexcept
{
    // Box edges name the first and last pixel, hence the - 1 here and the + 1 when the width is
    // measured again.
    FloatBox box (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    box.fitCentred (FloatBox (0.0f, 0.0f, (float) (n - 1), (float) (n - 1)));
    // One factor serves both sides and keeps the proportions: if a 200 x 100 picture is fitted to
    // a width of 50, k is 0.25 and the result 50 x 25. The width must not be 0; both callers of
    // edgeWorkingCopy return before that. The lower limit of 1 keeps a very thin picture from
    // losing a side.
    const float k = (float) (int) (box.right - box.left + 1.0f) / (float) width;
    return { std::max (1, (int) ((float) width * k)), std::max (1, (int) ((float) height * k)) };
}
} // namespace edgemaskinternal

void sobelEdgesAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination)
{
    std::unique_ptr<SxImageAlphaByte> copy;
    // Output rows are written while the rows below still need the original values, so all reads go
    // through in. The copy is declared out here because it must live as long as in may refer to
    // it.
    const SxImageAlphaByte& in = *sxReadableSource (destination, source, copy);
    const int w = source.width, h = source.height;
    // Without an interior, sobelChannel writes only zeros, and nothing at all for an empty
    // picture, where the row code below would ask for row h - 1 = -1.
    if (w < 3 || h < 3)
    {
        sobelChannel (
            w, h, [&] (int x, int y) { return (int) in.pixels[(size_t) y * (size_t) w + (size_t) x]; },
            [&] (int x, int y, int v) { destination.pixels[(size_t) y * (size_t) w + (size_t) x] = (juce::uint8) v; });
        return;
    }
    // Row by row: the outermost rows and columns are 0, the rest as sobelChannel gives them.
    std::memset (destination.getLinePointer (0), 0, (size_t) w);
    std::memset (destination.getLinePointer (h - 1), 0, (size_t) w);
    for (int y = 1; y < h - 1; ++y)
    {
        const juce::uint8* p0 = in.getLinePointer (y - 1);
        const juce::uint8* p1 = in.getLinePointer (y);
        const juce::uint8* p2 = in.getLinePointer (y + 1);
        juce::uint8* out = destination.getLinePointer (y);
        out[0] = 0;
        out[w - 1] = 0;
        int x = 1;
#if defined(__SSE2__)
        // Eight pixels at a time in 16-bit lanes: |Gx| + |Gy| is at most 2040, and the saturating
        // pack to bytes is the clamp to 255.
        const __m128i zero = _mm_setzero_si128();
        // Loads eight bytes and widens them to 16 bits by interleaving zeros, which leaves room
        // for sums and signs.
        const auto bytes = [zero] (const juce::uint8* p)
        { return _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)), zero); };
        // SSE2 has no 16-bit absolute value, so the larger of v and -v stands in for it.
        const auto magnitude = [zero] (__m128i v) { return _mm_max_epi16 (v, _mm_sub_epi16 (zero, v)); };
        // The furthest byte read is at x + 8, which this bound keeps inside the row. With w = 10,
        // one block at x = 1 covers the whole interior, 1 to 8.
        for (; x + 8 <= w - 1; x += 8)
        {
            const __m128i a = bytes (p0 + x - 1), b = bytes (p0 + x), c = bytes (p0 + x + 1);
            const __m128i d = bytes (p1 + x - 1), f = bytes (p1 + x + 1);
            const __m128i g = bytes (p2 + x - 1), k = bytes (p2 + x), l = bytes (p2 + x + 1);
            const __m128i gx = _mm_sub_epi16 (_mm_add_epi16 (_mm_add_epi16 (c, l), _mm_add_epi16 (f, f)),
                                              _mm_add_epi16 (_mm_add_epi16 (a, g), _mm_add_epi16 (d, d)));
            const __m128i gy = _mm_sub_epi16 (_mm_add_epi16 (_mm_add_epi16 (a, c), _mm_add_epi16 (b, b)),
                                              _mm_add_epi16 (_mm_add_epi16 (g, l), _mm_add_epi16 (k, k)));
            const __m128i sum = _mm_add_epi16 (magnitude (gx), magnitude (gy));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (sum, sum));
        }
#endif
        // Finishes the columns that don't fill a block, or the whole row without SSE2, by the same
        // formula, so the result doesn't depend on the path taken.
        for (; x < w - 1; ++x)
        {
            const int gx = (p0[x + 1] + 2 * p1[x + 1] + p2[x + 1]) - (p0[x - 1] + 2 * p1[x - 1] + p2[x - 1]);
            const int gy = (p0[x - 1] + 2 * p0[x] + p0[x + 1]) - (p2[x - 1] + 2 * p2[x] + p2[x + 1]);
            out[x] = (juce::uint8) std::min (255, std::abs (gx) + std::abs (gy));
        }
    }
}

void sobelEdges (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes& in = *sxReadableSource (destination, source, copy);
    const int w = source.width;
    // Each pass replaces one colour byte of the destination and keeps the other three, so the
    // passes don't disturb each other and the destination's own alpha remains.
    for (int channel = 1; channel <= 3; ++channel)
        sobelChannel (
            w, source.height,
            [&] (int x, int y) { return sxpixel::byteOf (in.pixels[(size_t) y * (size_t) w + (size_t) x], channel); },
            [&] (int x, int y, int v)
            {
                juce::uint32& p = destination.pixels[(size_t) y * (size_t) w + (size_t) x];
                p = (p & ~(0xffu << (8 * channel))) | ((juce::uint32) v << (8 * channel));
            });
}

void softEdgeMaskAtSize (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float strength,
                         float workingSize)
{
    // The size is truncated first, so a working size below 1 returns here with the destination
    // untouched.
    const int n = (int) workingSize;
    if (source.width <= 0 || source.height <= 0 || n < 1)
        return;
    auto e = edgeWorkingCopy (source, n);
    // Copied only to get a second picture of the same size; the Sobel step overwrites its content.
    SxImageAlphaByte t (*e);
    sobelEdgesAlpha (*e, t);
    edgeStrengthen (t, strength * 5.0f);
    // Moves the edges back into e so that the blur reads one picture and writes the other. When
    // the longer side equals n, the radius is 1.5 / 0.93, about 1.61.
    e->copyFrom (t);
    blurAlpha (*e, t, (float) std::max (e->width, e->height) / ((float) n * 0.93f) * 1.5f);
    FloatBox from = t.getClipBox(), to = destination.getClipBox();
    // The destination is first written here, after the last read of the source, and may have a
    // size of its own.
    destination.resampleFrom (t, from, to, 1);
}

void edgeSketchMask (SxImageAlphaByte& source, SxImageAlphaByte& destination, float strength, float smoothing,
                     float darkAmount, bool invertFlag, float scale)
{
    std::unique_ptr<SxImageAlphaByte> dark;
    // The dark areas must be taken now, because source is overwritten with the median result
    // further down.
    if (darkAmount > 0.0f)
    {
        dark = std::make_unique<SxImageAlphaByte> (source);
        dark->thresholdBand (0, (int) (darkAmount * 27.0f), 255);
        gaussianBlurAlpha (*dark, (double) (scale * 1.75f));
    }
    // The size grows with both settings: at scale 1, smoothing 0 gives 3 and smoothing 1 gives 12.
    medianFilterAlpha (source, destination, (int) ((smoothing * 9.0f + 3.0f) * scale));
    // From here on source serves as scratch space and doesn't get its content back, so a caller
    // has to pass a picture it can spare.
    source.copyFrom (destination);
    if (! invertFlag)
        source.invert (nullptr);
    // Only its size matters here; the finished edges are copied in below, so that the blur has an
    // input apart from its output.
    SxImageAlphaByte keep (destination);
    sobelEdgesAlpha (source, destination);
    edgeStrengthen (destination, strength * 5.0f);
    // The last argument rises with strength and stops at 1: strength 0.5 gives 0.9, and from 1.5
    // on it stays at 1.
    destination.brightnessContrast (destination, 0.0f, std::min (strength * 0.1f + 0.85f, 1.0f));
    keep.copyFrom (destination);
    smoothBlurAlpha (keep, destination, scale * 1.75f);
    // The dark mask is screened in last, so it passes through neither the edge strengthening nor
    // the final blur.
    if (dark != nullptr)
        screenAlphaMask (destination, *dark, nullptr);
}

void edgeSketchMaskAtScale (SxImageAlphaByte& mask, float strength, float detail, float workingSize)
{
    const int n = (int) workingSize;
    if (mask.width <= 0 || mask.height <= 0 || n < 1)
        return;
    // This copy is what edgeSketchMask uses up as its source; mask itself is only replaced by the
    // final resampling.
    auto e = edgeWorkingCopy (mask, n);
    SxImageAlphaByte t (*e);
    const int longest = std::max (t.width, t.height);
    // More detail means less smoothing: detail 0 gives 1 and detail 1 gives 0.15. A dark amount of
    // 0 skips the dark mask, and the scale is about 1.075 when the longer side equals n.
    edgeSketchMask (*e, t, strength, 1.0f - detail * 0.85f, 0.0f, true, (float) longest / ((float) n * 0.93f));
    FloatBox from = t.getClipBox(), to = mask.getClipBox();
    mask.resampleFrom (t, from, to, 4);
}

void adaptiveThresholdAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, float offset)
{
    // The test reads each pixel's mean only at that pixel, so the means go straight into the
    // destination when it is another picture of the same size; the blur writes every byte of them.
    std::unique_ptr<SxImageAlphaByte> own;
    // In-place use needs a separate mean, as the blur would otherwise replace the source bytes
    // before they are tested.
    if (&destination == &source || destination.width != source.width || destination.height != source.height)
    {
        own.reset (SxImageAlphaByte::createUninitialised (source.width, source.height));
        if (own == nullptr)
            throw std::bad_alloc();
    }
    SxImageAlphaByte& mean = own != nullptr ? *own : destination;
    blurAlpha (source, mean, radius);
    // The margin by which a pixel must fall below its mean to turn 0: 12.75 at offset 0, 6.375 at
    // 0.5, none at 1.
    const double k = (1.0 - (double) juce::jlimit (0.0f, 1.0f, offset)) * 12.75;
    const size_t n = (size_t) source.width * (size_t) source.height;
    // For each mean m, the source bytes below cut[m] are the ones the test sets to 0; the test is
    // the same for every pixel, so it is asked once for each pair here rather than once a pixel.
    int cut[256];
    for (int m = 0; m < 256; ++m)
    {
        // Counts up to the first source byte that passes. With k = 6.375 and m = 100 the limit is
        // 93.625, so cut is 94 and bytes 0 to 93 become 0.
        cut[m] = 0;
        while (cut[m] < 256 && (double) m - k > (double) cut[m])
            ++cut[m];
    }
    // Where cut[m] is max (0, m - c) throughout, source + c < mean says it for a byte at a time.
    const int c = 255 - cut[255];
    // The byte form is used only if it matches every entry of cut; otherwise the plain loop below
    // does all the work. For k = 6.375, cut[255] is 249 and c is 6, which also gives cut[100] =
    // 94.
    bool shifted = c >= 0 && c <= 255;
    for (int m = 0; m < 256 && shifted; ++m)
        shifted = cut[m] == std::max (0, m - c);
    size_t i = 0;
#if defined(__SSE2__)
    if (shifted)
    {
        const __m128i lift = _mm_set1_epi8 ((char) c), zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16)
        {
            // Both loads come before the store to the same 16 positions, so the destination may
            // share its buffer with the source or with the mean.
            const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source.pixels + i));
            const __m128i m = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mean.pixels + i));
            // mean - (source + c), saturating at 0, is 0 exactly where the pixel stays 255.
            const __m128i below = _mm_subs_epu8 (m, _mm_adds_epu8 (s, lift));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination.pixels + i), _mm_cmpeq_epi8 (below, zero));
        }
    }
#endif
    for (; i < n; ++i)
        destination.pixels[i] = (int) source.pixels[i] < cut[mean.pixels[i]] ? 0 : 255;
}

void adaptiveThreshold (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius, float offset)
{
    // Cloned for its size and format; the blur output goes here, leaving the source intact for the
    // comparison.
    std::unique_ptr<SxImageRgbaBytes> mean (source.clone());
    blurWithFractionalRadius (source, *mean, radius);
    const float k = (1.0f - juce::jlimit (0.0f, 1.0f, offset)) * 12.75f;
    const auto luminance = [] (juce::uint32 p)
    {
        // The weights add up to 1, so a grey pixel's luminance is its own byte value and k counts
        // in byte steps.
        return 0.218f * (float) sxpixel::byteOf (p, 1) + 0.718f * (float) sxpixel::byteOf (p, 2) +
               0.064f * (float) sxpixel::byteOf (p, 3);
    };
    const size_t n = (size_t) source.width * (size_t) source.height;
    for (size_t i = 0; i < n; ++i)
    {
        const juce::uint32 p = source.pixels[i];
        // At offset 0, a grey of 100 turns black against a mean of 113 (limit 100.25) but white
        // against 112 (limit 99.25). Alpha is taken over from the source.
        const int v = luminance (p) < luminance (mean->pixels[i]) - k ? 0 : 255;
        destination.pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (p), v, v, v);
    }
}

void pencilSketchAlphaPreset (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float amount)
{
    pencilSketchAlpha (source, destination, amount, 1.0f, 0.25f);
}

void SxImageAlphaByte::divideByBlur (SxImageAlphaByte& destination, float radius, float gamma)
{
    SxImageAlphaByte mean (*this);
    blurAlpha (*this, mean, radius);
    const size_t n = (size_t) width * (size_t) height;
    for (size_t i = 0; i < n; ++i)
    {
        // Both bytes are read before the write, and the mean has its own buffer, so the
        // destination may be this picture itself.
        const juce::uint8 v = pixels[i], b = mean.pixels[i];
        // A zero mean can't be divided by, so any non-zero pixel counts as full white there.
        // Otherwise a pixel at or above its mean gives 255 and a darker one its share: 50 over 100
        // gives 127.
        if (b == 0)
            destination.pixels[i] = v != 0 ? 255 : 0;
        else
            destination.pixels[i] =
                (juce::uint8) sxpixel::truncToByte (juce::jlimit (0.0f, 1.0f, (float) v / (float) b) * 255.0f);
    }
    // Runs on the finished ratios; a gamma of 1 is passed on as 0.4, and 2 as 0.9.
    destination.levels (120, 255, gamma * 0.5f - 0.1f, 1.0f, nullptr);
}

void SxImageAlphaByte::divideByBlurWithWeight (SxImageAlphaByte& destination, float radius, float, float, float gamma)
{
    divideByBlur (destination, radius, gamma);
}

void SxImageAlphaByte::fadeBy (float amount)
{
    fade (amount, nullptr);
}
