#pragma once
#include "imagecore/pixels/SxImage.h"
#include <memory>

class Layer;

// One render of a layer on its own, as a tool or a test takes it: the input is also the base
// image, the thread's random generator starts from seed, so the same call gives the same pixels.
// A copy of the output, or null when the layer gives none.
std::unique_ptr<SxImageRgbaBytes> renderLayerOnce (Layer& layer, SxImageRgbaBytes& input, int seed, float scale);
