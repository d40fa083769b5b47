// Listing a style folder of 40 presets and painting the strip: the strip lists the folder, reads
// each preset's picture (a sibling JPEG for half of them, the picture embedded in the preset file
// for the other half), lays out the thumbnails and is painted once, as the preset bar shows it.
// Run under `xvfb-run -a`.
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "panels/PresetImageList.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxServices.h"
#include <cstdlib>

namespace
{
class BenchHost : public SxPopupService
{
public:
    BenchHost() { main.setSize (1400, 800); }
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return &main; }
    juce::Component main;
    SxScopedServices services { SxServices { this } };
};

// 40 presets with 400 x 400 pictures, as the application saves them.
juce::File makeFolder()
{
    const auto folder =
        GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("EffectPresets/Classic");
    folder.deleteRecursively();
    folder.createDirectory();
    juce::Random random (7);
    for (int i = 0; i < 40; ++i)
    {
        juce::Image picture (juce::Image::RGB, 400, 400, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (random.nextInt()), 0, 0, juce::Colour (random.nextInt()),
                                                 400, 400, false));
        g.fillAll();
        juce::MemoryOutputStream jpeg;
        tw::JPEGImageFormat format;
        format.writeImageToStream (picture, jpeg);
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 2);
        juce::MemoryOutputStream preset;
        const char set[] = "\x01\x00\x00\x00"
                           "amount\0"
                           "0.5\0";
        preset.write ("VER3", 4);
        preset.writeInt (12 + (int) sizeof (set) - 1);
        preset.writeInt ((int) jpeg.getDataSize());
        preset.write (set, sizeof (set) - 1);
        if (i % 2 == 0)
            preset << jpeg.getMemoryBlock();
        else
            folder.getChildFile (name + ".jpg").replaceWithData (jpeg.getData(), jpeg.getDataSize());
        folder.getChildFile (name + ".pre").replaceWithData (preset.getData(), preset.getDataSize());
    }
    return folder;
}

void BM_ListFortyPresetsAndPaint (benchmark::State& state)
{
    BenchHost host;
    SxManualClock clock;
    const auto folder = makeFolder();
    PresetImageList strip ("Classic", 0);
    host.main.addAndMakeVisible (strip);
    strip.setBounds (0, 28, 1400, 113);
    for (auto _ : state)
    {
        strip.rebuild();
        auto picture = strip.createComponentSnapshot (strip.getLocalBounds());
        benchmark::DoNotOptimize (picture.getPixelAt (40, 40));
    }
    state.counters["presets"] = (double) strip.buttons.size();
    folder.getParentDirectory().deleteRecursively();
}
BENCHMARK (BM_ListFortyPresetsAndPaint)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const auto config =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-preset-strip");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    config.deleteRecursively();
    return 0;
}
