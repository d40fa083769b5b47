// Opening a 12-megapixel JPEG (4000 x 3000, stored sideways with Exif orientation 6) up to the
// first preview shown, whole and step by step: the general road's decode and Exif orientation (and
// the quarter turn alone), the straight upright decode that opening uses, working-image resampling
// and the render of the current look on the working image.
// OpenCV's decode, rotation and bilinear resize of the same file are measured in the same run
// (through /usr/bin/python3). DecodeUprightCameraFile: the same decode of the photograph as a
// camera writes it, without restart markers (ours carry them), which lets libjpeg decode on its
// fast road wherever the damage checks allow.
//
//   build/bench/bench_open_photo
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "app/GenericAppComponent.h"
#include "bench/BenchSupport.h"
#include "imagecore/codecs/PhotoFile.h"
#include "app/TarnishworksAppComponent.h"
#include "effects/GrungeLooks.h"
#include "effects/LayerManager.h"
#include "effects/LayerManagerCallback.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace
{
constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;
constexpr int repetitions = 10;
const FloatBox previewBox (0.0f, 0.0f, 1300.0f, 1300.0f);

juce::File workFolder()
{
    return benchsupport::scratchFolder ("tw-bench-open-photo");
}

juce::Image makePhotograph()
{
    auto photo = benchsupport::grainyPhotograph (photoWidth, photoHeight);
    auto* props = photo.getProperties();
    props->set ("markerCount", 1);
    props->set ("Marker0", 0xe1);
    props->set ("MarkerData0", benchsupport::exifOrientationBlock (6).toBase64Encoding());
    return photo;
}

juce::File photoFile()
{
    static const juce::File file = []
    {
        const auto f = workFolder().getChildFile ("sideways.jpg");
        f.deleteFile();
        juce::FileOutputStream out (f);
        tw::JPEGImageFormat().writeImageToStream (makePhotograph(), out);
        return f;
    }();
    return file;
}

// The upright photograph as a camera stores it: libjpeg's defaults at quality 92 (4:2:0, no
// restart markers), no Exif block.
juce::File cameraFile()
{
    static const juce::File file = []
    {
        const auto photo = benchsupport::grainyPhotograph (photoHeight, photoWidth);
        const juce::Image::BitmapData pixels (photo, juce::Image::BitmapData::readOnly);
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error (&err);
        jpeg_create_compress (&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&cinfo, &buffer, &size);
        cinfo.image_width = (JDIMENSION) photo.getWidth();
        cinfo.image_height = (JDIMENSION) photo.getHeight();
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults (&cinfo);
        jpeg_set_quality (&cinfo, 92, TRUE);
        jpeg_start_compress (&cinfo, TRUE);
        std::vector<JSAMPLE> row ((size_t) photo.getWidth() * 3);
        while (cinfo.next_scanline < cinfo.image_height)
        {
            for (int x = 0; x < photo.getWidth(); ++x)
            {
                const auto c = pixels.getPixelColour (x, (int) cinfo.next_scanline);
                row[(size_t) x * 3] = c.getRed();
                row[(size_t) x * 3 + 1] = c.getGreen();
                row[(size_t) x * 3 + 2] = c.getBlue();
            }
            JSAMPROW rows[1] = { row.data() };
            jpeg_write_scanlines (&cinfo, rows, 1);
        }
        jpeg_finish_compress (&cinfo);
        jpeg_destroy_compress (&cinfo);
        const auto f = workFolder().getChildFile ("camera.jpg");
        f.replaceWithData (buffer, size);
        std::free (buffer);
        return f;
    }();
    return file;
}

const benchsupport::PeerTimes& peerTimes()
{
    static const benchsupport::PeerTimes times =
        benchsupport::runPeer ({ "/usr/bin/python3", juce::String (TW_BENCH_PEERS) + "/opencv_open.py",
                                 photoFile().getFullPathName(), juce::String (repetitions) });
    return times;
}

void reportPeer (benchmark::State& state, const char* name)
{
    benchsupport::replayPeer (state, peerTimes(), name);
}

void BM_Decode (benchmark::State& state)
{
    const auto file = photoFile();
    for (auto _ : state)
    {
        auto photo = PhotoFile::decodePixels (file);
        if (! photo.ok() || photo.image->width != photoWidth)
            state.SkipWithError ("decode failed");
        benchmark::DoNotOptimize (photo.image.get());
    }
}

// What opening does: the colour JPEG decoded straight into the upright picture, Exif included.
void BM_DecodeUpright (benchmark::State& state)
{
    const auto file = photoFile();
    for (auto _ : state)
    {
        auto photo = PhotoFile::decode (file);
        if (! photo.ok() || photo.image->width != photoHeight)
            state.SkipWithError ("decode failed");
        benchmark::DoNotOptimize (photo.image.get());
    }
}

void BM_DecodeUprightCameraFile (benchmark::State& state)
{
    const auto file = cameraFile();
    for (auto _ : state)
    {
        auto photo = PhotoFile::decode (file);
        if (! photo.ok() || photo.image->width != photoHeight || photo.warning.isNotEmpty())
            state.SkipWithError ("decode failed");
        benchmark::DoNotOptimize (photo.image.get());
    }
}

void BM_Orientation (benchmark::State& state)
{
    const auto file = photoFile();
    auto stored = PhotoFile::decodePixels (file);
    for (auto _ : state)
    {
        state.PauseTiming();
        DecodedPhoto photo;
        photo.image.reset (stored.image->clone());
        photo.metadata = stored.metadata;
        state.ResumeTiming();
        PhotoFile::applyJpegExif (file, photo); // reads the Exif block and turns the pixels
        if (photo.image->width != photoHeight)
            state.SkipWithError ("not turned");
    }
}

// The quarter turn alone, the stored 4000 x 3000 pixels to a new upright image (its allocation
// included, as OpenCV's rotate allocates its own).
void BM_UprightTurn (benchmark::State& state)
{
    const auto stored = PhotoFile::decodePixels (photoFile());
    for (auto _ : state)
    {
        std::unique_ptr<SxImageRgbaBytes> upright (stored.image->createUpright (6));
        if (upright == nullptr || upright->width != photoHeight)
            state.SkipWithError ("not turned");
        benchmark::DoNotOptimize (upright->pixels);
    }
}

void BM_WorkingImage (benchmark::State& state)
{
    auto photo = PhotoFile::decode (photoFile());
    for (auto _ : state)
    {
        std::unique_ptr<SxImageRgbaBytes> working (PhotoFile::createWorkingImage (*photo.image, previewBox, false));
        if (working == nullptr || working->height != 1301)
            state.SkipWithError ("no working image");
    }
}

struct ScaleOwner : LayerManagerCallback
{
    float scale = 1.0f;
    void requestPreviewRender (bool, const FloatBox*) override {}
    void layersChanged (bool, const FloatBox*) override {}
    float getPreviewScale() override { return scale; }
};

// The render of the preview: the base layer on the working image and the product's first look.
void BM_RenderFirstPreview (benchmark::State& state)
{
    auto photo = PhotoFile::decode (photoFile());
    std::unique_ptr<SxImageRgbaBytes> working (PhotoFile::createWorkingImage (*photo.image, previewBox, false));
    ScaleOwner owner;
    owner.scale = (float) juce::jmax (working->width, working->height) / 1024.0f;
    LayerManager stack;
    stack.callback = &owner;
    auto* base = new StaticImageLayer();
    base->image = working.get();
    stack.appendLayer (base);
    auto prototypes = createGrungeLookPrototypes();
    stack.appendLayer (prototypes.front()); // the stack owns it from here
    for (size_t i = 1; i < prototypes.size(); ++i)
        delete prototypes[i];
    for (auto _ : state)
    {
        stack.markAllDirty();
        if (stack.renderLayers (nullptr, false, false) == nullptr)
            state.SkipWithError ("render failed");
    }
    state.SetLabel (stack.layers.back()->getClassName().toStdString());
}

// The whole road through the main component: decode, orientation, working image, fresh project
// and the first preview render collected into the image view (the copy of the opened photo is
// written on a worker meanwhile).
void BM_OpenToFirstPreview (benchmark::State& state)
{
    TarnishworksAppComponent app;
    app.setSize (1400, 900);
    app.initialiseApp();
    const auto file = photoFile();
    for (auto _ : state)
    {
        app.loadImage (file, false);
        app.finishPreviewRenderNow();
        if (app.previewRenderer.getShownPreview() == nullptr)
            state.SkipWithError ("no preview");
        // The previous photo's copy is written behind the preview; a person opens the next photo
        // long after it is done, so its end is not counted against the next opening.
        state.PauseTiming();
        app.finishOriginalCopy();
        state.ResumeTiming();
    }
}

void BM_OpenCV_Decode (benchmark::State& state)
{
    reportPeer (state, "decode");
}
void BM_OpenCV_Orientation (benchmark::State& state)
{
    reportPeer (state, "orient");
}
void BM_OpenCV_WorkingImage (benchmark::State& state)
{
    reportPeer (state, "resample");
}
void BM_OpenCV_DecodeOrientResample (benchmark::State& state)
{
    reportPeer (state, "total");
}
} // namespace

BENCHMARK (BM_Decode)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_OpenCV_Decode)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseManualTime();
BENCHMARK (BM_DecodeUpright)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_DecodeUprightCameraFile)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_Orientation)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_OpenCV_Orientation)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseManualTime();
BENCHMARK (BM_UprightTurn)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_WorkingImage)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_OpenCV_WorkingImage)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseManualTime();
BENCHMARK (BM_OpenCV_DecodeOrientResample)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseManualTime();
BENCHMARK (BM_RenderFirstPreview)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();
BENCHMARK (BM_OpenToFirstPreview)->Unit (benchmark::kMillisecond)->Iterations (repetitions)->UseRealTime();

int main (int argc, char** argv)
{
    sxConfigurePixelAllocator(); // as the application's main does
    // Settings and the swap file go to a private folder, never to the user's.
    const auto config = workFolder().getChildFile ("config");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::initialize (&argc, argv);
    benchsupport::runBenchmarks();
    benchmark::Shutdown();
    workFolder().deleteRecursively();
    return 0;
}
