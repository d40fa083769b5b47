// Converting a 24-megapixel buffer to a framework image and back, measured beside plain copies of
// the same bytes in the same run.
#include "bench/BenchMain.h"
#include "imagecore/pixels/ImageRGBAPixelData.h"
#include "imagecore/pixels/SxImage.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr size_t kBytes = (size_t) kWidth * kHeight * 4;

// A photograph-like buffer: opaque, with smoothly varying colours. With translucent set, alpha
// varies too, so every pixel takes the premultiplying path.
SxImageRgbaBytes& sourceImage (bool translucent)
{
    static std::unique_ptr<SxImageRgbaBytes> images[2];
    auto& image = images[translucent ? 1 : 0];
    if (image == nullptr)
    {
        image = std::make_unique<SxImageRgbaBytes> (kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
        {
            juce::uint32* row = image->getLinePointer (y);
            for (int x = 0; x < kWidth; ++x)
            {
                const juce::uint32 a = translucent ? (juce::uint32) ((x * 3 + y) & 255) : 255u;
                row[x] = a | ((juce::uint32) (x & 255) << 8) | ((juce::uint32) (y & 255) << 16) |
                         ((juce::uint32) ((x + y) & 255) << 24);
            }
        }
    }
    return *image;
}

void setBytes (benchmark::State& state)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBytes * 2);
}

// The peer: the same bytes copied there and back into buffers that already exist.
void BM_Memcpy_ThereAndBack (benchmark::State& state)
{
    const auto& src = sourceImage (false);
    std::unique_ptr<juce::uint8[]> there (new juce::uint8[kBytes]);
    std::unique_ptr<juce::uint8[]> back (new juce::uint8[kBytes]);
    std::memset (there.get(), 1, kBytes);
    std::memset (back.get(), 1, kBytes);
    for (auto _ : state)
    {
        std::memcpy (there.get(), src.pixels, kBytes);
        benchmark::ClobberMemory();
        std::memcpy (back.get(), there.get(), kBytes);
        benchmark::ClobberMemory();
    }
    setBytes (state);
}

// The peer with fresh destination buffers, as the conversions allocate theirs.
void BM_Memcpy_ThereAndBack_FreshBuffers (benchmark::State& state)
{
    const auto& src = sourceImage (false);
    for (auto _ : state)
    {
        auto* there = static_cast<juce::uint8*> (std::malloc (kBytes));
        std::memcpy (there, src.pixels, kBytes);
        benchmark::ClobberMemory();
        auto* back = static_cast<juce::uint8*> (std::malloc (kBytes));
        std::memcpy (back, there, kBytes);
        benchmark::ClobberMemory();
        std::free (there);
        std::free (back);
    }
    setBytes (state);
}

// toJuceImage (premultiplied snapshot) and the constructor from a framework image (unpremultiply).
void BM_Convert_ThereAndBack (benchmark::State& state)
{
    auto& src = sourceImage (state.range (0) != 0);
    for (auto _ : state)
    {
        juce::Image framework = src.toJuceImage();
        SxImageRgbaBytes back (framework);
        benchmark::DoNotOptimize (back.pixels);
        benchmark::ClobberMemory();
    }
    setBytes (state);
}

// The conversion loops alone, into buffers that already exist: the premultiplying pass of
// toJuceImage and the unpremultiplying pass of the constructor from a framework image.
void BM_ConvertLoops_ThereAndBack (benchmark::State& state)
{
    auto& src = sourceImage (state.range (0) != 0);
    std::unique_ptr<juce::uint32[]> there (new juce::uint32[kBytes / 4]);
    SxImageRgbaBytes back (kWidth, kHeight);
    std::memset (there.get(), 1, kBytes);
    std::memset (back.pixels, 1, kBytes);
    for (auto _ : state)
    {
        sxpixels::premultiplyToFramework (src.pixels, there.get(), kBytes / 4);
        benchmark::ClobberMemory();
        sxpixels::unpremultiplyFromFramework (there.get(), back.pixels, kBytes / 4);
        benchmark::ClobberMemory();
    }
    setBytes (state);
}

// The same passes through the public operations that work on existing memory: the in-place view
// (premultiplying a working copy's own pixels) and copyFromJuceImage into an existing buffer.
void BM_Convert_InPlaceAndCopyFrom (benchmark::State& state)
{
    auto& src = sourceImage (state.range (0) != 0);
    SxImageRgbaBytes work (kWidth, kHeight);
    SxImageRgbaBytes back (kWidth, kHeight);
    std::memset (back.pixels, 1, kBytes);
    for (auto _ : state)
    {
        state.PauseTiming();
        work.copyFrom (src);
        state.ResumeTiming();
        juce::Image view = work.convertToJuceImageInPlace();
        back.copyFromJuceImage (view, FloatBox());
        benchmark::DoNotOptimize (back.pixels);
        benchmark::ClobberMemory();
    }
    setBytes (state);
}
} // namespace

BENCHMARK (BM_Memcpy_ThereAndBack)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Memcpy_ThereAndBack_FreshBuffers)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Convert_ThereAndBack)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ConvertLoops_ThereAndBack)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Convert_InPlaceAndCopyFrom)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
