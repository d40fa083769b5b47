#pragma once
// The colour median: red, green and blue each replaced by the median of its square window, the
// destination keeping its own alpha (a mask carried in the alpha of a picture survives it).
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Window (2r + 1)^2 with r = radius rounded half away from zero (1.4 is 1, 1.5 is 2); window
// places outside the picture take the nearest edge pixel. A radius that rounds to 0, or one whose
// triple exceeds the destination's width or height, makes the destination a plain copy of the
// source (alpha included) instead. The destination may be the source; a destination of another
// size receives the area the two share.
void colourMedianFilter (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius);
