/*
 * Attaches add-ons to their host layer and detaches them; null hosts skip both.
 */
#include "effects/AddonCallback.h"
#include "effects/Layer.h"

AddonCallback::AddonCallback (Layer* h)
    : host (h)
{
    if (host != nullptr)
        host->addAddon (this);
}

AddonCallback::~AddonCallback()
{
    if (host != nullptr)
        host->removeAddon (this);
}
