/*
 * Registers the blur and distance ramp entries of the demo. registerBlurOperations only stores
 * lambdas; the work happens later, when the demo's run() hands each lambda a fresh copy of the
 * photograph. Most entries turn that copy into a grey mask or a float plane, filter it, and write
 * the result back into the picture, which is the only thing the caller looks at. The ramp entries
 * start from a thresholded shape instead, and a few blurs work on the colour pixels directly.
 * Radii and angles are fixed here and repeated in most of the entry names, so the two have to be
 * changed together.
 */
#include "FxDemo.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/blur/FxDistanceRamps.h"
#include "fxlib/blur/FxGaussianBlur.h"
#include "fxlib/blur/FxRgbaBlurs.h"
#include "imagecore/pixels/MaskScreen.h"
#include <cmath>
#include <memory>

namespace
{
// The photograph's grey thresholded at its middle: a hard shape for the ramps.
SxImageAlphaByte demoShape (const SxImageRgbaBytes& picture)
{
    SxImageAlphaByte shape (picture);
    // The threshold is inclusive: a grey of 110 becomes 255 and 109 becomes 0, so the mask holds
    // no values in between.
    for (int i = 0; i < shape.width * shape.height; ++i)
        shape.pixels[i] = shape.pixels[i] >= 110 ? 255 : 0;
    return shape;
}

// A profile with a soft step, so the ramps show the profile at work.
struct SteppedProfile : SxBevelCallback
{
    // Rounds t down to a quarter: 0.6 gives floor (2.4) / 4 = 0.5, and 1.0 is reached only when t
    // itself gets there. The other three arguments are ignored.
    float bevelProfile (float t, float, float, float) override { return std::floor (t * 4.0f) / 4.0f; }
};

// Takes the plane through a byte mask of the same size, because fxDemoShowMask accepts only byte
// masks.
void showPlane (SxImageRgbaBytes& picture, const FloatPlane& plane)
{
    SxImageAlphaByte mask (plane.width, plane.height);
    mask.copyFromFloatPlane (plane);
    fxDemoShowMask (picture, mask);
}

FloatPlane greyPlane (const SxImageRgbaBytes& picture)
{
    const SxImageAlphaByte grey (picture);
    FloatPlane plane (grey.width, grey.height);
    // Brings bytes into the range 0 to 1, so that 51 becomes 0.2 and 255 becomes exactly 1.
    for (int i = 0; i < grey.width * grey.height; ++i)
        plane.data[i] = grey.pixels[i] / 255.0f;
    return plane;
}
} // namespace

void registerBlurOperations (FxDemoRegistry& registry)
{
    using MaskBlur = void (*) (const SxImageAlphaByte&, SxImageAlphaByte&, float);
    // Both functions share one signature, so a single lambda body can serve the two entries.
    const std::pair<const char*, MaskBlur> maskBlurs[] = {
        { "blurAlpha 6.5", blurAlpha },
        { "smoothBlurAlpha 6.5", smoothBlurAlpha },
    };
    // The function pointer is copied into fn because the lambda runs after this function has
    // returned, when the local table no longer exists.
    for (const auto& [name, blur] : maskBlurs)
        registry.add (name, true,
                      [fn = blur] (SxImageRgbaBytes& picture)
                      {
                          SxImageAlphaByte grey (picture);
                          // The same mask is source and destination, so this entry exercises the
                          // blur in place.
                          fn (grey, grey, 6.5f);
                          fxDemoShowMask (picture, grey);
                      });
    registry.add ("boxBlurPlane16 4", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte grey (picture);
                      // Declares two planes: one filled from the grey, and an output of the same
                      // size that receives the blur.
                      Plane16 plane (grey), out (grey.width, grey.height);
                      boxBlurPlane16 (plane, out, 4.0f);
                      SxImageAlphaByte back (grey.width, grey.height);
                      // Keeps the high byte of each 16-bit sample: 0x7fff comes back as 127 and
                      // 0xffff as 255.
                      for (int i = 0; i < grey.width * grey.height; ++i)
                          back.pixels[i] = (juce::uint8) (out.data[i] >> 8);
                      fxDemoShowMask (picture, back);
                  });
    registry.add ("boxBlurFloatPlane 5, box", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      FloatPlane plane = greyPlane (picture);
                      // The box spans the middle half of the picture each way; at a width of 300
                      // it runs from 75 to 225. It is passed by address and has to live until the
                      // blur returns.
                      const FloatBox box (picture.width * 0.25f, picture.height * 0.25f, picture.width * 0.75f,
                                          picture.height * 0.75f);
                      boxBlurFloatPlane (plane, plane, 5.0f, &box);
                      showPlane (picture, plane);
                  });
    registry.add ("cosineBlurFloatPlane 4", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      FloatPlane plane = greyPlane (picture);
                      cosineBlurFloatPlane (plane, plane, 4.0f);
                      showPlane (picture, plane);
                  });
    registry.add ("smoothBlur 4.5", true, [] (SxImageRgbaBytes& picture) { smoothBlur (picture, picture, 4.5f); });
    registry.add ("stackBlur 8", true, [] (SxImageRgbaBytes& picture) { stackBlur (picture, picture, 8.0f); });
    // The stripes are eight rows high: rows 0 to 7 lose their alpha, rows 8 to 15 keep it, and so
    // on. Only the low byte is cleared, so the colour remains in the transparent pixels for the
    // weighting to act on.
    registry.add ("alphaWeightedBoxBlur 5", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Transparent stripes, so that the weighting shows.
                      for (int y = 0; y < picture.height; ++y)
                          if ((y / 8) % 2 == 0)
                              for (int x = 0; x < picture.width; ++x)
                                  picture.setPixel (picture.getPixel (x, y) & 0xffffff00u, x, y);
                      alphaWeightedBoxBlur (picture, picture, 5.0f);
                      // Alpha is made full again so that the sheet shows the blurred colours
                      // themselves and not the checkerboard behind them.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          picture.pixels[i] |= 0xffu;
                  });
    registry.add ("motionBlur 15 at 0.5 rad, both ways", true,
                  [] (SxImageRgbaBytes& picture) { motionBlur (picture, picture, 15.0f, 0.5f, true); });
    registry.add ("gaussianBlurAlpha 5", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grey (picture);
                      gaussianBlurAlpha (grey, 5.0);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("distanceRampAlpha 12 outward", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte shape = demoShape (picture);
                      SxImageAlphaByte out (shape.width, shape.height);
                      // The shape is kept apart from the output. A null profile is passed here,
                      // while the stepped entries pass a SteppedProfile.
                      distanceRampAlpha (shape, out, 12, true, nullptr);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("distanceRampAlpha 12 inward, stepped", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte shape = demoShape (picture);
                      SxImageAlphaByte out (shape.width, shape.height);
                      SteppedProfile stepped;
                      // The profile lives on the stack, so its address is good only for the length
                      // of this call.
                      distanceRampAlpha (shape, out, 12, false, &stepped);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("distanceRampAlphaInside 12 outward", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte shape = demoShape (picture);
                      SxImageAlphaByte out (shape.width, shape.height);
                      distanceRampAlphaInside (shape, out, 12, true, nullptr);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("profileMaskAlpha 6, stepped", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageAlphaByte shape = demoShape (picture);
                      SxImageAlphaByte out (shape.width, shape.height);
                      SteppedProfile stepped;
                      profileMaskAlpha (shape, out, 6, &stepped);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("screenAlphaMask of the shape and its blur", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte shape = demoShape (picture);
                      SxImageAlphaByte grey (picture);
                      gaussianBlurAlpha (grey, 8.0);
                      // Halving turns 255 into 127. A screen with 255 is 255 whatever the other
                      // mask holds, so at full strength the blurred grey could not show inside the
                      // shape.
                      for (int i = 0; i < shape.width * shape.height; ++i)
                          shape.pixels[i] = (juce::uint8) (shape.pixels[i] / 2);
                      screenAlphaMask (shape, grey, nullptr);
                      fxDemoShowMask (picture, shape);
                  });
}
