#include "FxDemo.h"
#include "fxlib/paint/FxPackTextures.h"
#include "geometry/shading/Bevel.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
// The photograph's grey as a relief a few pixels high.
std::unique_ptr<FloatPlane> greyRelief (const SxImageRgbaBytes& picture, float depth)
{
    auto relief = std::make_unique<FloatPlane> (picture.width, picture.height);
    const SxImageAlphaByte grey (picture);
    for (int i = 0; i < picture.width * picture.height; ++i)
        relief->data[i] = (float) grey.pixels[i] / 255.0f * depth;
    return relief;
}

// A warm key light from the upper left and a cool spot light over the lower right.
SxShading demoScene (const SxImageRgbaBytes& picture)
{
    SxShading shading;
    shading.lights[0]->lightColor = sxpixel::makeWord (255, 255, 236, 200);
    auto& spot = shading.addLight (SxLight (0.12f, 0.55f, sxpixel::makeWord (255, 150, 200, 255)));
    spot.lightType = 1;
    spot.featherDistance = 0.45f;
    shading.prepare (picture, true);
    return shading;
}

// A rounded five-pointed star filling most of the picture: corners and hollows for the edges.
SxImageAlphaByte demoStar (int width, int height)
{
    SxImageAlphaByte star (width, height);
    const float cx = (float) width * 0.5f, cy = (float) height * 0.5f;
    const float outer = (float) std::min (width, height) * 0.45f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float dx = (float) x - cx, dy = (float) y - cy;
            const float reach = outer * (0.72f + 0.28f * std::cos (5.0f * std::atan2 (dx, -dy)));
            star.getLinePointer (y)[x] = std::hypot (dx, dy) <= reach ? 255 : 0;
        }
    return star;
}

// The photograph cut out as a star and laid on a dark board with one of the bevel styles; the
// torn style's rim is lit as paper, its grain read from the texture pack by the renderer.
void demoBevel (SxImageRgbaBytes& picture, int style, float grain)
{
    const SxImageRgbaBytes source (picture);
    std::fill (picture.pixels, picture.pixels + (size_t) picture.width * (size_t) picture.height,
               sxpixel::makeWord (255, 58, 64, 72));
    auto shape = demoStar (picture.width, picture.height);
    SxShading shading;
    shading.lights[0]->azimuth = 0.125f;
    shading.lights[0]->elevation = 0.45f;
    const float scale = (float) std::max (picture.width, picture.height) / 1024.0f;
    // Only the rim is lit: the board and the picture inside keep their colours.
    SxImageAlphaByte rim (picture.width, picture.height);
    renderBevel (picture, source, shape, nullptr, &rim, 1.0f, 0.5f, sxpixel::makeWord (255, 248, 244, 232), 3, style,
                 4.0f, scale, false, &shading, grain);
}

// The torn edge with its paper bump; the check fails when the pack has no grain for it or the
// grain leaves the lit rim as it is without one.
void demoTornPaper (SxImageRgbaBytes& picture)
{
    if (loadPackTexture ("Generic_Shared_Content", "Newsprint_t") == nullptr)
        throw std::runtime_error ("the pack has no paper grain (Generic_Shared_Content/Newsprint_t)");
    SxImageRgbaBytes smooth (picture);
    demoBevel (smooth, 0, 0.0f);
    demoBevel (picture, 0, 1.0f);
    if (picture.hasSamePixels (smooth))
        throw std::runtime_error ("the paper grain left the torn rim unchanged");
}
} // namespace

void registerShadingOperations (FxDemoRegistry& registry)
{
    registry.add ("illuminate", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto relief = greyRelief (picture, 6.0f);
                      const auto shading = demoScene (picture);
                      SxMaterial material;
                      material.roughness = 0.35f;
                      material.prepare (relief.get(), false);
                      const SxImageRgbaBytes source (picture);
                      shading.illuminate (&source, &picture, nullptr, *relief, material, 1.0f, nullptr);
                  });
    registry.add ("applyLightMaps", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto relief = greyRelief (picture, 6.0f);
                      SxShading shading;
                      shading.lights[0]->azimuth = 0.1f;
                      shading.prepare (picture, true);
                      SxMaterial material;
                      material.prepare (relief.get(), false);
                      FloatPlane diffuse (picture.width, picture.height), specular (picture.width, picture.height);
                      FloatBox area = picture.getClipBox();
                      shading.computeLightMaps (diffuse, specular, *relief, material, 0, area);
                      shading.applyLightMaps (picture, diffuse, specular, 0, 1.0f, area);
                  });
    registry.add ("renderShadingMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto relief = greyRelief (picture, 6.0f);
                      SxShading shading;
                      shading.prepare (picture, true);
                      SxMaterial material;
                      material.prepare (relief.get(), false);
                      SxImageAlphaByte mask (picture.width, picture.height);
                      FloatBox area = mask.getClipBox();
                      shading.renderShadingMask (mask, relief.get(), material, area);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("renderBevel style 0 (torn, paper bump)", true, demoTornPaper);
    for (int style = 1; style < 4; ++style)
        registry.add ("renderBevel style " + std::to_string (style), true,
                      [style] (SxImageRgbaBytes& picture) { demoBevel (picture, style, 1.0f); });
}
