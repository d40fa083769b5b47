/*
 * Connects the automated tester to a real application component: one class reads buttons, presets
 * and render state from the component, the other is such a component, with its own effects and
 * with save files named without a user. When the preset bar is absent, the preset calls return
 * empty lists or do nothing. Problems and saved files are collected in lists that a test can check
 * afterwards.
 */
#include "support/TesterApp.h"
#include "effects/GrungeLooks.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/CropController.h"
#include "panels/PresetImageList.h"
#include "panels/PresetManager.h"
#include "toolkit/SxTabs.h"

namespace tw::test
{
namespace
{
// Searches depth first and returns the first match in child order, or null. It compares the
// component name, not the text shown on the button, and does not test the root itself.
juce::Button* findButtonIn (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;
        if (auto* found = findButtonIn (*child, name))
            return found;
    }
    return nullptr;
}
} // namespace

bool AppTesterTarget::isRendering()
{
    return app.rendering || app.isPreviewRenderRunning();
}

juce::Button* AppTesterTarget::findTopBarButton (const juce::String& name)
{
    // The crop button may sit on the component itself when the interface made none.
    return findButtonIn (app, name);
}

juce::Component* AppTesterTarget::getCropPanel()
{
    return app.cropPanel;
}

std::vector<juce::Button*> AppTesterTarget::getPresetButtons()
{
    std::vector<juce::Button*> buttons;
    if (app.presetBar != nullptr && app.presetBar->presetStrip != nullptr)
        for (auto* b : app.presetBar->presetStrip->buttons)
            buttons.push_back (b);
    return buttons;
}

juce::Array<juce::File> AppTesterTarget::listEffectPresets()
{
    if (app.presetBar == nullptr || app.presetBar->presetStrip == nullptr)
        return {};
    return app.presetBar->presetStrip->listEffectPresets ({});
}

void AppTesterTarget::randomizeCurrentEffect()
{
    if (app.presetBar != nullptr && app.presetBar->owner != nullptr)
        app.presetBar->owner->randomizeCurrentEffect();
}

void AppTesterTarget::invokeCommand (juce::CommandID command)
{
    app.perform (juce::ApplicationCommandTarget::InvocationInfo (command));
}

//==============================================================================
TesterAppComponent::TesterAppComponent (const juce::File& folder)
    : saveFolder (folder)
{
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides and its members exist.
    initialiseApp();
    buildInterface();
    setSize (1200, 800);
}

TesterAppComponent::~TesterAppComponent()
{
    // The clean-up is done here because looks is destroyed after this body but before the base
    // class, so this is the last point where the prototypes and the base's parts are all alive.
    discardPreviewRender();
    if (layerManager != nullptr)
        if (auto* layer = layerManager->getFirstEffectLayer())
            layer->releaseUserInterface();
    if (effectPageSwitcher != nullptr)
        effectPageSwitcher->clearPages();
    releaseDocument();
}

void TesterAppComponent::registerEffects()
{
    for (auto* prototype : createGrungeLookPrototypes())
    {
        looks.emplace_back (prototype);
        // The size is read after the prototype was added, so the first two go into the group; the
        // others are only kept alive in looks.
        if (looks.size() <= 2)
            addEffectToGroup (prototype);
    }
}

void TesterAppComponent::reportFileProblem (const juce::String& title, const juce::String& message)
{
    problems.add (title + ": " + message);
}

juce::File TesterAppComponent::chooseImageSaveFile()
{
    // The number is taken before the entry is added, so the first file is saved-1.png and sits at
    // index 0.
    auto file = saveFolder.getChildFile ("saved-" + juce::String ((int) saved.size() + 1) + ".png");
    saved.push_back (
        { file, sourceImage != nullptr ? sourceImage->width : 0, sourceImage != nullptr ? sourceImage->height : 0 });
    return file;
}

} // namespace tw::test
