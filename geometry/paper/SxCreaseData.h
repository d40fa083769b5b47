#pragma once
#include "fxlib/FxNoise.h"
#include <JuceHeader.h>

class SxPropertySet;
class SxSegment;

// How a crease is drawn. Any other stored value draws nothing.
namespace SxCreaseType
{
enum : int
{
    Crease = 0, // narrow ridge or valley with round ends
    Fold = 1,   // wider ridge or valley with round ends
    Step = 2,   // one-sided ramp rising away from the line on its negative side
    Flap = 3,   // the picture beyond the line folded over it
    Groove = 9  // V-shaped: 0 on the line, full height at the width
};
}

// The style of one paper crease. A document keeps these in a list parallel to its segments: the
// i-th record styles the i-th segment. Only the eight parameters are saved; the noise source and
// the working values belong to drawing, which always works on its own copy of the record.
class SxCreaseData
{
public:
    SxCreaseData() = default;
    SxCreaseData (const SxCreaseData&) = default;
    SxCreaseData& operator= (const SxCreaseData&) = default;
    virtual ~SxCreaseData() = default;

    // A nested set with the eight parameters, stored as property-list text under key.
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key) const;
    // A missing key leaves the record as it is; a missing parameter reads as 0. Values are kept as
    // stored, out of the tool's ranges too (the renderers bound their work to the plane and draw
    // nothing for a style they do not know); a value that is no finite float takes the default.
    virtual void loadFromPropertySet (const SxPropertySet& set, const juce::String& key);

    // Working values for drawing segment: its length, the sign of the relief and the noise seeded
    // with seed + 33 * mSeed (wrapping round as 32-bit arithmetic), feature size mFrequency / 50
    // (mFrequency at least 0.5) and seven octaves.
    void prepareForSegment (const SxSegment& segment, int seed) noexcept;

    // Stretches segment across a width x height picture, turns it so that the larger side lies on
    // its negative side (the flap), prepares this record for it and returns the largest distance
    // of a flap pixel from the fold line (the last row and column are not examined).
    int flapReach (SxSegment& segment, int width, int height) noexcept;

    int mCreaseType = SxCreaseType::Fold;
    float mDepth = 0.5f;
    float mWidth = 0.25f;
    int mWayup = 0;
    float mFrequency = 50.0f;
    int mSeed = 5;
    float mUneven = 0.25f;
    float mBumps = 0.65f;

    FractalNoise noise { 200 };
    float length = 0.0f;     // valid after prepareForSegment
    float wayUpSign = -1.0f; // +1 when mWayup is non-zero, else -1; valid after prepareForSegment
};
