/*
 * Performs HTTPS requests with libcurl, either blocking on the calling thread or on a worker
 * thread that reports back to the message thread. fetchNow checks the request, sets up one curl
 * handle, lets writeBody and progress fill and watch a Transfer while curl runs, and then turns
 * curl's outcome into an HttpsResult. HttpsFetchJob wraps that call in a Worker, whose exit flag
 * doubles as the cancel signal, and passes the result on through the message queue. The server
 * address and the certificate file are process-wide and guarded by settingsLock; a fetch copies
 * the certificate path before its transfer starts.
 */
#include "platform/HttpsFetch.h"
#include "platform/OwnFiles.h"
#include <curl/curl.h>
#include <mutex>

namespace tw::platform
{
namespace
{
// Guards the two settings below. Their accessors return bare references and take no lock
// themselves, so callers hold it; it is not recursive, so makerWebServer must not be called with
// it held.
std::mutex settingsLock;
juce::String& makerServerSetting()
{
    static juce::String server { "https://www.brivane.example" };
    return server;
}
juce::File& trustedCertificates()
{
    static juce::File file;
    return file;
}

// Concurrent first fetches wait here until the one global initialisation has finished, so no
// handle is created before it.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

struct Transfer
{
    juce::int64 cap = 0;
    // The block grows ahead of the body (bodySize bytes of it are the body) and is cut to the
    // body's size once the transfer ends. Grown by exactly each piece curl hands over (16 kB at
    // most), a body of a few megabytes was copied over again hundreds of times.
    juce::MemoryBlock body;
    size_t bodySize = 0;
    // Tells a stop made by writeBody from a genuine write error, as curl reports the same code for
    // both.
    bool overCap = false;
    std::function<bool()> shouldCancel;
    bool cancelled = false;
};

// Appends one piece of the reply. Returning any count other than the one handed over makes curl
// abort, which is how the cap is enforced even when the server declares no length.
size_t writeBody (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const size_t bytes = size * count;
    if ((juce::int64) transfer.bodySize + (juce::int64) bytes > transfer.cap)
    {
        transfer.overCap = true;
        return 0; // makes curl end the transfer with a write error
    }
    if (bytes == 0)
        return 0;
    const size_t needed = transfer.bodySize + bytes;
    if (needed > transfer.body.getSize())
    {
        // Doubling keeps the number of copies low: a full block of 40000 bytes that receives 16000
        // more needs 56000 and grows to 80000, or to 70000 if that is the cap. The limit never
        // cuts below what is needed, because a total above the cap was turned away earlier.
        const auto doubled = juce::jmax (needed, (size_t) 2 * transfer.body.getSize());
        transfer.body.setSize ((size_t) juce::jmin ((juce::int64) doubled, transfer.cap));
    }
    transfer.body.copyFrom (data, (int) transfer.bodySize, bytes);
    transfer.bodySize = needed;
    return bytes;
}

// curl calls this repeatedly during the transfer, also while no data arrives; a non-zero return
// aborts the request.
int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*> (user);
    if (transfer.shouldCancel && transfer.shouldCancel())
    {
        transfer.cancelled = true;
        return 1;
    }
    return 0;
}

HttpsResult make (HttpsResult::Status status, const juce::String& error)
{
    HttpsResult result;
    result.status = status;
    result.error = error;
    return result;
}

// Owns the curl objects, so that each early return in fetchNow releases them. The form is freed
// before the handle it was made for.
struct CurlHandles
{
    CURL* curl = curl_easy_init();
    curl_mime* mime = nullptr;
    ~CurlHandles()
    {
        if (mime != nullptr)
            curl_mime_free (mime);
        if (curl != nullptr)
            curl_easy_cleanup (curl);
    }
};

// Joins the fields as name=value pairs with both sides escaped, so separators inside a value
// survive: ("a", "x y") and ("b", "1&2") become "a=x%20y&b=1%262". No fields give an empty string.
juce::String urlEncodedForm (CURL* curl, const std::vector<std::pair<juce::String, juce::String>>& fields)
{
    juce::String form;
    for (const auto& [name, value] : fields)
    {
        auto escape = [curl] (const juce::String& text)
        {
            char* escaped = curl_easy_escape (curl, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
            juce::String out = escaped != nullptr ? juce::String (escaped) : juce::String();
            curl_free (escaped);
            return out;
        };
        if (form.isNotEmpty())
            form << "&";
        form << escape (name) << "=" << escape (value);
    }
    return form;
}
} // namespace

juce::String makerWebServer()
{
    std::lock_guard<std::mutex> lock (settingsLock);
    return makerServerSetting();
}

void setMakerWebServer (const juce::String& schemeAndHost)
{
    std::lock_guard<std::mutex> lock (settingsLock);
    // Trailing slashes go because makerUrl appends a path that begins with one.
    makerServerSetting() = schemeAndHost.trimCharactersAtEnd ("/");
}

juce::String makerUrl (const juce::String& path)
{
    return makerWebServer() + path;
}

void setTrustedCertificateFile (const juce::File& pemFile)
{
    std::lock_guard<std::mutex> lock (settingsLock);
    trustedCertificates() = pemFile;
}

juce::String HttpsResult::bodyAsText() const
{
    // The length is passed explicitly because the block carries no terminating zero.
    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

juce::String describe (HttpsResult::Status status)
{
    switch (status)
    {
    case HttpsResult::Status::ok:
        return "completed";
    case HttpsResult::Status::refused:
        return "refused (only secure web addresses are used)";
    case HttpsResult::Status::failed:
        return "the server could not be reached";
    case HttpsResult::Status::httpError:
        return "the server reported an error";
    case HttpsResult::Status::tooLarge:
        return "the reply was too large";
    case HttpsResult::Status::timedOut:
        return "the server did not answer in time";
    case HttpsResult::Status::cancelled:
        return "cancelled";
    }
    return {};
}

bool isFetchableUrl (const juce::String& url)
{
    if (! url.startsWithIgnoreCase ("https://"))
        return false;
    const auto rest = url.substring (8);
    const auto host = rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);
    return host.isNotEmpty() && ! host.containsAnyOf (" \t\r\n\\") && ! url.containsAnyOf (" \t\r\n");
}

HttpsResult fetchNow (const HttpsRequest& request, std::function<bool()> shouldCancel)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return make (HttpsResult::Status::failed, "network requests are never made on the message thread");
    if (! isFetchableUrl (request.url))
        return make (HttpsResult::Status::refused, "not an https address: " + request.url);

    initialiseCurlOnce();
    CurlHandles handles;
    CURL* curl = handles.curl;
    if (curl == nullptr)
        return make (HttpsResult::Status::failed, "the network library could not start");

    Transfer transfer;
    // A negative cap counts as 0, which lets only an empty reply through. curl takes 0 as no limit
    // for its own size check further down, so writeBody then does the enforcing.
    transfer.cap = juce::jmax ((juce::int64) 0, request.maxResponseBytes);
    transfer.shouldCancel = std::move (shouldCancel);

    const std::string url = request.url.toStdString();
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "https");
    // Applies to each redirect as well: one that leads to another scheme ends with
    // CURLE_UNSUPPORTED_PROTOCOL, reported as refused.
    curl_easy_setopt (curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which would affect the whole process while
    // other threads run.
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    // At least 1 ms, because curl reads 0 as no time limit at all.
    curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, request.timeoutMs));
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, request.connectTimeoutMs));
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &transfer);
    // curl leaves the progress function uncalled unless this is switched off, and cancelling
    // depends on it.
    curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);
    // A declared length above the cap ends the request before any of the body is read.
    curl_easy_setopt (curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) transfer.cap);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, "Tarnishworks");

    std::string caFile;
    {
        // Copied under the lock and used after it, so a slow transfer never holds up the settings.
        std::lock_guard<std::mutex> lock (settingsLock);
        if (trustedCertificates() != juce::File())
            caFile = trustedCertificates().getFullPathName().toStdString();
    }
    if (! caFile.empty())
    {
        curl_easy_setopt (curl, CURLOPT_CAINFO, caFile.c_str());
        // Without this, curl could still accept authorities from its default certificate folder in
        // addition to the given file.
        curl_easy_setopt (curl, CURLOPT_CAPATH, nullptr);
    }

    std::string formBody;
    std::string uploadPath;
    if (request.post)
    {
        if (request.uploadFile != juce::File())
        {
            // A pipe or device would hold the request for as long as it gives data.
            if (! isRegularFile (request.uploadFile))
                return make (HttpsResult::Status::failed, "the file to send does not exist");
            if (request.uploadFile.getSize() > request.maxUploadBytes)
                return make (HttpsResult::Status::tooLarge, "the file to send is too large");

            // Stored in handles at once, so the early return below frees the form too.
            handles.mime = curl_mime_init (curl);
            for (const auto& [name, value] : request.formFields)
            {
                auto* part = curl_mime_addpart (handles.mime);
                curl_mime_name (part, name.toRawUTF8());
                curl_mime_data (part, value.toRawUTF8(), CURL_ZERO_TERMINATED);
            }
            uploadPath = request.uploadFile.getFullPathName().toStdString();
            auto* filePart = curl_mime_addpart (handles.mime);
            curl_mime_name (filePart, request.uploadFieldName.toRawUTF8());
            if (curl_mime_filedata (filePart, uploadPath.c_str()) != CURLE_OK)
                return make (HttpsResult::Status::failed, "the file to send cannot be read");
            if (request.uploadMimeType.isNotEmpty())
                curl_mime_type (filePart, request.uploadMimeType.toRawUTF8());
            curl_easy_setopt (curl, CURLOPT_MIMEPOST, handles.mime);
        }
        else
        {
            formBody = urlEncodedForm (curl, request.formFields).toStdString();
            // The size has to be set before the copy option, which uses it to know how many bytes
            // to take.
            curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE, (long) formBody.size());
            curl_easy_setopt (curl, CURLOPT_COPYPOSTFIELDS, formBody.c_str());
        }
    }

    // curl writes into this buffer during the transfer, so it has to stay in scope until
    // curl_easy_perform returns.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt (curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform (curl);

    HttpsResult result;
    long status = 0;
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = (int) status;
    result.error = errorText[0] != 0 ? juce::String (errorText) : juce::String (curl_easy_strerror (code));

    // The order matters: our own flags are tested before the general failure branch. A reply
    // stopped by writeBody comes back as a write error and would otherwise be reported as failed
    // instead of tooLarge. The HTTP status counts only once the transfer itself succeeded.
    if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK)
        result.status = HttpsResult::Status::cancelled;
    else if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED)
        result.status = HttpsResult::Status::tooLarge;
    else if (code == CURLE_UNSUPPORTED_PROTOCOL)
        result.status = HttpsResult::Status::refused;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        result.status = HttpsResult::Status::timedOut;
    else if (code != CURLE_OK)
        result.status = HttpsResult::Status::failed;
    else if (status < 200 || status > 299)
        result.status = HttpsResult::Status::httpError;
    else
        result.status = HttpsResult::Status::ok;

    if (result.status == HttpsResult::Status::ok)
    {
        // Cuts off the spare room left by doubling, so that the block's size is the body's size.
        // For other outcomes the body stays empty, even if part of it had arrived.
        transfer.body.setSize (transfer.bodySize);
        result.body = std::move (transfer.body);
        result.error.clear();
    }
    return result;
}

//==============================================================================
class HttpsFetchJob::Worker : public juce::Thread
{
public:
    Worker()
        : juce::Thread ("HttpsFetchJob")
    {
    }
    // Waits without a time limit, as forcing the thread to end could leave curl's state half
    // changed.
    ~Worker() override { stopThread (-1); }

    void run() override
    {
        HttpsResult result = fetchNow (request, [this] { return threadShouldExit(); });
        // A cancel that arrives while the request is failing for another reason still reads as
        // cancelled; a reply that was already complete keeps its ok.
        if (threadShouldExit() && result.status != HttpsResult::Status::ok)
            result.status = HttpsResult::Status::cancelled;

        // Local copies let the queued message run after this worker has been destroyed, since it
        // refers to none of its members.
        auto deliver = callback;
        auto stillAlive = alive;
        juce::MessageManager::callAsync (
            [deliver, stillAlive, result]
            {
                if (stillAlive->load() && deliver)
                    deliver (result);
            });
    }

    HttpsRequest request;
    Callback callback;
    // Shared with the job and with queued messages; it outlives both the job and the worker for as
    // long as a message holds it.
    std::shared_ptr<std::atomic<bool>> alive;
};

HttpsFetchJob::HttpsFetchJob()
    : worker (std::make_unique<Worker>())
    , alive (std::make_shared<std::atomic<bool>> (true))
{
}

HttpsFetchJob::~HttpsFetchJob()
{
    // Cleared before the wait, so a result already queued, or queued while the thread ends, is
    // dropped when its message runs.
    alive->store (false);
    worker->signalThreadShouldExit();
    worker->stopThread (-1);
}

bool HttpsFetchJob::start (const HttpsRequest& request, Callback onMessageThread)
{
    // Tested before the fields are replaced, because the running thread reads them without a lock.
    // The callback can run just before the thread has quite ended, so a new start from inside it
    // may return false.
    if (worker->isThreadRunning())
        return false;
    worker->request = request;
    worker->callback = std::move (onMessageThread);
    worker->alive = alive;
    return worker->startThread();
}

void HttpsFetchJob::cancel()
{
    // Only raises the flag and returns; the request ends when progress next sees it, and the
    // result still comes through the callback.
    worker->signalThreadShouldExit();
}

bool HttpsFetchJob::isRunning() const
{
    // Can already be false while the result is still waiting in the message queue.
    return worker->isThreadRunning();
}
} // namespace tw::platform
