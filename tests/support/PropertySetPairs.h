#pragma once
// A property set's entries as plain (key, value) strings in stored order, so tests can compare a
// whole set against an expected list in one assertion.
#include "imagecore/pixels/SxPropertySet.h"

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
