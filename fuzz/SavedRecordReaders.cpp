// libFuzzer target for the readers of the records that layers and projects save: paint strokes,
// Bezier curves, lights and their shading, placements, detail ellipses, placed pictures, speech
// bubbles, and line segments with their paper-crease records. The first byte picks the reader (low
// three bits, or bit 6 for a segment and a crease record read from one nested set) and whether the
// rest is the outer property-list text, with the record nested under "k", or the record's own
// nested set (bit 3). Whatever loads must hold only finite numbers within their fields' ranges
// (a crease record's values are kept as stored, finite), and must go through the steps that size
// memory, loop or convert to integers by them (a brush dab, a shadow blur, bounds, an ellipse mask,
// the bubble's text fitting, creases drawn into a height plane and flaps folded over a picture)
// without a fault and to their end.
#include <JuceHeader.h>

#include "geometry/SxSegment.h"
#include "geometry/paper/PaperCreases.h"
#include "geometry/paper/SxCreaseData.h"
#include "geometry/paths/SxBezierCurve.h"
#include "geometry/shading/SxShading.h"
#include "geometry/strokes/SxHandTintStroke.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/MaskBoxBlur.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "tools/geometry/SxEllipse.h"
#include "tools/geometry/SxPlacement.h"
#include "tools/placement/SxBubbleText.h"
#include "tools/placement/SxFunItemRecord.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

bool within (float v, float low, float high)
{
    return std::isfinite (v) && v >= low && v <= high;
}

bool isCoordinate (float v)
{
    return within (v, -maxRecordCoordinate, maxRecordCoordinate);
}

bool isRecordPoint (const SxPoint& p)
{
    return isCoordinate (p.x) && isCoordinate (p.y) && isCoordinate (p.weight) && isCoordinate (p.extra1) &&
           isCoordinate (p.extra2) && isCoordinate (p.extra3);
}

// The dab of a brush of this diameter, built only while it stays small enough for many runs a
// second; larger ones are held to the limit the loader promises.
void buildDab (float diameter, float softness)
{
    check (within (diameter, 0.0f, maxStrokeDiameter));
    if (diameter > 256.0f)
        return;
    SxBrush brush (diameter, softness, 1.0f);
    brush.buildDab();
    check (brush.dab != nullptr && brush.dab->width <= 257);
}

void readStroke (const SxPropertySet& set)
{
    SxStroke stroke;
    if (! stroke.loadFromPropertySet (set, "k"))
        return;
    check (within (stroke.mOpacity, 0.0f, 255.0f) && within (stroke.mSoftness, 0.0f, 1.0f));
    for (const auto& p : stroke.mLine)
        check (isRecordPoint (p));
    buildDab (stroke.mDiameter, stroke.mSoftness);

    SxHandTintStroke tint;
    if (! tint.loadFromPropertySet (set, "k"))
        return;
    check (within (tint.hueVariance, 0.0f, 1.0f));
    for (const float d : tint.brushDiameterList)
        check (within (d, 0.0f, maxStrokeDiameter));
}

void readCurve (const SxPropertySet& set)
{
    SxBezierCurve curve;
    curve.loadFromPropertySet (set, "k");
    for (const auto& p : curve.mPoints)
        check (isCoordinate (p.mAnchor.x) && isCoordinate (p.mAnchor.y) && isCoordinate (p.mHandle1.x) &&
               isCoordinate (p.mHandle1.y) && isCoordinate (p.mHandle2.x) && isCoordinate (p.mHandle2.y));
    // Written and read again, the curve is the same.
    SxPropertySet written;
    curve.saveToPropertySet (written, "again");
    SxBezierCurve reloaded;
    reloaded.loadFromPropertySet (written, "again");
    check (reloaded.mPoints.size() == curve.mPoints.size());
}

void readShading (const SxPropertySet& set)
{
    SxShading shading;
    shading.loadFromPropertySet (set, "k");
    check (shading.getNumLights() <= maxShadingLights);
    check (within (shading.caustic, 0.0f, maxShadingCaustic) && within (shading.highlightWidth, 0.0f, 1.0f));
    SxImageAlphaByte mask (24, 16);
    for (int i = 0; i < 24 * 16; ++i)
        mask.pixels[i] = (juce::uint8) (i * 7);
    for (const auto& light : shading.lights)
    {
        check (within (light->azimuth, -maxLightTurns, maxLightTurns) && within (light->elevation, 0.0f, 1.0f));
        check (within (light->lightStrength, 0.0f, 1.0f) && within (light->shadowStrength, 0.0f, 1.0f));
        check (within (light->shadowHeight, 0.0f, 15.0f) && within (light->shadowRadius, 0.0f, 25.0f));
        check (within (light->featherDistance, 0.0f, 1.0f));
        check (within (light->lightElevationLowerModifier, 0.0f, 1.0f) &&
               within (light->lightElevationUpperModifier, 0.0f, 1.0f));
        // The cast shadow's blur of the radius at the largest picture scale.
        boxBlurAlpha (mask, mask, light->shadowRadius * 0.25f * 16.0f);
    }
    const SxImageRgbaBytes picture (24, 16);
    shading.prepare (picture, true);
    juce::uint32 pixel = 0x80808080u;
    const float up[3] = { 0.0f, 0.0f, 1.0f };
    shading.shadePixel (pixel, up);
}

void readPlacement (const SxPropertySet& set, int mode)
{
    SxPlacement placement;
    placement.loadFromPropertySet (set, "k", SxPoint (1500.0f, 1000.0f), mode);
    check (isCoordinate (placement.centre.x) && isCoordinate (placement.centre.y));
    check (isCoordinate (placement.size.x) && isCoordinate (placement.size.y));
    check (within ((float) placement.orientation, -maxPlacementOrientation, maxPlacementOrientation));
    const FloatBox bounds = placement.getBounds();
    check (std::isfinite (bounds.left) && std::isfinite (bounds.bottom));
}

void readEllipses (const SxPropertySet& set)
{
    SxImageAlphaByte mask (40, 30);
    for (int i = 0; i < 4; ++i)
    {
        SxEllipse e = loadEllipseRecord (set, i);
        check (isCoordinate (e.centre.x) && isCoordinate (e.centre.y) && isCoordinate (e.radius.x) &&
               isCoordinate (e.radius.y));
        check (std::isfinite (e.orientation) && std::abs (e.orientation) <= maxEllipseOrientation);
        e.rescale (SxPoint (40.0f, 30.0f), SxPoint (1000.0f, 1000.0f), 1);
        e.updateCache();
        e.getBounds();
        e.renderMask (mask, i % 2 == 0, true);
    }
}

void readFunItem (const SxPropertySet& set)
{
    const SxFunItemRecord record = readFunItemRecord (set, SxPoint (1500.0f, 1000.0f));
    check (isCoordinate (record.centre.x) && isCoordinate (record.centre.y) && isCoordinate (record.size.x) &&
           isCoordinate (record.size.y));
    check (std::isfinite (record.orientation) && std::abs (record.orientation) <= maxPlacementOrientation);
    SxPlacement placed (record.centre, record.size, record.orientation);
    placed.getBounds();
}

void readBubble (const SxPropertySet& set)
{
    const SxBubbleRecord record = readBubbleRecord (set, "Hello");
    check (record.alignmentMode >= 0 && record.alignmentMode <= 2);
    check (record.text.length() <= maxBubbleTextCharacters);
    static const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    SxBubbleTextLayout layout;
    const float height = fitBubbleFontHeight (record.text, font, { 0.0f, 0.0f, 180.0f, 120.0f }, &layout);
    check (height >= 8.0f && height <= 225.0f);
}

// A segment and its crease record from one nested set (each reads only its own keys), drawn into
// a height plane, as a raw profile and folded as a flap over small pictures with a mask. The
// record's style decides what draws; any other style draws nothing.
void readPaperCrease (const SxPropertySet& set)
{
    SxSegment segment (SxPoint (5.0f, 5.0f), SxPoint (40.0f, 30.0f));
    segment.loadFromPropertySet (set, "k");
    check (isCoordinate (segment.mPt1.x) && isCoordinate (segment.mPt1.y) && isCoordinate (segment.mPt2.x) &&
           isCoordinate (segment.mPt2.y));
    SxCreaseData crease;
    crease.loadFromPropertySet (set, "k");
    for (const float v : { crease.mDepth, crease.mWidth, crease.mFrequency, crease.mUneven, crease.mBumps })
        check (std::isfinite (v));

    SxImageAlphaByte mask (24, 16);
    for (int i = 0; i < 24 * 16; ++i)
        mask.pixels[i] = (juce::uint8) (i * 11);
    FloatPlane heights (48, 32), second (48, 32);
    renderCreaseBand (heights, &second, { segment }, { crease }, &mask, FloatBox (0.0f, 0.0f, 47.0f, 31.0f));
    SxCreaseData raw (crease);
    raw.prepareForSegment (segment, raw.mSeed);
    SxSegment rawSegment (segment);
    renderCreaseProfile (rawSegment, heights, raw, &mask);

    SxImageRgbaBytes image (64, 64), flapTarget (64, 64);
    image.fill (0xff808080u);
    FloatPlane flapHeights (64, 64);
    check (foldOverFlaps (image, flapTarget, flapHeights, { segment }, { crease }, &mask, 1.0f));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int reader = data[0] & 7;
    const bool nestedOnly = (data[0] & 8) != 0;
    const int placementMode = (data[0] >> 4) & 3;
    const bool paperCrease = (data[0] & 0x40) != 0;
    ++data;
    --size;
    const juce::String text = juce::String::createStringFromData (data, (int) size);

    SxPropertySet set;
    if (nestedOnly)
        set.setString ("k", text);
    else if (const auto xml = parsePlistText (text))
        set.loadFromPlist (*xml);
    else
        return 0;

    if (paperCrease)
    {
        readPaperCrease (set);
        return 0;
    }
    switch (reader)
    {
    case 0:
        readStroke (set);
        break;
    case 1:
        readCurve (set);
        break;
    case 2:
        readShading (set);
        break;
    case 3:
        readPlacement (set, placementMode);
        break;
    case 4:
        readEllipses (set);
        break;
    case 5:
        readFunItem (set);
        break;
    case 6:
        readBubble (set);
        break;
    default:
        readStroke (set);
        readShading (set);
        break;
    }
    return 0;
}
