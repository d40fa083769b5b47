#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// Files compiled into the program: the interface images, the text tool's images and the named
// resources (icons, entitlements). The looks' factory presets use the same bundle layout but are
// linked and found by the effects library (effects/BuiltInPresets.h), since their thumbnails are
// rendered by the looks themselves. The build's
// generators draw and write them; the bytes live in read-only data for the life of the process
// and are never copied. Per-image pointer and size constants for code that hands images to the
// framework's image cache are in the generated header "UiImages.h".

// A named set of files as three parallel tables. Name lookups ignore ASCII case; the first match
// in table order wins.
struct EmbeddedResourceBundle
{
    const char* bundleName;
    int count;
    const char* const* names;
    const int* sizes;
    const char* const* data;

    // Data and byte count of the first entry whose name equals name ignoring ASCII case; false
    // (and null, 0) when there is none.
    bool findBundleResource (const juce::String& name, const char*& dataOut, int& sizeOut) const;
    // New images owned by the caller; null when there is no entry, it is empty or does not decode.
    std::unique_ptr<SxImageRgbaBytes> loadBundleRgbaImage (const juce::String& name) const;
    std::unique_ptr<SxImageAlphaByte> loadBundleAlphaImage (const juce::String& name) const;
};

// The factory presets of one look: entry 2k is "<type> NN.jpg" (thumbnail), 2k + 1 "<type> NN.pre".
using BuiltInPresetBundle = EmbeddedResourceBundle;

namespace EmbeddedResources
{
// The 646 interface images.
const EmbeddedResourceBundle& uiBundle();
// The 19 images of the text tool.
const EmbeddedResourceBundle& textToolBundle();
} // namespace EmbeddedResources

// The process-wide index of compiled-in images by name: the interface images, then the text
// tool's. Filled at start-up (see registerResourceBundle); read-only afterwards.
class ResourceRegistry
{
public:
    std::vector<juce::String> names;
    std::vector<int> sizes;
    std::vector<const char*> data;

    // New images owned by the caller: the first entry whose name equals name ignoring ASCII case,
    // decoded by the project's image formats; null when missing, empty or undecodable.
    std::unique_ptr<SxImageRgbaBytes> loadRgbaImage (const juce::String& name) const;
    std::unique_ptr<SxImageAlphaByte> loadAlphaImage (const juce::String& name) const;
    // Pointer and size of the first match, or false.
    bool find (const juce::String& name, const char*& dataOut, int& sizeOut) const;
};

// Created empty on first use (thread-safe) and destroyed at exit. The two registrations below run
// once each during static initialisation, from this library, before main starts.
ResourceRegistry& getResourceRegistry();
// Appends the interface images' entries in table order.
void registerResourceBundle();
// Appends the text tool's images.
void registerFunStuffResourceBundle();

// The text tool's own lookups. Unlike the bundle and registry lookups above, names here must
// match exactly, letter case included: "FunStuff-close" is not "funstuff-close", and the first
// exact match in table order wins. Each loader call decodes again; nothing is cached.
// Data and byte count of the entry, or null and 0 when no name matches.
void findFunStuffResource (juce::String name, const char*& dataOut, int& sizeOut);
// New images owned by the caller; null when there is no entry, it is empty or does not decode.
std::unique_ptr<SxImageRgbaBytes> loadFunStuffRgbaImage (const juce::String& name);
std::unique_ptr<SxImageAlphaByte> loadFunStuffAlphaImage (const juce::String& name);

// The icons and the entitlements list, found by a 32-bit hash of the name (h = h * 31 + c over
// signed bytes). Only hashes are compared.
class NamedResources
{
public:
    static const char* getNamedResource (const char* name, int& sizeOut);
};
