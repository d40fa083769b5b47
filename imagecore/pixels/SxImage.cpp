/*
 * Allocates, copies, edits and converts three kinds of reference-counted image: 32-bit colour
 * words, single grey bytes and float pixels. Their blocks come from two allocators that throw for
 * a refused size and return null for an empty one, and go back through sxFreePixels. Colour words
 * hold alpha in the low byte and colours not multiplied by it; reading a framework image divides
 * alpha out, and writing one multiplies it in and reverses the byte order. Large jobs are split
 * into bands of rows that write separate memory. The in-place conversions leave the framework's
 * form behind in the image's own block.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/ImageRGBAPixelData.h"
#include "imagecore/pixels/SxLargePages.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxRowOps.h"
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif
#include <cstdlib>
#include <cstring>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

//==============================================================================
bool sxImageSizeIsAllowed (juce::int64 width, juce::int64 height) noexcept
{
    if (width < 0 || height < 0)
        return false;
    // An empty image passes whatever its other side is, because it needs no memory; the allocators
    // answer it with null.
    if (width == 0 || height == 0)
        return true;
    // Each side is bounded before the multiplication, so the product is never formed from
    // arbitrary 64-bit values that could wrap round to a small, allowed number.
    if (width > sxMaxImagePixels || height > sxMaxImagePixels)
        return false;
    return width * height <= sxMaxImagePixels;
}

void sxAdviseLargePages (void* start, size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t largePage = (uintptr_t) 2 << 20;
    // Rounding both ends to 2 MiB borders loses less than 2 MiB at each end, so a block of at
    // least 4 MiB is sure to contain one whole large page wherever it starts. Smaller blocks are
    // left alone.
    if (start == nullptr || bytes < 2 * largePage)
        return;
    // The start is rounded up and the end down, so the advice covers nothing outside the block. A
    // block of 5 MiB starting at address 3 MiB is advised from 4 MiB to 8 MiB.
    const uintptr_t from = ((uintptr_t) start + largePage - 1) & ~(largePage - 1);
    const uintptr_t to = ((uintptr_t) start + bytes) & ~(largePage - 1);
    if (to > from)
        madvise ((void*) from, to - from, MADV_HUGEPAGE); // a hint: a refusal changes nothing
#else
    juce::ignoreUnused (start, bytes);
#endif
}

void* sxAllocatePixels (juce::int64 width, juce::int64 height, size_t bytesPerPixel)
{
    // Negative sizes are refused here too, before the casts below could turn them into huge
    // unsigned counts.
    if (! sxImageSizeIsAllowed (width, height))
        throw std::bad_alloc();
    const size_t count = (size_t) width * (size_t) height;
    // Null therefore means an empty image and not a failure, which is reported by throwing. Code
    // that touches the pixels has to allow for null or loop over a count of zero.
    if (count == 0)
        return nullptr;
    const size_t bytes = count * bytesPerPixel;
    // calloc: large arrays arrive as fresh zero pages without a separate clearing pass (glibc
    // clears only what the heap had used before), so pages no one writes stay unmapped; clearing
    // them here after advising large pages would raise a full-size run's peak by such blocks.
    void* p = std::calloc (count, bytesPerPixel);
    if (p == nullptr)
        throw std::bad_alloc();
    sxAdviseLargePages (p, bytes);
    return p;
}

// As sxAllocatePixels, but the contents are indeterminate: the caller has to write each pixel
// before anything reads it. It suits images that are overwritten whole straight away, such as
// copies.
void* sxAllocateUninitialisedPixels (juce::int64 width, juce::int64 height, size_t bytesPerPixel)
{
    if (! sxImageSizeIsAllowed (width, height))
        throw std::bad_alloc();
    const size_t count = (size_t) width * (size_t) height;
    if (count == 0)
        return nullptr;
    void* p = std::malloc (count * bytesPerPixel);
    if (p == nullptr)
        throw std::bad_alloc();
    sxAdviseLargePages (p, count * bytesPerPixel);
    return p;
}

void sxFreePixels (void* pixels) noexcept
{
    // Matches both calloc and malloc above and accepts the null of an empty image. A block
    // obtained in another way, such as with new[], must not come here.
    std::free (pixels);
}

void sxConfigurePixelAllocator() noexcept
{
#if defined(__GLIBC__)
    // A render allocates and frees several full-size buffers (5 MB for a 1301 x 975 working
    // image, up to 11 MB for a decoded paper). By default glibc serves such blocks with fresh
    // mappings or trims them off the heap when freed, so every render pays page faults and the
    // kernel's page clearing again. Serving blocks up to 32 MB (the largest fixed threshold
    // glibc accepts) from the heap and keeping up to 32 MB of freed top of heap lets the next
    // render reuse the same memory. Larger blocks (full-size photographs) are still mapped and
    // returned at once. The peak of a run of same-size renders does not change; a full-size
    // render after previews peaks about 11 MB higher (preview blocks kept in the heap).
    //
    // A trim still returns all of the freed top: keeping some of it (M_TOP_PAD) would spare a
    // step whose temporaries add up to a little more than the threshold its page faults, but the
    // kept pages stay resident under the next full-size picture, which raises the peak of a 24 MP
    // run by up to the pad. Such a step takes its scratch blocks uncleared instead
    // (sxAllocateUninitialisedPixels), advised to take large pages before their first write, so a
    // fresh one costs a few dozen faults.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Setting these values by hand also switches off glibc's own adjustment of the mapping
    // threshold, so both stay where they are put.
    mallopt (M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

//==============================================================================
SxSmartPtr::~SxSmartPtr() = default;

// Relaxed order is enough here: whoever adds a reference already holds one, so the object cannot
// go away meanwhile and no other data is published by the count.
void SxSmartPtr::incReferenceCount() noexcept
{
    referenceCount.fetch_add (1, std::memory_order_relaxed);
}

void SxSmartPtr::decReferenceCount()
{
    // fetch_sub returns the count before the subtraction, so 1 means that the last reference has
    // just gone. The acquire-release order makes other threads' earlier writes to the object
    // visible before it is deleted. The object must live on the heap, and a caller must not touch
    // it after giving up its reference.
    if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        delete this;
}

//==============================================================================
namespace
{
// The process-wide image counter; the first image is named "1".
std::atomic<int> imageCounter { 1 };

// The arguments are not masked, so each has to be within 0..255 or it spills into the next
// channel. Alpha 255, red 1, green 2, blue 3 gives 0x030201ff, which lies in memory as A, R, G, B
// on a little-endian processor.
inline juce::uint32 packArgb (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b) noexcept
{
    return a | (r << 8) | (g << 16) | (b << 24);
}
inline juce::uint32 wordAlpha (juce::uint32 w) noexcept
{
    return w & 0xffu;
}
inline juce::uint32 wordRed (juce::uint32 w) noexcept
{
    return (w >> 8) & 0xffu;
}
inline juce::uint32 wordGreen (juce::uint32 w) noexcept
{
    return (w >> 16) & 0xffu;
}
inline juce::uint32 wordBlue (juce::uint32 w) noexcept
{
    return w >> 24;
}

// Widens before multiplying, so the product is not formed in int. It gives 0 for an empty image,
// which lets the loops below run without a separate test for null pixels.
size_t pixelCount (int width, int height) noexcept
{
    return (width > 0 && height > 0) ? (size_t) width * (size_t) height : 0;
}

// The grey of each colour pixel, (red + green + blue) / 3, a band of rows on each thread.
void greysOf (const SxImageRgbaBytes& source, SxImageAlphaByte& greys) noexcept
{
    // greys must already be at least as large as source. Each band writes only its own rows, so
    // the threads need no lock.
    sxparallel::forRowBands (source.height, source.width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow; ++y)
                                     sxrows::greysOf (source.getLinePointer (y), greys.getLinePointer (y),
                                                      source.width);
                             });
}
} // namespace

void SxImageRgbaBytes::takeNextName()
{
    // fetch_add hands constructors that run at the same time different numbers. The name matters
    // beyond display: the destructor derives the name of the swap file from it.
    name = juce::String (imageCounter.fetch_add (1, std::memory_order_relaxed));
}

void SxImageRgbaBytes::allocateZeroed (int w, int h)
{
    // The allocation comes first, so when it throws, the size and ownership fields still describe
    // the old state. A block already held is not freed here; the constructors call this while
    // there is none.
    pixels = static_cast<juce::uint32*> (sxAllocatePixels (w, h, sizeof (juce::uint32)));
    width = w;
    height = h;
    ownsPixels = true;
}

void SxImageRgbaBytes::allocateUninitialised (int w, int h)
{
    pixels = static_cast<juce::uint32*> (sxAllocateUninitialisedPixels (w, h, sizeof (juce::uint32)));
    width = w;
    height = h;
    ownsPixels = true;
}

SxImageRgbaBytes::SxImageRgbaBytes()
{
    takeNextName();
}

SxImageRgbaBytes::SxImageRgbaBytes (int w, int h)
{
    takeNextName();
    allocateZeroed (w, h);
}

// Wraps memory that belongs to the caller. It must hold w * h words without gaps between rows and
// outlive this image, since the destructor leaves it alone.
SxImageRgbaBytes::SxImageRgbaBytes (int w, int h, juce::uint32* foreignPixels)
    : pixels (foreignPixels)
    , width (w)
    , height (h)
    , ownsPixels (false)
{
    takeNextName();
}

SxImageRgbaBytes::SxImageRgbaBytes (const juce::Image& image)
{
    takeNextName();
    // Zeroed and not merely allocated, because convertFrom leaves the pixels untouched for an
    // invalid image or an unknown format.
    allocateZeroed (image.getWidth(), image.getHeight());
    convertFrom (image);
}

SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes& source)
    : SxSmartPtr()
{
    takeNextName();
    // Same size, so copyFrom copies the whole block: clearing first would be wasted.
    allocateUninitialised (source.width, source.height);
    copyFrom (source);
}

// The pointer form needs a source that is not null. It copies the block in one go on the calling
// thread, whereas the reference form goes through copyFrom and its row bands.
SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes* source)
{
    takeNextName();
    allocateUninitialised (source->width, source->height);
    if (pixels != nullptr)
        std::memcpy (pixels, source->pixels, pixelCount (width, height) * 4);
}

SxImageRgbaBytes::~SxImageRgbaBytes()
{
    if (ownsPixels)
        sxFreePixels (pixels);
    pixels = nullptr;

    // The swap file is found by the image's name, so changing the name while hasSwapFile is set
    // would leave the file behind.
    if (hasSwapFile && name.isNotEmpty())
        GenericAppServices::getInstance().getApplicationDataFolder().getChildFile (name + ".tmp").deleteFile();
}

bool SxImageRgbaBytes::swapPixels (SxImageRgbaBytes& other) noexcept
{
    // The sizes are not exchanged, so they have to agree beforehand. On false neither image has
    // changed.
    if (other.width != width || other.height != height)
        return false;
    // Ownership travels with the block, so foreign memory is still not freed after the swap. Names
    // stay where they are, and a row pointer fetched earlier now points into the other image.
    std::swap (pixels, other.pixels);
    std::swap (ownsPixels, other.ownsPixels);
    return true;
}

bool SxImageRgbaBytes::isOpaque() const
{
    // Shared by the bands: the first one to find a pixel that is not opaque clears it, and the
    // others stop at their next row. Relaxed order will do because the flag guards no other data.
    // An image without pixels counts as opaque.
    std::atomic<bool> opaque { true };
    sxparallel::forRowBands (height, width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (int y = firstRow; y < endRow && opaque.load (std::memory_order_relaxed); ++y)
                                 {
                                     const juce::uint32* row = getLinePointer (y);
                                     // The rows are combined with AND, so the low byte stays 0xff
                                     // only if each alpha in the row is 255. A single alpha of 254
                                     // leaves 0xfe there.
                                     juce::uint32 all = 0xffu;
                                     int x = 0;
#if defined(__SSE2__)
                                     // Four words a step: the scan reads the whole picture
                                     // before every full-size render.
                                     __m128i words = _mm_set1_epi32 (-1);
                                     for (; x + 4 <= width; x += 4)
                                         words = _mm_and_si128 (words, _mm_loadu_si128 ((const __m128i*) (row + x)));
                                     // Folds the four words into one: 0x4e swaps the two halves
                                     // and 0xb1 the neighbours within each half, so the lowest
                                     // word ends up as the AND of all four.
                                     words = _mm_and_si128 (words, _mm_shuffle_epi32 (words, 0x4e));
                                     words = _mm_and_si128 (words, _mm_shuffle_epi32 (words, 0xb1));
                                     all &= (juce::uint32) _mm_cvtsi128_si32 (words);
#endif
                                     for (; x < width; ++x)
                                         all &= row[x];
                                     if ((all & 0xffu) != 0xffu)
                                         opaque.store (false, std::memory_order_relaxed);
                                 }
                             });
    return opaque.load();
}

SxImageRgbaBytes* SxImageRgbaBytes::create (int w, int h)
{
    return sxMakeImageOrNull (w, h, [&] { return new SxImageRgbaBytes (w, h); });
}

SxImageRgbaBytes* SxImageRgbaBytes::createUninitialised (int w, int h)
{
    return sxMakeImageOrNull (w, h,
                              [&]
                              {
                                  // The unique_ptr deletes the still empty image if the allocation
                                  // below throws; release then passes it on as a raw pointer. The
                                  // size is set only once the block exists.
                                  auto image = std::make_unique<SxImageRgbaBytes>();
                                  image->pixels = static_cast<juce::uint32*> (
                                      sxAllocateUninitialisedPixels (w, h, sizeof (juce::uint32)));
                                  image->width = w;
                                  image->height = h;
                                  image->ownsPixels = true;
                                  return image.release();
                              });
}

SxImageRgbaBytes* SxImageRgbaBytes::createFromJuceImage (const juce::Image& image)
{
    return sxMakeImageOrNull (image.getWidth(), image.getHeight(), [&] { return new SxImageRgbaBytes (image); });
}

void SxImageRgbaBytes::convertFrom (const juce::Image& image)
{
    // The loops below run over this image's size and not the framework image's, so the caller has
    // to have allocated the block to match, as the constructor does.
    if (! image.isValid() || pixels == nullptr)
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto format = bitmap.pixelFormat;
    // The single pass is right only when a line takes exactly width * 4 bytes; with padding at the
    // line ends it would read the padding as pixels and shift the later rows.
    if (format == juce::Image::ARGB && bitmap.pixelStride == 4 && bitmap.lineStride == width * 4)
    {
        // Rows without padding: one pass over the whole block.
        sxpixels::unpremultiplyFromFramework (reinterpret_cast<const juce::uint32*> (bitmap.data), pixels,
                                              (size_t) width * (size_t) height);
        return;
    }
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* src = bitmap.getLinePointer (y);
        juce::uint32* dst = getLinePointer (y);
        if (format == juce::Image::ARGB)
        {
            if (bitmap.pixelStride == 4)
            {
                sxpixels::unpremultiplyFromFramework (reinterpret_cast<const juce::uint32*> (src), dst, (size_t) width);
            }
            else
            {
                // With another pixel stride a pixel need not lie on a four-byte boundary, so its
                // word is copied out with memcpy rather than read through a cast pointer.
                for (int x = 0; x < width; ++x, src += bitmap.pixelStride)
                {
                    juce::uint32 w;
                    std::memcpy (&w, src, 4);
                    sxpixels::unpremultiplyFromFramework (&w, dst + x, 1);
                }
            }
        }
        else if (format == juce::Image::RGB)
        {
            // The framework stores these pixels as blue, green, red, hence the falling indices.
            // There is no alpha to divide out, and 255 makes the result opaque.
            for (int x = 0; x < width; ++x, src += bitmap.pixelStride)
                dst[x] = packArgb (255, src[2], src[1], src[0]);
        }
        else if (format == juce::Image::SingleChannel)
        {
            // The one channel becomes an opaque grey and not an alpha value: a byte of 80 turns
            // into alpha 255 with red, green and blue 80.
            for (int x = 0; x < width; ++x, src += bitmap.pixelStride)
                dst[x] = packArgb (255, src[0], src[0], src[0]);
        }
        else
        {
            return; // unknown formats stay transparent black
        }
    }
}

//==============================================================================
bool SxImageRgbaBytes::hasSamePixels (const SxImageRgbaBytes& other) const noexcept
{
    if (width != other.width || height != other.height)
        return false;
    const size_t n = pixelCount (width, height);
    // Keeps the null pointers of empty images away from memcmp. The comparison covers whole words,
    // so two transparent pixels with different hidden colours count as different.
    if (n == 0)
        return true;
    return std::memcmp (pixels, other.pixels, n * 4) == 0;
}

// Treats the pixel as a vector (red - blue, green - alpha) and returns its direction in radians,
// -pi to pi. Red 200, blue 100, green 200 and alpha 100 give (100, 100) and so pi / 4, about
// 0.785.
float SxImageRgbaBytes::getChannelAngle (float x, float y) const noexcept
{
    const juce::uint32 w = getPixel ((int) x, (int) y);
    float dx = (float) wordRed (w) - (float) wordBlue (w);
    float dy = (float) wordGreen (w) - (float) wordAlpha (w);
    const float length = std::sqrt (dx * dx + dy * dy);
    // A zero vector has no direction; atan2 (0, 0) answers 0 rather than dividing by zero.
    if (length > 0.0f)
    {
        dx /= length;
        dy /= length;
    }
    return std::atan2 (dy, dx);
}

//==============================================================================
SxImageRgbaBytes* SxImageRgbaBytes::clone() const
{
    return new SxImageRgbaBytes (*this);
}

// With equal sizes the whole block is copied. Otherwise the source goes to the top left corner and
// pixels beyond it keep their values; the loops follow the source's size, so this image must be at
// least as wide and as high.
void SxImageRgbaBytes::copyFrom (const SxImageRgbaBytes& source) noexcept
{
    if (&source == this)
        return;
    if (width == source.width && height == source.height)
    {
        if (pixelCount (width, height) == 0)
            return;
        // A full-size copy goes by bands on threads: a fresh block takes its first writes (and
        // the kernel's page clearing) on several cores.
        const size_t rowBytes = (size_t) width * 4;
        // Rows follow one another without gaps, so a band can be copied as one block starting at
        // its first row.
        sxparallel::forRowBands (height, width,
                                 [&] (int firstRow, int endRow)
                                 {
                                     std::memcpy (getLinePointer (firstRow), source.getLinePointer (firstRow),
                                                  (size_t) (endRow - firstRow) * rowBytes);
                                 });
        return;
    }
    for (int y = 0; y < source.height; ++y)
    {
        const juce::uint32* src = source.getLinePointer (y);
        juce::uint32* dst = getLinePointer (y);
        for (int x = 0; x < source.width; ++x)
            dst[x] = src[x];
    }
}

void SxImageRgbaBytes::copyFromAlpha (const SxImageAlphaByte& grey) noexcept
{
    // Only the area common to both images is written, as opaque grey; pixels of this image outside
    // it stay as they were.
    const int w = std::min (width, grey.width);
    const int h = std::min (height, grey.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* src = grey.getLinePointer (y);
        juce::uint32* dst = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            dst[x] = packArgb (255, src[x], src[x], src[x]);
    }
}

namespace
{
// Turns a channel number into its bit position in a colour word: 0 alpha, 1 red, 2 green. Any
// other number, negative ones included, selects blue.
inline int channelShift (int channel) noexcept
{
    switch (channel)
    {
    case 0:
        return 0;
    case 1:
        return 8;
    case 2:
        return 16;
    default:
        return 24;
    }
}
} // namespace

void SxImageRgbaBytes::copyChannelTo (SxImageAlphaByte& out, int channel) const noexcept
{
    // One running index serves both images, so out needs at least as many pixels as this image,
    // and the same width for the rows to line up.
    const int shift = channelShift (channel);
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
        out.pixels[i] = (juce::uint8) (pixels[i] >> shift);
}

void SxImageRgbaBytes::copyChannelFrom (const SxImageAlphaByte& in, int channel) noexcept
{
    const int shift = channelShift (channel);
    // Zero bits mark the channel to be replaced. For channel 1 the shift is 8 and keep is
    // 0xffff00ff, so red is cleared before the new byte is put in and the other three channels
    // survive.
    const juce::uint32 keep = ~(0xffu << shift);
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
        pixels[i] = (pixels[i] & keep) | ((juce::uint32) in.pixels[i] << shift);
}

//==============================================================================
void SxImageRgbaBytes::clear() noexcept
{
    const size_t n = pixelCount (width, height);
    std::fill (pixels, pixels + n, 0u);
}

void SxImageRgbaBytes::clearBox (const FloatBox& box) noexcept
{
    // Both edges of the box belong to it: left 2 and right 4 clear three columns. Nothing is
    // clipped here, so the box has to lie within the image.
    for (int y = (int) box.top; (float) y <= box.bottom; ++y)
    {
        juce::uint32* row = getLinePointer (y);
        for (int x = (int) box.left; (float) x <= box.right; ++x)
            row[x] = 0;
    }
}

// colour is in this class's own word order with alpha lowest, so opaque red is 0x0000ffff and not
// the framework's 0xffff0000.
void SxImageRgbaBytes::fill (juce::uint32 colour) noexcept
{
    const size_t n = pixelCount (width, height);
    std::fill (pixels, pixels + n, colour);
}

void SxImageRgbaBytes::invertColours() noexcept
{
    const size_t n = pixelCount (width, height);
    // XOR with ones turns a colour byte c into 255 - c, while the zeros over the low byte keep
    // alpha. A second call restores the image.
    for (size_t i = 0; i < n; ++i)
        pixels[i] ^= 0xffffff00u;
}

void SxImageRgbaBytes::premultiplyAlpha() noexcept
{
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
    {
        const juce::uint32 w = pixels[i];
        // The products are truncated, so detail is lost for good: red 200 at alpha 128 becomes
        // 100, and unpremultiplyAlpha brings it back as 100 * 255 / 128 = 199. Alpha 255 gives a
        // factor of exactly 1. Calling this twice multiplies twice, as nothing records the state
        // of the image.
        const float f = (float) wordAlpha (w) / 255.0f;
        pixels[i] = packArgb (wordAlpha (w), (juce::uint32) (int) ((float) wordRed (w) * f),
                              (juce::uint32) (int) ((float) wordGreen (w) * f),
                              (juce::uint32) (int) ((float) wordBlue (w) * f));
    }
}

void SxImageRgbaBytes::unpremultiplyAlpha() noexcept
{
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
    {
        const juce::uint32 w = pixels[i];
        const juce::uint32 a = wordAlpha (w);
        // Avoids dividing by zero; a fully transparent pixel has no colour to recover and becomes
        // 0.
        if (a == 0)
        {
            pixels[i] = 0;
            continue;
        }
        // The limit matters for words that were not properly premultiplied: a colour of 200 with
        // alpha 100 works out at 510, which would spill into the neighbouring channel.
        pixels[i] = packArgb (a, std::min (255u, wordRed (w) * 255 / a), std::min (255u, wordGreen (w) * 255 / a),
                              std::min (255u, wordBlue (w) * 255 / a));
    }
}

// Rotates each word by eight bits, from 0xBBGGRRAA to 0xAABBGGRR. Methods here that look for alpha
// in the low byte misread the image until moveAlphaFirst turns it back, and a second call rotates
// further instead of doing nothing.
void SxImageRgbaBytes::moveAlphaLast() noexcept
{
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
        pixels[i] = (pixels[i] << 24) | (pixels[i] >> 8);
}

void SxImageRgbaBytes::moveAlphaFirst() noexcept
{
    const size_t n = pixelCount (width, height);
    for (size_t i = 0; i < n; ++i)
        pixels[i] = (pixels[i] << 8) | (pixels[i] >> 24);
}

void SxImageRgbaBytes::flip (bool horizontally) noexcept
{
    if (horizontally)
    {
        for (int y = 0; y < height; ++y)
        {
            juce::uint32* row = getLinePointer (y);
            // Stops at half the width, since going on would swap the pairs back. With width 5 the
            // columns 0 and 4, then 1 and 3 change places, and column 2 stays.
            for (int x = 0; x < width / 2; ++x)
                std::swap (row[x], row[width - 1 - x]);
        }
    }
    else
    {
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges (getLinePointer (y), getLinePointer (y) + width, getLinePointer (height - 1 - y));
    }
}

FloatBox SxImageRgbaBytes::getBoundsAboveThreshold (juce::uint8 threshold) const noexcept
{
    // Starts inside out, with left and top at the size and right and bottom at 0, so the first hit
    // sets all four edges. The edges are inclusive: one hit at (3, 4) gives 3, 4, 3, 4. If nothing
    // exceeds the threshold the box stays inside out, and in a non-empty image left > right tells
    // the caller so.
    FloatBox box ((float) width, (float) height, 0.0f, 0.0f);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint32* row = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            if (wordAlpha (row[x]) > threshold)
            {
                box.left = std::min (box.left, (float) x);
                box.right = std::max (box.right, (float) x);
                box.top = std::min (box.top, (float) y);
                box.bottom = std::max (box.bottom, (float) y);
            }
        }
    }
    return box;
}

//==============================================================================
juce::Image SxImageRgbaBytes::toJuceImage()
{
    return juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelData (this)));
}

// Rewrites this image's own pixels as premultiplied framework words and then wraps them.
// Afterwards this class's colour methods would misread the block, and a second call would convert
// it again, so it belongs at the end of an image's use.
juce::Image SxImageRgbaBytes::convertToJuceImageInPlace()
{
    if (pixelCount (width, height) > 0)
        sxparallel::forRowBands (height, width,
                                 [this] (int firstRow, int endRow)
                                 {
                                     auto* row = pixels + (size_t) firstRow * (size_t) width;
                                     sxpixels::premultiplyToFramework (row, row,
                                                                       (size_t) (endRow - firstRow) * (size_t) width);
                                 });
    return juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (this)));
}

juce::Image SxImageRgbaBytes::flattenIntoJuceImageInPlace (juce::uint32 colour)
{
    // Both steps on each row while it is in the cache.
    if (pixelCount (width, height) > 0)
        sxparallel::forRowBands (height, width,
                                 [&] (int firstRow, int endRow)
                                 {
                                     for (int y = firstRow; y < endRow; ++y)
                                     {
                                         juce::uint32* row = getLinePointer (y);
                                         // The order matters: the flattening expects this class's
                                         // word layout, which the conversion on the next line
                                         // replaces. As with convertToJuceImageInPlace, the
                                         // original pixels are gone afterwards.
                                         sxrows::flattenOntoColour (row, width, colour);
                                         sxpixels::premultiplyToFramework (row, row, (size_t) width);
                                     }
                                 });
    return juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (this)));
}

namespace
{
#if defined(__SSE2__)
// Eight pixels' A, R, G, B lanes times their alpha (the alpha lane times 256), then B, G, R, A.
TW_ROWS_AVX512 inline __m512i premultiplyEightAvx512 (__m512i lanes) noexcept
{
    // One mask bit per 16-bit lane: bits 0, 4, 8 and so on are the alpha lanes. The two shuffles
    // copy each pixel's alpha over its four lanes, and the blend then puts 256 into the alpha lane
    // itself.
    const __mmask32 alphaLanes = 0x11111111u;
    const __m512i alpha = _mm512_mask_blend_epi16 (
        alphaLanes, _mm512_shufflehi_epi16 (_mm512_shufflelo_epi16 (lanes, 0x00), 0x00), _mm512_set1_epi16 (256));
    // The sums fit an unsigned 16-bit lane: the largest is 255 * 256 + 127 = 65407. In the alpha
    // lane (a * 256 + 127) >> 8 gives a back; a colour of 200 at alpha 128 gives 25727 >> 8 = 100.
    const __m512i product =
        _mm512_srli_epi16 (_mm512_add_epi16 (_mm512_mullo_epi16 (lanes, alpha), _mm512_set1_epi16 (127)), 8);
    // 0x1b reverses the four lanes of each pixel, which turns A, R, G, B into B, G, R, A.
    return _mm512_shufflehi_epi16 (_mm512_shufflelo_epi16 (product, 0x1b), 0x1b);
}

// The same sums sixteen pixels at a time.
TW_ROWS_AVX512 int premultiplyForFrameworkAvx512 (const juce::uint32* src, juce::uint8* dst, int firstX,
                                                  int lastX) noexcept
{
    const __m512i zero = _mm512_setzero_si512();
    int x = firstX;
    // lastX is inclusive, hence the 15. For pixels 0..20 one step handles 0..15 and the function
    // returns 16 as the first pixel still to do.
    for (; x + 15 <= lastX; x += 16)
    {
        const __m512i px = _mm512_loadu_si512 (src + x);
        // Unpacking and packing both work within 128-bit lanes, so the split into low and high
        // halves is undone exactly and the pixels keep their order without a further permutation.
        _mm512_storeu_si512 (dst + (size_t) x * 4,
                             _mm512_packus_epi16 (premultiplyEightAvx512 (_mm512_unpacklo_epi8 (px, zero)),
                                                  premultiplyEightAvx512 (_mm512_unpackhi_epi8 (px, zero))));
    }
    return x;
}

// The same bytes for a framework image without alpha: each pixel's three colour bytes, sixteen
// pixels (48 bytes) a step.
TW_ROWS_AVX512 int premultiplyForFrameworkRgbAvx512 (const juce::uint32* src, juce::uint8* dst, int firstX,
                                                     int lastX) noexcept
{
    const __m512i zero = _mm512_setzero_si512();
    // In each 128-bit lane, the colour bytes of its four pixels first; then the lanes' twelve
    // bytes side by side.
    const __m512i colours =
        _mm512_maskz_broadcast_i32x4 (0xffff, _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    // After the byte shuffle each lane holds three useful words and a zero one. This order draws
    // the twelve useful words together at the front and sends the zero words 3, 7, 11 and 15 to
    // the end.
    const __m512i together = _mm512_setr_epi32 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    int x = firstX;
    for (; x + 15 <= lastX; x += 16)
    {
        const __m512i px = _mm512_loadu_si512 (src + x);
        const __m512i words = _mm512_packus_epi16 (premultiplyEightAvx512 (_mm512_unpacklo_epi8 (px, zero)),
                                                   premultiplyEightAvx512 (_mm512_unpackhi_epi8 (px, zero)));
        const __m512i packed = _mm512_maskz_permutexvar_epi32 (0xffff, together, _mm512_shuffle_epi8 (words, colours));
        // The mask stores only the first twelve words, 48 bytes, so the step does not write past
        // its sixteen three-byte pixels.
        _mm512_mask_storeu_epi32 (dst + (size_t) x * 3, 0x0fff, packed);
    }
    return x;
}
#endif

// Pixels firstX .. lastX of a row to premultiplied framework words, sixteen or four at a time,
// with the byte sums of the one-pixel loop ((c * a + 127) >> 8; the alpha lane is multiplied by
// 256 so that it comes through unchanged). Returns the first pixel left for that loop.
int premultiplyForFramework (const juce::uint32* src, juce::uint8* dst, int firstX, int lastX) noexcept
{
    // src and dst both point at pixel 0 of the row and not at firstX. Without SSE2 firstX comes
    // straight back, which leaves the whole span to the caller's loop.
    int x = firstX;
#if defined(__SSE2__)
    // The wide form takes whole sixteens and the loop below carries on from its x, so at most
    // three pixels remain in the end.
    if (sxrows::hasAvx512())
        x = premultiplyForFrameworkAvx512 (src, dst, x, lastX);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16 (127);
    // The arguments run from the highest lane down, so the -1 entries fall on lanes 4 and 0, where
    // the alphas of the two pixels sit.
    const __m128i alphaLanes = _mm_set_epi16 (0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i alphaFactor = _mm_and_si128 (_mm_set1_epi16 (256), alphaLanes);
    auto premultiplyTwo = [&] (__m128i lanes)
    {
        // lanes: A, R, G, B of two pixels; colours times their alpha, then B, G, R, A.
        __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (lanes, 0x00), 0x00);
        // Clears the alpha lanes of the factor and puts 256 there, so that alpha is not multiplied
        // by itself.
        alpha = _mm_or_si128 (_mm_andnot_si128 (alphaLanes, alpha), alphaFactor);
        const __m128i product = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (lanes, alpha), rounding), 8);
        return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (product, 0x1b), 0x1b);
    };
    for (; x + 3 <= lastX; x += 4)
    {
        const __m128i px = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + x));
        const __m128i out = _mm_packus_epi16 (premultiplyTwo (_mm_unpacklo_epi8 (px, zero)),
                                              premultiplyTwo (_mm_unpackhi_epi8 (px, zero)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dst + (size_t) x * 4), out);
    }
#else
    juce::ignoreUnused (src, dst, lastX);
#endif
    return x;
}
} // namespace

void SxImageRgbaBytes::copyToJuceImage (juce::Image& image, FloatBox& box, bool notify)
{
    // The box is the caller's own object and is changed here, so after the call it holds the
    // clipped area.
    box.clipTo (getClipBox());
    if (width > 0 && height > 0 && image.isValid())
    {
        // Opened for reading as well as writing because the box may cover only part of the image,
        // and the pixels around it have to keep their contents.
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
        if (bitmap.pixelFormat == juce::Image::ARGB || bitmap.pixelFormat == juce::Image::RGB)
        {
            // Writes stop at the framework image's edges as well as this image's.
            const int firstX = (int) box.left, firstY = (int) box.top;
            const int lastX = std::min ((int) box.right, image.getWidth() - 1);
            const int lastY = std::min ((int) box.bottom, image.getHeight() - 1);
            // Every new preview passes through here on the message thread: the rows are shared out.
            if (lastY >= firstY && lastX >= firstX)
                sxparallel::forRowBands (lastY - firstY + 1, lastX - firstX + 1,
                                         [&] (int bandFirst, int bandEnd)
                                         {
                                             // Bands are counted from 0 within the clipped area,
                                             // so firstY is added to get back to image rows.
                                             for (int y = firstY + bandFirst; y < firstY + bandEnd; ++y)
                                             {
                                                 const juce::uint32* src = getLinePointer (y);
                                                 juce::uint8* dst = bitmap.getLinePointer (y);
                                                 int x = firstX;
                                                 if (bitmap.pixelStride == 4)
                                                     x = premultiplyForFramework (src, dst, firstX, lastX);
                                                 else if (bitmap.pixelStride == 3)
                                                 {
#if defined(__SSE2__)
                                                     // Leaves fewer than sixteen pixels when it runs, so
                                                     // the loop over 64 pixels below then has nothing to
                                                     // do.
                                                     if (sxrows::hasAvx512())
                                                         x = premultiplyForFrameworkRgbAvx512 (src, dst, firstX, lastX);
#endif
                                                     // Whole words through the four-pixel form, then
                                                     // their alpha bytes dropped.
                                                     juce::uint8 words[64 * 4];
                                                     while (x + 63 <= lastX)
                                                     {
                                                         // A full 64 comes back only where the vector code is
                                                         // compiled in. Without it the call returns 0 and has
                                                         // written nothing, so the loop ends here and the
                                                         // one-pixel loop does the row.
                                                         if (premultiplyForFramework (src + x, words, 0, 63) != 64)
                                                             break;
                                                         juce::uint8* p = dst + (size_t) x * 3;
                                                         for (int i = 0; i < 64; ++i)
                                                             std::memcpy (p + i * 3, words + i * 4, 3);
                                                         x += 64;
                                                     }
                                                 }
                                                 // Finishes what the vector steps left over, or does
                                                 // the entire span when none ran. Its sums have to
                                                 // stay identical to theirs, or the last pixels of a
                                                 // row would differ from the rest.
                                                 for (; x <= lastX; ++x)
                                                 {
                                                     const juce::uint32 w = src[x];
                                                     const juce::uint32 a = wordAlpha (w);
                                                     juce::uint8* p = dst + (size_t) x * (size_t) bitmap.pixelStride;
                                                     // Alpha 0 gives 0 in every byte by the same sums.
                                                     p[0] = (juce::uint8) ((wordBlue (w) * a + 127) >> 8);
                                                     p[1] = (juce::uint8) ((wordGreen (w) * a + 127) >> 8);
                                                     p[2] = (juce::uint8) ((wordRed (w) * a + 127) >> 8);
                                                     if (bitmap.pixelStride == 4)
                                                         p[3] = (juce::uint8) a;
                                                 }
                                             }
                                         });
        }
    }
    // The bitmap access has gone out of scope by now, so listeners are told only after the writes
    // are finished. Without notify the caller has to see to any refresh itself.
    if (notify && image.isValid())
        if (auto* data = image.getPixelData())
            data->sendDataChangeMessage();
}

void SxImageRgbaBytes::copyFromJuceImage (const juce::Image& image, const FloatBox& area)
{
    // Only an image of this image's size can be read into it: the pixel array is not reallocated.
    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height || pixels == nullptr)
        return;
    // area is const, so a copy is clipped and the caller's box stays as it was.
    FloatBox box = area;
    box.clipTo (getClipBox());
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    // The other formats carry no four-byte colour and alpha word to convert, so for them this
    // image is left unchanged.
    if (bitmap.pixelFormat != juce::Image::ARGB)
        return;
    const int firstX = (int) box.left;
    // Finds the last whole column that does not exceed the right edge: with left 2 and right 4.5
    // it climbs from 1 to 4. If the right edge lies before firstX it stays at firstX - 1 and the
    // test below returns, so the count passed on later is at least 1.
    int lastX = firstX - 1;
    while ((float) (lastX + 1) <= box.right)
        ++lastX;
    if (lastX < firstX)
        return;
    for (int y = (int) box.top; (float) y <= box.bottom; ++y)
    {
        const juce::uint8* src = bitmap.getLinePointer (y);
        juce::uint32* dst = getLinePointer (y);
        if (bitmap.pixelStride == 4)
        {
            sxpixels::unpremultiplyFromFramework (reinterpret_cast<const juce::uint32*> (src) + firstX, dst + firstX,
                                                  (size_t) (lastX - firstX + 1));
            continue;
        }
        for (int x = firstX; x <= lastX; ++x)
        {
            juce::uint32 w;
            std::memcpy (&w, src + (size_t) x * (size_t) bitmap.pixelStride, 4);
            sxpixels::unpremultiplyFromFramework (&w, dst + x, 1);
        }
    }
}

//==============================================================================
void SxImageAlphaByte::allocateZeroed (int w, int h)
{
    pixels = static_cast<juce::uint8*> (sxAllocatePixels (w, h, 1));
    width = w;
    height = h;
}

void SxImageAlphaByte::allocateUninitialised (int w, int h)
{
    pixels = static_cast<juce::uint8*> (sxAllocateUninitialisedPixels (w, h, 1));
    width = w;
    height = h;
}

SxImageAlphaByte::SxImageAlphaByte (int w, int h)
{
    allocateZeroed (w, h);
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageRgbaBytes& source)
{
    // Every byte is written below.
    allocateUninitialised (source.width, source.height);
    greysOf (source, *this);
}

SxImageAlphaByte::SxImageAlphaByte (const juce::Image& image)
{
    // The zeros remain as the result when the image cannot be read or has another format.
    allocateZeroed (image.getWidth(), image.getHeight());
    if (! image.isValid() || pixels == nullptr)
        return;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto format = bitmap.pixelFormat;
    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return;
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* src = bitmap.getLinePointer (y);
        juce::uint8* dst = getLinePointer (y);
        for (int x = 0; x < width; ++x, src += bitmap.pixelStride)
        {
            // The framework's premultiplied bytes are averaged as they stand, so partly
            // transparent pixels come out darker: stored bytes 100, 50 and 30 give 60. The sum is
            // formed in int, so three bytes of 255 do not overflow. A single-channel byte is taken
            // over unchanged.
            if (format == juce::Image::ARGB)
                dst[x] = src[3] == 0 ? 0 : (juce::uint8) ((src[0] + src[1] + src[2]) / 3);
            else if (format == juce::Image::RGB)
                dst[x] = (juce::uint8) ((src[0] + src[1] + src[2]) / 3);
            else
                dst[x] = src[0];
        }
    }
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte& source)
    : SxSmartPtr()
{
    // Same size, so copyFrom copies the whole block.
    allocateUninitialised (source.width, source.height);
    copyFrom (source);
}

SxImageAlphaByte::~SxImageAlphaByte()
{
    // Unlike the colour classes, this one has no ownership flag: the block is freed in any case,
    // so pixels must come from the allocators above and never from foreign memory.
    sxFreePixels (pixels);
}

SxImageAlphaByte* SxImageAlphaByte::create (int w, int h)
{
    return sxMakeImageOrNull (w, h, [&] { return new SxImageAlphaByte (w, h); });
}

SxImageAlphaByte* SxImageAlphaByte::createUninitialised (int w, int h)
{
    return sxMakeImageOrNull (w, h,
                              [&]
                              {
                                  // As in the colour class, the unique_ptr cleans up if the
                                  // allocation throws.
                                  auto image = std::make_unique<SxImageAlphaByte>();
                                  image->pixels = static_cast<juce::uint8*> (sxAllocateUninitialisedPixels (w, h, 1));
                                  image->width = w;
                                  image->height = h;
                                  return image.release();
                              });
}

SxImageAlphaByte* SxImageAlphaByte::clone() const
{
    return new SxImageAlphaByte (*this);
}

void SxImageAlphaByte::copyFrom (const SxImageAlphaByte& source) noexcept
{
    if (&source == this)
        return;
    if (width == source.width && height == source.height)
    {
        const size_t n = pixelCount (width, height);
        if (n > 0)
            std::memcpy (pixels, source.pixels, n);
        return;
    }
    // A source of another size lands in the top left corner and must not be larger than this image
    // in either direction. The width test keeps memcpy away from the null rows of an empty source.
    for (int y = 0; y < source.height && source.width > 0; ++y)
        std::memcpy (getLinePointer (y), source.getLinePointer (y), (size_t) source.width);
}

void SxImageAlphaByte::copyGreyFrom (const SxImageRgbaBytes& source)
{
    // Allocate first, so that a failure leaves this image as it was. Every byte is written below.
    auto* fresh = static_cast<juce::uint8*> (sxAllocateUninitialisedPixels (source.width, source.height, 1));
    // Row pointers fetched before this call are dead from here on. The new size has to be in place
    // before greysOf runs, because it finds its rows through this image.
    sxFreePixels (pixels);
    pixels = fresh;
    width = source.width;
    height = source.height;
    greysOf (source, *this);
}

void SxImageAlphaByte::copyFromFloatPlane (const FloatPlane& plane) noexcept
{
    // Either way the loops cover the plane's own size, so the plane must not be larger than this
    // image; a smaller one fills the top left corner.
    const bool sameSize = plane.width == width && plane.height == height;
    const int w = sameSize ? width : plane.width;
    const int h = sameSize ? height : plane.height;
    for (int y = 0; y < h; ++y)
    {
        const float* src = plane.getLinePointer (y);
        juce::uint8* dst = getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // Values run from 0 to 1 and are truncated, not rounded: 0.5 becomes 127.5 and then
            // 127. Anything from 1 upwards gives 255.
            const float v = src[x] * 255.0f;
            // Clamp before converting: a float outside the int range must not reach the conversion.
            dst[x] = v >= 255.0f ? 255 : (v <= 0.0f ? 0 : (juce::uint8) (int) v);
        }
    }
}

juce::Image SxImageAlphaByte::toJuceImage() const
{
    // The result has its own pixels, so later changes to this image do not show in it.
    juce::Image image (juce::Image::ARGB, width, height, true);
    if (width <= 0 || height <= 0)
        return image;
    // Opaque grey: its premultiplied form is the grey itself, so the bytes are written directly.
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* src = getLinePointer (y);
        juce::uint8* dst = bitmap.getLinePointer (y);
        for (int x = 0; x < width; ++x, dst += bitmap.pixelStride)
        {
            dst[0] = dst[1] = dst[2] = src[x];
            dst[3] = 255;
        }
    }
    return image;
}

void SxImageAlphaByte::copyRegionToImage (juce::Image& image, const FloatBox& box) const
{
    // The loop below writes at least three bytes per pixel, which a single-channel image has no
    // room for.
    if (! image.isValid() || image.getFormat() == juce::Image::SingleChannel)
        return;
    // Both images bound the copy, so a box reaching past either never reads or writes outside.
    const int x0 = std::max ((int) box.left, 0), y0 = std::max ((int) box.top, 0);
    // The edges are inclusive, so the limits are the last valid column and row: a box reaching to
    // 50 on an image 10 wide stops at column 9.
    const int x1 = std::min ({ (int) box.right, width - 1, image.getWidth() - 1 });
    const int y1 = std::min ({ (int) box.bottom, height - 1, image.getHeight() - 1 });
    if (x0 > x1 || y0 > y1)
        return;
    // Opaque grey is its own premultiplied form.
    juce::Image::BitmapData bitmap (image, x0, y0, x1 - x0 + 1, y1 - y0 + 1, juce::Image::BitmapData::writeOnly);
    const bool hasAlpha = image.getFormat() == juce::Image::ARGB;
    for (int y = y0; y <= y1; ++y)
    {
        const juce::uint8* src = getLinePointer (y) + x0;
        // The bitmap covers just the clipped area, so its lines and pixels count from 0, while the
        // source is addressed in image coordinates.
        juce::uint8* dst = bitmap.getLinePointer (y - y0);
        for (int x = 0; x <= x1 - x0; ++x, dst += bitmap.pixelStride)
        {
            dst[0] = dst[1] = dst[2] = src[x];
            if (hasAlpha)
                dst[3] = 255;
        }
    }
}

// Works as the colour version does, but tests the grey byte itself. The comparison is strict, so
// threshold 255 finds nothing and the box stays inside out.
FloatBox SxImageAlphaByte::getBoundsAboveThreshold (juce::uint8 threshold) const noexcept
{
    FloatBox box ((float) width, (float) height, 0.0f, 0.0f);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* row = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            if (row[x] > threshold)
            {
                box.left = std::min (box.left, (float) x);
                box.right = std::max (box.right, (float) x);
                box.top = std::min (box.top, (float) y);
                box.bottom = std::max (box.bottom, (float) y);
            }
        }
    }
    return box;
}

// out needs room for width bytes and y has to be a valid row; neither is checked here.
void SxImageAlphaByte::getRow (juce::uint8* out, int y) const noexcept
{
    if (width > 0)
        std::memcpy (out, getLinePointer (y), (size_t) width);
}

void SxImageAlphaByte::setRow (const juce::uint8* in, int y) noexcept
{
    if (width > 0)
        std::memcpy (getLinePointer (y), in, (size_t) width);
}

//==============================================================================
void SxImageRgbaFloat::allocateZeroed (int w, int h)
{
    pixels = static_cast<Pixel*> (sxAllocatePixels (w, h, sizeof (Pixel)));
    width = w;
    height = h;
    ownsPixels = true;
}

SxImageRgbaFloat::SxImageRgbaFloat (int w, int h)
{
    allocateZeroed (w, h);
}

SxImageRgbaFloat::SxImageRgbaFloat (const SxImageRgbaFloat& source)
    : SxSmartPtr()
{
    // The sizes now agree, so copyFrom takes its whole-block path.
    allocateZeroed (source.width, source.height);
    copyFrom (source);
}

SxImageRgbaFloat::~SxImageRgbaFloat()
{
    if (ownsPixels)
        sxFreePixels (pixels);
}

SxImageRgbaFloat* SxImageRgbaFloat::create (int w, int h)
{
    return sxMakeImageOrNull (w, h, [&] { return new SxImageRgbaFloat (w, h); });
}

SxImageRgbaFloat* SxImageRgbaFloat::clone() const
{
    return new SxImageRgbaFloat (*this);
}

void SxImageRgbaFloat::copyFrom (const SxImageRgbaFloat& source) noexcept
{
    if (&source == this)
        return;
    if (width == source.width && height == source.height)
    {
        const size_t n = pixelCount (width, height);
        // The cast to void* states that a raw byte copy of the pixel structures is intended, and
        // the test keeps null blocks of empty images away from memcpy.
        if (n > 0)
            std::memcpy (static_cast<void*> (pixels), source.pixels, n * sizeof (Pixel));
        return;
    }
    // Copies to the top left corner for differing sizes; the source must fit inside this image.
    for (int y = 0; y < source.height; ++y)
        std::copy (source.getLinePointer (y), source.getLinePointer (y) + source.width, getLinePointer (y));
}

void SxImageRgbaFloat::clear() noexcept
{
    const size_t n = pixelCount (width, height);
    std::fill (pixels, pixels + n, Pixel {});
}

// Copies the box, edges included, so that its top left pixel lands on (destX, destY), fractions
// cut off. Columns 2..4 with destX 10 go to 10..12. There is no clipping: the box must lie within
// source and the target area within this image. Pixels go left to right and top down, so within
// one image an overlapping move to the right or downwards would read pixels already overwritten.
void SxImageRgbaFloat::copyRegionFrom (const SxImageRgbaFloat& source, const FloatBox& box, float destX,
                                       float destY) noexcept
{
    int dy = (int) destY;
    for (int y = (int) box.top; (float) y <= box.bottom; ++y, ++dy)
    {
        const Pixel* src = source.getLinePointer (y);
        Pixel* dst = getLinePointer (dy);
        int dx = (int) destX;
        for (int x = (int) box.left; (float) x <= box.right; ++x, ++dx)
            dst[dx] = src[x];
    }
}
