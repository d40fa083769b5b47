#pragma once
// The mask blur the looks and the effect library share.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"

// Box mean blur of a mask over the common area of source and destination, with a (2r + 1)^2 window,
// r = trunc(radius + 0.5); windows are clipped to the image, so edge pixels average fewer bytes; the
// result is the truncated mean. A half-width r below 1 (radius below 0.5) copies the source (nothing
// when they are the same image). Source and destination may be the same image. With an area only the pixels inside it
// (truncated and clipped to the common area) are written; windows still read outside it.
void boxBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius,
                   const FloatBox* area = nullptr);
