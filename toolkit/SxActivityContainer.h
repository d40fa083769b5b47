#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

// A spinner: a 16-spoke image turned about the component's centre by one spoke (22.5 degrees)
// every 50 ms through the component transform, or a still 16-spoke image instead.
class ActivityIndicator : public juce::Component, public juce::Timer
{
public:
    ActivityIndicator();
    ~ActivityIndicator() override;

    // Back to angle 0 on the next tick, then one step per 50 ms.
    void start();
    // Keeps the angle of the last tick.
    void stop();
    // While still, ticks change nothing and the still image is painted; no repaint here.
    void setStill (bool shouldBeStill) { still = shouldBeStill; }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    int getStep() const noexcept { return step; }
    bool isStill() const noexcept { return still; }

    // The two 130 x 130 artworks: spokes fading counter-clockwise from 12 o'clock, and spokes of
    // uneven brightness.
    static juce::Image drawSpinnerImage();
    static juce::Image drawStillImage();

private:
    juce::Image spinnerImage;
    juce::Image stillImage;
    int step = 0;
    bool still = false;
};

// The small dark box that says the application is busy: background image, one-line title and a
// spinner. Its owner adds it to a parent, centres it, sets the title, starts or stops the spinner
// and deletes it.
class SxActivityContainer : public SxComponent
{
public:
    SxActivityContainer();
    ~SxActivityContainer() override;

    void setTitle (const juce::String& text);
    void startActivity();
    void stopActivity();
    void setIndicatorStill (bool still);
    void hideIndicator();
    void showIndicator();

    juce::Label* titleLabel = nullptr;      // owned as a child
    ActivityIndicator* indicator = nullptr; // owned as a child

    // The compiled-in background "activity-window2" (472 x 338), kept in the framework's image cache.
    static juce::Image getBackgroundImage();

private:
    JUCE_DECLARE_NON_COPYABLE (SxActivityContainer)
};
