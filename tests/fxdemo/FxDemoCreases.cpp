/*
 * Registers two paper relief entries. One presses a set of creases into a relief plane, the other
 * folds a flap over and paints its back. Both finish in lightRelief, which lights the picture
 * using that plane, so the relief must be filled before the lighting starts. Segments and crease
 * records travel as two parallel lists in which the same index describes the same line.
 */
#include "FxDemo.h"
#include "geometry/paper/PaperCreases.h"
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <vector>

namespace
{
// A fold, a crease, a step and a groove across the picture, at its own size.
void demoCreases (const SxImageRgbaBytes& picture, std::vector<SxSegment>& segments, std::vector<SxCreaseData>& creases)
{
    // Line ends are given as fractions of the picture: at a width of 300 the fold runs from x = 15
    // to x = 285.
    const float w = (float) picture.width, h = (float) picture.height;
    // The fold and crease carry widths below 1 while the step and groove carry 40 and 12, so a
    // width cannot be moved from one type to another without rescaling it.
    const struct
    {
        float x1, y1, x2, y2;
        int type, wayUp;
        float width;
    } lines[] = {
        { 0.05f, 0.3f, 0.95f, 0.45f, SxCreaseType::Fold, 0, 0.2f },
        { 0.6f, 0.05f, 0.4f, 0.95f, SxCreaseType::Crease, 1, 0.25f },
        { 0.1f, 0.85f, 0.9f, 0.75f, SxCreaseType::Step, 1, 40.0f },
        { 0.15f, 0.05f, 0.35f, 0.6f, SxCreaseType::Groove, 0, 12.0f },
    };
    for (const auto& l : lines)
    {
        // One segment and one record are added on each pass, which keeps the two lists equally
        // long and in step.
        segments.emplace_back (SxPoint (l.x1 * w, l.y1 * h), SxPoint (l.x2 * w, l.y2 * h));
        SxCreaseData c;
        c.mCreaseType = l.type;
        c.mWayup = l.wayUp;
        c.mWidth = l.width;
        c.mDepth = 0.7f;
        creases.push_back (c);
    }
}

// The picture lit as the relief by one light from the upper left.
void lightRelief (SxImageRgbaBytes& picture, FloatPlane& relief)
{
    SxShading shading;
    // Relies on a newly made SxShading already holding at least one light.
    shading.lights[0]->lightColor = sxpixel::makeWord (255, 255, 244, 230);
    shading.prepare (picture, true);
    SxMaterial material;
    material.roughness = 0.4f;
    // The material is prepared from the relief, so later changes to the plane should come before
    // this call.
    material.prepare (&relief, false);
    // illuminate reads the colours from this copy while it writes into picture.
    const SxImageRgbaBytes source (picture);
    shading.illuminate (&source, &picture, nullptr, relief, material, 1.0f, nullptr);
}
} // namespace

void registerCreaseOperations (FxDemoRegistry& registry)
{
    registry.add ("renderPaperCreases, lit", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      std::vector<SxSegment> segments;
                      std::vector<SxCreaseData> creases;
                      demoCreases (picture, segments, creases);
                      const SxImageAlphaByte grey (picture);
                      // The plane matches the picture's size, so each relief value belongs to one
                      // pixel.
                      FloatPlane relief (picture.width, picture.height);
                      renderPaperCreases (relief, nullptr, segments, creases, &grey);
                      lightRelief (picture, relief);
                  });
    registry.add (
        "foldOverFlaps, lit", true,
        [] (SxImageRgbaBytes& picture)
        {
            SxCreaseData flap;
            flap.mCreaseType = SxCreaseType::Flap;
            // One segment goes with the one flap record passed below, keeping the lists the same
            // length.
            const std::vector<SxSegment> segments = { { SxPoint (picture.width * 0.55f, 0.0f),
                                                        SxPoint (picture.width * 0.95f, (float) picture.height) } };
            // Receives the coverage of the flap's back; its alpha is read pixel by pixel after the
            // fold.
            SxImageRgbaBytes flapCover (picture.width, picture.height);
            FloatPlane relief (picture.width, picture.height);
            foldOverFlaps (picture, flapCover, relief, segments, { flap }, nullptr, 0.6f);
            // The flap's back is plain paper: its coverage laid over the picture in a
            // paper colour, the folded-away part shown as the dark table beneath.
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                {
                    juce::uint32 p = picture.getPixel (x, y);
                    // Only pixels with an alpha of exactly 0 become table; partly transparent ones
                    // keep their own colour. This has to come before the paper is blended, so that
                    // the flap can lie over the table too.
                    if (sxpixel::alphaOf (p) == 0)
                        p = sxpixel::makeWord (255, 40, 44, 48);
                    const int a = sxpixel::alphaOf (flapCover.getPixel (x, y));
                    // The coverage becomes the alpha of the paper colour, and p is updated in
                    // place before it is stored.
                    blendColourOver (p, sxpixel::makeWord (a, 236, 230, 214));
                    picture.setPixel (p, x, y);
                }
            // Lighting comes last so that the paper and table colours are shaded along with the
            // photograph.
            lightRelief (picture, relief);
        });
}
