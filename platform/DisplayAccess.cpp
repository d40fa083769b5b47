#include "platform/DisplayAccess.h"

#include <cstdlib>

namespace
{
bool isSet (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0;
}

// Not a display name the X client library can parse (it has no colon), so opening it fails before
// any socket is made; no other variable is looked at once DISPLAY is set.
constexpr const char* unparsableDisplay = "none";
} // namespace

namespace tw::platform
{
bool displayNamed()
{
    return isSet ("DISPLAY") || isSet ("WAYLAND_DISPLAY");
}

void refuseUnnamedDisplay()
{
    ::setenv ("DISPLAY", unparsableDisplay, 1);
}
} // namespace tw::platform
