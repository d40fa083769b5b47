#pragma once
// A loopback HTTPS server for network tests: a fresh self-signed certificate made with openssl
// for this run, trusted (for this process only) through the fetch layer's certificate setting,
// and Python's http.server serving a private folder (see loopback_https_server.py for its
// routes). Nothing here reaches beyond 127.0.0.1.
#include "platform/HttpsFetch.h"
#include "support/TestSupport.h"
#include <JuceHeader.h>
#include <algorithm>
#include <functional>

namespace tw::test
{
class LoopbackHttpsServer
{
public:
    LoopbackHttpsServer()
    {
        // The settings this server puts back when it goes are made first, so that they outlive
        // it even when the server never starts and a later test makes them.
        tw::platform::makerWebServer();
        tw::platform::setTrustedCertificateFile ({});
        folder.get().getChildFile ("files").createDirectory();
        const auto cert = folder.file ("cert.pem"), key = folder.file ("key.pem");
        juce::ChildProcess openssl;
        juce::StringArray makeCert { "openssl",
                                     "req",
                                     "-x509",
                                     "-newkey",
                                     "ec",
                                     "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1",
                                     "-nodes",
                                     "-days",
                                     "1",
                                     "-subj",
                                     "/CN=127.0.0.1",
                                     "-addext",
                                     "subjectAltName=IP:127.0.0.1",
                                     "-keyout",
                                     key.getFullPathName(),
                                     "-out",
                                     cert.getFullPathName() };
        if (! openssl.start (makeCert) || (openssl.readAllProcessOutput(), ! cert.existsAsFile()))
            return;

        const auto script = testDataFolder().getParentDirectory().getChildFile ("support/loopback_https_server.py");
        if (! server.start (juce::StringArray { "python3", script.getFullPathName(), folder.get().getFullPathName(),
                                                cert.getFullPathName(), key.getFullPathName() },
                            juce::ChildProcess::wantStdOut))
            return;

        // The first line is the port; reading it waits for the server to listen.
        juce::String line;
        char c = 0;
        while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;
        port = line.trim().getIntValue();
        if (port > 0)
        {
            tw::platform::setTrustedCertificateFile (cert);
            tw::platform::setMakerWebServer (base());
        }
    }

    // One server per test program (starting one costs a Python start-up), reset for each test:
    // no files, no recorded requests, its certificate trusted and the maker's server pointing
    // at it.
    static LoopbackHttpsServer& fresh()
    {
        static LoopbackHttpsServer server;
        server.reset();
        return server;
    }

    void reset() const
    {
        folder.get().getChildFile ("files").deleteRecursively();
        folder.get().getChildFile ("files").createDirectory();
        folder.get().getChildFile ("posts").deleteRecursively();
        folder.file ("requests.log").deleteFile();
        if (port > 0)
        {
            tw::platform::setTrustedCertificateFile (folder.file ("cert.pem"));
            tw::platform::setMakerWebServer (base());
        }
    }

    ~LoopbackHttpsServer()
    {
        tw::platform::setTrustedCertificateFile ({});
        tw::platform::setMakerWebServer ("https://www.brivane.example");
        server.kill();
    }

    bool isRunning() const { return port > 0; }
    juce::String base() const { return "https://127.0.0.1:" + juce::String (port); }
    juce::String url (const juce::String& path) const { return base() + path; }
    // The same server spoken to without TLS (which it refuses); for scheme tests.
    juce::String plainUrl (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    // A file served at /files/<path> (sub-folders are made).
    void serve (const juce::String& path, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.get().getChildFile ("files").getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
    void serve (const juce::String& path, const juce::String& text) const
    {
        const auto file = folder.get().getChildFile ("files").getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
    }

    // Request lines ("GET /files/a") in arrival order.
    juce::StringArray requests() const
    {
        juce::StringArray lines;
        lines.addLines (folder.file ("requests.log").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
    // The stored POSTs (request line, headers, empty line, body), oldest first.
    juce::StringArray posts() const
    {
        auto files = folder.get().getChildFile ("posts").findChildFiles (juce::File::findFiles, false, "*.txt");
        std::sort (
            files.begin(), files.end(),
            [] (const juce::File& a, const juce::File& b)
            { return a.getFileNameWithoutExtension().getIntValue() < b.getFileNameWithoutExtension().getIntValue(); });
        juce::StringArray stored;
        for (const auto& file : files)
            stored.add (file.loadFileAsString());
        return stored;
    }

private:
    TempFolder folder;
    juce::ChildProcess server;
    int port = 0;
};

// Runs the message loop until the condition holds or the limit passes; true when it held.
// Tests wait on work finishing on other threads with it, never on a fixed delay.
inline bool dispatchUntil (const std::function<bool()>& condition, int limitMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace tw::test
