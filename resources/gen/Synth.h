#pragma once
// Building blocks of the texture synthesiser: a small deterministic random generator and a
// float field with value noise, Voronoi cracks, blurs and vector marks drawn through JUCE.
// Everything here is seeded explicitly, so the pack comes out byte for byte the same on every
// machine and every run.
#include <JuceHeader.h>
#include <cstdint>
#include <vector>

namespace twgen
{
// splitmix64: tiny, fast and good enough for artwork; no standard distributions, whose output
// differs between library versions.
struct Rng
{
    explicit Rng (uint64_t seed)
        : state (seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
    {
    }

    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform() { return (float) (next() >> 40) * (1.0f / 16777216.0f); }
    float range (float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int integer (int lo, int hiInclusive) { return lo + (int) (next() % (uint64_t) (hiInclusive - lo + 1)); }
    bool chance (float p) { return uniform() < p; }
    // Sum of uniforms: a cheap bell curve in -1..1.
    float bell() { return (uniform() + uniform() + uniform() - 1.5f) * (2.0f / 3.0f); }
    uint64_t state;
};

// A grey field of floats, nominally 0..1 (1 = full mark).
struct Field
{
    Field() = default;
    Field (int w, int h, float value = 0.0f)
        : width (w)
        , height (h)
        , v ((size_t) w * (size_t) h, value)
    {
    }
    float* row (int y) { return v.data() + (size_t) y * (size_t) width; }
    const float* row (int y) const { return v.data() + (size_t) y * (size_t) width; }
    float& at (int x, int y) { return v[(size_t) y * (size_t) width + (size_t) x]; }
    float at (int x, int y) const { return v[(size_t) y * (size_t) width + (size_t) x]; }

    int width = 0, height = 0;
    std::vector<float> v;
};

// Adds amplitude * value noise of the given cell size (pixels), smooth-stepped bilinear.
// cellX/cellY may differ for streaky, stretched noise.
void addValueNoise (Field& f, Rng& rng, float cellX, float cellY, float amplitude);
// The same, only inside the rectangle [x0, x1) x [y0, y1) of the field.
void addValueNoiseIn (Field& f, Rng& rng, float cellX, float cellY, float amplitude, int x0, int y0, int x1, int y1);

// Fractal sum of value noise: octaves from baseCell down, each half the size and gain times
// the amplitude. The result is roughly -1..1 before scaling by amplitude.
void addFbm (Field& f, Rng& rng, float baseCell, int octaves, float gain, float amplitude, float stretchX = 1.0f,
             float stretchY = 1.0f);
void addFbmIn (Field& f, Rng& rng, float baseCell, int octaves, float gain, float amplitude, float stretchX,
               float stretchY, int x0, int y0, int x1, int y1);

// Grain about two pixels across, without the lattice blocks of very fine value noise.
void addSoftGrain (Field& f, Rng& rng, float amplitude);

// Per-pixel white noise in -amplitude..amplitude.
void addGrain (Field& f, Rng& rng, float amplitude);

// Voronoi crack lines: value = 1 near cell borders (within width pixels), 0 elsewhere;
// positions warped by the given field (may be empty) times warp pixels.
Field voronoiCracks (int w, int h, Rng& rng, float cell, float width, const Field* warp, float warpAmount);

// Separable box blur, repeated passes approximate a Gaussian.
void boxBlur (Field& f, int radius, int passes = 2);

// Field helpers.
void scaleBias (Field& f, float scale, float bias);
void smoothThreshold (Field& f, float lo, float hi); // 0 below lo, 1 above hi, smoothstep between
void clamp01 (Field& f);
void maxWith (Field& f, const Field& g, float weight = 1.0f);
void screenWith (Field& f, const Field& g, float weight = 1.0f); // 1 - (1 - f)(1 - w g)

// Vector marks are drawn with JUCE's software renderer into a single-channel image and then
// read back into a field.
Field fromImage (const juce::Image& singleChannel);
juce::Image newMarkLayer (int w, int h);

void drawScratches (juce::Graphics& g, Rng& rng, int w, int h, int count, float minLen, float maxLen, float minWidth,
                    float maxWidth, float minAlpha, float maxAlpha, float mainAngle, float angleSpread, float wobble);
void drawFibres (juce::Graphics& g, Rng& rng, int w, int h, int count, float minLen, float maxLen, float width,
                 float minAlpha, float maxAlpha);
void drawDust (juce::Graphics& g, Rng& rng, int w, int h, int count, float minR, float maxR, float minAlpha,
               float maxAlpha, float sizePower);
void drawSpatter (juce::Graphics& g, Rng& rng, int w, int h, int clusters, int dotsPerCluster, float spread, float maxR,
                  float alpha);
void drawBranchingCracks (juce::Graphics& g, Rng& rng, int w, int h, int count, float step, float width, float alpha);
void drawStainRings (Field& f, Rng& rng, int count, float minR, float maxR, float ringAlpha, float fillAlpha,
                     const Field& warp);
void drawBlotches (juce::Graphics& g, Rng& rng, int w, int h, int count, float minR, float maxR, float minAlpha,
                   float maxAlpha);

// Bilinear resample of a field to another size (used for thumbnails and low-resolution noise).
Field resampleField (const Field& f, int w, int h);
} // namespace twgen
