/*
 * Fills the demo's registry with tone, grey, mask and blend operations, one entry per call: a
 * label that names the settings, a flag and a lambda that changes the picture it is given. Free
 * functions and members that want a separate source get a copy of the picture taken first, while
 * others read and write the picture itself. Operations on a grey mask build it from the picture,
 * work on that mask and put it back with fxDemoShowMask. The masked composites share one wrapper,
 * which supplies a base copy, a second picture and a diagonal mask.
 */
#include "FxDemo.h"
#include "fxlib/FxFilterBlocks.h"
#include "fxlib/FxLevels.h"
#include "fxlib/FxMaskedComposites.h"
#include "fxlib/FxShadowsHighlights.h"
#include "fxlib/FxTone.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The picture's grey as a mask of its size.
SxImageAlphaByte toneDemoGrey (const SxImageRgbaBytes& picture)
{
    return SxImageAlphaByte (picture);
}

// A soft diagonal mask, so the masked composites show both ends of the mask.
SxImageAlphaByte toneDemoDiagonal (int width, int height)
{
    SxImageAlphaByte mask (width, height);
    // The value grows with x + y, from 0 in the top left corner to 255 in the bottom right. In a 5
    // x 3 mask the largest sum is 6, so the pixel at (2, 1) gets 3 * 255 / 6 = 127. The max with 1
    // keeps a 1 x 1 mask from dividing by 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.pixels[(size_t) y * (size_t) width + (size_t) x] =
                (juce::uint8) juce::jlimit (0, 255, (x + y) * 255 / std::max (1, width + height - 2));
    return mask;
}
} // namespace

void registerToneOperations (FxDemoRegistry& registry)
{
    registry.add ("brightnessContrast 0.2, 0.5", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The picture is the destination here, so its pixels are copied first and
                      // the operation reads from the copy.
                      SxImageRgbaBytes source (picture);
                      picture.brightnessContrast (source, 0.2f, 0.5f, nullptr);
                  });
    registry.add ("brightnessContrastAdditive -0.2, -0.5", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      brightnessContrastAdditive (picture, source, -0.2f, -0.5f, nullptr);
                  });
    registry.add ("grey brightnessContrast 0, 0.8", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto grey = toneDemoGrey (picture);
                      // The result goes to a second mask of the same size, so the grey it is
                      // computed from stays unchanged during the call.
                      SxImageAlphaByte out (grey.width, grey.height);
                      out.brightnessContrast (grey, 0.0f, 0.8f);
                      fxDemoShowMask (picture, out);
                  });
    registry.add ("brightnessContrastValue 0.3, 0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The function's result depends on the byte value alone, so 256 calls cover
                      // any picture. It takes values as fractions: byte 51 goes in as 0.2, and the
                      // result is multiplied by 255 again before it becomes a byte.
                      juce::uint8 table[256];
                      for (int v = 0; v < 256; ++v)
                          table[v] = (juce::uint8) sxpixel::truncToByte (
                              brightnessContrastValue ((float) v / 255.0f, 0.3f, 0.6f) * 255.0f);
                      // Bytes 1 to 3 each go through the same table, while the alpha is copied
                      // unchanged.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                      {
                          const juce::uint32 w = picture.pixels[i];
                          picture.pixels[i] =
                              sxpixel::makeWord (sxpixel::alphaOf (w), table[sxpixel::byteOf (w, 1)],
                                                 table[sxpixel::byteOf (w, 2)], table[sxpixel::byteOf (w, 3)]);
                      }
                  });
    registry.add ("brightnessContrastPixel -0.3, 0.4", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The pixel function works on bytes, so each 32-bit pixel is handed over as
                      // the address of its first byte and changed in place.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          brightnessContrastPixel (reinterpret_cast<juce::uint8*> (picture.pixels + i), -0.3f, 0.4f);
                  });
    registry.add ("brightnessContrastByte 0.4, -0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto grey = toneDemoGrey (picture);
                      // Nothing is assigned here: the byte is passed as an element of the mask,
                      // and the call itself has to change it there.
                      for (int i = 0; i < grey.width * grey.height; ++i)
                          brightnessContrastByte (grey.pixels[i], 0.4f, -0.6f);
                      fxDemoShowMask (picture, grey);
                  });
    // Source and destination are the same picture, so this entry also exercises the in-place use
    // of the function.
    registry.add ("sharpenRgba 3, radius 2", true,
                  [] (SxImageRgbaBytes& picture) { sharpenRgba (picture, picture, 3.0f, 2.0f); });
    registry.add ("softLightInvertedBlur", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      picture.softLightInvertedBlur (source);
                  });
    registry.add ("shiftHue 0.8", true, [] (SxImageRgbaBytes& picture) { picture.shiftHue (0.8f); });
    registry.add ("applyGamma 2.2", true, [] (SxImageRgbaBytes& picture) { picture.applyGamma (2.2f); });
    registry.add ("grey applyGamma 0.4", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The mask is a separate image, so the gamma change doesn't reach the
                      // picture until fxDemoShowMask puts the mask back.
                      auto grey = toneDemoGrey (picture);
                      grey.applyGamma (0.4f);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("solarize", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      solarize (picture, source);
                  });
    registry.add ("levels 40, 200, 0.6, mix 1", true,
                  [] (SxImageRgbaBytes& picture) { picture.levels (40, 200, 0.6f, 1.0f, nullptr); });
    registry.add ("grey levels 60, 180, 0.3, mix 0.8", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto grey = toneDemoGrey (picture);
                      grey.levels (60, 180, 0.3f, 0.8f, nullptr);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("autoLevels (tones first squeezed into 64..191)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Halving a byte and adding 64 maps 0 to 64, 100 to 114 and 255 to 191.
                      // Whatever picture comes in, autoLevels therefore meets colours that leave
                      // both ends of the byte range empty. The alpha is not squeezed.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                      {
                          const juce::uint32 w = picture.pixels[i];
                          picture.pixels[i] =
                              sxpixel::makeWord (sxpixel::alphaOf (w), 64 + sxpixel::byteOf (w, 1) / 2,
                                                 64 + sxpixel::byteOf (w, 2) / 2, 64 + sxpixel::byteOf (w, 3) / 2);
                      }
                      autoLevels (picture, 1.0f, nullptr);
                  });
    registry.add ("lumaRangeMask 60..140, feather 40", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The caller provides the mask, so it is made at the picture's size before
                      // the call.
                      SxImageAlphaByte mask (picture.width, picture.height);
                      picture.lumaRangeMask (mask, 60, 140, 40);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("lumaBandMask 100..180, feather 30", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      picture.lumaBandMask (mask, 100, 180, 30);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("thresholdByMask (diagonal)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes source (picture);
                      // The copy comes first in this call and the picture second, the reverse of
                      // solarize above. Swapping them would leave the result in the local copy,
                      // which is dropped when the lambda ends.
                      thresholdByMask (source, picture, toneDemoDiagonal (picture.width, picture.height));
                  });
    registry.add ("squareMedianRgb 4", true,
                  [] (SxImageRgbaBytes& picture) { squareMedianRgb (picture, picture, 4.0f); });
    registry.add ("bumpMapConvertRow (colour heights)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      BumpMapParams params;
                      // The setup has to run before the rows, because each row conversion reads
                      // the table in params.lut.
                      bumpMapSetup (params, 135.0f, 45.0f, 3.0f);
                      SxImageAlphaByte heights (picture.width, picture.height);
                      // One buffer with three bytes a pixel serves all rows. It is refilled
                      // completely for each row, since the conversion overwrites part of it.
                      std::vector<juce::uint8> row ((size_t) picture.width * 3);
                      for (int y = 0; y < picture.height; ++y)
                      {
                          // Packs bytes 1 to 3 of each pixel side by side and leaves the alpha
                          // out. Pixel 2 of a row fills the buffer's bytes 6, 7 and 8.
                          for (int x = 0; x < picture.width; ++x)
                              for (int c = 0; c < 3; ++c)
                                  row[(size_t) x * 3 + (size_t) c] =
                                      (juce::uint8) sxpixel::byteOf (picture.getPixel (x, y), c + 1);
                          // The conversion works inside the buffer: three bytes a pixel go in, and
                          // the results are then read from its first width bytes. For a row of 4
                          // pixels that is 12 bytes in and bytes 0 to 3 out.
                          bumpMapConvertRow (row.data(), picture.width, 3, false, params.lut);
                          std::copy (row.begin(), row.begin() + picture.width, heights.getLinePointer (y));
                      }
                      // Shown inverted so the picture visibly changes.
                      heights.invert (nullptr);
                      fxDemoShowMask (picture, heights);
                  });
    registry.add ("recursive Gaussian rows, sigma 6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Each row's green through the causal and anticausal passes, summed into bytes.
                      double n[5], m[5], d[5], dAnti[5], bc[5], ba[5];
                      // The coefficients depend on sigma and not on the pixels, so one call before
                      // the loop serves every row. Index k in these arrays belongs to the sample
                      // or result k places away.
                      dericheCoefficients (n, m, d, dAnti, bc, ba, 6.0);
                      const int w = picture.width;
                      // The passes work in doubles, so no rounding to bytes comes between them.
                      // The buffers are reused because each row overwrites all their elements.
                      std::vector<double> in ((size_t) w), causal ((size_t) w), anti ((size_t) w);
                      SxImageAlphaByte out (w, picture.height);
                      for (int y = 0; y < picture.height; ++y)
                      {
                          for (int x = 0; x < w; ++x)
                              in[(size_t) x] = sxpixel::byteOf (picture.getPixel (x, y), 2);
                          // Before the row's start and after its end the signal continues as its
                          // end value, whose steady state the border factors give.
                          for (int x = 0; x < w; ++x)
                          {
                              // This pass must run from left to right, because each result needs
                              // up to four results to its left. It adds the weighted current and
                              // previous inputs and subtracts the weighted earlier results.
                              double v = 0.0;
                              for (int k = 0; k < 4; ++k)
                                  v += n[k] * in[(size_t) std::max (0, x - k)];
                              // At x = 2, k = 1 and 2 read the results at 1 and 0. For k = 3 and 4
                              // there is no result yet, so the border factor times the first
                              // sample stands in for it.
                              for (int k = 1; k < 5; ++k)
                                  v -= x - k >= 0 ? d[k] * causal[(size_t) (x - k)] : bc[k] * in[0];
                              causal[(size_t) x] = v;
                          }
                          // The second pass mirrors the first and runs from right to left, since
                          // it feeds on the results to its right.
                          for (int x = w - 1; x >= 0; --x)
                          {
                              double v = 0.0;
                              // k starts at 1, so the current sample is left out. It has already
                              // been counted through n[0] in the causal pass, and including it
                              // here would count it twice in the sum.
                              for (int k = 1; k < 5; ++k)
                              {
                                  v += m[k] * in[(size_t) std::min (w - 1, x + k)];
                                  // In a row 100 wide, x = 98 has one result to its right, at 99.
                                  // k = 2 to 4 fall outside and use the border factors with the
                                  // last sample instead.
                                  v -= x + k < w ? dAnti[k] * anti[(size_t) (x + k)] : ba[k] * in[(size_t) (w - 1)];
                              }
                              anti[(size_t) x] = v;
                          }
                          storeRecursiveSum (causal.data(), anti.data(), out.getLinePointer (y), 1, w);
                      }
                      fxDemoShowMask (picture, out);
                  });

    // Wraps a four-operand composite as a registry entry. The operation is captured by value, so
    // the stored lambda keeps its own copy after this function has returned. The registry is
    // captured by reference, which is enough because the wrapper is only called below.
    const auto masked = [&registry] (const char* name, auto operation)
    {
        registry.add (name, true,
                      [operation] (SxImageRgbaBytes& picture)
                      {
                          // All three operands are prepared before the operation writes to the
                          // picture. The picture keeps its own pixels as the starting destination,
                          // so a composite that mixes with the destination starts from the base.
                          SxImageRgbaBytes base (picture);
                          const auto blend = fxDemoSecondPicture (picture);
                          const auto mask = toneDemoDiagonal (picture.width, picture.height);
                          operation (picture, base, *blend, mask);
                      });
    };
    // The short parameter names follow the wrapper's call: d is the destination, b the base copy,
    // l the second picture and m the diagonal mask. Some composites are free functions with d as
    // first argument, others are members called on d.
    masked ("blendDodgeBurnMasked", [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeBurnMasked (d, b, l, m); });
    masked ("blendDodgeBurnGreyMasked 0.8",
            [] (auto& d, auto& b, auto& l, auto& m) { d.blendDodgeBurnGreyMasked (b, l, m, 0.8f); });
    masked ("blendDodgeBurnLightnessMasked",
            [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeBurnLightnessMasked (d, b, l, m); });
    masked ("blendBurnGreyMasked", [] (auto& d, auto& b, auto& l, auto& m) { blendBurnGreyMasked (d, b, l, m); });
    masked ("blendDodgeGreyMasked", [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeGreyMasked (d, b, l, m); });
    masked ("blendOverlayGreyMasked",
            [] (auto& d, auto& b, auto& l, auto& m) { blendOverlayGreyMasked (d, b, l, m, nullptr); });
    masked ("blendMultiplyMasked 0.9",
            [] (auto& d, auto& b, auto& l, auto& m) { blendMultiplyMasked (d, b, l, m, 0.9f, nullptr); });
    masked ("blendMultiplySquaredMasked 0.9",
            [] (auto& d, auto& b, auto& l, auto& m) { d.blendMultiplySquaredMasked (b, l, m, 0.9f, nullptr); });
    // This composite takes no mask, so the fourth parameter stays unnamed and exists only to fit
    // the wrapper's call.
    masked ("blendContrastLight 0.6",
            [] (auto& d, auto& b, auto& l, const auto&) { blendContrastLight (d, b, l, 0.6f); });

    registry.add ("grey sharpen 2, radius 3.5", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto grey = toneDemoGrey (picture);
                      // The mask is its own source here, like the picture in the sharpenRgba
                      // entry.
                      grey.sharpen (grey, 2.0f, 3.5f);
                      fxDemoShowMask (picture, grey);
                  });

    // The picture is passed to its own member as the source, so these calls need no copy. The free
    // functions further down get a const copy instead.
    registry.add ("shadowsHighlights 0.8, 0.7, saturation 1.1", true,
                  [] (SxImageRgbaBytes& picture) { picture.shadowsHighlights (picture, 0.8f, 0.7f, 1.1f); });
    registry.add ("recoverHighlights, saturation 0.9", true,
                  [] (SxImageRgbaBytes& picture) { picture.recoverHighlights (picture, 0.9f); });
    registry.add ("liftShadowsHardLight 0.9", true,
                  [] (SxImageRgbaBytes& picture) { picture.liftShadowsHardLight (picture, 0.9f); });
    registry.add ("shadowsHighlightsLevelled 0.7, 0.5, saturation 1", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes source (picture);
                      shadowsHighlightsLevelled (picture, source, 0.7f, 0.5f, 1.0f);
                  });
    registry.add ("shadowsHighlightsToned 0.7, 0.5, saturation 1", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes source (picture);
                      shadowsHighlightsToned (picture, source, 0.7f, 0.5f, 1.0f);
                  });
    registry.add ("shadowsHighlightsSharpened 0.7, 0.5, sharpen 1.5, keep 0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  { picture.shadowsHighlightsSharpened (picture, 0.7f, 0.5f, 1.5f, 0.6f); });
}
