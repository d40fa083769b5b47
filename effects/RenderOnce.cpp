/*
 * Renders one layer through a context that lasts only for this call.
 */
#include "effects/RenderOnce.h"
#include "effects/Layer.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/SeededRandom.h"

std::unique_ptr<SxImageRgbaBytes> renderLayerOnce (Layer& layer, SxImageRgbaBytes& input, int seed, float scale)
{
    seedGlobalRandom (seed);
    RenderContext context;
    context.scale = scale;
    context.input = &input;
    context.baseImage = &input;
    layer.setDirty (true);
    auto* out = layer.getOutput (&context);
    // The output can belong to others, as StaticImageLayer's image does, hence the clone.
    return std::unique_ptr<SxImageRgbaBytes> (out != nullptr ? out->clone() : nullptr);
}
