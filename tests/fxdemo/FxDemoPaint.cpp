/*
 * Registers the painterly effects, paper and canvas textures, jitter and paste operations as
 * entries that each rework the picture in place. An effect that makes a mask works on a separate
 * grey image, which is then shown in the picture. Where an effect takes a const source and a
 * target, the entry copies the photograph first. The round window built here serves as the brush
 * for the oil effects and as the stamp for the mask pastes.
 */
#include "FxDemo.h"
#include "fxlib/paint/FxDisplacement.h"
#include "fxlib/paint/FxOilPaint.h"
#include "fxlib/paint/FxPackTextures.h"
#include "geometry/painted/OilSketch.h"
#include "geometry/painted/ReliefTextures.h"
#include <algorithm>
#include <memory>

namespace
{
// A soft round brush for the masked oil window.
SxImageAlphaByte demoRoundWindow()
{
    // The size 32 recurs in the loops and in the row stride, and the centre and radius below are
    // derived from it, so all of them have to change together.
    SxImageAlphaByte window (32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // 15.5 is the midpoint of the indices 0 to 31, which keeps the disc symmetrical. The
            // radius of 15 leaves the outermost rows and columns at 0: pixel (0, 15) has a squared
            // distance of 240.5 against the limit of 225, while (1, 15) has 210.5 and is set to
            // 255.
            const float dx = (float) x - 15.5f, dy = (float) y - 15.5f;
            window.pixels[y * 32 + x] = (juce::uint8) (dx * dx + dy * dy < 15.0f * 15.0f ? 255 : 0);
        }
    return window;
}

// The pack's painted-look textures side by side, each scaled into a column of the picture, so the
// generated items are looked at on the sheet.
void showPackTextures (SxImageRgbaBytes& picture)
{
    // Folder and item name of each texture, in the order of the columns from left to right. The
    // column width follows from the number of rows, so adding one narrows all the columns.
    const std::pair<const char*, const char*> items[] = {
        { "Oil_Effect_General", "Canvas" },           { "General_Quillmere_Content", "Fibers" },
        { "General_Quillmere_Content", "GrainF_t" },  { "General_Quillmere_Content", "Gouche1" },
        { "General_Quillmere_Content", "Gouche2" },   { "General_Quillmere_Content", "Gouche3" },
        { "General_Quillmere_Content", "Gouche4" },   { "General_Quillmere_Content", "Realism-1" },
        { "General_Quillmere_Content", "Realism-2" }, { "General_Quillmere_Content", "Realism-3" },
        { "General_Quillmere_Content", "Realism-4" },
    };
    // Whole-number division: a picture 440 wide gives eleven columns of 40, and any remainder
    // stays as background at the right. The picture must be at least 33 wide, or nothing is left
    // of a column once its two-pixel gap is taken off.
    const int count = (int) std::size (items), columnWidth = picture.width / count;
    // This background stays visible in the gaps between the columns and in the column of any
    // texture that did not load.
    picture.fill (0x202020ffu);
    for (int i = 0; i < count; ++i)
    {
        const auto texture = loadPackTexture (items[i].first, items[i].second);
        // A missing texture leaves its column empty but keeps its place, because the position is
        // worked out from i and not from the number loaded so far.
        if (texture == nullptr)
            continue;
        // The top-left corner at four times the sheet's scale, so the grain itself shows.
        SxImageAlphaByte column (columnWidth - 2, picture.height);
        // Each side is capped on its own at the texture's last index. For a column 38 wide the
        // crop is 152 wide, or 127 if the texture has only 128 columns. Where one side is capped
        // and the other is not, the texture is scaled differently across and down.
        FloatBox from (0.0f, 0.0f, (float) std::min (texture->width - 1, (columnWidth - 2) * 4),
                       (float) std::min (texture->height - 1, picture.height * 4));
        FloatBox to = column.getClipBox();
        column.resampleFrom (*texture, from, to, 1);
        // The step is the full column width while the copied image is two pixels narrower, and
        // that difference makes the gap.
        picture.copyGreyRegionFrom (column, column.getClipBox(), SxPoint ((float) (i * columnWidth), 0.0f));
    }
    // Runs once after all the columns are in. The OR touches only the lowest byte, so the greys in
    // the three colour bytes stay as they were copied.
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels[i] |= 0xffu; // the grey copies carry their grey as alpha
}
} // namespace

void registerPaintOperations (FxDemoRegistry& registry)
{
    // showPackTextures already has the signature the registry takes, so it is passed directly with
    // no lambda round it.
    registry.add ("packTextures (painted looks)", true, showPackTextures);
    registry.add ("oilPaint", true, [] (SxImageRgbaBytes& picture) { oilPaint (picture, 7.0f); });
    registry.add ("oilPaintWithMaskThreaded", true,
                  [] (SxImageRgbaBytes& picture) { picture.oilPaintWithMaskThreaded (demoRoundWindow(), 9.0f); });
    registry.add ("jitterPixels", true, [] (SxImageRgbaBytes& picture) { jitterPixels (picture, picture, 6.0f, 1); });
    registry.add ("canvasOilEffect", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The effect reads from this copy while it writes to the picture, so strokes
                      // already painted are not picked up again as source colours.
                      const SxImageRgbaBytes source (picture);
                      canvasOilEffect (source, picture, 6.0f);
                  });
    registry.add ("fibersTexture", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The photo's grey pressed into the tone curve and the pack's fibres.
                      SxImageAlphaByte grey (picture);
                      // Dividing by 5 squeezes the grey into 0 to 51 before the texture is
                      // applied: 255 becomes 51 and 200 becomes 40.
                      for (int i = 0; i < grey.width * grey.height; ++i)
                          grey.pixels[i] = (juce::uint8) (grey.pixels[i] / 5);
                      fibersTexture (grey, "General_Quillmere_Content", 1.2f);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("roughenMaskEdges", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture);
                      // Selects the darker parts: 119 becomes 255 and 120 becomes 0. The edge step
                      // needs a mask with clear borders, which a plain grey copy would not have.
                      for (int i = 0; i < mask.width * mask.height; ++i)
                          mask.pixels[i] = (juce::uint8) (mask.pixels[i] < 120 ? 255 : 0);
                      roughenMaskEdges (mask, mask, 12, 3, 14.0);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("pasteImageAt (over the edge)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const auto second = fxDemoSecondPicture (picture);
                      // Sixty percent across plus half the width reaches past the right side: at a
                      // width of 400 the image starts at 240 and would end at 440. Downwards, half
                      // plus half ends level with the bottom edge, so only the right side is cut.
                      const float position[2] = { (float) picture.width * 0.6f, (float) picture.height * 0.5f };
                      pasteImageAt (picture, *second, picture.width / 2, picture.height / 2, position);
                  });
    registry.add ("pasteMaskAt (over the edge)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The round window pasted twice, once hanging over the right edge.
                      const float inside[2] = { (float) picture.width * 0.1f, (float) picture.height * 0.2f };
                      // The paste is half the picture's height on each side, so whether it hangs
                      // over depends on the proportions. At 400 by 300 it runs from 280 to 430 and
                      // crosses the edge; a picture whose height is at most 0.6 of its width would
                      // hold it whole.
                      const float over[2] = { (float) picture.width * 0.7f, (float) picture.height * 0.4f };
                      const int size = picture.height / 2;
                      pasteMaskAt (picture, demoRoundWindow(), 0xc03020ffu, size, size, inside);
                      // The last byte of the colour word is alpha, here 0xb0, or 176 of 255, so
                      // this paste is partly transparent while the one before is opaque.
                      pasteMaskAt (picture, demoRoundWindow(), 0x2050c0b0u, size, size, over);
                  });
    registry.add ("jitterMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grey (picture);
                      // The same image is passed as source and target, so the grey copy is changed
                      // in place and the picture stays untouched until the mask is shown.
                      jitterMask (grey, grey, 8.0f, 2);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("embossTexturePair (Gouche)", true,
                  [] (SxImageRgbaBytes& picture)
                  { embossTexturePair (picture, 3, 0.5f, "General_Quillmere_Content", "Gouche", 1.0f); });
    registry.add ("renderGouacheRelief", true,
                  [] (SxImageRgbaBytes& picture)
                  { renderGouacheRelief (picture, 3, 0.5f, 1.0f, "General_Quillmere_Content", false, 1.0f); });
    registry.add ("renderRealismRelief", true,
                  [] (SxImageRgbaBytes& picture)
                  { renderRealismRelief (picture, 3, 0.5f, 1.0f, "General_Quillmere_Content"); });
    registry.add ("fillFibreGrain", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte mask (picture.width, picture.height);
                      fillFibreGrain (mask, 0, 1.0f);
                      fxDemoShowMask (picture, mask);
                  });
    registry.add ("renderSketchLinesRgba", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      const SxImageRgbaBytes source (picture);
                      renderSketchLinesRgba (source, picture, nullptr, 6.0f, 0.6f, 0.8f);
                  });
    registry.add ("renderOilSketch", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The painting with its scattered ink lines drawn over it in dark brown.
                      SxImageAlphaByte* lines = nullptr;
                      // The brush is a temporary that lives until the call returns, which is as
                      // long as this entry needs it. The pointer goes in as null so that it has a
                      // defined value even if no line mask is handed back.
                      renderOilSketch (picture, lines, demoRoundWindow(), 0.5f, 0.7f, 0.5f, 2.0f, false);
                      // Takes over the line mask, so it is deleted when the lambda ends. A null
                      // pointer is allowed here and simply skips the ink below.
                      std::unique_ptr<SxImageAlphaByte> owned (lines);
                      if (owned != nullptr)
                          picture.fillColourThroughMask (0x10203cffu, *owned, nullptr);
                  });
    registry.add ("makePaperGrainMask", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grain (picture.width, picture.height);
                      makePaperGrainMask (grain, 7, 1.0f);
                      fxDemoShowMask (picture, grain);
                  });
}
