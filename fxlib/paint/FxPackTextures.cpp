/*
 * Keeps one process-wide reader pointer in an atomic; loads go through whichever reader is
 * installed at that moment.
 */
#include "fxlib/paint/FxPackTextures.h"
#include <atomic>

namespace
{
std::atomic<PackTextureReader> installedPackTextureReader { nullptr };
} // namespace

void setPackTextureReader (PackTextureReader reader) noexcept
{
    installedPackTextureReader.store (reader);
}

PackTextureReader getPackTextureReader() noexcept
{
    return installedPackTextureReader.load();
}

std::unique_ptr<SxImageAlphaByte> loadPackTexture (const juce::String& packName, const juce::String& itemName)
{
    // Read once into a local, so a concurrent removal cannot null it between test and call.
    if (const PackTextureReader reader = getPackTextureReader())
        return reader (packName, itemName);
    return nullptr;
}
