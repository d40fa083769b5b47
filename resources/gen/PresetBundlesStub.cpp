// The preset bundles for the program that renders their thumbnails: the resource generator's
// tables as they are (its thumbnails are placeholders until the looks have rendered them).
#include "imagecore/EmbeddedResources.h"

namespace TwGeneratedResources
{
extern const EmbeddedResourceBundle presetBundles[7];
const EmbeddedResourceBundle* presetBundleTable()
{
    return presetBundles;
}
} // namespace TwGeneratedResources
