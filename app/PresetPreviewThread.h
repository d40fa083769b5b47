#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class GenericAppComponent;
class Layer;
class SxImageRgbaBytes;

// The finished previews of one preview worker, handed from the worker to the message thread
// under a lock. Messages hold this (shared), never the worker, so a message delivered after its
// worker was deleted finds what was left and touches nothing else.
class PresetPreviewResults
{
public:
    using Entry = std::pair<juce::File, std::unique_ptr<SxImageRgbaBytes>>;
    void add (const juce::File& preset, std::unique_ptr<SxImageRgbaBytes> image);
    // Everything finished so far, in render order; the hand-over is empty afterwards.
    std::vector<Entry> takeAll();

private:
    std::mutex lock;
    std::vector<Entry> finished;
};

// Renders each effect preset of the strip on a 300 x 300 copy of the working image with a private
// layer stack, one at a time, and posts each result to the message thread, which hands it to the
// preset bar. It reads nothing of the application after it was made: the presets to render, the
// thumbnail source and the look's prototype are given to it. The product keeps it switched off
// (GenericAppComponent::rendersPresetPreviews); the frame keeps the mechanism.
class RenderPresetImagePreviewsThread : public juce::Thread
{
public:
    // Renders one preset on the thumbnail source at the scale; null when it cannot. Runs on the
    // worker. The default renders with a fresh instance of the prototype.
    using Renderer =
        std::function<SxImageRgbaBytes*(const juce::File& preset, const SxImageRgbaBytes& source, float scale)>;

    // presets: the strip's presets in its order; rendered: those that already have a picture
    // (skipped); working: the working image (copied here); prototype: the current look.
    RenderPresetImagePreviewsThread (GenericAppComponent* owner, const juce::Array<juce::File>& presets,
                                     const juce::Array<juce::File>& rendered, const SxImageRgbaBytes& working,
                                     Layer* prototype);
    ~RenderPresetImagePreviewsThread() override;

    void run() override;

    // A preset of layers (".prel", or in a folder named "Layer_Presets"): never rendered here.
    static bool isLayerPreset (const juce::File& preset);
    // The thumbnail source: the image scaled to cover 300 x 300, centred.
    static std::unique_ptr<SxImageRgbaBytes> makeThumbnailSource (const SxImageRgbaBytes& working);

    juce::Component::SafePointer<juce::Component> owner;
    std::shared_ptr<PresetPreviewResults> results = std::make_shared<PresetPreviewResults>();
    Renderer renderer;
    int postedMessages = 0;

private:
    juce::Array<juce::File> presets, rendered;
    std::unique_ptr<SxImageRgbaBytes> source;
    float scale = 1.0f;
};

// Delivers the finished previews to the preset bar on the message thread.
class RenderPresetImagePreviewsCallbackMessage : public juce::CallbackMessage
{
public:
    RenderPresetImagePreviewsCallbackMessage (std::shared_ptr<PresetPreviewResults> r,
                                              juce::Component::SafePointer<juce::Component> o)
        : results (std::move (r))
        , owner (o)
    {
    }
    void messageCallback() override;

    std::shared_ptr<PresetPreviewResults> results;
    juce::Component::SafePointer<juce::Component> owner;
};
