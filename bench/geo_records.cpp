// Reading saved records that came from outside: a Bezier curve of 5000, 10000 and 20000 points
// (its keys read in one pass, so the time grows with the points, not with their square), and
// fitting a speech bubble's text of 10 MB of words and of one 100 MB word (the bubble lays out at
// most maxBubbleTextCharacters characters, so neither takes longer than a bubble's own text). No
// peer does either.
//
//   build/bench/bench_geo_records
#include "bench/BenchMain.h"
#include "geometry/paths/SxBezierCurve.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "tools/placement/SxBubbleText.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <map>

namespace
{
const SxPropertySet& savedCurve (int points)
{
    static std::map<int, SxPropertySet> sets;
    auto& set = sets[points];
    if (set.getAllProperties().size() == 0)
    {
        SxBezierCurve curve;
        for (int j = 0; j < points; ++j)
        {
            SxBezierPoint p;
            p.mAnchor = SxPoint ((float) j, (float) (j % 251));
            p.mHandle1 = SxPoint ((float) j - 0.5f, (float) (j % 13));
            p.mHandle2 = SxPoint ((float) j + 0.5f, (float) (j % 17));
            curve.mPoints.push_back (p);
        }
        curve.saveToPropertySet (set, "curve");
    }
    return set;
}

void BM_LoadCurve (benchmark::State& state)
{
    const auto& set = savedCurve ((int) state.range (0));
    for (auto _ : state)
    {
        SxBezierCurve curve;
        curve.loadFromPropertySet (set, "curve");
        benchmark::DoNotOptimize (curve.mPoints.data());
    }
}

void BM_FitBubbleText (benchmark::State& state)
{
    juce::String text;
    if (state.range (0) == 0)
    {
        juce::MemoryOutputStream words;
        for (int i = 0; words.getDataSize() < (size_t) 10 << 20; ++i)
            words << "word" << (i % 1000) << " ";
        text = words.toString();
    }
    else
        text = juce::String::repeatedString ("w", 100 << 20);
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    for (auto _ : state)
    {
        SxBubbleTextLayout layout;
        benchmark::DoNotOptimize (fitBubbleFontHeight (text, font, { 0.0f, 0.0f, 300.0f, 180.0f }, &layout));
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    for (int points : { 5000, 10000, 20000 })
        benchmark::RegisterBenchmark ("loadBezierCurve", BM_LoadCurve)->Arg (points)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("fitBubbleText/10MB_of_words", BM_FitBubbleText)
        ->Arg (0)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (1);
    benchmark::RegisterBenchmark ("fitBubbleText/one_100MB_word", BM_FitBubbleText)
        ->Arg (1)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (1);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    return 0;
}
