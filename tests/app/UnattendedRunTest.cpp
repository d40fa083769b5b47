// Runs the built program the way a user's script would: "Tarnishworks -r in.jpg,out.jpg" with a
// fresh configuration folder, then checks its files with tools nobody here wrote.
#include "imagecore/DamagedPhotoFixtures.h"
#include "imagecore/ExifFixtures.h"
#include "imagecore/base/PartialFile.h"
#include "support/TestSupport.h"
#include "platform/FileClaims.h"
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
juce::File programFile()
{
    // <build>/tests/test_app -> <build>/app/Tarnishworks
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile ("app")
        .getChildFile ("Tarnishworks");
}

bool toolExists (const char* name)
{
    juce::ChildProcess p;
    return p.start (juce::StringArray { "sh", "-c", juce::String ("command -v ") + name }) &&
           p.waitForProcessToFinish (10000) && p.getExitCode() == 0;
}

juce::String runTool (const juce::StringArray& args)
{
    juce::ChildProcess p;
    if (! p.start (args))
        return {};
    auto text = p.readAllProcessOutput();
    p.waitForProcessToFinish (30000);
    return text;
}

// A 40 x 30 JPEG stored on its side (Exif orientation 6) at 300 dpi, with a comment segment.
void writeInput (const juce::File& file)
{
    tw::test::ExifBuilder exif (false);
    const int dir = exif.addDirectory();
    exif.addShort (dir, 0x112, 6);
    exif.addRational (dir, 0x11a, 300, 1);
    exif.addRational (dir, 0x11b, 300, 1);
    exif.addShort (dir, 0x128, 2);
    tw::test::JpegRecipe recipe;
    recipe.width = 40;
    recipe.height = 30;
    recipe.xDensity = recipe.yDensity = 300;
    recipe.pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 6);
        p[1] = (juce::uint8) (y * 8);
        p[2] = (juce::uint8) (x < 20 ? 40 : 200);
    };
    recipe.markers.push_back ({ 0xe1, exif.app1Payload() });
    const std::string comment = "tarnish test comment";
    recipe.markers.push_back ({ 0xfe, tw::test::Bytes (comment.begin(), comment.end()) });
    const auto bytes = tw::test::makeJpeg (recipe);
    file.replaceWithData (bytes.data(), bytes.size());
}

struct UnattendedRun : public ::testing::Test
{
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "the program opens a window: needs a display (the test script runs under Xvfb)";
        if (! programFile().existsAsFile())
            GTEST_SKIP() << "the program is not built: " << programFile().getFullPathName();
        writeInput (folder.file ("in.jpg"));
    }

    // One run of the program with the test's own home and configuration folders, empty before the
    // first run of each test (a new user); later runs find what the first one left, as a user's would.
    int run (const juce::String& output)
    {
        return runWith ({ "-r", folder.file ("in.jpg").getFullPathName() + "," + output });
    }

    // What the run writes to standard error goes into `errors`; with streams set to
    // wantStdOut, standard output goes there instead.
    int runWith (const juce::StringArray& arguments, const juce::File& program = programFile(),
                 int streams = juce::ChildProcess::wantStdErr)
    {
        const auto saveHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        const auto saveConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        setenv ("HOME", user.get().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", user.file ("config").getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess p;
        juce::StringArray command { program.getFullPathName() };
        command.addArray (arguments);
        const bool started = p.start (command, streams);
        setenv ("HOME", saveHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", saveConfig.toRawUTF8(), 1);
        if (! started)
            return -1;
        errors = p.readAllProcessOutput();
        // A generous guard so that a hang fails the test instead of the whole run.
        if (! p.waitForProcessToFinish (120000))
        {
            p.kill();
            return -2;
        }
        return (int) p.getExitCode();
    }

    juce::var exif (const juce::File& f)
    {
        const auto text = runTool ({ "exiftool", "-j", "-n", f.getFullPathName() });
        const auto parsed = juce::JSON::parse (text);
        return parsed.isArray() && parsed.size() == 1 ? parsed[0] : juce::var();
    }

    tw::test::TempFolder folder, user;
    juce::String errors;
};
} // namespace

TEST_F (UnattendedRun, WritesEachFormatAndNumbersASecondRun)
{
    if (! toolExists ("exiftool") || ! toolExists ("tiffinfo"))
        GTEST_SKIP() << "exiftool and tiffinfo are needed as oracles";

    for (const char* name : { "out.jpg", "out.jpg", "out.png", "out.tif" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (run (folder.file (name).getFullPathName()), 0) << errors;
    }
    for (const char* name : { "out.jpg", "out (1).jpg", "out.png", "out.tif" })
        EXPECT_TRUE (folder.file (name).existsAsFile()) << name << "\n" << errors;
    EXPECT_FALSE (folder.file ("out (2).jpg").exists());

    for (const char* name : { "out.jpg", "out (1).jpg" })
    {
        SCOPED_TRACE (name);
        const auto info = exif (folder.file (name));
        ASSERT_TRUE (info.isObject());
        // Turned upright when opened: 30 x 40, and the carried Exif now says so.
        EXPECT_EQ ((int) info["ImageWidth"], 30);
        EXPECT_EQ ((int) info["ImageHeight"], 40);
        EXPECT_EQ ((int) info["Orientation"], 1);
        EXPECT_EQ ((double) info["XResolution"], 300.0);
        EXPECT_EQ ((double) info["YResolution"], 300.0);
        EXPECT_EQ (info["Comment"].toString(), "tarnish test comment");
    }

    const auto png = exif (folder.file ("out.png"));
    ASSERT_TRUE (png.isObject());
    EXPECT_EQ ((int) png["ImageWidth"], 30);
    EXPECT_EQ ((int) png["PixelsPerUnitX"], 11811); // 300 dpi
    EXPECT_EQ ((int) png["PixelUnits"], 1);

    const auto tiff = runTool ({ "tiffinfo", folder.file ("out.tif").getFullPathName() });
    EXPECT_TRUE (tiff.contains ("Image Width: 30 Image Length: 40")) << tiff;
    EXPECT_TRUE (tiff.contains ("Resolution: 300, 300")) << tiff;
    EXPECT_TRUE (tiff.contains ("Extra Samples: 1<unassoc-alpha>")) << tiff;
    EXPECT_TRUE (tiff.contains ("Samples/Pixel: 4")) << tiff;
}

TEST_F (UnattendedRun, FailureToWriteEndsWithAnErrorCode)
{
    // The output's folder is a file: nothing can be written there.
    folder.file ("blocked").replaceWithText ("x");
    EXPECT_EQ (run (folder.file ("blocked").getChildFile ("out.jpg").getFullPathName()), 1);
    EXPECT_TRUE (errors.contains ("Save Image")) << errors;
    // An input that is not a photo: nothing to save, said so, error code.
    folder.file ("in.jpg").replaceWithText ("not a photo");
    EXPECT_EQ (run (folder.file ("out.jpg").getFullPathName()), 1);
    EXPECT_FALSE (folder.file ("out.jpg").exists());
}

TEST_F (UnattendedRun, EveryFailureIsSaidInOneLine)
{
    // A script reads one line for why its run failed: a picture that cannot be read used to be
    // followed by a second complaint that there was no image to save.
    folder.file ("blocked").replaceWithText ("x");
    folder.file ("not a photo.jpg").replaceWithText ("not a photo");
    struct Case
    {
        juce::String input, output;
        int code;
        const char* says;
    };
    const Case cases[] = {
        { folder.file ("not a photo.jpg").getFullPathName(), folder.file ("out.jpg").getFullPathName(), 1,
          "could not be opened" },
        { folder.file ("in.jpg").getFullPathName(), folder.file ("blocked").getChildFile ("out.jpg").getFullPathName(),
          1, "Save Image" },
        { folder.file ("absent.jpg").getFullPathName(), folder.file ("out.jpg").getFullPathName(), 2,
          "does not exist" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input + "," + c.output);
        EXPECT_EQ (runWith ({ "-r", c.input + "," + c.output }), c.code) << errors;
        EXPECT_TRUE (errors.contains (c.says)) << errors;
        EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
        EXPECT_FALSE (errors.contains ("no image to save")) << errors;
    }
    EXPECT_FALSE (folder.file ("out.jpg").exists());
}

TEST_F (UnattendedRun, ADamagedPhotoIsRenderedWithAWarningSayingHowMuchWasRead)
{
    // A photo cut short (a download that stopped): the library fills in the rest, and the run goes
    // on as before, but no longer without a word.
    tw::test::JpegRecipe recipe;
    recipe.width = 320;
    recipe.height = 240;
    recipe.pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 7 + y * 3);
        p[1] = (juce::uint8) (x * y);
        p[2] = (juce::uint8) (y * 11);
    };
    const auto bytes = tw::test::makeJpeg (recipe);
    for (const double kept : { 0.6, 0.1 })
    {
        SCOPED_TRACE (kept);
        const auto cut = folder.file ("cut.jpg");
        ASSERT_TRUE (cut.replaceWithData (bytes.data(), (size_t) ((double) bytes.size() * kept)));
        const auto out = folder.file ("out-" + juce::String (kept) + ".png");
        EXPECT_EQ (runWith ({ "-r", cut.getFullPathName() + "," + out.getFullPathName() }), 0) << errors;
        EXPECT_TRUE (out.existsAsFile());
        EXPECT_TRUE (errors.contains ("Warning: \"cut.jpg\" is damaged or cut short")) << errors;
        EXPECT_TRUE (errors.contains (" of its 240 rows could be read")) << errors;
        EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
    }
    // A sound photo says nothing.
    EXPECT_EQ (run (folder.file ("sound.png").getFullPathName()), 0) << errors;
    EXPECT_TRUE (errors.isEmpty()) << errors;
}

TEST_F (UnattendedRun, ATakenNameGetsTheNextNumberAndTheNameWrittenIsPrinted)
{
    const auto out = folder.file ("out.jpg");
    const juce::StringArray arguments { "-r", folder.file ("in.jpg").getFullPathName() + "," + out.getFullPathName() };
    ASSERT_EQ (runWith (arguments, programFile(), juce::ChildProcess::wantStdOut), 0);
    EXPECT_EQ (errors.trimEnd(), out.getFullPathName());
    const auto before = out.getLastModificationTime();
    ASSERT_EQ (runWith (arguments, programFile(), juce::ChildProcess::wantStdOut), 0);
    const auto numbered = folder.file ("out (1).jpg");
    EXPECT_EQ (errors.trimEnd(), numbered.getFullPathName());
    EXPECT_TRUE (numbered.existsAsFile());
    EXPECT_EQ (out.getLastModificationTime(), before); // the first result is kept
}

TEST_F (UnattendedRun, RunsThatCannotDoTheirJobEndAtOnceWithAMessage)
{
    // Each of these used to open the window and wait for a user (or, without an output, end with
    // 0 having written nothing); a script calling the program would hang.
    folder.file ("a folder").createDirectory();
    ASSERT_EQ (mkfifo (folder.file ("pipe.jpg").getFullPathName().toRawUTF8(), 0600), 0);
    folder.file ("in,put.jpg").replaceWithText ("x");
    const auto in = folder.file ("in.jpg").getFullPathName();
    const auto out = folder.file ("out.png").getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* says;
    };
    const Case cases[] = {
        { { "-r" }, "no input file" },
        { { "-r", in }, "no output file" },
        { { "-r", folder.file ("absent.jpg").getFullPathName() + "," + out }, "does not exist" },
        { { "-r", folder.file ("a folder").getFullPathName() + "," + out }, "is a folder" },
        { { "-r", folder.file ("pipe.jpg").getFullPathName() + "," + out }, "not a regular file" },
        { { "-r", folder.file ("in,put.jpg").getFullPathName() + "," + out }, "cannot contain" },
        { { "-r", in + "," + folder.file ("a folder").getFullPathName() }, "is a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_EQ (runWith (c.arguments), 2) << errors;
        EXPECT_TRUE (errors.contains (c.says)) << errors;
        EXPECT_TRUE (errors.contains ("Usage:")) << errors;
    }
    EXPECT_FALSE (folder.file ("out.png").exists());
}

TEST_F (UnattendedRun, MissingTexturePackIsReported)
{
    // The program alone in a folder, without the texture pack beside it.
    tw::test::TempFolder alone;
    const auto copy = alone.file (programFile().getFileName());
    ASSERT_TRUE (programFile().copyFileTo (copy));
    ASSERT_TRUE (copy.setExecutePermission (true));
    EXPECT_EQ (
        runWith ({ "-r", folder.file ("in.jpg").getFullPathName() + "," + folder.file ("out.png").getFullPathName() },
                 copy),
        0)
        << errors;
    EXPECT_TRUE (errors.contains ("texture pack")) << errors;
    EXPECT_TRUE (folder.file ("out.png").existsAsFile());
}

TEST_F (UnattendedRun, LeavesNoTemporaryFilesBehind)
{
    // The copy of the opened photo ("origBeforeEdit.tmp") used to stay after every run.
    ASSERT_EQ (run (folder.file ("out.png").getFullPathName()), 0) << errors;
    const auto appFolder = user.file ("config").getChildFile ("Tarnishworks");
    ASSERT_TRUE (appFolder.isDirectory());
    for (const auto& entry : juce::RangedDirectoryIterator (appFolder, true, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        EXPECT_FALSE (name.endsWith (".tmp") || PartialFile::hasReservedName (name) || name.contains ("_temp"))
            << entry.getFile().getFullPathName();
    }
    EXPECT_EQ (PartialFile::pendingWritesFolder (appFolder).getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 2); // in.jpg, out.png
}

TEST_F (UnattendedRun, LeavesTheCopyOfAWindowOpenBesideIt)
{
    // A window running beside the run (it holds the instance lock) keeps its copy of the photo it
    // opened, which it needs to crop: the run writes no copy of its own, so it removes none.
    const auto appFolder = user.file ("config").getChildFile ("Tarnishworks");
    ASSERT_TRUE (appFolder.createDirectory());
    const tw::platform::InstanceLock otherWindow (appFolder.getChildFile (".instances.lock"));
    const auto copy = appFolder.getChildFile ("origBeforeEdit.tmp");
    ASSERT_TRUE (copy.replaceWithText ("the other window's photo"));

    ASSERT_EQ (run (folder.file ("out.png").getFullPathName()), 0) << errors;
    EXPECT_TRUE (folder.file ("out.png").existsAsFile());
    EXPECT_EQ (copy.loadFileAsString(), "the other window's photo");
}

TEST_F (UnattendedRun, EveryDamagedPictureIsRenderedWithOneTruthfulWarningAndEndsWithZero)
{
    // One way for every format: what could be read is rendered, standard error has the one
    // warning line, and the run ends with 0 as for a sound photo.
    for (const auto& c : tw::test::damaged::damageCases())
    {
        SCOPED_TRACE (juce::String (c.format) + " " + c.damage);
        auto bytes = tw::test::damaged::soundPhoto (c.format, folder.file ("scratch.tif"));
        const auto sound = folder.file (juce::String ("sound.") + c.format);
        ASSERT_TRUE (sound.replaceWithData (bytes.data(), bytes.size()));
        c.apply (bytes, sound);
        const auto damaged = folder.file (juce::String ("damaged.") + c.format);
        ASSERT_TRUE (damaged.replaceWithData (bytes.data(), bytes.size()));
        const auto out =
            folder.file (juce::String ("out-") + c.format + "-" + juce::String (c.damage).replace (" ", "-") + ".png");
        EXPECT_EQ (runWith ({ "-r", damaged.getFullPathName() + "," + out.getFullPathName() }), 0) << errors;
        EXPECT_TRUE (out.existsAsFile());
        EXPECT_TRUE (errors.startsWith (juce::String ("Warning: \"damaged.") + c.format + "\" is damaged")) << errors;
        EXPECT_TRUE (errors.contains (c.says)) << errors;
        EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
    }
}

TEST_F (UnattendedRun, AJpegTooLargeForTheFormatIsRefusedForThatReason)
{
    // 65535 pixels wide: a PNG takes it, a JPEG cannot (at most 65500 a side), and the run says so
    // before it renders, instead of blaming the disk or the memory.
    tw::test::PngRecipe recipe;
    recipe.width = 65535;
    recipe.height = 2;
    for (int y = 0; y < recipe.height; ++y)
        recipe.rows.push_back (tw::test::Bytes ((size_t) recipe.width * 3, (juce::uint8) (90 + 60 * y)));
    const auto bytes = tw::test::makePng (recipe);
    const auto wide = folder.file ("wide.png");
    ASSERT_TRUE (wide.replaceWithData (bytes.data(), bytes.size()));

    EXPECT_EQ (runWith ({ "-r", wide.getFullPathName() + "," + folder.file ("wide-out.jpg").getFullPathName() }), 1)
        << errors;
    EXPECT_TRUE (errors.contains ("a JPEG holds at most 65500 pixels a side, and the picture is 65535 x 2")) << errors;
    EXPECT_FALSE (errors.contains ("disk may be full")) << errors;
    EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
    EXPECT_FALSE (folder.file ("wide-out.jpg").exists());

    EXPECT_EQ (runWith ({ "-r", wide.getFullPathName() + "," + folder.file ("wide-out.png").getFullPathName() }), 0)
        << errors;
    EXPECT_TRUE (folder.file ("wide-out.png").existsAsFile());
}

TEST_F (UnattendedRun, NamesThatWouldSplitTheLineAreRefusedInOneLine)
{
    const auto in = folder.file ("in.jpg").getFullPathName();
    struct Case
    {
        juce::String input, output;
        const char* shows;
    };
    const Case cases[] = {
        { in, folder.file ("out\nx.png").getFullPathName(), "out\\nx.png" },
        { in, folder.file ("tab\tout.png").getFullPathName(), "tab\\tout.png" },
        { folder.file ("in\x1b.jpg").getFullPathName(), folder.file ("out.png").getFullPathName(), "in\\x1b.jpg" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input + "," + c.output);
        EXPECT_EQ (runWith ({ "-r", c.input + "," + c.output }), 2) << errors;
        EXPECT_TRUE (errors.contains ("control character")) << errors;
        EXPECT_TRUE (errors.contains (c.shows)) << errors;
        EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
    }
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // in.jpg alone
}

TEST_F (UnattendedRun, ARefusedTypeNamesEveryExtensionThatCanBeWritten)
{
    EXPECT_EQ (run (folder.file ("out.bmp").getFullPathName()), 1) << errors;
    EXPECT_TRUE (errors.contains ("Use .jpg, .jpeg, .png, .tif or .tiff.")) << errors;
    EXPECT_EQ (juce::StringArray::fromLines (errors.trimEnd()).size(), 1) << errors;
}

TEST_F (UnattendedRun, LibraryMessagesAddNoLinesOfTheirOwn)
{
    // An Exif block with an unknown orientation, a directory that points back at itself and an
    // entry with a huge count: the photo's pixels are sound, so the run says nothing at all.
    tw::test::ExifBuilder exif (false);
    const int dir = exif.addDirectory();
    exif.addShort (dir, 0x112, 9);
    exif.addRawOffset (dir, 0x10f, 2, 0x7ffffff0u, 8);
    const int exifDir = exif.addDirectory();
    exif.addLink (dir, 0x8769, exifDir);
    exif.addLink (exifDir, 0x8769, dir);
    exif.setNext (dir, dir);
    const auto payload = exif.app1Payload();
    tw::test::JpegRecipe recipe;
    recipe.width = 40;
    recipe.height = 30;
    recipe.markers.push_back ({ 0xe1, payload });
    const auto bytes = tw::test::makeJpeg (recipe);
    const auto odd = folder.file ("odd exif.jpg");
    ASSERT_TRUE (odd.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_EQ (runWith ({ "-r", odd.getFullPathName() + "," + folder.file ("odd.tif").getFullPathName() }), 0)
        << errors;
    EXPECT_TRUE (errors.isEmpty()) << errors;
    EXPECT_TRUE (folder.file ("odd.tif").existsAsFile());
}

namespace
{
// The program started with posix_spawn, so that its process id is known: standard error into a
// file, the test's own home and configuration folders.
struct SpawnedProgram
{
    pid_t pid = -1;
    juce::File errorsFile;

    bool start (const juce::StringArray& arguments, const juce::File& home, const juce::File& errorsTo,
                const juce::StringPairArray& extraEnvironment = {})
    {
        errorsFile = errorsTo;
        std::vector<std::string> args { programFile().getFullPathName().toStdString() };
        for (const auto& a : arguments)
            args.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_CONFIG_HOME=", 0) != 0 &&
                ! extraEnvironment.containsKey (juce::String (entry.substr (0, entry.find ('=')))))
                env.push_back (entry);
        }
        env.push_back ("HOME=" + home.getFullPathName().toStdString());
        env.push_back ("XDG_CONFIG_HOME=" + home.getChildFile ("config").getFullPathName().toStdString());
        for (const auto& key : extraEnvironment.getAllKeys())
            env.push_back ((key + "=" + extraEnvironment[key]).toStdString());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 2, errorsTo.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        return rc == 0;
    }

    // Waits (for the state, not a time: the guard only ends a hang) until the process has a handler
    // on any of sigs, or has ended; true when it has one.
    bool waitUntilCatchingAny (std::initializer_list<int> sigs)
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status");
        juce::uint64 bits = 0;
        for (const int sig : sigs)
            bits |= (juce::uint64) 1 << (sig - 1);
        for (int i = 0; i < 200000; ++i)
        {
            for (const auto& line : juce::StringArray::fromLines (status.loadFileAsString()))
                if (line.startsWith ("SigCgt:") &&
                    ((juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() & bits) != 0)
                    return true;
            if (waitpid (pid, nullptr, WNOHANG) != 0)
                return false;
            usleep (200);
        }
        return false;
    }

    // The wait status once the process has ended (a generous guard ends a hang).
    int finish()
    {
        for (int i = 0; i < 1200; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
                return status;
            usleep (100000);
        }
        kill (pid, SIGKILL);
        int status = 0;
        waitpid (pid, &status, 0);
        return -1;
    }
};
} // namespace

TEST_F (UnattendedRun, AStopInItsFirstMillisecondsIsSaidInOneLine)
{
    // The framework puts its own interrupt handler in place while it starts, before the run reads
    // its command line; the run's notice is set up before that and wins. Each stop signal is sent
    // the moment the program first takes any of them, so a notice that came only with the run, or
    // after the framework's handler, is caught out.
    for (const int sig : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (sig);
        SpawnedProgram program;
        ASSERT_TRUE (program.start (
            { "-r", folder.file ("in.jpg").getFullPathName() + "," + folder.file ("stopped.png").getFullPathName() },
            user.get(), folder.file ("errors.txt")));
        ASSERT_TRUE (program.waitUntilCatchingAny ({ SIGINT, SIGTERM, SIGHUP }));
        kill (program.pid, sig);
        const int status = program.finish();
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == sig) << status;
        const auto said = folder.file ("errors.txt").loadFileAsString();
        EXPECT_EQ (said, juce::String ("Tarnishworks: the unattended run was ended by ") +
                             (sig == SIGINT    ? "SIGINT"
                              : sig == SIGTERM ? "SIGTERM"
                                               : "SIGHUP") +
                             " before it finished.\n");
        EXPECT_FALSE (folder.file ("stopped.png").exists());
    }
}

TEST_F (UnattendedRun, AWindowEndedBySigintOrSigtermRemovesItsSocket)
{
    tw::test::TempFolder runtime;
    ASSERT_EQ (chmod (runtime.get().getFullPathName().toRawUTF8(), 0700), 0);
    const auto socket = runtime.file ("Tarnishworks.socket");
    for (const int sig : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (sig);
        SpawnedProgram program;
        juce::StringPairArray environment;
        environment.set ("XDG_RUNTIME_DIR", runtime.get().getFullPathName());
        ASSERT_TRUE (program.start ({ folder.file ("in.jpg").getFullPathName() }, user.get(),
                                    folder.file ("window-errors.txt"), environment));
        // The socket appears once the window start has become the one instance.
        bool listening = false;
        for (int i = 0; i < 600 && ! listening; ++i)
        {
            listening = socket.exists();
            if (! listening)
                usleep (50000);
        }
        ASSERT_TRUE (listening) << folder.file ("window-errors.txt").loadFileAsString();
        kill (program.pid, sig);
        program.finish();
        EXPECT_FALSE (socket.exists());
    }
}
