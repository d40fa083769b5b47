// The settings file with many keys: loading and saving should grow linearly with the number of
// keys. The framework's own properties file is measured beside it where it finishes in time.
#include "bench/BenchMain.h"
#include "imagecore/datafiles/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
juce::File fileWithKeys (int count)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tw-bench-settings-" + juce::String (count) + ".plist");
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (int i = 0; i < count; ++i)
        s += "  <VALUE name=\"key" + std::to_string (i) + "\" val=\"" + std::to_string (i * 7) + "\"/>\n";
    s += "</PROPERTIES>\n";
    file.replaceWithData (s.data(), s.size());
    return file;
}

void BM_SettingsLoad (benchmark::State& state)
{
    const auto file = fileWithKeys ((int) state.range (0));
    for (auto _ : state)
    {
        SettingsFile settings (file, false);
        benchmark::DoNotOptimize (settings.getAllProperties().size());
    }
    state.SetComplexityN (state.range (0));
    file.deleteFile();
}
BENCHMARK (BM_SettingsLoad)->RangeMultiplier (10)->Range (1000, 100000)->Unit (benchmark::kMillisecond)->Complexity();

void BM_SettingsSave (benchmark::State& state)
{
    const auto file = fileWithKeys ((int) state.range (0));
    SettingsFile settings (file, false);
    for (auto _ : state)
    {
        settings.setNeedsToBeSaved (true);
        benchmark::DoNotOptimize (settings.save());
    }
    state.SetComplexityN (state.range (0));
    file.deleteFile();
}
BENCHMARK (BM_SettingsSave)->RangeMultiplier (10)->Range (1000, 100000)->Unit (benchmark::kMillisecond)->Complexity();

// The framework's reader, which looks every key up in a list while loading: up to 10,000 keys.
void BM_FrameworkPropertiesLoad (benchmark::State& state)
{
    const auto file = fileWithKeys ((int) state.range (0));
    for (auto _ : state)
    {
        juce::PropertiesFile props (file, {});
        benchmark::DoNotOptimize (props.getAllProperties().size());
    }
    state.SetComplexityN (state.range (0));
    file.deleteFile();
}
BENCHMARK (BM_FrameworkPropertiesLoad)
    ->RangeMultiplier (10)
    ->Range (1000, 10000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Complexity();
} // namespace
TW_BENCHMARK_MAIN()
