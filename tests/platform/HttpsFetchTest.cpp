/*
 * Runs HTTPS requests against a loopback server to check what is accepted, refused, cut off and
 * reported. The fixture's fetch helper starts a job and dispatches messages until the callback
 * delivers a result; tests of cancelling and destruction drive a job themselves, and one calls the
 * blocking fetchNow. The server's logs of requests and posts show whether a refused request was
 * ever sent. The last two tests need no server: one changes and restores the maker's address, the
 * other watches in a child process when curl gets loaded.
 */
#include "platform/HttpsFetch.h"
#include "support/LoopbackHttpsServer.h"
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <thread>

using tw::platform::HttpsFetchJob;
using tw::platform::HttpsRequest;
using tw::platform::HttpsResult;
using Status = HttpsResult::Status;

namespace
{
class HttpsFetchTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start
    // gives one clear message instead of a series of time-outs.
    void SetUp() override { ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start"; }

    // Runs a request through a job and waits (dispatching messages) for its result.
    HttpsResult fetch (const HttpsRequest& request)
    {
        HttpsFetchJob job;
        std::optional<HttpsResult> result;
        EXPECT_TRUE (job.start (request, [&] (const HttpsResult& r) { result = r; }));
        EXPECT_TRUE (tw::test::dispatchUntil ([&] { return result.has_value(); }, 30000));
        // If the wait runs out, the optional is still empty. The expectation above has then failed
        // already, and the test goes on with a default result instead of reading an empty
        // optional.
        return result.value_or (HttpsResult {});
    }

    HttpsRequest get (const juce::String& url)
    {
        HttpsRequest request;
        request.url = url;
        return request;
    }

    // GoogleTest builds a new fixture object for each test, so fresh() is called once per test.
    // The exact counts of requests and posts below rely on earlier tests not being in the logs.
    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
};

juce::MemoryBlock binaryBytes (int size)
{
    juce::MemoryBlock block ((size_t) size);
    // Index 0 gives 3, index 36 gives 255 and index 37 wraps to 6. As 7 is odd, any 256 bytes in a
    // row hold every value, including zero, which would cut the body short if it were handled as a
    // C string.
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) ((i * 7 + 3) & 0xff);
    return block;
}
} // namespace

TEST_F (HttpsFetchTest, ReadsAWholeBinaryReplyOverVerifiedTls)
{
    const auto bytes = binaryBytes (300000);
    server.serve ("blob.bin", bytes);
    const auto result = fetch (get (server.url ("/files/blob.bin")));
    EXPECT_EQ (result.status, Status::ok) << result.error;
    EXPECT_EQ (result.httpStatus, 200);
    EXPECT_TRUE (result.body == bytes);

    // A reply of exactly the cap is whole.
    auto capped = get (server.url ("/files/blob.bin"));
    capped.maxResponseBytes = (juce::int64) bytes.getSize();
    const auto atCap = fetch (capped);
    EXPECT_EQ (atCap.status, Status::ok) << atCap.error;
    EXPECT_TRUE (atCap.body == bytes);
}

TEST_F (HttpsFetchTest, RefusesOrBoundsEveryBadReply)
{
    server.serve ("small.txt", "small");
    struct Case
    {
        const char* name;
        juce::String url;
        juce::int64 cap;
        int timeoutMs;
        Status expected;
        // 0 means that no HTTP reply was received, and -1 leaves the status unchecked.
        int httpStatus;
    };
    // A refused redirect keeps its 302, because that reply did arrive before its target was turned
    // down. The body "small" has 5 bytes, so a cap of 4 is exceeded by just one. The endless body
    // has no end to wait for, so only counting the received bytes against the cap of 100000 can
    // stop it before the time-out.
    const Case cases[] = {
        { "plain http", server.plainUrl ("/files/small.txt"), 1 << 20, 20000, Status::refused, 0 },
        { "ftp", "ftp://127.0.0.1/files/small.txt", 1 << 20, 20000, Status::refused, 0 },
        { "file", "file:///etc/passwd", 1 << 20, 20000, Status::refused, 0 },
        { "no host", "https:///files/small.txt", 1 << 20, 20000, Status::refused, 0 },
        { "redirect to http",
          server.url ("/redirect?to=" + juce::URL::addEscapeChars (server.plainUrl ("/files/small.txt"), true)),
          1 << 20, 20000, Status::refused, 302 },
        { "redirect to file", server.url ("/redirect?to=file%3A%2F%2F%2Fetc%2Fpasswd"), 1 << 20, 20000, Status::refused,
          302 },
        { "not found", server.url ("/status/404"), 1 << 20, 20000, Status::httpError, 404 },
        { "server error", server.url ("/status/500"), 1 << 20, 20000, Status::httpError, 500 },
        { "endless body", server.url ("/endless"), 100000, 20000, Status::tooLarge, 200 },
        { "declared 10 GB", server.url ("/declared-huge"), 1 << 20, 20000, Status::tooLarge, 200 },
        { "reply exactly over the cap", server.url ("/files/small.txt"), 4, 20000, Status::tooLarge, 200 },
        // Whether the reply's head arrived before the time-out depends on the machine's load.
        { "no answer", server.url ("/stall"), 1 << 20, 400, Status::timedOut, -1 },
        { "answer too slow", server.url ("/drip"), 1 << 22, 400, Status::timedOut, -1 },
    };
    for (const auto& c : cases)
    {
        auto request = get (c.url);
        request.maxResponseBytes = c.cap;
        request.timeoutMs = c.timeoutMs;
        const auto result = fetch (request);
        EXPECT_EQ (result.status, c.expected) << c.name << ": " << result.error;
        if (c.httpStatus >= 0)
        {
            EXPECT_EQ (result.httpStatus, c.httpStatus) << c.name;
        }
        EXPECT_EQ (result.body.getSize(), 0u) << c.name << ": a failed request hands back no partial body";
    }
    // Nothing refused for its scheme ever reached the server: the one direct request for the
    // file is the capped one.
    int direct = 0;
    for (const auto& line : server.requests())
        direct += line == "GET /files/small.txt" ? 1 : 0;
    EXPECT_EQ (direct, 1);
}

TEST_F (HttpsFetchTest, FollowsRedirectsThatStayOnHttps)
{
    server.serve ("target.txt", "arrived");
    // The target address is escaped so that its own colon and slashes travel as a single query
    // value.
    const auto result =
        fetch (get (server.url ("/redirect?to=" + juce::URL::addEscapeChars (server.url ("/files/target.txt"), true))));
    EXPECT_EQ (result.status, Status::ok) << result.error;
    EXPECT_EQ (result.bodyAsText(), "arrived");
}

TEST_F (HttpsFetchTest, AServerWhoseCertificateIsNotTrustedFails)
{
    server.serve ("small.txt", "small");
    tw::platform::setTrustedCertificateFile ({}); // the system's authorities only
    const auto result = fetch (get (server.url ("/files/small.txt")));
    // The certificate is checked during the TLS handshake, before there is any HTTP reply, so the
    // status is failed and not httpError.
    EXPECT_EQ (result.status, Status::failed);
    EXPECT_TRUE (result.body.isEmpty());
}

TEST_F (HttpsFetchTest, CancellingEndsARequestThatWouldRunForAMinute)
{
    auto request = get (server.url ("/drip"));
    // The 60 s limit and the 4 MiB cap are kept well out of the way: the test waits only 20 s, so
    // a result in that time has to come from cancel().
    request.timeoutMs = 60000;
    request.maxResponseBytes = 1 << 22;
    HttpsFetchJob job;
    std::optional<HttpsResult> result;
    ASSERT_TRUE (job.start (request, [&] (const HttpsResult& r) { result = r; }));
    // The refused start must leave the running request alone; the result awaited below still comes
    // through the first callback.
    EXPECT_FALSE (job.start (request, [] (const HttpsResult&) {})) << "one request at a time";
    job.cancel();
    // Cancelling still calls back, with its own status, whereas destroying the job does not, as
    // the next test shows.
    ASSERT_TRUE (tw::test::dispatchUntil ([&] { return result.has_value(); }, 20000));
    EXPECT_EQ (result->status, Status::cancelled);
}

TEST_F (HttpsFetchTest, TheMessageThreadRunsOnWhileARequestHangsAndADestroyedJobNeverCallsBack)
{
    auto request = get (server.url ("/stall"));
    request.timeoutMs = 60000;
    // Declared outside the block so that it outlives the job whose callback refers to it.
    bool called = false;
    {
        HttpsFetchJob job;
        ASSERT_TRUE (job.start (request, [&] (const HttpsResult&) { called = true; }));
        bool otherMessageRan = false;
        // Posted after the request has started. It can only run if the message loop is free while
        // the server stalls, and isRunning() then confirms that the request was still open at that
        // point.
        juce::MessageManager::callAsync ([&] { otherMessageRan = true; });
        EXPECT_TRUE (tw::test::dispatchUntil ([&] { return otherMessageRan; }, 20000));
        EXPECT_TRUE (job.isRunning());
    } // destroying the job cancels the request and waits for its worker
    // A callback already queued when the job was destroyed would run here, so the loop gets 50 ms
    // to bring it out before the flag is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (called);
}

TEST_F (HttpsFetchTest, PostsFormFieldsUrlEncoded)
{
    HttpsRequest request = get (server.url ("/form"));
    request.post = true;
    // These values hold characters that the encoding has to change: + becomes %2B, @ becomes %40,
    // : becomes %3A and a space becomes %20 rather than +. The dots stay as they are, and the
    // fields keep their order.
    request.formFields = { { "email", "a.b+c@example.org" }, { "message", "InApp Email Signup:Tarnishworks" } };
    const auto result = fetch (request);
    EXPECT_EQ (result.status, Status::ok) << result.error;
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ (server.posts().size(), 1);
    const auto stored = server.posts()[0];
    EXPECT_TRUE (stored.startsWith ("POST /form"));
    EXPECT_TRUE (stored.contains ("application/x-www-form-urlencoded"));
    EXPECT_TRUE (stored.endsWith ("email=a.b%2Bc%40example.org&message=InApp%20Email%20Signup%3ATarnishworks"))
        << stored;
}

TEST_F (HttpsFetchTest, AServerErrorAfterAPostIsReportedAsAnError)
{
    HttpsRequest request = get (server.url ("/fail/form"));
    request.post = true;
    request.formFields = { { "a", "b" } };
    const auto result = fetch (request);
    // Having sent the form in full does not count as success: the server's reply decides the
    // status.
    EXPECT_EQ (result.status, Status::httpError);
    EXPECT_EQ (result.httpStatus, 500);
}

TEST_F (HttpsFetchTest, UploadsAreRefusedWhenTheFileIsMissingOrTooLarge)
{
    tw::test::TempFolder temp;
    const auto big = temp.file ("big.txt");
    big.replaceWithData (binaryBytes (5000).getData(), 5000);
    HttpsRequest request = get (server.url ("/upload"));
    request.post = true;
    request.uploadFieldName = "f";
    request.uploadFile = big;
    // One byte less than the file's 5000, so the smallest possible excess is already refused, with
    // the same status as an oversized reply.
    request.maxUploadBytes = 4999;
    EXPECT_EQ (fetch (request).status, Status::tooLarge);
    request.uploadFile = temp.file ("missing.txt");
    EXPECT_EQ (fetch (request).status, Status::failed);
    // Neither attempt left a post in the server's log, so both were turned down without a form
    // being delivered.
    EXPECT_EQ (server.posts().size(), 0);
}

TEST_F (HttpsFetchTest, ABlockingFetchIsNeverMadeOnTheMessageThread)
{
    server.serve ("small.txt", "small");
    // The test body runs on the message thread, where fetchNow reports failed instead of blocking
    // the loop.
    const auto onMessageThread = tw::platform::fetchNow (get (server.url ("/files/small.txt")));
    EXPECT_EQ (onMessageThread.status, Status::failed);

    HttpsResult onWorker;
    // join() holds up the message thread while the worker fetches, so fetchNow must finish without
    // any message being dispatched. The join also makes it sound to read onWorker afterwards
    // without a lock.
    std::thread worker ([&] { onWorker = tw::platform::fetchNow (get (server.url ("/files/small.txt"))); });
    worker.join();
    EXPECT_EQ (onWorker.status, Status::ok) << onWorker.error;
    EXPECT_EQ (onWorker.bodyAsText(), "small");
    // Only the worker's request is logged: the one from the message thread was never sent.
    EXPECT_EQ (server.requests().size(), 1);
}

TEST (MakerWebServer, IsOneSettingThatAddressesAreBuiltFrom)
{
    const auto before = tw::platform::makerWebServer();
    EXPECT_TRUE (before.startsWith ("https://"));
    // The setting ends in a slash and the path begins with one, yet the address built from them
    // must have a single slash between host and path.
    tw::platform::setMakerWebServer ("https://maker.example/");
    EXPECT_EQ (tw::platform::makerUrl ("/notify/WinOS.brivNotification"),
               "https://maker.example/notify/WinOS.brivNotification");
    // The setting outlives this test, so the earlier value is put back for whatever runs next in
    // the process.
    tw::platform::setMakerWebServer (before);
}

// curl is loaded by its first call, not when the program starts (the test program is linked as
// the application is). A process of its own, so that no other test has called it yet.
TEST (LateCurlDeathTest, CurlIsLoadedByItsFirstCallNotAtStart)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // RTLD_NOLOAD makes dlopen return a handle only if the library is already in the process, so
    // asking does not load it. The order matters: the first look has to come before
    // curl_easy_init. Setting an option then shows that a later call reaches the library too. The
    // child exits with 0 only if all three checks hold.
    EXPECT_EXIT (
        {
            auto loaded = [] { return dlopen ("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
            const bool atStart = loaded();
            CURL* curl = curl_easy_init();
            const bool afterCall = loaded();
            const bool optionTaken = curl != nullptr && curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, 5L) == CURLE_OK;
            curl_easy_cleanup (curl);
            std::_Exit (! atStart && afterCall && optionTaken ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
