#pragma once
#include "toolkit/SxSlideInDialog.h"
#include <JuceHeader.h>
#include <memory>

// The owner of a naming dialog: given the entered name (possibly empty) once the dialog has gone.
class SxNamingDialogCallback
{
public:
    virtual ~SxNamingDialogCallback() = default;
    virtual void nameEntered (juce::String name) = 0;
};

// Carries the entered name to the owner on a later pass of the message loop (after the image view
// has the keyboard focus back; the dialog is deleted after the owner was told).
class SxNameDialogPassMessage : public SxSlideInDialogPassMessage
{
public:
    using SxSlideInDialogPassMessage::SxSlideInDialogPassMessage;

protected:
    void deliver (SxSlideInDialog& dialog) override;
};

// The modal dialog that asks for a name: a 400 x 150 slide-in dialog with a prompt, a one-line
// field, and Cancel and Ok. Ok delivers the name to the callback after the dialog has slid out;
// Cancel delivers nothing.
//
// The field takes letters of every script and every sign as typed or pasted, and never shortens
// a name: a name is what the user sees. Only control characters (a pasted tab or line break,
// which a one-line field cannot show) are left out. Whether a name can be used is the owner's
// decision, which tells the user why it refuses one (names longer than maxNameLength, names that
// cannot be file names).
class SxNamingDialog : public SxSlideInDialog
{
public:
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& prompt);

    SxNamingDialogCallback* callback = nullptr;

    // The longest name, in characters, that the owners accept.
    static constexpr int maxNameLength = 20;

    // Under the buttons, shown once the field has left characters out of what was typed or
    // pasted: which ones, so that no character goes without a word. A child of the dialog.
    juce::Label* leftOutNote = nullptr;
    // Shows the note for these left-out characters (as the user is told them: "tab", ...).
    void showLeftOut (const juce::StringArray& characters);

protected:
    void postEnteredText (const juce::String& text) override;

private:
    class ControlCharacterFilter;
    std::unique_ptr<juce::TextEditor::InputFilter> nameFilter;
};
