#pragma once
#include "app/CompositionRoot.h"

namespace tw::test
{
// The tests' side of the composition root. Test programs that build a main component are wired by
// it; those that link the application but build none (the gallery) call this once at start, so
// that layers make their rows (with or without a layer panel) and image files decode as in the
// application.
inline void wireApplicationLibraries()
{
    tw::app::wireLibraries();
}
} // namespace tw::test
