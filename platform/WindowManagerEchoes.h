#pragma once

namespace tw::platform
{
// What a window's configure notice told: its place and size, and whether the window manager sent
// it (a "synthetic" notice, which a reparenting manager sends to say where the window lies on the
// screen) rather than the display server.
struct ConfigureNotice
{
    int x = 0, y = 0, width = 0, height = 0;
    bool fromWindowManager = false;
};

// A notice that carries no news: one from the window manager that tells the place and size the
// framework already holds for the window (in the display's pixels). A manager sends one in answer
// to every request to activate a window, and the framework makes that request at every mouse
// press in one.
bool carriesNoNews (const ConfigureNotice& notice, int knownX, int knownY, int knownWidth, int knownHeight);

// From here on the window manager's notices without news (above) are dropped as they arrive, before
// the framework reads them. The framework takes every configure notice of a window with a native
// title bar as a drag of that bar and closes an open pop-up menu: under a window manager the
// notice that answers the press on a menu title then closes the menu that the same press opened,
// whenever it comes after the menu. Call on the message thread once the first window is on the
// desktop; later calls do nothing. Only for a process that shows windows on an X display.
void ignoreWindowManagerNoticesWithoutNews();
} // namespace tw::platform
