#pragma once
// Integer colour-model conversions on 0..255 channels, and a hue, lightness and saturation
// adjustment in six hue ranges. The conversions work in place on three (or four) ints: the same
// variables carry the input model in and the output model out.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// (R, G, B) -> (H 0..359 degrees, S 0..255, V 0..255), rounded half away from zero.
void rgbToHsvInt (int* r, int* g, int* b) noexcept;
// (H degrees, S, V) -> (R, G, B). H 360 acts as 0; with S not 0, an H below 0 or above 360 leaves
// the three variables as they were.
void hsvToRgbInt (int* h, int* s, int* v) noexcept;
// Whole rows of the two conversions above, with exactly their results. A pixel word holds alpha,
// red, green, blue bytes in memory order; an HSV word (HsvInt) holds the hue in its low 16 bits,
// saturation in the third byte and value in the fourth.
struct HsvInt
{
    static juce::uint32 make (int h, int s, int v) noexcept
    {
        return (juce::uint32) h | ((juce::uint32) s << 16) | ((juce::uint32) v << 24);
    }
    static int hue (juce::uint32 w) noexcept { return (int) (w & 0xffffu); }
    static int saturation (juce::uint32 w) noexcept { return (int) ((w >> 16) & 255u); }
    static int value (juce::uint32 w) noexcept { return (int) (w >> 24); }
};
// rgbToHsvInt of each pixel's colour bytes.
void rgbToHsvRow (const juce::uint32* pixels, juce::uint32* hsv, int count) noexcept;
// hsvToRgbInt of each HSV word into the colour bytes of pixels, whose alpha bytes are kept; where
// hsvToRgbInt leaves its values as they were (a hue above 360), they are clamped to bytes.
void hsvToRgbRow (const juce::uint32* hsv, juce::uint32* pixels, int count) noexcept;

// (R, G, B) -> (H 0..360 degrees, S, L): saturation in the second variable, lightness in the third.
void rgbToHlsInt (int* r, int* g, int* b) noexcept;
// (H degrees, S, L) -> (R, G, B).
void hlsToRgbInt (int* h, int* s, int* l) noexcept;
// One channel of the HLS rebuild, hue in degrees.
int hlsValue (double m1, double m2, double hue) noexcept;
// round((max + min) / 2), half away from zero.
int hslLightness (int r, int g, int b) noexcept;
// (C, M, Y) with black K -> (R, G, B); K is only read.
void cmykToRgbInt (int* c, int* m, int* y, const int* k) noexcept;
// (R, G, B) -> (C, M, Y); a pullout of 0 only inverts, otherwise black k (pullout clamped to 0..100
// percent of the smallest ink) is taken out and returned in the pullout variable.
void rgbToCmykInt (int* r, int* g, int* b, int* pullout) noexcept;
// As rgbToHlsInt with a hue circle of 255 steps (sextants of 42.5).
void rgbToHls255 (int* r, int* g, int* b) noexcept;
// As hlsValue with a hue circle of 255 steps.
int hlsValue255 (double m1, double m2, double hue) noexcept;

// Hue, lightness and saturation shifts for all hues (index 0) and for six hue ranges (1..6: red,
// yellow, green, cyan, blue, magenta), with an overlap that blends neighbouring ranges. A plain,
// large record (three 6 x 256 tables).
struct HueSaturation
{
    double hue[7] {};        // degrees of hue shift
    double lightness[7] {};  // percent
    double saturation[7] {}; // percent
    double overlap = 0.0;    // percent; widens each range boundary into a blending zone
    int hueTransfer[6][256] {};
    int lightnessTransfer[6][256] {};
    int saturationTransfer[6][256] {};

    // Every parameter 0; the tables are left alone.
    void reset() noexcept;
    // Fills the three tables from the parameters.
    void computeTransfers() noexcept;
    // Computes the tables, then maps every source pixel into the destination at the same place
    // (alpha carried); pixels outside the destination are skipped.
    void applyToImage (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination) noexcept;
    // Maps one pixel (alpha, red, green, blue bytes) in place with the tables as they are.
    void applyToPixel (juce::uint8* pixel) const noexcept;
};

// Saturation changed by amount (-1 grey .. 0 unchanged .. positive more), from source into
// destination, alpha kept.
void adjustSaturation (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount);
// The same for one pixel in place. The tables are kept between calls while the amount stays the
// same; the cache is per thread, so threads never share it.
void adjustPixelSaturation (juce::uint8* pixel, float amount) noexcept;
