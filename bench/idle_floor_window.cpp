// The framework's floor for an idle window: a plain window holding one label and nothing else of
// ours. bench/idle_beside_floor.sh runs it beside the application to tell the framework's own
// cost of an idle window (its peers' refresh timers) from ours.
#include <JuceHeader.h>

namespace
{
class FloorWindow : public juce::DocumentWindow
{
public:
    FloorWindow()
        : juce::DocumentWindow ("idle floor", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        label.setText ("idle", juce::dontSendNotification);
        label.setSize (1024, 635);
        setContentNonOwned (&label, true);
        setUsingNativeTitleBar (true);
        setVisible (true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }

private:
    juce::Label label;
};

class FloorApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "idle floor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override { window = std::make_unique<FloorWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<FloorWindow> window;
};
} // namespace

START_JUCE_APPLICATION (FloorApplication)
