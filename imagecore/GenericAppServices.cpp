/*
 * Holds the application's services object for the whole process and the base class's plain
 * answers. getInstance gives the registered object or, without one, a shared default built on
 * first use. Registering hands over no ownership, so the object must outlive its registration; its
 * destructor ends that registration.
 */
#include "imagecore/GenericAppServices.h"
#include "platform/SpecialFolders.h"
#include <atomic>

namespace
{
GenericAppServices& defaultServices() noexcept
{
    static GenericAppServices services;
    return services;
}

std::atomic<GenericAppServices*> registeredServices { nullptr };
} // namespace

GenericAppServices::~GenericAppServices()
{
    unregisterInstance (this);
}

GenericAppServices& GenericAppServices::getInstance() noexcept
{
    if (auto* s = registeredServices.load (std::memory_order_acquire))
        return *s;
    return defaultServices();
}

void GenericAppServices::registerInstance (GenericAppServices* services) noexcept
{
    // The release here pairs with the acquire in getInstance, so a reader sees the object as it
    // was when registered.
    registeredServices.store (services, std::memory_order_release);
}

void GenericAppServices::unregisterInstance (GenericAppServices* services) noexcept
{
    // The slot is cleared only if it still holds this object. After A and then B were registered,
    // destroying A leaves B in place.
    auto* expected = services;
    registeredServices.compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);
}

juce::String GenericAppServices::getAppName() const
{
    return tw::platform::productName;
}

juce::String GenericAppServices::getResourcePackName() const
{
    return getAppName();
}

juce::File GenericAppServices::getApplicationDataFolder() const
{
    return tw::platform::userApplicationDataFolder().getChildFile (getAppName());
}

int GenericAppServices::getMaximumLayerCount() const
{
    return 10;
}

bool GenericAppServices::readsLayerLists() const
{
    return true;
}

bool GenericAppServices::showsLayerTools() const
{
    return false;
}

void GenericAppServices::addEffectToGroup (Layer*) {}

void GenericAppServices::renderArea (FloatBox, bool) {}

SxTool* GenericAppServices::getCurrentTool() const
{
    return nullptr;
}

void GenericAppServices::forgetTool (SxTool*) {}

SxPanTool* GenericAppServices::getPanTool() const
{
    return nullptr;
}
