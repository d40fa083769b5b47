#pragma once
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class SxOffsetControl;

// Slider rows with round controls or colour chips. A chip is bound to a packed colour of the model
// (bytes alpha, red, green, blue from the lowest) and shows light sky blue until the model is read;
// a picked colour is stored, the owner is told with the row as sender, and the row refreshes. A
// chip whose colour is not bound stores nothing and keeps what it shows on refresh. An offset pad
// is bound by its owner through the pad's own pointers; the row only refreshes it.

// A caption over a rotary knob; 37 pixels high, 5 narrower than the parent.
class SxLabelRoundSlider : public SxSlider
{
public:
    SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText);
    ~SxLabelRoundSlider() override;
};

// Caption, slider, an offset pad and one chip; 51 pixels high.
class SxLabelSliderColorPickerRoundSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxLabelSliderColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent,
                                         const juce::String& labelText, juce::uint32* colorPointer, bool chipFlag);
    ~SxLabelSliderColorPickerRoundSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    void setColorPickerCallback (SxColorPickerCallback* callback) { owner = callback; }
    void colorChanged (juce::Component* chip, juce::uint32 packed) override;
    void updateFromModel() override;

    SxOffsetControl* offsetPad;
    SxColorPicker* picker;
    juce::uint32* colorPointer;
    SxColorPickerCallback* owner = nullptr;
};

// Caption, slider, an offset pad and two chips; 51 pixels high. The chips are told apart by name:
// the first is "colorPicker", the second ends in "Color2".
class SxLabelSliderDualColorPickerRoundSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxLabelSliderDualColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent,
                                             const juce::String& labelText, juce::uint32* colorPointer,
                                             juce::uint32* secondColorPointer, bool chipFlag);
    ~SxLabelSliderDualColorPickerRoundSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    void setSecondColorPointer (juce::uint32* pointer) { secondColorPointer = pointer; }
    void setColorPickerCallback (SxColorPickerCallback* callback) { owner = callback; }
    // A chip named with "color2" (any case) stores the second colour, one with "color" the first,
    // any other nothing; the owner is told in every case.
    void colorChanged (juce::Component* chip, juce::uint32 packed) override;
    void updateFromModel() override;

    SxOffsetControl* offsetPad;
    SxColorPicker* picker;
    SxColorPicker* secondPicker;
    juce::uint32* colorPointer;
    juce::uint32* secondColorPointer;
    SxColorPickerCallback* owner = nullptr;
};

// Two captions, two sliders and one chip; 44 pixels high.
class SxColorChipDualSelectionSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                    const juce::String& labelText, const juce::String& secondLabelText,
                                    juce::uint32* colorPointer, bool chipFlag);
    ~SxColorChipDualSelectionSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    void setColorPickerCallback (SxColorPickerCallback* callback) { owner = callback; }
    void setSecondValuePointer (float* pointer) { secondSlider->setValuePointer (pointer); }
    void addLayerAsListener (juce::Slider::Listener* layer);
    void setSliderEnabled (bool enabled) override;
    void colorChanged (juce::Component* chip, juce::uint32 packed) override;
    void updateFromModel() override;

    SxColorPicker* picker;
    SxColorPickerCallback* owner = nullptr;
    juce::uint32* colorPointer;
    SxSliderBase* secondSlider;
    juce::Label* secondLabel;
};
