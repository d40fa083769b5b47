#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include <JuceHeader.h>
#include <memory>

// The owner of a naming dialog: given the entered name (possibly empty) once the dialog has gone.
class SxNamingDialogCallback
{
public:
    virtual ~SxNamingDialogCallback() = default;
    virtual void nameEntered (juce::String name) = 0;
};

class SxNamingDialog;

// Carries the entered name to the owner on a later pass of the message loop: gives the image view
// the keyboard focus back, tells the owner, then deletes the dialog. Does nothing when the dialog
// has already gone (its window was torn down meanwhile).
class SxNameDialogPassMessage : public juce::CallbackMessage
{
public:
    SxNameDialogPassMessage (SxNamingDialog* dialog, const juce::String& text);
    void messageCallback() override;

    juce::Component::SafePointer<SxNamingDialog> dialog;
    juce::String text;
};

// The modal dialog that asks for a name: a 400 x 150 dialog panel that drops from the top edge of
// the application window with a prompt, a one-line field, and Cancel and Ok. Return acts as Ok,
// Escape as Cancel; clicks and keys are ignored while the dialog slides. Ok delivers the name
// through a posted message after the dialog has slid out; Cancel delivers nothing. The caller
// allocates it with new and keeps no pointer.
//
// The field takes letters of every script and every sign as typed or pasted, and never shortens
// a name: a name is what the user sees. Only control characters (a pasted tab or line break,
// which a one-line field cannot show) are left out. Whether a name can be used is the owner's
// decision, which tells the user why it refuses one (names longer than maxNameLength, names that
// cannot be file names).
class SxNamingDialog : public SxDialogPanelComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& prompt);
    ~SxNamingDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    SxNamingDialogCallback* callback = nullptr;
    EaseComponentAnimator animator;
    juce::TextEditor* nameBox = nullptr;
    SxRoundRectangleButton* doneButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

    // The longest name, in characters, that the owners accept.
    static constexpr int maxNameLength = 20;

private:
    std::unique_ptr<juce::TextEditor::InputFilter> nameFilter;
    bool finished = false;
};
