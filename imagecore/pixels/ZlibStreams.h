#pragma once
#include <JuceHeader.h>
#include <memory>

// zlib streams (RFC 1950) for the image core's own formats. The reader never produces more than
// the caller allows and ends cleanly on damaged data, so a file can neither inflate without bound
// nor keep a reader spinning.

// Reads the inflated bytes of a zlib stream that starts at the source's current position. Reading
// ends at the end of the zlib stream, at the end of the source, at the first damaged byte, or once
// maxOutputBytes have been produced. The source is not owned.
class ZlibInflateStream : public juce::InputStream
{
public:
    ZlibInflateStream (juce::InputStream& source, juce::int64 maxOutputBytes);
    ~ZlibInflateStream() override;

    int read (void* destBuffer, int maxBytesToRead) override;
    bool isExhausted() override;
    juce::int64 getPosition() override { return produced; }
    juce::int64 getTotalLength() override { return -1; }
    bool setPosition (juce::int64 newPosition) override; // only to the current position

    // Changes how many bytes may be produced in all (counting those already read).
    void setMaxOutputBytes (juce::int64 maxOutputBytes) noexcept;

    // Reads until count bytes arrived or the stream ended; returns the number read.
    size_t readFully (void* destBuffer, size_t count);

private:
    struct State;
    std::unique_ptr<State> state;
    juce::InputStream& source;
    juce::int64 produced = 0;
    juce::int64 limit;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (ZlibInflateStream)
};

// Collects bytes and compresses them into one zlib stream (window bits 15) at a given level.
class ZlibDeflater
{
public:
    explicit ZlibDeflater (int compressionLevel);
    ~ZlibDeflater();

    // False once anything failed; later writes are then skipped.
    bool write (const void* data, size_t numBytes);
    // Finishes the stream; false when any step failed.
    bool finish();
    const juce::MemoryBlock& getResult() const noexcept { return result; }

private:
    bool run (int flushMode);

    struct State;
    std::unique_ptr<State> state;
    juce::MemoryBlock result;
    size_t resultSize = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (ZlibDeflater)
};
