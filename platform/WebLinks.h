#pragma once
#include <JuceHeader.h>
#include <functional>

// Web pages and mail links are handed to the desktop's default handler, and only these: an
// address from a server or a file must never make the desktop open a local file, run a
// program or reach another scheme's handler.
namespace tw::platform
{
// True for an "http://" or "https://" address with a host, or a "mailto:" address, made only of
// the printable ASCII characters an address may hold unescaped.
bool isAllowedWebLink (const juce::String& url);

// Opens an allowed link in the default browser or mail program (the desktop's opener, started
// without a shell); false (and nothing opened) for any other text.
bool openWebLink (const juce::String& url);

// What became of a link handed on: opened (as far as can be told at once), refused as not a web
// or mail address, or no browser or mail program could be started for it.
enum class WebLinkOutcome
{
    opened,
    notAllowed,
    noBrowser,
};

// openWebLink that says why nothing opened. The desktop's opener may start and fail only later
// (it finds no browser): then whenNoBrowser is called on the message thread.
WebLinkOutcome openWebLinkTellingWhy (const juce::String& url, std::function<void()> whenNoBrowser = {});

// Replaces what opens an allowed link (tests record instead of starting a browser); an empty
// function restores the desktop's handler.
void setWebLinkOpener (std::function<bool (const juce::URL&)> opener);
} // namespace tw::platform
