#pragma once
#include "imagecore/pixels/SxImage.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The picture a look's preview render made up to some step, kept with what it was made from: the
// input's pixels and the settings that step reads. The next render over the same input with the
// same settings (a slider moved that only the later steps read) takes it up from there instead of
// working it out again. Only previews keep one: a full-size render is one of its kind.
class KeptPicture
{
public:
    // The settings a kept picture was made with, each setting one word (see word()).
    using Key = std::vector<uint64_t>;
    static uint64_t word (float setting) noexcept;

    // Whether a picture of this size is a preview's (at most 4 MP): only those keep anything.
    static bool previewSized (int width, int height) noexcept;
    // Whether a render of output from input keeps pictures: a preview's size, input and output
    // apart.
    static bool keepable (const SxImageRgbaBytes& input, const SxImageRgbaBytes& output) noexcept;

    // The kept picture, if it was made from input with these settings; else null.
    std::shared_ptr<const SxImageRgbaBytes> find (const Key& key, const SxImageRgbaBytes& input);
    // Keeps picture as made from input with these settings (nothing, where input cannot be copied).
    void keep (Key key, const SxImageRgbaBytes& input, std::shared_ptr<const SxImageRgbaBytes> picture) noexcept;
    // keep with a copy of picture.
    void keepCopy (Key key, const SxImageRgbaBytes& input, const SxImageRgbaBytes& picture) noexcept;

private:
    std::mutex lock;
    Key keptKey;
    std::shared_ptr<const SxImageRgbaBytes> madeFrom, kept;
};
