// The preset bundles for the program that renders their thumbnails: the resource generator's
// tables as they are (its thumbnails are placeholders until the looks have rendered them).
#include "imagecore/resources/EmbeddedResources.h"

namespace TwGeneratedResources
{
extern const int placeholderPresetBundleCount;
extern const EmbeddedResourceBundle placeholderPresetBundles[];
const EmbeddedResourceBundle* presetBundleTable()
{
    return placeholderPresetBundles;
}
int presetBundleCount()
{
    return placeholderPresetBundleCount;
}
} // namespace TwGeneratedResources
