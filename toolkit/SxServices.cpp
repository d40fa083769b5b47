/*
 * Keeps one process-wide set of service pointers without owning the services: install replaces the
 * set whole, withdraw clears matching pointers.
 */
#include "toolkit/SxServices.h"

namespace
{
SxServices& registeredServices() noexcept
{
    // Built on the first call, so it is ready even for callers running during static
    // initialisation.
    static SxServices services;
    return services;
}

template <typename Service>
void withdrawOne (Service*& registered, Service* leaving) noexcept
{
    // A service registered since by someone else stays.
    if (registered == leaving)
        registered = nullptr;
}
} // namespace

const SxServices& SxServices::current() noexcept
{
    return registeredServices();
}

void SxServices::install (const SxServices& services) noexcept
{
    registeredServices() = services;
}

void SxServices::withdraw (const SxServices& services) noexcept
{
    auto& registered = registeredServices();
    withdrawOne (registered.popups, services.popups);
    withdrawOne (registered.settings, services.settings);
    withdrawOne (registered.tools, services.tools);
    withdrawOne (registered.colourHistory, services.colourHistory);
    withdrawOne (registered.webLinks, services.webLinks);
    withdrawOne (registered.zoom, services.zoom);
}
