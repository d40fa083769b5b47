// Listing a style folder of 40 presets and painting the strip: the strip lists the folder, reads
// each preset's picture (a sibling JPEG for half of them, the picture embedded in the preset file
// for the other half), lays out the thumbnails and is painted once, as the preset bar shows it.
//   first_listing_in_process   the process's first listing, as the application makes it: the
//                              pictures' read-ahead started just before (PresetImageList::
//                              preloadStylePictures), everything else cold; measured once
//   listing_pictures_decoded   no picture held: each listing reads and decodes all 40
//   listing_pictures_held      the pictures held from an earlier listing (the folder unchanged)
// Run under `xvfb-run -a`.
#include "bench/BenchMain.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "panels/PresetImageList.h"
#include "panels/PresetPictureCache.h"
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

// The strip of the bar, in its place.
struct Scene
{
    Scene()
    {
        host.main.addAndMakeVisible (strip);
        strip.setBounds (0, 28, 1400, 113);
    }
    // Lists and paints the strip as the bar shows it.
    void listAndPaint()
    {
        strip.rebuild();
        auto picture = strip.createComponentSnapshot (strip.getLocalBounds());
        benchmark::DoNotOptimize (picture.getPixelAt (40, 40));
    }
    BenchHost host;
    SxManualClock clock;
    PresetImageList strip { "Classic", 0 };
};

double firstListingMs = 0.0;

void BM_FirstListing (benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime (firstListingMs / 1000.0);
    state.counters["ms"] = firstListingMs;
}

// decoded: every picture read and decoded by each listing; otherwise held from the one before.
void BM_Listing (benchmark::State& state, bool decoded)
{
    Scene scene;
    scene.listAndPaint(); // warm-up: the strip's own first listing is not what this measures
    for (auto _ : state)
    {
        if (decoded)
        {
            state.PauseTiming();
            PresetPictureCache::clear();
            state.ResumeTiming();
        }
        scene.listAndPaint();
    }
    state.counters["presets"] = (double) scene.strip.buttons.size();
}
} // namespace

int main (int argc, char** argv)
{
    const auto config =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-preset-strip");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    const auto folder = makeFolder();
    // Presets as a user has them: written at some earlier time, so every picture read counts as
    // settled and stays held.
    juce::Thread::sleep (PresetPictureCache::kSettleMs + 100);
    // The application's window has brought the desktop up (the display connection and its
    // screens) before its strip lists: that start is not the listing's to pay here.
    benchmark::DoNotOptimize (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        PresetImageList::preloadStylePictures ("Classic");
        Scene scene;
        scene.listAndPaint();
        firstListingMs = juce::Time::getMillisecondCounterHiRes() - t0;
    }
    benchmark::RegisterBenchmark ("first_listing_in_process", BM_FirstListing)
        ->Unit (benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations (1);
    benchmark::RegisterBenchmark ("listing_pictures_decoded", BM_Listing, true)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("listing_pictures_held", BM_Listing, false)->Unit (benchmark::kMillisecond);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    folder.getParentDirectory().deleteRecursively();
    config.deleteRecursively();
    return 0;
}
