#pragma once
// What the effect and geometry libraries use of the image core, in one place: the image buffers,
// boxes and planes, the single-pixel rules (blendColourOver, blendPixelOver, lerpColour), the
// random sources (randomFloatAt, seedGlobalRandom, nextGlobalRandomFloat, randomFloat, crtRand),
// the mask blur, the screen union of two masks (screenAlphaMask), the square median of all four
// bytes (medianFilterRgba, with its rows-done callback, the direct small-radius form and its form
// that leaves chosen bytes of the destination, medianFilterDirectKeeping) and the
// small utilities (minInt, maxInt, getNumberOfCpus), and the texture items of the resource pack,
// which reach the library only through the reader a program installs (PackTextureReader,
// fxlib/paint/FxPackTextures.h: a new grey image or null). The contract tests in
// tests/fxlib/ServicesContractTest.cpp pin the behaviour these libraries rely on.
//
// Names across the library. Some services are known by other names in older descriptions of this
// library; the owning code's names are the only ones, and no second name exists for any of them:
//   the two 256 x 256 blend tables built on first use   ensureBlendTables
//       (never buildBlendTables)
//   the two 766-entry lightness ramp tables             ensureLightnessRampTables
//       (never buildToneTables)
//   the watershed segmentation of a colour image        SxImageRgbaBytes::watershed
//       (never watershedSegment)
//   the two-valued band of a mask's byte levels         SxImageAlphaByte::thresholdBand
//       (never rangeMask)
// Callers that need them include the owner's header (the blend tables and ramps:
// fxlib/sketch/BlendTables.h; the band: fxlib/FxColourMasks.h; the watershed is a member declared
// in SxImage.h and defined in fxlib/cimg/CImgFilters.cpp); nothing here forwards to them.
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/MaskScreen.h"
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPoint.h"
