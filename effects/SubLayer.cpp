/*
 * Carries a sub-layer's change up to its parent's stack.
 */
#include "effects/SubLayer.h"
#include "effects/LayerManager.h"

void SubLayer::subLayerChanged()
{
    setDirty (true);
    if (parent == nullptr)
        return;
    // Its own manager is only the fallback.
    auto* stack = parent->manager != nullptr ? parent->manager : manager;
    if (stack != nullptr)
        stack->invalidateFrom (parent, true);
}
