#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// Reduction of images to a small palette through libimagequant. The palette is learnt from an
// analysis copy (the palette source itself, or a 250 x 250 resample of it once the image to remap
// is 500 pixels or more on a side); the image is remapped in place. Remapping never changes a
// pixel's alpha; palette entries are pixel words with alpha 255.
//
// Every call returns true when the image was remapped. On any failure (a value the library refuses,
// such as fewer than 2 colours, an empty image, or an error the library reports) it returns false,
// the palette comes back empty and the image holds exactly what it held before.

// Palette learnt from paletteSource (the image itself when null), image remapped to it.
bool quantizeColors (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool dither,
                     SxImageRgbaBytes* paletteSource);

// quantizeColors in two steps, the palette learnt on a thread of its own while the caller goes on
// with other work: the same palette and the same remap. The palette source must stay as it is
// until remap has returned (or the object is gone).
class PaletteLearning
{
public:
    // Starts learning from paletteSource the palette for a width x height picture.
    PaletteLearning (const SxImageRgbaBytes* paletteSource, int width, int height, int colours);
    ~PaletteLearning();
    PaletteLearning (const PaletteLearning&) = delete;
    PaletteLearning& operator= (const PaletteLearning&) = delete;
    // Waits for the palette, then remaps image (of the size given) as quantizeColors does, with the
    // remapped picture written to destination (of the same size, or image itself); on failure
    // destination is left as it is.
    bool remapInto (std::vector<uint32_t>& palette, const SxImageRgbaBytes& image, SxImageRgbaBytes& destination,
                    bool dither);
    // The undithered remapInto of an opaque image, its pixels left as palette indices: each pixel's
    // index goes to indices (of the image's size) and each index's colour (opaque) to colours, so
    // that colours[index] is the pixel remapInto writes. False when the image has a translucent
    // pixel or the remap fails; indices may then hold anything.
    bool remapIndicesInto (std::vector<uint32_t>& colours, const SxImageRgbaBytes& image, SxImageAlphaByte& indices);
    // remapIndicesInto with the indices kept in destination's own pixels, as
    // medianFilterIndexedOverTail reads them: a plane of planeRowStep bytes a row (0: the
    // width) at the back of its pixels, each row's indices first. destination may be image itself
    // (then image must be opaque, and its picture is lost), so that no plane is needed beside the
    // picture; alsoTake, when given, is handed each row of image before it may be overwritten, to
    // fill the rest of its plane row (planeRowStep - width bytes). False, with image left as it is,
    // when the remap cannot be made so (a translucent pixel, the quantizer's test settings); a
    // failure once image has been written over throws std::bad_alloc.
    using PlaneRowTaken = std::function<void (int y, const uint32_t* pictureRow, uint8_t* rest)>;
    bool remapIndicesIntoTail (std::vector<uint32_t>& colours, const SxImageRgbaBytes& image,
                               SxImageRgbaBytes& destination, int planeRowStep = 0, const PlaneRowTaken& alsoTake = {});
    // Waits for the palette, and tells which it is: the same number for every learning that got
    // the same palette (one kept from an earlier learning of the same picture and count), another
    // for any other. 0 when none was learnt or it was learnt under a test setting.
    uint64_t paletteNumber();

private:
    struct State;
    std::unique_ptr<State> state;
};

// A learnt palette is kept for the next PaletteLearning of the same picture and count of colours
// (its remaps give the same bytes as one learnt afresh). This drops those kept, as at a fresh start,
// and tells how many there were.
size_t forgetLearntPalettes();

// Palette learnt from the image itself; when indices is given it receives every pixel's palette
// index at the same row and column (only where it is large enough).
bool quantizeColoursIndexed (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool dither,
                             SxImageAlphaByte* indices);

// A one-byte image reduced to at most `colours` grey levels.
bool posterizeAlpha (SxImageAlphaByte* image, int colours, bool dither);

// Palette only (the image is left unchanged), optionally sorted from darkest to brightest by
// red + green + blue; speed 1 (slowest, best) to 10.
bool computePalette (std::vector<uint32_t>& palette, SxImageRgbaBytes* image, int colours, bool sortByBrightness,
                     int speed);

// The image remapped to a given palette (1 to 256 entries).
bool remapToPalette (SxImageRgbaBytes* image, const std::vector<uint32_t>& palette, bool dither);

// Testing aid: makes the library abort a stage of the quantizer calls made on this thread until it
// is set back to none, so that the failure paths can be exercised with a real library error.
enum class QuantizerAbortStage
{
    none,
    palette, // while the palette is computed
    remap    // while the image is remapped
};
void setQuantizerAbortStageForTesting (QuantizerAbortStage stage);

// Testing aid: undithered remaps on this thread go through the library's own search alone (as
// every remap did before the nearest-colour search), to compare the two.
void setLibraryRemapOnlyForTesting (bool libraryOnly);

// Testing aid: the remap into the picture's own pixels (PaletteLearning::remapIndicesIntoTail) on
// this thread goes up this many rows at a time (0: its own choice, blocks too tall for a small
// picture to have more than one).
void setTailRemapBlockRowsForTesting (int rows);
