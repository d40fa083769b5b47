#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxPanels.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxScrollerLookAndFeel;

// A row of page dots, one highlighted. buildDots runs once the row has its size.
class SxCircleTabsComponent : public SxComponent
{
public:
    explicit SxCircleTabsComponent (int dotCount);

    // Ignored for an index outside the dots.
    virtual void setActiveDot (int index);
    virtual void buildDots();
    virtual void setDotCount (int count);

    int dotCount;
    juce::Component* dotHolder = nullptr;
    std::vector<juce::Component*> dots;
    int activeDot = -1;
};

// A menu button with a small badge in its lower right corner counting 1..9; hidden at 0.
class SxNotifyButton : public SxMainMenuButton
{
public:
    SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);

    virtual void setCount (int n);

    int count = 0;
    juce::ImageComponent* badge = nullptr;
    juce::Label* badgeLabel = nullptr;
};

class SxTextEditSimpleDialog;

// Receives the text of a slide-down text dialog when Ok is pressed.
class SxTextEditOwner
{
public:
    virtual ~SxTextEditOwner() = default;
    virtual void textEditDone (const juce::String& text, juce::Component* dialog) = 0;
};

// A 400 x 200 dialog that slides down from the top of the application window with a text box, Ok
// and Cancel. It owns itself: after its closing slide it ends its modal state and deletes itself.
// Clicks during its own animation are ignored (a double click acts once).
class SxTextEditSimpleDialog : public SxDialogPanelComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    SxTextEditSimpleDialog (const juce::String& name, SxTextEditOwner* owner, const juce::String& initialText,
                            const juce::Font& font, bool multiLine);
    ~SxTextEditSimpleDialog() override;

    void buttonClicked (juce::Button* b) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress& key) override;

    SxTextEditOwner* owner;
    EaseComponentAnimator animator;
    juce::TextEditor* editor = nullptr;
    SxRoundRectangleButton* okButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;

private:
    bool closing = false;
    std::unique_ptr<SxScrollerLookAndFeel> editorLook;
};

// A short message on a picture that fades in, stays about 1.5 s, fades out and deletes itself;
// a click removes it at once. Timers 1, 2, 3 run on the toolkit clock.
class SxAlertFadeMessage : public SxComponent, public SxClockedTimers, public SxControlChangedCallback
{
public:
    // Added to parent, or to the application component when parent is null.
    SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* owner, int fadeMs,
                        juce::Component* parent);
    ~SxAlertFadeMessage() override;

    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;
    void controlChanged (juce::Component*) override {}

    EaseComponentAnimator animator;
    int fadeMs;
    void* owner;
};
