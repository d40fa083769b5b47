#pragma once
#include <JuceHeader.h>
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>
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
struct DisplacementField;
class SxPointList;

// The largest pixel count an image may have: 2^28 pixels (1 GiB of RGBA bytes). Every index of such an
// image fits a 32-bit int, so the row arithmetic of the pixel operations cannot wrap.
inline constexpr juce::int64 sxMaxImagePixels = (juce::int64) 1 << 28;

// True when width and height are not negative and width * height (in 64 bits) is within the cap.
bool sxImageSizeIsAllowed (juce::int64 width, juce::int64 height) noexcept;

// The body of the static create functions: runs make() (which builds the image of that size) when
// the size is allowed, and gives null when it is not or when make() runs out of memory.
template <typename Make>
auto sxMakeImageOrNull (juce::int64 width, juce::int64 height, Make make) -> decltype (make())
{
    if (! sxImageSizeIsAllowed (width, height))
        return nullptr;
    try
    {
        return make();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// For an operation whose passes write the destination before they are done reading the source:
// the image to read, which is the source itself, or, when the destination is the source, a copy
// of it kept alive in copy.
template <typename Image>
const Image* sxReadableSource (const Image& destination, const Image& source, std::unique_ptr<Image>& copy)
{
    if (&destination != &source)
        return &source;
    copy = std::make_unique<Image> (source);
    return copy.get();
}

// Copies the area the two images have in common (from the top-left corner); pixels of the
// destination beyond it are left as they are.
template <typename Image>
void sxCopyCommonArea (const Image& source, Image& destination) noexcept
{
    if (source.width == destination.width && source.height == destination.height)
    {
        destination.copyFrom (source);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    for (int y = 0; y < h && w > 0; ++y)
        std::memcpy (destination.getLinePointer (y), source.getLinePointer (y), (size_t) w * sizeof (*source.pixels));
}

// Pixel arrays of all image classes come from sxAllocatePixels and go back through sxFreePixels;
// code that replaces an image's pixel array uses these two and nothing else. The array is
// zero-filled; a count of 0 gives null. A size that is not allowed, or that the allocator cannot
// satisfy, throws std::bad_alloc.
void* sxAllocatePixels (juce::int64 width, juce::int64 height, size_t bytesPerPixel);
void sxFreePixels (void* pixels) noexcept;
// The same without the zero-fill: for code that writes every byte of the array before anything
// reads it (a decoder filling all rows), where clearing would only cost time.
void* sxAllocateUninitialisedPixels (juce::int64 width, juce::int64 height, size_t bytesPerPixel);
// Gives such an array back when it is held by a std::unique_ptr: working buffers of full-size
// rows take the same allocator for its large pages, which fault in hundreds of times fewer.
struct SxPixelsDeleter
{
    void operator() (void* pixels) const noexcept { sxFreePixels (pixels); }
};

// Process-wide allocator setting for pixel buffers: large blocks stay in the heap when freed, so
// the next full-size buffer of a render reuses them instead of mapping fresh pages from the kernel
// (each of which costs a page fault and a clearing pass). Called once at start-up by the
// application and by the benchmarks, so both measure the same thing. Only the calling process is
// affected; calling it again does no harm.
void sxConfigurePixelAllocator() noexcept;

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
class SxImageRgbaFloat;

//==============================================================================
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    juce::uint32* pixels = nullptr; // width * height pixel words, null for an empty image
    int width = 0;
    int height = 0;
    bool ownsPixels = false;  // the destructor frees pixels
    bool hasSwapFile = false; // a copy of the pixels lives in the image's page file
    juce::String name;        // decimal text of the process-wide image counter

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
    // As create, but the pixels are NOT cleared: only for a caller that writes every pixel before
    // the image is read or handed on (on failure it deletes the image unread).
    static SxImageRgbaBytes* createUninitialised (int width, int height);

    // Trades pixel buffers (and who frees them) with an image of the same size; false, and nothing
    // traded, for another size.
    bool swapPixels (SxImageRgbaBytes& other) noexcept;
    // True when every pixel's alpha is 255 (an empty image included).
    bool isOpaque() const;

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
    void setPixel (juce::uint32 colour, int x, int y) noexcept
    {
        pixels[(size_t) y * (size_t) width + (size_t) x] = colour;
    }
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
    // flattenOntoColour and convertToJuceImageInPlace in one pass over the pixels.
    juce::Image flattenIntoJuceImageInPlace (juce::uint32 colour);
    // Clips box in place to this image and writes its pixels, premultiplied with (c * a + 127) >> 8, to
    // the same coordinates of an ARGB framework image (at least as large as the clipped box); an RGB
    // one gets the same colour bytes without the alpha. Other formats are left alone. With notify,
    // the framework image's listeners are told it changed.
    void copyToJuceImage (juce::Image& image, FloatBox& box, bool notify);
    // Unpremultiplies the box of an ARGB framework image of this image's size into this image.
    void copyFromJuceImage (const juce::Image& image, const FloatBox& box);

    //==========================================================================
    // Compositing and drawing (SxImageDrawing.cpp). This image is the destination; sources and
    // masks are read at the same coordinates. Even areas given without clipping are kept
    // inside this image, the source and the mask, so a careless box cannot write or read outside.
    // The "over" rules are blendColourOver and blendPixelOver in SxPixelOps.h.
    void compositeOver (const SxImageRgbaBytes& source, const FloatBox* area);
    // o = trunc(opacity * 255), limited to 0..255.
    void compositeOverWithOpacity (const SxImageRgbaBytes& source, float opacity, const FloatBox* area);
    void compositeOverThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, const FloatBox* area);
    void compositeOverThroughInverseMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                          const FloatBox* area);
    // area null = the whole source; a copy of it is clipped to the source.
    void compositeOverThroughMaskWithOpacity (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask,
                                              float opacity, const FloatBox* area);
    void fillColourThroughMask (juce::uint32 colour, const SxImageAlphaByte& mask, const FloatBox* area);
    // area is over the mask (null = this image's size); mask pixel (x, y) lands on (x + offsetX, y + offsetY).
    void fillColourThroughMaskAt (juce::uint32 colour, const SxImageAlphaByte& mask, int offsetX, int offsetY,
                                  const FloatBox* area);
    void fillColourThroughInverseMask (juce::uint32 colour, const SxImageAlphaByte& mask);
    // Every pixel over the colour.
    void flattenOntoColour (juce::uint32 colour);
    // area: a copy clipped to this image.
    void multiplyAlphaByImageAlpha (const SxImageRgbaBytes& source, const FloatBox* area);
    // Every byte moved toward the source's by amount (lerpColour); area null = the whole source,
    // a copy clipped to the source.
    void mixWith (const SxImageRgbaBytes& source, float amount, const FloatBox* area);
    void mixWithThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float amount);
    void mixWithColour (juce::uint32 colour, float amount);
    void fadeAlpha (float amount, const FloatBox* area);
    void raiseAlpha (float amount);

    // Clips box in place to this image and sets its pixels to the colour word (no blending).
    void fillRect (FloatBox& box, juce::uint32 colour);
    // One-pixel line between two points, pixels set to the colour; pixels outside are skipped.
    void drawLine (float fromX, float fromY, float toX, float toY, juce::uint32 colour);
    void drawLine (const SxPoint& from, const SxPoint& to, juce::uint32 colour);
    // Midpoint circle outline; pixels outside the image are skipped.
    void drawCircle (float centreX, float centreY, float radius, juce::uint32 colour);
    // Filled disc made of horizontal and vertical line spans.
    void fillCircle (float centreX, float centreY, float radius, juce::uint32 colour);
    // Drawn through the framework's graphics on a premultiplied copy, then read back.
    void drawRoundedRectangle (FloatBox& box, juce::uint32 fillColour, juce::uint32 outlineColour, float cornerSize,
                               float lineThickness);

    //==========================================================================
    // Sampling, resampling, resizing and rotation (SxImageResample.cpp). Filter types: 0 nearest,
    // 1 bilinear, 2 bilinear, 3 area average, 4 bilinear when enlarging else area average,
    // 5 bilinear, 50 (resize only) no resampling.
    // The colour at a non-integer point (clamped into the image).
    juce::uint32 sample (float x, float y, int type) const;
    // Writes destinationBox of this image from sourceBox of source; neither box changes. Boxes of
    // equal size are a plain region copy whatever the type.
    void resampleFrom (const SxImageRgbaBytes& source, const FloatBox& sourceBox, const FloatBox& destinationBox,
                       int type);
    // Unscaled copy of the box to the point, clipped to both images.
    void copyRegionFrom (const SxImageRgbaBytes& source, const FloatBox& sourceBox, const SxPoint& destination);
    // Replaces the pixels by the whole image resampled to the new size (the image must own them).
    void resize (int newWidth, int newHeight, int type);
    void shrinkToFitInside (const FloatBox& target);
    void shrinkToFitRect (const FloatBox& target);
    // Cover-fits the image into box (aspect kept, centred) and becomes the box's size.
    void resizeToFill (const FloatBox& box, int type);
    // New images owned by the caller; this image is unchanged.
    SxImageRgbaBytes* rotateClockwise90() const;
    SxImageRgbaBytes* rotateCounterClockwise90() const;
    SxImageRgbaBytes* rotate180() const;
    // The pixels turned upright for the Exif orientation 2 to 8 (mirrors and quarter turns) in
    // one pass; null for any other value. Throws std::bad_alloc when memory runs out, as do the
    // turns above.
    SxImageRgbaBytes* createUpright (int orientation) const;
    // Row copies of the box to the point; clipped to both images.
    void copyRegionUnclipped (const SxImageRgbaBytes& source, const FloatBox& box, const SxPoint& destination);
    // Each byte v of the box becomes the pixel (v, v, v, v); clipped to both images.
    void copyGreyRegionFrom (const SxImageAlphaByte& source, const FloatBox& box, const SxPoint& destination);
    // Fills the image with the source repeated at the scale (bilinear samples).
    void tileFrom (const SxImageRgbaBytes& source, float scale);
    // Nine pieces (top-left, top, top-right, left, centre, right, bottom-left, bottom,
    // bottom-right; centre may be null) stretched into the box.
    void drawNinePatch (std::vector<SxImageRgbaBytes*> pieces, float scale, const FloatBox& box);

    //==========================================================================
    // Filters of the looks (SxImageFilters.cpp).
    // Box blur of this image into destination (the same image is allowed): radius below 1 copies;
    // otherwise r = int(radius + 0.5) and each byte is the truncated mean of the (2r + 1)^2 window
    // clipped to the smaller of the two sizes. Cost does not depend on the radius.
    void boxBlur (SxImageRgbaBytes& destination, float radius) const;
    // In place; alpha kept. Each pixel moves toward its tone on black -> colour -> white by amount.
    void tintByLuminance (juce::uint32 colour, float amount, const FloatBox* area);
    // Soft light of the colour (weakened by the mask) over mid grey, applied to source into this image.
    void softLightColourThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, juce::uint32 colour);
    // Overlay of blend on base, put over this image's pixels (area not clipped; kept inside this image).
    void overlayBlend (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, const FloatBox* area);
    // Row y and column x to and from plain arrays (width or height pixels).
    void getRow (juce::uint32* out, int y) const noexcept;
    void setRow (const juce::uint32* in, int y) noexcept;
    // Defined by the effect library (fxlib/FxByteAccess.cpp). A pixel as its four bytes in memory
    // order: alpha, red, green, blue. Reads outside the image give four zeros; the setters and
    // setColumnBytes do not check x and y, and a column buffer holds height * 4 bytes.
    void getPixelBytes (juce::uint8 out[4], int x, int y) const noexcept;
    void setPixelBytes (const juce::uint8 in[4], int x, int y) noexcept;
    void getColumnBytes (juce::uint8* out, int x) const noexcept;
    void setColumnBytes (const juce::uint8* in, int x) noexcept;

    //==========================================================================
    // Blend forms of the effect library (fxlib/FxBlendModes.cpp). Each works over the whole of this
    // image; operands read outside their bounds give transparent black.
    // Shift overlay of the blend by the base, its alpha scaled by the distance of the blend's
    // grey from level, strength k; put over this image.
    void overlayByDistance (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float k, int level);
    // Multiplies this image by the source through the mask (strength k); mask 0 leaves a pixel.
    void multiplyThroughMask (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float k);
    // The darker of base and blend, mixed back toward the base by 1 - k.
    void darkenMix (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend, float k);
    // The source moved toward its weighted grey by k over the area (of this image, clipped on a copy).
    void mixToWeightedGrey (const SxImageRgbaBytes& source, float wR, float wG, float wB, float k,
                            const FloatBox* area);
    void getColumn (juce::uint32* out, int x) const noexcept;

    //==========================================================================
    // Palettes (fxlib/FxPalettes.cpp; see fxlib/FxPalettes.h).
    // Red, green and blue reduced to levels steps as SxImageAlphaByte::posterize does; alpha kept.
    void posterize (int levels) noexcept;
    // Each pixel's red, green and blue moved to the nearest point of the line through the palette,
    // then dithered by (randomFloat() - 0.5) * 3 per channel (truncated, clamped); alpha kept.
    void mapToPaletteLine (const std::vector<juce::uint32>& palette);
    // The colours as square cells (width / 20 pixels) in columns of 11, from the top-left corner.
    void drawColourColumns (const std::vector<juce::uint32>& colours);
    // Fills the image with opaque black and a grid of swatches: trunc(sqrt(n)) rows (one more when
    // they do not hold n), trunc(n / rows) columns, the colours running along the rows; cells that
    // hold no colour stay black. An empty list leaves the image as it is.
    void drawColourSwatches (std::vector<juce::uint32> colours);

    //==========================================================================
    // Tints (fxlib/FxTints.cpp; see fxlib/FxTints.h).
    // Each pixel moved by amount toward a tone from the colour (dark pixels) to white (light ones);
    // the tone keeps the pixel's alpha.
    void shadowTint (juce::uint32 colour, float amount);
    // Red, green and blue multiplied by the colour's ((v * c) >> 8), shown by the mask times the
    // colour's alpha: mask 0 leaves a pixel.
    void multiplyColourThroughMask (const SxImageAlphaByte& mask, juce::uint32 colour);
    // This image is the blurred layer of a glow and base the sharp one (both over base's size): the
    // blur's soft light of base, doubled, is mixed into base by half the blur's alpha (base changes),
    // then this image becomes that, moved back toward the old base by keep, and tinted by
    // tintAmount (tintPixelByLuminance). spare is not read.
    void glowBlendAndTint (SxImageRgbaBytes& base, SxImageRgbaBytes* spare, float keep, juce::uint32 colour,
                           float tintAmount);
    // Defined by the geometry library (geometry/MaskBlends.cpp): this image becomes a blend steered
    // by the mask (x = mask / 255): from this image to low over 0..0.25, low to middle over
    // 0.25..0.5, middle to high over 0.5..1, each drawn over the other with blendColorOverPixel.
    void blendFourByMask (const SxImageRgbaBytes& high, const SxImageRgbaBytes& middle, const SxImageRgbaBytes& low,
                          const SxImageAlphaByte& mask);
    // Colour looks (fxlib/FxColourLooks.cpp): every pixel's hue shifted in place by shiftPixelHue, and
    // the shifted pixel also copied into destination at the same place (inside it).
    void shiftHueInto (SxImageRgbaBytes& destination, float amount);
    void setColumn (const juce::uint32* in, int x) noexcept;

    // Defined by the effect library (fxlib/sketch/WarpBrush.cpp; the field is declared there). This
    // image becomes the source resampled along the field: over the area (null: the whole image;
    // else clipped to it), pixel (x, y) takes the bilinear sample of the source at (x, y) +
    // field(x, y) * amount when that point lies inside this image, and the source's own pixel at
    // (x, y) when it does not (never a border colour). The bilinear weights are fixed point, the
    // position rounded to 1/128 of a pixel and the sum rounded, where sample (x, y, 1) works in
    // floats and truncates twice: a byte may differ from it by up to 3 (white noise; less on smooth
    // pictures), and is equal at whole-pixel positions. The source may be
    // this image (it is then read from a copy). A field narrower or lower than the area is refused:
    // nothing changes and the result is false.
    bool applyDisplacement (const SxImageRgbaBytes& source, const DisplacementField& field, float amount,
                            const FloatBox* area);

    //==========================================================================
    // L*a*b* forms of the effect library (fxlib/colour/FxLabImages.cpp; the forms are described in
    // fxlib/colour/FxColourSpaces.h). Both loop over this image; pixels outside the destination are
    // skipped. Each pixel's bytes / 255 go through rgbToXyz and xyzToLab.
    // Float form: alpha as a float 0..255, L*, a*, b*.
    void toLabFloat (SxImageRgbaFloat& destination) const noexcept;
    // Packed form: alpha kept, L* x 2.55, a* + 128, b* + 128 clamped and truncated. The destination
    // may be this image.
    void toLabBytes (SxImageRgbaBytes& destination) const noexcept;
    // Tone forms of the effect library (fxlib/FxTone.cpp). Brightness a and contrast c lie in -1..1,
    // 0 meaning no change.
    // The source through the proportional brightness and the contrast curve into this image at the
    // same positions; alpha kept. The area (null: the whole source) is clipped on a copy to the
    // source and to this image.
    void brightnessContrast (const SxImageRgbaBytes& source, float brightness, float contrast, const FloatBox* area);
    // The source's soft light under its own blurred, inverted grey (lifts shadows, lowers highlights),
    // over the common area of the two images.
    void softLightInvertedBlur (const SxImageRgbaBytes& source);
    // Hue byte of every pixel moved by shift * 100, wrapping through its low 8 bits.
    void shiftHue (float shift);
    // Every colour byte v becomes (v / 255)^exponent * 255, truncated; alpha kept.
    void applyGamma (float exponent);
    // Shadows and highlights (fxlib/FxShadowsHighlights.cpp; the pixel forms are described in
    // fxlib/FxShadowsHighlights.h). This image is the destination, of the source's size (another
    // size leaves it as it is), and may be the source.
    // The source with its highlights recovered by highlights, then its shadows lifted by shadows,
    // saturation scaling the HSL saturation of both steps.
    void shadowsHighlights (const SxImageRgbaBytes& source, float shadows, float highlights, float saturation);
    // The source with its highlights recovered at full amount.
    void recoverHighlights (const SxImageRgbaBytes& source, float saturation);
    // The source with its shadows lifted through a hard light of the inverted lightness.
    void liftShadowsHardLight (const SxImageRgbaBytes& source, float amount);
    // The source moved toward grey by 1 - saturationKeep, its shadows and highlights adjusted (on a
    // levelled copy, saturation 1.25), then unsharp-masked by sharpen where the tones are not dark.
    void shadowsHighlightsSharpened (const SxImageRgbaBytes& source, float shadows, float highlights, float sharpen,
                                     float saturationKeep);

    //===================================================================    // Levels and luminance masks (fxlib/FxLevels.cpp).
    // Red, green and blue of every pixel of the box (null: the whole image; kept inside the image)
    // whose alpha is not 0 through the levels table; alpha never changes.
    void levels (int black, int white, float gamma, float mix, const FloatBox* box);
    // One mask byte per pixel of the common area: 255 for brightness (r + g + b) / 3 in low..high,
    // falling to 0 over feather levels on either side.
    void lumaRangeMask (SxImageAlphaByte& mask, int low, int high, int feather) const;
    // The same for the band low <= brightness < high, whose upper feather starts at high itself.
    void lumaBandMask (SxImageAlphaByte& mask, int low, int high, int feather) const;

    //==========================================================================
    // Masked composites (fxlib/FxMaskedComposites.cpp); this image is the destination and is never
    // written outside its bounds.
    void blendDodgeBurnGreyMasked (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                                   const SxImageAlphaByte& mask, float strength);
    void blendMultiplySquaredMasked (const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                                     const SxImageAlphaByte& mask, float amount, const FloatBox* box);
    // Local histogram equalisation (fxlib/hefilter/). Called on the destination, which may be the
    // source: each pixel's luminance becomes its standing among the luminances of a window around it
    // (window 0..1 of the longer side, plus a margin), the colour rebuilt around it. flatness 1 is
    // classic equalisation, lower values a power curve; terms * 15 harmonics; smoothing damps the
    // higher ones; passThrough keeps that share of the pixel's own luminance. Alpha is untouched.
    void localHistogramEqualize (const SxImageRgbaBytes& source, float window, float flatness, float terms,
                                 float smoothing, float passThrough);
    // One luminance byte a pixel (0.212671 R + 0.71516 G + 0.072169 B, truncated) into plane, which is
    // resized to width * height; returns that count.
    int luminanceBytes (std::vector<juce::uint8>& plane) const;

    //==========================================================================
    // Lit emboss and offset shadows of masks (geometry/shading/LitEmboss.cpp). Pixels are words
    // with alpha in the lowest byte; colours likewise.
    // Embosses the colours by the relief lit by one white light (SxLight::fromDegrees of the two
    // angles). The relief is tiled at tileScale over the image unless it has the image's size and
    // tileScale is 1. The normal at (x, y) comes from the 3 x 3 window starting at column x (it
    // reads one column to the right). Each channel gains offset * 255, then the light's excess
    // over a flat surface (and a highlight when shine > 0), or loses its shortfall; alpha is kept.
    // protect (the image's size, or null) holds pixels back by its bytes / 255. area: truncated,
    // kept inside the image; null is the whole image.
    void embossWithLight (SxImageAlphaByte& relief, SxImageAlphaByte* protect, float tileScale, float azimuthDegrees,
                          float elevationValue, float depth, float offset, float shine, const FloatBox* area);
    // The classic integer bump map: the relief tiled at tileScale, a light vector of whole numbers
    // from the two angles in degrees, each colour channel scaled by shade / (sin(elevation) * 255);
    // faces turned away get sin(elevation) * shadowLevel. Row 0, the last two rows and the last two
    // columns are not changed (the 3 x 3 window starts at the pixel).
    void bumpEmboss (SxImageAlphaByte& relief, float tileScale, float azimuthDegrees, float elevationDegrees,
                     float depth, float shadowLevel);
    // The mask, box-blurred twice at radius / 2, drawn in colour over this image with mask pixel
    // (x, y) landing on (x + trunc(offsetX), y + trunc(offsetY)). area is in this image's
    // coordinates and limits the pixels written (null: the whole image); the mask is read around
    // the area moved back by the offset, widened by radius * 1.25 so the blur has its surroundings.
    // An inverted area draws nothing.
    void drawMaskShadow (SxImageAlphaByte& mask, juce::uint32 color, float radius, float offsetX, float offsetY,
                         const FloatBox* area);
    // The image's own alpha, box-blurred twice at radius / 2 and moved by the offset, laid behind
    // the image in colour: opaque pixels keep their words.
    void drawDropShadowBehind (juce::uint32 color, float radius, float offsetX, float offsetY);
    // The mask, box-blurred twice at radius / 2, drawn in colour over every image pixel (x, y) from
    // mask byte (trunc(x + position[0] - offsetX), trunc(y + position[1] - offsetY)) where that lies
    // in the mask.
    void drawMaskShadowAt (SxImageAlphaByte& mask, juce::uint32 color, float radius, float offsetX, float offsetY,
                           const float position[2]);
    // Defined by the effect library (fxlib/cimg/CImgFilters.cpp), on CImg. CImg's exceptions never
    // leave them; the image is then left as it was.
    // Replaces the pixels by a Lanczos-resampled copy (a = 3, the kernel widened by the reduction
    // when shrinking) of trunc(width) x trunc(height), alpha resampled like the colours; name and
    // flags kept. A width or height below 1 empties the image (trunc(width) x trunc(height), no
    // pixels). Negative sizes, sizes that are no number or above the pixel cap, and the current
    // size leave the image as it is. The library's own separable resampler rather than CImg's, which takes several times as
    // long and aliases when shrinking.
    void resizeLanczos (float newWidth, float newHeight);
    // Watershed posterisation of red, green and blue: every strict local minimum (below threshold)
    // of the grey's gradient magnitude seeds a region with the sigma-blurred colour there, grown
    // along the gradient. The flag has no effect. Images smaller than 3 x 3 are left unchanged.
    void watershed (float threshold, float sigma, bool unused);
    // Defined by the effect library (fxlib/cimg/AnisotropicSmooth.cpp): red, green and blue smoothed
    // along the tensor field (alpha b, sigma a + 1) max(iterations, 1) times; alpha kept.
    void anisotropicSmooth (float sigmaOffset, float alpha, int iterations);

    //==========================================================================
    // Tone steps of the grunge looks (SxImageLooks.cpp).
    // Each pixel moved by amount toward its tone on black -> dark -> (mid grey) light -> white,
    // luminance (r + g + b) / 765; the tone keeps the pixel's alpha, so the colours' alphas do nothing.
    void twoColourTone (juce::uint32 darkColour, float amount, juce::uint32 lightColour) noexcept;
    // Overlay of each colour channel of source with the grey of greySource, mixed by amount into this
    // image over the source's size; pixels outside an image read as 0. This image may be greySource
    // (each position is read before it is written).
    void bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource, float amount) noexcept;
    // bleach that hands each run of this image's rows to then as soon as they are bleached, on the
    // thread that bleached them, while they are still in the cache: a row step that follows the
    // bleach goes with its pass instead of reading the picture again. Every row of this image is
    // handed on once, in any order and on any thread (where the sizes differ, once all are done).
    void bleach (const SxImageRgbaBytes& source, const SxImageRgbaBytes& greySource, float amount,
                 const std::function<void (int firstRow, int endRow)>& then);

    //==========================================================================
    // Storage inside property sets and streams (implemented with the property sets).
    // Writes the raw or packed form of the image under key.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key, bool raw);
    // A new image owned by the caller, or null.
    static std::unique_ptr<SxImageRgbaBytes> loadFromPropertySet (const SxPropertySet& set, const juce::String& key,
                                                                  bool raw);
    // Writes the "IMAG" chunk; fails for an image too large for the packed form's sizes.
    static juce::Result writeToStream (const SxImageRgbaBytes& image, juce::OutputStream& out);
    // Reads an "IMAG" chunk (or a bare packed stream); a new image owned by the caller, or null.
    static std::unique_ptr<SxImageRgbaBytes> readFromStream (juce::InputStream& in);
    // For pixels held as alpha followed by premultiplied blue, green, red: straight alpha, red,
    // green, blue (min(255, c * 255 / alpha)); alpha 0 gives the word 0.
    void unpremultiplyReversedColours() noexcept;

    //==========================================================================
    // Swap and page files (SxSwapFiles.cpp): int16 width, int16 height, then the pixel words as
    // stored, in a file of the application data folder. deleteSwapFile is in SxSwapFiles.h.
    // Writes the named swap file; fails when a write failed, the name is not a plain file name,
    // or a side exceeds 32767 pixels (the 16-bit size fields would corrupt it).
    juce::Result writeSwapFile (const juce::String& fileName);
    // The same into a file found beforehand (getSwapFile), so that a worker thread can write it
    // without asking the application for its folder. Only reads the image.
    juce::Result writeSwapFileTo (const juce::File& file) const;
    // Replaces the contents with the named swap file; succeeds when pixel bytes were read. A file
    // whose sizes are not positive or too large leaves the image empty and fails.
    juce::Result readSwapFile (const juce::String& fileName, bool deleteAfterRead);
    // Writes the page file (name + ".tmp"); true when this call wrote it.
    bool pageOut (bool force, bool releaseAfter);
    // Frees the pixel array while a page file holds it.
    void releasePagedPixels();
    // Reads the pixels back from the page file; true when pixel bytes were read.
    bool pageIn (bool deleteAfter);

    //==========================================================================
    // Defined by the geometry library (geometry/strokes/SoftStreaks.cpp).
    // Short soft segments scattered wherever the mask (this image's size) is set, a segment at a
    // pixel more likely the brighter the mask there: chance m * (1 / spacing)^2 / scale / 255 drawn
    // from randomFloatAt, ends jittered by spread * scale around the pixel, drawn width wide at
    // minimum width scale, in colour or (useSourceColors with a source) the source's colour there.
    // The same inputs always give the same streaks.
    void scatterStreaks (const SxImageRgbaBytes* colorSource, const SxImageAlphaByte& mask, float spacing, float spread,
                         bool useSourceColors, juce::uint32 color, float width, float scale);
    // A capsule from (x1, y1) to (x2, y2) whose width and opacity run linearly from the first end's
    // to the second's, soft toward its rim; parts thinner than minWidth are drawn at minWidth with
    // the opacity lowered in proportion. Coinciding ends draw nothing.
    void drawSoftSegment (const juce::uint32& color, float x1, float y1, float width1, float opacity1, float x2,
                          float y2, float width2, float opacity2, float minWidth);

    //==========================================================================
    // Defined by the effect library (fxlib/paint/FxOilPaint.cpp): oilPaintWithMask on this image,
    // the top and bottom halves (each with trunc(size) rows of overlap) filtered at once on a worker
    // and the calling thread when there are two processors or more; the same bytes as one pass.
    void oilPaintWithMaskThreaded (const SxImageAlphaByte& mask, float size);

private:
    void takeNextName();
    void allocateZeroed (int width, int height);
    // For constructors that write every pixel right away.
    void allocateUninitialised (int width, int height);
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
    // As create, but the bytes are NOT cleared: only for a caller that writes every byte before
    // the image is read or handed on (on failure it deletes the image unread).
    static SxImageAlphaByte* createUninitialised (int width, int height);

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
    // The box (edges truncated, clipped to this image) written into an ARGB framework image as
    // opaque grey of each byte, at the same coordinates; pixels of the framework image outside the
    // box, or outside itself, are left alone. Other formats are left alone.
    void copyRegionToImage (juce::Image& image, const FloatBox& box) const;
    // Smallest box around bytes > threshold; (width, height, 0, 0) when there are none.
    FloatBox getBoundsAboveThreshold (juce::uint8 threshold) const noexcept;

    // Row y into out (width bytes) and back; no bounds check.
    void getRow (juce::uint8* out, int y) const noexcept;
    void setRow (const juce::uint8* in, int y) noexcept;
    // Defined by the effect library (fxlib/FxMaskRegions.cpp): the closed polygon through the points
    // (the first point is appended when the last differs from it) filled by integer scan conversion,
    // the bytes strictly between each pair of edge crossings of a row set to trunc(value * 255) for
    // values up to 1, else trunc(value) (kept within 0..255). An empty list fills nothing.
    void fillPointListPolygon (SxPointList& points, float value);

    //==========================================================================
    // Drawing (SxImageDrawing.cpp).
    // area: a copy clipped to the image; value = trunc(value * (1 - amount)).
    void fade (float amount, const FloatBox* area);
    // area: a copy clipped to the image; value = 255 - value.
    void invert (const FloatBox* area);
    // Sets the bytes of the box (kept inside the image).
    void fillRect (const FloatBox& box, juce::uint8 value);
    void drawLine (const SxPoint& from, const SxPoint& to, juce::uint8 value);
    // A line of the given width written as a hard mask (no blending).
    void drawSmoothLine (const SxPoint& from, const SxPoint& to, juce::uint8 value, float lineWidth);
    void drawRoundedRectangle (FloatBox& box, juce::uint8 fillValue, juce::uint8 outlineValue, float cornerSize,
                               float lineThickness);

    //==========================================================================
    // Sampling, resampling, resizing and rotation (SxImageResample.cpp). Filter types: 0 nearest,
    // 1 bilinear (8-bit fixed point), 2 bicubic, 3 area average, 4 by direction.
    juce::uint8& sample (juce::uint8& out, float x, float y, int type) const;
    // Truncates both boxes' edges in place first; the mapping is edge to edge.
    void resampleFrom (const SxImageAlphaByte& source, FloatBox& sourceBox, FloatBox& destinationBox, int type);
    // Truncates the source box's edges in place; copy clipped to both images.
    void copyRegionFrom (const SxImageAlphaByte& source, FloatBox& sourceBox, const SxPoint& destination);
    void resize (int newWidth, int newHeight, int type);
    // In place: width and height are exchanged by the quarter turns.
    void rotateClockwise90();
    void rotateCounterClockwise90();
    void rotate180();

    //==========================================================================
    // Dithered shadow mask of a grey image (SxImageLooks.cpp): each byte v becomes
    // trunc((r - 0.5) * 3 + (1 - (1 - x)^2) * 255) with x = clamp(1 - v / (high - low), 0, 1) and a fresh
    // randomFloat r per byte, clamped to 0..255. high == low gives 0 or 1 everywhere. The third
    // argument is accepted and has no effect.
    void applyBlackThreshold (int low, int high, int unused);

    //==========================================================================
    // Storage inside property sets (implemented with the property sets).
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key, bool raw);
    static std::unique_ptr<SxImageAlphaByte> loadFromPropertySet (const SxPropertySet& set, const juce::String& key,
                                                                  bool raw);
    // Stores value at (x, y) when marker is not 255 and (x, y) is inside; nothing otherwise.
    void setPixelClipped (juce::uint8 value, int x, int y, int marker) noexcept;

    // Defined by the effect library (fxlib/FxBlendModes.cpp): each byte of the area (of this image,
    // clipped on a copy) becomes the weighted grey clamp(trunc(R wR + G wG + B wB)) of the source
    // pixel at the same place (0 outside the source).
    void setWeightedGrey (const SxImageRgbaBytes& source, float wR, float wG, float wB, const FloatBox* area);

    // Defined by the effect library (fxlib/FxTone.cpp): every byte of the source through the
    // proportional brightness and the contrast curve into this image at the same position (over
    // the common area).
    void brightnessContrast (const SxImageAlphaByte& source, float brightness, float contrast);
    // Unsharp mask of the source into this image over the common area: each byte becomes
    // clamp(trunc((s - b) * amount + s)), b the box blur at radius (a fractional radius mixes the
    // blurs at the rounded radius and at ceil(radius), at least 1). This image may be the source.
    void sharpen (const SxImageAlphaByte& source, float amount, float radius);
    // Every byte v becomes (v / 255)^exponent * 255, truncated.
    void applyGamma (float exponent);
    // Defined by the effect library (fxlib/FxLevels.cpp): every non-zero byte of the box (null: the
    // whole image; kept inside the image) through the levels table; zeros stay 0.
    void levels (int black, int white, float gamma, float mix, const FloatBox* box);

    //==========================================================================
    // Defined by the effect library's blurs (fxlib/blur/FxBoxBlurs.cpp).
    // Moves this mask towards other in 8-bit fixed point: d = trunc(amount * 256) (kept in 0..256),
    // each byte of this image becomes (this * (256 - d) + other * d + 127) >> 8. other is read with
    // its own row length and must be at least as large as this image.
    void mixWith (const SxImageAlphaByte& other, float amount);
    // Each byte of the area (null: the whole image; clipped to this image) becomes
    // trunc(mask / 255 * this) in single precision; the mask must cover the area.
    void multiplyByMask (const SxImageAlphaByte& mask, const FloatBox* area);

    //==========================================================================
    // Defined by the geometry library (geometry/PixelCompositing.cpp).
    // Takes the source's size (new bytes) and the alpha byte of each of its pixels, row after row.
    void copyAlphaFrom (const SxImageRgbaBytes& source);

    //==========================================================================
    // Defined by the effect library (fxlib/sketch/EdgeMasks.cpp).
    // Lines of this mask: destination = clamp(trunc(mask / local mean * 255)) with the mean of
    // blurAlpha at radius (a mean of 0 gives 255 for a non-zero byte, else 0), then levels (120,
    // 255, gamma * 0.5 - 0.1, 1). The destination has this mask's size and may be this mask.
    void divideByBlur (SxImageAlphaByte& destination, float radius, float gamma);
    // divideByBlur (destination, radius, gamma); the two middle arguments have no effect.
    void divideByBlurWithWeight (SxImageAlphaByte& destination, float radius, float unused1, float unused2,
                                 float gamma);
    // Every byte v becomes trunc(v * (1 - amount)), clamped to 0..255 for amounts outside 0..1.
    void fadeBy (float amount);

    // Defined by the effect library (fxlib/cimg/CImgFilters.cpp): the mask becomes its gradient
    // magnitude (blur by sigma when sigma > 0, Sobel masks, exponent, optional normalisation),
    // trunc(M * 255) clamped to 0..255. CImg's exceptions leave the mask as it was.
    void gradientMagnitude (float sigma, float exponent, bool normalise);
    // Defined by the effect library (fxlib/cimg/AnisotropicSmooth.cpp), each in place; iterations 0
    // and 1 both run one smoothing pass. Optionally median and pencil sketch first; quality 2, 1 or
    // anything else picks finer or coarser angle steps.
    void anisotropicSketchSmooth (float sigmaOffset, float sketchAmount, bool preSketch, int quality, int iterations);
    // Median, blur and inverse-diffusion sharpening, then one smoothing pass; equalise spreads the
    // histogram over 0..255 afterwards. The second argument has no effect.
    void sharpenedAnisotropicSmooth (float sigmaOffset, float unused, bool equalise);
    // Smoothing along the field of alpha b; further iterations with coarser settings.
    void anisotropicSmooth (float sigmaOffset, float alpha, int iterations);

    // Defined by the effect library (fxlib/sketch/SusanEdges.cpp).
    // The mask becomes black (0) one-pixel edge lines on white (255): the 3 x 3 SUSAN response with
    // brightness threshold 20, its thinning and linking, then the lines drawn. A constant mask
    // becomes all white; the two outermost rows and columns always stay white.
    void susanEdgeLines();

    //==========================================================================
    // Defined by the geometry library (geometry/paths/MaskTracing.cpp).
    // Smooths the jagged edges of this mask into destination: the mask thresholded as the tracing
    // functions do (lo = -1: 76 and above; else lo <= v <= hi), its outermost rows and columns
    // always background, traced with potracelib (speckles of at most turdsize pixels dropped); each
    // outline, as a closed curve, smoothed by amount and filled into destination in trace order,
    // 255 for outlines and 0 for the holes that follow them. Pixels outside every outline are left
    // as they were. Nothing is written when tracing fails.
    void smoothMaskByTracing (SxImageAlphaByte& destination, int turdsize, int lo, int hi, float amount) const;

    //==========================================================================
    // Defined by the effect library (fxlib/FxGrain.cpp).
    // Overwrites every byte with film grain centred on 127: seven octaves of the noise lattice of
    // FractalNoise (seed) built row by row, one lattice unit being grainSize / 15 * scale pixels.
    // origin is the place of this image's first pixel in a larger one, so that a band of rows made
    // with origin (0, firstRow) matches the same rows of the whole. Sizes up to 32767 a side.
    void generateGrain (float grainSize, float scale, int seed, const SxPoint& origin);
    // generateGrain with origin (0, 0), the top half of the rows on a worker thread and the bottom
    // half on the caller; byte for byte the one-thread result.
    void generateGrainThreaded (float grainSize, float scale, int seed);

    // Defined by the effect library (fxlib/FxScatter.cpp).
    // Every byte, in row order, is copied in place to a random nearby place (angle over the full
    // circle, offsets within floor(-radius) .. floor(radius)) drawn from this thread's seeded
    // sequence: seedGlobalRandom (seed), then three draws a pixel.
    void scatter (float radius, int seed);

    // Defined by the effect library (fxlib/FxColourMasks.cpp).
    // Each byte v becomes value when low <= v < high, else 255 - value (low == high: all 255 - value).
    void thresholdBand (int low, int high, juce::uint8 value) noexcept;
    // The dithered shadow falloff of applyBlackThreshold: each byte v becomes
    // trunc((r - 0.5) * 3 + (1 - (1 - x)^2) * 255) with x = clamp(1 - v / (high - low), 0, 1) and r a
    // fresh randomFloat per byte, clamped to 0..255.
    void ditheredFalloff (int low, int high);

    // Defined by the effect library (fxlib/FxPalettes.cpp): every byte reduced to levels steps,
    // v -> trunc(255 / (levels - 1)) * min(v / trunc(256 / levels), levels - 1). 1 level gives 0;
    // fewer than 1 or more than 256 leave the image as it is.
    void posterize (int levels) noexcept;

    // Defined by the geometry library (geometry/painted/OilSketch.cpp).
    // Overwrites every byte with four octaves of value noise (the lattice of generateGrain, feature
    // size 5, tile 20, persistence 0.75), one lattice unit being size / 15 * scale pixels.
    void fillFractalNoise (float size, float scale, int seed);
    // Every byte becomes max(0, this - other) at the same index. Images of different sizes are
    // refused: false, and nothing changes.
    bool subtractClamped (const SxImageAlphaByte& other) noexcept;

private:
    void allocateZeroed (int width, int height);
    // For constructors that write every byte right away.
    void allocateUninitialised (int width, int height);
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

    // L* of a float L*a*b* image (the second float of each pixel) as bytes and back
    // (fxlib/colour/FxLabImages.cpp). Both loop over this image; pixels outside the other image are
    // skipped. To bytes: trunc(L* / 100 x 255), clamped to 0..255.
    void lightnessToAlpha (SxImageAlphaByte& destination) const noexcept;
    // L* = byte / 255 x 100; alpha, a* and b* stay as they were.
    void lightnessFromAlpha (const SxImageAlphaByte& source) noexcept;

private:
    void allocateZeroed (int width, int height);
};
