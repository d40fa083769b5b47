#pragma once
#include <JuceHeader.h>
#include <utility>

class SxImageAlphaByte;

// A single-channel float image: width x height floats, rows packed from the top. The effect
// library works on it; the image core reads it when turning a plane into a grey image.
//
// Sizes are checked like the image buffers' (see SxImage.h): a negative size or one above the
// pixel cap makes the sized constructor throw std::bad_alloc, and create() returns null instead.
struct FloatPlane
{
    float* data = nullptr;
    int width = 0;
    int height = 0;
    bool ownsData = false; // when true, the destructor frees data

    FloatPlane() noexcept = default;
    // width x height floats, all 0, owned.
    FloatPlane (int width, int height);
    // Wraps samples that the caller keeps; never freed by the plane.
    FloatPlane (int width, int height, float* samples) noexcept;
    // Same size, samples copied, owned.
    FloatPlane (const FloatPlane& other);
    FloatPlane& operator= (const FloatPlane&) = delete;
    ~FloatPlane();

    // Null when the size is negative, above the cap or cannot be allocated.
    static FloatPlane* create (int width, int height);

    float* getLinePointer (int y) const noexcept { return data + (size_t) y * (size_t) width; }

    // Defined by the geometry library (geometry/shading/Bevel.cpp).
    // Each sample at a mask position becomes the mask's byte / 255; samples beyond the mask are
    // left as they are (a plane smaller than the mask takes the common area only).
    void setFromAlpha (const SxImageAlphaByte& mask) noexcept;

    // Defined by the geometry library (geometry/shading/CastShadows.cpp).
    // (lowest, highest) sample, scanned from 65535 and -65535: an empty plane gives exactly those.
    std::pair<float, float> getRange() const noexcept;
};
