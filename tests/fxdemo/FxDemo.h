#pragma once
// The operations the demo runs: each library area adds its own with a register function, called
// once from main in a fixed order, so that the sheet's layout does not depend on link order.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <functional>
#include <string>
#include <vector>

struct FxDemoOperation
{
    std::string name;
    // Whether the operation must change the picture; a check fails when it leaves it unchanged.
    bool mustChange = true;
    // Works on picture, which starts as a copy of the photograph (opaque, the demo size).
    std::function<void (SxImageRgbaBytes& picture)> run;
};

class FxDemoRegistry
{
public:
    void add (std::string name, bool mustChange, std::function<void (SxImageRgbaBytes&)> run)
    {
        operations.push_back ({ std::move (name), mustChange, std::move (run) });
    }
    const std::vector<FxDemoOperation>& all() const noexcept { return operations; }

private:
    std::vector<FxDemoOperation> operations;
};

// A grey mask shown as an opaque picture of the same size.
void fxDemoShowMask (SxImageRgbaBytes& picture, const SxImageAlphaByte& mask);
// A second picture for the two-operand operations: the photograph turned upside down and its
// colours rotated, so that every blend mode has something different to combine.
std::unique_ptr<SxImageRgbaBytes> fxDemoSecondPicture (const SxImageRgbaBytes& picture);

void registerNoiseOperations (FxDemoRegistry& registry);
void registerCompositingOperations (FxDemoRegistry& registry);
void registerColourOperations (FxDemoRegistry& registry);
void registerBlendOperations (FxDemoRegistry& registry);
void registerSketchOperations (FxDemoRegistry& registry);
void registerBlurOperations (FxDemoRegistry& registry);
void registerShadingOperations (FxDemoRegistry& registry);
void registerCurveOperations (FxDemoRegistry& registry);
void registerToneOperations (FxDemoRegistry& registry);
void registerEqualizeOperations (FxDemoRegistry& registry);
void registerGrainOperations (FxDemoRegistry& registry);
void registerCreaseOperations (FxDemoRegistry& registry);
void registerStrokeOperations (FxDemoRegistry& registry);
void registerShadowOperations (FxDemoRegistry& registry);
void registerPaletteOperations (FxDemoRegistry& registry);
void registerCImgOperations (FxDemoRegistry& registry);
void registerSegmentOperations (FxDemoRegistry& registry);
void registerPathOperations (FxDemoRegistry& registry);
void registerPencilOperations (FxDemoRegistry& registry);
void registerPaintOperations (FxDemoRegistry& registry);
void registerMosaicOperations (FxDemoRegistry& registry);
