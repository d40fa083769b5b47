#pragma once
#include "toolkit/SxComponent.h"
#include "toolkit/SxUserSettings.h"
#include <JuceHeader.h>

// A small "Settings" panel: the image quality (Low, Medium, High), "Rebuild Default Presets" and
// "Done". The choice is stored in the user settings as soon as it changes, and the application's
// next JPEG save uses it. The owner sizes it, calls buildInterface, shows it, and hears of its
// closing through owner; removing it is the owner's task.
class SxPreferenceController : public SxComponent, public SxControlChangedCallback, public juce::Button::Listener
{
public:
    SxPreferenceController();
    ~SxPreferenceController() override;

    virtual void buildInterface();
    // Stores the choice, saves the settings, then tells the owner (when set) with the sender.
    virtual void closePanel (juce::Component* sender);

    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // 0 "Low", 1 "Medium", 2 "High".
    int imageQuality = 2;
    juce::ImageButton* closeButton = nullptr;
    SxControlChangedCallback* owner = nullptr;
    SxComponent* qualityRow = nullptr;

    static constexpr const char* settingKey = sxImageQualityKey;

private:
    void storeChoice();
};
