#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include <vector>

namespace
{
std::vector<Layer*>& effectPrototypes()
{
    static std::vector<Layer*> list;
    return list;
}

std::vector<Layer*>& subLayerPrototypes()
{
    static std::vector<Layer*> list;
    return list;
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
