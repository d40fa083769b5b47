/*
 * Registers the saturation, hue and L*a*b* entries of the demo. The saturation and hue entries
 * read from a copy of the picture and write into the picture, or change its pixels one at a time.
 * The L*a*b* entries convert the picture, in some cases alter the converted values, and then
 * convert back or show the lightness as a mask. The two plain round trips are registered without
 * the must-change check, because a good round trip may give back the very same pixels.
 */
#include "FxDemo.h"
#include "fxlib/FxColourModels.h"
#include "fxlib/colour/FxColourSpaces.h"
#include <memory>

void registerColourOperations (FxDemoRegistry& registry)
{
    registry.add ("adjustSaturation -1", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The copy serves as the unchanged source while picture takes the result.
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
                      // The record starts with the values its constructor gives it; only two hue
                      // entries, one lightness entry and the overlap are set here. They must be
                      // set before applyToImage reads them.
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
                      // Each 32-bit pixel word is handed over as a pointer to its four bytes, and
                      // the function changes them where they lie.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          adjustPixelSaturation (reinterpret_cast<juce::uint8*> (picture.pixels + i), -0.6f);
                  });

    // The L*a*b* forms of whole pictures. The packed form shown as it is stores lightness in red
    // and the two opponent axes in green and blue.
    registry.add ("toLabBytes (packed L*a*b*)", true, [] (SxImageRgbaBytes& picture) { picture.toLabBytes (picture); });
    registry.add ("toLabBytes, labBytesToRgba", false,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The picture holds L*a*b* values between these two calls, so it is not a
                      // viewable picture until the second one has run.
                      picture.toLabBytes (picture);
                      labBytesToRgba (picture, picture);
                  });
    registry.add ("toLabFloat, labFloatToRgba", false,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The float picture needs the same size as the source, because the two are
                      // matched pixel for pixel.
                      SxImageRgbaFloat lab (picture.width, picture.height);
                      picture.toLabFloat (lab);
                      labFloatToRgba (picture, lab);
                  });
    registry.add ("lightnessToAlpha", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaFloat lab (picture.width, picture.height);
                      picture.toLabFloat (lab);
                      SxImageAlphaByte lightness (picture.width, picture.height);
                      lab.lightnessToAlpha (lightness);
                      fxDemoShowMask (picture, lightness);
                  });
    registry.add ("lightnessFromAlpha (lightness inverted)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaFloat lab (picture.width, picture.height);
                      picture.toLabFloat (lab);
                      SxImageAlphaByte lightness (picture.width, picture.height);
                      lab.lightnessToAlpha (lightness);
                      // Mirrors the lightness about the middle of the byte range: 200 becomes 55
                      // and 0 becomes 255. The mask must already hold the lightness, so
                      // lightnessToAlpha comes first, and the altered mask goes back into lab
                      // before the return to colour.
                      for (int i = 0; i < lightness.width * lightness.height; ++i)
                          lightness.pixels[i] = (juce::uint8) (255 - lightness.pixels[i]);
                      lab.lightnessFromAlpha (lightness);
                      labFloatToRgba (picture, lab);
                  });
    registry.add ("colourToLab, a* and b* pushed out of gamut", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaFloat lab (picture.width, picture.height);
                      for (int i = 0; i < picture.width * picture.height; ++i)
                      {
                          // Element 0 is set to 255 before the conversion; elements 2 and 3 are
                          // the two opponent axes.
                          lab.pixels[i].v[0] = 255.0f;
                          colourToLab (picture.pixels[i], lab.pixels[i]);
                          // Tripling after the conversion, say from 40 to 120, gives colours that
                          // RGB may not be able to hold, which tests how labFloatToRgba deals with
                          // them.
                          lab.pixels[i].v[2] *= 3.0f;
                          lab.pixels[i].v[3] *= 3.0f;
                      }
                      labFloatToRgba (picture, lab);
                  });
}
