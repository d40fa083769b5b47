#pragma once
// The saved form of a point list inside a property set: a little-endian block (int 258, the
// count, six floats a point) stored as the framework's base-64 text, read back together with the
// two older forms the brushes once wrote (a count followed by x, y pairs, and a nested set of
// "Count" and "Item=<i>ValueX" / "Item=<i>ValueY" keys).
#include "imagecore/pixels/SxPointList.h"
#include <JuceHeader.h>

class SxPropertySet;

// The largest number of points a saved list may hold; a stored count above it is refused.
constexpr int maxSavedPointListPoints = 4 * 1024 * 1024;

// Writes the list under key (replacing an earlier value).
void savePointList (SxPropertySet& set, const juce::String& key, const SxPointList& list);

// Empties the list, then fills it from the value under key. A missing or empty value leaves the
// list empty and counts as read. A count that the stored block (or the nested set's keys) cannot
// hold is refused: the list stays empty and the result is false, so a damaged file never makes
// the reader allocate for points it does not have.
bool loadPointList (const SxPropertySet& set, const juce::String& key, SxPointList& list);

// scaleSizeIntoBox (point, toSize, fromSize, mode) on every point in order.
void rescalePointList (SxPointList& list, const SxPoint& toSize, const SxPoint& fromSize, int mode) noexcept;
