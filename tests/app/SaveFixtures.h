#pragma once
// A main component with two small looks for the saving, project and undo tests: no threads run
// previews (previews are off), file problems are recorded instead of shown, and the save chooser
// answers with a file the test picks.
#include "app/AppSettings.h"
#include "app/GenericAppComponentLayers.h"
#include "app/TarnishworksAppComponent.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/TestSupport.h"
#include <functional>
#include <memory>

namespace tw::test
{
// A look with one setting that tints its output; saved as "amount".
class TintLook : public Layer
{
public:
    TintLook (juce::String clsIn, juce::String typeIn)
        : cls (clsIn)
        , type (typeIn)
    {
    }
    juce::String getClassName() const override { return cls; }
    juce::String getTypeName() override { return type; }
    Layer* createInstance() override { return new TintLook (cls, type); }
    void saveState (SxPropertySet& set, const LayerSaveOptions&) override { set.setFloat ("amount", amount); }
    void loadState (SxPropertySet& set, const LayerSaveOptions&) override
    {
        amount = (float) set.getDoubleValue ("amount", 0.0);
        setDirty (true);
    }
    void randomize() override { amount = juce::Random::getSystemRandom().nextFloat(); }
    void render (RenderContext* context) override
    {
        if (whileRendering)
            whileRendering();
        Layer::render (context);
        if (auto* in = context != nullptr ? context->input : nullptr)
            if (outputImage != nullptr)
            {
                outputImage->copyFrom (*in);
                // Red follows the setting, so renders of different settings differ.
                for (int i = 0; i < in->width * in->height; ++i)
                    outputImage->pixels[i] =
                        (outputImage->pixels[i] & 0xffff00ffu) | ((juce::uint32) (amount * 255) << 8);
            }
    }
    float amount = 0.5f;
    juce::String cls, type;
    // Runs at the start of every render of any look of this kind, on the thread that renders.
    static inline std::function<void()> whileRendering;
};

class SaveTestComponent : public GenericAppComponentLayers
{
public:
    SaveTestComponent()
    {
        previewsDisabled = true;
        initialiseApp();
    }
    juce::String getAppName() const override { return "Tarnishworks"; }
    void registerEffects() override
    {
        addEffectToGroup (&worn);
        addEffectToGroup (&pop);
    }
    FloatBox getPreviewRect() override { return FloatBox (0.0f, 0.0f, 40.0f, 40.0f); }
    void reportFileProblem (const juce::String& title, const juce::String& message) override
    {
        problems.add (title + ": " + message);
    }
    int askToSaveChanges() override
    {
        ++questions;
        return answer;
    }
    void saveProject (int mode) override { saveProjectModes.push_back (mode); }
    juce::File chooseImageSaveFile() override
    {
        if (whileChoosing)
            whileChoosing();
        return batchMode ? GenericAppComponentLayers::chooseImageSaveFile() : chosen;
    }
    int askToSaveBeforeQuit() override
    {
        ++quitQuestions;
        return quitAnswer;
    }

    // A photo of w x h with a gradient and, when asked, a transparent left half.
    void openPhoto (int w, int h, bool transparentLeft = false, float dpi = 72.0f)
    {
        std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const juce::uint32 a = transparentLeft && x < w / 2 ? 0u : 255u;
                photo->setPixel (
                    a | ((juce::uint32) (x * 255 / w) << 8) | ((juce::uint32) (y * 255 / h) << 16) | (90u << 24), x, y);
            }
        finishOriginalCopy(); // the worker may still be copying the photo being replaced
        sourceImage = std::move (photo);
        imageDpiX = imageDpiY = dpi;
        startFreshProject (false);
        markDocumentKept(); // as opening a photo file does
    }

    TintLook worn { "GrungeWornTest", "Worn" }, pop { "PopArtGrungeTest", "Pop Grunge" };
    juce::StringArray problems;
    juce::File chosen;
    int answer = 2;     // "no": go on without saving
    int quitAnswer = 0; // cancel: the window stays
    int quitQuestions = 0;
    std::function<void()> whileChoosing; // runs while the save chooser is open
    int questions = 0;
    std::vector<int> saveProjectModes;
};

// Points the user folders at a temporary folder for the life of the object.
struct ScopedUserFolders
{
    ScopedUserFolders()
    {
        if (auto* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        setenv ("XDG_CONFIG_HOME", tmp.get().getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedUserFolders() { setenv ("XDG_CONFIG_HOME", previous.c_str(), 1); }
    TempFolder tmp;
    std::string previous;
};

// The product's main component with its seven looks, rendering nothing on its own, with a small
// preview: for round trips of the looks' settings through projects and presets. File problems are
// collected, questions about unsaved changes answered "no".
struct QuietProductApp : public TarnishworksAppComponent
{
    QuietProductApp()
    {
        previewsDisabled = true;
        initialiseApp();
    }
    FloatBox getPreviewRect() override { return FloatBox (0.0f, 0.0f, 24.0f, 24.0f); }
    void reportFileProblem (const juce::String& t, const juce::String& m) override { problems.add (t + ": " + m); }
    void rebuildPresets() override {}
    int askToSaveChanges() override { return 2; }
    juce::StringArray problems;
};
} // namespace tw::test
