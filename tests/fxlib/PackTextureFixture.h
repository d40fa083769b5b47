#pragma once
// A small pack of grey textures for the painted looks' tests, read through the library's texture
// reader: the items the looks name, each a few dozen pixels of a pattern of its own, so that two
// variants never look alike. A test may add or replace items (a flat grey, a missing one) for its
// lifetime. Shared by the effect and geometry tests.
#include "fxlib/paint/FxPackTextures.h"
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace packfixture
{
using Maker = std::function<std::unique_ptr<SxImageAlphaByte>()>;

// A w x h texture whose byte at (x, y) is value (x, y).
inline Maker pattern (int w, int h, std::function<int (int, int)> value)
{
    return [w, h, value]
    {
        auto image = std::make_unique<SxImageAlphaByte> (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->pixels[y * w + x] = (juce::uint8) (value (x, y) & 0xff);
        return image;
    };
}

inline Maker flat (int w, int h, int value)
{
    return pattern (w, h, [value] (int, int) { return value; });
}

// A repeatable texture that differs with its number.
inline Maker numbered (int number, int w, int h)
{
    return pattern (w, h,
                    [number] (int x, int y)
                    {
                        juce::uint32 v = ((juce::uint32) x * 73856093u) ^ ((juce::uint32) y * 19349663u) ^
                                         ((juce::uint32) number * 83492791u);
                        v ^= v >> 13;
                        v *= 0x5bd1e995u;
                        v ^= v >> 15;
                        return (int) ((v >> 8) & 0xffu);
                    });
}

using Items = std::map<std::pair<juce::String, juce::String>, Maker>;

inline Items defaultItems()
{
    Items items;
    items[{ "Oil_Effect_General", "Canvas" }] =
        pattern (32, 32, [] (int x, int y) { return (x % 4 < 2) != (y % 4 < 2) ? 200 : 60; });
    items[{ "General_Quillmere_Content", "Fibers" }] = numbered (50, 40, 30);
    items[{ "General_Quillmere_Content", "GrainF_t" }] = numbered (60, 60, 30);
    for (int k = 1; k <= 4; ++k)
    {
        items[{ "General_Quillmere_Content", "Gouche" + juce::String (k) }] = numbered (k, 48, 40);
        items[{ "General_Quillmere_Content", "Realism-" + juce::String (k) }] = numbered (10 + k, 40, 48);
    }
    return items;
}

struct State
{
    std::mutex lock;
    Items items;
};

inline State& state()
{
    static State s;
    return s;
}

inline std::unique_ptr<SxImageAlphaByte> read (const juce::String& pack, const juce::String& item)
{
    Maker maker;
    {
        const std::lock_guard<std::mutex> held (state().lock);
        const auto found = state().items.find ({ pack, item });
        if (found == state().items.end() || ! found->second)
            return nullptr;
        maker = found->second;
    }
    return maker();
}

// Installs the fixture pack (the default items, changed by changes) for its lifetime. An item set
// to an empty maker is missing.
class Scoped
{
public:
    explicit Scoped (const Items& changes = {})
    {
        Items items = defaultItems();
        for (const auto& [key, maker] : changes)
            items[key] = maker;
        const std::lock_guard<std::mutex> held (state().lock);
        state().items = std::move (items);
    }

private:
    ScopedPackTextureReader reader { &read };
};
} // namespace packfixture
