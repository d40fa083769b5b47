#pragma once
#include "geometry/RowChunks.h"
#include "geometry/shading/SxShading.h"
#include <JuceHeader.h>

// A worker of SxShading::illuminate: it lights chunks of rows taken from the driver's shared
// counter until none are left. It owns none of what it points to; the driver constructs it,
// starts it, waits for it without a time limit and destroys it.
class Illuminate3DThread : public juce::Thread
{
public:
    Illuminate3DThread (const SxShading* shading, const SxImageRgbaBytes* source, SxImageRgbaBytes* destination,
                        const SxImageAlphaByte* mask, const FloatPlane* heights, const SxMaterial* material,
                        float amount, RowChunks* chunks);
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
    RowChunks* chunks;
};
