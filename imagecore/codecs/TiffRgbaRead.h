#pragma once
#include <JuceHeader.h>
#include <tiffio.h>

namespace tw
{
// What libtiff's RGBA reader will hand out for the alpha of an open TIFF.
enum class TiffRgbaAlpha
{
    none,         // no alpha: opaque colour
    straight,     // the colour as stored, not multiplied by alpha
    premultiplied // colour multiplied by alpha: divide it out to get our straight buffers
};

// Called on a TIFF opened for reading, before its RGBA picture is read. libtiff's reader
// multiplies colour stored with unassociated alpha by that alpha, which loses the stored colour
// of every half-transparent pixel; such a file's alpha is marked associated on this handle only
// (the file is not changed), so that the reader copies the stored colour unchanged. Colour
// stored with associated alpha, or with an unspecified extra sample that the reader takes for
// associated alpha, comes out premultiplied as it is stored.
TiffRgbaAlpha prepareTiffRgbaRead (TIFF* tif);

// Whether the buffer libtiff's RGBA reader takes for one strip or tile of an open TIFF stays in
// proportion to its width x height picture. A few header bytes can declare tens of thousands of
// samples a pixel, and the reader would then ask for gigabytes to read a picture of a few hundred
// pixels; such a file is refused as damaged before it is read. The bound leaves room for every
// real layout: eight times the picture's RGBA bytes (32 bytes a pixel), and at least 64 MB (a
// tile larger than a small picture).
bool tiffChunkFitsPicture (TIFF* tif, uint32_t width, uint32_t height);

// libtiff reports through process-wide handlers that print lines of their own. The first
// ScopedTiffMessages installs handlers, once, that never print: while one is alive on a thread,
// that thread's messages are counted and the first error kept, for the one line the caller says;
// messages of a thread without one are dropped.
class ScopedTiffMessages
{
public:
    ScopedTiffMessages();
    ~ScopedTiffMessages();

    int errorCount() const noexcept { return errors; }
    // "module: text" of the first error, empty when none came.
    const juce::String& firstError() const noexcept { return first; }

private:
    friend struct TiffMessageSink;
    ScopedTiffMessages* outer;
    int errors = 0;
    juce::String first;

    JUCE_DECLARE_NON_COPYABLE (ScopedTiffMessages)
};
} // namespace tw
