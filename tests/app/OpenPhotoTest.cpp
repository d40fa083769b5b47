#include "app/PhotoDecodeAhead.h"
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/PhotoFile.h"
#include "app/RenderThread.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/ExifFixtures.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/TiffFixtures.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <tiffio.h>
#include <array>

using tw::test::Bytes;
using tw::test::HandWrittenTiff;

namespace
{
// Stored pictures are 32 x 16: four by two blocks of 8 x 8 pixels, each of its own colour, so a
// wrong turn or mirror shows at the block centres even through JPEG compression.
constexpr int storedW = 32, storedH = 16;
const std::array<std::array<int, 3>, 8> blockColours { { { 220, 30, 30 },
                                                         { 30, 200, 30 },
                                                         { 30, 30, 220 },
                                                         { 230, 220, 40 },
                                                         { 200, 40, 200 },
                                                         { 40, 200, 210 },
                                                         { 240, 240, 240 },
                                                         { 20, 20, 20 } } };

const std::array<int, 3>& storedColour (int x, int y)
{
    return blockColours[(size_t) (x / 8 + 4 * (y / 8))];
}

// Where upright pixel (x, y) comes from in the stored picture, for each Exif orientation.
juce::Point<int> storedPointFor (int orientation, int x, int y)
{
    const int w = storedW, h = storedH;
    switch (orientation)
    {
    case 2:
        return { w - 1 - x, y };
    case 3:
        return { w - 1 - x, h - 1 - y };
    case 4:
        return { x, h - 1 - y };
    case 5:
        return { y, x };
    case 6:
        return { y, h - 1 - x };
    case 7:
        return { w - 1 - y, h - 1 - x };
    case 8:
        return { w - 1 - y, x };
    default:
        return { x, y };
    }
}

Bytes exifApp1 (int orientation, juce::uint32 xres = 0)
{
    tw::test::ExifBuilder exif (orientation % 2 == 0); // both byte orders across the cases
    const int dir = exif.addDirectory();
    exif.addShort (dir, 0x112, orientation);
    if (xres != 0)
    {
        exif.addRational (dir, 0x11a, xres, 1);
        exif.addRational (dir, 0x11b, xres, 1);
        exif.addShort (dir, 0x128, 2);
    }
    return exif.app1Payload();
}

// The stored block picture as an RGB PNG description.
tw::test::PngRecipe blockPngRecipe()
{
    tw::test::PngRecipe recipe;
    recipe.width = storedW;
    recipe.height = storedH;
    for (int y = 0; y < storedH; ++y)
    {
        Bytes row;
        for (int x = 0; x < storedW; ++x)
            for (int k = 0; k < 3; ++k)
                row.push_back ((juce::uint8) storedColour (x, y)[(size_t) k]);
        recipe.rows.push_back (row);
    }
    return recipe;
}

Bytes blockJpeg (int orientation, juce::uint32 xres = 0)
{
    tw::test::JpegRecipe recipe;
    recipe.width = storedW;
    recipe.height = storedH;
    recipe.quality = 95;
    recipe.pixel = [] (int x, int y, juce::uint8* p)
    {
        const auto& c = storedColour (x, y);
        p[0] = (juce::uint8) c[0];
        p[1] = (juce::uint8) c[1];
        p[2] = (juce::uint8) c[2];
    };
    if (orientation != 0)
        recipe.markers.push_back ({ 0xe1, exifApp1 (orientation, xres) });
    return tw::test::makeJpeg (recipe);
}

bool writeBlockTiff (const juce::File& file, int orientation, bool withAlpha = false, float resolution = 0.0f)
{
    TIFF* t = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    if (t == nullptr)
        return false;
    const int spp = withAlpha ? 4 : 3;
    TIFFSetField (t, TIFFTAG_IMAGEWIDTH, (juce::uint32) storedW);
    TIFFSetField (t, TIFFTAG_IMAGELENGTH, (juce::uint32) storedH);
    TIFFSetField (t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField (t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField (t, TIFFTAG_ROWSPERSTRIP, (juce::uint32) storedH);
    TIFFSetField (t, TIFFTAG_ORIENTATION, orientation);
    if (withAlpha)
    {
        juce::uint16 extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField (t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (resolution > 0.0f)
    {
        TIFFSetField (t, TIFFTAG_XRESOLUTION, (double) resolution);
        TIFFSetField (t, TIFFTAG_YRESOLUTION, (double) resolution);
        TIFFSetField (t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    std::vector<juce::uint8> row ((size_t) (storedW * spp));
    for (int y = 0; y < storedH; ++y)
    {
        for (int x = 0; x < storedW; ++x)
        {
            const auto& c = storedColour (x, y);
            for (int k = 0; k < 3; ++k)
                row[(size_t) (x * spp + k)] = (juce::uint8) c[(size_t) k];
            if (withAlpha)
                row[(size_t) (x * spp + 3)] = 128;
        }
        if (TIFFWriteScanline (t, row.data(), (juce::uint32) y, 0) < 0)
        {
            TIFFClose (t);
            return false;
        }
    }
    TIFFClose (t);
    return true;
}

// A grey TIFF written byte by byte, so its tags can say what the test wants.
Bytes handMadeTiff (juce::uint32 width, juce::uint32 height, juce::uint32 stripBytesClaimed,
                    juce::uint32 stripBytesPresent)
{
    HandWrittenTiff t;
    t.header (8 + stripBytesPresent); // the directory follows the pixels
    for (juce::uint32 i = 0; i < stripBytesPresent; ++i)
        t.bytes.push_back ((juce::uint8) (i * 7));
    const std::vector<std::array<juce::uint32, 3>> entries {
        { 256, 4, width }, { 257, 4, height }, { 258, 3, 8 },
        { 259, 3, 1 },     { 262, 3, 1 },      { 273, 4, 8 },
        { 277, 3, 1 },     { 278, 4, height }, { 279, 4, stripBytesClaimed },
    };
    t.put16 ((juce::uint32) entries.size());
    for (const auto& e : entries)
        t.entry ((int) e[0], (int) e[1], 1, e[2]);
    t.put32 (0);
    return t.bytes;
}

void expectUpright (const SxImageRgbaBytes& image, int orientation, int tolerance)
{
    const bool turned = orientation >= 5;
    ASSERT_EQ (image.width, turned ? storedH : storedW) << orientation;
    ASSERT_EQ (image.height, turned ? storedW : storedH) << orientation;
    for (int y = 4; y < image.height; y += 8)
        for (int x = 4; x < image.width; x += 8)
        {
            const auto s = storedPointFor (orientation, x, y);
            const auto& want = storedColour (s.x, s.y);
            const auto p = image.getPixel (x, y);
            const int got[3] = { (int) ((p >> 8) & 0xff), (int) ((p >> 16) & 0xff), (int) (p >> 24) };
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR (got[k], want[(size_t) k], tolerance)
                    << "orientation " << orientation << " at " << x << "," << y;
        }
}

// An effect that inverts the colours, counting its renders.
class InvertLayer : public Layer
{
public:
    juce::String getClassName() const override { return "TestInvert"; }
    Layer* createInstance() override { return new InvertLayer(); }
    void render (RenderContext* context) override
    {
        Layer::render (context);
        ++renders;
        const auto* in = context->input;
        for (int y = 0; y < in->height; ++y)
            for (int x = 0; x < in->width; ++x)
                outputImage->setPixel (in->getPixel (x, y) ^ 0xffffff00u, x, y);
    }
    std::atomic<int> renders { 0 };
};

class OpenFrame : public GenericAppComponent
{
public:
    explicit OpenFrame (Layer* e)
        : effect (e)
    {
        setSize (1000, 800);
        initialiseApp();
    }
    void registerEffects() override
    {
        if (effect != nullptr)
            addEffectToGroup (effect);
    }
    void showLoadFailure (const juce::File&, const juce::String& reason) override { failures.add (reason); }

    StaticImageLayer* base()
    {
        return layerManager->layers.empty() ? nullptr : dynamic_cast<StaticImageLayer*> (layerManager->layers.front());
    }

    Layer* effect;
    juce::StringArray failures;
};

struct OpenFixture : public ::testing::Test
{
    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        auto f = folder.get().getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    }
    tw::test::TempFolder folder;
    InvertLayer effect;
};
} // namespace

TEST_F (OpenFixture, JpegsWithEveryExifOrientationDecodeUpright)
{
    for (int o = 0; o <= 8; ++o)
    {
        const auto file = write ("photo" + juce::String (o) + ".jpg", blockJpeg (o));
        auto photo = PhotoFile::decode (file);
        ASSERT_TRUE (photo.ok()) << o << " " << photo.error;
        expectUpright (*photo.image, o, 40);
    }
}

TEST_F (OpenFixture, TiffsWithEveryOrientationDecodeUpright)
{
    for (int o = 1; o <= 8; ++o)
    {
        const auto file = folder.get().getChildFile ("photo" + juce::String (o) + (o % 2 ? ".tif" : ".TIFF"));
        ASSERT_TRUE (writeBlockTiff (file, o, false, o == 1 ? 300.0f : 0.0f));
        auto photo = PhotoFile::decode (file);
        ASSERT_TRUE (photo.ok()) << o << " " << photo.error;
        expectUpright (*photo.image, o, 0);
        EXPECT_EQ (photo.dpiX, o == 1 ? 300.0f : 72.0f);
    }
    // Unassociated alpha comes back straight, not premultiplied.
    const auto alphaFile = folder.get().getChildFile ("alpha.tif");
    ASSERT_TRUE (writeBlockTiff (alphaFile, 1, true));
    auto photo = PhotoFile::decode (alphaFile);
    ASSERT_TRUE (photo.ok());
    const auto p = photo.image->getPixel (4, 4);
    EXPECT_EQ (p & 0xffu, 128u);
    EXPECT_NEAR ((int) ((p >> 8) & 0xff), 220, 2);
}

TEST_F (OpenFixture, TiffsWithAlphaOpenWithTheirStraightColours)
{
    for (const auto& c : tw::test::alphaTiffCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.get().getChildFile ("alpha.tif");
        ASSERT_TRUE (tw::test::writeAlphaTiff (file, c.recipe));
        auto photo = PhotoFile::decode (file);
        ASSERT_TRUE (photo.ok()) << photo.error;
        ASSERT_EQ (photo.image->width, 2);
        ASSERT_EQ (photo.image->height, 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (tw::test::rgbaOfWord (photo.image->getPixel (i % 2, i / 2)), c.expected[(size_t) i])
                << "pixel " << i;
    }
}

TEST_F (OpenFixture, PngAndGifDecodeWithTheirResolution)
{
    auto recipe = blockPngRecipe();
    recipe.phys = true;
    recipe.physX = recipe.physY = 11811; // 300 dpi
    auto png = PhotoFile::decode (write ("photo.png", tw::test::makePng (recipe)));
    ASSERT_TRUE (png.ok()) << png.error;
    expectUpright (*png.image, 1, 0);
    EXPECT_NEAR (png.dpiX, 300.0f, 0.1f);

    std::vector<juce::uint32> palette { 0xdc1e1e, 0x1ec81e, 0x1e1edc, 0xe6dc28 };
    std::vector<int> indices;
    for (int y = 0; y < storedH; ++y)
        for (int x = 0; x < storedW; ++x)
            indices.push_back (x / 8);
    auto gif = PhotoFile::decode (write ("photo.gif", tw::test::makeGif (storedW, storedH, palette, indices)));
    ASSERT_TRUE (gif.ok()) << gif.error;
    EXPECT_EQ (gif.image->width, storedW);
    EXPECT_EQ ((gif.image->getPixel (20, 3) >> 24) & 0xff, 0xdcu); // blue of the third colour
    EXPECT_EQ (gif.dpiX, 72.0f);
}

TEST_F (OpenFixture, JpegResolutionFromExifElseFromTheFile)
{
    auto withExif = PhotoFile::decode (write ("res.jpg", blockJpeg (1, 240)));
    ASSERT_TRUE (withExif.ok());
    EXPECT_EQ (withExif.dpiX, 240.0f);
    EXPECT_EQ (withExif.dpiY, 240.0f);
    auto plain = PhotoFile::decode (write ("plain.jpg", blockJpeg (0)));
    ASSERT_TRUE (plain.ok());
    EXPECT_EQ (plain.dpiX, 72.0f); // the JFIF density of the fixture

    // Turned upright, the Exif that travels on says orientation 1.
    auto turned = PhotoFile::decode (write ("six.jpg", blockJpeg (6)));
    ASSERT_TRUE (turned.ok());
    const auto file = folder.get().getChildFile ("again.jpg");
    juce::Image carrier (juce::Image::RGB, 8, 8, true);
    *carrier.getProperties() = turned.metadata;
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (tw::JPEGImageFormat().writeImageToStream (carrier, out));
    }
    auto reread = PhotoFile::decode (file);
    ASSERT_TRUE (reread.ok());
    EXPECT_EQ (reread.orientation, 1);
}

TEST (WorkingImage, FitArithmetic)
{
    struct Case
    {
        int w, h, outW, outH;
    };
    const Case cases[] = {
        { 4000, 3000, 1301, 975 }, { 3000, 4000, 975, 1301 },  { 800, 600, 1301, 975 },
        { 640, 480, 1301, 975 },   { 5000, 5000, 1301, 1301 }, { 1, 500, 1, 500 },
        { 700, 1, 700, 1 },        { 1301, 1301, 1301, 1301 }, { 2, 2, 1301, 1301 },
    };
    const FloatBox preview (0, 0, 1300, 1300);
    for (const auto& c : cases)
    {
        const auto box = PhotoFile::fitImageBox (c.w, c.h, preview);
        EXPECT_EQ ((int) (box.right - box.left) + 1, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ ((int) (box.bottom - box.top) + 1, c.outH) << c.w << "x" << c.h;
    }
    // Centred in the target box.
    EXPECT_EQ (PhotoFile::fitImageBox (4000, 3000, preview), FloatBox (0, 163, 1300, 1137));
}

TEST_F (OpenFixture, OpeningStartsAFreshProjectAndRendersThePreview)
{
    OpenFrame frame (&effect);
    const auto file = write ("sideways.jpg", blockJpeg (6, 300));
    frame.loadImage (file, false);
    ASSERT_TRUE (frame.failures.isEmpty()) << frame.failures.joinIntoString ("; ");

    ASSERT_NE (frame.sourceImage, nullptr);
    expectUpright (*frame.sourceImage, 6, 40);
    ASSERT_NE (frame.workingImage, nullptr);
    EXPECT_EQ (frame.workingImage->width, 630); // 16 x 32 upright, fitted into 1300 x 1300
    EXPECT_EQ (frame.workingImage->height, 1301);
    EXPECT_EQ (frame.imageDpiX, 300.0f);
    EXPECT_EQ (frame.imageFile, file);
    EXPECT_EQ (frame.getUserSettings()->getValue ("ImagePath"), file.getFullPathName());
    EXPECT_TRUE (frame.getUserSettings()->getBoolValue ("freshProject", false));
    // The copy of the photo as opened is written off the road to the preview; once finished it
    // holds the upright pixels.
    frame.finishOriginalCopy();
    SxImageRgbaBytes copy;
    ASSERT_TRUE (copy.readSwapFile ("origBeforeEdit.tmp", false).wasOk());
    EXPECT_TRUE (copy.hasSamePixels (*frame.sourceImage));

    // The stack: base layer on the working image, then the current look.
    ASSERT_NE (frame.base(), nullptr);
    EXPECT_EQ (frame.base()->image, frame.workingImage.get());
    EXPECT_EQ (frame.layerManager->getFirstEffectLayer(), &effect);
    EXPECT_FLOAT_EQ (frame.getPreviewScale(), 1301.0f / 1024.0f);

    // The first preview is rendering; the controls stay disabled until it is collected.
    EXPECT_TRUE (frame.rendering);
    EXPECT_TRUE (frame.isPreviewRenderRunning());
    EXPECT_FALSE (frame.controlsEnabled);
    frame.finishPreviewRenderNow();
    EXPECT_FALSE (frame.rendering);
    EXPECT_EQ (previewRenderThread, nullptr);
    EXPECT_TRUE (frame.controlsEnabled);
    EXPECT_EQ (effect.renders.load(), 1);

    ASSERT_NE (frame.documentView, nullptr);
    ASSERT_EQ (frame.documentView->image, frame.previewRenderer.getShownPreview());
    const auto in = frame.workingImage->getPixel (300, 600);
    EXPECT_EQ (frame.previewRenderer.getShownPreview()->getPixel (300, 600), in ^ 0xffffff00u); // the look, applied

    // A second photo replaces the first; the same look renders again on the new working image.
    frame.loadImage (write ("wide.png",
                            []
                            {
                                tw::test::PngRecipe recipe;
                                recipe.width = 40;
                                recipe.height = 10;
                                for (int y = 0; y < 10; ++y)
                                    recipe.rows.push_back (Bytes ((size_t) 120, (juce::uint8) (y * 20)));
                                return tw::test::makePng (recipe);
                            }()),
                     true);
    frame.finishPreviewRenderNow();
    EXPECT_EQ (frame.workingImage->width, 1301);
    EXPECT_EQ (frame.workingImage->height, 301); // 9 * 1300 / 39 = 300 spans
    EXPECT_EQ (frame.previewRenderer.getShownPreview()->width, 1301);
    EXPECT_TRUE (frame.isTimerRunning (AppTimer::fitViewLater));
    EXPECT_EQ (effect.renders.load(), 2);
}

TEST_F (OpenFixture, TheCopyOfTheOpenedPhotoIsAlwaysTheLatestPhotosAndIsFinishedBeforeItsSourceGoes)
{
    const auto sideways = write ("sideways.jpg", blockJpeg (6));
    const auto plain = write ("plain.jpg", blockJpeg (1));
    {
        OpenFrame frame (&effect);
        // One photo after the other without waiting: the second copy replaces the first only
        // after the first is written, and never from a deleted source.
        frame.loadImage (sideways, false);
        frame.loadImage (plain, false);
        frame.finishPreviewRenderNow();
        frame.finishOriginalCopy();
        SxImageRgbaBytes copy;
        ASSERT_TRUE (copy.readSwapFile ("origBeforeEdit.tmp", false).wasOk());
        EXPECT_TRUE (copy.hasSamePixels (*frame.sourceImage));
        expectUpright (copy, 1, 40);

        // Closing right after opening waits for the copy before removing it.
        frame.loadImage (sideways, false);
        EXPECT_TRUE (frame.closeRequested());
        EXPECT_FALSE (frame.getApplicationDataFolder().getChildFile ("origBeforeEdit.tmp").existsAsFile());
        // The frame goes while a copy may still be written: its destructor waits for it.
        frame.loadImage (plain, false);
    }
}

TEST_F (OpenFixture, TheCopyOfTheOpenedPhotoIsWrittenOnceItsPreviewIsCollected)
{
    // The copy waits for the first preview: nothing is written on the way to it. A photo replaced
    // before its preview was collected never has its copy written; a reader of the copy before
    // the preview gets it written there and then.
    const auto sideways = write ("sideways.jpg", blockJpeg (6));
    const auto plain = write ("plain.jpg", blockJpeg (1));
    OpenFrame frame (&effect);
    const auto copyFile = frame.getApplicationDataFolder().getChildFile ("origBeforeEdit.tmp");
    copyFile.deleteFile();
    frame.loadImage (sideways, false);
    EXPECT_TRUE (frame.isPreviewRenderRunning());
    EXPECT_FALSE (frame.originalCopyWriter.joinable());
    EXPECT_FALSE (copyFile.existsAsFile());

    frame.loadImage (plain, false); // the first photo's preview ends as the second comes
    EXPECT_FALSE (frame.originalCopyWriter.joinable());
    EXPECT_FALSE (copyFile.existsAsFile());
    frame.finishPreviewRenderNow();
    EXPECT_FALSE (frame.originalCopyAsked);
    frame.finishOriginalCopy();
    SxImageRgbaBytes copy;
    ASSERT_TRUE (copy.readSwapFile ("origBeforeEdit.tmp", false).wasOk());
    expectUpright (copy, 1, 40);

    frame.loadImage (sideways, false);
    frame.finishPreviewRenderNow();
    copyFile.deleteFile();
    frame.loadImage (plain, false);
    EXPECT_TRUE (frame.originalCopyAsked);
    frame.finishOriginalCopy(); // read before the preview came: written now
    ASSERT_TRUE (copy.readSwapFile ("origBeforeEdit.tmp", false).wasOk());
    EXPECT_TRUE (copy.hasSamePixels (*frame.sourceImage));
    frame.finishPreviewRenderNow();

    // A document let go before its preview came never has its copy written.
    copyFile.deleteFile();
    frame.loadImage (sideways, false);
    frame.releaseDocument();
    EXPECT_FALSE (frame.originalCopyAsked);
    EXPECT_FALSE (copyFile.existsAsFile());
}

TEST_F (OpenFixture, APhotoDecodedAheadIsTakenOnceAndOnlyForItsOwnFile)
{
    // The command line's photo is decoded while the window is made: the load of that file takes
    // the pixels a decode of its own would give, once; any other file, or a decode dropped or
    // replaced by another, is decoded by the load itself.
    const auto sideways = write ("sideways.jpg", blockJpeg (6, 300));
    const auto other = write ("other.jpg", blockJpeg (3));
    const auto expected = PhotoFile::decode (sideways);
    ASSERT_TRUE (expected.ok());

    photoahead::start (sideways);
    EXPECT_FALSE (photoahead::take (other).has_value());
    auto taken = photoahead::take (sideways);
    ASSERT_TRUE (taken.has_value());
    ASSERT_TRUE (taken->ok()) << taken->error;
    EXPECT_TRUE (taken->image->hasSamePixels (*expected.image));
    EXPECT_EQ (taken->dpiX, expected.dpiX);
    EXPECT_FALSE (photoahead::take (sideways).has_value());

    // Asked for twice, the same file is decoded once and taken once.
    photoahead::start (sideways);
    photoahead::start (sideways);
    EXPECT_TRUE (photoahead::take (sideways).has_value());
    EXPECT_FALSE (photoahead::take (sideways).has_value());

    photoahead::start (sideways);
    photoahead::start (other);
    EXPECT_FALSE (photoahead::take (sideways).has_value());
    EXPECT_TRUE (photoahead::take (other).has_value());
    photoahead::start (sideways);
    photoahead::drop();
    EXPECT_FALSE (photoahead::take (sideways).has_value());
    photoahead::start (folder.get().getChildFile ("missing.jpg"));
    EXPECT_FALSE (photoahead::take (folder.get().getChildFile ("missing.jpg")).has_value());

    OpenFrame frame (&effect);
    photoahead::start (sideways);
    frame.loadImage (sideways, false);
    ASSERT_TRUE (frame.failures.isEmpty()) << frame.failures.joinIntoString ("; ");
    ASSERT_NE (frame.sourceImage, nullptr);
    EXPECT_TRUE (frame.sourceImage->hasSamePixels (*expected.image));
    EXPECT_FALSE (photoahead::take (sideways).has_value()) << "the load took it";
}

TEST_F (OpenFixture, AFileThatCannotBeOpenedLeavesTheDocumentAlone)
{
    OpenFrame frame (&effect);
    const auto good = write ("good.jpg", blockJpeg (1));
    frame.loadImage (good, false);
    frame.finishPreviewRenderNow();
    ASSERT_TRUE (frame.failures.isEmpty());
    auto* source = frame.sourceImage.get();
    auto* working = frame.workingImage.get();
    auto* shown = frame.documentView->image;

    auto jpeg = blockJpeg (1);
    auto huge = jpeg;
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xff && huge[i + 1] == 0xc0)
        {
            huge[i + 5] = 0xff;
            huge[i + 6] = 0xd0; // 65488 x 65488
            huge[i + 7] = 0xff;
            huge[i + 8] = 0xd0;
            break;
        }
    auto png = tw::test::makePng (tw::test::PngRecipe { 4,
                                                        3,
                                                        PNG_COLOR_TYPE_RGB,
                                                        8,
                                                        false,
                                                        {},
                                                        {},
                                                        false,
                                                        {},
                                                        false,
                                                        0,
                                                        0,
                                                        PNG_RESOLUTION_METER,
                                                        { Bytes (12, 1), Bytes (12, 2), Bytes (12, 3) } });
    auto tiffGood = handMadeTiff (8, 4, 32, 32);
    const struct
    {
        const char* name;
        Bytes bytes;
    } bad[] = {
        { "cut.jpg", Bytes (jpeg.begin(), jpeg.begin() + 40) },
        { "notes.jpg", tw::test::toBytes ("these are not the pixels you are looking for") },
        { "empty.png", {} },
        { "cut.png", Bytes (png.begin(), png.begin() + (long) png.size() / 2) },
        { "huge.jpg", huge },
        { "giant.tif", handMadeTiff (100000, 100000, 10, 10) }, // beyond the pixel cap
        { "zero.tif", handMadeTiff (0, 16, 0, 0) },
        { "text.tif", tw::test::toBytes ("II*\0 not really") },
        { "cut.tif", Bytes (tiffGood.begin(), tiffGood.begin() + 20) },
    };
    int expectedFailures = 0;
    for (const auto& b : bad)
    {
        frame.loadImage (write (b.name, b.bytes), false);
        ++expectedFailures;
        ASSERT_EQ (frame.failures.size(), expectedFailures) << b.name;
        EXPECT_TRUE (frame.failures[expectedFailures - 1].isNotEmpty()) << b.name;
        EXPECT_EQ (frame.sourceImage.get(), source) << b.name;
        EXPECT_EQ (frame.workingImage.get(), working) << b.name;
        EXPECT_EQ (frame.documentView->image, shown) << b.name;
        EXPECT_EQ (frame.imageFile, good) << b.name;
        EXPECT_EQ (frame.getUserSettings()->getValue ("ImagePath"), good.getFullPathName()) << b.name;
        EXPECT_FALSE (frame.isPreviewRenderRunning()) << b.name;
    }
    frame.loadImage (folder.get().getChildFile ("missing.png"), false);
    EXPECT_EQ (frame.failures.size(), expectedFailures + 1);
    EXPECT_EQ (frame.sourceImage.get(), source);

    // A strip that runs beyond the end of the file is a TIFF cut short: like a JPEG or a PNG cut
    // short, it opens with what could be read and says that none of its rows could.
    auto lying = PhotoFile::decode (write ("lying.tif", handMadeTiff (64, 64, 4096, 100)));
    ASSERT_TRUE (lying.ok()) << lying.error;
    EXPECT_EQ (lying.image->height, 64);
    EXPECT_TRUE (lying.warning.contains ("only 0 of its 64 rows could be read")) << lying.warning;

    // The hand-made TIFF itself is sound when its tags tell the truth.
    auto fine = PhotoFile::decode (write ("fine.tif", tiffGood));
    ASSERT_TRUE (fine.ok()) << fine.error;
    EXPECT_EQ (fine.image->width, 8);
}

TEST_F (OpenFixture, OnePreviewRenderAtATime)
{
    OpenFrame frame (&effect);
    frame.loadImage (write ("one.jpg", blockJpeg (1)), false);
    auto* first = previewRenderThread;
    ASSERT_NE (first, nullptr);

    // A request while one runs is dropped, not queued; area renders do nothing either.
    frame.requestPreviewRender (true, nullptr);
    frame.rerender();
    EXPECT_EQ (previewRenderThread, first);
    frame.renderArea (FloatBox (0, 0, 10, 10), false);
    frame.finishPreviewRenderNow();
    EXPECT_EQ (effect.renders.load(), 1);

    // The next request renders the layers that are still dirty.
    effect.setDirty (true);
    frame.quietNextRender = true;
    frame.rerender();
    EXPECT_FALSE (frame.quietNextRender); // used up by this render
    EXPECT_TRUE (frame.isPreviewRenderRunning());
    EXPECT_FALSE (frame.controlsEnabled); // still kept away from the stack
    frame.finishPreviewRenderNow();
    EXPECT_EQ (effect.renders.load(), 2);

    // No preview and no area render while a full-resolution job holds the stack.
    {
        GenericAppComponent::FullResolutionJob job (frame);
        effect.setDirty (true);
        frame.rerender();
        EXPECT_FALSE (frame.isPreviewRenderRunning());
        frame.renderArea (FloatBox (0, 0, 10, 10), false);
        EXPECT_EQ (effect.renders.load(), 2);
    }
    // A job that starts while a preview renders waits for it first.
    frame.rerender();
    ASSERT_TRUE (frame.isPreviewRenderRunning());
    {
        GenericAppComponent::FullResolutionJob job (frame);
        EXPECT_FALSE (frame.isPreviewRenderRunning());
        EXPECT_FALSE (frame.rendering);
    }
    EXPECT_EQ (effect.renders.load(), 3);

    // Previews disabled (unattended run): nothing starts.
    frame.previewsDisabled = true;
    effect.setDirty (true);
    frame.rerender();
    EXPECT_FALSE (frame.isPreviewRenderRunning());
}

TEST_F (OpenFixture, AreaRendersShowAtOnce)
{
    OpenFrame frame (&effect);
    frame.loadImage (write ("area.jpg", blockJpeg (1)), false);
    frame.finishPreviewRenderNow();
    auto* shown = frame.previewRenderer.getShownPreview();
    // Change the working image under a small area and render only that area.
    for (int y = 10; y <= 20; ++y)
        for (int x = 10; x <= 20; ++x)
            frame.workingImage->setPixel (0x000000ffu, x, y); // opaque black
    effect.setDirty (true);
    frame.renderArea (FloatBox (10, 10, 20, 20), false);
    EXPECT_EQ (frame.previewRenderer.getShownPreview(), shown);
    EXPECT_EQ (frame.previewRenderer.getShownPreview()->getPixel (15, 15), 0xffffffffu); // inverted black
    EXPECT_EQ (frame.documentView->imageCopy.getPixelAt (15, 15).getRed(), 254);         // in the view's copy at once
}

TEST (PreviewRender, AreasAreClippedToTheWorkingImage)
{
    struct Case
    {
        FloatBox in, out;
    };
    const Case cases[] = {
        { FloatBox (10, 10, 20, 20), FloatBox (10, 10, 20, 20) },
        { FloatBox (-5, -5, 50, 30), FloatBox (0, 0, 39, 29) },
        { FloatBox (35, 25, 100, 100), FloatBox (35, 25, 39, 29) },
        { FloatBox (50, 50, 60, 60), FloatBox::empty() }, // wholly outside
        { FloatBox (-20, 0, -1, 10), FloatBox::empty() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GenericAppComponent::clipRenderArea (&c.in, 40, 30), c.out) << c.in.left << "," << c.in.top;
    EXPECT_EQ (GenericAppComponent::clipRenderArea (nullptr, 40, 30), FloatBox (0, 0, 39, 29));
}

TEST_F (OpenFixture, PreviewScaleFollowsTheBaseLayersImage)
{
    OpenFrame frame (&effect);
    EXPECT_EQ (frame.getPreviewScale(), 1.0f); // no photo
    frame.loadImage (write ("scale.jpg", blockJpeg (1)), false);
    frame.finishPreviewRenderNow();
    std::unique_ptr<SxImageRgbaBytes> big (SxImageRgbaBytes::create (2048, 1024));
    frame.base()->image = big.get();
    EXPECT_EQ (frame.getPreviewScale(), 2.0f);
    frame.base()->image = frame.workingImage.get();
}

TEST_F (OpenFixture, DropTargetAcceptsPhotosAndProjects)
{
    OpenFrame frame (&effect);
    EXPECT_TRUE (frame.isInterestedInFileDrag ({ "/a/b.txt", "/a/c.JPG" }));
    EXPECT_TRUE (frame.isInterestedInFileDrag ({ "/a/b.tiff" }));
    EXPECT_TRUE (frame.isInterestedInFileDrag ({ "/a/b.kvp" }));
    EXPECT_FALSE (frame.isInterestedInFileDrag ({ "/a/b.txt", "/a/c.gif" }));
    frame.hostType = 5;
    EXPECT_FALSE (frame.isInterestedInFileDrag ({ "/a/c.JPG" }));
    frame.hostType = 0;

    frame.filesDropped ({ write ("first.jpg", blockJpeg (1)).getFullPathName(), "/nowhere/second.jpg" }, 0, 0);
    frame.finishPreviewRenderNow();
    EXPECT_EQ (frame.imageFile.getFileName(), "first.jpg");
    EXPECT_TRUE (frame.failures.isEmpty());
}

namespace
{
juce::String findConvert()
{
    for (const char* p : { "/usr/bin/convert", "/usr/local/bin/convert" })
        if (juce::File (p).existsAsFile())
            return p;
    return {};
}
} // namespace

// Photos written by an independent writer (ImageMagick): the usual TIFF variants and a JPEG
// whose orientation was set by the tool. Skipped where convert is not installed.
TEST_F (OpenFixture, PhotosWrittenByImageMagickOpenUpright)
{
    const auto convert = findConvert();
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not installed";

    // The stored block picture as a PNG, the source of every variant.
    auto recipe = blockPngRecipe();
    const auto source = write ("source.png", tw::test::makePng (recipe));

    struct Case
    {
        const char* name;
        juce::StringArray options;
        int orientation;
        int tolerance;
    };
    const Case cases[] = {
        { "lzw.tif", { "-compress", "LZW" }, 1, 0 },
        { "zip16.tif", { "-depth", "16", "-compress", "Zip" }, 1, 1 },
        { "tiled.tif", { "-define", "tiff:tile-geometry=16x16" }, 1, 0 },
        { "cmyk.tif", { "-colorspace", "CMYK" }, 1, 12 },
        { "righttop.tif", { "-orient", "RightTop" }, 6, 0 },
        { "leftbottom.tif", { "-orient", "LeftBottom" }, 8, 0 },
        { "bottomright.tif", { "-orient", "BottomRight" }, 3, 0 },
        // ImageMagick writes no Exif into a new JPEG: exiftool sets the orientation.
        { "righttop.jpg", { "-quality", "95" }, 6, 40 },
        { "lefttop.jpg", { "-quality", "95" }, 5, 40 },
        { "rightbottom.jpg", { "-quality", "95" }, 7, 40 },
    };
    const bool haveExiftool = juce::File ("/usr/bin/exiftool").existsAsFile();
    for (const auto& c : cases)
    {
        const auto out = folder.get().getChildFile (c.name);
        juce::StringArray args { convert, source.getFullPathName() };
        args.addArray (c.options);
        args.add (out.getFullPathName());
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        ASSERT_TRUE (out.existsAsFile()) << c.name;
        if (out.hasFileExtension ("jpg"))
        {
            if (! haveExiftool)
                continue;
            juce::ChildProcess tool;
            ASSERT_TRUE (tool.start ({ "/usr/bin/exiftool", "-q", "-n", "-overwrite_original",
                                       "-Orientation=" + juce::String (c.orientation), out.getFullPathName() },
                                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
            tool.readAllProcessOutput();
            tool.waitForProcessToFinish (30000);
        }
        auto photo = PhotoFile::decode (out);
        ASSERT_TRUE (photo.ok()) << c.name << ": " << photo.error;
        EXPECT_EQ (photo.orientation, c.orientation) << c.name;
        SCOPED_TRACE (c.name);
        expectUpright (*photo.image, c.orientation, c.tolerance);
    }
}

TEST_F (OpenFixture, TheFrameMakesEveryCheckedImageLoadReadPhotosAsItDoes)
{
    // A picture stored on its side: the plain loader and the photo decoder both turn it upright,
    // once.
    const auto file = write ("sideways.jpg", blockJpeg (6));
    setImageFileLoader (nullptr);
    {
        auto plain = loadRgbaImageFileChecked (file);
        ASSERT_TRUE (plain.ok()) << plain.error;
        expectUpright (*plain.image, 6, 40);
    }

    OpenFrame frame (&effect);
    auto loaded = loadRgbaImageFileChecked (file);
    ASSERT_TRUE (loaded.ok()) << loaded.error;
    expectUpright (*loaded.image, 6, 40);

    // A file that is no picture still gives a message and no image.
    const auto text = write ("notes.jpg", Bytes { 'h', 'e', 'l', 'l', 'o' });
    auto refused = loadRgbaImageFileChecked (text);
    EXPECT_FALSE (refused.ok());
    EXPECT_TRUE (refused.error.startsWith ("The image could not be opened: ")) << refused.error;
}
