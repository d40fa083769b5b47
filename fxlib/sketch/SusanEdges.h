#pragma once
// SUSAN edge lines: a brightness-similarity edge response (the 3 x 3 and the 37-pixel circular
// mask), non-maximum suppression along the edge direction, thinning and linking of the labelled
// edge pixels, and drawing them. SxImageAlphaByte::susanEdgeLines runs the 3 x 3 road on a mask.
//
// Arrays are width x height, rows packed from the top:
//   image      the grey bytes
//   response   32-bit integers, 0 where there is no edge
//   labels     bytes, 100 for no edge; below 8 an edge pixel: 1 inter-pixel and 2 intra-pixel edges
//              from the response stage, 3 a pixel moved into line, 4 and up pixels added when a line
//              is extended (counting the extensions)
#include <JuceHeader.h>
#include <memory>

// The brightness comparison T[k] for differences k = -256..256: trunc(100 exp(-(k / t)^6)) for
// form 6, trunc(100 exp(-(k / t)^2)) for any other form. A threshold below 1 counts as 1.
struct SusanBrightness
{
    std::unique_ptr<juce::uint8[]> storage; // 516 bytes
    const juce::uint8* table = nullptr;     // storage + 258, so that table[k] is valid for |k| <= 256
};
void susanBrightnessTable (SusanBrightness& out, int threshold, int form);

// The 3 x 3 response (geometric threshold 730), direction and suppression into labels 1 and 2.
// ignoredMaxNo is accepted for the shape of susanEdges and has no effect.
void susanEdgesSmall (const juce::uint8* image, int* response, juce::uint8* labels, const juce::uint8* brightness,
                      int ignoredMaxNo, int width, int height);
// The same with the 37-pixel mask and the caller's geometric threshold maxNo.
void susanEdges (const juce::uint8* image, int* response, juce::uint8* labels, const juce::uint8* brightness, int maxNo,
                 int width, int height);
// Removes isolated and redundant edge pixels, moves stray ones back into line and extends line
// ends, scanning rows 4..height-5 and columns 4..width-5.
void susanThin (const int* response, juce::uint8* labels, int width, int height);
// Every edge pixel becomes 0; mode 0 first sets the 8 neighbours of every edge pixel to 255.
void susanDrawEdges (juce::uint8* image, const juce::uint8* labels, int width, int height, int mode);

namespace susaninternal
{
// The number of scan jump-backs susanThin allows before it only moves forward (a guard against a
// cycle of removals and extensions; no picture met so far comes near it).
juce::int64 thinJumpBackLimit (int width, int height) noexcept;
} // namespace susaninternal
