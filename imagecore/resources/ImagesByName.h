#pragma once
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>

// Pictures asked for by a name that may come from a preset, a project or a caller's table: the
// registered interface images first, then the named resources compiled into the program, and only
// then the name taken as a path. A path is opened only when it names a regular file within the
// loader's byte cap (sximagefile::getMaxFileBytes), so that a name pointing at a pipe or a device
// cannot hang or exhaust the process. Each returns a new image owned by the caller, or null.
std::unique_ptr<SxImageRgbaBytes> loadRgbaImageByName (const juce::String& name);
// The same road without the named-resource step, turned grey ((red + green + blue) / 3).
std::unique_ptr<SxImageAlphaByte> loadAlphaImageByName (const juce::String& name);
