/*
 * Runs the crash report check and the newsletter sign-up against a loopback HTTPS server and
 * compares the posted bytes, the outcome told back and the names kept in the settings file. Both
 * fixtures turn a call that ends in a callback into a plain one: a helper starts the work,
 * dispatches until the callback has filled an optional, and returns what was recorded. The crash
 * tests lay files in the dump folder, run the check, then read the settings file afresh. Tests
 * that point the maker's web server elsewhere do so before the call they examine.
 */
#include "app/CrashReports.h"
#include "app/EmailSignup.h"
#include "platform/CrashHandler.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <optional>

using Status = tw::platform::HttpsResult::Status;

namespace
{
class CrashReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start";
        // The folder and the settings file have the same paths in each test, so names recorded by
        // an earlier one would make a new dump count as seen and no question would come.
        dumps.deleteRecursively();
        crashSettingsFile().deleteFile();
    }
    void TearDown() override
    {
        // Comes before the deletions, so that an upload still going does not have its files
        // removed under it.
        finishCrashReportUploads();
        dumps.deleteRecursively();
        crashSettingsFile().deleteFile();
    }

    // The path may name a sub-folder, which is created first. The text is written with plain LF
    // line ends on every platform, because the upload test compares the posted file byte for byte.
    juce::File addDump (const juce::String& relativePath, const juce::String& text)
    {
        auto file = dumps.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    // Opens the settings file anew on each call, so the answer is what was saved to disk. The
    // default tells a key that was never written from a list written empty.
    juce::String storedNames() const
    {
        juce::PropertiesFile settings (crashSettingsFile(), crashSettingsOptions());
        return settings.getValue ("crashDumpNames", "<missing>");
    }

    // Runs a check whose answer is given; returns how often it asked and the upload's outcome.
    struct Run
    {
        int asked = 0;
        bool started = false;
        // Stays empty when no upload was started or when the wait for its end ran out.
        std::optional<tw::platform::HttpsResult> outcome;
    };
    // The callbacks hold a reference to the local run, so this must not return while an upload can
    // still report. With nothing new, or with the answer no, nothing is started and it returns at
    // once.
    Run check (bool answer)
    {
        Run run;
        CrashReportPrompts prompts;
        prompts.askToSend = [&run, answer]
        {
            ++run.asked;
            return answer;
        };
        prompts.uploadEnded = [&run] (const tw::platform::HttpsResult& r) { run.outcome = r; };
        run.started = checkForCrashReports (prompts);
        if (run.started)
        {
            // An ASSERT cannot be used in a function that returns a value. After a failed wait the
            // caller still gets the run, so tests assert that the outcome is there before they
            // dereference it.
            EXPECT_TRUE (tw::test::dispatchUntil ([&] { return run.outcome.has_value(); }));
        }
        return run;
    }

    // Not owned by the fixture. The tests expect exact post counts, so no posts of an earlier test
    // may remain in it.
    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
    const juce::File dumps = tw::platform::crashDumpFolder();
};
} // namespace

TEST_F (CrashReportsTest, TwoNewReportsGiveOneQuestionAndOneUploadWithTheExactFields)
{
    addDump ("a-crash.txt", "signal 11\nbacktrace line\n");
    addDump ("later/b-crash.txt", "signal 6\n");

    const auto run = check (true);
    EXPECT_EQ (run.asked, 1);
    ASSERT_TRUE (run.outcome.has_value());
    EXPECT_EQ (run.outcome->status, Status::ok) << run.outcome->error;
    // Each name is followed by a slash, the last one too, and the sub-folder of the second report
    // is left out. Both names are recorded although only the first file is posted.
    EXPECT_EQ (storedNames(), "a-crash.txt/b-crash.txt/");

    ASSERT_EQ (server.posts().size(), 1);
    const auto post = server.posts()[0];
    EXPECT_TRUE (post.startsWith ("POST /style/js/emailcrashvtwo.php")) << post;
    EXPECT_TRUE (post.contains ("multipart/form-data"));
    // Cuts out the text between a part's blank line and the next boundary. The name must be
    // followed directly by the blank line, so the crashdump part, whose header goes on with a
    // filename, is not found this way and is compared as raw text below.
    auto field = [&post] (const juce::String& name)
    {
        return post.fromFirstOccurrenceOf ("name=\"" + name + "\"\r\n\r\n", false, false)
            .upToFirstOccurrenceOf ("\r\n--", false, false);
    };
    EXPECT_EQ (field ("message"), "Tarnishworks");
    EXPECT_EQ (field ("filename"), "a-crash.txt");
    EXPECT_EQ (field ("sysinfo"), SxEmailCrashesThread::systemDescription());
    // The file's own last LF must survive: it stands before the CRLF that belongs to the boundary.
    EXPECT_TRUE (post.contains ("name=\"crashdump\"; filename=\"a-crash.txt\"\r\nContent-Type: text/plain\r\n\r\n"
                                "signal 11\nbacktrace line\n\r\n--"))
        << post;
    // The order of the parts is the order of the fields.
    EXPECT_LT (post.indexOf ("name=\"message\""), post.indexOf ("name=\"filename\""));
    EXPECT_LT (post.indexOf ("name=\"filename\""), post.indexOf ("name=\"sysinfo\""));
    EXPECT_LT (post.indexOf ("name=\"sysinfo\""), post.indexOf ("name=\"crashdump\""));

    // Nothing is offered twice.
    EXPECT_EQ (check (true).asked, 0);
    // The second check would have answered yes, so a report offered again would also show up here
    // as a second post.
    EXPECT_EQ (server.posts().size(), 1);
}

TEST_F (CrashReportsTest, CancelSendsNothingAndTheReportsAreNotOfferedAgain)
{
    addDump ("a-crash.txt", "x");
    const auto run = check (false);
    EXPECT_EQ (run.asked, 1);
    EXPECT_FALSE (run.started);
    // The name is recorded even though the answer was no; that is what keeps the next check from
    // asking.
    EXPECT_EQ (storedNames(), "a-crash.txt/");
    EXPECT_EQ (check (true).asked, 0);
    EXPECT_TRUE (server.posts().isEmpty());
}

TEST_F (CrashReportsTest, OnlyExactlyTheRecordedNamesCountAsSeen)
{
    {
        juce::PropertiesFile settings (crashSettingsFile(), crashSettingsOptions());
        settings.setValue ("crashDumpNames", "crash-10.txt/old.txt/");
        settings.saveIfNeeded();
    }
    addDump ("crash-1.txt", "x"); // part of a longer recorded name
    addDump ("txt/old.txt", "x"); // recorded, found in a sub-folder: only its name counts
    // A plain search in the stored text would find "10.txt" inside "crash-10.txt/" and
    // "txt/old.txt" across the slash, so names have to be split out and compared whole.
    addDump ("10.txt", "x");      // across no joint: still new
    const auto run = check (false);
    EXPECT_EQ (run.asked, 1);
    const auto names = parseSeenCrashDumpNames (storedNames());
    // Recorded names keep their place and new ones follow, with 10.txt ahead of crash-1.txt
    // although it was added later. The old.txt found in the sub-folder adds no second entry.
    EXPECT_EQ (names, juce::StringArray ({ "crash-10.txt", "old.txt", "10.txt", "crash-1.txt" }));
}

TEST_F (CrashReportsTest, AFailedUploadIsReportedAsAFailureAndTheReportsStayRecorded)
{
    struct Case
    {
        const char* name;
        // Hides the fixture's server only inside this struct; the table below still calls the
        // fixture's.
        juce::String server;
        Status expected;
    };
    const Case cases[] = {
        { "server error", server.url ("/fail"), Status::httpError },
        { "nothing listening", "https://127.0.0.1:1", Status::failed },
        { "not https", server.plainUrl (""), Status::refused },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each round needs a new name: the earlier ones are recorded by then, and without a new
        // report there would be no question, no upload and no outcome.
        addDump ("crash-" + juce::String (++n) + ".txt", "x");
        tw::platform::setMakerWebServer (c.server);
        const auto run = check (true);
        ASSERT_TRUE (run.outcome.has_value()) << c.name;
        EXPECT_EQ (run.outcome->status, c.expected) << c.name;
        EXPECT_FALSE (run.outcome->succeeded()) << c.name;
        EXPECT_TRUE (storedNames().contains ("crash-" + juce::String (n) + ".txt/")) << c.name;
    }
}

TEST_F (CrashReportsTest, PipesAndLinkedFoldersAreNeitherReadNorOffered)
{
    addDump ("real.txt", "a report");
    // The settings file's own path is made a pipe as well. Opening a pipe to read can block until
    // a writer comes, so the check has to look at the kind of file first, and the list must still
    // be readable at that path afterwards.
    const auto pipes = { dumps.getChildFile ("piped.dmp"), crashSettingsFile() };
    for (const auto& pipe : pipes)
        ASSERT_TRUE (tw::test::makePipe (pipe));
    // A link back into the folder: followed, every report would be found again below it.
    ASSERT_TRUE (dumps.createSymbolicLink (dumps.getChildFile ("again"), true));

    // Set up before the check, so that a read stuck on a pipe is released and fails the test
    // instead of hanging it.
    tw::test::PipeWatchdog guard (pipes);
    const auto run = check (false);
    EXPECT_FALSE (guard.hadToRelease()) << "the check waited on a pipe";
    EXPECT_EQ (run.asked, 1);
    EXPECT_EQ (storedNames(), "real.txt/");
}

TEST_F (CrashReportsTest, NoFolderMeansNoQuestionButTheListIsWrittenBack)
{
    const auto run = check (true);
    EXPECT_EQ (run.asked, 0);
    EXPECT_TRUE (crashSettingsFile().existsAsFile());
    // Empty, not "<missing>": the key itself has been written.
    EXPECT_EQ (storedNames(), "");
}

TEST (CrashReportSystemDescription, EightLinesJoinedByCrLfWithTheTypeCodeLast)
{
    const auto text = SxEmailCrashesThread::systemDescription();
    juce::StringArray lines;
    // Each character of the second argument is a separator of its own, so every CRLF leaves an
    // empty token between its two characters; the next line removes those.
    lines.addTokens (text, "\r\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 8);
    const char* prefixes[] = { "App Architecture : x64",      "CPU Vendor : ",  "CPU Speed : ",
                               "CPU Num of Cores/Threads : ", "Memory Size : ", "OS Name : ",
                               "OS Architecture : x64",       "OS Type : " };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (lines[i].startsWith (prefixes[i])) << lines[i];
    EXPECT_TRUE (lines[2].endsWith (" mhz"));
    EXPECT_TRUE (lines[4].endsWith (" mbs"));
    // The first LF must sit right after the first CR. A lone LF earlier in the text would give a
    // smaller index, and a text without line breaks would compare -1 with 0.
    EXPECT_EQ (text.indexOf ("\n"), text.indexOf ("\r\n") + 1);
    EXPECT_FALSE (text.endsWith ("\n"));
    EXPECT_EQ (lines[7], "OS Type : " + juce::String ((int) juce::SystemStats::getOperatingSystemType()));
}

//==============================================================================
namespace
{
class EmailSignupTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (server.isRunning()) << "the loopback HTTPS server did not start"; }
    void TearDown() override { finishNewsletterSignups(); }

    struct Told
    {
        std::optional<SignupOutcome> outcome;
        tw::platform::HttpsResult result;
    };
    Told submit (const juce::String& address)
    {
        Told told;
        // The callback writes into the local above, so the wait below must see it arrive before
        // this function returns. Refused addresses are expected to call back too.
        submitNewsletterSignup (address,
                                [&told] (SignupOutcome o, const tw::platform::HttpsResult& r)
                                {
                                    told.outcome = o;
                                    told.result = r;
                                });
        EXPECT_TRUE (tw::test::dispatchUntil ([&] { return told.outcome.has_value(); }));
        return told;
    }

    tw::test::LoopbackHttpsServer& server = tw::test::LoopbackHttpsServer::fresh();
};
} // namespace

TEST_F (EmailSignupTest, SendsTheAddressAndTheFixedMessageAndSaysSo)
{
    const auto told = submit ("  reader@example.org ");
    ASSERT_TRUE (told.outcome.has_value());
    EXPECT_EQ (*told.outcome, SignupOutcome::sent);
    EXPECT_EQ (signupOutcomeText (*told.outcome, told.result), "Thank you for signing up.");
    ASSERT_EQ (server.posts().size(), 1);
    const auto post = server.posts()[0];
    EXPECT_TRUE (post.startsWith ("POST /style/js/newsletterparams.php")) << post;
    // The leading LF ends the headers, so the body has to begin with the email field. The blanks
    // around the address are gone, and the values are percent-encoded: @ as %40, a space as %20
    // and not as a plus, the colon as %3A.
    EXPECT_TRUE (post.endsWith ("\nemail=reader%40example.org&message=InApp%20Email%20Signup%3ATarnishworks")) << post;
    EXPECT_EQ (newsletterSignupMessage(), "InApp Email Signup:Tarnishworks");
}

TEST_F (EmailSignupTest, FailuresAreToldAsFailuresAndBadAddressesAreNeverSent)
{
    struct Case
    {
        const char* name;
        juce::String server;
        Status expected;
    };
    const Case cases[] = {
        { "server error", server.url ("/fail"), Status::httpError },
        { "nothing listening", "https://127.0.0.1:1", Status::failed },
    };
    for (const auto& c : cases)
    {
        tw::platform::setMakerWebServer (c.server);
        const auto told = submit ("reader@example.org");
        ASSERT_TRUE (told.outcome.has_value()) << c.name;
        EXPECT_EQ (*told.outcome, SignupOutcome::failed) << c.name;
        EXPECT_EQ (told.result.status, c.expected) << c.name;
        EXPECT_TRUE (signupOutcomeText (*told.outcome, told.result).startsWith ("Your address could not be sent"));
    }
    const int postsBefore = server.posts().size();
    // Back to the server that answers: a bad address sent by mistake would arrive and raise the
    // count, whereas at the last case's dead port it would go unnoticed.
    tw::platform::setMakerWebServer (server.base());
    for (const char* bad : { "", "reader", "reader@", "@example.org", "reader@example", "a b@example.org" })
    {
        const auto told = submit (bad);
        // An empty optional is unequal to any outcome, so a callback that never came fails here as
        // well.
        EXPECT_EQ (told.outcome, SignupOutcome::invalidAddress) << bad;
    }
    EXPECT_EQ (server.posts().size(), postsBefore);
}

TEST (EmailAddressCheck, AcceptsAddressesAndRefusesTheRest)
{
    struct Case
    {
        const char* address;
        bool plausible;
    };
    // Refused are a missing or second @, a domain without a dot, empty domain labels, a label
    // starting with a hyphen, a leading or doubled dot before the @, blanks and underscores in the
    // domain. The last entry holds a line break followed by a mail header, which must not pass as
    // part of an address.
    const Case cases[] = {
        { "reader@example.org", true },
        { "first.last+news@mail.example.co.uk", true },
        { "x@a-b.example", true },
        { "", false },
        { "reader", false },
        { "reader@", false },
        { "@example.org", false },
        { "reader@example", false },
        { "reader@@example.org", false },
        { "re@der@example.org", false },
        { "reader@.example.org", false },
        { "reader@example..org", false },
        { "reader@-example.org", false },
        { ".reader@example.org", false },
        { "re..ader@example.org", false },
        { "reader @example.org", false },
        { "reader@exa_mple.org", false },
        { "reader@example.org\r\nBcc: x@y.z", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isPlausibleEmailAddress (c.address), c.plausible) << c.address;
    // One character more than the 64 that mail standards allow before the @.
    EXPECT_FALSE (isPlausibleEmailAddress (juce::String::repeatedString ("a", 65) + "@example.org"));
    // 2 + 250 + 4 = 256 characters in all, and the 250-character label alone is far beyond the 63
    // that DNS allows.
    EXPECT_FALSE (isPlausibleEmailAddress ("a@" + juce::String::repeatedString ("b", 250) + ".org"));
}
