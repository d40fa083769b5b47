#pragma once
// The grey texture items of the resource pack that the painted looks read by name ("Canvas" of
// "Oil_Effect_General", "Fibers", the "Gouche" and "Realism-" series, "GrainF_t"). The pack lives
// in the image core's resource room, above this library, so a program that links both installs the
// reader once at start-up (the effects demo installs SxResourcePack::loadAlphaImage; tests install
// small textures of their own). Without a reader every item is missing, and each operation that
// needs one skips its texture step.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>

// A new grey image of the item (its grey average), owned by the caller, or null when it is missing.
using PackTextureReader = std::unique_ptr<SxImageAlphaByte> (*) (const juce::String& packName,
                                                                 const juce::String& itemName);

// Installs the reader (null removes it). Safe to call while other threads load items; the reader
// itself must be safe to call from several threads at once.
void setPackTextureReader (PackTextureReader reader) noexcept;
PackTextureReader getPackTextureReader() noexcept;

// The item through the installed reader; null without a reader or for a missing item.
std::unique_ptr<SxImageAlphaByte> loadPackTexture (const juce::String& packName, const juce::String& itemName);

// For tests: installs a reader for its lifetime and puts the previous one back.
class ScopedPackTextureReader
{
public:
    explicit ScopedPackTextureReader (PackTextureReader reader) noexcept
        : previous (getPackTextureReader())
    {
        setPackTextureReader (reader);
    }
    ~ScopedPackTextureReader() { setPackTextureReader (previous); }
    ScopedPackTextureReader (const ScopedPackTextureReader&) = delete;
    ScopedPackTextureReader& operator= (const ScopedPackTextureReader&) = delete;

private:
    PackTextureReader previous;
};
