#pragma once
// Local histogram equalisation without histograms. For two luminances a and b the sign of a - b is
// a truncated series of odd sine harmonics; each harmonic splits into a cosine and a sine of the
// pixel's own luminance times a cosine and a sine field of the image. Box-filtering the two fields
// over the window and summing the harmonics gives, for every pixel at once, where its luminance
// stands among its neighbours' (the local cumulative histogram, mapped to -1..1). The colour is then
// rebuilt around the new luminance.
//
// Fixed point throughout: 8-bit luminance, filtered fields whose full scale is 255 * 2^23,
// 256-entry tables, and a 16-bit accumulator in which 16320 (255 * 64) stands for 1.
//
// Everything a call depends on travels in its job (HeFilterSettings included), so calls on
// different threads never share state. The report (settings, window findings, the term table) is
// always composed into HeFilterParams::report; it is written to standard error only when verbose.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The caller-facing knobs of one run; the entry fills the first five from its arguments.
struct HeFilterSettings
{
    double flatnessSource = 1.0;
    double passThroughSource = 0.0;
    double toleranceSetting = 0.0;
    double smootherWidthSetting = 0.0;
    int termCountSetting = 10;
    int windowSizeSetting = 25;
    int colourModeSetting = 1;
};

// A heap block that is kept while it is large enough and not too wasteful.
struct HeBlock
{
    std::unique_ptr<unsigned char[]> data;
    size_t capacity = 0;
};

// needed = count * elementSize: the block stays when capacity >= needed, capacity * factor <= needed
// and needed != 0; otherwise it is replaced by a new block of the needed size (none for 0). False
// when the allocation failed (the block is then empty).
bool reuseOrReallocate (HeBlock& block, size_t count, size_t elementSize, double factor);

struct HeFilterParams;
struct HeFilterTerm;
struct HeFilterPlanes;

struct HeFilterImages
{
    const SxImageRgbaBytes* source = nullptr;
    SxImageRgbaBytes* destination = nullptr;
    juce::uint32 started = 0;
    juce::int32 currentTerm = 0; // 0 before the first step and after the output

    // The destination from the shown plane: gray, or colour rebuilt around the new luminance by the
    // colour mode. Alpha bytes are never written.
    void writeOutput (const HeFilterParams& params, HeFilterPlanes& planes);
};

struct HeFilterParams
{
    juce::uint32 diagnosticMode = 0; // 0 normal; 1/2 raw/filtered cosine field; 3/4 raw/filtered sine
    int termCount = 0;               // N
    juce::uint32 firstTerm = 0;
    juce::uint32 allocatedTerms = 0;
    juce::uint32 activeTerms = 0;

    bool verbose = false;
    bool hammingWindow = false;
    bool gaussianDamping = false;
    bool windowAddback = false;
    bool clippingDiagnostic = false;
    bool twoBytePrecision = false;
    bool twoByteOutput = false;

    juce::uint32 inputKind = 0;         // 0 colour input, 1 gray output forced, 2 gray input
    juce::uint32 coefficientSource = 0; // 0 step series, 1 from a list (kept as given), 2 HE factor

    // One block for the per-term arrays, indexed 1..N.
    HeBlock termBlock;
    double* a = nullptr;             // series coefficients
    double* w = nullptr;             // damping
    double* b = nullptr;             // addback
    juce::int32* cosWidth = nullptr; // half-sizes (or diffusion iterations)
    juce::int32* cosHeight = nullptr;
    juce::int32* sinWidth = nullptr;
    juce::int32* sinHeight = nullptr;

    juce::uint32 filterMode = 0; // 0 window filtering, 1 biased diffusion
    int windowWidth = 0, windowHeight = 0;
    float addbackFactor = 0.0f;
    juce::uint32 windowSource = 0; // 1 from a list, 2 uniform
    juce::uint32 prescaleSet = 0, secondSet = 0, passThroughSet = 0;
    juce::int32 addbackMode = 0; // 0 none, 1 zero-input, 2 local-mean
    float passThrough = 0.0f, prescale = 0.0f, heFactor = 0.0f, inputOffset = 0.0f, smootherWidth = 0.0f,
          tolerance = 0.0f;
    juce::uint32 colourMode = 0;
    juce::uint32 separateReference = 0;

    struct TransferTable
    {
        bool enabled = false;
        float from = 0.0f, to = 0.0f;
        int points = 0;
    } transferTable;

    HeFilterImages* images = nullptr;
    bool accumulatorWanted = false;

    // Composed text: the verbose report, window findings, term and transfer tables.
    std::string report;

    // Every field 0 except: verbose and windowAddback on, N = 240, inputOffset 127.5, accumulator wanted.
    void setDefaults();

    // Series stage (before any pixel is touched).
    bool allocateTermArrays();
    void computeSeries();
    void computeAddback();
    void selectActiveTerms();
    void releaseTermArrays();
    // The mapping the series applies to a luminance difference x (in units of 255).
    float transferCurve (float x) const;
    // Appends the transfer table to the report when its flag is set; 99 when the arrays are not N's.
    int formatTransferTable();
    std::string formatTermLine (int k) const;
    // Composes a finding for each term whose window does not fit or is tiny, then limits every
    // half-size so that each window lies inside a width x height image (window filtering only).
    void checkWindows (int width, int height);

    // Field stage.
    bool allocateInputPlanes (HeFilterPlanes& planes);
    void chooseWorkLayout (HeFilterPlanes& planes) const;
    bool allocatePlanes (HeFilterPlanes& planes);
    void releasePlanes (HeFilterPlanes& planes);
    void initAccumulator (HeFilterPlanes& planes) const;
    void prepareTermScales (HeFilterTerm& term) const;
    void buildInputTables (HeFilterTerm& term, double scale) const;
    void buildOutputTables (HeFilterTerm& term) const;
    // Two-byte precision: the four double tables of the term for one direction, the high byte's
    // cosine and sine times scale and the low byte's cosine and sine (its phase step is omega / 256).
    void buildTwoByteTables (HeFilterTerm& term, double scale) const;
    // Every 16-bit level (high * 256 + low) through the four tables by the angle-sum formulas: the
    // input values (the part's trigonometric function times the scale the tables hold), or the
    // output values (sine for the cosine part, minus cosine plus s_add for the sine part).
    void expandTwoByteTable (const HeFilterTerm& term, bool output, std::vector<juce::int32>& levels) const;
    // One part in two-byte precision: the window mean of the input values, folded into the
    // accumulator through the output values of each pixel's 16-bit level.
    void filterTwoByteTermField (HeFilterTerm& term, HeFilterPlanes& planes);
    void processTerm (HeFilterTerm& term, HeFilterPlanes& planes);
    void filterTermField (HeFilterTerm& term, HeFilterPlanes& planes);
    // Both parts of one term through one window pass when they share their window; false (nothing
    // done) when they cannot, and the parts are then processed one by one.
    bool processTermPair (HeFilterTerm& cosine, HeFilterTerm& sine, HeFilterPlanes& planes);
    // Two to four consecutive terms (both parts of each) through one window pass, where the
    // processor has AVX2 and every part shares the window and column scaling; false (nothing done)
    // otherwise. The accumulator is the same as processTermPair's one term after the other.
    bool processTermGroup (HeFilterTerm* cosines, HeFilterTerm* sines, int count, HeFilterPlanes& planes);
    void mapThroughInputTable (const HeFilterTerm& term, int count, const juce::uint8* luminance,
                               juce::int32* out) const;
    void accumulateTerm (const HeFilterTerm& term, HeFilterPlanes& planes, int row, const juce::int32* field) const;
    void accumulateDiffusedTerm (const HeFilterTerm& term, HeFilterPlanes& planes) const;
    void diffuseTermField (const juce::uint8* luminance, juce::int16* field, int width, int height,
                           const HeFilterTerm& term, const juce::uint8* guideU, const juce::uint8* guideV,
                           int iterations) const;
    void processDiagnosticTerm (HeFilterTerm& term, HeFilterPlanes& planes);
};

struct HeFilterTerm
{
    int areaExponent = 0;     // E
    int outputExponent = 0;   // h
    float inputScale = 0.0f;  // s_in
    float outputScale = 0.0f; // s_out
    int cosinePart = 1;       // 1 cosine part, 0 sine part
    int k = 0;
    int shift = 0;
    int table[256] {}; // input table, then output table (standard precision)
    int outputTable[256] {};
    // Two-byte precision, one direction at a time (see HeFilterParams::buildTwoByteTables).
    double highCos[256] {}, highSin[256] {}, lowCos[256] {}, lowSin[256] {};
    float addbackScale = 0.0f; // s_add
    int addbackExponent = 0;
    double omega = 0.0;
    HeFilterImages* images = nullptr;
};

struct HeFilterPlanes
{
    const juce::uint8* guideU = nullptr; // biased diffusion only; none supplied by the library
    const juce::uint8* guideV = nullptr;
    std::vector<juce::uint8> luminance;    // one byte a pixel, rows packed (the high byte in two-byte precision)
    std::vector<juce::uint8> luminanceLow; // two-byte precision only: the low byte
    const juce::uint8* reference = nullptr;
    const juce::uint8* referenceLow = nullptr;
    int pixelStep = 1;
    const juce::uint8* fieldInput = nullptr;
    const juce::uint8* fieldInputLow = nullptr;
    HeBlock accumulatorBlock;
    juce::int16* accumulator = nullptr;
    const juce::int16* shown = nullptr; // the plane the output reads
    std::vector<juce::int16> diagnosticPlane;
    int width = 0, height = 0;
    int outputRow = 0;
    HeBlock workBlock; // rows of the filtered field (a ring of rows in window filtering)
    int extraRows = 0, extraColumns = 0, bytesPerSample = 4;
    juce::int32* work = nullptr;
    HeFilterImages* images = nullptr;
    int rowLength = 0;

    void setWorkLayout (int bytesPerSample, int extraRows, int extraColumns);
    void releaseInputPlanes();
};

struct HeFilterJob
{
    std::unique_ptr<HeFilterImages> images;
    std::unique_ptr<HeFilterParams> params;
    std::unique_ptr<HeFilterTerm> term;
    std::unique_ptr<HeFilterPlanes> planes;
    HeFilterSettings settings;

    // All parts zero-filled and linked to each other.
    static std::unique_ptr<HeFilterJob> create();
    // Defaults of the filter for these images; the settings are read by run().
    static std::unique_ptr<HeFilterJob> createWithDefaults (SxImageRgbaBytes& destination,
                                                            const SxImageRgbaBytes& source,
                                                            const HeFilterSettings& settings);
    // Luminance plane of the source; colour input, window filtering, standard precision.
    bool prepareLuminance();
    // A 16-bit gray plane of the source's size (rows packed) in place of the source's luminance:
    // gray input, window filtering, two-byte precision. The output is gray. Biased diffusion, where
    // chosen afterwards, reads the high byte alone.
    bool prepareTwoByteLuminance (const juce::uint16* levels);
    // prepareSeries then runTerms; the output is in the destination afterwards and the accumulator
    // is kept until destroy.
    void run();
    // Parameters from the settings, coefficients, damping, addback and active terms.
    bool prepareSeries();
    // Planes, then every step to the output.
    bool runTerms();
    // One term (both parts); false after the output was written.
    bool step();
    void destroy();
};

// The settings the entry derives from its arguments for this destination: the window size is
// (window * 100 + 10) * longest side / 1024, at most the width - 1.
HeFilterSettings heEntrySettings (const SxImageRgbaBytes& destination, float window, float flatness, float terms,
                                  float smoothing, float passThrough);

// The target the series approximates: 0 at 0, else sign(x) * (2 |x| * prescale)^heFactor.
float heTargetCurve (const HeFilterParams& params, float x);

// The HE-factor coefficients a_k = 2^(g+1) * integral over 0..1 of t^g sin((k - 0.5) pi t).
struct HeSeriesSetup
{
    double gamma = 0.0;
    double gammaFunction = 1.0; // Gamma(1 + gamma)
    double power = 2.0;         // 2^(gamma + 1)
    double sine = 1.0;          // sin((gamma + 1) pi / 2)
    double firstSum = 0.0;      // F, the k = 1 integral over 0..1 of t^g sin(pi t / 2)

    double coefficient (int k) const;
};
void heSeriesSetup (HeSeriesSetup& setup, float gamma);

// Composes an argument-list error (prefix, then the arguments from number on); returns 99.
int formatArgumentError (std::string& out, const char* prefix, const char* const* arguments, int count,
                         unsigned number);

// The window box filter of one part: every row of the filtered field (window mean of the input-table
// values, full scale 255 * 2^23) is handed to rowDone in order. Windows near the edges are the
// nearest ones lying wholly inside the image; half-sizes that do not fit (2w + 1 > width or
// 2h + 1 > height) are limited. Columns are summed first (see HeFilterFields.cpp).
void boxFilterTermField (const HeFilterParams& params, const juce::uint8* luminance, HeBlock& work, int width,
                         int height, HeFilterTerm& term, int halfWidth, int halfHeight,
                         const std::function<void (int row, const juce::int32* field)>& rowDone);

// Maps count luminance bytes through a 256-entry table.
void mapRowThroughTable (const int* table, int count, const juce::uint8* luminance, juce::int32* out);

// Moves chromaticity (x, y) towards the white point until target luminance fits the gamut (adjust),
// or lowers the target to what fits (no adjust). 0, or by how much the target exceeded the gamut.
int fitLuminanceToGamut (float& x, float& y, int& target, bool adjust);

// The luminance of one pixel as the filter takes it.
inline int heLuminance (int r, int g, int b) noexcept
{
    return (int) (0.212671 * r + 0.71516 * g + 0.072169 * b);
}
