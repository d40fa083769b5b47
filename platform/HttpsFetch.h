#pragma once
#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The one way this application talks to a web server. Only HTTPS with a verified peer is
// spoken: any other scheme is refused before a connection is made, and a redirect to any other
// scheme ends the request. Every request has a total time-out and a cap on the reply's size,
// and can be cancelled at any moment.
//
// Requests are made on libcurl directly rather than through juce::URL: the framework's curl
// backend follows redirects to any scheme, reads replies without a size cap and offers no way to
// name the certificate authorities to trust, which the loopback tests need (they trust a
// certificate made for the test run, and nothing else, through setTrustedCertificateFile).
namespace tw::platform
{
// The maker's web server, the one place that names it: scheme and host without a trailing
// slash ("https://www.brivane.example", a reserved placeholder domain, until a product sets
// its own). Paths are appended to it.
juce::String makerWebServer();
void setMakerWebServer (const juce::String& schemeAndHost);
// makerWebServer() followed by path (which starts with "/").
juce::String makerUrl (const juce::String& path);

// Certificate authorities to trust in place of the system's (a PEM file); an empty file restores
// the system's list. Process-wide; meant for tests that run their own server.
void setTrustedCertificateFile (const juce::File& pemFile);

struct HttpsRequest
{
    juce::String url;
    // GET without form fields; POST as "application/x-www-form-urlencoded" with them, or as a
    // multipart form when a file is attached.
    bool post = false;
    std::vector<std::pair<juce::String, juce::String>> formFields;
    juce::File uploadFile;
    juce::String uploadFieldName, uploadMimeType;
    juce::int64 maxUploadBytes = 8 * 1024 * 1024;

    int timeoutMs = 20000;        // the whole exchange, connection included
    int connectTimeoutMs = 10000; // connecting and the TLS handshake
    juce::int64 maxResponseBytes = 1024 * 1024;
};

struct HttpsResult
{
    enum class Status
    {
        ok,        // a 2xx reply, body complete
        refused,   // not an https address (or a redirect left https), or a malformed address
        failed,    // no connection, TLS or certificate failure, broken reply
        httpError, // a reply with another status code (in httpStatus)
        tooLarge,  // the reply (or the file to upload) exceeds its cap
        timedOut,
        cancelled
    };

    Status status = Status::failed;
    int httpStatus = 0;
    juce::MemoryBlock body;
    juce::String error; // a short English description for logs and messages

    bool succeeded() const noexcept { return status == Status::ok; }
    juce::String bodyAsText() const;
};

juce::String describe (HttpsResult::Status status);

// True for an address that this layer would try to fetch ("https://" and a host).
bool isFetchableUrl (const juce::String& url);

// Makes the request on the calling thread and returns when it has ended. Worker threads only:
// it never runs on the message thread (it returns failed there). shouldCancel is asked
// repeatedly while the request runs; returning true ends it with the status cancelled.
HttpsResult fetchNow (const HttpsRequest& request, std::function<bool()> shouldCancel = {});

// One request on a worker thread of its own; the result is handed to the callback on the message
// thread. Cancelling, or destroying the job, ends the request promptly (destruction waits for
// the worker to end, and no callback arrives after it). A cancelled job still delivers its
// cancelled result unless it was destroyed first.
class HttpsFetchJob
{
public:
    using Callback = std::function<void (const HttpsResult&)>;

    HttpsFetchJob();
    ~HttpsFetchJob();

    // Starts the request; a job runs one request at a time (false while one runs).
    bool start (const HttpsRequest& request, Callback onMessageThread);
    void cancel();
    bool isRunning() const;

private:
    class Worker;
    std::unique_ptr<Worker> worker;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (HttpsFetchJob)
};
} // namespace tw::platform
