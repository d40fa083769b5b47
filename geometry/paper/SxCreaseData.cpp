#include "geometry/paper/SxCreaseData.h"
#include "geometry/SxSegment.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <algorithm>
#include <cmath>

namespace
{
bool isKnownCreaseType (int type) noexcept
{
    return type == SxCreaseType::Crease || type == SxCreaseType::Fold || type == SxCreaseType::Step ||
           type == SxCreaseType::Flap || type == SxCreaseType::Groove;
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

    // Every parameter missing from the nested set reads as 0. Values outside what the crease tool
    // produces, or no numbers at all, are brought back into its ranges.
    const SxCreaseData defaults;
    const int type = nested.getIntValue ("mCreaseType", 0);
    mCreaseType = isKnownCreaseType (type) ? type : defaults.mCreaseType;
    mWayup = nested.getIntValue ("mWayup", 0) != 0 ? 1 : 0;
    // The noise seed is seed + 33 * mSeed: keep it far from overflowing.
    mSeed = juce::jlimit (-1000000, 1000000, nested.getIntValue ("mSeed", 0));

    mDepth = recordNumberInRange (nested.getDoubleValue ("mDepth", 0.0), 0.0f, 1.0f, defaults.mDepth);
    // Steps and grooves measure their width in pixels; the other types in a fraction of the picture.
    const bool widthInPixels = mCreaseType == SxCreaseType::Step || mCreaseType == SxCreaseType::Groove;
    mWidth = recordNumberInRange (nested.getDoubleValue ("mWidth", 0.0), 0.0f,
                                  widthInPixels ? maxCreaseWidthPixels : 1.0f, defaults.mWidth);
    // Feature size mFrequency / 50; a huge one is flat. 0 (a record without the key) is kept, and
    // drawn as the finest frequency the tool knows (prepareForSegment).
    mFrequency = recordNumberInRange (nested.getDoubleValue ("mFrequency", 0.0), 0.0f, 1000.0f, defaults.mFrequency);
    mUneven = recordNumberInRange (nested.getDoubleValue ("mUneven", 0.0), 0.0f, 1.0f, defaults.mUneven);
    mBumps = recordNumberInRange (nested.getDoubleValue ("mBumps", 0.0), 0.0f, 1.0f, defaults.mBumps);
}

void SxCreaseData::prepareForSegment (const SxSegment& segment, int seed) noexcept
{
    const float dx = segment.mPt2.x - segment.mPt1.x;
    const float dy = segment.mPt2.y - segment.mPt1.y;
    length = (float) std::sqrt ((double) dx * (double) dx + (double) dy * (double) dy);
    wayUpSign = mWayup != 0 ? 1.0f : -1.0f;
    noise.setSeed (seed + 33 * mSeed);
    // A frequency below 0.5 (0 from a record without the key) draws as 0.5: a zero feature size
    // leaves the noise nothing to sample but values far outside its range.
    noise.setFeatureSize (std::max (mFrequency, 0.5f) / 25.0f * 0.5f);
    noise.setOctaves (7);
}
