// libFuzzer target for the Exif rewrite on save: an opened photo's Exif segment has its
// orientation set to 1 before it is written back into the saved JPEG. The rewrite must change
// values only in place, settle after one pass, and the segment must survive the JPEG writer and
// reader unchanged.
#include <JuceHeader.h>

#include "imagecore/codecs/ImageFormats.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The first byte chooses whether the "Exif\0\0" header is supplied or left to the input.
    if (size < 1 || size > 65000)
        return 0;
    juce::MemoryBlock payload;
    if ((data[0] & 1) == 0)
        payload.append ("Exif\0\0", 6);
    payload.append (data + 1, size - 1);

    // The payload on its own: the same length after the rewrite, and a second pass changes nothing.
    juce::MemoryBlock rewritten (payload);
    tw::setExifOrientationNormalInPayload (rewritten);
    check (rewritten.getSize() == payload.getSize());
    juce::MemoryBlock again (rewritten);
    check (! tw::setExifOrientationNormalInPayload (again));
    check (again == rewritten);

    if ((data[0] & 2) == 0)
        return 0;

    // Through the save path: carried on an image, rewritten, written as JPEG, read back.
    juce::Image image (juce::Image::RGB, 8, 8, true);
    auto* props = image.getProperties();
    props->set ("markerCount", 1);
    props->set ("Marker0", 0xE1);
    props->set ("MarkerData0", payload.toBase64Encoding());
    tw::setCarriedExifOrientationNormal (image);

    juce::MemoryOutputStream out;
    tw::JPEGImageFormat jpeg;
    check (jpeg.writeImageToStream (image, out));
    const auto back = tw::loadImageFrom (out.getData(), out.getDataSize());
    check (back.isValid());
    const auto* backProps = back.getProperties();
    check (backProps != nullptr);
    for (int i = 0; i < (int) (*backProps)["markerCount"]; ++i)
    {
        if ((int) (*backProps)["Marker" + juce::String (i)] != 0xE1)
            continue;
        juce::MemoryBlock carried;
        check (carried.fromBase64Encoding ((*backProps)["MarkerData" + juce::String (i)].toString()));
        check (carried == rewritten);
        return 0;
    }
    // Only a payload the writer cannot carry (too long for one segment) may be missing.
    check (rewritten.getSize() > 65533);
    return 0;
}
