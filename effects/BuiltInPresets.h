#pragma once
#include "imagecore/resources/EmbeddedResources.h"
#include <vector>

// The factory presets of the looks, one bundle per look. Their thumbnails are rendered by the looks
// at build time, so the tables are linked with the effects (never with the image core): programs
// get the rendered tables, and the program that renders them gets the generator's placeholders.
namespace BuiltInPresets
{
// The preset bundle of a look by its type name ("Bleached", "Grunge", "Distressed", "Gritty",
// "Pop Grunge", "Worn", "Worn Pop"); null for any other name.
const BuiltInPresetBundle* bundle (const juce::String& typeName);
// Every bundle, in the order the generator wrote them.
std::vector<const BuiltInPresetBundle*> bundles();
} // namespace BuiltInPresets
