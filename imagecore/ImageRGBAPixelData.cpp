/*
 * Presents a straight-alpha SxImageRgbaBytes to the framework as the pixel data behind a
 * juce::Image. One class converts the source into a premultiplied block of its own at
 * construction, so drawing changes that block and leaves the source alone. The other holds no
 * pixels and hands out pointers into the source, whose words must therefore already be in the
 * framework's layout. Both keep a plain pointer to the source, which has to outlive their use of
 * it. The two conversion loops share lookup tables built on first use.
 */
#include "imagecore/ImageRGBAPixelData.h"
#include "imagecore/SxImage.h"
#include <cstdlib>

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
                // Truncation here and in the next table makes a round trip lossy: at alpha 128 a
                // colour of 200 is stored as 100 (100.39 cut), and 100 * 255 / 128 comes back as
                // 199.
                premultiplied[a][c] = (juce::uint8) (int) ((float) c * f);
                // Alpha 0 is split off to avoid a division by zero. The limit matters for a colour
                // above its alpha: 200 at alpha 100 would give 510, which does not fit a byte.
                unpremultiplied[a][c] = a == 0 ? 0 : (juce::uint8) std::min (255, c * 255 / a);
            }
        }
    }
};

const Tables& tables() noexcept
{
    // Built once, on the first call; the language makes concurrent first calls wait until it is
    // complete.
    static const Tables t;
    return t;
}

inline juce::uint32 swapBytes (juce::uint32 w) noexcept
{
    return __builtin_bswap32 (w);
}
} // namespace

// Each word is read before the same index is written, so src and dst may be the same buffer. The
// loop alternates between a run of opaque pixels and a single pixel that is not opaque.
void premultiplyToFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept
{
    const auto& t = tables();
    size_t i = 0;
    while (i < count)
    {
        // Runs of opaque pixels (the usual case for photographs) go through a plain swap loop that
        // the compiler vectorises.
        size_t run = i;
        while (run < count && (src[run] & 0xffu) == 0xffu)
            ++run;
        for (size_t k = i; k < run; ++k)
            dst[k] = swapBytes (src[k]);
        // The run may be empty, and then the swap loop did nothing. If pixels remain, src[i] is
        // now known not to be opaque.
        i = run;
        if (i >= count)
            break;

        const juce::uint32 w = src[i];
        const juce::uint32 a = w & 0xffu;
        if (a == 0)
        {
            dst[i] = 0;
        }
        else
        {
            const juce::uint8* row = t.premultiplied[a];
            const juce::uint32 r = row[(w >> 8) & 0xffu];
            const juce::uint32 g = row[(w >> 16) & 0xffu];
            const juce::uint32 b = row[w >> 24];
            // For example 0x0000C880 (alpha 128, red 200) becomes 0x80640000: red 100 in bits 16
            // to 23 and alpha unchanged on top.
            dst[i] = b | (g << 8) | (r << 16) | (a << 24);
        }
        ++i;
    }
}

void unpremultiplyFromFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept
{
    const auto& t = tables();
    size_t i = 0;
    while (i < count)
    {
        size_t run = i;
        // In the framework's word alpha is the top byte, so the test shifts instead of masking the
        // low byte.
        while (run < count && (src[run] >> 24) == 0xffu)
            ++run;
        for (size_t k = i; k < run; ++k)
            dst[k] = swapBytes (src[k]);
        i = run;
        if (i >= count)
            break;

        const juce::uint32 w = src[i];
        const juce::uint32 a = w >> 24;
        if (a == 0)
        {
            dst[i] = 0;
        }
        else
        {
            const juce::uint8* row = t.unpremultiplied[a];
            const juce::uint32 b = row[w & 0xffu];
            const juce::uint32 g = row[(w >> 8) & 0xffu];
            const juce::uint32 r = row[(w >> 16) & 0xffu];
            dst[i] = a | (r << 8) | (g << 16) | (b << 24);
        }
        ++i;
    }
}
} // namespace sxpixels

//==============================================================================
ImageRGBAPixelData::ImageRGBAPixelData (SxImageRgbaBytes* src)
    : juce::ImagePixelData (juce::Image::ARGB, src->width, src->height),
      lineStride (src->width * 4),
      source (src)
{
    // Every row is written below, so the block need not be zeroed.
    const size_t bytes = (size_t) lineStride * (size_t) std::max (src->height, 1);
    // A width of 0 gives 0 bytes and no allocation, while a height of 0 still reserves one row.
    if (bytes > 0)
    {
        data = static_cast<juce::uint8*> (std::malloc (bytes));
        if (data == nullptr)
            throw std::bad_alloc();
    }
    if (src->pixels != nullptr && src->width > 0 && src->height > 0)
        sxpixels::premultiplyToFramework (src->pixels, reinterpret_cast<juce::uint32*> (data),
                                          (size_t) src->width * (size_t) src->height);
}

ImageRGBAPixelData::~ImageRGBAPixelData()
{
    // Pairs with std::malloc in the constructor; freeing null does nothing.
    std::free (data);
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelData::createLowLevelContext()
{
    // The temporary juce::Image takes a counted reference to this object, so the object must live
    // on the heap under the framework's reference counting.
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    // Converts the source's pixels again, so the clone shows the source as it is now and not what
    // has been drawn into this block.
    return juce::ImagePixelData::Ptr (new ImageRGBAPixelData (source));
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                               juce::Image::BitmapData::ReadWriteMode)
{
    // The pointer starts at pixel (x, y) and the size shrinks by the same offset. With 10 by 4
    // pixels of 4 bytes, (2, 1) gives offset 48 and leaves 112 of 160 bytes.
    const size_t offset = (size_t) y * (size_t) lineStride + (size_t) x * (size_t) pixelStride;
    bitmap.data = data + offset;
    bitmap.size = (size_t) lineStride * (size_t) height - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* src)
    : juce::ImagePixelData (juce::Image::ARGB, src->width, src->height),
      lineStride (src->width * 4),
      source (src)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataNoCopy::createLowLevelContext()
{
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    // The clone is a second view of the same memory, so a write through either one shows in both.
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
    // The source's pointer is read afresh on each call, but a BitmapData already handed out keeps
    // the old address if the source's array is replaced.
    bitmap.data = reinterpret_cast<juce::uint8*> (source->pixels) + offset;
    bitmap.size = (size_t) lineStride * (size_t) height - offset;
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}
