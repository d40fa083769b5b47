#include "app/GenericAppComponent.h"
#include "imagecore/SxImage.h"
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

// ".BrivImg.dat" for a 4 x 2 RGB picture of grey 0x40 with the effect group "Grunge".
juce::MemoryBlock exchangeFileBytes()
{
    juce::MemoryOutputStream out;
    out.writeInt (7);
    out.write ("Grunge", 7);
    out.writeInt (0); // no action data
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
