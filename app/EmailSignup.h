#pragma once
#include "platform/HttpsFetch.h"
#include <JuceHeader.h>
#include <functional>

// The newsletter sign-up's request: the typed address and a fixed message sent to the maker's
// newsletter endpoint over HTTPS on a worker thread, with the outcome shown to the user.

// True for text that can be an e-mail address: one "@" between a local part (at most 64
// characters) and a domain of dot-separated labels of letters, digits and hyphens with at least
// one dot; no spaces or control characters; 254 characters at most.
bool isPlausibleEmailAddress (const juce::String& address);

// "InApp Email Signup:" directly followed by the application's name.
juce::String newsletterSignupMessage();

// The request: a form POST to "/style/js/newsletterparams.php" on the maker's server with the
// fields "email" and "message", in that order.
class SubmitEmailThread : public juce::Thread
{
public:
    SubmitEmailThread (juce::String email, juce::String message);
    ~SubmitEmailThread() override;
    void run() override;

    juce::String email;
    juce::String message;
    // The request's outcome once run has returned.
    tw::platform::HttpsResult result;
    // Called on the worker as the last step of run.
    std::function<void()> whenDone;
};

enum class SignupOutcome
{
    sent,           // the server accepted the address
    invalidAddress, // nothing was sent
    failed          // the request failed (see the result)
};

// What the user is told (title, text) for an outcome.
juce::String signupOutcomeText (SignupOutcome outcome, const tw::platform::HttpsResult& result);

// Message thread. Checks the address and sends it on a worker; the outcome arrives on the message
// thread through told (default: an alert with signupOutcomeText). An invalid address is told at
// once and nothing is sent.
void submitNewsletterSignup (const juce::String& address,
                             std::function<void (SignupOutcome, const tw::platform::HttpsResult&)> told = {});

// Replaces the default telling (the alert) for calls without their own; an empty function
// restores the alert. For tests.
void setSignupOutcomeTeller (std::function<void (SignupOutcome, const tw::platform::HttpsResult&)> teller);

// Waits for sign-ups in flight and delivers their outcomes now (shutdown, tests).
void finishNewsletterSignups();
