#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

// Rows of two or three sliders side by side, each bound to its own float of the model. The first
// slider is the row's own (bound with setValuePointer); the others are made by the row with the
// same settings: changes reach the model and the listeners once, when the mouse is released.

// Two sliders, each under its caption; 44 pixels high, the parent's width.
class SxLabelTwoSliders : public SxSlider
{
public:
    SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                       const juce::String& secondLabelText);
    ~SxLabelTwoSliders() override;

    void setSecondValuePointer (float* pointer) { secondSlider->setValuePointer (pointer); }
    // Adds the layer's slider listener to both sliders (null adds nothing).
    void addLayerAsListener (juce::Slider::Listener* layer);
    void setSliderEnabled (bool enabled) override;
    void updateFromModel() override;

    SxSliderBase* secondSlider;
    juce::Label* label;
    juce::Label* secondLabel;
};

// Three sliders in thirds of the row, each under its caption; 44 pixels high, the parent's width.
// The owner may listen to the sliders one by one (first is the row's own slider).
class SxLabelThreeSliders : public SxSlider
{
public:
    SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                         const juce::String& secondLabelText, const juce::String& thirdLabelText);
    ~SxLabelThreeSliders() override;

    void setSecondValuePointer (float* pointer) { secondSlider->setValuePointer (pointer); }
    void setThirdValuePointer (float* pointer) { thirdSlider->setValuePointer (pointer); }
    void addLayerAsListener (juce::Slider::Listener* layer);
    void setSliderEnabled (bool enabled) override;
    void updateFromModel() override;

    SxSliderBase* first() const { return slider; }
    SxSliderBase* second() const { return secondSlider; }
    SxSliderBase* third() const { return thirdSlider; }

    SxSliderBase* secondSlider;
    SxSliderBase* thirdSlider;
    juce::Label* label;
    juce::Label* secondLabel;
    juce::Label* thirdLabel;
};

// Red, green and blue filter strengths. With short captions each slider has "R", "G" or "B" at its
// left; otherwise "Red", "Green" or "Blue" centred above it. The owner sizes the row. The bubbles
// go into the application component whatever pop-up parent is given.
class SxRGBSlider : public SxSlider
{
public:
    // labelText is not shown: the captions are fixed.
    SxRGBSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                 bool shortCaptions);
    ~SxRGBSlider() override;

    void setRedValuePointer (float* pointer) { slider->setValuePointer (pointer); }
    void setGreenValuePointer (float* pointer) { greenSlider->setValuePointer (pointer); }
    void setBlueValuePointer (float* pointer) { blueSlider->setValuePointer (pointer); }
    void addLayerAsListener (juce::Slider::Listener* layer);
    // All three sliders: a disabled row must not leave two of its strengths movable.
    void setSliderEnabled (bool enabled) override;
    void updateFromModel() override;

    SxSliderBase* redSlider() const { return slider; }

    SxSliderBase* blueSlider;
    SxSliderBase* greenSlider;
};
