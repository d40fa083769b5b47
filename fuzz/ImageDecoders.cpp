// libFuzzer target: every decoder of the default format list (PNG, JPEG, GIF, JRA) on one input.
#include "imagecore/codecs/ImageFormats.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto image = tw::loadImageFrom (data, size);
    if (image.isValid())
    {
        // Encoding what was decoded exercises the writers on every pixel layout the readers make.
        juce::MemoryOutputStream out;
        tw::PNGImageFormat().writeImageToStream (image.getWidth() * image.getHeight() <= 65536 ? image : juce::Image(),
                                                 out);
    }
    return 0;
}
