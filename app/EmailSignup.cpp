/*
 * Checks an address, posts it from a worker thread and hands the outcome back on the message
 * thread. submitNewsletterSignup puts each accepted request in a list under a serial number, and
 * the worker's last act posts that number to the message thread. There collectSignup takes the
 * entry out, joins the worker and calls the stored callback. The list has no lock, so it must be
 * touched on the message thread only.
 */
#include "app/EmailSignup.h"
#include "imagecore/base/GenericAppServices.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using Told = std::function<void (SignupOutcome, const tw::platform::HttpsResult&)>;

struct Signup
{
    int serial = 0;
    std::unique_ptr<SubmitEmailThread> thread;
    Told told;
};

std::vector<Signup>& signups()
{
    static std::vector<Signup> list;
    return list;
}

void showOutcome (SignupOutcome outcome, const tw::platform::HttpsResult& result)
{
    juce::AlertWindow::showMessageBoxAsync (outcome == SignupOutcome::sent ? juce::MessageBoxIconType::InfoIcon
                                                                           : juce::MessageBoxIconType::WarningIcon,
                                            "Newsletter", signupOutcomeText (outcome, result));
}

Told& tellerOverride()
{
    static Told teller;
    return teller;
}

// The entry may already be gone: finishNewsletterSignups can collect it while the worker's message
// is still queued. The late message then finds no such serial and does nothing, so an outcome is
// told once.
void collectSignup (int serial)
{
    auto& list = signups();
    auto it = std::find_if (list.begin(), list.end(), [serial] (const Signup& s) { return s.serial == serial; });
    if (it == list.end())
        return;
    // Moved out and erased before the callback runs, because the callback may start another
    // sign-up and so change the list.
    auto signup = std::move (*it);
    list.erase (it);
    signup.thread->stopThread (-1); // it is ending: this message is its last act
    const auto& result = signup.thread->result;
    signup.told (result.succeeded() ? SignupOutcome::sent : SignupOutcome::failed, result);
}

bool isLabelCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
} // namespace

bool isPlausibleEmailAddress (const juce::String& address)
{
    if (address.isEmpty() || address.length() > 254)
        return false;
    for (auto c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;
    const int at = address.indexOfChar ('@');
    // The index of the "@" is also the length of the local part. "a@b@c" fails because the first
    // "@" is at 1 and the last at 3.
    if (at <= 0 || at > 64 || address.lastIndexOfChar ('@') != at)
        return false;
    const auto local = address.substring (0, at);
    if (local.startsWithChar ('.') || local.endsWithChar ('.') || local.contains (".."))
        return false;
    juce::StringArray labels;
    // Empty tokens are kept, so "b..c" gives "b", "" and "c", and the loop below refuses the empty
    // label.
    labels.addTokens (address.substring (at + 1), ".", {});
    if (labels.size() < 2)
        return false;
    for (const auto& label : labels)
    {
        if (label.isEmpty() || label.length() > 63 || label.startsWithChar ('-') || label.endsWithChar ('-'))
            return false;
        for (auto c : label)
            if (! isLabelCharacter (c))
                return false;
    }
    return true;
}

juce::String newsletterSignupMessage()
{
    return "InApp Email Signup:" + GenericAppServices::getInstance().getAppName();
}

SubmitEmailThread::SubmitEmailThread (juce::String e, juce::String m)
    : juce::Thread ("SubmitEmailThread")
    , email (std::move (e))
    , message (std::move (m))
{
}

SubmitEmailThread::~SubmitEmailThread()
{
    // run uses the members, so destruction waits without a time limit until it has ended.
    stopThread (-1);
}

void SubmitEmailThread::run()
{
    tw::platform::HttpsRequest request;
    request.url = tw::platform::makerUrl ("/style/js/newsletterparams.php");
    request.post = true;
    request.formFields = { { "email", email }, { "message", message } };
    request.maxResponseBytes = 64 * 1024;
    result = tw::platform::fetchNow (request, [this] { return threadShouldExit(); });
    if (whenDone)
        whenDone();
}

juce::String signupOutcomeText (SignupOutcome outcome, const tw::platform::HttpsResult& result)
{
    switch (outcome)
    {
    case SignupOutcome::sent:
        return "Thank you for signing up.";
    case SignupOutcome::invalidAddress:
        return "This is not a valid e-mail address, so nothing was sent. Please try again.";
    case SignupOutcome::failed:
        return "Your address could not be sent: " + tw::platform::describe (result.status) + ".";
    }
    return {};
}

void submitNewsletterSignup (const juce::String& address, Told told)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Chosen at submission: replacing the teller later does not affect sign-ups already in flight.
    if (! told)
        told = tellerOverride() ? tellerOverride() : Told (showOutcome);
    const auto trimmed = address.trim();
    if (! isPlausibleEmailAddress (trimmed))
    {
        told (SignupOutcome::invalidAddress, tw::platform::HttpsResult {});
        return;
    }
    static int nextSerial = 0;
    const int serial = ++nextSerial;
    auto thread = std::make_unique<SubmitEmailThread> (trimmed, newsletterSignupMessage());
    // Captures the serial rather than a pointer, since the entry may be gone when the message
    // arrives.
    thread->whenDone = [serial] { juce::MessageManager::callAsync ([serial] { collectSignup (serial); }); };
    auto* worker = thread.get();
    // Listed before the start, so that collectSignup can find it.
    signups().push_back ({ serial, std::move (thread), std::move (told) });
    // A thread that did not start never posts its message, so the entry is collected here.
    if (! worker->startThread())
        collectSignup (serial);
}

void setSignupOutcomeTeller (Told teller)
{
    tellerOverride() = std::move (teller);
}

void finishNewsletterSignups()
{
    // The front is read afresh each time, so sign-ups added by a callback are finished too.
    while (! signups().empty())
        collectSignup (signups().front().serial);
}
