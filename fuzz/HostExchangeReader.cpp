// libFuzzer target: the host exchange file reader and the pixel layouts it feeds.
#include "app/HostExchange.h"
#include "imagecore/pixels/SxImage.h"
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The reader works on a file, as the frame does.
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("tw-fuzz-host-" + juce::String ((int) getpid()) + ".dat");
    // Gone after each input: a run ended by its time limit leaves nothing behind.
    const struct Removed
    {
        ~Removed() { file.deleteFile(); }
    } removed;
    file.replaceWithData (data, size);

    for (bool headerOnly : { true, false })
    {
        HostExchangeImage image;
        if (readHostExchangeFile (file, headerOnly, image).failed() || headerOnly)
            continue;
        std::unique_ptr<SxImageRgbaBytes> picture;
        std::unique_ptr<SxImageAlphaByte> mask;
        if (convertHostPicture (image, picture, mask))
        {
            auto back = convertToHostPicture (image.record, *picture, mask.get());
            (void) back;
        }
    }
    return 0;
}
