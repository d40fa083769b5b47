/*
 * Gives the image core its one way to the application's name and folders. getInstance looks up the
 * registered object on each call, so a change of registration shows at the next call, while
 * references taken earlier stay as they were.
 */
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/RegisteredInstance.h"
#include "platform/SpecialFolders.h"

GenericAppServices::~GenericAppServices()
{
    // Clears the slot only if it still holds this object, so a service that was already replaced
    // does not remove its successor.
    unregisterInstance (this);
}

GenericAppServices& GenericAppServices::getInstance() noexcept
{
    static GenericAppServices defaultServices;
    auto* registered = RegisteredInstance<GenericAppServices>::get();
    return registered != nullptr ? *registered : defaultServices;
}

void GenericAppServices::registerInstance (GenericAppServices* services) noexcept
{
    RegisteredInstance<GenericAppServices>::set (services);
}

void GenericAppServices::unregisterInstance (GenericAppServices* services) noexcept
{
    RegisteredInstance<GenericAppServices>::clear (services);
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
    return tw::platform::applicationDataFolder (getAppName(), false);
}
