#pragma once
#include "toolkit/SxBrushSizeSlider.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxNumberFields.h"
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class SxLabel;
class SxHorizontalCallOutBox;

// A labelled slider row whose value is also shown, and can be typed, in a number field at its
// right end. The bound model value follows every movement; the owner's listener hears only when a
// gesture ends (a drag released, a typed number committed). In percent mode (ranges up to 1) the
// field shows the value times 100.
class SxLabelSliderPro : public SxSlider, public EditableNumberCallback
{
public:
    SxLabelSliderPro (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                      bool unused);
    ~SxLabelSliderPro() override;

    // The only listener the row reports to (replaces an earlier one); the inner slider is not told.
    void addListener (juce::Slider::Listener* listener) override;
    virtual void setValue (double value, juce::NotificationType notification);
    virtual void setSliderRange (double minimum, double maximum, double interval);
    virtual void setRangeAndMode (double minimum, double maximum, bool percent);
    virtual void refreshNumber();

    // The field's text for a slider value.
    static juce::String numberText (double value, bool percent);

    void updateFromModel() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider* s) override;
    void numberEntered (juce::String text, int value) override;
    void numberFocusLost (juce::String text, int value) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    SxLabel* titleLabel = nullptr;
    EditableNumber* numberField = nullptr;
    bool percentMode = true;
    juce::Slider::Listener* changeListener = nullptr;
};

// The disc of the pro brush-size row (the brush preview with the row's name for it).
class SxBrushSizeComponent : public SxBrushPreviewBox
{
public:
    using SxBrushPreviewBox::SxBrushPreviewBox;
};

// A pro row for a brush size that shows the brush in a call-out while the value moves; the
// call-out closes one second (timer 1000, toolkit clock) after the last change.
class SxProBrushSizeSlider : public SxLabelSliderPro, public SxClockedTimers
{
public:
    SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                          bool unused);
    ~SxProBrushSizeSlider() override;

    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerId) override;

    SxBrushSizeComponent* brushPreview = nullptr;
    SxColorComponent* previewBackground = nullptr;
    SxHorizontalCallOutBox* callOut = nullptr;

private:
    void closePreview();
};
