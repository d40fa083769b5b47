#pragma once
// A relief given depth: every pixel pushed radially away from (or towards) a centre by the height
// under it, as a raised surface seen from above spreads. The amount comes from a material
// (bumpWarp and imageScale only), the heights from a plane.
//
// These take the image as their first argument rather than being members of SxImageRgbaBytes:
// the image core's header cannot name the material, which belongs to this library.
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

// Moves (x, y) away from centre by the height under it (clamped to the plane) times
// 2.75 * amount, in units of half the plane's size, then keeps it inside the plane.
void warpByHeightAround (float& x, float& y, const float centre[2], const FloatPlane& heights, float amount) noexcept;

// Warps image in place about the height field's centre by imageScale * bumpWarp of the material:
// each pixel samples a copy bilinearly at its warped position.
void warpByMaterial (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material);

// Warps image in place about centre by bumpWarp * max(width, height) / 1024, its rows in bands on
// up to four threads (PerspectiveThread) that read a copy. Every split gives the same bytes.
void perspectiveWarp (SxImageRgbaBytes& image, const FloatPlane& heights, const SxMaterial& material,
                      const SxPoint& centre);

// The work of one band (inclusive, truncated edges): destination pixels sample source bilinearly
// at their warped positions. source and destination have one size.
void perspectiveRows (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const FloatPlane& heights,
                      const SxMaterial& material, const SxPoint& centre, const FloatBox& band);

// One band of perspectiveWarp on a worker thread; owns nothing. The driver constructs, starts,
// waits without a time limit and destroys it.
class PerspectiveThread : public juce::Thread
{
public:
    PerspectiveThread (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const FloatPlane* heights,
                       const SxMaterial* material, const SxPoint& centre, const FloatBox& band);
    ~PerspectiveThread() override;
    void run() override;

private:
    const SxImageRgbaBytes* source;
    SxImageRgbaBytes* destination;
    const FloatPlane* heights;
    const SxMaterial* material;
    SxPoint centre;
    FloatBox band;
};
