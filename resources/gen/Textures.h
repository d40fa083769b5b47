#pragma once
// The texture recipes of the pack. Grey masks are Fields (1 = full mark for overlays; for
// borders 1 = the photograph shows, 0 = the edge colour); papers are RGB.
#include "Synth.h"

namespace twgen
{
struct RgbImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Field makeOverlay (int index, int w, int h);        // "Overlay_NN"
Field makeHeavyTexture (int index, int w, int h);   // "h-texture_NN"
Field makeBorder (int index, int w, int h);         // "Border_NN"
RgbImage makeAgedPaper (int index, int w, int h);   // "Aged-PaperNN"
RgbImage makeSketchPaper (int index, int w, int h); // scrapbook papers

Field makeCanvas (int w, int h);
Field makeNewsprint (int w, int h);
Field makeFibres (int w, int h, uint64_t seed);
Field makeGouache (int index, int w, int h);
Field makeRealism (int index, int w, int h);

// 8-bit conversions.
std::vector<uint8_t> toGrey (const Field& f, bool invert);
RgbImage resampleRgb (const RgbImage& img, int w, int h);
} // namespace twgen
