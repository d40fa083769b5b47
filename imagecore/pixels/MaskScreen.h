#pragma once
// Combining masks by "screen": the union of two soft masks, used wherever several shapes' masks
// are gathered into one.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"

// For every pixel of the area (inclusive edges; null means the whole destination), from row
// trunc(top) while y <= bottom and column trunc(left) while x <= right:
//     destination = d + ((255 - d) * s) / 255      (integer division, truncating)
// with d and s the bytes of destination and source at (x, y), each image read with its own width.
// A source of 0 leaves the destination, 255 makes it 255, and no byte ever falls. Nothing is
// clipped: the area must lie inside both images.
void screenAlphaMask (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const FloatBox* area);
