#pragma once
// The automated tester's target over a real main component, and a main component for driving it
// whole script passes in a test: the full interface, two of the product's looks with their factory
// presets, a small photo, the crop's modal loop returning at once and the save chooser answered
// with numbered files in a folder the test picks.
#include "app/GenericAppComponentLayers.h"
#include "effects/Layer.h"
#include "tools/addons/TestAutomatedAddon.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

namespace tw::test
{
// What the tester presses, found on the application component the way a user would find it.
class AppTesterTarget : public TestAutomatedAddonTarget
{
public:
    explicit AppTesterTarget (GenericAppComponent& component)
        : app (component)
    {
    }

    bool isRendering() override;
    juce::Button* findTopBarButton (const juce::String& name) override;
    juce::Component* getCropPanel() override;
    std::vector<juce::Button*> getPresetButtons() override;
    juce::Array<juce::File> listEffectPresets() override;
    void randomizeCurrentEffect() override;
    void undoLastChange() override { app.undoLastChange(); }
    void redoLastChange() override { app.redoLastChange(); }
    void invokeCommand (juce::CommandID command) override;
    LayerManager* getLayerManager() override { return app.layerManager; }

private:
    GenericAppComponent& app;
};

class TesterAppComponent : public GenericAppComponentLayers
{
public:
    explicit TesterAppComponent (const juce::File& saveFolder);
    ~TesterAppComponent() override;

    juce::String getAppName() const override { return "Tarnishworks"; }
    void registerEffects() override;
    FloatBox getPreviewRect() override { return FloatBox (0.0f, 0.0f, 200.0f, 200.0f); }
    void reportFileProblem (const juce::String& title, const juce::String& message) override;
    void showCropProblem (const juce::String& message) override { problems.add ("crop: " + message); }
    void showLoadFailure (const juce::File&, const juce::String& reason) override { problems.add ("load: " + reason); }
    int askToSaveChanges() override { return 2; }
    void runCropCallOutLoop (SxCallOutBox&) override { ++cropLoops; }
    // The next numbered file of the save folder; the photo's size at that moment is kept beside it.
    juce::File chooseImageSaveFile() override;

    juce::File saveFolder;
    struct Saved
    {
        juce::File file;
        int width, height;
    };
    std::vector<Saved> saved;
    juce::StringArray problems;
    int cropLoops = 0;

private:
    std::vector<std::unique_ptr<Layer>> looks;
};
} // namespace tw::test
