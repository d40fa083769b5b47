// Runs the built program the way a user's script would: "Tarnishworks -r in.jpg,out.jpg" with a
// fresh configuration folder, then checks its files with tools nobody here wrote.
#include "imagecore/ExifFixtures.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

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
    tw::test::JpegSpec spec;
    spec.width = 40;
    spec.height = 30;
    spec.xDensity = spec.yDensity = 300;
    spec.pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 6);
        p[1] = (juce::uint8) (y * 8);
        p[2] = (juce::uint8) (x < 20 ? 40 : 200);
    };
    spec.markers.push_back ({ 0xe1, exif.app1Payload() });
    const std::string comment = "tarnish test comment";
    spec.markers.push_back ({ 0xfe, tw::test::Bytes (comment.begin(), comment.end()) });
    const auto bytes = tw::test::makeJpeg (spec);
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
        const auto saveHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        const auto saveConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        setenv ("HOME", user.get().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", user.file ("config").getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess p;
        const bool started = p.start (juce::StringArray { programFile().getFullPathName(), "-r",
                                                          folder.file ("in.jpg").getFullPathName() + "," + output },
                                      juce::ChildProcess::wantStdErr);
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
