#include "effects/KeptPicture.h"
#include <cstring>
#include <new>

uint64_t KeptPicture::word (float setting) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &setting, sizeof bits);
    return bits;
}

bool KeptPicture::keepable (const SxImageRgbaBytes& input, const SxImageRgbaBytes& output) noexcept
{
    return &input != &output && input.pixels != nullptr && output.pixels != nullptr && input.width == output.width &&
           input.height == output.height && (juce::int64) output.width * output.height <= (juce::int64) 1 << 22;
}

std::shared_ptr<const SxImageRgbaBytes> KeptPicture::find (const Key& key, const SxImageRgbaBytes& input)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (kept == nullptr || madeFrom == nullptr || key != keptKey || ! madeFrom->hasSamePixels (input))
        return nullptr;
    return kept;
}

void KeptPicture::keep (Key key, const SxImageRgbaBytes& input,
                        std::shared_ptr<const SxImageRgbaBytes> picture) noexcept
{
    std::shared_ptr<const SxImageRgbaBytes> from;
    try
    {
        from.reset (input.clone());
    }
    catch (const std::bad_alloc&)
    {
    }
    const bool copied = from != nullptr && from->pixels != nullptr && picture != nullptr;
    const std::lock_guard<std::mutex> guard (lock);
    keptKey = copied ? std::move (key) : Key();
    madeFrom = copied ? std::move (from) : nullptr;
    kept = copied ? std::move (picture) : nullptr;
}
