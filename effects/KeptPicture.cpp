/*
 * Remembers one picture with a private copy of the input it came from and the settings used. find
 * returns it only while both still match, and keep swaps the three together under the lock that
 * find takes.
 */
#include "effects/KeptPicture.h"
#include <cstring>
#include <new>

uint64_t KeptPicture::word (float setting) noexcept
{
    // Compares settings by bit pattern: 1.0f becomes 0x3F800000, while 0.0f and -0.0f give
    // different words.
    uint32_t bits = 0;
    std::memcpy (&bits, &setting, sizeof bits);
    return bits;
}

bool KeptPicture::previewSized (int width, int height) noexcept
{
    // Widened before multiplying so large sides cannot overflow; 2048 by 2048 is exactly the limit
    // and still passes.
    return (juce::int64) width * height <= (juce::int64) 1 << 22;
}

bool KeptPicture::keepable (const SxImageRgbaBytes& input, const SxImageRgbaBytes& output) noexcept
{
    return &input != &output && input.pixels != nullptr && output.pixels != nullptr && input.width == output.width &&
           input.height == output.height && previewSized (output.width, output.height);
}

namespace
{
// A copy of the picture, or null where there is no memory for one.
std::shared_ptr<const SxImageRgbaBytes> copyOf (const SxImageRgbaBytes& picture) noexcept
{
    try
    {
        std::shared_ptr<const SxImageRgbaBytes> copy (picture.clone());
        return copy != nullptr && copy->pixels != nullptr ? copy : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

std::shared_ptr<const SxImageRgbaBytes> KeptPicture::find (const Key& key, const SxImageRgbaBytes& input)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The pixel comparison comes last, so it runs only when the settings already match.
    if (kept == nullptr || madeFrom == nullptr || key != keptKey || ! madeFrom->hasSamePixels (input))
        return nullptr;
    return kept;
}

void KeptPicture::keep (Key key, const SxImageRgbaBytes& input,
                        std::shared_ptr<const SxImageRgbaBytes> picture) noexcept
{
    // Copied before locking, so a find on another thread waits only for the swap.
    auto from = copyOf (input);
    const bool copied = from != nullptr && picture != nullptr;
    const std::lock_guard<std::mutex> guard (lock);
    keptKey = copied ? std::move (key) : Key();
    madeFrom = copied ? std::move (from) : nullptr;
    kept = copied ? std::move (picture) : nullptr;
}

void KeptPicture::keepCopy (Key key, const SxImageRgbaBytes& input, const SxImageRgbaBytes& picture) noexcept
{
    keep (std::move (key), input, copyOf (picture));
}
