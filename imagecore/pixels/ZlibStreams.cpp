/*
 * Inflates and deflates zlib data piece by piece, with zlib's own types hidden in each class's
 * State. Reading pulls compressed chunks from the source and inflates straight into the caller's
 * buffer, while finished, produced and limit together decide when it stops. Writing feeds input
 * through run(), which appends to a growing block. finish() must come last, because it closes the
 * stream and cuts the block to its real length.
 */
#include "imagecore/pixels/ZlibStreams.h"

#include <zlib.h>

namespace
{
constexpr int kSourceChunk = 32768;
}

struct ZlibInflateStream::State
{
    // Zeroed fields select zlib's default allocator and tell inflateInit that no input is waiting
    // yet.
    z_stream stream {};
    bool valid = false;
    juce::HeapBlock<Bytef> input { (size_t) kSourceChunk };
};

ZlibInflateStream::ZlibInflateStream (juce::InputStream& sourceToRead, juce::int64 maxOutputBytes)
    : state (std::make_unique<State>())
    , source (sourceToRead)
    , limit (juce::jmax ((juce::int64) 0, maxOutputBytes))
{
    state->valid = inflateInit (&state->stream) == Z_OK;
    finished = ! state->valid;
}

ZlibInflateStream::~ZlibInflateStream()
{
    if (state->valid)
        inflateEnd (&state->stream);
}

int ZlibInflateStream::read (void* destBuffer, int maxBytesToRead)
{
    if (finished || maxBytesToRead <= 0)
        return 0;

    // With a limit of 100 and 90 bytes produced, a request for 64 becomes 10. A limit lowered
    // below produced gives a negative number, which the next test turns into 0.
    const auto allowed = (int) juce::jmin ((juce::int64) maxBytesToRead, limit - produced);

    if (allowed <= 0)
        return 0;

    auto& z = state->stream;
    z.next_out = static_cast<Bytef*> (destBuffer);
    z.avail_out = (uInt) allowed;

    while (z.avail_out > 0 && ! finished)
    {
        // Input left from the previous call is used first, so avail_in and the buffer must survive
        // between reads. Since the source is read in chunks, its position can end up beyond the
        // end of the zlib stream.
        if (z.avail_in == 0)
        {
            const auto got = source.read (state->input.get(), kSourceChunk);

            if (got <= 0)
            {
                finished = true;
                break;
            }

            z.next_in = state->input.get();
            z.avail_in = (uInt) got;
        }

        const auto result = inflate (&z, Z_NO_FLUSH);

        if (result == Z_STREAM_END)
            finished = true;
        else if (result == Z_BUF_ERROR && z.avail_in == 0)
            continue; // wants more input
        else if (result != Z_OK)
            finished = true; // damaged data, or a preset dictionary we do not have
    }

    const auto numRead = allowed - (int) z.avail_out;
    produced += numRead;
    return numRead;
}

// Raising the limit can revive a stream that stopped there, but nothing resets finished.
bool ZlibInflateStream::isExhausted()
{
    return finished || produced >= limit;
}

bool ZlibInflateStream::setPosition (juce::int64 newPosition)
{
    return newPosition == produced;
}

void ZlibInflateStream::setMaxOutputBytes (juce::int64 maxOutputBytes) noexcept
{
    limit = juce::jmax ((juce::int64) 0, maxOutputBytes);
}

size_t ZlibInflateStream::readFully (void* destBuffer, size_t count)
{
    auto* dest = static_cast<char*> (destBuffer);
    size_t done = 0;

    while (done < count)
    {
        // read() counts in int, so a count of 3 GiB is split into at least three calls.
        const auto chunk = (int) juce::jmin (count - done, (size_t) (1 << 30));
        const auto got = read (dest + done, chunk);

        if (got <= 0)
            break;

        done += (size_t) got;
    }

    return done;
}

//==============================================================================
struct ZlibDeflater::State
{
    z_stream stream {};
    bool valid = false;
};

ZlibDeflater::ZlibDeflater (int compressionLevel)
    : state (std::make_unique<State>())
{
    state->valid =
        deflateInit2 (&state->stream, compressionLevel, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    failed = ! state->valid;
    result.setSize (256);
}

ZlibDeflater::~ZlibDeflater()
{
    if (state->valid)
        deflateEnd (&state->stream);
}

// Repeats deflate until all input is taken or, with Z_FINISH, until the stream end is written.
// Z_BUF_ERROR is not a failure here: it means a pass had nothing to do, as when the pass before
// filled the output exactly.
bool ZlibDeflater::run (int flushMode)
{
    auto& z = state->stream;

    for (;;)
    {
        if (resultSize == result.getSize())
            result.setSize (juce::jmax ((size_t) 256, result.getSize() * 2));

        // Set again on each pass, since growing the block may move it.
        z.next_out = static_cast<Bytef*> (result.getData()) + resultSize;
        z.avail_out = (uInt) juce::jmin (result.getSize() - resultSize, (size_t) (1u << 30));
        const auto before = z.avail_out;
        const auto status = deflate (&z, flushMode);
        resultSize += before - z.avail_out;

        if (status == Z_STREAM_ERROR)
            return false;

        if (flushMode == Z_FINISH)
        {
            if (status == Z_STREAM_END)
                return true;
        }
        else if (z.avail_in == 0 && z.avail_out > 0)
        {
            // Spare output space shows that deflate has nothing more to hand over for now; a full
            // buffer calls for another pass.
            return true;
        }
    }
}

bool ZlibDeflater::write (const void* data, size_t numBytes)
{
    if (failed)
        return false;

    auto& z = state->stream;
    auto* bytes = static_cast<const Bytef*> (data);

    while (numBytes > 0)
    {
        const auto chunk = juce::jmin (numBytes, (size_t) (1u << 30));
        z.next_in = const_cast<Bytef*> (bytes);
        z.avail_in = (uInt) chunk;

        if (! run (Z_NO_FLUSH))
        {
            failed = true;
            return false;
        }

        bytes += chunk;
        numBytes -= chunk;
    }

    return true;
}

bool ZlibDeflater::finish()
{
    if (failed)
        return false;

    state->stream.next_in = nullptr;
    state->stream.avail_in = 0;

    if (! run (Z_FINISH))
        failed = true;

    // Until this point getResult() also exposes the unused bytes past resultSize.
    result.setSize (resultSize);
    return ! failed;
}
