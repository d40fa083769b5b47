/*
 * Renders small previews of presets on a background thread and passes them to the preset bar on
 * the message thread. The constructor shrinks the working image and makes the layer instances; run
 * then goes through the presets in order, renders those that need it in a private layer stack,
 * stores each image in the shared results and posts a message. The message's callback empties the
 * results and hands the images to the bar.
 */
#include "app/PresetPreviewThread.h"
#include "app/GenericAppComponent.h"
#include "app/ProjectFile.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/PresetImageList.h"
#include "panels/PresetManager.h"
#include "platform/OwnFiles.h"

void PresetPreviewResults::add (const juce::File& preset, std::unique_ptr<SxImageRgbaBytes> image)
{
    const std::lock_guard<std::mutex> hold (lock);
    finished.emplace_back (preset, std::move (image));
}

std::vector<PresetPreviewResults::Entry> PresetPreviewResults::takeAll()
{
    const std::lock_guard<std::mutex> hold (lock);
    std::vector<Entry> taken;
    // The swap leaves finished empty, so each image is handed out once: with three waiting, the
    // first message takes all three and the later ones find an empty list.
    taken.swap (finished);
    return taken;
}

namespace
{
// What the private stack's layers may ask of an owner: the thumbnail source, nothing else.
class ThumbnailLayerCallback : public LayerCallback
{
public:
    explicit ThumbnailLayerCallback (SxImageRgbaBytes* image)
        : source (image)
    {
    }
    SxImageRgbaBytes* getPreviewImage() override { return source; }
    SxImageRgbaBytes* getSourceImage() override { return source; }
    void repaintDocument() override {}
    void pushUndoState() override {}
    void setActiveTool (SxTool*) override {}
    SxImageRgbaBytes* source;
};

// The settings of a preset in any of its forms; legacy lines when it holds no set.
SxPropertySet readSettings (const juce::File& preset, juce::StringArray& legacy)
{
    SxPropertySet set;
    // Only a regular file is opened: a pipe would hold this thread, and the quit that waits for it.
    const auto read = tw::platform::readRegularFile (preset, 256 * 1024 * 1024);
    // An unreadable file, like a VER2 or VER3 file whose decoding reports an error, gives an empty
    // set and no legacy lines; the layer is then rendered with the settings its new instance
    // already has.
    if (! read)
        return set;
    const auto& bytes = *read;
    if (bytes.getSize() >= 4 &&
        (std::memcmp (bytes.getData(), "VER3", 4) == 0 || std::memcmp (bytes.getData(), "VER2", 4) == 0))
    {
        auto contents = ProjectFile::decode (bytes);
        if (contents.error.isEmpty())
            set = contents.set;
        return set;
    }
    const auto text = bytes.toString();
    // Legacy lines are filled only when the text does not parse as a plist, so a caller gets
    // values from one form or the other.
    if (auto xml = parsePlistText (text))
        set.loadFromPlist (*xml);
    else if (text.isNotEmpty())
        legacy.addLines (text);
    return set;
}
} // namespace

RenderPresetImagePreviewsThread::RenderPresetImagePreviewsThread (GenericAppComponent* ownerComponent,
                                                                  const juce::Array<juce::File>& presetFiles,
                                                                  const juce::Array<juce::File>& renderedFiles,
                                                                  const SxImageRgbaBytes& working, Layer* prototype)
    : juce::Thread (juce::String())
    , owner (ownerComponent)
    , presets (presetFiles)
    , rendered (renderedFiles)
{
    source = makeThumbnailSource (working);
    // Relative to a longer side of 1024: a source 299 pixels on its longer side gives about 0.292.
    scale = (float) juce::jmax (source->width, source->height) / 1024.0f;
    if (prototype != nullptr)
    {
        // Fresh instances are made here, on the message thread, one per preset to render.
        std::vector<std::shared_ptr<Layer>> instances;
        // One instance per preset is enough, since run calls the renderer at most once for each;
        // skipped presets leave theirs unused.
        for (int i = 0; i < presets.size(); ++i)
            instances.emplace_back (prototype->createInstance());
        auto pool = std::make_shared<std::vector<std::shared_ptr<Layer>>> (std::move (instances));
        auto next = std::make_shared<size_t> (0);
        // Pool and counter are held by shared pointers, so a copy of this function continues with
        // the next instance instead of starting over.
        renderer = [pool, next] (const juce::File& preset, const SxImageRgbaBytes& thumbnailSource,
                                 float s) -> SxImageRgbaBytes*
        {
            if (*next >= pool->size())
                return nullptr;
            auto layer = (*pool)[(*next)++];
            if (layer == nullptr)
                return nullptr;
            // Every preset is rendered from this same image, so a layer that wrote into it would
            // change the previews that follow.
            auto* image = const_cast<SxImageRgbaBytes*> (&thumbnailSource);
            ThumbnailLayerCallback callback (image);
            LayerManager stack;
            auto* base = new StaticImageLayer();
            base->manager = &stack;
            base->image = image;
            stack.appendLayer (base);
            layer->owner = &callback;
            layer->manager = &stack;
            stack.appendLayer (layer.get());
            stack.selectLayer (layer.get(), true);
            juce::StringArray legacy;
            auto set = readSettings (preset, legacy);
            LayerStateOptions options;
            if (set.getAllProperties().size() > 0)
                layer->loadState (set, options);
            else if (! legacy.isEmpty())
                layer->loadLegacyValues (legacy);
            layer->setDirty (true);
            RenderContext context;
            context.scale = s;
            stack.setRenderContext (context);
            auto* result = stack.renderLayers (nullptr, false, true);
            // The pool owns the instance, while the stack and the callback are locals: the layer
            // leaves the stack and loses both pointers before they are destroyed.
            stack.detachLayer (layer.get());
            layer->manager = nullptr;
            layer->owner = nullptr;
            layer->releaseCachedImages();
            return result;
        };
    }
}

RenderPresetImagePreviewsThread::~RenderPresetImagePreviewsThread()
{
    // Never destroyed while running: asked to end, then waited for.
    signalThreadShouldExit();
    // No time limit: run uses this object's members until it returns, and a render under way is
    // finished first.
    waitForThreadToExit (-1);
}

bool RenderPresetImagePreviewsThread::isLayerPreset (const juce::File& preset)
{
    return preset.hasFileExtension (".prel") || preset.getParentDirectory().getFileName() == "Layer_Presets";
}

std::unique_ptr<SxImageRgbaBytes> RenderPresetImagePreviewsThread::makeThumbnailSource (const SxImageRgbaBytes& working)
{
    std::unique_ptr<SxImageRgbaBytes> copy (working.clone());
    copy->resizeToFill (FloatBox (0.0f, 0.0f, 299.0f, 299.0f), 1);
    return copy;
}

void RenderPresetImagePreviewsThread::run()
{
    for (const auto& preset : presets)
    {
        if (threadShouldExit())
            return;
        // With no prototype there is no renderer, so the loop passes over every preset.
        if (isLayerPreset (preset) || rendered.contains (preset) || renderer == nullptr)
            continue;
        // The renderer returns a raw pointer that the caller owns.
        std::unique_ptr<SxImageRgbaBytes> image (renderer (preset, *source, scale));
        // A stop request during a render drops that render: nothing is posted for it.
        if (threadShouldExit())
            return;
        if (image == nullptr)
            continue;
        // Stored before the message is posted, so that the callback finds it.
        results->add (preset, std::move (image));
        ++postedMessages;
        (new RenderPresetImagePreviewsCallbackMessage (results, owner))->post();
    }
}

void RenderPresetImagePreviewsCallbackMessage::messageCallback()
{
    auto* app = dynamic_cast<GenericAppComponent*> (owner.getComponent());
    if (app == nullptr || results == nullptr)
        return;
    // Taken before the bar is checked, so without a bar the images are dropped here.
    auto finished = results->takeAll();
    if (app->presetBar == nullptr)
        return;
    // The bar gets a borrowed pointer; the image is freed when this callback returns.
    for (auto& [file, image] : finished)
        app->presetBar->setRenderedImage (file.getFullPathName(), image.get());
    app->presetBar->repaint();
}
