#pragma once

namespace tw::platform
{
// True when the environment names a display server: DISPLAY or WAYLAND_DISPLAY set and not empty,
// and not set by refuseUnnamedDisplay below.
bool displayNamed();

// From here on every attempt of the framework to open an X display fails at once, without any
// connection being tried. For a process that was given no display and needs none: the framework
// takes an unset DISPLAY to mean ":0", which on a machine where another session's server runs
// would tie a batch job to that screen (and end the job without a word when that server goes).
// Call it before any thread is started: it sets DISPLAY.
void refuseUnnamedDisplay();
} // namespace tw::platform
