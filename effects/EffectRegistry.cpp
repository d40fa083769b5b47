#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include <vector>

namespace
{
// Prototypes live as long as the process. The lists are never destroyed, so that no prototype
// is torn down during static destruction, after the framework has shut down.
std::vector<Layer*>& effectPrototypes()
{
    static auto* list = new std::vector<Layer*>();
    return *list;
}

std::vector<Layer*>& subLayerPrototypes()
{
    static auto* list = new std::vector<Layer*>();
    return *list;
}

Layer* createFrom (const std::vector<Layer*>& list, const juce::String& className)
{
    for (auto* prototype : list)
        if (prototype->getClassName() == className)
            return prototype->createInstance();
    return nullptr;
}
} // namespace

void EffectRegistry::registerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        effectPrototypes().push_back (prototype);
}

void EffectRegistry::registerSubLayerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        subLayerPrototypes().push_back (prototype);
}

Layer* EffectRegistry::createByClassName (const juce::String& className)
{
    if (className.isEmpty())
        return nullptr;

    if (auto* layer = createFrom (effectPrototypes(), className))
        return layer;
    return createFrom (subLayerPrototypes(), className);
}

Layer* EffectRegistry::createSubLayerByClassName (const juce::String& className)
{
    if (className.isEmpty())
        return nullptr;
    return createFrom (subLayerPrototypes(), className);
}

std::vector<Layer*> EffectRegistry::getSubLayerPrototypes()
{
    return subLayerPrototypes();
}
