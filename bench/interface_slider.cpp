// A slider move on a look's page until the new preview is painted, through the main component:
// the row writes its setting, the look pushes an undo step and asks for a render, the render
// thread renders the stack on the 1301 x 975 working image, its completion puts the result into
// the image view, and the view paints it. Beside it, the look's render alone on the same image:
// the difference is what the interface adds to each move. Run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "app/GenericAppDocument.h"
#include "app/InterfaceFixtures.h"
#include "bench/BenchSupport.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxSlider.h"

#include <memory>
#include <vector>

namespace
{
const char* const looks[] = { "Grunge", "Pop Grunge", "Bleached", "Distressed", "Gritty", "Worn", "Worn Pop" };

struct Scene
{
    Scene()
    {
        auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-bench-interface");
        tmp.createDirectory();
        setenv ("XDG_CONFIG_HOME", tmp.getFullPathName().toRawUTF8(), 1);
        app = std::make_unique<tw::test::InterfaceTestComponent> (false);
        app->setSize (1600, 1000);
        app->placeEffectPanelInView();
        auto photo = benchsupport::stretchedPhotograph (benchsupport::samplePhotoPath, 1301, 975);
        app->sourceImage = std::move (photo);
        app->startFreshProject (false);
        app->finishPreviewRenderNow();
    }

    // The first slider row of the current page.
    SxSlider* firstSlider()
    {
        std::function<SxSlider*(juce::Component&)> find = [&] (juce::Component& c) -> SxSlider*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* row = dynamic_cast<SxSlider*> (child))
                    return row;
                if (auto* found = find (*child))
                    return found;
            }
            return nullptr;
        };
        auto* layer = app->layerManager->getFirstEffectLayer();
        return layer->getTabs().empty() ? nullptr : find (*layer->getTabs().front());
    }

    std::unique_ptr<tw::test::InterfaceTestComponent> app;
};

Scene& scene()
{
    static Scene s;
    return s;
}

void SliderToPainted (benchmark::State& state)
{
    auto& s = scene();
    s.app->selectEffect (s.app->lookIndex (looks[state.range (0)]), false);
    s.app->finishPreviewRenderNow();
    auto* row = s.firstSlider();
    auto* view = s.app->documentView;
    int step = 0;
    for (auto _ : state)
    {
        row->slider->setValue (0.2 + 0.01 * (double) (step++ % 50), juce::sendNotificationSync);
        s.app->finishPreviewRenderNow(); // the completion message, delivered at once
        auto painted = view->createComponentSnapshot (view->getLocalBounds());
        benchmark::DoNotOptimize (painted);
    }
    state.SetLabel (looks[state.range (0)]);
}

// The same move without the paint, and the paint alone: where the time of a move goes.
void SliderToCollected (benchmark::State& state)
{
    auto& s = scene();
    s.app->selectEffect (s.app->lookIndex (looks[state.range (0)]), false);
    s.app->finishPreviewRenderNow();
    auto* row = s.firstSlider();
    int step = 0;
    for (auto _ : state)
    {
        row->slider->setValue (0.2 + 0.01 * (double) (step++ % 50), juce::sendNotificationSync);
        s.app->finishPreviewRenderNow();
    }
    state.SetLabel (looks[state.range (0)]);
}

// A preview render of the look through the render thread, with no control involved.
void PreviewRenderThread (benchmark::State& state)
{
    auto& s = scene();
    s.app->selectEffect (s.app->lookIndex (looks[state.range (0)]), false);
    s.app->finishPreviewRenderNow();
    auto* layer = s.app->layerManager->getFirstEffectLayer();
    for (auto _ : state)
    {
        layer->invalidateAndRender (nullptr);
        s.app->finishPreviewRenderNow();
    }
    state.SetLabel (looks[state.range (0)]);
}

void ViewPaint (benchmark::State& state)
{
    auto& s = scene();
    auto* view = s.app->documentView;
    for (auto _ : state)
    {
        auto painted = view->createComponentSnapshot (view->getLocalBounds());
        benchmark::DoNotOptimize (painted);
    }
}

// The paint after the view was given a new picture (the same pixels again): what a finished
// render costs the view, its copy of the picture and the paint together.
void ViewNewPicture (benchmark::State& state)
{
    auto& s = scene();
    auto* view = s.app->documentView;
    for (auto _ : state)
    {
        view->setDocumentImage (view->image);
        auto painted = view->createComponentSnapshot (view->getLocalBounds());
        benchmark::DoNotOptimize (painted);
    }
}

void LookRenderAlone (benchmark::State& state)
{
    auto& s = scene();
    s.app->selectEffect (s.app->lookIndex (looks[state.range (0)]), false);
    s.app->finishPreviewRenderNow();
    auto* layer = s.app->layerManager->getFirstEffectLayer();
    for (auto _ : state)
    {
        s.app->layerManager->invalidateFrom (layer, false);
        benchmark::DoNotOptimize (s.app->layerManager->renderLayers (nullptr, false, false));
    }
    state.SetLabel (looks[state.range (0)]);
}
} // namespace

BENCHMARK (SliderToPainted)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);
BENCHMARK (SliderToCollected)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);
BENCHMARK (PreviewRenderThread)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);
BENCHMARK (ViewPaint)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);
BENCHMARK (ViewNewPicture)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);
BENCHMARK (LookRenderAlone)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (1.0);

namespace
{
void savePng (juce::Component& c, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

// The scene's pictures: the main component with each look's page, and at two sizes.
void takePictures (const juce::File& folder)
{
    auto& s = scene();
    folder.createDirectory();
    s.app->setSize (1280, 860);
    s.app->documentView->fitInWindow (false);
    for (int i = 0; i < 7; ++i)
    {
        s.app->selectEffect (s.app->lookIndex (looks[i]), true);
        s.app->finishPreviewRenderNow();
        savePng (*s.app, folder.getChildFile ("look-" + juce::String (i + 1) + "-" +
                                              juce::String (looks[i]).replaceCharacter (' ', '-') + ".png"));
    }
    for (auto size : { juce::Point<int> (1024, 660), juce::Point<int> (1700, 1000) })
    {
        s.app->setSize (size.x, size.y);
        s.app->documentView->fitInWindow (false);
        s.app->rerender();
        s.app->finishPreviewRenderNow();
        savePng (*s.app,
                 folder.getChildFile ("window-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png"));
    }
}
} // namespace

// --pictures FOLDER: also saves the scene's pictures there (before the benchmarks run).
int main (int argc, char** argv)
{
    sxConfigurePixelAllocator();
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<char*> args;
    juce::String pictures;
    for (int i = 0; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--pictures" && i + 1 < argc)
            pictures = argv[++i];
        else
            args.push_back (argv[i]);
    }
    int count = (int) args.size();
    if (pictures.isNotEmpty())
        takePictures (juce::File (pictures));
    benchsupport::initialize (&count, args.data());
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    scene().app.reset();
    return 0;
}
