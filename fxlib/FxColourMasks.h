#pragma once
// Grey masks from brightness. The byte-image member SxImageAlphaByte::thresholdBand is declared in
// SxImage.h and defined in FxColourMasks.cpp.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
