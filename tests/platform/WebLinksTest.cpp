#include "platform/WebLinks.h"
#include <gtest/gtest.h>

TEST (WebLinks, OnlyWebAndMailAddressesAreOpened)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        { "https://www.brivane.example/page.html", true },
        { "http://www.brivane.example/", true },
        { "HTTPS://WWW.BRIVANE.EXAMPLE", true },
        { "mailto:support@brivane.example", true },
        { "https://host/a?b=c#d", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "/usr/bin/xterm", false },
        { "ftp://host/file", false },
        { "smb://host/share", false },
        { "https://", false },
        { "https:///path", false },
        { "mailto:", false },
        { "https://host/a b", false },
        { "https://host/\nfile:///x", false },
        { " https://host/", false },
        { "", false },
    };
    std::vector<juce::String> opened;
    tw::platform::setWebLinkOpener (
        [&] (const juce::URL& url)
        {
            opened.push_back (url.toString (true));
            return true;
        });
    for (const auto& c : cases)
    {
        EXPECT_EQ (tw::platform::isAllowedWebLink (c.url), c.allowed) << c.url;
        opened.clear();
        EXPECT_EQ (tw::platform::openWebLink (c.url), c.allowed) << c.url;
        EXPECT_EQ (opened.size(), c.allowed ? 1u : 0u) << c.url;
    }
    tw::platform::setWebLinkOpener ({});
}
