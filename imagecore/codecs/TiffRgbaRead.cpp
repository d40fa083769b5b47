/*
 * Prepares an open TIFF for libtiff's RGBA reader: settles how its alpha will come out, weighs the
 * size of one strip or tile against the picture, and gathers libtiff's error messages per thread.
 * The message handlers are plain process-wide functions, so they find the gathering object through
 * a thread-local pointer, which the ScopedTiffMessages constructor sets and its destructor puts
 * back.
 */
#include "imagecore/codecs/TiffRgbaRead.h"
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace tw
{
TiffRgbaAlpha prepareTiffRgbaRead (TIFF* tif)
{
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted (tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (extraCount == 0 || extraTypes == nullptr)
        return TiffRgbaAlpha::none;
    if (extraTypes[0] != EXTRASAMPLE_UNASSALPHA)
        return TiffRgbaAlpha::premultiplied;
    // The tag's own array belongs to the handle and is replaced by the call.
    std::vector<uint16_t> types (extraTypes, extraTypes + extraCount);
    types[0] = EXTRASAMPLE_ASSOCALPHA;
    // When libtiff refuses the tag, the handle still says unassociated alpha and the reader
    // multiplies it in, so the caller has to divide it out.
    if (TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, extraCount, types.data()) != 1)
        return TiffRgbaAlpha::premultiplied;
    return TiffRgbaAlpha::straight;
}

bool tiffChunkFitsPicture (TIFF* tif, uint32_t width, uint32_t height)
{
    const uint64_t chunk = TIFFIsTiled (tif) != 0 ? TIFFTileSize64 (tif) : TIFFStripSize64 (tif);
    // Widened before multiplying, so the product is not cut to 32 bits. A 100 x 100 picture gives
    // 40,000 bytes, eight times that is 320,000, and the 64 MB floor decides; 4000 x 3000 gives
    // 48,000,000 and a bound of 384,000,000.
    const uint64_t picture = (uint64_t) width * (uint64_t) height * 4;
    return chunk <= std::max (picture * 8, (uint64_t) 64 << 20);
}

namespace
{
thread_local ScopedTiffMessages* currentTiffMessages = nullptr;
} // namespace

struct TiffMessageSink
{
    static void error (const char* module, const char* format, va_list args)
    {
        auto* sink = currentTiffMessages;
        if (sink == nullptr)
            return;
        // Later errors are counted but not formatted, so the text kept is the first one's.
        if (sink->errors++ > 0)
            return;
        char text[512];
        std::vsnprintf (text, sizeof (text), format, args);
        sink->first = juce::String (module != nullptr ? module : "") + ": " + juce::String (text);
        // One line: the library's text may hold line breaks of its own.
        sink->first = sink->first.replaceCharacters ("\r\n\t", "   ").trim();
    }

    static void warning (const char*, const char*, va_list) {}
};

ScopedTiffMessages::ScopedTiffMessages()
    : outer (currentTiffMessages)
{
    // The handlers stay installed after this object is gone; with no object on the thread they
    // find a null pointer and return.
    static std::once_flag installed;
    std::call_once (installed,
                    []
                    {
                        TIFFSetErrorHandler (TiffMessageSink::error);
                        TIFFSetWarningHandler (TiffMessageSink::warning);
                    });
    currentTiffMessages = this;
}

// Objects on one thread nest, so they must end in the reverse order of their making and on the
// thread that made them; otherwise the pointer is left at the wrong one.
ScopedTiffMessages::~ScopedTiffMessages()
{
    currentTiffMessages = outer;
}
} // namespace tw
