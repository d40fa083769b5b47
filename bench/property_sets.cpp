// Property sets: images in the packed text form, the memory-block text, the stream form with many
// keys and the property-list text, each beside the framework's or zlib's own primitive measured in
// the same run.
#include "bench/BenchMain.h"
#include "imagecore/base/MemoryBlockText.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

namespace
{
// Times image and settings data going into a text or stream form and back. The image benchmarks
// share the one picture built by photo(), and the property-list ones start from layerLikeSet
// (200), so a benchmark and its peer work on equal input. Every benchmark prepares its input
// before the timed loop, which keeps that cost out of the figures, and passes a result to
// DoNotOptimize so that the compiler cannot drop the work.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// The cast comes first so that the whole product is computed as size_t: 4000 * 3000 * 4 =
// 48,000,000 bytes.
constexpr size_t kBytes = (size_t) kWidth * kHeight * 4;

// A photograph-like 12-megapixel image: smooth gradients with a little texture, opaque.
const SxImageRgbaBytes& photo()
{
    static std::unique_ptr<SxImageRgbaBytes> image;

    // Built on the first call and kept until the process ends; callers ask for it before their
    // timed loop.
    if (image == nullptr)
    {
        image = std::make_unique<SxImageRgbaBytes> (kWidth, kHeight);
        juce::uint32 noise = 12345;

        for (int y = 0; y < kHeight; ++y)
        {
            auto* row = image->getLinePointer (y);

            for (int x = 0; x < kWidth; ++x)
            {
                // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same pixels
                // in every run.
                noise = noise * 1103515245u + 12345u;
                // Taken from the high bits, as the low bits of such a generator repeat after short
                // periods; the result is 0 to 7.
                const auto n = (noise >> 28) & 7;
                // The gradient reaches 254 at x = 3999, so noise of 7 gives 261, which the mask
                // wraps to 5; without it the carry would spill into the next channel.
                const auto r = (juce::uint32) ((x * 255 / kWidth + n) & 255);
                const auto g = (juce::uint32) ((y * 255 / kHeight + n) & 255);
                const auto b = (juce::uint32) (((x + y) / 30 + n) & 255);
                // The lowest byte is the constant 255, with r, g and b in the bytes above it.
                row[x] = 255u | (r << 8) | (g << 16) | (b << 24);
            }
        }
    }

    return *image;
}

void BM_PackedImage_SaveAndLoad (benchmark::State& state)
{
    // photo() returns a const reference, hence the cast; the pixels must stay unchanged, since the
    // other image benchmarks read the same picture.
    auto& image = const_cast<SxImageRgbaBytes&> (photo());

    for (auto _ : state)
    {
        SxPropertySet set;
        image.saveToPropertySet (set, "ORIG_IMAGE", false);
        // The unique_ptr owns the loaded image, so each pass frees its copy before the next.
        std::unique_ptr<SxImageRgbaBytes> back (SxImageRgbaBytes::loadFromPropertySet (set, "ORIG_IMAGE", false));
        benchmark::DoNotOptimize (back.get());
    }

    // Counts the raw pixel bytes once per round trip, as the peer does, so the two rates compare
    // directly.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBytes);
}

// The peer: zlib's one-call compress and uncompress at the same level, and the framework's text
// encoding of the compressed bytes there and back.
void BM_Peer_Zlib_And_FrameworkText (benchmark::State& state)
{
    const auto& image = photo();
    // compressBound gives the worst-case size, so compress2 cannot run out of room.
    std::vector<Bytef> compressed (compressBound ((uLong) kBytes));
    std::unique_ptr<Bytef[]> back (new Bytef[kBytes]);

    for (auto _ : state)
    {
        // In and out value: the capacity before compress2, the compressed length after it, so it
        // must be set again on each pass.
        uLongf size = (uLongf) compressed.size();
        compress2 (compressed.data(), &size, reinterpret_cast<const Bytef*> (image.pixels), (uLong) kBytes, 9);
        const auto text = juce::MemoryBlock (compressed.data(), size).toBase64Encoding();
        juce::MemoryBlock decoded;
        decoded.fromBase64Encoding (text);
        uLongf outSize = (uLongf) kBytes;
        uncompress (back.get(), &outSize, static_cast<const Bytef*> (decoded.getData()), (uLong) decoded.getSize());
        benchmark::DoNotOptimize (back.get());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBytes);
}

void BM_MemoryBlockText_EncodeDecode (benchmark::State& state)
{
    const auto& image = photo();

    for (auto _ : state)
    {
        const auto text = encodeMemoryBlockText (image.pixels, kBytes);
        juce::MemoryBlock back;
        decodeMemoryBlockText (text, back);
        benchmark::DoNotOptimize (back.getData());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBytes);
}

void BM_Peer_FrameworkBase64_EncodeDecode (benchmark::State& state)
{
    const auto& image = photo();
    // Copied before the loop, so only the encoding and decoding are timed.
    const juce::MemoryBlock source (image.pixels, kBytes);

    for (auto _ : state)
    {
        const auto text = source.toBase64Encoding();
        juce::MemoryBlock back;
        back.fromBase64Encoding (text);
        benchmark::DoNotOptimize (back.getData());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBytes);
}

// Reading the stream form of a set of n distinct keys.
void BM_StreamForm_Read (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    SxPropertySet set;

    for (int i = 0; i < n; ++i)
        set.setString ("Name" + juce::String (i), "value " + juce::String (i * 7));

    juce::MemoryOutputStream out;
    set.writeToStream (out);

    for (auto _ : state)
    {
        // false means the stream reads out's memory without copying it, so out must outlive it.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        SxPropertySet back;
        back.readFromStream (in);
        benchmark::DoNotOptimize (back.getAllProperties().size());
    }

    // Counts keys, so a steady rate from 100 to 50000 keys means the time grows linearly.
    state.SetItemsProcessed ((int64_t) state.iterations() * n);
}

SxPropertySet layerLikeSet (int n)
{
    SxPropertySet set;

    // Dividing by 7 gives mostly fractions with long decimals, such as 10 / 7 = 1.428571.
    for (int i = 0; i < n; ++i)
        set.setFloat ("Setting" + juce::String (i), (float) i / 7.0f);

    return set;
}

// The document text of a set of 200 settings written and parsed again (our writer, the guarded
// parse), and the whole round trip through a set.
void BM_PlistText_WriteAndParse (benchmark::State& state)
{
    // The tree is built once here; only writing its text and parsing it are timed.
    const auto xml = layerLikeSet (200).createPlistXml();

    for (auto _ : state)
    {
        const auto text = createPlistDocumentText (*xml);
        auto back = parsePlistText (text);
        benchmark::DoNotOptimize (back.get());
    }

    // Must match the count given to layerLikeSet.
    state.SetItemsProcessed ((int64_t) state.iterations() * 200);
}

// The peer: the framework's own writer and parser on the same tree.
void BM_Peer_FrameworkXml_WriteAndParse (benchmark::State& state)
{
    const auto xml = layerLikeSet (200).createPlistXml();

    for (auto _ : state)
    {
        const auto text = xml->toString();
        auto back = juce::parseXML (text);
        benchmark::DoNotOptimize (back.get());
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * 200);
}

void BM_PlistText_SetRoundTrip (benchmark::State& state)
{
    const auto set = layerLikeSet (200);

    for (auto _ : state)
    {
        // Building the tree is inside the timing here, unlike in BM_PlistText_WriteAndParse.
        const auto text = createPlistDocumentText (*set.createPlistXml());
        SxPropertySet back;
        back.loadFromPlist (*parsePlistText (text));
        benchmark::DoNotOptimize (back.getAllProperties().size());
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * 200);
}
} // namespace

// Each pass handles 48 MB, so a minimum of two seconds allows more passes to average over.
BENCHMARK (BM_PackedImage_SaveAndLoad)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Peer_Zlib_And_FrameworkText)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_MemoryBlockText_EncodeDecode)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Peer_FrameworkBase64_EncodeDecode)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StreamForm_Read)->Arg (100)->Arg (1000)->Arg (10000)->Arg (50000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlistText_WriteAndParse)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Peer_FrameworkXml_WriteAndParse)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PlistText_SetRoundTrip)->Unit (benchmark::kMicrosecond);

TW_BENCHMARK_MAIN()
