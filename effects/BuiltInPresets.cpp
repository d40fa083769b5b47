/*
 * Looks up preset bundles by exact name in the generated table, handing out pointers into that
 * table.
 */
#include "effects/BuiltInPresets.h"

// Defined by the generated tables the program links (see resources/CMakeLists.txt).
namespace TwGeneratedResources
{
const EmbeddedResourceBundle* presetBundleTable();
int presetBundleCount();
} // namespace TwGeneratedResources

namespace BuiltInPresets
{
const BuiltInPresetBundle* bundle (const juce::String& typeName)
{
    // The vector is a temporary, but b points into the table, so the result outlives the loop.
    for (const auto* b : bundles())
        if (typeName == b->bundleName)
            return b;
    return nullptr;
}

std::vector<const BuiltInPresetBundle*> bundles()
{
    std::vector<const BuiltInPresetBundle*> all;
    const auto* table = TwGeneratedResources::presetBundleTable();
    for (int i = 0; i < TwGeneratedResources::presetBundleCount(); ++i)
        all.push_back (table + i);
    return all;
}
} // namespace BuiltInPresets
