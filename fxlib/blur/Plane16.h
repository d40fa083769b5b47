#pragma once
// A single-channel 16-bit plane: a mask with more headroom than a byte, so that repeated blurs do
// not lose the fine steps of a soft edge.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <cstdint>

struct Plane16
{
    std::uint16_t* data = nullptr; // width * height samples, rows packed from the top, always owned
    int width = 0;
    int height = 0;

    Plane16() noexcept = default;
    // width x height samples, all 0. Throws std::bad_alloc when the size is not allowed.
    Plane16 (int width, int height);
    // From a mask, of its size, filled by loadFrom.
    explicit Plane16 (const SxImageAlphaByte& mask);
    // Same size, samples copied.
    Plane16 (const Plane16& other);
    Plane16& operator= (const Plane16&) = delete;
    ~Plane16();

    std::uint16_t* getLinePointer (int y) const noexcept { return data + (size_t) y * (size_t) width; }

    // One block copy when the sizes are equal; otherwise sample by sample over the source's size at
    // the same coordinates (this plane must be at least that large).
    void copyFrom (const Plane16& source) noexcept;
    // Every sample becomes v * 256 + 255 of the mask byte at the same place, so 0 becomes 255, 255
    // becomes 65535 and the high byte is the mask byte. A mask of another size is read over its own
    // width and height (this plane must then be at least that large).
    void loadFrom (const SxImageAlphaByte& mask) noexcept;
};
