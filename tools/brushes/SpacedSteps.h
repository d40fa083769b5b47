#pragma once
#include "imagecore/pixels/SxPoint.h"
#include <algorithm>
#include <cmath>

// A spacing far below a pixel would ask for millions of dabs on one long drag; no brush needs more
// than this many in one pointer event.
constexpr int maxSpacedStepsPerEvent = 100000;

// Walks from `from` toward `to` in steps of `spacing`, calling at (x, y) at every whole step (the
// first one spacing away from `from`, at most maxSpacedStepsPerEvent of them); the rest of the
// way, shorter than a step, is left. Returns the number of steps taken: 0 when spacing is 0 or less or the way is
// shorter than one step. The brushes lay their dabs and points this way along each pointer move.
template <typename At>
int forEachSpacedStep (const SxPoint& from, const SxPoint& to, float spacing, At&& at)
{
    const float dist = pointDistance (to, from);
    const float steps = spacing > 0.0f ? std::trunc (dist / spacing) : 0.0f;
    if (! (steps >= 1.0f))
        return 0;
    const int n = (int) std::min (steps, (float) maxSpacedStepsPerEvent);
    const float ux = (to.x - from.x) / dist, uy = (to.y - from.y) / dist;
    for (int i = 1; i <= n; ++i)
        at (from.x + ux * spacing * (float) i, from.y + uy * spacing * (float) i);
    return n;
}
