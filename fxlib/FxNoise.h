#pragma once
// Deterministic noise of the effect library: a 16-bit lattice hash, multi-octave value noise whose
// octaves repeat over a common tile, and a grey image filled with it. The coordinate random and the
// seeded sequence live with the image core's per-thread generator (imagecore/pixels/SeededRandom.h).
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <cstdint>

// One of the four byte permutations behind noiseHash16 (index 0..3), 256 entries.
const std::uint8_t* noiseTable (int index) noexcept;

// A hash 0..65535 of the low 16 bits of a XOR b; symmetric in a and b.
int noiseHash16 (juce::uint32 a, juce::uint32 b) noexcept;

// Seeded value noise over several octaves. A plain value: hold it on the stack or inside a record;
// a configured record may be sampled from several threads at once, but its setters must not run
// while another thread samples it. The same seed and settings give the same values in every run.
struct FractalNoise
{
    static constexpr int maxOctaves = 8;

    float seed = 0.0f;                // the integer seed, kept as a float
    float persistence = 0.5f;         // amplitude ratio between successive octaves
    float tileSize = 10.0f;           // every octave's lattice repeats after this many input units
    float featureSize = 1.0f;         // wavelength of the first octave; also the warp strength
    int periods[maxOctaves] {};       // lattice cells per tile, per octave
    float amplitudes[maxOctaves] {};  // octave weights; the used ones sum to 1
    float frequencies[maxOctaves] {}; // lattice cells per input unit, per octave
    int octaves = 4;

    explicit FractalNoise (int seed) noexcept;

    // Only the seed: the octave tables stay as they are.
    void setSeed (int newSeed) noexcept;
    void setTileSize (float size) noexcept;
    void setPersistence (float ratio) noexcept;
    void setFeatureSize (float size) noexcept;
    // Counts above 8 become 8 and below 0 become 0 (the tables have eight entries).
    void setOctaves (int count) noexcept;
    // Rebuilds periods, amplitudes and frequencies from tile size, feature size, persistence and
    // octave count. With 0 octaves the tables are left as they were.
    void updateOctaves() noexcept;

    // 0..1; the running sum is truncated to an integer after every octave. 0 without octaves.
    float valueAt (float x, float y) const noexcept;
    // 0..1, repeating in y every tileSize (for y >= 0 when the first period was not raised).
    float valueAtTiledY (float x, float y) const noexcept;
    // 0..1: the sum of |2n - 1| over the octaves.
    float turbulenceAt (float x, float y) const noexcept;
    // Kind 1 or 5: the point moved diagonally by value * featureSize; kind 2: y replaced by
    // value * featureSize + 6y; any other kind 0.
    float warpedValueAt (float x, float y, int kind) const noexcept;
    // One octave along the seed's lattice row, for 0 <= x < 65536 (the cell wraps at 65536
    // outside that range; the fraction is always x - trunc(x)).
    float lineValueAt (float x) const noexcept;

    // Lattice value 0..65535 at column i, row j of the two-level lattice of valueAt.
    int latticeValue (int i, int j) const noexcept;
};

// Every byte of image becomes trunc(valueAt(x, y) * 255) of a FractalNoise with the seed, feature
// size featureSize * featureScale, the tile size and trunc(octaveCount) octaves.
void fillFractalNoise (SxImageAlphaByte& image, int seed, float featureSize, float tileSize, float octaveCount,
                       float featureScale);
