#pragma once
#include "toolkit/SxSlideInDialog.h"
#include <JuceHeader.h>

class GenericAppComponent;

// Sends the typed address on a later pass of the message loop (submitNewsletterSignup: checked, on
// a worker, the outcome told to the user), after the image view has the keyboard focus back; the
// dialog is deleted after it.
class SxEmailDialogPassMessage : public SxSlideInDialogPassMessage
{
public:
    using SxSlideInDialogPassMessage::SxSlideInDialogPassMessage;

protected:
    void deliver (SxSlideInDialog& dialog) override;
};

// The newsletter sign-up: a 300 x 200 slide-in dialog with a read-only prompt, an address field,
// and Ok and Cancel. Ok sends the address after the dialog has slid out; Cancel sends nothing.
class SxEmailSignupDialog : public SxSlideInDialog
{
public:
    explicit SxEmailSignupDialog (GenericAppComponent* owner);

    GenericAppComponent* owner = nullptr;

    static constexpr const char* promptText = "Fill in email address to sign up for Brivane Newsletters and new "
                                              "product announcements. (You can opt-out at any time)";
    // What an address may contain as it is typed; 254 characters at most.
    static constexpr const char* addressCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                     ".!#$%&'*+/=?^_`{|}~-@";

protected:
    void postEnteredText (const juce::String& text) override;
};
