/*
 * Tests sending a picture to another program: scanning a folder for programs, finding their icons,
 * saving the picture under a free name and starting the chosen program with its path. Small shell
 * scripts play the programs and write down the arguments they receive, so a test can tell whether
 * one ran and with what. `SendOwner` supplies the picture and runs the save on the calling thread,
 * which lets results be checked as soon as `sendToApp` returns. A test fills the folder first,
 * then makes the controller, waits for its scan and only then sends by id, where 100 is the first
 * program found.
 */
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/SxProShareSendToAppController.h"
#include "platform/ProcessLaunch.h"
#include "support/TestSupport.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>

namespace
{
// A program standing in for another of the maker's: it writes its argument count and each
// argument, NUL-terminated, to "<itself>.out".
juce::File writeEchoProgram (const juce::File& file)
{
    // The programs folder is only a path until the first program is written, so it is made here.
    file.getParentDirectory().createDirectory();
    // The count is written with `>`, which empties the file, and the arguments are appended with
    // `>>`; the output thus describes the latest run only. NUL as the terminator keeps blanks and
    // line breaks inside an argument unambiguous. The text is written without a byte order mark
    // and with plain line feeds, because the system must find `#!/bin/sh` exactly at the start.
    file.replaceWithText ("#!/bin/sh\n"
                          "out=\"$0.out\"\n"
                          "printf '%s\\n' \"$#\" > \"$out\"\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n",
                          false, false, "\n");
    // Without this permission the script could not be started; `notes.txt` in the scan test lacks
    // it and is not listed.
    file.setExecutePermission (true);
    return file;
}

// Matches `$0.out` in the script, which holds when the program is started by its full path. That
// the file exists is the tests' proof that the program ran.
juce::File echoOutput (const juce::File& program)
{
    return juce::File (program.getFullPathName() + ".out");
}

// Renders a small picture and runs the save on the calling thread.
struct SendOwner : public SxProShareSendToOwner
{
    juce::String getSendToImageName() override { return imageName; }
    SxImageRgbaBytes* renderImageToSend() override
    {
        // Counted before anything else, so a count of 0 proves that a send was turned down before
        // a picture was asked for.
        ++renders;
        // The width of 6 is checked again in the saved file.
        auto* image = SxImageRgbaBytes::create (6, 4);
        image->fill (0xff3366ccu);
        return image;
    }
    // Doing the work at once means that the written file, the process id and any problem are
    // settled when `sendToApp` returns. Only the started program still runs by itself and has to
    // be waited for.
    void runSendToWorker (SxProShareSendToAppController& c, const juce::String& name, const juce::File& exe) override
    {
        c.saveAndLaunch (name, exe);
    }
    void reportSendToProblem (const juce::String& message) override { problems.add (message); }
    juce::String imageName = "beach";
    int renders = 0;
    juce::StringArray problems;
};

struct SendFixture : public ::testing::Test
{
    tw::test::TempFolder tmp;
    SendOwner owner;
    // Initialised from `tmp`, so it must stay declared after it.
    juce::File apps = tmp.get().getChildFile ("Brivane Software");
};
} // namespace

TEST (SendToApp, NumberedPictureNames)
{
    tw::test::TempFolder tmp;
    struct Case
    {
        std::vector<const char*> existing;
        const char* expected;
    };
    // The lowest free number wins, not the one after the highest: with `photo.png` and
    // `photo(2).png` present the gap at 1 is filled. A numbered file alone does not block the
    // plain name.
    const Case cases[] = {
        { {}, "photo.png" },
        { { "photo.png" }, "photo(1).png" },
        { { "photo.png", "photo(1).png" }, "photo(2).png" },
        { { "photo(1).png" }, "photo.png" },
        { { "photo.png", "photo(2).png" }, "photo(1).png" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // The folder is named after the expected result, so cases expecting the same name share
        // one: the fourth reuses the first's and the fifth the second's. Files from the earlier
        // case are still there, and a new case must allow for them. It also means that
        // `freePictureFile` may only name a file, not create it.
        const auto folder = tmp.get().getChildFile (juce::String (c.expected) + "-case");
        folder.createDirectory();
        for (auto* name : c.existing)
            folder.getChildFile (name).create();
        EXPECT_EQ (SxProShareSendToAppController::freePictureFile (folder, "photo"), folder.getChildFile (c.expected));
    }
}

TEST_F (SendFixture, ScanListsTheOtherProgramsOnly)
{
    writeEchoProgram (apps.getChildFile ("a"));
    writeEchoProgram (apps.getChildFile ("b.bin"));
    apps.getChildFile ("notes.txt").replaceWithText ("not a program");
    // The running program itself (here: the test binary) is never offered.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The link has another name and another folder than the test binary, so the scan has to see
    // through it to recognise the running program.
    ASSERT_TRUE (self.createSymbolicLink (apps.getChildFile ("self"), true));
    // An icon named by a desktop entry beside the program.
    juce::Image red (juce::Image::ARGB, 8, 8, true);
    red.clear (red.getBounds(), juce::Colours::red);
    {
        juce::FileOutputStream out (apps.getChildFile ("a-icon.png"));
        tw::PNGImageFormat().writeImageToStream (red, out);
    }
    // The icon is given as a bare file name and is looked for next to the entry. The entry belongs
    // to program `a` through its base name.
    apps.getChildFile ("a.desktop").replaceWithText ("[Desktop Entry]\nName=A\nIcon=a-icon.png\n");

    SxProShareSendToAppController controller (&owner, apps);
    controller.waitForScan();
    const auto programs = controller.getExecutables();
    ASSERT_EQ (programs.size(), 2u);
    // The order matters as well as the contents, since programs are chosen by their position in
    // this list.
    EXPECT_EQ (programs[0].getFileName(), "a");
    EXPECT_EQ (programs[1].getFileName(), "b.bin");
    const auto icon = controller.getAppIcon (programs[0].getFullPathName());
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 8);
    // The red pixel tells the desktop entry's icon from the default picture, which would also be
    // valid.
    EXPECT_EQ (icon.getPixelAt (3, 3), juce::Colours::red);
    EXPECT_TRUE (controller.getAppIcon (programs[1].getFullPathName()).isValid()); // the default picture
    // A listed program without an icon gets the default picture, while a path that the scan left
    // out gets no picture at all.
    EXPECT_FALSE (controller.getAppIcon (apps.getChildFile ("notes.txt").getFullPathName()).isValid());

    // No folder: nothing found.
    SxProShareSendToAppController none (&owner, tmp.get().getChildFile ("missing"));
    none.waitForScan();
    EXPECT_TRUE (none.getExecutables().empty());
}

TEST_F (SendFixture, PipesInTheFolderHoldNeitherTheScanNorItsEnd)
{
    writeEchoProgram (apps.getChildFile ("painter"));
    writeEchoProgram (apps.getChildFile ("sketcher"));
    apps.getChildFile ("painter.desktop").replaceWithText ("[Desktop Entry]\nIcon=painter.png\n");
    // The icon a desktop entry names, another program's desktop entry, and a "program".
    const auto pipes = { apps.getChildFile ("painter.png"), apps.getChildFile ("sketcher.desktop"),
                         apps.getChildFile ("piper") };
    // Opening a pipe for reading blocks until someone opens it for writing. Nobody does here, so a
    // scan that opened one of these would hang, and the controller's destructor with it.
    for (const auto& pipe : pipes)
        ASSERT_TRUE (tw::test::makePipe (pipe));
    // With the permission set, only its being a pipe keeps `piper` out of the list.
    apps.getChildFile ("piper").setExecutePermission (true);

    // Made before the inner block so that it also watches the controller's destruction. It can
    // release the pipes, which turns a hang into a failed check at the end.
    tw::test::PipeWatchdog guard (pipes);
    {
        SxProShareSendToAppController controller (&owner, apps);
        controller.waitForScan();
        const auto programs = controller.getExecutables();
        ASSERT_EQ (programs.size(), 2u);
        EXPECT_EQ (programs[0].getFileName(), "painter");
        EXPECT_EQ (programs[1].getFileName(), "sketcher");
        // Both get the default picture.
        EXPECT_TRUE (controller.getAppIcon (programs[0].getFullPathName()).isValid());
        EXPECT_TRUE (controller.getAppIcon (programs[1].getFullPathName()).isValid());
    } // the controller waits for its scan to end
    EXPECT_FALSE (guard.hadToRelease()) << "the scan waited on a pipe";
}

TEST_F (SendFixture, ProgramWithBlanksAndQuotesGetsThePathByteForByte)
{
    const auto program =
        writeEchoProgram (tmp.get().getChildFile ("Brivane Software").getChildFile ("my \"odd\" 'tool' $1"));
    SxProShareSendToAppController controller (&owner, apps);
    controller.waitForScan();
    // Neither level of this folder exists yet; the save has to create both.
    controller.picturesFolder = tmp.get().getChildFile ("Pic tures 'x'").getChildFile ("Brivane");
    owner.imageName = "my beach";

    // The first picture stays in the folder, so the second send must move on to `(1)`. The
    // program's output is rewritten by each run and can be compared afresh.
    for (const char* expectedName : { "my beach.png", "my beach(1).png" })
    {
        controller.sendToApp (100);
        EXPECT_TRUE (owner.problems.isEmpty()) << owner.problems.joinIntoString ("\n");
        const auto written = controller.picturesFolder.getChildFile (expectedName);
        EXPECT_EQ (controller.lastWrittenFile, written);
        auto picture = tw::loadImageFrom (written);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), 6);
        ASSERT_GT (controller.lastProcessId, 0);
        // The output file is complete only once the program has ended, so the wait must come
        // before it is read.
        EXPECT_EQ (tw::platform::waitForProcessExit (controller.lastProcessId), 0);
        juce::MemoryOutputStream expected;
        // A count of 1 shows that the path arrived as a single argument despite its blanks. The
        // zero byte is the terminator the script puts after it.
        expected << "1\n" << written.getFullPathName();
        expected.writeByte (0);
        juce::MemoryBlock actual;
        ASSERT_TRUE (echoOutput (program).loadFileAsData (actual));
        EXPECT_EQ (actual, expected.getMemoryBlock());
    }
}

TEST_F (SendFixture, OnlyScannedIdsAndProgramsAreStarted)
{
    const auto program = writeEchoProgram (apps.getChildFile ("tool"));
    const auto stranger = writeEchoProgram (tmp.get().getChildFile ("elsewhere").getChildFile ("stranger"));
    SxProShareSendToAppController controller (&owner, apps);
    controller.waitForScan();
    controller.picturesFolder = tmp.get().getChildFile ("pictures");

    // With one program found, 100 is the only valid id; 99 and 101 are its direct neighbours. The
    // zero render count shows that the id is checked before the picture is made.
    for (int id : { 99, 101, 0, -5, 199 })
    {
        controller.sendToApp (id);
        EXPECT_EQ (owner.renders, 0) << id;
    }
    // Straight to the worker's job with a program the scan did not find: nothing starts.
    controller.sendToApp (100);
    ASSERT_GT (controller.lastProcessId, 0);
    tw::platform::waitForProcessExit (controller.lastProcessId);
    controller.saveAndLaunch ("x", stranger); // no picture in hand any more either
    EXPECT_FALSE (echoOutput (stranger).exists());
    // Proves that the echo scripts do work here, so the stranger's missing output means that it
    // was not started.
    EXPECT_TRUE (echoOutput (program).exists());

    SxProShareSendToAppController orphan (nullptr, apps);
    orphan.waitForScan();
    orphan.sendToApp (100); // without an owner: nothing
    // The process id is -1 until a program has been started.
    EXPECT_EQ (orphan.lastProcessId, -1);
}

TEST_F (SendFixture, AFailedWriteIsReportedAndStartsNothing)
{
    const auto program = writeEchoProgram (apps.getChildFile ("tool"));
    SxProShareSendToAppController controller (&owner, apps);
    controller.waitForScan();
    // The pictures folder cannot be made: a file stands where its parent should be.
    tmp.file ("blocked").replaceWithText ("a file, not a folder");
    controller.picturesFolder = tmp.file ("blocked").getChildFile ("Brivane");
    // Rendering succeeds and the save fails, so this covers the path after the picture is ready:
    // one message, no file remembered and no process.
    controller.sendToApp (100);
    ASSERT_EQ (owner.problems.size(), 1);
    EXPECT_EQ (controller.lastProcessId, -1);
    EXPECT_EQ (controller.lastWrittenFile, juce::File());
    EXPECT_FALSE (echoOutput (program).exists());

    // Nothing to send: told, nothing written, nothing started.
    struct Empty : public SendOwner
    {
        // A null picture stands for an owner with nothing to send.
        SxImageRgbaBytes* renderImageToSend() override { return nullptr; }
    } empty;
    SxProShareSendToAppController second (&empty, apps);
    second.waitForScan();
    second.picturesFolder = tmp.get().getChildFile ("pictures");
    second.sendToApp (100);
    EXPECT_EQ (empty.problems.size(), 1);
    // The pictures folder is not even created, so the missing picture is noticed before the disk
    // is touched.
    EXPECT_FALSE (second.picturesFolder.exists());
    EXPECT_FALSE (echoOutput (program).exists());
}

TEST_F (SendFixture, IconsTooLargeToShowGiveTheUnknownProgramsPicture)
{
    apps.createDirectory();
    const auto program = writeEchoProgram (apps.getChildFile ("huge"));
    // A few kilobytes declaring 11000 x 12000 pixels: half a gigabyte decoded in full.
    const auto png = tw::test::pngDeclaring (11000, 12000);
    apps.getChildFile ("huge.png").replaceWithData (png.data(), png.size());
    apps.getChildFile ("huge.desktop").replaceWithText ("[Desktop Entry]\nName=Huge\nIcon=huge.png\n");

    // Called directly on the program's path; this lookup needs no controller, owner or scan.
    const auto icon = SxProShareSendToAppController::findIconFor (program);
    const auto unknown = sxUiImage ("share_unknown_app_icon");
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getBounds(), unknown.getBounds());
}
