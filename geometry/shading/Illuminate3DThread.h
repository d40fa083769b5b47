#pragma once
#include "geometry/shading/SxShading.h"
#include <JuceHeader.h>

// One row band of SxShading::illuminate on a worker thread. It owns none of what it points to;
// the driver constructs it, starts it, waits for it without a time limit and destroys it.
class Illuminate3DThread : public juce::Thread
{
public:
    Illuminate3DThread (const SxShading* shading, const SxImageRgbaBytes* source, SxImageRgbaBytes* destination,
                        const SxImageAlphaByte* mask, const FloatPlane* heights, const SxMaterial* material,
                        float amount, const FloatBox& band);
    ~Illuminate3DThread() override;

    void run() override;

private:
    const SxShading* shading;
    const SxImageRgbaBytes* source;
    SxImageRgbaBytes* destination;
    const SxImageAlphaByte* mask;
    const FloatPlane* heights;
    const SxMaterial* material;
    float amount;
    FloatBox band;
};
