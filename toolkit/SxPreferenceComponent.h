#pragma once
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxColourChipSeam.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxCheckbox;

// The content of the application's preferences dialog: where a saved image goes by default, tool
// tips on or off, the colour behind the image, and rebuilding the default presets. Every change is
// written to the user settings at once and saved; the application reads the same keys. The owner
// names it, places it and removes it when its "Done" button reaches the application.
class SxPreferenceComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxControlChangedCallback,
                              public SxColorPickerCallback
{
public:
    SxPreferenceComponent();
    ~SxPreferenceComponent() override;

    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* sender) override;
    // The chip's row reports through controlChanged; nothing to do here.
    void colorChanged (juce::Component*, juce::uint32) override {}

    // The colour bound to the colour chip (packed); loaded from the settings at construction.
    juce::uint32 backgroundColour = 0;
    SxCheckbox* useImageLocationCheckbox = nullptr;
    SxCheckbox* useSaveLocationCheckbox = nullptr;
    SxCheckbox* showTooltipsCheckbox = nullptr;
    SxLabelColorPicker* backgroundColorChip = nullptr;
    juce::ImageButton* rebuildButton = nullptr;
    juce::Button* doneButton = nullptr;

    // The background colour stored in the settings (white with alpha 0 when none is stored).
    static juce::uint32 storedBackgroundColour();
};
