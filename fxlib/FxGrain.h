#pragma once
// Film grain: grey grain images centred on 127, made row by row from the lattice of FractalNoise
// (SxImageAlphaByte::generateGrain and generateGrainThreaded, declared with the image), and added
// to colour and grey images.
//
// One lattice unit at frequency 1 is g = grainSize / 15 * scale pixels long; grainSize and scale
// only enter as that product. A g that is not positive, or so small that the lattice coordinates
// of the image leave the int range, makes no grain: a generator then writes the neutral 127.
//
// The row construction carries the left lattice values along a row instead of looking them up at
// each pixel, so where a cell is narrower than a pixel the left value lags behind the cell and the
// fine octaves streak along the rows. That streaking is part of the look: the bytes are defined by
// the carried values, not by FractalNoise::valueAt.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

// The worker of SxImageAlphaByte::generateGrainThreaded: runs generateGrain over image (a view of
// the top rows of the caller's image, not owned) with the fields below.
class GenerateGrainThread : public juce::Thread
{
public:
    explicit GenerateGrainThread (SxImageAlphaByte* image);
    ~GenerateGrainThread() override;

    void run() override;

    SxImageAlphaByte* image = nullptr;
    float grainSize = 0.0f;
    float scale = 0.0f;
    int seed = 0;
    SxPoint origin;
};

// The row construction of generateGrain (feature size 5, tile 20, persistence 0.75) with the
// caller's octave count (0..8) and lattice unit in pixels, from the image's first pixel; the
// fractal-noise fill of the paper grain uses four octaves.
void fillLatticeNoise (SxImageAlphaByte& image, int seed, int octaves, float unit);

// Coarser grain over the whole image: the octave count (0..8) and persistence are the caller's,
// the first octave twice as coarse as generateGrain's tile (feature size 20 over a tile of 10,
// so the frequencies are the periods 2, 3, 5, 9, 17, 33, 65, 128 divided by 40). No octaves give 0.
void generateGrainOctaves (SxImageAlphaByte& image, float grainSize, float scale, int octaves, float persistence,
                           int seed);

// Independent grain of four octaves on red (seed), green (seed + 1) and blue (seed + 2): each
// channel becomes trunc(channel + (grain - 127) * strength) clamped to 0..255; alpha stays.
void applyColourGrain (SxImageRgbaBytes& image, float grainSize, float scale, int seed, float strength);

// One grain image added to red, green and blue inside the area (null or the empty box: the whole
// image; otherwise clipped to it): trunc(channel + (grain - 127) * strength) clamped; alpha stays.
// With no grain given, one of the image's size is made by generateGrainThreaded (grainSize, scale,
// seed). A given grain is read with its own row length and must be at least as large as the image:
// a smaller one is refused (false, nothing changed). False also when no grain could be allocated.
bool applyGrain (SxImageRgbaBytes& image, const SxImageAlphaByte* grain, float grainSize, float scale, int seed,
                 float strength, const FloatBox* area);

// Grain added to a grey image and mixed by strength in 8-bit fixed point: m = clamp(h + grain - 127),
// o = trunc((1 - strength) * 256) kept in 0..256, and each byte h becomes
// (m * (256 - o) + h * o + 127) >> 8. With no grain given, one is made by generateGrainThreaded and
// softened by smoothBlurAlpha at radius scale * 1.5; a given grain is used as it is, and must be at
// least as large as the image (a smaller one is refused: false, nothing changed).
bool applyGrainToAlpha (SxImageAlphaByte& image, const SxImageAlphaByte* grain, float grainSize, float scale, int seed,
                        float strength);

// One pixel: red, green and blue plus (grain - 127), clamped to 0..255, then moved back towards
// the incoming pixel with lerpColour (.., incoming, 1 - amount): amount 1 is the full grain, 0
// leaves the pixel. Alpha stays (it is lerped with itself).
void addGrainToPixel (juce::uint32& pixel, juce::uint8 grain, float amount) noexcept;
// The same with a grain byte for each of red, green and blue.
void addColourGrainToPixel (juce::uint32& pixel, juce::uint8 red, juce::uint8 green, juce::uint8 blue,
                            float amount) noexcept;
