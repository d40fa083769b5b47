#include "FxDemo.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <memory>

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
}
