#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxLabel;

// The one look-and-feel of every toolkit slider and of the colour picker's selector: a thin
// two-colour track and an image thumb. Created on the first call and kept for the life of the
// process; every slider refers to this one instance without owning it.
juce::LookAndFeel_V2* getSharedSliderLookAndFeel();

// A slider that edits one model variable in place: a float, or an on/off value. The variable is
// written only when the slider reports a change (with the toolkit's settings: once per gesture,
// on release, when the value moved), and re-read on request without telling anybody. Values of
// ranges narrower than 3 are shown as whole percentages.
class SxSliderBase : public juce::Slider
{
public:
    explicit SxSliderBase (const juce::String& name);
    ~SxSliderBase() override;

    // Binds a float; a bool bound before stays bound.
    void setValuePointer (float* pointer) noexcept { valuePointer = pointer; }
    // Binds a bool and unbinds any float.
    void setBoolPointer (bool* pointer) noexcept
    {
        valuePointer = nullptr;
        boolPointer = pointer;
    }
    float* getValuePointer() const noexcept { return valuePointer; }
    bool* getBoolPointer() const noexcept { return boolPointer; }

    // Shows the bound values (the float, then the bool) without notifying anybody and without
    // writing the model back; the shown value is limited to the range, the model keeps its own.
    void updateFromModel();

    void valueChanged() override;
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    virtual void setSliderEnabled (bool enabled);

    juce::LookAndFeel_V2* lookAndFeel; // the shared look-and-feel; not owned

private:
    bool isPercentRange() const { return getMaximum() - getMinimum() < 3.0; }

    float* valuePointer = nullptr;
    bool* boolPointer = nullptr;
};

// A toolkit slider row: one SxSliderBase child with the standard settings (0 to 1 in steps of
// 0.01, no text box, a value bubble while dragging shown in the pop-up parent, changes reported
// only on release, no mouse wheel). Its owner places it.
class SxSlider : public SxComponent, public juce::Slider::Listener
{
public:
    // Without a pop-up parent the bubble goes to the popup host's parent (the application).
    explicit SxSlider (const juce::String& name, juce::Component* popupParent = nullptr);
    ~SxSlider() override;

    void setValuePointer (float* pointer) { slider->setValuePointer (pointer); }
    // A null listener is ignored.
    virtual void addListener (juce::Slider::Listener* listener);
    virtual void setSliderEnabled (bool enabled) { slider->setSliderEnabled (enabled); }

    void updateFromModel() override { slider->updateFromModel(); }

    void sliderValueChanged (juce::Slider*) override {}

    SxSliderBase* slider; // a child; deleted with the other children
};

// A slider row with its text: a 44-pixel row with the slider under the text, or a compact 34-pixel
// row with the slider beside it.
class SxLabelSlider : public SxSlider
{
public:
    SxLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText, bool compact);
    ~SxLabelSlider() override;

    // Moves the text and the slider; the row keeps its height.
    void setCompact (bool compact);

    SxLabel* label;
    bool compact;

private:
    void placeSlider();
};

// The text box of toolkit sliders: wheel movements over it neither change the value nor reach
// the parent.
class SxSliderLabelComp : public juce::Label
{
public:
    SxSliderLabelComp();
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
};

class SxSliderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxSliderLookAndFeel();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    // The value bubble may go on any side.
    int getSliderPopupPlacement (juce::Slider&) override { return 15; }
};
