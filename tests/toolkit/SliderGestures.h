#pragma once
#include <JuceHeader.h>

namespace tw::test
{
// Counts a slider's value changes as its listeners hear them.
struct CountingListener : public juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++calls; }
    int calls = 0;
};

// A left-button event at x on a slider's middle line, for a gesture that began at downAt.
inline juce::MouseEvent mouseAt (juce::Component& c, float x, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f },
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, 1, dragged);
}
} // namespace tw::test
