// The unattended run ("Tarnishworks -r in.jpg,out.jpg") on 12- and 24-megapixel JPEGs.
//
//   Program/<MP>   the built program as a child process, start to exit, with its peak resident
//                  memory (wait4) against the size of the full-size image (width x height x 4).
//                  The program picks a random look each run, so repetitions spread over the looks.
//   DecodeEncode/<MP>  decoding the same JPEG and writing the decoded picture as a JPEG: the
//                  yardstick for the run.
//   Stages/<MP>/<look>  the same steps in this process, timed one by one for each look: open
//                  (decode, orientation, working image, fresh project), random settings, the
//                  full-resolution render in its activity window, writing the JPEG; each
//                  repetition first times the yardstick (as DecodeEncode) and reports the steps'
//                  total over it as "ratio", so that the two meet the machine in the same state.
//
//   xvfb-run -a build/bench/bench_unattended_run [photo]   (needs a display for the program)
#include "app/AppSettings.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/TarnishworksAppComponent.h"
#include "bench/BenchSupport.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxTextureCache.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>

extern char** environ;

namespace
{
juce::String photoPath = benchsupport::samplePhotoPath;

juce::File workFolder()
{
    static const juce::File folder = []
    {
        auto f =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tw-bench-run", "");
        f.createDirectory();
        return f;
    }();
    return folder;
}

// The photograph stretched to w x h and written as a 300 dpi JPEG (made once per size).
juce::File inputJpeg (int megapixels)
{
    const int w = megapixels == 24 ? 6000 : 4000, h = megapixels == 24 ? 4000 : 3000;
    auto file = workFolder().getChildFile ("in" + juce::String (megapixels) + ".jpg");
    if (file.existsAsFile())
        return file;
    auto big = benchsupport::stretchedPhotograph (photoPath, w, h);
    // Grain, so that the encoder has a photograph's work to do.
    juce::Random r (7);
    for (int i = 0; i < w * h; ++i)
        big->pixels[i] ^= (juce::uint32) (r.nextInt (8)) << 8;
    auto framework = big->toJuceImage();
    framework.getProperties()->set ("resX", 300.0);
    framework.getProperties()->set ("resY", 300.0);
    ImageFileWriters::writeJpeg (file, framework);
    return file;
}

juce::File programFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("app")
        .getChildFile ("Tarnishworks");
}

void Program (benchmark::State& state)
{
    const int mp = (int) state.range (0);
    const auto input = inputJpeg (mp);
    const double imageBytes = (mp == 24 ? 6000.0 * 4000.0 : 4000.0 * 3000.0) * 4.0;
    if (! programFile().existsAsFile() || std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs the built program and a display (run under xvfb-run)");
        return;
    }
    const auto home = workFolder().getChildFile ("home");
    double peak = 0.0;
    for (auto _ : state)
    {
        home.deleteRecursively();
        home.createDirectory();
        const auto output = workFolder().getChildFile ("out.jpg");
        output.deleteFile();
        const std::string exe = programFile().getFullPathName().toStdString();
        const std::string arg = (input.getFullPathName() + "," + output.getFullPathName()).toStdString();
        const std::string envHome = "HOME=" + home.getFullPathName().toStdString();
        const std::string envConfig = "XDG_CONFIG_HOME=" + home.getChildFile ("config").getFullPathName().toStdString();
        std::vector<std::string> env { envHome, envConfig };
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_CONFIG_HOME=", 16) != 0)
                env.emplace_back (*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        char* argv[] = { const_cast<char*> (exe.c_str()), const_cast<char*> ("-r"), const_cast<char*> (arg.c_str()),
                         nullptr };

        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn (&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        {
            state.SkipWithError ("could not start the program");
            return;
        }
        int status = 0;
        rusage usage {};
        wait4 (pid, &status, 0, &usage);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0 || ! output.existsAsFile())
        {
            state.SkipWithError ("the run failed");
            return;
        }
        peak = juce::jmax (peak, (double) usage.ru_maxrss * 1024.0);
    }
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["peak_per_image"] = peak / imageBytes;
}

// The steps of the run in this process, with the look fixed.
struct Component : public TarnishworksAppComponent
{
    Component()
    {
        previewsDisabled = true;
        initialiseApp();
        // As in "-r", nothing is shown after the full render, so the preview is not rendered again.
        // Set after start-up, whose post-start work would otherwise run a whole batch.
        batchMode = true;
    }
    void reportFileProblem (const juce::String&, const juce::String& m) override { problem = m; }
    juce::String problem;
};

double msSince (std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t).count();
}

void Stages (benchmark::State& state)
{
    const int mp = (int) state.range (0);
    const int look = (int) state.range (1);
    const auto input = inputJpeg (mp);
    const auto home = workFolder().getChildFile ("stages-home");
    home.createDirectory();
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
    Component app;
    const auto output = workFolder().getChildFile ("stages.jpg");
    const auto plain = workFolder().getChildFile ("stages-plain.jpg");
    double open = 0, settings = 0, render = 0, write = 0, yardstick = 0, ratio = 0;
    for (auto _ : state)
    {
        // The yardstick right before the steps, so that both meet the machine in the same state.
        auto t = std::chrono::steady_clock::now();
        {
            auto decoded = tw::loadImageFrom (input);
            ImageFileWriters::writeJpeg (plain, decoded);
        }
        const double plainMs = msSince (t);
        yardstick += plainMs;

        const auto total = std::chrono::steady_clock::now();
        t = std::chrono::steady_clock::now();
        app.loadImage (input, false);
        open += msSince (t);

        t = std::chrono::steady_clock::now();
        app.selectEffect (look, false);
        // The settings are drawn from this thread's generator and the looks' grain from the
        // worker's: both fixed, so each look's checksum repeats.
        juce::Random::getSystemRandom().setSeed (look);
        seedGlobalRandom (look);
        setUnseededRandomStartForTesting (look);
        app.layerManager->randomizeAllLayers();
        app.layerManager->markAllDirty();
        settings += msSince (t);
        const auto lookName = app.layerManager->getFirstEffectLayer()->getTypeName();

        // A run decodes its look's textures afresh: none kept from the repetition before.
        SxTextureCache::clear();
        // As in the run, nothing reads the photo after the render: the look may render over it.
        app.layerManager->baseImageDisposable = true;
        t = std::chrono::steady_clock::now();
        std::unique_ptr<SxImageRgbaBytes> result (app.renderFullResolution (false));
        app.fullResolutionImage = nullptr;
        render += msSince (t);
        if (result == nullptr)
        {
            state.SkipWithError ("render failed");
            return;
        }
        // The render's checksum beside the look's name (a speed change must leave it as it was),
        // taken out of the run's time.
        t = std::chrono::steady_clock::now();
        state.SetLabel (
            (lookName + " " + juce::String::toHexString ((int) benchsupport::pixelChecksum (*result))).toStdString());
        const double checksumMs = msSince (t);

        t = std::chrono::steady_clock::now();
        auto properties = app.imageMetadata;
        properties.set ("resX", (double) app.imageDpiX);
        properties.set ("resY", (double) app.imageDpiY);
        ImageFileWriters::writeJpeg (output, *result, 0xffffffff, properties);
        write += msSince (t);
        const double totalMs = msSince (total) - checksumMs;
        ratio += totalMs / plainMs;
        state.SetIterationTime (totalMs / 1000.0);
    }
    const double n = (double) state.iterations();
    state.counters["yardstick_ms"] = yardstick / n;
    state.counters["ratio"] = ratio / n;
    state.counters["open_ms"] = open / n;
    state.counters["settings_ms"] = settings / n;
    state.counters["render_ms"] = render / n;
    state.counters["write_ms"] = write / n;
}
// What the run is measured against: decoding the same JPEG and encoding the decoded picture as the
// run writes it, nothing else.
void DecodeEncode (benchmark::State& state)
{
    const auto input = inputJpeg ((int) state.range (0));
    const auto output = workFolder().getChildFile ("plain.jpg");
    double decode = 0, encode = 0;
    for (auto _ : state)
    {
        const auto total = std::chrono::steady_clock::now();
        auto t = std::chrono::steady_clock::now();
        auto image = tw::loadImageFrom (input);
        decode += msSince (t);
        if (! image.isValid())
        {
            state.SkipWithError ("decode failed");
            return;
        }
        t = std::chrono::steady_clock::now();
        ImageFileWriters::writeJpeg (output, image);
        encode += msSince (t);
        state.SetIterationTime (msSince (total) / 1000.0);
    }
    const double n = (double) state.iterations();
    state.counters["decode_ms"] = decode / n;
    state.counters["encode_ms"] = encode / n;
}
} // namespace

BENCHMARK (DecodeEncode)->Arg (12)->Arg (24)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (Program)->Arg (12)->Arg (24)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (Stages)
    ->ArgsProduct ({ { 12, 24 }, { 0, 1, 2, 3, 4, 5, 6 } })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);

int main (int argc, char** argv)
{
    if (argc > 1 && juce::File::isAbsolutePath (argv[argc - 1]))
        photoPath = argv[--argc];
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    workFolder().deleteRecursively();
    return 0;
}
