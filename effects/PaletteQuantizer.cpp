#include "effects/PaletteQuantizer.h"
#include "effects/PaletteNearest.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr double kGamma = 0.45455;
constexpr int kDefaultSpeed = 6;
constexpr int kSmallImageLimit = 500; // a side this long or longer learns from a shrunk copy
constexpr int kAnalysisSize = 250;
constexpr int kResampleNearest = 0;
constexpr int kResampleBilinear = 1;

thread_local QuantizerAbortStage abortStage = QuantizerAbortStage::none;
thread_local bool libraryRemapOnly = false;
thread_local int tailBlockRows = 0; // 0: blocks of about a megapixel

int abortProgress (float, void*)
{
    return 0; // asks the library to stop
}

// The library parallelises with OpenMP. The palette is learnt from something small (an analysis
// copy of at most 250 x 250 pixels), where on a busy machine its threads spin-wait for one another
// far longer than the work takes; it also sums per-thread partial averages there, so one thread
// makes the palette independent of the number of cores. Remapping a large picture is worth the
// threads the image steps use. The setting belongs to the calling thread only and is put back
// afterwards.
struct ScopedLibraryThreads
{
    explicit ScopedLibraryThreads (int threads) noexcept
        : previous (omp_get_max_threads())
    {
        omp_set_num_threads (std::max (1, threads));
    }
    ~ScopedLibraryThreads() { omp_set_num_threads (previous); }
    ScopedLibraryThreads (const ScopedLibraryThreads&) = delete;
    ScopedLibraryThreads& operator= (const ScopedLibraryThreads&) = delete;
    const int previous;
};

struct AttrDeleter
{
    void operator() (liq_attr* a) const noexcept { liq_attr_destroy (a); }
};
struct ImageDeleter
{
    void operator() (liq_image* i) const noexcept { liq_image_destroy (i); }
};
struct HistogramDeleter
{
    void operator() (liq_histogram* h) const noexcept { liq_histogram_destroy (h); }
};
struct ResultDeleter
{
    void operator() (liq_result* r) const noexcept { liq_result_destroy (r); }
};
using AttrPtr = std::unique_ptr<liq_attr, AttrDeleter>;
using LiqImagePtr = std::unique_ptr<liq_image, ImageDeleter>;
using HistogramPtr = std::unique_ptr<liq_histogram, HistogramDeleter>;
using ResultPtr = std::unique_ptr<liq_result, ResultDeleter>;

bool hasPixels (const SxImageRgbaBytes* image) noexcept
{
    return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}

size_t pixelCount (const SxImageRgbaBytes& image) noexcept
{
    return (size_t) image.width * (size_t) image.height;
}

// Pixel words hold alpha, red, green, blue in memory; the library reads red, green, blue, alpha.
// Rotating every word right by 8 bits turns one into the other.
void rotateToLibraryOrder (const uint32_t* in, void* out, size_t n) noexcept
{
    auto* bytesOut = static_cast<uint8_t*> (out);
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128i w = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytesOut + 4 * i),
                          _mm_or_si128 (_mm_srli_epi32 (w, 8), _mm_slli_epi32 (w, 24)));
    }
#endif
    for (; i < n; ++i)
    {
        const uint32_t w = (in[i] >> 8) | (in[i] << 24);
        std::memcpy (bytesOut + 4 * i, &w, 4);
    }
}

void rotateToLibraryOrder (SxImageRgbaBytes& image) noexcept
{
    rotateToLibraryOrder (image.pixels, image.pixels, pixelCount (image));
}

// Gives the library the rows of an image in its byte order as it asks for them (possibly from
// several of its threads at once, each for other rows). The image itself is only read, so it never
// holds anything but its own pixels while the library works.
void supplyRowInLibraryOrder (liq_color rowOut[], int row, int width, void* userInfo)
{
    const auto* image = static_cast<const SxImageRgbaBytes*> (userInfo);
    rotateToLibraryOrder (image->getLinePointer (row), rowOut, (size_t) width);
}

// The image the palette is learnt from: a clone, or a 250 x 250 resample once the image to remap
// (width x height) reaches 500 pixels on a side. Returned in the library's byte order.
std::unique_ptr<SxImageRgbaBytes> makeAnalysisCopy (const SxImageRgbaBytes& paletteSource, int width, int height,
                                                    int resampleType)
{
    std::unique_ptr<SxImageRgbaBytes> copy;
    if (width >= kSmallImageLimit || height >= kSmallImageLimit)
    {
        copy = std::make_unique<SxImageRgbaBytes> (kAnalysisSize, kAnalysisSize);
        copy->resampleFrom (paletteSource, paletteSource.getClipBox(), copy->getClipBox(), resampleType);
    }
    else
    {
        copy.reset (paletteSource.clone());
    }
    rotateToLibraryOrder (*copy);
    return copy;
}

// The library's settings shared by every call; stage is the test setting of the thread that asked.
AttrPtr makeAttributes (int speed, QuantizerAbortStage stage = abortStage)
{
    AttrPtr attr (liq_attr_create());
    if (attr == nullptr)
        return {};
    if (liq_set_speed (attr.get(), speed) != LIQ_OK ||
        liq_set_quality (attr.get(), 0, 100) != LIQ_OK // no quality limit: always a palette
        || liq_set_min_opacity (attr.get(), 255) != LIQ_OK)
        return {};
    liq_set_last_index_transparent (attr.get(), 0);
    if (stage == QuantizerAbortStage::palette)
        liq_attr_set_progress_callback (attr.get(), abortProgress, nullptr);
    return attr;
}

// Histogram of the analysis copy (which is consumed) and the palette the library computes from it.
ResultPtr learnPalette (liq_attr* attr, std::unique_ptr<SxImageRgbaBytes> analysis)
{
    HistogramPtr histogram (liq_histogram_create (attr));
    if (histogram == nullptr)
        return {};
    {
        LiqImagePtr image (liq_image_create_rgba (attr, analysis->pixels, analysis->width, analysis->height, kGamma));
        if (image == nullptr || liq_histogram_add_image (histogram.get(), attr, image.get()) != LIQ_OK)
            return {};
    }
    analysis.reset();

    liq_result* raw = nullptr;
    if (liq_histogram_quantize (histogram.get(), attr, &raw) != LIQ_OK || raw == nullptr)
    {
        if (raw != nullptr)
            liq_result_destroy (raw);
        return {};
    }
    return ResultPtr (raw);
}

// The palette as the library rounds it, entry by entry as red, green, blue, alpha; false when it
// has none or more than the nearest-colour search takes.
bool roundedPalette (liq_result* result, uint8_t (&entries)[palettenearest::longestPalette][4], int& count)
{
    const liq_palette* palette = liq_get_palette (result);
    if (palette == nullptr || palette->count == 0 || palette->count > (unsigned) palettenearest::longestPalette)
        return false;
    count = (int) palette->count;
    for (int i = 0; i < count; ++i)
    {
        const auto& c = palette->entries[i];
        entries[i][0] = c.r;
        entries[i][1] = c.g;
        entries[i][2] = c.b;
        entries[i][3] = c.a;
    }
    return true;
}

// A run of pixels of one row that the nearest-colour search left unsettled.
struct UnsettledRun
{
    int row, start, length;
};

// Runs longer than this have their whole row remapped by the library instead.
constexpr int longestAskedRun = 63;

// Asks the library about the unsettled runs, each as it would meet it in the row: a short run
// after the palette entry the pixel before it took (which leaves the library's search where it
// was), a long one with its whole row. Writes the library's indices into remapped.
// remapped holds the indices of the image's rows from firstRow on.
bool settleWithLibrary (liq_attr* attr, liq_result* result, const SxImageRgbaBytes& image,
                        const palettenearest::Searcher& searcher, std::vector<UnsettledRun>& runs, uint8_t* remapped,
                        int firstRow = 0)
{
    const size_t width = (size_t) image.width;
    std::vector<int> wholeRows;
    for (const auto& run : runs)
        if (run.length > longestAskedRun && (wholeRows.empty() || wholeRows.back() != run.row))
            wholeRows.push_back (run.row);
    std::sort (wholeRows.begin(), wholeRows.end());
    wholeRows.erase (std::unique (wholeRows.begin(), wholeRows.end()), wholeRows.end());
    runs.erase (std::remove_if (runs.begin(), runs.end(),
                                [&] (const UnsettledRun& run)
                                { return std::binary_search (wholeRows.begin(), wholeRows.end(), run.row); }),
                runs.end());

    const ScopedLibraryThreads oneThread (1);
    auto remapPixels = [&] (std::vector<uint32_t>& pixels, int w, int h, std::vector<uint8_t>& out)
    {
        rotateToLibraryOrder (pixels.data(), pixels.data(), pixels.size());
        out.resize (pixels.size());
        LiqImagePtr asked (liq_image_create_rgba (attr, pixels.data(), w, h, kGamma));
        return asked != nullptr && liq_write_remapped_image (result, asked.get(), out.data(), out.size()) == LIQ_OK;
    };

    if (! runs.empty())
    {
        int longest = 0;
        for (const auto& run : runs)
            longest = std::max (longest, run.length);
        const int w = longest + 1, h = (int) runs.size();
        std::vector<uint32_t> pixels ((size_t) w * (size_t) h);
        for (size_t k = 0; k < runs.size(); ++k)
        {
            const auto& run = runs[k];
            const size_t at = (size_t) run.row * width + (size_t) run.start;
            const size_t remappedAt = (size_t) (run.row - firstRow) * width + (size_t) run.start;
            // A row starts as if after entry 0.
            const int before = run.start > 0 ? remapped[remappedAt - 1] : 0;
            uint32_t* row = pixels.data() + k * (size_t) w;
            row[0] = searcher.entryPixel (before);
            std::memcpy (row + 1, image.pixels + at, (size_t) run.length * sizeof (uint32_t));
            std::fill (row + 1 + run.length, row + w, row[run.length]);
        }
        std::vector<uint8_t> out;
        if (! remapPixels (pixels, w, h, out))
            return false;
        for (size_t k = 0; k < runs.size(); ++k)
            std::memcpy (remapped + (size_t) (runs[k].row - firstRow) * width + (size_t) runs[k].start,
                         out.data() + k * (size_t) w + 1, (size_t) runs[k].length);
    }
    if (! wholeRows.empty())
    {
        std::vector<uint32_t> pixels (width * wholeRows.size());
        for (size_t k = 0; k < wholeRows.size(); ++k)
            std::memcpy (pixels.data() + k * width, image.getLinePointer (wholeRows[k]), width * sizeof (uint32_t));
        std::vector<uint8_t> out;
        if (! remapPixels (pixels, image.width, (int) wholeRows.size(), out))
            return false;
        for (size_t k = 0; k < wholeRows.size(); ++k)
            std::memcpy (remapped + (size_t) (wholeRows[k] - firstRow) * width, out.data() + k * width, width);
    }
    return true;
}

// The nearest-colour search of rows firstRow .. endRow - 1 into remapped (those rows' indices, a row
// of the image's width after another), on the threads; the runs it left unsettled are added to runs.
void searchRows (const palettenearest::Searcher& searcher, const SxImageRgbaBytes& image, int firstRow, int endRow,
                 uint8_t* remapped, std::vector<UnsettledRun>& runs)
{
    const size_t width = (size_t) image.width;
    std::mutex runsLock;
    sxparallel::forRowBands (endRow - firstRow, image.width,
                             [&] (int first, int end)
                             {
                                 std::vector<UnsettledRun> found;
                                 for (int y = firstRow + first; y < firstRow + end; ++y)
                                 {
                                     uint8_t* out = remapped + (size_t) (y - firstRow) * width;
                                     if (searcher.search (image.getLinePointer (y), out, width) == 0)
                                         continue;
                                     for (size_t x = 0; x < width;)
                                     {
                                         if (out[x] != palettenearest::unsettled)
                                         {
                                             ++x;
                                             continue;
                                         }
                                         const size_t start = x;
                                         while (x < width && out[x] == palettenearest::unsettled)
                                             ++x;
                                         found.push_back ({ y, (int) start, (int) (x - start) });
                                     }
                                 }
                                 const std::lock_guard<std::mutex> guard (runsLock);
                                 runs.insert (runs.end(), found.begin(), found.end());
                             });
}

// Every translucent pixel is left unsettled by the search, so the runs tell whether any is.
bool runsAreOpaque (const SxImageRgbaBytes& image, const std::vector<UnsettledRun>& runs)
{
    return std::all_of (runs.begin(), runs.end(),
                        [&] (const UnsettledRun& run)
                        {
                            const juce::uint32* p = image.getLinePointer (run.row) + run.start;
                            return std::all_of (p, p + run.length,
                                                [] (juce::uint32 pixel) { return (pixel & 0xFFu) == 0xFFu; });
                        });
}

// What the caller reads as the palette must be what was searched.
bool paletteIsStill (liq_result* result, const uint8_t (&entries)[palettenearest::longestPalette][4], int count)
{
    uint8_t after[palettenearest::longestPalette][4];
    int afterCount = 0;
    return roundedPalette (result, after, afterCount) && afterCount == count &&
           std::memcmp (after, entries, (size_t) count * 4) == 0;
}

// The undithered remap with a short palette, through the nearest-colour search (PaletteNearest.h):
// the library's indices, settled here for nearly every pixel and by the library for the rest.
// False when the palette does not allow it or the library failed; the caller then remaps through
// the library alone.
bool remapWithNearestSearch (liq_attr* attr, liq_result* result, const SxImageRgbaBytes& image, uint8_t* remapped,
                             bool* opaque = nullptr)
{
    uint8_t entries[palettenearest::longestPalette][4];
    int count = 0;
    palettenearest::Searcher searcher;
    if (! roundedPalette (result, entries, count) || ! searcher.prepare (entries, count))
        return false;

    std::vector<UnsettledRun> runs;
    searchRows (searcher, image, 0, image.height, remapped, runs);
    if (opaque != nullptr)
        *opaque = runsAreOpaque (image, runs);
    if (! runs.empty() && ! settleWithLibrary (attr, result, image, searcher, runs, remapped))
        return false;
    return paletteIsStill (result, entries, count);
}

// The colour of each index of the result's palette as a pixel word without its alpha byte.
bool colourWords (liq_result* result, uint32_t (&colours)[256], unsigned& colourCount)
{
    const liq_palette* libraryPalette = liq_get_palette (result);
    if (libraryPalette == nullptr || libraryPalette->count == 0 || libraryPalette->count > 256)
        return false;
    colourCount = libraryPalette->count;
    for (unsigned i = 0; i < libraryPalette->count; ++i)
    {
        const auto& c = libraryPalette->entries[i];
        colours[i] = ((uint32_t) c.r << 8) | ((uint32_t) c.g << 16) | ((uint32_t) c.b << 24);
    }
    return true;
}

// Each pixel's palette index with the result's palette, into remapped (the image's pixel count),
// and the colour of each index as a pixel word without its alpha byte; opaque, when given, tells
// whether every pixel of the image is.
bool remapToIndices (liq_attr* attr, liq_result* result, const SxImageRgbaBytes& image, bool dither, uint8_t* remapped,
                     uint32_t (&colours)[256], unsigned& colourCount, bool* opaque)
{
    if (liq_set_dithering_level (result, dither ? 1.0f : 0.0f) != LIQ_OK)
        return false;
    if (abortStage == QuantizerAbortStage::remap)
        liq_result_set_progress_callback (result, abortProgress, nullptr);

    const size_t n = pixelCount (image);
    const bool searchedHere = ! dither && ! libraryRemapOnly && abortStage != QuantizerAbortStage::remap &&
                              remapWithNearestSearch (attr, result, image, remapped, opaque);
    if (! searchedHere)
    {
        // Without dithering each pixel takes its nearest palette colour on its own (the search
        // starts afresh on every row), so the library may share the rows out: the indices are
        // the same on any number of threads. Dithering refines the palette from per-thread sums
        // and stays on one. The image is made after the thread count is set: the library sizes
        // its per-thread row buffers when it makes the image.
        const ScopedLibraryThreads threads (dither ? 1 : sxparallel::threadsForRows (image.height, image.width));
        LiqImagePtr target (liq_image_create_custom (
            attr, supplyRowInLibraryOrder, const_cast<SxImageRgbaBytes*> (&image), image.width, image.height, kGamma));
        if (target == nullptr || liq_write_remapped_image (result, target.get(), remapped, n) != LIQ_OK)
            return false;
        if (opaque != nullptr)
            *opaque = std::all_of (image.pixels, image.pixels + n,
                                   [] (juce::uint32 pixel) { return (pixel & 0xFFu) == 0xFFu; });
    }

    return colourWords (result, colours, colourCount);
}

// The palette's indices at the back of destination's own pixels, as medianFilterIndexedOverTail
// reads them (see PaletteLearning::remapIndicesIntoTail), through the nearest-colour search. The
// rows go from the bottom up a block at a time: a block's plane rows land at bytes from
// h (4 w - step) + y step, in rows of the picture at or below the block's own, which image (when
// it is destination) no longer needs. False, with nothing written, when the search cannot be used
// or image is not opaque; a failure once image has been written over throws.
bool remapToIndicesAtTail (liq_attr* attr, liq_result* result, const SxImageRgbaBytes& image,
                           SxImageRgbaBytes& destination, int planeRowStep,
                           const PaletteLearning::PlaneRowTaken& alsoTake, uint32_t (&colours)[256],
                           unsigned& colourCount)
{
    uint8_t entries[palettenearest::longestPalette][4];
    int count = 0;
    palettenearest::Searcher searcher;
    if (libraryRemapOnly || abortStage == QuantizerAbortStage::remap ||
        liq_set_dithering_level (result, 0.0f) != LIQ_OK || ! roundedPalette (result, entries, count) ||
        ! searcher.prepare (entries, count) || ! colourWords (result, colours, colourCount))
        return false;
    const bool overImage = destination.pixels == image.pixels;
    if (overImage && ! image.isOpaque())
        return false;

    const int width = image.width, height = image.height;
    const size_t w = (size_t) width, step = (size_t) planeRowStep, spare = step - w;
    uint8_t* const plane = reinterpret_cast<uint8_t*> (destination.pixels) + (4 * w - step) * (size_t) height;
    // Over the picture, blocks of about a megapixel: the search shares a block's rows out over
    // the threads only when the block is worth it, and the library settles a block's few pixels
    // in one call. Beside it the rows need no order: one block, searched straight into the plane
    // when its rows hold nothing else.
    const int blockRows = tailBlockRows > 0 ? tailBlockRows : overImage ? std::max (64, (1 << 20) / width) : height;
    const bool intoPlane = ! overImage && blockRows >= height && spare == 0;
    std::vector<uint8_t> block (intoPlane ? 0 : w * (size_t) blockRows), spares (spare * (size_t) blockRows);
    uint8_t* const searched = intoPlane ? plane : block.data();
    bool written = false;
    for (int end = height; end > 0; end -= blockRows)
    {
        const int first = std::max (0, end - blockRows);
        std::vector<UnsettledRun> runs;
        searchRows (searcher, image, first, end, searched, runs);
        const bool settled =
            runsAreOpaque (image, runs) &&
            (runs.empty() || settleWithLibrary (attr, result, image, searcher, runs, searched, first)) &&
            paletteIsStill (result, entries, count);
        if (! settled)
        {
            if (overImage && written)
                throw std::bad_alloc();
            return false;
        }
        if (alsoTake)
            sxparallel::forRowBands (end - first, width,
                                     [&] (int a, int b)
                                     {
                                         for (int y = first + a; y < first + b; ++y)
                                             alsoTake (y, image.getLinePointer (y),
                                                       spares.data() + (size_t) (y - first) * spare);
                                     });
        for (int y = first; y < end && ! intoPlane; ++y)
        {
            uint8_t* row = plane + (size_t) y * step;
            std::memcpy (row, block.data() + (size_t) (y - first) * w, w);
            if (spare > 0)
                std::memcpy (row + w, spares.data() + (size_t) (y - first) * spare, spare);
        }
        written = true;
    }
    return true;
}

// Remaps the image with the result's palette and writes it to destination (of the same size, or
// the image itself): every pixel keeps its alpha and takes its palette colour's red, green and
// blue. Nothing in the destination changes unless the library succeeded; indices, when given,
// receives the palette index of each pixel.
bool remapAndWriteBack (liq_attr* attr, liq_result* result, const SxImageRgbaBytes& image,
                        SxImageRgbaBytes& destination, bool dither, std::vector<uint32_t>& palette,
                        SxImageAlphaByte* indices)
{
    std::unique_ptr<uint8_t[]> remapped (new uint8_t[pixelCount (image)]);
    // Colour of each index as a pixel word without its alpha byte.
    uint32_t colours[256] = {};
    unsigned colourCount = 0;
    if (! remapToIndices (attr, result, image, dither, remapped.get(), colours, colourCount, nullptr))
        return false;
    palette.clear();
    palette.reserve (colourCount);
    for (unsigned i = 0; i < colourCount; ++i)
        palette.push_back (colours[i] | 0xFFu);

    // Each pixel keeps its own alpha (the low byte) and takes its palette colour.
    const auto* p = image.pixels;
    auto* q = destination.pixels;
    const uint8_t* index = remapped.get();
    const size_t width = (size_t) image.width;
    sxparallel::forRowBands (image.height, image.width,
                             [&] (int firstRow, int endRow)
                             {
                                 for (size_t i = firstRow * width; i < endRow * width; ++i)
                                     q[i] = (p[i] & 0xFFu) | colours[index[i]];
                             });

    if (indices != nullptr && indices->pixels != nullptr)
    {
        const int w = std::min (image.width, indices->width);
        const int h = std::min (image.height, indices->height);
        for (int y = 0; y < h; ++y)
            std::copy_n (remapped.get() + (size_t) y * image.width, w, indices->getLinePointer (y));
    }
    return true;
}

// The library's settings and the palette it learnt, or no result.
struct LearntPalette
{
    AttrPtr attr;
    ResultPtr result;
    // Given once learnt (see PaletteLearning::paletteNumber), and kept with it.
    uint64_t number = 0;
};

std::atomic<uint64_t> palettesLearnt { 0 };

// The palette of a picture of width x height, learnt from paletteSource; stage is the test setting
// of the thread that asked.
LearntPalette learnFromCopy (std::unique_ptr<SxImageRgbaBytes> analysis, int colours, QuantizerAbortStage stage)
{
    const ScopedLibraryThreads oneThread (1);
    LearntPalette learnt;
    learnt.attr = makeAttributes (kDefaultSpeed, stage);
    if (learnt.attr == nullptr || liq_set_max_colors (learnt.attr.get(), std::min (colours, 256)) != LIQ_OK)
        return {};
    learnt.result = learnPalette (learnt.attr.get(), std::move (analysis));
    if (learnt.result != nullptr && stage == QuantizerAbortStage::none)
        learnt.number = ++palettesLearnt;
    return learnt;
}

LearntPalette learnFor (const SxImageRgbaBytes& paletteSource, int width, int height, int colours,
                        QuantizerAbortStage stage)
{
    return learnFromCopy (makeAnalysisCopy (paletteSource, width, height, kResampleBilinear), colours, stage);
}

bool remapWithLearnt (LearntPalette& learnt, std::vector<uint32_t>& palette, const SxImageRgbaBytes& image,
                      SxImageRgbaBytes& destination, bool dither, SxImageAlphaByte* indices)
{
    const ScopedLibraryThreads oneThread (1);
    if (learnt.result == nullptr ||
        ! remapAndWriteBack (learnt.attr.get(), learnt.result.get(), image, destination, dither, palette, indices))
    {
        palette.clear();
        return false;
    }
    return true;
}

bool quantize (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool dither,
               const SxImageRgbaBytes* paletteSource, SxImageAlphaByte* indices)
{
    palette.clear();
    if (! hasPixels (image) || ! hasPixels (paletteSource))
        return false;
    auto learnt = learnFor (*paletteSource, image->width, image->height, colours, abortStage);
    return remapWithLearnt (learnt, palette, *image, *image, dither, indices);
}
} // namespace

bool quantizeColors (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool dither,
                     SxImageRgbaBytes* paletteSource)
{
    return quantize (palette, image, colours, dither, paletteSource != nullptr ? paletteSource : image, nullptr);
}

namespace
{
// What a palette is learnt from: the analysis copy's pixels and the count of colours asked for
// (every other setting of the library is the same for every palette a look learns).
struct PaletteKey
{
    int width = 0, height = 0, colours = 0;
    std::vector<juce::uint32> pixels;

    bool operator== (const PaletteKey& other) const noexcept
    {
        return width == other.width && height == other.height && colours == other.colours && pixels == other.pixels;
    }
};

// The palettes learnt lately, each with what it was learnt from. The library takes about 11 ms on
// one thread to learn one, whatever the picture's size, while a look is rendered again and again
// over the same picture (every slider that leaves the colours alone, the full-size render after
// the preview). An entry is lent out whole and given back after use: a remap changes the
// library's result as it works, so two renders never hold one at once (the second learns its
// own). Nothing learnt under a test setting is kept.
class KeptPalettes
{
public:
    LearntPalette take (const PaletteKey& key)
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            if (entry->key == key)
            {
                LearntPalette learnt = std::move (entry->learnt);
                entries.erase (entry);
                // A remap under a test setting may have left its abort behind.
                liq_result_set_progress_callback (learnt.result.get(), nullptr, nullptr);
                return learnt;
            }
        return {};
    }

    void giveBack (PaletteKey key, LearntPalette learnt)
    {
        const std::lock_guard<std::mutex> guard (lock);
        entries.erase (
            std::remove_if (entries.begin(), entries.end(), [&] (const Entry& entry) { return entry.key == key; }),
            entries.end());
        if (entries.size() >= kMostKept)
            entries.pop_back();
        entries.insert (entries.begin(), Entry { std::move (key), std::move (learnt) });
    }

    size_t forget()
    {
        std::vector<Entry> gone;
        const std::lock_guard<std::mutex> guard (lock);
        gone.swap (entries);
        return gone.size();
    }

private:
    // A preview and a full-size render of two layers or two looks at most.
    static constexpr size_t kMostKept = 4;
    struct Entry
    {
        PaletteKey key;
        LearntPalette learnt;
    };
    std::mutex lock;
    std::vector<Entry> entries; // the most recently given back first
};

KeptPalettes& keptPalettes()
{
    static KeptPalettes kept;
    return kept;
}
} // namespace

size_t forgetLearntPalettes()
{
    return keptPalettes().forget();
}

struct PaletteLearning::State
{
    std::thread worker;
    LearntPalette learnt;
    const SxImageRgbaBytes* source = nullptr;
    int width = 0, height = 0, colours = 0;
    QuantizerAbortStage stage = QuantizerAbortStage::none;
    bool learning = false;
    PaletteKey key; // with a palette that may be kept

    ~State()
    {
        if (worker.joinable())
            worker.join();
        if (learnt.result == nullptr || key.pixels.empty())
            return;
        try
        {
            keptPalettes().giveBack (std::move (key), std::move (learnt));
        }
        catch (const std::bad_alloc&)
        {
            // Not kept: the next render learns it again.
        }
    }

    void learn() noexcept
    {
        try
        {
            if (stage != QuantizerAbortStage::none)
            {
                learnt = learnFor (*source, width, height, colours, stage);
                return;
            }
            auto analysis = makeAnalysisCopy (*source, width, height, kResampleBilinear);
            PaletteKey asked { analysis->width, analysis->height, colours,
                               std::vector<juce::uint32> (analysis->pixels,
                                                          analysis->pixels + pixelCount (*analysis)) };
            learnt = keptPalettes().take (asked);
            if (learnt.result == nullptr)
                learnt = learnFromCopy (std::move (analysis), colours, stage);
            key = std::move (asked);
        }
        catch (const std::bad_alloc&)
        {
            learnt = {};
        }
    }

    // Waits for the palette; true when one was learnt for the image's size.
    bool readyFor (const SxImageRgbaBytes& image)
    {
        if (worker.joinable())
            worker.join();
        return learning && learnt.result != nullptr && hasPixels (&image) && image.width == width &&
               image.height == height;
    }
};

PaletteLearning::PaletteLearning (const SxImageRgbaBytes* paletteSource, int width, int height, int colours)
    : state (std::make_unique<State>())
{
    state->source = paletteSource;
    state->width = width;
    state->height = height;
    state->colours = colours;
    state->stage = abortStage;
    if (! hasPixels (paletteSource) || width <= 0 || height <= 0)
        return;
    try
    {
        state->worker = std::thread ([s = state.get()] { s->learn(); });
    }
    catch (const std::system_error&)
    {
        state->learn(); // no thread to spare: learnt here and now
    }
    state->learning = true;
}

PaletteLearning::~PaletteLearning() = default;

bool PaletteLearning::remapIndicesInto (std::vector<uint32_t>& colours, const SxImageRgbaBytes& image,
                                        SxImageAlphaByte& indices)
{
    colours.clear();
    if (! state->readyFor (image) || indices.pixels == nullptr || indices.width != image.width ||
        indices.height != image.height)
        return false;
    const ScopedLibraryThreads oneThread (1);
    uint32_t words[256] = {};
    unsigned count = 0;
    bool opaque = false;
    if (! remapToIndices (state->learnt.attr.get(), state->learnt.result.get(), image, false, indices.pixels, words,
                          count, &opaque) ||
        ! opaque)
        return false;
    for (unsigned i = 0; i < count; ++i)
        colours.push_back (words[i] | 0xFFu);
    return true;
}

bool PaletteLearning::remapIndicesIntoTail (std::vector<uint32_t>& colours, const SxImageRgbaBytes& image,
                                            SxImageRgbaBytes& destination, int planeRowStep,
                                            const PlaneRowTaken& alsoTake)
{
    colours.clear();
    if (planeRowStep == 0)
        planeRowStep = image.width;
    if (! state->readyFor (image) || destination.pixels == nullptr || destination.width != image.width ||
        destination.height != image.height || planeRowStep < image.width || planeRowStep > 4 * image.width)
        return false;
    const ScopedLibraryThreads oneThread (1);
    uint32_t words[256] = {};
    unsigned count = 0;
    if (! remapToIndicesAtTail (state->learnt.attr.get(), state->learnt.result.get(), image, destination, planeRowStep,
                                alsoTake, words, count))
        return false;
    for (unsigned i = 0; i < count; ++i)
        colours.push_back (words[i] | 0xFFu);
    return true;
}

uint64_t PaletteLearning::paletteNumber()
{
    if (state->worker.joinable())
        state->worker.join();
    return state->learning && state->learnt.result != nullptr ? state->learnt.number : 0;
}

bool PaletteLearning::remapInto (std::vector<uint32_t>& palette, const SxImageRgbaBytes& image,
                                 SxImageRgbaBytes& destination, bool dither)
{
    palette.clear();
    if (! state->readyFor (image) || destination.pixels == nullptr || destination.width != image.width ||
        destination.height != image.height)
        return false;
    return remapWithLearnt (state->learnt, palette, image, destination, dither, nullptr);
}

bool quantizeColoursIndexed (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool dither,
                             SxImageAlphaByte* indices)
{
    return quantize (palette, image, colours, dither, image, indices);
}

bool posterizeAlpha (SxImageAlphaByte* image, int colours, bool dither)
{
    if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0)
        return false;

    SxImageRgbaBytes grey (image->width, image->height);
    grey.copyFromAlpha (*image);
    std::vector<uint32_t> palette;
    if (! quantizeColoursIndexed (palette, &grey, colours, dither, nullptr))
        return false;
    image->copyGreyFrom (grey);
    return true;
}

bool computePalette (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool sortByBrightness,
                     int speed)
{
    const ScopedLibraryThreads oneThread (1);
    palette.clear();
    if (! hasPixels (image))
        return false;

    auto attr = makeAttributes (speed);
    if (attr == nullptr || liq_set_max_colors (attr.get(), std::min (colours, 256)) != LIQ_OK)
        return false;

    auto result = learnPalette (attr.get(), makeAnalysisCopy (*image, image->width, image->height, kResampleNearest));
    if (result == nullptr)
        return false;

    const liq_palette* libraryPalette = liq_get_palette (result.get());
    if (libraryPalette == nullptr || libraryPalette->count == 0)
        return false;

    for (unsigned i = 0; i < libraryPalette->count; ++i)
    {
        const auto& c = libraryPalette->entries[i];
        palette.push_back (0xFFu | ((uint32_t) c.r << 8) | ((uint32_t) c.g << 16) | ((uint32_t) c.b << 24));
    }

    if (sortByBrightness)
    {
        auto brightness = [] (uint32_t w) { return ((w >> 8) & 255) + ((w >> 16) & 255) + (w >> 24); };
        for (size_t i = 0; i < palette.size(); ++i)
            for (size_t j = i + 1; j < palette.size(); ++j)
                if (brightness (palette[j]) < brightness (palette[i]))
                    std::swap (palette[i], palette[j]);
    }
    return true;
}

bool remapToPalette (SxImageRgbaBytes* image, const std::vector<uint32_t>& palette, bool dither)
{
    if (! hasPixels (image) || palette.empty() || palette.size() > 256)
        return false;

    auto attr = makeAttributes (kDefaultSpeed);
    // The library wants room for at least two colours; a one-entry palette still gives one.
    if (attr == nullptr || liq_set_max_colors (attr.get(), std::max (2, (int) palette.size())) != LIQ_OK)
        return false;

    // The given colours, each both in the histogram and fixed, make up the whole palette.
    HistogramPtr histogram (liq_histogram_create (attr.get()));
    if (histogram == nullptr)
        return false;
    std::vector<liq_histogram_entry> entries;
    for (const auto word : palette)
    {
        const liq_color c { (unsigned char) (word >> 8), (unsigned char) (word >> 16), (unsigned char) (word >> 24),
                            (unsigned char) word };
        entries.push_back ({ c, 1 });
        if (liq_histogram_add_fixed_color (histogram.get(), c, kGamma) != LIQ_OK)
            return false;
    }
    if (liq_histogram_add_colors (histogram.get(), attr.get(), entries.data(), (int) entries.size(), kGamma) != LIQ_OK)
        return false;

    liq_result* raw = nullptr;
    if (liq_histogram_quantize (histogram.get(), attr.get(), &raw) != LIQ_OK || raw == nullptr)
    {
        if (raw != nullptr)
            liq_result_destroy (raw);
        return false;
    }
    ResultPtr result (raw);
    std::vector<uint32_t> used;
    return remapAndWriteBack (attr.get(), result.get(), *image, *image, dither, used, nullptr);
}

void setQuantizerAbortStageForTesting (QuantizerAbortStage stage)
{
    abortStage = stage;
}

void setLibraryRemapOnlyForTesting (bool libraryOnly)
{
    libraryRemapOnly = libraryOnly;
}

void setTailRemapBlockRowsForTesting (int rows)
{
    tailBlockRows = std::max (0, rows);
}
