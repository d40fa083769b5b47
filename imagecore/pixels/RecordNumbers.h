#pragma once
// Numbers read back from saved records (strokes, curves, lights, placements, ellipses, placed
// items). A record may come from a damaged or hostile file, so every number is brought into its
// field's range before anything converts it to an integer or sizes memory by it: text that is no
// finite number takes the field's fallback, and a finite one is held to the range.
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>
#include <cmath>

// The farthest a saved point, centre or size may lie from the origin, in pixels: far beyond any
// picture (sxMaxImagePixels), yet products and sums of a few of them stay inside int.
inline constexpr float maxRecordCoordinate = 1.0e6f;

// value held to low..high; anything that is not a finite number gives fallback.
inline float recordNumberInRange (double value, float low, float high, float fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    return (float) juce::jlimit ((double) low, (double) high, value);
}

// The number stored under key (fallback when it is missing), as recordNumberInRange.
inline float recordFloat (const juce::PropertySet& set, juce::StringRef key, float fallback, float low,
                          float high) noexcept
{
    return recordNumberInRange (set.getDoubleValue (key, (double) fallback), low, high, fallback);
}

// A coordinate: within plus or minus maxRecordCoordinate, 0 when it is no finite number.
inline float recordCoordinate (double value) noexcept
{
    return recordNumberInRange (value, -maxRecordCoordinate, maxRecordCoordinate, 0.0f);
}

// A point read from a record: both coordinates, the weight and the extras as recordCoordinate.
inline void limitRecordPoint (SxPoint& p) noexcept
{
    p.x = recordCoordinate (p.x);
    p.y = recordCoordinate (p.y);
    p.weight = recordCoordinate (p.weight);
    p.extra1 = recordCoordinate (p.extra1);
    p.extra2 = recordCoordinate (p.extra2);
    p.extra3 = recordCoordinate (p.extra3);
}
