#pragma once
#include <JuceHeader.h>

class SxImageRgbaBytes;

// Framework pixel data over an SxImageRgbaBytes, so that the framework can draw it and draw into it.
// Neither class writes anything back into the image's A, R, G, B pixels.

// A premultiplied snapshot of the source's pixels in the framework's ARGB layout, made once at
// construction. Drawing into it changes only the snapshot. Its clone reads the source again (a
// fresh snapshot of the source's current pixels), so the source must outlive every framework image
// that shares this data.
class ImageRGBAPixelData : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelData (SxImageRgbaBytes* source);
    ~ImageRGBAPixelData() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride = 4;
    const int lineStride;

private:
    juce::uint8* data = nullptr;
    SxImageRgbaBytes* source;
};

// A view of an image whose buffer SxImageRgbaBytes::convertToJuceImageInPlace has already turned into
// framework pixels. The source must keep its size and its pixel array while the view exists; its
// clone is another view of the same memory.
class ImageRGBAPixelDataNoCopy : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* source);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride = 4;
    const int lineStride;

private:
    SxImageRgbaBytes* source;
};

namespace sxpixels
{
// Straight A, R, G, B words to premultiplied framework words (memory order B, G, R, A):
// f = alpha / 255 as a float, each colour byte becomes trunc(c * f).
void premultiplyToFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept;
// Premultiplied framework words to straight A, R, G, B words: alpha 0 gives the word 0; otherwise
// each colour byte becomes min(255, c * 255 / alpha) in integer division.
void unpremultiplyFromFramework (const juce::uint32* src, juce::uint32* dst, size_t count) noexcept;
} // namespace sxpixels
