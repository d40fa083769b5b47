/*
 * Registers the blend part of the demo sheet: blends of two pictures, blends with a colour or a
 * noise mask, and blends of grey masks. In most entries picture is both the photo and the target,
 * so a temporary copy serves as the base while the result goes into picture. The second picture is
 * derived from picture too, and so has to be made before the blend overwrites it. Grey results are
 * built in a separate mask and then turned back into a picture.
 */
#include "FxDemo.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/FxNoise.h"
#include <memory>

namespace
{
using TwoPictureBlend = void (*) (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&);

// A grey noise mask of the picture's size, for the masked forms.
std::unique_ptr<SxImageAlphaByte> demoMask (const SxImageRgbaBytes& picture)
{
    // The mask must match the picture's size. Callers dereference the returned pointer inside the
    // call, so the mask lives until that call ends and must not be kept by reference afterwards.
    auto mask = std::make_unique<SxImageAlphaByte> (picture.width, picture.height);
    fillFractalNoise (*mask, 4, 25.0f, 250.0f, 4.0f, 1.0f);
    return mask;
}
} // namespace

// Adding only stores the lambdas; the pictures are made when run is called. The registry keeps the
// order of the add calls, so moving a block moves its entry. Each entry passes true for
// mustChange, so a blend that leaves the photo as it was counts as a failure.
void registerBlendOperations (FxDemoRegistry& registry)
{
    // Each blend combines the photo (base) with the second picture (blend) into the photo.
    const std::pair<const char*, TwoPictureBlend> plain[] = {
        { "blendLightnessOntoBlend", blendLightnessOntoBlend },
        { "blendLightness", blendLightness },
        { "blendBaseHue", blendBaseHue },
        { "blendScreen", blendScreen },
        { "blendColourDodge", blendColourDodge },
        { "blendLinearBurn", blendLinearBurn },
        { "blendAlphaWeighted", blendAlphaWeighted },
        { "blendDodgeBurn", blendDodgeBurn },
        { "blendDarken", blendDarken },
        { "blendSoftBurn", blendSoftBurn },
        { "blendGlow", blendGlow },
    };
    // The init-capture copies the function pointer into the lambda. The table is a local array
    // that is gone by the time the operation runs, so a reference into it would dangle.
    for (const auto& [name, blendFunction] : plain)
        registry.add (name, true,
                      [fn = blendFunction] (SxImageRgbaBytes& picture)
                      {
                          auto second = fxDemoSecondPicture (picture);
                          // The copy is complete before the blend starts and lasts until it
                          // returns. Passing picture itself as the base would let the blend read
                          // pixels it has already overwritten.
                          fn (picture, SxImageRgbaBytes (picture), *second);
                      });
    // The blends from here on take extra arguments, so they do not fit TwoPictureBlend and get
    // their own lambdas. Where a name carries a number, it repeats the argument by hand; change
    // both together.
    registry.add ("blendColourBurn 0.8", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendColourBurn (picture, SxImageRgbaBytes (picture), *second, 0.8f);
                  });
    registry.add ("blendMultiply", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendMultiply (picture, SxImageRgbaBytes (picture), *second, nullptr);
                  });
    registry.add ("blendSoftLight", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendSoftLight (picture, SxImageRgbaBytes (picture), *second, nullptr);
                  });
    registry.add ("blendLightenScaled 0.9", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendLightenScaled (picture, SxImageRgbaBytes (picture), *second, 0.9f);
                  });
    registry.add ("blendDodgeBurnOverlay 0.8", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendDodgeBurnOverlay (picture, SxImageRgbaBytes (picture), *second, 0.8f);
                  });
    registry.add ("blendHardLight 0.9", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      blendHardLight (picture, SxImageRgbaBytes (picture), *second, 0.9f);
                  });
    registry.add ("blendOverlay, half-size blend", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      // Only the blend operand shrinks, so the function gets two pictures of
                      // different sizes. The integer division drops a remainder: a width of 641
                      // gives 320.
                      second->resize (picture.width / 2, picture.height / 2, 1);
                      blendOverlay (picture, SxImageRgbaBytes (picture), *second, 1.0f, nullptr);
                  });
    registry.add ("blendOverlayMasked", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      // C++ leaves open whether the copy or the mask is made first. Both only read
                      // picture, so the order does not matter.
                      blendOverlayMasked (picture, SxImageRgbaBytes (picture), *second, *demoMask (picture), nullptr);
                  });
    // A packed colour takes the place of the second picture here, so none is made.
    registry.add ("blendScreenColour", true,
                  [] (SxImageRgbaBytes& picture)
                  { blendScreenColour (picture, SxImageRgbaBytes (picture), 0x8040a0c0u); });
    registry.add (
        "overlayColourByMask", true,
        [] (SxImageRgbaBytes& picture)
        { overlayColourByMask (picture, SxImageRgbaBytes (picture), *demoMask (picture), 0xff3090e0u, nullptr); });
    registry.add ("colourBurnByMask", true,
                  [] (SxImageRgbaBytes& picture)
                  { colourBurnByMask (picture, SxImageRgbaBytes (picture), *demoMask (picture), 0.8f, nullptr); });
    registry.add ("multiplyColourByMask", true,
                  [] (SxImageRgbaBytes& picture)
                  { multiplyColourByMask (picture, SxImageRgbaBytes (picture), *demoMask (picture), 0xff60c0ffu); });
    registry.add ("multiplyByMask 0.7", true,
                  [] (SxImageRgbaBytes& picture)
                  { multiplyByMask (picture, SxImageRgbaBytes (picture), *demoMask (picture), 0.7f); });
    registry.add ("multiplyByMaskGated", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte gate (picture.width, picture.height);
                      // Fills the gate with a ramp from left to right, the same in each row. For a
                      // width of 640, column 0 gives 0, column 320 gives 127 and column 639 gives
                      // 254, so the ramp stops just short of 255.
                      for (int y = 0; y < gate.height; ++y)
                          for (int x = 0; x < gate.width; ++x)
                              gate.pixels[y * gate.width + x] = (juce::uint8) (x * 255 / gate.width);
                      multiplyByMaskGated (picture, SxImageRgbaBytes (picture), *demoMask (picture), &gate, 1.0f);
                  });
    registry.add ("overlayByDistance", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      // The member forms write into the object they are called on, so picture is
                      // the target and the copy keeps the untouched photo.
                      picture.overlayByDistance (SxImageRgbaBytes (picture), *second, 1.0f, 128);
                  });
    registry.add ("multiplyThroughMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      // No copy is passed this time: picture itself brings in the photo and
                      // receives the result.
                      picture.multiplyThroughMask (*second, *demoMask (picture), 1.0f);
                  });
    registry.add ("darkenMix 0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto second = fxDemoSecondPicture (picture);
                      picture.darkenMix (SxImageRgbaBytes (picture), *second, 0.6f);
                  });
    registry.add ("mixToWeightedGrey", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // For a 640 by 480 picture the box is (0, 0, 320, 479), with the last row as
                      // its bottom edge. It is passed by address and so has to outlive the call.
                      const FloatBox leftHalf (0.0f, 0.0f, (float) (picture.width / 2), (float) (picture.height - 1));
                      picture.mixToWeightedGrey (SxImageRgbaBytes (picture), 0.3f, 0.59f, 0.11f, 1.0f, &leftHalf);
                  });
    registry.add ("setWeightedGrey", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grey (picture.width, picture.height);
                      grey.setWeightedGrey (picture, 0.1f, 0.2f, 0.7f, nullptr);
                      // The grey values sit in a mask of their own until this call; without it
                      // picture would stay unchanged and fail the mustChange check.
                      fxDemoShowMask (picture, grey);
                  });
    // These three share one signature, with the output first and the two grey operands after it.
    // The two grey blends below the loop need a further argument and are added separately.
    const std::pair<const char*, void (*) (SxImageAlphaByte&, const SxImageAlphaByte&, const SxImageAlphaByte&)>
        grey[] = {
            { "screenAlpha", screenAlpha },
            { "hardLightAlpha", hardLightAlpha },
            { "multiplyAlpha", multiplyAlpha },
        };
    for (const auto& [name, greyFunction] : grey)
        registry.add (name, true,
                      [fn = greyFunction] (SxImageRgbaBytes& picture)
                      {
                          // photoGrey is built from the photo, while out gets just its size and
                          // depends on the blend to fill it.
                          SxImageAlphaByte photoGrey (picture), out (picture.width, picture.height);
                          fn (out, photoGrey, *demoMask (picture));
                          fxDemoShowMask (picture, out);
                      });
    registry.add ("overlayAlpha", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte photoGrey (picture), out (picture.width, picture.height);
                      overlayAlpha (out, photoGrey, *demoMask (picture), nullptr);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("lightenScaledAlpha", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Here out is built from the photo as well, not from its size alone, so it
                      // already holds the same grey as photoGrey when the blend starts.
                      SxImageAlphaByte photoGrey (picture), out (picture);
                      lightenScaledAlpha (out, photoGrey, *demoMask (picture), 0.8f);
                      fxDemoShowMask (picture, out);
                  });
}
