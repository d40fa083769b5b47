/*
 * Fallback behaviour for layers running without an application component, plus the lookup that
 * sends each getInstance() call to the host registered at that moment.
 */
#include "effects/EffectHost.h"
#include "imagecore/base/RegisteredInstance.h"

EffectHost::~EffectHost()
{
    // Derived overrides are already gone here, so a host that must stop answering sooner
    // unregisters in its own destructor.
    unregisterInstance (this);
}

EffectHost& EffectHost::getInstance() noexcept
{
    static EffectHost defaultHost;
    auto* registered = RegisteredInstance<EffectHost>::get();
    // Looked up afresh on every call; a reference kept across a registration change still names
    // the former host.
    return registered != nullptr ? *registered : defaultHost;
}

void EffectHost::registerInstance (EffectHost* host) noexcept
{
    RegisteredInstance<EffectHost>::set (host);
}

void EffectHost::unregisterInstance (EffectHost* host) noexcept
{
    RegisteredInstance<EffectHost>::clear (host);
}

int EffectHost::getMaximumLayerCount() const
{
    return 10;
}

bool EffectHost::readsLayerLists() const
{
    return true;
}

bool EffectHost::showsLayerTools() const
{
    return false;
}

bool EffectHost::isBusy() const
{
    return false;
}

void EffectHost::addEffectToGroup (Layer*) {}

void EffectHost::renderArea (FloatBox, bool) {}

SxTool* EffectHost::getCurrentTool() const
{
    return nullptr;
}

void EffectHost::forgetTool (SxTool*) {}

SxPanTool* EffectHost::getPanTool() const
{
    return nullptr;
}

LayerCallback* EffectHost::getDocumentCallback()
{
    // Callers must check for null before using the document.
    return nullptr;
}
