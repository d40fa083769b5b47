#pragma once
#include <atomic>

// The one registered implementation of an interface that a higher layer implements (the
// application component registers itself at start-up); a default answers until then.
template <typename Service>
class RegisteredInstance
{
public:
    static Service* get() noexcept { return slot().load (std::memory_order_acquire); }
    static void set (Service* service) noexcept { slot().store (service, std::memory_order_release); }
    // Forgets service when it is the registered one; used by destructors.
    static void clear (Service* service) noexcept
    {
        auto* expected = service;
        slot().compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);
    }

private:
    static std::atomic<Service*>& slot() noexcept
    {
        static std::atomic<Service*> registered { nullptr };
        return registered;
    }
};
