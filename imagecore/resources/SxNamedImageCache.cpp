/*
 * Keeps name and image pairs in one list in order of adding, which every function reaches through
 * store() and touches only while holding its lock.
 */
#include "imagecore/resources/SxNamedImageCache.h"
#include <utility>
#include <vector>

namespace
{
struct Store
{
    juce::CriticalSection lock;
    std::vector<std::pair<juce::String, juce::Image>> entries;
};

Store& store()
{
    // Built on the first call, which C++ makes thread-safe.
    static Store s;
    return s;
}
} // namespace

namespace SxNamedImageCache
{
juce::Image getFromName (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    auto& s = store();
    const juce::ScopedLock sl (s.lock);
    // Searching from the back finds the newest entry first.
    for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

void addImageToCache (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid() || name.isEmpty())
        return;
    auto& s = store();
    const juce::ScopedLock sl (s.lock);
    s.entries.emplace_back (name, image);
}

void removeImagesNamed (const juce::String& name)
{
    auto& s = store();
    const juce::ScopedLock sl (s.lock);
    // remove_if keeps the remaining entries in order, which the newest-first lookup relies on.
    s.entries.erase (
        std::remove_if (s.entries.begin(), s.entries.end(), [&] (const auto& e) { return e.first == name; }),
        s.entries.end());
}

int getNumEntries()
{
    auto& s = store();
    const juce::ScopedLock sl (s.lock);
    return (int) s.entries.size();
}
} // namespace SxNamedImageCache
