#include "platform/WebLinks.h"
#include "platform/DesktopOpener.h"

namespace tw::platform
{
namespace
{
std::function<bool (const juce::URL&)>& opener()
{
    static std::function<bool (const juce::URL&)> function;
    return function;
}
} // namespace

bool isAllowedWebLink (const juce::String& url)
{
    // Only characters an address may hold: no white space, no control or non-ASCII characters and
    // none of the ones an address must always escape (quotes, angle brackets, back quote...).
    for (auto c : url)
        if (c <= 0x20 || c >= 0x7f || juce::String ("\"<>\\^`{|}").containsChar (c))
            return false;
    if (url.startsWithIgnoreCase ("mailto:"))
        return url.length() > 7;
    for (const char* scheme : { "http://", "https://" })
    {
        if (url.startsWithIgnoreCase (scheme))
        {
            const auto host = url.substring ((int) strlen (scheme))
                                  .upToFirstOccurrenceOf ("/", false, false)
                                  .upToFirstOccurrenceOf ("?", false, false)
                                  .upToFirstOccurrenceOf ("#", false, false);
            return host.isNotEmpty() && ! host.containsChar ('\\');
        }
    }
    return false;
}

bool openWebLink (const juce::String& url)
{
    return openWebLinkTellingWhy (url) == WebLinkOutcome::opened;
}

WebLinkOutcome openWebLinkTellingWhy (const juce::String& url, std::function<void()> whenNoBrowser)
{
    if (! isAllowedWebLink (url))
        return WebLinkOutcome::notAllowed;
    const juce::URL link (url);
    if (opener())
        return opener() (link) ? WebLinkOutcome::opened : WebLinkOutcome::noBrowser;
    // The framework's own launcher pastes the address into a shell command; the desktop's opener
    // gets it as one argument instead. Its failure to find a browser shows only in its exit code.
    const bool started = openWithDesktop (url,
                                          [whenNoBrowser] (int exitCode)
                                          {
                                              if (exitCode != 0 && whenNoBrowser)
                                                  juce::MessageManager::callAsync (whenNoBrowser);
                                          });
    return started ? WebLinkOutcome::opened : WebLinkOutcome::noBrowser;
}

void setWebLinkOpener (std::function<bool (const juce::URL&)> function)
{
    opener() = std::move (function);
}
} // namespace tw::platform
