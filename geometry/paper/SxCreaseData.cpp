#include "geometry/paper/SxCreaseData.h"
#include "geometry/SxSegment.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A parameter as read, narrowed to float; a value that is no finite float (NaN, an infinity, or a
// number beyond the float range) takes the fallback, since no renderer can draw with it.
float finiteParameter (double value, float fallback) noexcept
{
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return fallback;
    return (float) value;
}
} // namespace

void SxCreaseData::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setInt ("mCreaseType", mCreaseType);
    nested.setFloat ("mDepth", mDepth);
    nested.setFloat ("mWidth", mWidth);
    nested.setInt ("mWayup", mWayup);
    nested.setFloat ("mFrequency", mFrequency);
    nested.setInt ("mSeed", mSeed);
    nested.setFloat ("mUneven", mUneven);
    nested.setFloat ("mBumps", mBumps);
    const auto xml = nested.createPlistXml();
    set.setValue (key, xml.get());
}

void SxCreaseData::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    const auto xml = set.getXmlValue (key);
    if (xml == nullptr)
        return;
    SxPropertySet nested;
    nested.loadFromPlist (*xml);

    // Every parameter missing from the nested set reads as 0, and every other one as stored: a
    // style no renderer knows draws nothing, a negative depth or a direction other than 0 and 1
    // is drawn as it is. Only values that are no finite number take the defaults.
    const SxCreaseData defaults;
    mCreaseType = nested.getIntValue ("mCreaseType", 0);
    mWayup = nested.getIntValue ("mWayup", 0);
    mSeed = nested.getIntValue ("mSeed", 0);
    mDepth = finiteParameter (nested.getDoubleValue ("mDepth", 0.0), defaults.mDepth);
    mWidth = finiteParameter (nested.getDoubleValue ("mWidth", 0.0), defaults.mWidth);
    mFrequency = finiteParameter (nested.getDoubleValue ("mFrequency", 0.0), defaults.mFrequency);
    mUneven = finiteParameter (nested.getDoubleValue ("mUneven", 0.0), defaults.mUneven);
    mBumps = finiteParameter (nested.getDoubleValue ("mBumps", 0.0), defaults.mBumps);
}

void SxCreaseData::prepareForSegment (const SxSegment& segment, int seed) noexcept
{
    const float dx = segment.mPt2.x - segment.mPt1.x;
    const float dy = segment.mPt2.y - segment.mPt1.y;
    length = (float) std::sqrt ((double) dx * (double) dx + (double) dy * (double) dy);
    wayUpSign = mWayup != 0 ? 1.0f : -1.0f;
    // Any stored seed is kept: the sum wraps round as 32-bit arithmetic does, never overflowing.
    noise.setSeed ((int) ((juce::uint32) seed + 33u * (juce::uint32) mSeed));
    // A frequency below 0.5 (0 from a record without the key) draws as 0.5: a zero feature size
    // leaves the noise nothing to sample but values far outside its range.
    noise.setFeatureSize (std::max (mFrequency, 0.5f) / 25.0f * 0.5f);
    noise.setOctaves (7);
}
