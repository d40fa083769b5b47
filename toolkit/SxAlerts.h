#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

// The toolkit's alerts: 600 x 200 panels that drop from the top edge of the application window
// (the popup host's parent), show an icon, a title and a message, and report the answer through
// SxControlChangedCallback. The caller allocates one with new and keeps no pointer; the alert is
// modal while it waits and deletes itself once it has answered (the three-button alert only on
// Cancel: the frame ends the application on the other two). Clicks while it slides are ignored.
//
// Timer ids (on the toolkit clock): 1 lands the alert (centred from then on, also when the window
// is resized), 2 reports, 3 deletes, 20 reports Quit.

// The message of the single-button alert: wrapped (never squeezed) into at most 8 lines of a
// plain 17-pixel font.
class SxAlertPaintComponent : public SxComponent
{
public:
    SxAlertPaintComponent() = default;
    void paint (juce::Graphics& g) override;
    // The glyphs paint draws, laid out in the component's bounds.
    void layOutMessage (juce::GlyphArrangement& glyphs) const;

    juce::String message;
};

// An alert with one button, "OK". The answer comes 300 ms after the click, with the alert as
// sender; the alert stays modal until then and deletes itself 600 ms after the click.
class SxAlertComponent : public SxComponent,
                         public juce::Button::Listener,
                         public SxClockedTimers,
                         public SxControlChangedCallback
{
public:
    SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                      SxControlChangedCallback* callback);
    ~SxAlertComponent() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void controlChanged (juce::Component*) override {}

    EaseComponentAnimator animator;
    SxControlChangedCallback* callback = nullptr;
    juce::ImageButton* doneButton = nullptr;

private:
    // The back-out slide stops as soon as it first reaches its place, before the 300 ms are over;
    // clicks count only once the alert has landed (timer 1).
    bool landed = false;
    bool answered = false;
};

// An alert with three buttons: Apply reports at once with its button as sender, Quit 300 ms later
// with its button, Cancel 300 ms later with the alert itself (which then deletes itself). The alert
// leaves the modal state at the click.
class SxPluginAlertComponent : public SxComponent,
                               public juce::Button::Listener,
                               public SxClockedTimers,
                               public SxControlChangedCallback
{
public:
    SxPluginAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                            SxControlChangedCallback* callback);
    ~SxPluginAlertComponent() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void controlChanged (juce::Component*) override {}

    EaseComponentAnimator animator;
    juce::ImageButton* applyButton = nullptr;
    juce::ImageButton* quitButton = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    SxControlChangedCallback* callback = nullptr;

private:
    // The back-out slide stops as soon as it first reaches its place, before the 300 ms are over;
    // clicks count only once the alert has landed (timer 1).
    bool landed = false;
    bool answered = false;
};
