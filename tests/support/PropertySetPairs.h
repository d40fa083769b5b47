#pragma once
// A property set's entries as plain (key, value) strings in stored order, so tests can compare a
// whole set against an expected list in one assertion.
#include "imagecore/pixels/SxPropertySet.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::string>> pairsOf (SxPropertySet& set)
{
    std::vector<std::pair<std::string, std::string>> result;
    const auto& p = set.getAllProperties();

    for (int i = 0; i < p.size(); ++i)
        result.emplace_back (p.getAllKeys()[i].toStdString(), p.getAllValues()[i].toStdString());

    return result;
}

// A set holding exactly the given (key, text) pairs, each stored as text.
inline SxPropertySet stringSet (std::initializer_list<std::pair<const char*, juce::String>> pairs)
{
    SxPropertySet set;
    for (const auto& [key, value] : pairs)
        set.setString (key, value);
    return set;
}

// A document whose nested record under key holds exactly the given pairs, as a reader of nested
// records finds it.
inline SxPropertySet nestedRecord (const char* key, std::initializer_list<std::pair<const char*, juce::String>> pairs)
{
    SxPropertySet outer;
    const auto xml = stringSet (pairs).createPlistXml();
    outer.setValue (key, xml.get());
    return outer;
}
