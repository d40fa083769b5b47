#pragma once
#include <JuceHeader.h>
#include <string>
#include <unordered_map>

// Stores many pairs into a case-sensitive StringPairArray in one pass. The framework's set()
// searches every key for each pair, which makes reading a set of n keys cost n^2 comparisons
// (seconds for tens of thousands of keys); this keeps a hash index of the keys instead and
// appends to the array's own key and value lists, which getAllKeys() and getAllValues() return by
// reference. The effect is exactly that of set() for each pair: a known key has its value replaced
// in place, a new key is appended at the end of the order.
class PropertyAppender
{
public:
    explicit PropertyAppender (juce::StringPairArray& target)
        : properties (target)
    {
        jassert (! properties.getIgnoresCase());
        const auto& keys = properties.getAllKeys();

        for (int i = 0; i < keys.size(); ++i)
            index.emplace (keys[i].toStdString(), i);
    }

    void set (const juce::String& key, const juce::String& value)
    {
        auto& keys = const_cast<juce::StringArray&> (properties.getAllKeys());
        auto& values = const_cast<juce::StringArray&> (properties.getAllValues());
        const auto [it, inserted] = index.emplace (key.toStdString(), keys.size());

        if (inserted)
        {
            keys.add (key);
            values.add (value);
        }
        else
        {
            values.set (it->second, value);
        }
    }

private:
    juce::StringPairArray& properties;
    std::unordered_map<std::string, int> index;
};
