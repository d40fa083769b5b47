#include "imagecore/pixels/ImageRGBAPixelData.h"
#include "imagecore/pixels/SxImage.h"
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if ! JUCE_LITTLE_ENDIAN
#error "The pixel word layouts below assume a little-endian machine"
#endif

// Word layouts, read as little-endian uint32:
//   ours       alpha | red << 8 | green << 16 | blue << 24   (memory A, R, G, B)
//   framework  blue | green << 8 | red << 16 | alpha << 24   (memory B, G, R, A)
// For an opaque pixel the one is the byte swap of the other, which is why both directions
// short-cut alpha 255 (and alpha 0) before using the tables.

namespace sxpixels
{
namespace
{
struct Tables
{
    // premultiplied[a][c] = trunc(c * (a / 255.0f)) in single precision.
    juce::uint8 premultiplied[256][256];
    // unpremultiplied[a][c] = min(255, c * 255 / a), integer division (a > 0).
    juce::uint8 unpremultiplied[256][256];

    Tables() noexcept
    {
        for (int a = 0; a < 256; ++a)
        {
            const float f = (float) a / 255.0f;
            for (int c = 0; c < 256; ++c)
            {
                premultiplied[a][c] = (juce::uint8) (int) ((float) c * f);
                unpremultiplied[a][c] = a == 0 ? 0 : (juce::uint8) std::min (255, c * 255 / a);
            }
        }
    }
};

const Tables& tables() noexcept
{
    static const Tables t;
    return t;
}

inline juce::uint32 swapBytes (juce::uint32 w) noexcept
{
    return __builtin_bswap32 (w);
}

inline juce::uint32 premultiplyOne (const Tables& t, juce::uint32 w) noexcept
{
    const juce::uint32 a = w & 0xffu;
    if (a == 0xffu)
        return swapBytes (w);
    if (a == 0)
        return 0;
    const juce::uint8* row = t.premultiplied[a];
    const juce::uint32 r = row[(w >> 8) & 0xffu];
    const juce::uint32 g = row[(w >> 16) & 0xffu];
    const juce::uint32 b = row[w >> 24];
    return b | (g << 8) | (r << 16) | (a << 24);
}

inline juce::uint32 unpremultiplyOne (const Tables& t, juce::uint32 w) noexcept
{
    const juce::uint32 a = w >> 24;
    if (a == 0xffu)
        return swapBytes (w);
    if (a == 0)
        return 0;
    const juce::uint8* row = t.unpremultiplied[a];
    const juce::uint32 b = row[w & 0xffu];
    const juce::uint32 g = row[(w >> 8) & 0xffu];
    const juce::uint32 r = row[(w >> 16) & 0xffu];
    return a | (r << 8) | (g << 16) | (b << 24);
}

#if defined(__SSE2__)
// Byte swap of each 32-bit lane with SSE2 only (no byte shuffle in the baseline instruction set):
// swap the 16-bit halves, then the bytes inside each half.
inline __m128i swapBytes4 (__m128i v) noexcept
{
    const __m128i halves = _mm_or_si128 (_mm_slli_epi32 (v, 16), _mm_srli_epi32 (v, 16));
    return _mm_or_si128 (_mm_slli_epi16 (halves, 8), _mm_srli_epi16 (halves, 8));
}

// Premultiplies four A, R, G, B words into framework words: the float rule of the tables, with the
// same single-precision operations (a / 255, c * f, truncation), so the results are identical.
inline __m128i premultiply4 (__m128i v) noexcept
{
    const __m128i byteMask = _mm_set1_epi32 (0xff);
    const __m128i a = _mm_and_si128 (v, byteMask);
    const __m128 f = _mm_div_ps (_mm_cvtepi32_ps (a), _mm_set1_ps (255.0f));
    const __m128i r = _mm_and_si128 (_mm_srli_epi32 (v, 8), byteMask);
    const __m128i g = _mm_and_si128 (_mm_srli_epi32 (v, 16), byteMask);
    const __m128i b = _mm_srli_epi32 (v, 24);
    const __m128i r2 = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (r), f));
    const __m128i g2 = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (g), f));
    const __m128i b2 = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (b), f));
    return _mm_or_si128 (_mm_or_si128 (b2, _mm_slli_epi32 (g2, 8)),
                         _mm_or_si128 (_mm_slli_epi32 (r2, 16), _mm_slli_epi32 (a, 24)));
}

// Unpremultiplies four framework words into A, R, G, B words: min(255, c * 255 / a), 0 for alpha 0.
// c * 255 and a are exact in single precision and a true quotient that is not whole lies at least
// 1/255 away from the next integer, so the truncated float quotient equals the integer division.
inline __m128i unpremultiply4 (__m128i v) noexcept
{
    const __m128i byteMask = _mm_set1_epi32 (0xff);
    const __m128i a = _mm_srli_epi32 (v, 24);
    const __m128 fa = _mm_cvtepi32_ps (a);
    const __m128 c255 = _mm_set1_ps (255.0f);
    auto channel = [&] (int shift)
    {
        const __m128 c = _mm_cvtepi32_ps (_mm_and_si128 (_mm_srli_epi32 (v, shift), byteMask));
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_div_ps (_mm_mul_ps (c, c255), fa), c255));
    };
    const __m128i b = channel (0);
    const __m128i g = channel (8);
    const __m128i r = channel (16);
    const __m128i word = _mm_or_si128 (_mm_or_si128 (a, _mm_slli_epi32 (r, 8)),
                                       _mm_or_si128 (_mm_slli_epi32 (g, 16), _mm_slli_epi32 (b, 24)));
    // Alpha 0 divided by zero above; those words become 0.
    return _mm_andnot_si128 (_mm_cmpeq_epi32 (a, _mm_setzero_si128()), word);
}

// Converts count words, four at a time: a plain byte swap where all four are opaque, the vector
// rule otherwise. alphaMask selects the alpha byte of the source layout.
template <typename Four, typename One>
void convertWords (const juce::uint32* src, juce::uint32* dst, size_t count, juce::uint32 alphaMask, Four four,
                   One one) noexcept
{
    const __m128i mask = _mm_set1_epi32 ((int) alphaMask);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
        const bool opaque = _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_and_si128 (v, mask), mask)) == 0xffff;
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + i), opaque ? swapBytes4 (v) : four (v));
    }
    for (; i < count; ++i)
        dst[i] = one (src[i]);
}
#else
template <typename Four, typename One>
void convertWords (const juce::uint32* src, juce::uint32* dst, size_t count, juce::uint32, Four, One one) noexcept
{
    for (size_t i = 0; i < count; ++i)
        dst[i] = one (src[i]);
}
#endif
} // namespace

void premultiplyToFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept
{
    const auto& t = tables();
    convertWords (
        src, dst, count, 0x000000ffu,
#if defined(__SSE2__)
        [] (__m128i v) { return premultiply4 (v); },
#else
        nullptr,
#endif
        [&t] (juce::uint32 w) { return premultiplyOne (t, w); });
}

void unpremultiplyFromFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept
{
    const auto& t = tables();
    convertWords (
        src, dst, count, 0xff000000u,
#if defined(__SSE2__)
        [] (__m128i v) { return unpremultiply4 (v); },
#else
        nullptr,
#endif
        [&t] (juce::uint32 w) { return unpremultiplyOne (t, w); });
}
} // namespace sxpixels

//==============================================================================
ImageRGBAPixelData::ImageRGBAPixelData (SxImageRgbaBytes* src)
    : juce::ImagePixelData (juce::Image::ARGB, src->width, src->height)
    , lineStride (src->width * 4)
    , source (src)
{
    // Every row is written below, so the block need not be zeroed.
    const size_t bytes = (size_t) lineStride * (size_t) std::max (src->height, 1);
    if (bytes > 0)
    {
        data = static_cast<juce::uint8*> (std::malloc (bytes));
        if (data == nullptr)
            throw std::bad_alloc();
    }
    if (src->pixels != nullptr && src->width > 0 && src->height > 0)
        sxpixels::premultiplyToFramework (src->pixels, reinterpret_cast<juce::uint32*> (data),
                                          (size_t) src->width * (size_t) src->height);
    else if (data != nullptr)
        std::memset (data, 0, bytes); // no pixels to read (paged out): transparent, never stale memory
}

ImageRGBAPixelData::~ImageRGBAPixelData()
{
    std::free (data);
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelData::createLowLevelContext()
{
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    return juce::ImagePixelData::Ptr (new ImageRGBAPixelData (source));
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                               juce::Image::BitmapData::ReadWriteMode)
{
    const size_t offset = (size_t) y * (size_t) lineStride + (size_t) x * (size_t) pixelStride;
    bitmap.data = data + offset;
    bitmap.size = (size_t) lineStride * (size_t) height - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* src)
    : juce::ImagePixelData (juce::Image::ARGB, src->width, src->height)
    , lineStride (src->width * 4)
    , source (src)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataNoCopy::createLowLevelContext()
{
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    return juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (source));
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelDataNoCopy::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelDataNoCopy::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                                     juce::Image::BitmapData::ReadWriteMode)
{
    const size_t offset = (size_t) y * (size_t) lineStride + (size_t) x * (size_t) pixelStride;
    bitmap.data = reinterpret_cast<juce::uint8*> (source->pixels) + offset;
    bitmap.size = (size_t) lineStride * (size_t) height - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}
