// libFuzzer target: the TIFF path of photo decoding (libtiff and our conversion of every sample
// layout it accepts) on one file.
#include "imagecore/codecs/PhotoFile.h"
#include "imagecore/pixels/SxImage.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("tw-fuzz-tiff-" + juce::String ((int) getpid()) + ".tif");
    // Gone after each input: a run ended by its time limit leaves nothing behind.
    const struct Removed
    {
        ~Removed() { file.deleteFile(); }
    } removed;
    if (! file.replaceWithData (data, size))
        return 0;
    auto photo = PhotoFile::decodePixels (file);
    if (photo.ok() && (photo.image->width <= 0 || photo.image->height <= 0))
        std::abort();
    return 0;
}
