// Our Exif reading checked against exiftool's on JPEGs that we wrote and exiftool tagged.
// Skipped where exiftool is not installed.
#include <gtest/gtest.h>

#include "imagecore/ExifFixtures.h"
#include "support/TestSupport.h"

using namespace tw::test;

namespace
{
// Tries two fixed paths and not the search path. If neither exists the result is a default File,
// for which existsAsFile() is false.
juce::File findExiftool()
{
    for (const char* p : { "/usr/bin/exiftool", "/usr/local/bin/exiftool" })
        if (juce::File (p).existsAsFile())
            return juce::File (p);
    return {};
}

// Returns what the process printed. If it cannot be started the text is empty and exitCode keeps
// the value the caller gave it, so callers must preset it to something other than 0.
juce::String run (const juce::StringArray& args, int* exitCode = nullptr, bool withErrors = false)
{
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut | (withErrors ? juce::ChildProcess::wantStdErr : 0)))
        return {};
    // The output is read before the wait: reading drains the pipe until the child closes it, while
    // a child blocked on a full pipe would never finish.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    if (exitCode != nullptr)
        *exitCode = (int) process.getExitCode();
    return text;
}

// exiftool's numeric reading of the tags of several files: one object per file.
juce::var readWithExiftool (const juce::File& tool, const juce::StringArray& files)
{
    // With -j exiftool prints a JSON array, and -n gives plain numbers, so an orientation arrives
    // as 6 and not as a phrase.
    juce::StringArray args { tool.getFullPathName(),
                             "-j",
                             "-n",
                             "-Orientation",
                             "-XResolution",
                             "-YResolution",
                             "-ResolutionUnit",
                             "-Make",
                             "-Model",
                             "-DateTimeOriginal",
                             "-ExposureTime",
                             "-FNumber",
                             "-ISO",
                             "-FocalLength",
                             "-Flash",
                             "-UserComment",
                             "-GPSLatitude",
                             "-GPSLongitude",
                             "-GPSAltitude",
                             "-ExifByteOrder",
                             "-ThumbnailLength" };
    args.addArray (files);
    const auto text = run (args);
    const auto parsed = juce::JSON::parse (text);
    // This check does not stop the test, since the ASSERT macros need a function that returns
    // void. Callers therefore check the array or its size again.
    EXPECT_TRUE (parsed.isArray()) << text;
    return parsed;
}

// gtest makes a new fixture object for each test, so the folder, the captured streams and the tool
// lookup are set up anew. A skip in SetUp() keeps the test body from running.
class ExiftoolOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tool = findExiftool();
        if (! tool.existsAsFile())
            GTEST_SKIP() << "exiftool is not installed";
    }

    // A photograph written by our own JPEG writer.
    juce::File writeOurJpeg (const juce::String& name)
    {
        juce::Image image (juce::Image::RGB, 40, 30, true);
        // The left half is orange and the rest stays black.
        image.clear ({ 0, 0, 20, 30 }, juce::Colours::orange);
        image.getProperties()->set ("resX", 300);
        image.getProperties()->set ("resY", 300);
        const auto file = temp.file (name);
        // The stream is flushed and closed when the function returns, so the file is complete
        // before exiftool or the reader opens it.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        tw::JPEGImageFormat format;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return file;
    }

    TempFolder temp;
    CapturedReaderOutput output;
    juce::File tool;
};
} // namespace

// Sixteen files are tagged and then read by both sides. Orientation, byte order and resolution are
// compared for each file, the other camera fields for the two files that carry them.
TEST_F (ExiftoolOracleTest, CameraTagsInBothByteOrdersAgree)
{
    // One exiftool run tags all files: every orientation in both byte orders, with the other
    // camera fields on the first file of each order.
    juce::StringArray args { tool.getFullPathName(), "-q", "-overwrite_original" };
    juce::StringArray files;
    for (const char* order : { "II", "MM" })
        for (int orientation = 1; orientation <= 8; ++orientation)
        {
            const auto file = writeOurJpeg (juce::String (order) + juce::String (orientation) + ".jpg");
            files.add (file.getFullPathName());
            // -execute separates the commands within one process, so it belongs between files and
            // not before the first. The current file is already in the list, which is why a size
            // of 1 means the first.
            if (files.size() > 1)
                args.add ("-execute");
            // The # makes exiftool take the number as the stored value and not match it against
            // its descriptions.
            args.addArray ({ juce::String ("-ExifByteOrder=") + order, "-Orientation#=" + juce::String (orientation) });
            if (orientation == 1)
                args.addArray ({ "-Make=Test Camera Works", "-Model=TW-1 Mark II", "-XResolution=240",
                                 "-YResolution=180", "-ResolutionUnit=inches", "-DateTimeOriginal=2019:08:07 06:05:04",
                                 "-ExposureTime=1/125", "-FNumber=5.6", "-ISO=200", "-FocalLength=35",
                                 "-EXIF:Flash#=25", "-UserComment=hello from the oracle", "-GPSLatitude=48.8583",
                                 "-GPSLatitudeRef=N", "-GPSLongitude=2.2945", "-GPSLongitudeRef=W", "-GPSAltitude=35.5",
                                 "-GPSAltitudeRef=0" });
            args.add (file.getFullPathName());
        }
    // Preset to -1, so that a process that never starts fails the check below.
    int exitCode = -1;
    const auto text = run (args, &exitCode, true);
    ASSERT_EQ (exitCode, 0) << text;

    const auto theirs = readWithExiftool (tool, files);
    ASSERT_TRUE (theirs.isArray());
    // exiftool reports the files in the order they were given, so with equal counts index f names
    // the same file on both sides.
    ASSERT_EQ (theirs.size(), files.size());

    for (int f = 0; f < files.size(); ++f)
    {
        SCOPED_TRACE (files[f].toStdString());
        const auto& t = theirs[f];
        ASSERT_EQ (readJpegInfo (juce::File (files[f])), 1);
        const auto& i = JpegExifReader::imageInfo();
        EXPECT_EQ (i.orientation, (int) t["Orientation"]);
        EXPECT_EQ (t["ExifByteOrder"].toString(), files[f].contains ("MM") ? "MM" : "II");

        // Our writer's JFIF and exiftool's Exif resolution both travel; our Exif reading
        // takes the Exif one (exiftool reads it too when it is there).
        EXPECT_EQ ((int) i.xResolution, (int) t["XResolution"]);
        EXPECT_EQ ((int) i.yResolution, (int) t["YResolution"]);

        // Make was written only together with orientation 1, so the files for orientations 2 to 8
        // end here.
        if (! t.hasProperty ("Make"))
            continue;
        EXPECT_EQ (juce::String (i.cameraMake), t["Make"].toString());
        EXPECT_EQ (juce::String (i.cameraModel), t["Model"].toString());
        EXPECT_EQ (juce::String (i.dateTime), t["DateTimeOriginal"].toString());
        // JSON numbers arrive as doubles. They are narrowed to float and compared with a small
        // tolerance, since 0.008 and 5.6 have no exact binary form.
        EXPECT_FLOAT_EQ (i.exposureTime, (float) (double) t["ExposureTime"]);
        EXPECT_FLOAT_EQ (i.aperture, (float) (double) t["FNumber"]);
        EXPECT_EQ (i.isoEquivalent, (int) t["ISO"]);
        EXPECT_FLOAT_EQ (i.focalLength, (float) (double) t["FocalLength"]);
        EXPECT_EQ (i.flash, (int) t["Flash"]);
        // Exif stores inches as unit 2.
        EXPECT_EQ (i.resolutionUnit, 2);
        EXPECT_EQ (juce::String (i.comment), t["UserComment"].toString());
        EXPECT_EQ (i.gpsPresent, 1);
        EXPECT_EQ (i.gpsLatitude[0], 'N');
        EXPECT_EQ (i.gpsLongitude[0], 'W');
        // exiftool gives signed decimal degrees; ours is degrees, minutes and seconds.
        int deg = 0, min = 0;
        double sec = 0;
        // The first two characters are the hemisphere letter and its separator. 48.8583 degrees is
        // 48d 51m 29.88s. All three numbers must be read, because the longitude below reuses the
        // variables and would otherwise keep values of the latitude.
        ASSERT_EQ (std::sscanf (i.gpsLatitude + 2, "%dd %dm %lfs", &deg, &min, &sec), 3) << i.gpsLatitude;
        EXPECT_NEAR (deg + min / 60.0 + sec / 3600.0, (double) t["GPSLatitude"], 1e-4);
        ASSERT_EQ (std::sscanf (i.gpsLongitude + 2, "%dd %dm %lfs", &deg, &min, &sec), 3) << i.gpsLongitude;
        // West is negative in exiftool's output, so ours is negated: 2d 17m 40.2s W compares with
        // -2.2945. The tolerance of 1e-4 degrees is 0.36 seconds, which leaves room for rounded
        // seconds.
        EXPECT_NEAR (-(deg + min / 60.0 + sec / 3600.0), (double) t["GPSLongitude"], 1e-4);
        EXPECT_STREQ (i.gpsAltitude, " 35.50m");
        EXPECT_NEAR ((double) t["GPSAltitude"], 35.5, 1e-9);
    }
}

// A tagged file is loaded and saved twice, once as it is and once with its carried orientation set
// to normal. exiftool then reads both copies, and our reader the second one.
TEST_F (ExiftoolOracleTest, ExifSurvivesOurDecodeAndEncodeAndIsMadeUpright)
{
    const auto file = writeOurJpeg ("src.jpg");
    int exitCode = -1;
    run ({ tool.getFullPathName(), "-q", "-overwrite_original", "-ExifByteOrder=MM", "-Orientation#=6",
           "-Make=Round Trip", "-Comment=file comment", file.getFullPathName() },
         &exitCode);
    ASSERT_EQ (exitCode, 0);

    auto image = tw::loadImageFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), 300);

    // The image is captured by reference, so each call writes the pixels and properties it has at
    // that moment.
    auto save = [&] (const juce::String& name)
    {
        const auto out = temp.file (name);
        juce::FileOutputStream stream (out);
        tw::JPEGImageFormat format;
        EXPECT_TRUE (format.writeImageToStream (image, stream));
        return out;
    };

    const auto kept = save ("kept.jpg");
    // Orientation 6 is a quarter turn, so the sides swap from 40 x 30 to 30 x 40. The properties
    // are then loaded again from the source, so the carried Exif still says 6 until the call after
    // that resets it.
    image = image.rescaled (30, 40); // stands for turning the pixels upright
    *image.getProperties() = *tw::loadImageFrom (file).getProperties();
    EXPECT_TRUE (tw::setCarriedExifOrientationNormal (image));
    const auto upright = save ("upright.jpg");

    const auto theirs = readWithExiftool (tool, { kept.getFullPathName(), upright.getFullPathName() });
    ASSERT_EQ (theirs.size(), 2);
    // The untouched copy must keep 6 because its pixels still lie on their side. The upright one
    // must say 1, or a viewer would turn it a second time.
    EXPECT_EQ ((int) theirs[0]["Orientation"], 6);
    EXPECT_EQ (theirs[0]["Make"].toString(), "Round Trip");
    EXPECT_EQ ((int) theirs[1]["Orientation"], 1);
    EXPECT_EQ (theirs[1]["Make"].toString(), "Round Trip");

    // The file comment has a JPEG segment of its own outside the Exif block, so it has to survive
    // separately. -s3 prints the bare value without the tag name.
    const auto comment = run ({ tool.getFullPathName(), "-s3", "-Comment", upright.getFullPathName() });
    EXPECT_EQ (comment.trim(), "file comment");

    ASSERT_EQ (readJpegInfo (upright), 1);
    EXPECT_EQ (JpegExifReader::imageInfo().orientation, 1);
    EXPECT_STREQ (JpegExifReader::imageInfo().comment, "file comment");
}

TEST_F (ExiftoolOracleTest, MinimalExifIsReadableByExiftool)
{
    const auto file = writeOurJpeg ("plain.jpg");
    JpegExifReader::resetSectionList();
    ASSERT_EQ (JpegExifReader::readImageInfo (file.getFullPathName().toRawUTF8(), 3), 1);
    // The time has to be set before both the formatter and the Exif builder run, since both
    // results are compared. Taking the expected text from the reader's own formatter keeps a fixed
    // date string out of the test.
    JpegExifReader::imageInfo().fileTime = 1600000000;
    // An Exif date such as 2019:08:07 06:05:04 has 19 characters, plus the terminating zero.
    char expected[20];
    JpegExifReader::formatFileTime (expected);
    JpegExifReader::buildMinimalExif();
    const auto out = temp.file ("minimal.jpg");
    ASSERT_TRUE (JpegExifReader::writeSectionsToFile (out.getFullPathName().toRawUTF8()).wasOk());

    const auto text =
        run ({ tool.getFullPathName(), "-s3", "-DateTimeOriginal", "-ModifyDate", out.getFullPathName() });
    juce::StringArray lines;
    lines.addLines (text.trim());
    // exiftool prints no line for a tag that is absent, so two lines mean that both dates are
    // there, in the order they were asked for.
    ASSERT_EQ (lines.size(), 2) << text;
    EXPECT_EQ (lines[0], juce::String (expected));
    EXPECT_EQ (lines[1], juce::String (expected));
}
