#include "FxDemo.h"
#include "fxlib/FxColourModels.h"
#include <memory>

void registerColourOperations (FxDemoRegistry& registry)
{
    registry.add ("adjustSaturation -1", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      adjustSaturation (source, picture, -1.0f);
                  });
    registry.add ("adjustSaturation +0.8", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      adjustSaturation (source, picture, 0.8f);
                  });
    registry.add ("HueSaturation reds +120, overlap", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto record = std::make_unique<HueSaturation>();
                      record->hue[1] = 120.0;
                      record->hue[2] = 90.0;
                      record->lightness[4] = -40.0;
                      record->overlap = 60.0;
                      SxImageRgbaBytes source (picture);
                      record->applyToImage (source, picture);
                  });
    registry.add ("adjustPixelSaturation -0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          adjustPixelSaturation (reinterpret_cast<juce::uint8*> (picture.pixels + i), -0.6f);
                  });
}
