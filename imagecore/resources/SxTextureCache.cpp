/*
 * Keeps decoded images in a list ordered by use, with a map from key to list position, and counts
 * their pixel bytes against a budget. Both image kinds go through lookUp, which searches under the
 * lock, decodes without it, then locks and searches again before storing. The list, the map and
 * the byte count describe the same items, so they change together under the one lock. Asking
 * whether an item is held alters neither its place in the list nor the hit and miss counts.
 */
#include "imagecore/resources/SxTextureCache.h"

#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxResourcePack.h"

#include <list>
#include <map>
#include <mutex>

namespace SxTextureCache
{
namespace
{
struct Item
{
    juce::String key;
    std::shared_ptr<const void> image;
    size_t bytes = 0;
};

// The map holds iterators into the list; these stay valid while items move or others go, but an
// item must leave both together.
struct Cache
{
    std::mutex lock;
    std::list<Item> items; // most recently used first
    std::map<juce::String, std::list<Item>::iterator> byKey;
    size_t budget = kDefaultBudgetBytes;
    Stats counts;

    // The caller must hold the lock. The map entry goes first, because its key is read from the
    // list item that pop_back destroys.
    void trimTo (size_t limit)
    {
        while (counts.bytes > limit && ! items.empty())
        {
            counts.bytes -= items.back().bytes;
            byKey.erase (items.back().key);
            items.pop_back();
        }
        counts.items = items.size();
    }
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Alpha and colour forms of one item are different images: the kind is part of the key.
juce::String keyOf (char kind, const juce::String& entryName, const juce::String& itemName)
{
    // The line break keeps "ab" with "c" apart from "a" with "bc".
    return juce::String::charToString (kind) + entryName + "\n" + itemName;
}

template <typename Image, typename Decode>
std::shared_ptr<const Image> lookUp (char kind, const juce::String& entryName, const juce::String& itemName,
                                     size_t bytesPerPixel, Decode decode)
{
    auto& c = cache();
    const juce::String key = keyOf (kind, entryName, itemName);
    {
        std::lock_guard<std::mutex> guard (c.lock);
        if (auto found = c.byKey.find (key); found != c.byKey.end())
        {
            // splice relinks the node without copying it, so the iterator kept in byKey still
            // points to this item.
            c.items.splice (c.items.begin(), c.items, found->second);
            ++c.counts.hits;
            return std::static_pointer_cast<const Image> (found->second->image);
        }
        ++c.counts.misses;
    }

    std::shared_ptr<const Image> image (decode (entryName, itemName));
    if (image == nullptr)
        return nullptr;
    const size_t bytes = (size_t) image->width * (size_t) image->height * bytesPerPixel;

    std::lock_guard<std::mutex> guard (c.lock);
    if (auto found = c.byKey.find (key); found != c.byKey.end())
    {
        // Another thread decoded it meanwhile: share its copy.
        c.items.splice (c.items.begin(), c.items, found->second);
        return std::static_pointer_cast<const Image> (found->second->image);
    }
    if (bytes > c.budget)
        return image;
    // Room is made before the push: with a budget of 64 and a new item of 10, old items go until
    // at most 54 remain. The test above keeps this subtraction from wrapping below zero.
    c.trimTo (c.budget - bytes);
    c.items.push_front ({ key, image, bytes });
    c.byKey[key] = c.items.begin();
    c.counts.bytes += bytes;
    c.counts.items = c.items.size();
    c.counts.peakBytes = std::max (c.counts.peakBytes, c.counts.bytes);
    return image;
}

bool holds (char kind, const juce::String& entryName, const juce::String& itemName)
{
    auto& c = cache();
    const juce::String key = keyOf (kind, entryName, itemName);
    std::lock_guard<std::mutex> guard (c.lock);
    return c.byKey.find (key) != c.byKey.end();
}
} // namespace

bool holdsAlphaImage (const juce::String& entryName, const juce::String& itemName)
{
    return holds ('a', entryName, itemName);
}

bool holdsRgbaImage (const juce::String& entryName, const juce::String& itemName)
{
    return holds ('c', entryName, itemName);
}

std::shared_ptr<const SxImageAlphaByte> alphaImage (const juce::String& entryName, const juce::String& itemName)
{
    return lookUp<SxImageAlphaByte> ('a', entryName, itemName, 1, SxResourcePack::loadAlphaImage);
}

std::shared_ptr<const SxImageRgbaBytes> rgbaImage (const juce::String& entryName, const juce::String& itemName)
{
    return lookUp<SxImageRgbaBytes> ('c', entryName, itemName, 4, SxResourcePack::loadRgbaImage);
}

Stats stats()
{
    auto& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    Stats s = c.counts;
    s.budgetBytes = c.budget;
    return s;
}

void resetStats()
{
    auto& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    c.counts.hits = c.counts.misses = 0;
    // The peak restarts from what is held now, as those bytes stay in the cache.
    c.counts.peakBytes = c.counts.bytes;
}

void clear()
{
    auto& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    c.trimTo (0);
}

void setBudget (size_t bytes)
{
    auto& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    c.budget = bytes;
    c.trimTo (bytes);
}
} // namespace SxTextureCache
