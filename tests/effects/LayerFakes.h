#pragma once
// Small layers, owners and application services for the layer and layer-stack tests.
#include "effects/EffectRegistry.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "effects/LayerManagerCallback.h"
#include "effects/StaticImageLayer.h"
#include "effects/EffectHost.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <memory>
#include <vector>

namespace layerfakes
{
// Pixel word helpers: alpha in the lowest byte, then red, green, blue.
inline juce::uint32 argb (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}
inline int redOf (juce::uint32 p)
{
    return (int) ((p >> 8) & 0xff);
}

// A small image whose pixels differ from each other, so that a wrong row or column shows.
inline std::unique_ptr<SxImageRgbaBytes> patternImage (int w, int h, int seed = 0)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (
                argb (255, (x * 13 + y * 7 + seed) & 0xff, (x * 3 + y * 29 + seed) & 0xff, (x + y + seed * 5) & 0xff),
                x, y);
    return image;
}

// An effect that adds `amount` to the red byte of every pixel (wrapping) and counts its
// renders. It records the context it rendered with.
class AddRedLayer : public Layer
{
public:
    juce::String getClassName() const override { return "TestAddRed"; }
    Layer* createInstance() override { return new AddRedLayer(); }
    juce::String getTypeName() override { return "Add Red"; }

    void render (RenderContext* context) override
    {
        Layer::render (context);
        ++renders;
        seenScale = context->scale;
        seenInput = context->input;
        seenFlag = context->renderFlag;
        const auto* in = context->input;
        for (int y = 0; y < in->height; ++y)
            for (int x = 0; x < in->width; ++x)
            {
                auto p = in->getPixel (x, y);
                const int red = (redOf (p) + amount) & 0xff;
                outputImage->setPixel ((p & ~0xff00u) | ((juce::uint32) red << 8), x, y);
            }
    }

    void saveState (SxPropertySet& set, const LayerSaveOptions& options) override
    {
        set.setInt ("amount", amount);
        Layer::saveState (set, options);
    }

    void loadState (SxPropertySet& set, const LayerSaveOptions& options) override
    {
        amount = set.getIntValue ("amount", 1);
        Layer::loadState (set, options);
    }

    int amount = 1;
    int renders = 0;
    float seenScale = 0.0f;
    bool seenFlag = false;
    const SxImageRgbaBytes* seenInput = nullptr;
};

// A subclass with its own class name: the registry must tell the two apart.
class AddRedTwiceLayer : public AddRedLayer
{
public:
    AddRedTwiceLayer() { amount = 2; }
    juce::String getClassName() const override { return "TestAddRedTwice"; }
    Layer* createInstance() override { return new AddRedTwiceLayer(); }
};

// Hands its input on unchanged. It still keeps an output buffer of its own (as a layer that
// is switched off but rendered before would), so the result of the stack is an image this
// layer does not own.
class PassThroughLayer : public Layer
{
public:
    juce::String getClassName() const override { return "TestPassThrough"; }
    Layer* createInstance() override { return new PassThroughLayer(); }

    SxImageRgbaBytes* getOutput (RenderContext* context) override
    {
        ensureOutputImage (context);
        dirty = false;
        return context->input;
    }
};

// A layer with a second pass that writes the input with red forced to `red`.
class SecondPassLayer : public AddRedLayer
{
public:
    juce::String getClassName() const override { return "TestSecondPass"; }
    Layer* createInstance() override { return new SecondPassLayer(); }
    bool hasSecondPass() override { return true; }

    SxImageRgbaBytes* renderSecondPass (RenderContext* context) override
    {
        ++secondPasses;
        ensureSecondPassImage (context);
        secondPassImage->copyFrom (*context->input);
        for (int y = 0; y < secondPassImage->height; ++y)
            for (int x = 0; x < secondPassImage->width; ++x)
                secondPassImage->setPixel ((secondPassImage->getPixel (x, y) & ~0xff00u) | ((juce::uint32) red << 8), x,
                                           y);
        return secondPassImage;
    }

    int red = 200;
    int secondPasses = 0;
};

// Meant as a sub-layer: registered only in the registry's sub-layer list.
class SubLayerOnly : public Layer
{
public:
    juce::String getClassName() const override { return "TestSubLayerOnly"; }
    Layer* createInstance() override { return new SubLayerOnly(); }
};

// Registers the prototypes once for the whole test program.
inline void registerFakePrototypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static AddRedLayer addRed;
    static AddRedTwiceLayer addRedTwice;
    static PassThroughLayer passThrough;
    static SecondPassLayer secondPass;
    static SubLayerOnly subLayerOnly;
    EffectRegistry::registerPrototype (&addRed);
    EffectRegistry::registerPrototype (&addRedTwice);
    EffectRegistry::registerPrototype (&passThrough);
    EffectRegistry::registerPrototype (&secondPass);
    EffectRegistry::registerSubLayerPrototype (&subLayerOnly);
}

class RecordingStackOwner : public LayerManagerCallback
{
public:
    struct Request
    {
        bool showActivity;
        bool hadArea;
        FloatBox area;
    };

    void requestPreviewRender (bool showActivity, const FloatBox* area) override
    {
        requests.push_back ({ showActivity, area != nullptr, area != nullptr ? *area : FloatBox() });
    }
    void layersChanged (bool, const FloatBox*) override {}
    float getPreviewScale() override { return scale; }
    void layerSelected (Layer* layer) override { selections.push_back (layer); }

    float scale = 0.5f;
    std::vector<Request> requests;
    std::vector<Layer*> selections;
};

class RecordingDocument : public LayerCallback
{
public:
    SxImageRgbaBytes* getPreviewImage() override { return nullptr; }
    SxImageRgbaBytes* getSourceImage() override { return nullptr; }
    void repaintDocument() override {}
    void pushUndoState() override { ++undoStates; }
    void setActiveTool (SxTool* tool) override { toolRequests.push_back (tool); }

    int undoStates = 0;
    std::vector<SxTool*> toolRequests;
};

// Application services with a settable layer limit and a record of area renders and tools.
class TestServices : public EffectHost
{
public:
    TestServices() { EffectHost::registerInstance (this); }
    ~TestServices() override { EffectHost::unregisterInstance (this); }

    int getMaximumLayerCount() const override { return maximumLayers; }
    void renderArea (FloatBox area, bool flag) override { areaRenders.push_back (area); }
    SxTool* getCurrentTool() const override { return currentTool; }
    void forgetTool (SxTool* tool) override
    {
        if (tool == currentTool)
            currentTool = nullptr;
        forgotten.push_back (tool);
    }

    int maximumLayers = 10;
    SxTool* currentTool = nullptr;
    std::vector<FloatBox> areaRenders;
    std::vector<SxTool*> forgotten;
};

// A stack of a base layer over `image` (not owned by the stack) and `effects` AddRed layers.
struct TestStack
{
    explicit TestStack (int effects, int w = 6, int h = 4)
        : image (patternImage (w, h))
    {
        registerFakePrototypes();
        stack.callback = &owner;
        base = new StaticImageLayer();
        base->image = image.get();
        stack.appendLayer (base);
        for (int i = 0; i < effects; ++i)
        {
            auto* layer = new AddRedLayer();
            layer->amount = i + 1;
            stack.appendLayer (layer);
            effectLayers.push_back (layer);
        }
    }

    std::unique_ptr<SxImageRgbaBytes> image;
    RecordingStackOwner owner;
    LayerManager stack;
    StaticImageLayer* base = nullptr;
    std::vector<AddRedLayer*> effectLayers;
};
} // namespace layerfakes
