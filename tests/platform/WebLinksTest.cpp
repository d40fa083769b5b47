#include "platform/WebLinks.h"
#include "platform/DesktopOpener.h"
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
        { "https://host/`id`", false },
        { "https://host/\"x", false },
        { "https://host/a|b", false },
        { "https://host/<x>", false },
        { "https://host/\xc3\xa9", false },
        { "https://host/a;b$c'd", true },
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

// Without a recording opener the link goes to the desktop's opener as one argument: the characters
// a shell would act on reach it untouched, and nothing else is started.
TEST (WebLinks, TheDefaultOpenerGetsTheAddressAsOneArgument)
{
    std::vector<juce::StringArray> started;
    tw::platform::setDesktopLauncher (
        [&] (const juce::StringArray& argv)
        {
            started.push_back (argv);
            return true;
        });
    EXPECT_TRUE (tw::platform::openWebLink ("https://host/$(id);y'z&a=b"));
    EXPECT_FALSE (tw::platform::openWebLink ("file:///bin/sh"));
    EXPECT_FALSE (tw::platform::openWebLink ("https://host/`touch x`"));
    tw::platform::setDesktopLauncher ({});
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], juce::StringArray ({ "xdg-open", "https://host/$(id);y'z&a=b" }));
}
