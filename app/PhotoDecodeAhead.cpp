#include "app/PhotoDecodeAhead.h"

#include <future>
#include <mutex>
#include <system_error>

namespace
{
struct Ahead
{
    std::mutex lock;
    juce::File file;
    std::future<DecodedPhoto> decoded;
};

Ahead& ahead()
{
    static Ahead a;
    return a;
}
} // namespace

void photoahead::start (const juce::File& file)
{
    {
        // The same file asked for again (the start reads the command line early, then once more
        // as it makes the window): the decode under way goes on.
        auto& a = ahead();
        const std::lock_guard<std::mutex> guard (a.lock);
        if (a.decoded.valid() && a.file == file)
            return;
    }
    drop();
    if (! file.existsAsFile())
        return;
    auto& a = ahead();
    const std::lock_guard<std::mutex> guard (a.lock);
    try
    {
        a.decoded = std::async (std::launch::async, [file] { return PhotoFile::decode (file); });
        a.file = file;
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the window decodes the photo when it loads it, as without this.
    }
}

std::optional<DecodedPhoto> photoahead::take (const juce::File& file)
{
    auto& a = ahead();
    const std::lock_guard<std::mutex> guard (a.lock);
    if (! a.decoded.valid() || a.file != file)
        return std::nullopt;
    a.file = juce::File();
    // A decode that failed on its thread by an exception (out of memory) is tried again by the
    // caller, which reports what it meets.
    try
    {
        return a.decoded.get();
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

void photoahead::drop()
{
    auto& a = ahead();
    const std::lock_guard<std::mutex> guard (a.lock);
    if (a.decoded.valid())
        a.decoded.wait();
    a.decoded = {};
    a.file = juce::File();
}
