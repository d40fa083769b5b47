/*
 * Allocates, wraps, copies and frees float sample buffers, with ownsData deciding whether the
 * destructor releases them.
 */
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <cstring>

FloatPlane::FloatPlane (int w, int h)
    : data (static_cast<float*> (sxAllocatePixels (w, h, sizeof (float))))
    , width (w)
    , height (h)
    , ownsData (true)
{
}

// ownsData stays at its default false, so the destructor skips these samples.
FloatPlane::FloatPlane (int w, int h, float* samples) noexcept
    : data (samples)
    , width (w)
    , height (h)
{
}

// Delegating to the sized constructor makes the copy own its buffer even when other only wraps
// samples.
FloatPlane::FloatPlane (const FloatPlane& other)
    : FloatPlane (other.width, other.height)
{
    if (data != nullptr)
        std::memcpy (data, other.data, (size_t) width * (size_t) height * sizeof (float));
}

FloatPlane::~FloatPlane()
{
    if (ownsData)
        sxFreePixels (data);
}

FloatPlane* FloatPlane::create (int w, int h)
{
    return sxMakeImageOrNull (w, h, [&] { return new FloatPlane (w, h); });
}
