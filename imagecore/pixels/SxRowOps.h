#pragma once
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include <vector>

// Row forms of per-pixel image operations. The image operations run through these same functions,
// so a caller that chains several steps over one row at a time (or stretches a texture a row at a
// time instead of into a whole image) gets exactly the bytes of the whole-image steps, without the
// full-size temporaries and the extra passes over memory.
namespace sxrows
{
// Whether the processor has AVX2 (the row forms then take eight pixels a step where that pays).
bool hasAvx2() noexcept;
// For tests: false keeps every row form on its SSE2 form; true (the default) lets the processor decide.
void allowAvx2 (bool allowed) noexcept;
// Whether the processor has AVX-512 (the foundation and byte-and-word forms) and the row forms may
// use it; hasAvx512Vbmi() also asks for its byte permutes.
bool hasAvx512() noexcept;
// The mark of a function written for the processors hasAvx512() admits (AVX2 among them).
#define TW_ROWS_AVX512 __attribute__ ((target ("avx2,avx512f,avx512bw")))
bool hasAvx512Vbmi() noexcept;
// For tests: false keeps the row forms at most on AVX2; true (the default) lets the processor decide.
void allowAvx512 (bool allowed) noexcept;

// pixels[i] = blendColourOver (pixels[i], colours[i]) for every i.
void blendColoursOver (juce::uint32* pixels, const juce::uint32* colours, int count) noexcept;

// Each pixel, its alpha replaced by alphas[mask[i]], laid over the colour by blendColourOver:
// pixels[i] = colour with that pixel over it.
void pixelsOverColour (juce::uint32* pixels, const juce::uint8* mask, const juce::uint8* alphas, juce::uint32 colour,
                       int count) noexcept;

// The overlay of blend on base (per channel; alpha = aA * bA / 255) put over destination[i] by
// blendColourOver. destination may be the same row as base or blend.
void overlayOver (const juce::uint32* base, const juce::uint32* blend, juce::uint32* destination, int count) noexcept;

// Alpha of every pixel = truncToByte (alpha * keep); colour bytes kept.
void fadeAlpha (juce::uint32* pixels, int count, float keep) noexcept;

// Each pixel laid over the colour (the rule of SxImageRgbaBytes::flattenOntoColour): alpha 0
// takes the colour, 255 stays, the rest blend with integer weights and a single-precision quotient.
void flattenOntoColour (juce::uint32* row, int count, juce::uint32 colour) noexcept;

// A hole cut through a grain mask: mask[i] becomes 255 - truncToByte (mask[i] * keep) (the mask
// faded, then inverted), and the alpha of pixels[i] becomes (int) (mask[i] / 255 * alpha) with
// the new mask byte, in single precision.
void cutAlphaByFadedMask (juce::uint8* mask, juce::uint32* pixels, int count, float keep) noexcept;

// Alpha of every pixel = int (float (sourceAlpha) / 255 * float (alpha)); colour bytes kept.
void multiplyAlphaByAlpha (juce::uint32* pixels, const juce::uint32* source, int count) noexcept;

// greys[i] = (red + green + blue) / 3 of colours[i] (the grey mask of a colour image).
void greysOf (const juce::uint32* colours, juce::uint8* greys, int count) noexcept;

// The black threshold of SxImageAlphaByte::applyBlackThreshold on a row of greys: each byte takes
// the next float of draws as noise, in order.
class BlackThreshold
{
public:
    BlackThreshold (int low, int high) noexcept;
    void apply (juce::uint8* greys, int count, SxRandomFloats& draws) const noexcept;

private:
    float shade[256]; // y * 255 for every byte value
};

// The colour with alpha int (colourAlpha / 255 * mask byte) over each pixel (fillColourThroughMask).
class ColourThroughMask
{
public:
    explicit ColourThroughMask (juce::uint32 colour) noexcept;
    // scratch holds count words.
    void apply (const juce::uint8* mask, juce::uint32* pixels, juce::uint32* scratch, int count) const noexcept;

private:
    float alphaScale; // the colour's alpha / 255
    juce::uint32 colours[256];
};

// Each pixel moved by amount toward its tone on black -> colour -> white (luminance r + g + b);
// alpha kept.
class LuminanceTint
{
public:
    LuminanceTint (juce::uint32 colour, float amount) noexcept;
    void apply (juce::uint32* pixels, int count) const noexcept;

private:
    juce::uint32 tones[766];
    float amount, keep;
};

// Each pixel moved by amount toward its tone on black -> dark colour -> white -> light colour (by
// luminance r + g + b), every byte through the framework's lerp (SxImageRgbaBytes::twoColourTone).
class TwoColourTone
{
public:
    TwoColourTone (juce::uint32 darkColour, float toneAmount, juce::uint32 lightColour);
    void apply (juce::uint32* pixels, int count) const noexcept;

private:
    float amount, keep;
    juce::uint32 tones[766];
    std::vector<juce::uint8> mix;
};

// The bleach of a picture with a grey picture (SxImageRgbaBytes::bleach): each colour byte's
// overlay with the grey picture's mean, the mean of the three overlays, and each byte (alpha
// too) mixed toward that mean by amount. destination may be source or grey.
class Bleach
{
public:
    explicit Bleach (float amount);
    void apply (const juce::uint32* source, const juce::uint32* grey, juce::uint32* destination,
                int count) const noexcept;
    juce::uint32 pixel (juce::uint32 source, juce::uint32 grey) const noexcept;

private:
    float keep, take;
    std::vector<juce::uint8> overlay, mix;
    juce::uint8 third[766], alphaMix[256];
};

// Three soft-light passes of the grey that the colour (its alpha weakened by the mask byte) gives
// over mid grey, applied to each colour byte of source; alpha kept. destination may be source.
class SoftLightThroughMask
{
public:
    explicit SoftLightThroughMask (juce::uint32 colour);
    SoftLightThroughMask (const SoftLightThroughMask&) = delete;
    SoftLightThroughMask& operator= (const SoftLightThroughMask&) = delete;
    void apply (const juce::uint32* source, const juce::uint8* mask, juce::uint32* destination,
                int count) const noexcept;

private:
    std::vector<juce::uint8> passes;
    // The table (within passes) for mask value m and colour channel k (1..3): tables[m][k - 1].
    const juce::uint8* tables[256][3];
};

// Two source rows stretched across, kept by one thread for the rows it makes next (see
// GreyStretch::row with across).
template <typename Word>
class StretchedRows
{
public:
    // Where source row y is held (fresh false), or else the slot that does not hold row keep,
    // taken for y and count words long (fresh true: the caller fills it).
    Word* slotFor (int y, int keep, size_t count, bool& fresh)
    {
        for (int k = 0; k < 2; ++k)
            if (rows[k] == y)
            {
                fresh = false;
                return words[k].data();
            }
        const int k = rows[0] == keep ? 1 : 0;
        words[k].resize (count);
        rows[k] = y;
        fresh = true;
        return words[k].data();
    }

private:
    int rows[2] = { -1, -1 };
    std::vector<Word> words[2];
};

// Bilinear stretch of a grey image, one destination row at a time: the bytes that
// SxImageAlphaByte::resampleFrom (type 1) writes.
class GreyStretch
{
public:
    // The whole source onto a width x height image, as resampleFrom with the boxes (0, 0, source
    // size) and (0, 0, width, height). A source of the same size is copied; an empty one writes nothing.
    GreyStretch (const SxImageAlphaByte& source, int width, int height);
    // Whole-number boxes (already passed through the coordinate rule), columns x0..x1 of a
    // destination row; the boxes must differ in size.
    GreyStretch (const SxImageAlphaByte& source, const FloatBox& sourceBox, const FloatBox& destinationBox, int x0,
                 int x1);
    // Writes columns x0..x1 of row y to out[0 .. x1 - x0].
    void row (int y, juce::uint8* out) const noexcept;
    // False when row() writes nothing (an empty source or an empty mapping).
    bool writesRows() const noexcept { return ! empty; }

    using Across = StretchedRows<juce::uint8>;
    // The bytes of row (y, out), for a thread that makes its rows in order: an enlargement reads
    // each source row for several rows, and across keeps the last two stretched across, so that
    // each is stretched once instead of twice for every row that reads it.
    void row (int y, juce::uint8* out, Across& across) const;

    // A run of 32 columns whose pairs lie within 64 source bytes: where it starts in the source
    // row, and which of those bytes its left (first 32) and right (last 32) pixels are.
    struct PermuteRun
    {
        alignas (64) juce::uint8 bytes[64];
        int start = 0;
    };

    // A run of 16 columns as two halves of 8, each of whose pairs lie within the 16 source bytes
    // from its own start: per half, where it starts and which bytes its left (first 8) and right
    // (last 8) pixels are.
    struct ShuffleRun
    {
        alignas (32) juce::uint8 bytes[32];
        int start[2] = { 0, 0 };
    };

private:
    void prepare (const FloatBox& S, const FloatBox& D, int x0, int x1);
    // The source rows row y mixes down, and its weight (0..255) on y1.
    struct SourceRows
    {
        int y0, y1, fy;
    };
    SourceRows sourceRowsOf (int y) const noexcept;
    // The two source rows stretched across and mixed down with weight fy (0..255) on r1.
    void mixRows (const juce::uint8* r0, const juce::uint8* r1, int fy, juce::uint8* out) const noexcept;
    // Source row y stretched across, from across or made into it (leaving the row keep there).
    const juce::uint8* acrossRow (int y, int keep, Across& across) const;

    const SxImageAlphaByte& source;
    bool copies = false, empty = false;
    int count = 0;
    float spanY = 1.0f, sSpanY = 0.0f, dTop = 0.0f, sTop = 0.0f;
    // Per column: the first of the two source columns read as a pair, and the weights 0..256 on
    // the right and the left one.
    std::vector<int> pairAt;
    std::vector<juce::uint16> rightWeight, leftWeight;
    // The leading runs of columns that one 64-byte load of the source row covers.
    std::vector<PermuteRun> permuteRuns;
    // The leading runs of columns that two 16-byte loads of the source row cover, for processors
    // without byte permutes across 64 bytes, whose gathers are slow.
    std::vector<ShuffleRun> shuffleRuns;
};

// Bilinear stretch of an RGBA image, one destination row at a time: the bytes that
// SxImageRgbaBytes::resampleFrom (types 1, 2, 5 and 4 when enlarging) writes.
class RgbaStretch
{
public:
    // The whole source onto a width x height image (boxes from getBounds()). A source of the same
    // size is copied; an empty one writes nothing.
    RgbaStretch (const SxImageRgbaBytes& source, int width, int height);
    // The mapping of resampleFrom for columns x0..x1; the boxes must differ in size.
    RgbaStretch (const SxImageRgbaBytes& source, const FloatBox& sourceBox, const FloatBox& destinationBox, int x0,
                 int x1);
    // Writes columns x0..x1 of row y to out[0 .. x1 - x0].
    void row (int y, juce::uint32* out) const noexcept;
    // False when row() writes nothing (an empty source or an empty mapping).
    bool writesRows() const noexcept { return ! empty; }

    using Across = StretchedRows<juce::uint32>;
    // As GreyStretch's row with across.
    void row (int y, juce::uint32* out, Across& across) const;

private:
    void prepare (const FloatBox& S, const FloatBox& D, int x0, int x1);
    // As GreyStretch's, fy in 0..1.
    struct SourceRows
    {
        int y0, y1;
        float fy;
    };
    SourceRows sourceRowsOf (int y) const noexcept;
    void mixRows (const juce::uint32* r0, const juce::uint32* r1, float fy, juce::uint32* out) const noexcept;
    const juce::uint32* acrossRow (int y, int keep, Across& across) const;

    const SxImageRgbaBytes& source;
    bool copies = false, empty = false;
    int count = 0;
    float scaleY = 0.0f, dTop = 0.0f, sTop = 0.0f;
    std::vector<int> pairAt;
    std::vector<float> weight;
};
} // namespace sxrows
