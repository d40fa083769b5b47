/*
 * Computes repeatable pseudo-random noise from byte tables, without any generator state. A
 * FractalNoise keeps its settings beside three per-octave tables that updateOctaves derives from
 * them; the size, ratio and count setters rebuild these, so a field written directly needs
 * updateOctaves before the next sample. The octave samplers scale the point by an octave's
 * frequency, hash the surrounding lattice corners with noiseHash16, blend them with smoothLerp and
 * add the weighted results. fillFractalNoise runs that chain for a whole grey image.
 */
#include "fxlib/FxNoise.h"
#include <cmath>
#include <cstdint>
#include <limits>

#include "fxlib/FxNoiseTables.inc"

namespace
{
constexpr float inverse65535 = 1.5259022e-05f;

// The smooth step t * t * (3 - 2t), the difference first scaled by t * t and then by (3 - 2t) so
// that every sampler rounds alike.
inline float smoothLerp (float a, float b, float t) noexcept
{
    // The weight has zero slope at t = 0 and t = 1, so neighbouring cells meet without a crease;
    // at t = 0.25 it is 0.0625 * 2.5 = 0.15625.
    return a + (b - a) * (t * t) * (3.0f - 2.0f * t);
}

// The seed as an int. Any int may be set as the seed, and the largest ones round up to 2^31 as
// floats, past what int holds: they take the largest int.
inline int truncSeed (float seed) noexcept
{
    if (! (seed < 2147483648.0f))
        return std::numeric_limits<int>::max();
    return seed >= -2147483648.0f ? (int) seed : std::numeric_limits<int>::min();
}

// A float truncated toward zero, kept inside int so that far coordinates cannot overflow.
inline int truncClamped (float v) noexcept
{
    // Written as a negation so that NaN lands here too. The limits leave room for the one-cell
    // steps the samplers add to the result.
    if (! (v > -2.0e9f))
        return -2000000000;
    if (v > 2.0e9f)
        return 2000000000;
    return (int) v;
}
} // namespace

const std::uint8_t* noiseTable (int index) noexcept
{
    switch (index)
    {
    case 0:
        return fxnoise::noiseTable0;
    case 1:
        return fxnoise::noiseTable1;
    case 2:
        return fxnoise::noiseTable2;
    case 3:
        return fxnoise::noiseTable3;
    default:
        return nullptr;
    }
}

// One half of the result looks up the low byte c and folds in the next byte d, the other does the
// reverse, so both halves depend on both bytes. An XOR of two bytes stays in 0..255, inside the
// tables. Higher bits are dropped, so lattice indices repeat after 65536.
int noiseHash16 (juce::uint32 a, juce::uint32 b) noexcept
{
    const juce::uint32 v = a ^ b;
    const int c = (int) (v & 255u);
    const int d = (int) ((v >> 8) & 255u);
    const int hi = fxnoise::noiseTable3[fxnoise::noiseTable2[c] ^ d];
    const int lo = fxnoise::noiseTable1[fxnoise::noiseTable0[d] ^ c];
    return hi * 256 + lo;
}

FractalNoise::FractalNoise (int newSeed) noexcept
    : seed ((float) newSeed)
{
    updateOctaves();
}

void FractalNoise::setSeed (int newSeed) noexcept
{
    seed = (float) newSeed;
}

void FractalNoise::setTileSize (float size) noexcept
{
    tileSize = size;
    updateOctaves();
}

void FractalNoise::setPersistence (float ratio) noexcept
{
    persistence = ratio;
    updateOctaves();
}

void FractalNoise::setFeatureSize (float size) noexcept
{
    featureSize = size;
    updateOctaves();
}

void FractalNoise::setOctaves (int count) noexcept
{
    octaves = juce::jlimit (0, maxOctaves, count);
    updateOctaves();
}

void FractalNoise::updateOctaves() noexcept
{
    // Periods stay far inside int however tile and feature sizes are chosen (a zero feature size
    // gives an infinite ratio).
    constexpr int largestPeriod = 1 << 28;
    const float ratio = tileSize / featureSize;
    // An infinite or NaN ratio fails the comparison and takes the largest period; a negative one
    // is truncated and then raised to 2.
    int p = ratio < (float) largestPeriod ? truncClamped (ratio) : largestPeriod;
    if (p < 2)
        p = 2;
    // A period raised to 2 would shorten the wavelength, so the frequency is scaled back: tile 10
    // and feature 20 give ratio 0.5, scale 0.25 and frequency 2 / 10 * 0.25 = 0.05. A ratio of
    // 10.5 instead becomes 10 whole cells per tile, slightly stretched.
    const float scale = (float) p > ratio ? ratio / (float) p : 1.0f;
    float a = 1.0f, sum = 0.0f;
    const int count = juce::jlimit (0, maxOctaves, octaves);
    for (int i = 0; i < count; ++i)
    {
        periods[i] = p;
        amplitudes[i] = a;
        sum += a;
        frequencies[i] = (float) p / tileSize * scale;
        // Periods nearly double: 10, 19, 37, 72. From 2 upward the product exceeds p, so the p + 1
        // branch is reached just at the cap, where the period stays put.
        const float grown = (float) p * 1.97f;
        const int next = grown < (float) largestPeriod ? (int) grown : largestPeriod;
        p = next > p ? next : juce::jmin (p + 1, largestPeriod);
        a = a * persistence;
    }
    // Keeps the weighted sum in the range of one lattice value: four octaves at persistence 0.5
    // sum to 1.875 and become about 0.533, 0.267, 0.133 and 0.067.
    for (int i = 0; i < count; ++i)
        amplitudes[i] = amplitudes[i] / sum;
}

// The row hash, shifted by the seed, is the key of the column hash. valueAt inlines the same steps
// to share its row hashes, so the two must change together.
int FractalNoise::latticeValue (int i, int j) const noexcept
{
    const int row = noiseHash16 ((juce::uint32) truncSeed (seed), (juce::uint32) j);
    const int k = truncClamped ((float) row + seed);
    return noiseHash16 ((juce::uint32) k, (juce::uint32) i);
}

float FractalNoise::valueAt (float x, float y) const noexcept
{
    if (octaves < 1)
        return 0.0f;
    const juce::uint32 seedKey = (juce::uint32) truncSeed (seed);
    int acc = 0;
    for (int o = 0; o < octaves; ++o)
    {
        const float f = frequencies[o];
        const float X = f * x, Y = f * y;
        // Truncation goes toward zero, so negative coordinates step down a cell to keep the
        // fraction in 0..1: X = -0.25 gives ix = -1, fx = 0.75. An exact -2 gives ix = -3, fx = 1,
        // which is the same corner.
        int ix = truncClamped (X), iy = truncClamped (Y);
        if (x < 0.0f)
            --ix;
        if (y < 0.0f)
            --iy;
        const float fx = X - (float) ix, fy = Y - (float) iy;
        // Two row hashes, then four column hashes.
        const juce::uint32 row0 = (juce::uint32) truncClamped ((float) noiseHash16 (seedKey, (juce::uint32) iy) + seed);
        const juce::uint32 row1 =
            (juce::uint32) truncClamped ((float) noiseHash16 (seedKey, (juce::uint32) (iy + 1)) + seed);
        const float q00 = (float) noiseHash16 (row0, (juce::uint32) ix);
        const float q10 = (float) noiseHash16 (row0, (juce::uint32) (ix + 1));
        const float q01 = (float) noiseHash16 (row1, (juce::uint32) ix);
        const float q11 = (float) noiseHash16 (row1, (juce::uint32) (ix + 1));
        const float top = smoothLerp (q00, q10, fx);
        const float bottom = smoothLerp (q01, q11, fx);
        const float v = smoothLerp (top, bottom, fy);
        acc = (int) ((float) acc + v * amplitudes[o]);
    }
    return (float) acc * inverse65535;
}

// The row after the last wraps to row 0, so tile edges meet: with P = 10, Y = 9.5 blends rows 9
// and 0. Corners are hashed from the seeded column and then the row, so this lattice is not that
// of valueAt.
float FractalNoise::valueAtTiledY (float x, float y) const noexcept
{
    if (octaves < 1)
        return 0.0f;
    float sum = 0.0f;
    for (int o = 0; o < octaves; ++o)
    {
        const int P = periods[o];
        const float f = frequencies[o], w = amplitudes[o];
        const float X = f * x, Y = f * y;
        const int ix = truncClamped (X), ty = truncClamped (Y);
        const int jy = ty % P;
        const int jy1 = (jy + 1) % P;
        const float fx = X - (float) ix, fy = Y - (float) ty;
        const auto u = [this] (int c, int r)
        { return (float) noiseHash16 ((juce::uint32) truncClamped ((float) c + seed), (juce::uint32) r); };
        const float left = smoothLerp (u (ix, jy), u (ix, jy1), fy) * w;
        const float right = smoothLerp (u (ix + 1, jy), u (ix + 1, jy1), fy) * w;
        sum += smoothLerp (left, right, fx);
    }
    return sum * inverse65535;
}

float FractalNoise::turbulenceAt (float x, float y) const noexcept
{
    if (octaves < 1)
        return 0.0f;
    const juce::uint32 seedKey = (juce::uint32) truncSeed (seed);
    float sum = 0.0f;
    for (int o = 0; o < octaves; ++o)
    {
        const float f = frequencies[o];
        const float X = f * x, Y = f * y;
        int ix = truncClamped (X), iy = truncClamped (Y);
        if (X < 0.0f)
            --ix;
        if (Y < 0.0f)
            --iy;
        const float fx = X - (float) ix, fy = Y - (float) iy;
        const juce::uint32 row0 = (juce::uint32) truncClamped ((float) noiseHash16 (seedKey, (juce::uint32) iy) + seed);
        const juce::uint32 row1 =
            (juce::uint32) truncClamped ((float) noiseHash16 (seedKey, (juce::uint32) (iy + 1)) + seed);
        const auto unit = [] (int v) { return (float) ((double) v / 65535.0); };
        const float q00 = unit (noiseHash16 (row0, (juce::uint32) ix));
        const float q10 = unit (noiseHash16 (row0, (juce::uint32) (ix + 1)));
        const float q01 = unit (noiseHash16 (row1, (juce::uint32) ix));
        const float q11 = unit (noiseHash16 (row1, (juce::uint32) (ix + 1)));
        const float n = smoothLerp (smoothLerp (q00, q10, fx), smoothLerp (q01, q11, fx), fy);
        // Folding about the middle leaves creases where n crosses 0.5: n = 0.25 and n = 0.75 both
        // give 0.5, and n = 0.5 gives 0.
        sum += std::abs (2.0f * (n - 0.5f)) * amplitudes[o];
    }
    return sum;
}

float FractalNoise::warpedValueAt (float x, float y, int kind) const noexcept
{
    if (kind == 1 || kind == 5)
    {
        const float d = valueAt (x, y) * featureSize;
        return valueAt (x + d, y + d);
    }
    if (kind == 2)
        return valueAt (x, valueAt (x, y) * featureSize + 6.0f * y);
    return 0.0f;
}

float FractalNoise::lineValueAt (float x) const noexcept
{
    const int whole = truncClamped (x);
    // At x = 65535.5, i + 1 is 65536, whose low 16 bits are those of column 0, so the line closes
    // on itself.
    const juce::uint32 i = (juce::uint32) (juce::uint16) whole;
    const float t = x - (float) whole;
    const juce::uint32 seedKey = (juce::uint32) truncSeed (seed);
    const float g0 = (float) noiseHash16 (seedKey, i) * inverse65535;
    const float g1 = (float) noiseHash16 (seedKey, i + 1) * inverse65535;
    return smoothLerp (g0, g1, t);
}

void fillFractalNoise (SxImageAlphaByte& image, int seed, float featureSize, float tileSize, float octaveCount,
                       float featureScale)
{
    FractalNoise noise (seed);
    noise.setFeatureSize (featureSize * featureScale);
    noise.setTileSize (tileSize);
    // The range test keeps the cast defined; NaN or a huge count gives 0 octaves and so an image
    // of zeros.
    noise.setOctaves (octaveCount > -1.0e9f && octaveCount < 1.0e9f ? (int) octaveCount : 0);
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint8* row = image.getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
            row[x] = (juce::uint8) (int) (noise.valueAt ((float) x, (float) y) * 255.0f);
    }
}
