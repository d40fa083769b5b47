#pragma once
#include <JuceHeader.h>
#include <vector>

class Layer;

// What the preset bar and its strip need of the application component besides the owner
// interface of the bar: whether a photo is loaded, the user settings, the save dialog and the
// looks of the current effect group. The frame implements it; tests give a stand-in. Modal
// pop-ups and the pop-up parent come through the toolkit's SxPopupService.
class PresetBarHost
{
public:
    virtual ~PresetBarHost() = default;

    // Whether the application has a working image (clicks on thumbnails, badges and stars do
    // nothing without one).
    virtual bool hasPreviewImage() = 0;
    // The user settings (null: the choices live for the run only); saved after each write.
    virtual juce::PropertySet* getPresetSettings() = 0;
    virtual void savePresetSettings() = 0;
    virtual void showSavePresetDialog() = 0;
    // The effect prototypes of the current effect group, in order (one style each).
    virtual std::vector<Layer*> getStylePrototypes() = 0;
    // The current effect layer of the stack (null without one).
    virtual Layer* getCurrentEffect() = 0;
    // The component the show arrow lives on (the application component); null: none is shown.
    virtual juce::Component* getArrowParent() = 0;
    virtual bool isLayerMode() { return false; }

    // Projects kept in the category bar's "Projects" folder (products with preset categories).
    virtual bool keepsProjectsInCategories() { return false; }
    virtual juce::String getProjectExtension() { return "kvp"; }
    virtual void writeProjectFile (const juce::File&) {}
    virtual void readProjectFile (const juce::File&) {}
    // The application's activity display over the image, shown modally while a project is
    // written or read.
    virtual void showBarActivity (const juce::String&) {}
    virtual void hideBarActivity() {}

    // The registered host (the application component, or a test's stand-in); null when none.
    static PresetBarHost* getInstance() noexcept { return instance; }
    static void registerInstance (PresetBarHost* host) noexcept { instance = host; }
    static void unregisterInstance (PresetBarHost* host) noexcept
    {
        if (instance == host)
            instance = nullptr;
    }

private:
    static inline PresetBarHost* instance = nullptr;
};
