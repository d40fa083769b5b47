#include "imagecore/ExifFixtures.h"
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/codecs/JpegUprightDecode.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include <gtest/gtest.h>

using tw::test::Bytes;

namespace
{
// What the general road makes of the same bytes: the framework image, converted to pixel words,
// then turned upright.
struct GeneralDecode
{
    std::unique_ptr<SxImageRgbaBytes> image;
    juce::NamedValueSet properties;
};

GeneralDecode decodeTheGeneralWay (const Bytes& file, int orientation)
{
    GeneralDecode result;
    const auto decoded = tw::loadImageFrom (file.data(), file.size());
    if (! decoded.isValid())
        return result;
    result.properties = *decoded.getProperties();
    std::unique_ptr<SxImageRgbaBytes> stored (SxImageRgbaBytes::createFromJuceImage (decoded));
    if (orientation >= 2 && orientation <= 8)
        result.image.reset (stored->createUpright (orientation));
    else
        result.image = std::move (stored);
    return result;
}

// Busy pixels (every channel changes from one pixel to the next), so a misplaced band, a
// swapped channel or a different colour conversion cannot hide.
tw::test::JpegRecipe busyJpegRecipe (int width, int height)
{
    tw::test::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 7 + y * 3);
        p[1] = (juce::uint8) ((x ^ y) * 5);
        p[2] = (juce::uint8) (x * y + 40);
    };
    return recipe;
}

// A busy picture with the given sampling of its first component, grey when it has one component.
tw::test::JpegRecipe busyJpegRecipe (int width, int height, int lumaH, int lumaV, int components)
{
    auto recipe = busyJpegRecipe (width, height);
    recipe.lumaH = lumaH;
    recipe.lumaV = lumaV;
    if (components == 1)
    {
        recipe.components = 1;
        recipe.inputSpace = JCS_GRAYSCALE;
        recipe.pixel = [] (int x, int y, juce::uint8* p) { p[0] = (juce::uint8) (x * 7 + y * 3); };
    }
    return recipe;
}

void expectSameAsGeneralRoad (const Bytes& file, int orientation, const std::string& what)
{
    tw::JpegUprightDecode straight;
    ASSERT_TRUE (tw::decodeJpegUpright (file.data(), file.size(), orientation, straight)) << what;
    const auto general = decodeTheGeneralWay (file, orientation);
    ASSERT_NE (general.image, nullptr) << what;
    ASSERT_EQ (straight.image->width, general.image->width) << what;
    ASSERT_EQ (straight.image->height, general.image->height) << what;
    EXPECT_TRUE (straight.image->hasSamePixels (*general.image)) << what;
    EXPECT_TRUE (straight.properties == general.properties) << what;
}
} // namespace

TEST (JpegUprightDecode, GivesTheGeneralRoadsPixelsForEveryOrientationAndLayout)
{
    struct Layout
    {
        const char* name;
        int width, height, lumaH, lumaV;
        bool progressive;
        int components;
    };
    // Sizes around the 32-row bands and the 4 x 4 turning blocks, every common sampling,
    // progressive scans and grey pictures.
    const Layout layouts[] = {
        { "4:2:0", 67, 101, 2, 2, false, 3 },     { "4:2:2", 64, 96, 2, 1, false, 3 },
        { "4:4:4", 33, 31, 1, 1, false, 3 },      { "4:4:0", 50, 70, 1, 2, false, 3 },
        { "progressive", 45, 66, 2, 2, true, 3 }, { "grey", 39, 130, 1, 1, false, 1 },
        { "one row", 40, 1, 2, 2, false, 3 },     { "one column", 1, 40, 2, 2, false, 3 },
    };
    for (const auto& layout : layouts)
    {
        auto recipe = busyJpegRecipe (layout.width, layout.height, layout.lumaH, layout.lumaV, layout.components);
        recipe.progressive = layout.progressive;
        tw::test::ExifBuilder exif (false);
        exif.addShort (exif.addDirectory(), 0x112, 6);
        recipe.markers.push_back ({ 0xe1, exif.app1Payload() });
        recipe.markers.push_back ({ 0xfe, Bytes { 'h', 'i' } });
        const auto file = tw::test::makeJpeg (recipe);
        // 0 and 9 stand for files whose orientation is missing or out of range: as stored.
        for (int orientation = 0; orientation <= 9; ++orientation)
            expectSameAsGeneralRoad (file, orientation,
                                     std::string (layout.name) + " orientation " + std::to_string (orientation));
    }
}

TEST (JpegUprightDecode, KeepsTheFilesResolutionAndSegments)
{
    auto recipe = busyJpegRecipe (20, 10);
    recipe.xDensity = 300;
    recipe.yDensity = 240;
    recipe.markers.push_back ({ 0xe2, Bytes (70000 / 2, 7) });
    const auto file = tw::test::makeJpeg (recipe);
    tw::JpegUprightDecode straight;
    ASSERT_TRUE (tw::decodeJpegUpright (file.data(), file.size(), 1, straight));
    EXPECT_EQ ((int) straight.properties["resX"], 300);
    EXPECT_EQ ((int) straight.properties["resY"], 240);
    EXPECT_FALSE ((bool) straight.properties["originalImageHadAlpha"]);
    EXPECT_EQ ((int) straight.properties["markerCount"], 2); // JFIF and the colour segment
    EXPECT_TRUE (straight.properties == decodeTheGeneralWay (file, 1).properties);
}

TEST (JpegUprightDecode, LeavesOtherFilesToTheGeneralRoad)
{
    auto cmyk = busyJpegRecipe (16, 16);
    cmyk.components = 4;
    cmyk.inputSpace = JCS_CMYK;
    cmyk.pixel = [] (int x, int y, juce::uint8* p)
    {
        p[0] = (juce::uint8) (x * 9);
        p[1] = (juce::uint8) (y * 9);
        p[2] = 30;
        p[3] = 10;
    };
    const auto cmykFile = tw::test::makeJpeg (cmyk);

    // A second frame header after the scan: libjpeg stops with an error once every row is out.
    // The general road keeps that picture (without segments); its answer is the one to give.
    auto twoFrames = tw::test::makeJpeg (busyJpegRecipe (64, 64));
    {
        size_t sof = 2;
        while (sof + 4 < twoFrames.size() && ! (twoFrames[sof] == 0xff && twoFrames[sof + 1] == 0xc0))
            sof += 2 + (size_t) ((twoFrames[sof + 2] << 8) | twoFrames[sof + 3]);
        ASSERT_LT (sof + 4, twoFrames.size());
        const size_t length = 2 + (size_t) ((twoFrames[sof + 2] << 8) | twoFrames[sof + 3]);
        const Bytes header (twoFrames.begin() + (long) sof, twoFrames.begin() + (long) (sof + length));
        twoFrames.insert (twoFrames.end() - 2, header.begin(), header.end());
    }
    ASSERT_NE (decodeTheGeneralWay (twoFrames, 1).image, nullptr);

    const Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const Bytes tooShort { 0xff, 0xd8, 0xff, 0xe0 };
    const std::pair<const char*, const Bytes*> cases[] = {
        { "CMYK", &cmykFile }, { "two frames", &twoFrames }, { "PNG", &png }, { "too short", &tooShort }
    };
    for (const auto& c : cases)
    {
        tw::JpegUprightDecode result;
        EXPECT_FALSE (tw::decodeJpegUpright (c.second->data(), c.second->size(), 6, result)) << c.first;
        EXPECT_EQ (result.image, nullptr) << c.first;
    }
}

TEST (JpegUprightDecode, ATruncatedFileGivesWhatTheGeneralRoadGives)
{
    auto file = tw::test::makeJpeg (busyJpegRecipe (80, 120));
    file.resize (file.size() * 2 / 3);
    // libjpeg fills the missing rows and warns; both roads give that picture.
    expectSameAsGeneralRoad (file, 8, "truncated");
}

// Pictures decoded in bands, each band's decoder skipping the coded rows above it, give the
// one-pass decode's pixels: every sampling (the rows upsampled across a band's first row), restart
// markers, every orientation, and more threads than bands as well as fewer.
TEST (JpegUprightDecode, BandsOnSeveralThreadsGiveTheOnePassPixels)
{
    struct Layout
    {
        const char* name;
        int width, height, lumaH, lumaV, restartRows, components;
    };
    const Layout layouts[] = {
        { "4:2:0", 67, 301, 2, 2, 0, 3 },         { "4:2:2", 70, 203, 2, 1, 0, 3 },
        { "4:4:4", 33, 130, 1, 1, 0, 3 },         { "4:4:0", 50, 170, 1, 2, 0, 3 },
        { "grey", 39, 150, 1, 1, 0, 1 },          { "restart markers", 90, 260, 2, 2, 1, 3 },
        { "rows of blocks", 40, 48, 2, 2, 0, 3 }, { "fewer rows than bands", 40, 20, 2, 2, 0, 3 },
    };
    const std::pair<int, int> splits[] = { { 4, 4 }, { 4, 2 }, { 3, 3 }, { 2, 8 } };
    for (const auto& layout : layouts)
    {
        auto recipe = busyJpegRecipe (layout.width, layout.height, layout.lumaH, layout.lumaV, layout.components);
        recipe.restartRows = layout.restartRows;
        recipe.markers.push_back ({ 0xfe, Bytes { 'h', 'i' } });
        const auto file = tw::test::makeJpeg (recipe);
        for (int orientation : { 1, 3, 4, 6, 7 })
        {
            tw::JpegUprightDecode onePass;
            {
                const sxparallel::ScopedSplitForTests oneBand (1, 1);
                ASSERT_TRUE (tw::decodeJpegUpright (file.data(), file.size(), orientation, onePass));
            }
            for (const auto& split : splits)
            {
                const auto what = std::string (layout.name) + " orientation " + std::to_string (orientation) +
                                  " bands " + std::to_string (split.first) + " threads " +
                                  std::to_string (split.second);
                const sxparallel::ScopedSplitForTests banded (split.first, split.second);
                tw::JpegUprightDecode inBands;
                ASSERT_TRUE (tw::decodeJpegUpright (file.data(), file.size(), orientation, inBands)) << what;
                EXPECT_TRUE (inBands.image->hasSamePixels (*onePass.image)) << what;
                EXPECT_TRUE (inBands.properties == onePass.properties) << what;
            }
        }
    }
}

// Damaged files give what they gave in one pass: a band that meets the damage hands the whole
// picture back to the one-pass decode.
TEST (JpegUprightDecode, DamagedFilesDecodedInBandsGiveTheOnePassAnswer)
{
    auto truncated = tw::test::makeJpeg (busyJpegRecipe (80, 300));
    truncated.resize (truncated.size() * 2 / 3);
    auto scribbled = tw::test::makeJpeg (busyJpegRecipe (80, 300));
    for (size_t i = scribbled.size() / 2; i < scribbled.size() / 2 + 40; ++i)
        scribbled[i] = (juce::uint8) (i * 37);
    for (const auto* file : { &truncated, &scribbled })
    {
        tw::JpegUprightDecode onePass;
        bool decodedInOnePass = false;
        {
            const sxparallel::ScopedSplitForTests oneBand (1, 1);
            decodedInOnePass = tw::decodeJpegUpright (file->data(), file->size(), 6, onePass);
        }
        const sxparallel::ScopedSplitForTests banded (4, 4);
        tw::JpegUprightDecode inBands;
        ASSERT_EQ (tw::decodeJpegUpright (file->data(), file->size(), 6, inBands), decodedInOnePass);
        if (decodedInOnePass)
        {
            EXPECT_TRUE (inBands.image->hasSamePixels (*onePass.image));
        }
    }
    expectSameAsGeneralRoad (truncated, 8, "truncated");
}
