#pragma once
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include <JuceHeader.h>

class SxHorizontalCallOutBox;

// A white disc on black as large as a brush of that many image pixels appears at the current zoom.
class SxBrushPreviewBox : public SxComponent
{
public:
    explicit SxBrushPreviewBox (int brushSize);

    virtual void setBrushSize (int size) { brushSize = size; }
    // The disc's diameter in screen pixels: size x zoom x 0.9 - 2.
    static float discDiameter (int brushSize, float zoom);
    void paint (juce::Graphics& g) override;

    int brushSize;
};

// A brush-size slider that shows a preview of the brush in a call-out beside itself while it
// changes; the call-out closes one second (timer 1000, toolkit clock) after the last change.
class SxBrushSizeSlider : public SxSlider, public SxClockedTimers
{
public:
    explicit SxBrushSizeSlider (const juce::String& name);
    ~SxBrushSizeSlider() override;

    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerId) override;

    SxHorizontalCallOutBox* callOut = nullptr;
    SxColorComponent* content = nullptr;
    SxBrushPreviewBox* preview = nullptr;

    static constexpr int closeAfterMs = 1000;

private:
    void closeCallOut();
};
