#pragma once
#include <JuceHeader.h>
#include "imagecore/FloatBox.h"
#include "imagecore/FloatPlane.h"
#include <atomic>

// The three plain pixel buffers every picture of the application lives in:
//
//   SxImageRgbaBytes  four bytes a pixel, straight (not premultiplied) alpha. A pixel word read as a
//                     little-endian uint32 is alpha + red << 8 + green << 16 + blue << 24, so its bytes
//                     in memory are alpha, red, green, blue. Transparent black is the word 0.
//   SxImageAlphaByte  one byte a pixel (masks and grey images).
//   SxImageRgbaFloat  four floats a pixel.
//
// Rows are packed: row y starts at pixel y * width. Areas are FloatBox pointers with inclusive edges,
// null meaning the whole image; an operation either clips the area to its image or trusts the caller.
//
// Sizes and failure
// -----------------
// Pixel counts are computed in 64 bits and capped at sxMaxImagePixels. A sized constructor given a
// negative size, a size above the cap, or a size the allocator cannot satisfy throws std::bad_alloc,
// and the half-built image is destroyed: a size never wraps into a smaller allocation. Code that works
// with sizes from outside (files, streams, user input) uses the static create functions instead, which
// return null in all those cases. A size of 0 gives an image without pixels (pixels null).
//
// Ownership
// ---------
// Every image starts with reference count 1. Either one owner deletes it directly, or every holder
// calls incReferenceCount / decReferenceCount and the last decrement deletes it. Images returned by
// create, clone and the loaders belong to the caller.
//
// Threads: no operation takes a lock; one image is used by one thread at a time.

class SxPropertySet;

// The largest pixel count an image may have: 2^28 pixels (1 GiB of RGBA bytes). Every index of such an
// image fits a 32-bit int, so the row arithmetic of the pixel operations cannot wrap.
inline constexpr juce::int64 sxMaxImagePixels = (juce::int64) 1 << 28;

// True when width and height are not negative and width * height (in 64 bits) is within the cap.
bool sxImageSizeIsAllowed (juce::int64 width, juce::int64 height) noexcept;

// Pixel arrays of all image classes come from sxAllocatePixels and go back through sxFreePixels;
// code that replaces an image's pixel array uses these two and nothing else. The array is
// zero-filled; a count of 0 gives null. A size that is not allowed, or that the allocator cannot
// satisfy, throws std::bad_alloc.
void* sxAllocatePixels (juce::int64 width, juce::int64 height, size_t bytesPerPixel);
void sxFreePixels (void* pixels) noexcept;

//==============================================================================
// A minimal intrusive reference count, the base of the image classes.
class SxSmartPtr
{
public:
    SxSmartPtr() noexcept = default;
    SxSmartPtr (const SxSmartPtr&) noexcept {} // a copy is a new object with count 1
    SxSmartPtr& operator= (const SxSmartPtr&) = delete;
    virtual ~SxSmartPtr();

    // Adds 1 to the count.
    virtual void incReferenceCount() noexcept;
    // Subtracts 1; deletes the object when the count was 1. A count below 0 is not detected.
    virtual void decReferenceCount();

    int getReferenceCount() const noexcept { return referenceCount.load (std::memory_order_relaxed); }

private:
    std::atomic<int> referenceCount { 1 };
};

class SxImageAlphaByte;

//==============================================================================
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    juce::uint32* pixels = nullptr; // width * height pixel words, null for an empty image
    int width = 0;
    int height = 0;
    bool ownsPixels = false;        // the destructor frees pixels
    bool hasSwapFile = false;       // a copy of the pixels lives in the image's page file
    juce::String name;              // decimal text of the process-wide image counter

    // Each constructor takes the next image number as the name.
    SxImageRgbaBytes();
    // width * height pixels, all transparent black. Throws std::bad_alloc when the size is not allowed.
    SxImageRgbaBytes (int width, int height);
    // Wraps pixels that the caller keeps alive; never freed by the image.
    SxImageRgbaBytes (int width, int height, juce::uint32* foreignPixels);
    // Unpremultiplied copy of a framework image (ARGB, RGB or single-channel; other formats give
    // transparent black). Throws std::bad_alloc when the size is not allowed.
    explicit SxImageRgbaBytes (const juce::Image& image);
    // Deep copy with a new name.
    SxImageRgbaBytes (const SxImageRgbaBytes& source);
    // Deep copy taken by pointer (one block copy).
    explicit SxImageRgbaBytes (const SxImageRgbaBytes* source);
    SxImageRgbaBytes& operator= (const SxImageRgbaBytes&) = delete;

    // Frees owned pixels; deletes the page file when one exists.
    ~SxImageRgbaBytes() override;

    // Null instead of an exception when the size is not allowed or cannot be allocated.
    static SxImageRgbaBytes* create (int width, int height);
    static SxImageRgbaBytes* createFromJuceImage (const juce::Image& image);

    //==========================================================================
    // Pixel access (x column, y row).
    // The pixel word, or 0 outside the image.
    juce::uint32 getPixel (int x, int y) const noexcept
    {
        if ((unsigned) x >= (unsigned) width || (unsigned) y >= (unsigned) height)
            return 0;
        return pixels[(size_t) y * (size_t) width + (size_t) x];
    }
    // Stores the pixel into out only when (x, y) is inside.
    void getPixelIfInside (juce::uint32& out, int x, int y) const noexcept
    {
        if ((unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height)
            out = pixels[(size_t) y * (size_t) width + (size_t) x];
    }
    // No bounds check.
    void setPixel (juce::uint32 colour, int x, int y) noexcept { pixels[(size_t) y * (size_t) width + (size_t) x] = colour; }
    // First pixel of row y; no bounds check.
    juce::uint32* getLinePointer (int y) const noexcept { return pixels + (size_t) y * (size_t) width; }
    int getLineStride() const noexcept { return width * 4; }
    // (0, 0, width, height): note right and bottom are the size, not the last pixel.
    FloatBox getBounds() const noexcept { return { 0.0f, 0.0f, (float) width, (float) height }; }
    // (0, 0, width - 1, height - 1): the box an operation clips its area to.
    FloatBox getClipBox() const noexcept { return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) }; }
    // False when the sizes differ; otherwise whether every pixel is equal.
    bool hasSamePixels (const SxImageRgbaBytes& other) const noexcept;
    // Angle (atan2) of the normalised vector (red - blue, green - alpha) of the pixel at (x, y).
    float getChannelAngle (float x, float y) const noexcept;

    //==========================================================================
    // Copies and channel transfers.
    // A deep copy (new name), owned by the caller.
    SxImageRgbaBytes* clone() const;
    // One block copy when the sizes match; otherwise the source's area to the same coordinates
    // (this image must then be at least as large as the source).
    void copyFrom (const SxImageRgbaBytes& source) noexcept;
    // Opaque grey from the bytes, over the common area.
    void copyFromAlpha (const SxImageAlphaByte& grey) noexcept;
    // One byte of every pixel, in pixel order, into out (which holds at least width * height bytes).
    // channel 0 alpha, 1 red, 2 green, anything else blue.
    void copyChannelTo (SxImageAlphaByte& out, int channel) const noexcept;
    // The reverse of copyChannelTo.
    void copyChannelFrom (const SxImageAlphaByte& in, int channel) noexcept;

    //==========================================================================
    // Whole-image operations.
    void clear() noexcept;
    // Every pixel of the box 0; the box is not clipped.
    void clearBox (const FloatBox& box) noexcept;
    void fill (juce::uint32 colour) noexcept;
    void invertColours() noexcept;
    // Colour bytes times alpha / 255 (float, truncated); byte order unchanged.
    void premultiplyAlpha() noexcept;
    // min(255, c * 255 / alpha) in integers; alpha 0 gives the word 0.
    void unpremultiplyAlpha() noexcept;
    // Memory order alpha, red, green, blue <-> red, green, blue, alpha.
    void moveAlphaLast() noexcept;
    void moveAlphaFirst() noexcept;
    void flip (bool horizontally) noexcept;
    // Smallest box around pixels with alpha > threshold; (width, height, 0, 0) when there are none.
    FloatBox getBoundsAboveThreshold (juce::uint8 threshold) const noexcept;

    //==========================================================================
    // Framework images.
    // An ARGB framework image holding a premultiplied snapshot of this image. Drawing into it does not
    // change this image. It refers back to this image by a plain pointer (its clone re-reads this
    // image), so this image must outlive it.
    juce::Image toJuceImage();
    // Premultiplies this image's own pixels in place into the framework's layout and returns an ARGB
    // framework image over the same memory. The buffer holds framework pixels from then on, and must
    // not be resized or freed while the returned image exists.
    juce::Image convertToJuceImageInPlace();
    // Clips box in place to this image and writes its pixels, premultiplied with (c * a + 127) >> 8, to
    // the same coordinates of an ARGB framework image (at least as large as the clipped box). Other
    // formats are left alone. With notify, the framework image's listeners are told it changed.
    void copyToJuceImage (juce::Image& image, FloatBox& box, bool notify);
    // Unpremultiplies the box of an ARGB framework image of this image's size into this image.
    void copyFromJuceImage (const juce::Image& image, const FloatBox& box);

private:
    void takeNextName();
    void allocateZeroed (int width, int height);
    void convertFrom (const juce::Image& image);
};

//==============================================================================
class SxImageAlphaByte : public SxSmartPtr
{
public:
    juce::uint8* pixels = nullptr; // width * height bytes, null for an empty image
    int width = 0;
    int height = 0;

    SxImageAlphaByte() noexcept = default;
    // width * height bytes, all 0. Throws std::bad_alloc when the size is not allowed.
    SxImageAlphaByte (int width, int height);
    // (red + green + blue) / 3 of every pixel; the source's alpha is ignored.
    explicit SxImageAlphaByte (const SxImageRgbaBytes& source);
    // Grey of a framework image: ARGB (0 where alpha is 0, else the stored premultiplied bytes averaged),
    // RGB (bytes averaged), single-channel (the byte); other formats give 0.
    explicit SxImageAlphaByte (const juce::Image& image);
    SxImageAlphaByte (const SxImageAlphaByte& source);
    SxImageAlphaByte& operator= (const SxImageAlphaByte&) = delete;
    ~SxImageAlphaByte() override;

    // Null instead of an exception when the size is not allowed or cannot be allocated.
    static SxImageAlphaByte* create (int width, int height);

    juce::uint8* getLinePointer (int y) const noexcept { return pixels + (size_t) y * (size_t) width; }
    FloatBox getClipBox() const noexcept { return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) }; }

    // A deep copy owned by the caller.
    SxImageAlphaByte* clone() const;
    // One block copy when the sizes match; otherwise the source's area to the same coordinates
    // (this image must then be at least as large as the source).
    void copyFrom (const SxImageAlphaByte& source) noexcept;
    // Takes the source's size (new zeroed bytes) and its grey (red + green + blue) / 3.
    void copyGreyFrom (const SxImageRgbaBytes& source);
    // Bytes from a float plane: trunc(v * 255) clamped to 0..255, over the plane's size.
    void copyFromFloatPlane (const FloatPlane& plane) noexcept;
    // An opaque grey ARGB framework image of the same size.
    juce::Image toJuceImage() const;
    // Smallest box around bytes > threshold; (width, height, 0, 0) when there are none.
    FloatBox getBoundsAboveThreshold (juce::uint8 threshold) const noexcept;

    // Row y into out (width bytes) and back; no bounds check.
    void getRow (juce::uint8* out, int y) const noexcept;
    void setRow (const juce::uint8* in, int y) noexcept;

private:
    void allocateZeroed (int width, int height);
};

//==============================================================================
// Four floats a pixel.
class SxImageRgbaFloat : public SxSmartPtr
{
public:
    struct Pixel
    {
        float v[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    };

    Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool ownsPixels = false;

    SxImageRgbaFloat() noexcept = default;
    // All floats 0. Throws std::bad_alloc when the size is not allowed.
    SxImageRgbaFloat (int width, int height);
    SxImageRgbaFloat (const SxImageRgbaFloat& source);
    SxImageRgbaFloat& operator= (const SxImageRgbaFloat&) = delete;
    ~SxImageRgbaFloat() override;

    static SxImageRgbaFloat* create (int width, int height);

    // The pixel, or all zeros outside the image.
    Pixel getPixel (int x, int y) const noexcept
    {
        if ((unsigned) x >= (unsigned) width || (unsigned) y >= (unsigned) height)
            return {};
        return pixels[(size_t) y * (size_t) width + (size_t) x];
    }
    void getPixelIfInside (Pixel& out, int x, int y) const noexcept
    {
        if ((unsigned) x < (unsigned) width && (unsigned) y < (unsigned) height)
            out = pixels[(size_t) y * (size_t) width + (size_t) x];
    }
    void setPixel (const Pixel& p, int x, int y) noexcept { pixels[(size_t) y * (size_t) width + (size_t) x] = p; }
    Pixel* getLinePointer (int y) const noexcept { return pixels + (size_t) y * (size_t) width; }

    SxImageRgbaFloat* clone() const;
    void copyFrom (const SxImageRgbaFloat& source) noexcept;
    void clear() noexcept;
    // The box's pixels, row by row, to (destX, destY) of this image; nothing is clipped.
    void copyRegionFrom (const SxImageRgbaFloat& source, const FloatBox& box, float destX, float destY) noexcept;

private:
    void allocateZeroed (int width, int height);
};
