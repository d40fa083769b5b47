#pragma once
// Three-image blends laid into a destination through a grey mask: a blend image combined with a
// base image by a mode, and the result put into the destination under the mask and the blend's
// alpha. Operands read outside their bounds give transparent black (a mask 0), and a position
// outside the destination is never written. The visited area is the base's whole extent, or the
// box (inclusive, truncated) where one is taken. Two forms are members of SxImageRgbaBytes
// (blendDodgeBurnGreyMasked, blendMultiplySquaredMasked), defined in FxMaskedComposites.cpp.
//
// The masked lay-in of the dodge and burn forms: the destination pixel moves toward the mode pixel
// by the blend's alpha, keeps its own alpha scaled by mask / 255 (and the strength), and is then
// composited over the base pixel. A mask of 0 therefore gives the base pixel.
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"

// Mode: the base dodged and burnt by the blend, mixed per channel by the blend's channel.
void blendDodgeBurnMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask);
// As blendDodgeBurnMasked by the blend's grey, then the lightness of the result mixed between its
// burn and dodge by the grey's lightness.
void blendDodgeBurnLightnessMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                    const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask);
// Mode: the base burnt by the blend's grey.
void blendBurnGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask);
// Mode: the base dodged by the blend's grey.
void blendDodgeGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                           const SxImageAlphaByte& mask);
// The overlay of the blend's weighted grey on the base, put over the destination, then moved back
// toward the base by 1 - mask / 255.
void blendOverlayGreyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                             const SxImageAlphaByte& mask, const FloatBox* box);
// The destination moved toward base * blend / 256 by mask * blend alpha * amount / 65535.
void blendMultiplyMasked (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                          const SxImageAlphaByte& mask, float amount, const FloatBox* box);
// A contrast-raising light of the blend on the base, mixed between its two stages by amount;
// alpha from the blend.
void blendContrastLight (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base, const SxImageRgbaBytes& blend,
                         float amount);
