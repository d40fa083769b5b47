/*
 * Tests whether the caller is on the message thread and ends the process if not; with no message
 * manager, every thread passes.
 */
#include "platform/ThreadChecks.h"
#include <cstdio>
#include <cstdlib>

namespace tw::platform
{
bool onMessageThreadOrNone() noexcept
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

void checkMessageThread (const char* file, int line) noexcept
{
    if (onMessageThreadOrNone())
        return;
    std::fprintf (stderr, "%s:%d: called off the message thread\n", file, line);
    std::abort();
}
} // namespace tw::platform
