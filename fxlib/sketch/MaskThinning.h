#pragma once
// Thinning of a mask's set regions to one-pixel lines, four directional passes a cycle, until a
// cycle clears nothing. A pixel is set when its byte is 200 or more; thinning only clears set
// pixels (to 0), and bytes 1..199 count as unset and are kept.
//
// The neighbourhood code of a pixel has a bit for each of its nine pixels, set when that pixel is
// (outside the image: unset):
//   bit 8 (x-1, y-1)  bit 7 (x, y-1)  bit 6 (x+1, y-1)
//   bit 5 (x-1, y)    bit 4 (x, y)    bit 3 (x+1, y)
//   bit 2 (x-1, y+1)  bit 1 (x, y+1)  bit 0 (x+1, y+1)
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

void thinMask (SxImageAlphaByte& mask);

namespace thinninginternal
{
// The 512 entries: 1 where a pixel of that code may be cleared.
const juce::uint8* deletionTable() noexcept;
// The masks of the four passes of a cycle, in order: north, south, west, east neighbour.
constexpr int passMasks[4] = { 128, 2, 32, 8 };
} // namespace thinninginternal
