#pragma once
// Draws the interface images: flat dark panels, light glyphs and a turquoise accent. Every image
// is chosen and drawn from its name: the family (panel slice, button, segment, shadow, divider,
// icon...) from the prefix, the glyph from keywords, the state (normal, hover, pressed/active,
// light, disabled) from suffixes.
#include <JuceHeader.h>

namespace twgen
{
struct ArtSize
{
    int width, height;
};

// Size for a name without an explicit entry in the size table.
ArtSize defaultArtSize (const juce::String& name);

// Draws the image of that name at that size (ARGB, transparent where nothing is drawn).
juce::Image drawInterfaceImage (const juce::String& name, int width, int height);

// The application icon at the given size.
juce::Image drawAppIcon (int size);

// A small thumbnail for a preset file that has no rendered one yet.
juce::Image drawPresetPlaceholder (const juce::String& title, int width, int height);
} // namespace twgen
