#pragma once
// The round brush tip of every brush: a one-channel dab the size of the brush, one resampled copy
// of it for a zoom or display scale, and single bytes of that copy.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>

class SxBrush
{
public:
    // No dab yet and all three numbers 0: callers that make a brush this way set them before they
    // ask for a dab.
    SxBrush() = default;
    // Stores trunc(diameter) (40.7 becomes 40); the dab is built on the first request.
    SxBrush (float diameter, float softness, float opacity);
    SxBrush (const SxBrush&) = delete;
    SxBrush& operator= (const SxBrush&) = delete;
    virtual ~SxBrush() = default;

    // Renders the dab again from diameter, softness, opacity and texture: a w x w image,
    // w = max(trunc(diameter + 0.99), 1) (with a texture, its aspect decides the height), holding
    // opacity inside R - R * softness and a smoothstep down to 0 at R = diameter / 2, measured at
    // integer pixel positions from (w / 2, h / 2). The scaled copy is kept.
    virtual void buildDab();
    // The dab resampled (bilinear) to max(trunc(size * scale), 1) a side; the dab itself when that
    // is its size, else the cached copy of that size, else a new cached copy. Builds the dab first
    // when there is none. The brush keeps ownership; never null.
    virtual SxImageAlphaByte* getScaledDab (float scale);
    // The byte of the cached scaled copy (the dab itself when there is none) at (trunc(x),
    // trunc(y)); 0 outside it.
    virtual juce::uint8 sampleDab (float x, float y) const noexcept;

    std::unique_ptr<SxImageAlphaByte> dab;
    std::unique_ptr<SxImageAlphaByte> scaledDab;
    // An optional grey image that modulates the tip (nearest byte, scaled to the dab).
    std::unique_ptr<SxImageAlphaByte> texture;
    float diameter = 0.0f;
    // The fraction of the radius, inwards from the rim, over which the tip fades out.
    float softness = 0.0f;
    // The tip's full strength as a fraction of 255.
    float opacity = 0.0f;

protected:
    // buildDab's dab with strength in place of opacity and the fall-off rim (t) * strength over
    // the rim, t running from 0 at R to 1 at R - R * softness.
    void buildRoundDab (float strength, float (*rim) (float t));
};
