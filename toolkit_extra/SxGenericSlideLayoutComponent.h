#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxLayoutController;
class SxScroller;
class SxThreeImageButton;
class SxCheckbox;
class SxGenericSlideLayoutComponent;

// The panel that slides in from the right edge of the application window; a modal pop-up while
// open. A dismissal closes it through its owner.
class SxGenericSlideLayoutComponentModalContainer : public SxComponent
{
public:
    explicit SxGenericSlideLayoutComponentModalContainer (SxGenericSlideLayoutComponent* owner);
    void dismiss() override;
    SxGenericSlideLayoutComponent* owner;
};

// A wide button that opens a panel of freely stacked controls sliding in from the right edge, with
// a title, "Close" and "Check to Auto-Close" (with it on, any button inside the panel closes it).
// The owner fills layout, places the button and calls buildInterface.
class SxGenericSlideLayoutComponent : public SxComponent,
                                      public juce::Button::Listener,
                                      public juce::MultiTimer,
                                      public SxControlChangedCallback
{
public:
    enum TimerIds
    {
        restOpenTimer = 100,
        parkTimer = 101,
        endModalTimer = 103
    };
    static constexpr int slideMs = 300;

    SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& buttonText);
    ~SxGenericSlideLayoutComponent() override;

    void buildInterface();
    void closePanel();
    bool isOpen() const noexcept { return open; }
    void togglePanel();

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void controlChanged (juce::Component* sender) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    SxLayoutController* layout = nullptr;
    bool fillsPanel = false;
    juce::String title { "null" };
    juce::String buttonText;
    SxScroller* scroller = nullptr;
    juce::Component* contentComponent = nullptr;
    // Held weakly: while open it is a child of the application component, which may delete it first.
    juce::Component::SafePointer<SxGenericSlideLayoutComponentModalContainer> panel;
    bool open = false;
    SxThreeImageButton* openButton = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    juce::Point<int> savedViewPosition;
    EaseComponentAnimator animator;

private:
    juce::Component* applicationComponent() const;
};
