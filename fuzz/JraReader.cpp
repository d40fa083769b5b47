// libFuzzer target: the JRA reader, straight and through the default format list.
#include "imagecore/codecs/ImageFormats.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    {
        juce::MemoryInputStream in (data, size, false);
        tw::RAWJuceImageFormat format;
        auto image = format.decodeImage (in);
        if (image.isValid())
        {
            // The header's sizes are what the image was made with; touch the far corner.
            const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
            volatile auto corner = bitmap.getLinePointer (image.getHeight() - 1)[bitmap.lineStride - 1];
            (void) corner;
        }
    }
    if (size >= 3 && data[0] == 'J' && data[1] == 'R' && data[2] == 'A')
    {
        auto image = tw::loadImageFrom (data, size);
        (void) image;
    }
    return 0;
}
