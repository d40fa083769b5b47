#pragma once
#include <JuceHeader.h>

// Decoded images kept by name for the life of the process, so that a list rebuilt or reopened
// decodes nothing twice. Several entries may share a name; lookups give the newest. Safe to call
// from any thread.
namespace SxNamedImageCache
{
// The newest image added under name; a null image for the empty name or an unknown one.
juce::Image getFromName (const juce::String& name);
// Adds the image under name; a null image or an empty name is ignored.
void addImageToCache (const juce::Image& image, const juce::String& name);
// Forgets every image added under name, so that the next lookup loads it afresh.
void removeImagesNamed (const juce::String& name);
// The number of entries held (for tests).
int getNumEntries();
} // namespace SxNamedImageCache
