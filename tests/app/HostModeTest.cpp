#include "app/GenericAppComponent.h"
#include "app/SaveFixtures.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
class HostFrame : public GenericAppComponent
{
public:
    HostFrame()
    {
        setSize (1000, 800);
        initialiseApp();
    }
};

// ".BrivImg.dat" for a 4 x 2 RGB picture of grey 0x40 with the effect group "Grunge"; a repeat
// run carries actionBytes bytes of the host's own that the application skips.
juce::MemoryBlock exchangeFileBytes (int actionBytes = 0)
{
    juce::MemoryOutputStream out;
    out.writeInt (7);
    out.write ("Grunge", 7);
    out.writeInt (actionBytes);
    for (int i = 0; i < actionBytes; ++i)
        out.writeByte ((char) 0x7f);
    for (int v : { 2, 0, 0, 0, 4, 2, 3, 12, 0, 0, 0, 0, 0, 4 })
        out.writeInt (v);
    out.writeInt (24);
    for (int i = 0; i < 24; ++i)
        out.writeByte (0x40);
    out.writeInt (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (HostMode, TheStandaloneApplicationNeverTouchesAnExchangeFileAndAHostReadsAndWritesIt)
{
    tw::test::TempFolder folder;
    const auto file = folder.file (".BrivImg.dat");
    const auto bytes = exchangeFileBytes();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto path = file.getFullPathName().toStdString();

    HostFrame frame;
    ASSERT_EQ (frame.hostType, 0u);
    for (int kind : { 0, 1, 2, 3, 4, 7, 8, 9, 10 })
        EXPECT_EQ (frame.isHostMode (kind), kind == 0) << kind;
    EXPECT_FALSE (frame.readHostExchangeImage (path, true));
    EXPECT_FALSE (frame.readHostExchangeImage (path, false));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (frame.hostEffectName.isEmpty());
    EXPECT_EQ (frame.sourceImage, nullptr);

    // A product that detected a host (here Photoshop) reads the header, then the picture.
    frame.hostType = 2;
    ASSERT_TRUE (frame.readHostExchangeImage (path, true));
    EXPECT_EQ (frame.hostEffectName, "Grunge");
    EXPECT_TRUE (file.existsAsFile());
    ASSERT_TRUE (frame.readHostExchangeImage (path, false));
    EXPECT_FALSE (file.existsAsFile());
    ASSERT_NE (frame.sourceImage, nullptr);
    EXPECT_EQ (frame.sourceImage->width, 4);
    EXPECT_EQ (frame.sourceImage->height, 2);
    ASSERT_NE (frame.hostMask, nullptr);

    ASSERT_TRUE (frame.writeHostExchangeImage (*frame.sourceImage));
    ASSERT_EQ (frame.hostOutputBlock.getSize(), 24u);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ (static_cast<const juce::uint8*> (frame.hostOutputBlock.getData())[i], 0x40) << i;
}

namespace
{
// A host's files in one folder, and a frame pointed at them.
struct RepeatRun
{
    RepeatRun()
    {
        app.hostType = 2;
        app.hostImagePath = picture.getFullPathName().toStdString();
        app.hostDataPath = ready.getFullPathName().toStdString();
        app.hostActionDataPath = actionData.getFullPathName().toStdString();

        // What the host kept from an earlier run: the "Worn" look with its setting at full.
        SxPropertySet state;
        state.setFloat ("amount", 1.0f);
        state.setValue ("EffectName", "Worn");
        EXPECT_TRUE (writePlistDocumentFile (*state.createPlistXml(), actionData).wasOk());
        const auto bytes = exchangeFileBytes (5);
        EXPECT_TRUE (picture.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    juce::File picture = tmp.file (".BrivImg.dat"), ready = tmp.file (".BrivData.dat"),
               actionData = tmp.file (".BrivActionData.dat");
    tw::test::SaveTestComponent app;
};

juce::int32 hostIntAt (const juce::MemoryBlock& m, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (m.getData()) + offset);
}
} // namespace

TEST (HostMode, ARepeatRunAppliesTheHostsEffectAndHandsTheResultBackBeforeSignallingIt)
{
    RepeatRun run;
    run.app.worn.amount = 0.0f;
    run.app.selectEffect (1, false); // the other look, so the run has to pick "Worn" itself
    ASSERT_TRUE (run.app.readHostExchangeImage (run.picture.getFullPathName().toStdString(), false));
    EXPECT_TRUE (run.app.problems.isEmpty()) << run.app.problems.joinIntoString ("\n");
    EXPECT_EQ (run.app.layerManager->getFirstEffectLayer(), &run.app.worn);
    EXPECT_FLOAT_EQ (run.app.worn.amount, 1.0f);

    // The result: the application's name, the effect state to repeat, the picture in the host's
    // layout (red from the look, green and blue the photo's grey).
    juce::MemoryBlock result;
    ASSERT_TRUE (run.picture.loadFileAsData (result));
    ASSERT_EQ (hostIntAt (result, 0), 13);
    EXPECT_EQ (juce::String (static_cast<const char*> (result.getData()) + 4), "Tarnishworks");
    const auto xmlLength = (size_t) hostIntAt (result, 17);
    const juce::String xml (static_cast<const char*> (result.getData()) + 21);
    EXPECT_EQ (xml.length() + 1, (int) xmlLength);
    EXPECT_TRUE (xml.contains ("<key>EffectName</key>")) << xml;
    EXPECT_TRUE (xml.contains ("<string>Worn</string>")) << xml;
    const size_t block = 21 + xmlLength;
    ASSERT_EQ (hostIntAt (result, block), 24);
    ASSERT_EQ (result.getSize(), block + 4 + 24);
    const auto* px = static_cast<const juce::uint8*> (result.getData()) + block + 4;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (px[i * 3], 255) << i;
        EXPECT_EQ (px[i * 3 + 1], 0x40) << i;
        EXPECT_EQ (px[i * 3 + 2], 0x40) << i;
    }

    // Only then is the host told that the result is ready.
    juce::MemoryBlock signal;
    ASSERT_TRUE (run.ready.loadFileAsData (signal));
    ASSERT_EQ (signal.getSize(), 4u);
    EXPECT_EQ (hostIntAt (signal, 0), 32);
}

TEST (HostMode, AResultThatCannotBeWrittenIsReportedAndNeverSignalledAsReady)
{
    RepeatRun run;
    const auto input = run.tmp.file ("input.dat");
    ASSERT_TRUE (run.picture.moveFileTo (input));
    // The result's place is under a file, so it cannot be written.
    run.app.hostImagePath = input.getChildFile (".BrivImg.dat").getFullPathName().toStdString();
    ASSERT_TRUE (run.ready.replaceWithText ("stale"));

    ASSERT_TRUE (run.app.readHostExchangeImage (input.getFullPathName().toStdString(), false));
    ASSERT_EQ (run.app.problems.size(), 1);
    EXPECT_TRUE (run.app.problems[0].contains ("host")) << run.app.problems[0];
    EXPECT_FALSE (run.ready.exists());
}

TEST (HostMode, WithoutActionDataTheUserWorksOnTheHostsPictureAndNothingIsWrittenBack)
{
    RepeatRun run;
    const auto bytes = exchangeFileBytes (0);
    ASSERT_TRUE (run.picture.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (run.app.readHostExchangeImage (run.picture.getFullPathName().toStdString(), false));
    ASSERT_NE (run.app.workingImage, nullptr);
    EXPECT_FALSE (run.picture.exists());
    EXPECT_FALSE (run.ready.exists());
    EXPECT_TRUE (run.app.problems.isEmpty());
}
