#pragma once
#include <JuceHeader.h>
#include <cstddef>
#include <memory>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// Decoded pack items kept for the renders that follow, so that moving a slider does not decode
// the same texture JPEGs again. Process-wide, bounded by a byte budget (pixel bytes of the images
// held); the least recently used item goes first when a new one does not fit, and an item larger
// than the whole budget is handed out without being kept. The images are shared and never
// changed: a render keeps what it took even when the cache lets it go. Safe on any thread;
// decoding runs outside the lock (two threads asking for the same new item may both decode it).
// Forgetting the pack index (SxResourcePack::forgetIndex) empties the cache.
namespace SxTextureCache
{
// 64 MB: a look's largest set of textures (two grains, a paper and an edge, about 25 MB at the
// pack's sizes) twice over, so switching between two looks decodes nothing.
constexpr size_t kDefaultBudgetBytes = (size_t) 64 << 20;

// The item decoded as the pack's loaders decode it, or null when it does not load (not kept).
std::shared_ptr<const SxImageAlphaByte> alphaImage (const juce::String& entryName, const juce::String& itemName);
std::shared_ptr<const SxImageRgbaBytes> rgbaImage (const juce::String& entryName, const juce::String& itemName);

// Whether the item is held now (a later call may still have to decode it, if it goes meanwhile).
bool holdsAlphaImage (const juce::String& entryName, const juce::String& itemName);
bool holdsRgbaImage (const juce::String& entryName, const juce::String& itemName);
struct Stats
{
    size_t bytes = 0;     // pixel bytes held now
    size_t peakBytes = 0; // the most held at any time since start (or resetStats)
    size_t items = 0;
    size_t hits = 0, misses = 0;
    size_t budgetBytes = 0;
};
Stats stats();
void resetStats();

// Drops every item (those still used by a render live on with it).
void clear();
// A new budget; items beyond it go at once. For tests and tools.
void setBudget (size_t bytes);
} // namespace SxTextureCache
