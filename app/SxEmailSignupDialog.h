#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxPanels.h"
#include <JuceHeader.h>

class GenericAppComponent;
class SxEmailSignupDialog;

// Carries the typed address on a later pass of the message loop: gives the image view the
// keyboard focus back, sends the sign-up (submitNewsletterSignup: checked, on a worker, the
// outcome told to the user), then deletes the dialog. Nothing when the dialog has gone meanwhile.
class SxEmailDialogPassMessage : public juce::CallbackMessage
{
public:
    SxEmailDialogPassMessage (SxEmailSignupDialog* dialog, const juce::String& text);
    void messageCallback() override;

    juce::Component::SafePointer<SxEmailSignupDialog> dialog;
    juce::String text;
};

// The newsletter sign-up: a 300 x 200 dialog panel that drops from the top edge of the
// application component with a read-only prompt, an address field, and Ok and Cancel. Return acts
// as Ok, Escape as Cancel; clicks and keys are ignored while it slides. Ok sends the address after
// the dialog has slid out; Cancel sends nothing. The caller allocates it with new and keeps no
// pointer.
class SxEmailSignupDialog : public SxDialogPanelComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    explicit SxEmailSignupDialog (GenericAppComponent* owner);
    ~SxEmailSignupDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    GenericAppComponent* owner = nullptr;
    EaseComponentAnimator animator;
    juce::TextEditor* nameBox = nullptr;
    juce::Button* doneButton = nullptr;
    juce::Button* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

    static constexpr const char* promptText = "Fill in email address to sign up for Brivane Newsletters and new "
                                              "product announcements. (You can opt-out at any time)";
    // What an address may contain as it is typed; 254 characters at most.
    static constexpr const char* addressCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                     ".!#$%&'*+/=?^_`{|}~-@";

private:
    bool finished = false;
};
