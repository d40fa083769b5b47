// Opening the sliding panel of the grunge texture row: the row builds its grid of the pack's 95
// overlay thumbnails, the opener is clicked, the slide is run to its end and the panel is painted
// once. "Cold" decodes every thumbnail (the first panel of a session), "Warm" finds them in the
// named image cache (every later one). The decoding alone, one by one, is measured beside them.
#include "bench/BenchMain.h"
#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include "imagecore/resources/SxNamedImageCache.h"
#include "imagecore/resources/SxResourcePack.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxImageListRows.h"
#include "toolkit/SxServices.h"
#include <cstdlib>

namespace
{
const char* const overlayList = "Tarnishworks_Thumbnail_Overlays";

// The main component as the panel sees it: 1200 x 800 with the effect controls on the right.
class BenchHost : public SxPopupService
{
public:
    BenchHost()
    {
        main.setSize (1200, 800);
        controls.setComponentID ("effectControlComponent");
        main.addAndMakeVisible (controls);
        controls.setBounds (944, 33, 256, 700);
    }
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return &main; }
    juce::Component* getEffectControlPanel() override { return &controls; }

    juce::Component main, controls;
    SxScopedServices services { SxServices { this } };
};

void forgetThumbnails()
{
    for (const auto& name : SxResourcePack::getItemNames (overlayList, false))
    {
        SxNamedImageCache::removeImagesNamed (overlayList + name);
        SxNamedImageCache::removeImagesNamed (name);
    }
}

void openPanel (benchmark::State& state, bool cold)
{
    BenchHost host;
    SxManualClock clock;
    const int count = SxResourcePack::getItemCount (overlayList);
    if (count == 0)
    {
        state.SkipWithError ("no pack beside the benchmark");
        return;
    }
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            forgetThumbnails();
            state.ResumeTiming();
        }
        SxLabelImageListSlider row ("grungeStrengthImageSlider", nullptr, "Grunge Strength", overlayList, "Grunge",
                                    false, false, {}, true, true, false);
        host.controls.addAndMakeVisible (row);
        row.setBounds (0, 100, 256, 60);
        auto* list = row.imageList;
        list->clickOpener();
        clock.advance (GenericImageList::slideMs);
        list->animator.timerCallback();
        list->pollTimers();
        auto picture = list->panel->createComponentSnapshot (list->panel->getLocalBounds());
        benchmark::DoNotOptimize (picture.getPixelAt (10, 10));
        list->closePanel();
        clock.advance (GenericImageList::slideMs);
        list->animator.timerCallback();
        list->pollTimers();
    }
    state.counters["thumbnails"] = count;
}

// The decoding alone, one thumbnail after the other: what a cold opening adds to a warm one.
void BM_DecodeOverlayThumbnailsOneByOne (benchmark::State& state)
{
    const auto names = SxResourcePack::getItemNames (overlayList, false);
    if (names.empty())
    {
        state.SkipWithError ("no pack beside the benchmark");
        return;
    }
    for (auto _ : state)
        for (const auto& name : names)
            benchmark::DoNotOptimize (SxResourcePack::loadImage (overlayList, name).getWidth());
    state.counters["thumbnails"] = (double) names.size();
}

void BM_OpenOverlayPanelCold (benchmark::State& state)
{
    openPanel (state, true);
}
void BM_OpenOverlayPanelWarm (benchmark::State& state)
{
    openPanel (state, false);
}
BENCHMARK (BM_DecodeOverlayThumbnailsOneByOne)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenOverlayPanelCold)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenOverlayPanelWarm)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-image-list");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    config.deleteRecursively();
    return 0;
}
