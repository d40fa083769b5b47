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

// Set once DISPLAY holds the value above: it names no display, and asking the framework for the
// screens would make its desktop, which starts a settings program to learn the theme.
bool refused = false;
} // namespace

namespace tw::platform
{
bool displayNamed()
{
    return ! refused && (isSet ("DISPLAY") || isSet ("WAYLAND_DISPLAY"));
}

void refuseUnnamedDisplay()
{
    ::setenv ("DISPLAY", unparsableDisplay, 1);
    refused = true;
}
} // namespace tw::platform
