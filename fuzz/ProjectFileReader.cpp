// libFuzzer target: the project-file reader on one whole file (every container form), and the
// stream-form check on its own.
#include "app/ProjectFile.h"
#include "imagecore/pixels/SxImage.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    auto contents = ProjectFile::decode (bytes);
    const auto image = std::move (contents.xmlSourceImage);
    // A file that decodes without an error holds a set that writes out again.
    if (contents.error.isEmpty())
    {
        juce::MemoryOutputStream out;
        if (! ProjectFile::writeVer3 (out, contents.set, image.get()))
            std::abort();
    }
    size_t used = 0;
    if (ProjectFile::isCompleteSetBlock (data, size, false, &used) && used > size)
        std::abort();
    return 0;
}
