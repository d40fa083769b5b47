#pragma once

class GenericAppComponent;

namespace tw::app
{
// The one place where the lower libraries' calls upward are wired to the application. The main
// component calls wireApplication as it is built at start-up, and unwireApplication as it goes;
// the tests that build no main component call wireLibraries through their support code.

// What the layers need from libraries they cannot see, for the whole run: how image files are
// decoded, how a layer asks about and destroys its tools, and how it makes its row in the layer
// panel (with or without a panel existing).
void wireLibraries();

// wireLibraries, then the application component's services: the image core's, the effects' and the
// toolkit's.
void wireApplication (GenericAppComponent& app);
// Withdraws the component's services (each only while it is still the registered one).
void unwireApplication (GenericAppComponent& app);
} // namespace tw::app
