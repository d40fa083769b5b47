// Colour looks, selection masks, palettes and region maps on the photograph.
#include "FxDemo.h"
#include "fxlib/FxColourLooks.h"
#include "fxlib/FxColourMasks.h"
#include "fxlib/FxPalettes.h"
#include "fxlib/FxRegionMap.h"
#include "fxlib/FxTints.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Packs an opaque colour from red, green and blue, each 0 to 255. Building the word through
// makeWord keeps the byte order the same as in the picture's pixels, without spelling it out at
// each use.
juce::uint32 paletteDemoRgb (int r, int g, int b)
{
    return sxpixel::makeWord (255, r, g, b);
}

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. The stops run from dark to light, and both gradient entries use them,
// which lets their results be compared on equal terms.
const std::vector<juce::uint32>& paletteDemoStops()
{
    static const std::vector<juce::uint32> stops { paletteDemoRgb (20, 10, 60), paletteDemoRgb (120, 20, 80),
                                                   paletteDemoRgb (220, 90, 40), paletteDemoRgb (250, 200, 80),
                                                   paletteDemoRgb (255, 255, 230) };
    return stops;
}

// Returns a new list on every call, unlike the shared stops above, so an entry may hand its copy
// to a function that changes it without affecting the other entries. The entries with "8 colours"
// in their labels rely on the length of this list.
std::vector<juce::uint32> paletteDemoColours()
{
    return { paletteDemoRgb (25, 20, 18),    paletteDemoRgb (90, 70, 55),    paletteDemoRgb (160, 130, 100),
             paletteDemoRgb (230, 220, 200), paletteDemoRgb (120, 125, 130), paletteDemoRgb (190, 150, 70),
             paletteDemoRgb (70, 90, 140),   paletteDemoRgb (170, 70, 50) };
}

// The picture's grey cut into a coarse grid of labels, one colour a cell, so that the region map
// has regions to merge.
SxImageRgbaBytes paletteDemoLabels (const SxImageRgbaBytes& picture)
{
    // Only the picture's size matters here: the labels come from the position of a pixel, not from
    // its colour.
    SxImageRgbaBytes labels (picture.width, picture.height);
    // About forty cells across, but never smaller than 4 pixels: a width of 400 gives cells of 10,
    // while a width of 100 would give 2 and is raised to 4.
    const int cell = std::max (4, picture.width / 40);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            // Row times 1000 plus column is unique as long as a row has fewer than 1000 cells, and
            // the cell size keeps that to about 50. The number is then spread over the three
            // colour bytes. With cells of 10, pixel (25, 13) lies in row 1, column 2, so its index
            // is 1002 and its colour (0, 3, 234).
            const int index = (y / cell) * 1000 + x / cell;
            labels.setPixel (paletteDemoRgb ((index >> 16) & 255, (index >> 8) & 255, index & 255), x, y);
        }
    return labels;
}
} // namespace

void registerPaletteOperations (FxDemoRegistry& registry)
{
    registry.add ("tintPixelByLuminance orange 0.7", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The function works on one pixel word and changes it through the reference,
                      // so the loop over the image belongs to the entry.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          tintPixelByLuminance (picture.pixels[i], paletteDemoRgb (255, 140, 40), 0.7f);
                  });
    registry.add ("tintPixelByLuminanceFast teal", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Built with makeWord because paletteDemoRgb would fix the first byte at
                      // 255, and this tint carries 180 there.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          tintPixelByLuminanceFast (picture.pixels[i], sxpixel::makeWord (180, 30, 160, 170));
                  });
    registry.add ("shadowTint blue 0.8", true,
                  [] (SxImageRgbaBytes& picture) { picture.shadowTint (paletteDemoRgb (30, 60, 160), 0.8f); });
    registry.add ("duotone", true,
                  [] (SxImageRgbaBytes& picture)
                  { duotone (picture, paletteDemoRgb (30, 20, 90), paletteDemoRgb (250, 220, 120)); });
    registry.add ("gradientMap", true, [] (SxImageRgbaBytes& picture) { gradientMap (paletteDemoStops(), picture); });
    registry.add ("gradientMapDetailed", true,
                  [] (SxImageRgbaBytes& picture) { gradientMapDetailed (picture, paletteDemoStops()); });
    registry.add ("multiplyColourThroughMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The mask is a grey copy made before the multiply, so changing the
                      // picture's colours does not alter the mask while it is in use.
                      SxImageAlphaByte mask (picture);
                      picture.multiplyColourThroughMask (mask, paletteDemoRgb (255, 120, 60));
                  });
    registry.add ("softLightImages", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto second = fxDemoSecondPicture (picture);
                      // Both inputs are prepared before the picture is written: the second picture
                      // is derived from the untouched photograph, and this copy preserves the base
                      // that the result would otherwise overwrite.
                      const SxImageRgbaBytes base (picture);
                      softLightImages (picture, base, *second);
                  });
    registry.add ("softGlowTint", true,
                  [] (SxImageRgbaBytes& picture)
                  { softGlowTint (picture, paletteDemoRgb (255, 200, 120), 0.3f, 8.0f, 0.8f, 0.3f); });
    registry.add ("blendFourByMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Taken from the photograph before anything is recoloured, so the blend is
                      // steered by the original tones and not by one of the looks.
                      const SxImageAlphaByte mask (picture);
                      // Three separate copies, so that each look starts from the plain photograph
                      // instead of building on the one before. The blend is then called on the
                      // picture itself, which is what appears on the sheet.
                      SxImageRgbaBytes high (picture), middle (picture), low (picture);
                      high.shadowTint (paletteDemoRgb (250, 230, 120), 1.0f);
                      duotone (middle, paletteDemoRgb (40, 20, 60), paletteDemoRgb (240, 120, 60));
                      duotone (low, paletteDemoRgb (0, 0, 40), paletteDemoRgb (60, 160, 220));
                      picture.blendFourByMask (high, middle, low, mask);
                  });

    registry.add ("applyRandomColourCurves seed 9", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The const copy is the input and the picture the output. The seed is
                      // written out as a constant, so that the entry asks for the same curves on
                      // each run.
                      const SxImageRgbaBytes source (picture);
                      applyRandomColourCurves (picture, source, 9, 1.0f, 1.0f, 1.0f);
                  });
    registry.add ("brightnessContrastCurve 0.1, 0.5", true,
                  [] (SxImageRgbaBytes& picture) { brightnessContrastCurve (picture, 0, 0, 0, 1.0f, 0.1f, 0.5f); });
    registry.add ("colourLook", true,
                  [] (SxImageRgbaBytes& picture)
                  { colourLook (picture, picture, -0.1f, 0.4f, paletteDemoRgb (255, 170, 90), 0.4f, 0.2f); });
    registry.add ("shiftHueInto 0.6", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageRgbaBytes copy (picture.width, picture.height);
                      picture.shiftHueInto (copy, 0.6f);
                  });

    // This and the following mask entries share one pattern: a mask as large as the picture is
    // worked out completely from the photograph, and only then shown in it. Showing it earlier
    // would change the pixels the selection is made from.
    registry.add ("colourToleranceMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      // The reference colour is read from the middle of the picture, pixel (200,
                      // 150) at 400 by 300, so the result depends on what the photograph shows
                      // there.
                      colourToleranceMask (picture, mask, picture.getPixel (picture.width / 2, picture.height / 2), 40,
                                           255);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("hueRangeMask 30 +- 25", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      hueRangeMask (picture, mask, 30, 25, 0, 255);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add (
        "labDistanceMask", true,
        [] (SxImageRgbaBytes& picture)
        {
            SxImageAlphaByte mask (picture.width, picture.height);
            // Two reference colours go in as one list, so a single mask covers both the light
            // brown and the dark one.
            labDistanceMask (picture, mask, { paletteDemoRgb (150, 120, 90), paletteDemoRgb (40, 35, 30) }, 18.0f);
            fxDemoShowMask (picture, mask);
        });
    registry.add ("hueListMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      hueListMask (picture, mask, { paletteDemoRgb (200, 120, 60) }, 20, 1, 255);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("luminanceBandWeight 0.3..0.7", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      // The weight comes back as a fraction for a single pixel, so the entry
                      // scales it to the mask's range itself: 0 stays 0 and 1 becomes 255.
                      for (int i = 0; i < picture.width * picture.height; ++i)
                          mask.pixels[i] = (juce::uint8) sxpixel::truncToByte (
                              luminanceBandWeight (picture.pixels[i], 0.3f, 0.7f) * 255.0f);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("thresholdBand 60..160", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The mask starts as the photograph's grey and the band is applied to it in
                      // place, so no second image is needed.
                      SxImageAlphaByte mask (picture);
                      mask.thresholdBand (60, 160, 255);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("ditheredFalloff 0..120", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture);
                      mask.ditheredFalloff (0, 120);
                      fxDemoShowMask (picture, mask);
                  });
    // The picture is passed as source and target at once, so no copy of the photograph is left
    // after the call.
    registry.add ("luminanceGlow", true,
                  [] (SxImageRgbaBytes& picture)
                  { luminanceGlow (picture, picture, paletteDemoRgb (255, 220, 150), 0.25f, 12.0f, 0.9f); });
    registry.add ("bandPassMask 3", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // Here the grey is kept apart from the result: the filter reads one image
                      // and writes the other, unlike the threshold entry, which changes its mask
                      // directly.
                      const SxImageAlphaByte grey (picture);
                      SxImageAlphaByte mask (picture.width, picture.height);
                      bandPassMask (grey, mask, 3.0f);
                      fxDemoShowMask (picture, mask);
                  });

    registry.add ("posterize 4", true, [] (SxImageRgbaBytes& picture) { picture.posterize (4); });
    registry.add ("mapToPalette 8 colours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // A named list, not the bare return value, so the function receives an
                      // object that outlives the call. The last argument is true here and false in
                      // the threaded entry, so the two results are not a like-for-like check of
                      // the threading.
                      auto colours = paletteDemoColours();
                      mapToPalette (picture, colours, true);
                  });
    registry.add ("mapToPaletteThreaded 8 colours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto colours = paletteDemoColours();
                      mapToPaletteThreaded (picture, colours, false);
                  });
    registry.add ("mapToPaletteLine", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      picture.mapToPaletteLine ({ paletteDemoRgb (20, 20, 60), paletteDemoRgb (200, 100, 60),
                                                  paletteDemoRgb (250, 250, 200) });
                  });
    registry.add ("mapToPaletteHues", true,
                  [] (SxImageRgbaBytes& picture) { mapToPaletteHues (paletteDemoColours(), picture); });
    registry.add ("drawColourSwatches of the picture's palette", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The reduction is done on a copy: it serves only to bring down the number
                      // of different colours, and the swatches are drawn on the unreduced
                      // photograph.
                      SxImageRgbaBytes reduced (picture);
                      reduced.posterize (3);
                      auto colours = uniqueColours (reduced);
                      // The min makes this a pure cut: 40 colours become 27, while 12 stay 12.
                      // Resizing straight to 27 would pad a shorter list with zero words, which
                      // would be drawn as swatches too.
                      colours.resize (std::min<size_t> (colours.size(), 27));
                      picture.drawColourSwatches (colours);
                  });
    registry.add ("drawColourColumns", true,
                  [] (SxImageRgbaBytes& picture) { picture.drawColourColumns (paletteDemoColours()); });
    registry.add ("RegionMap onto 8 colours", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      auto labels = paletteDemoLabels (picture);
                      // Holds the photograph's colours while the picture itself is handed over as
                      // the image to write to.
                      const SxImageRgbaBytes colour (picture);
                      const auto map = buildRegionMap (colour, labels, picture, paletteDemoColours(), true, true, 1);
                      // The entry is after what the call leaves in the picture. The returned map
                      // is not needed, and this line keeps the compiler from warning about it.
                      juce::ignoreUnused (map);
                  });
}
