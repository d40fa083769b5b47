#pragma once
#include <JuceHeader.h>

// The user settings as the toolkit's panels reach them: the popup host's store, or, while no host
// is registered (tests of single controls, the gallery), one store kept for the run only.
juce::PropertySet& sxUserSettings();
// Saves the host's store when it has unsaved changes; nothing without a host.
void sxSaveUserSettings();

// Shown-once keys: a key that was never written reads as true; after showing, the key is written
// with an empty value, which reads back as false.
bool sxShouldShowOnce (const juce::String& key);
void sxMarkShown (const juce::String& key);

// The image-quality choice of the settings panel (0 "Low", 1 "Medium", 2 "High", the default) and
// the JPEG quality (0..1) the application's saves use for it; a value outside 0..2 counts as High.
constexpr const char* sxImageQualityKey = "sxPreferenceControllerImageQuality";
float sxJpegQualityForChoice (int choice) noexcept;
