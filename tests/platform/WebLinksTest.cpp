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

// A link that does not open says why: no opener program at all, or an opener that finds no browser
// and ends with a failure (told later, on the message thread).
TEST (WebLinks, ALinkThatDoesNotOpenSaysWhy)
{
    using tw::platform::WebLinkOutcome;
    const auto previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    juce::TemporaryFile folderName;
    const auto bin = folderName.getFile();
    ASSERT_TRUE (bin.createDirectory().wasOk());
    setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);

    bool toldLater = false;
    EXPECT_EQ (tw::platform::openWebLinkTellingWhy ("https://example.org/", [&] { toldLater = true; }),
               WebLinkOutcome::noBrowser); // no opener on the path
    EXPECT_EQ (tw::platform::openWebLinkTellingWhy ("ftp://example.org/"), WebLinkOutcome::notAllowed);

    // An opener that finds no browser, as the desktop's does, exits with 3.
    const auto opener = bin.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\nexit 3\n", false, false, "\n");
    opener.setExecutePermission (true);
    EXPECT_EQ (tw::platform::openWebLinkTellingWhy ("https://example.org/", [&] { toldLater = true; }),
               WebLinkOutcome::opened);
    for (int i = 0; i < 300 && ! toldLater; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (toldLater);

    // One that starts a browser ends with 0: nothing is told.
    opener.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
    opener.setExecutePermission (true);
    toldLater = false;
    EXPECT_EQ (tw::platform::openWebLinkTellingWhy ("https://example.org/", [&] { toldLater = true; }),
               WebLinkOutcome::opened);
    for (int i = 0; i < 50; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_FALSE (toldLater);

    setenv ("PATH", previousPath.toRawUTF8(), 1);
    bin.deleteRecursively();
}
