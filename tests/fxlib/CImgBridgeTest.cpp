// The bridge to CImg: round trips of masks and colour pictures, alpha kept or made opaque, the
// planar layout, a larger CImg image written into a smaller picture, and Plane16 made from masks.
#include "fxlib/blur/Plane16.h"
#include "fxlib/cimg/CImgBridge.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <CImg.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>

namespace
{
// Since 37 is odd, any 256 samples in a row all differ, so in a mask of up to 256 samples a
// shifted or swapped sample cannot pass unnoticed. The values start 11, 48, 85 and wrap at 256:
// sample 7 is 270 % 256 = 14.
SxImageAlphaByte bridgeRampMask (int w, int h)
{
    SxImageAlphaByte m (w, h);
    for (int i = 0; i < w * h; ++i)
        m.pixels[i] = (juce::uint8) ((i * 37 + 11) % 256);
    return m;
}

// Each channel has its own odd multiplier, so it does not repeat within 256 pixels and a mix-up of
// channels shows. Pixel 16, for example, has alpha 208, red 112, green 211 and blue 117.
SxImageRgbaBytes bridgeColourPicture (int w, int h)
{
    SxImageRgbaBytes p (w, h);
    for (int i = 0; i < w * h; ++i)
        p.pixels[i] = sxpixel::makeWord ((i * 13) % 256, (i * 7) % 256, (i * 29 + 3) % 256, (i * 71 + 5) % 256);
    return p;
}
} // namespace

TEST (CImgBridge, MaskBytesGoThereAndBackUnchanged)
{
    const auto mask = bridgeRampMask (17, 9);
    const auto image = cimgFromAlpha (mask);
    ASSERT_EQ (image.width(), 17);
    ASSERT_EQ (image.height(), 9);
    ASSERT_EQ (image.spectrum(), 1);
    // Sample 3 * 17 + 5 = 56 holds (56 * 37 + 11) % 256 = 35. Unequal sides make a swap of x and y
    // visible.
    EXPECT_EQ (image (5, 3), mask.pixels[3 * 17 + 5]);
    SxImageAlphaByte back (17, 9);
    cimgToAlpha (image, back);
    EXPECT_EQ (std::memcmp (back.pixels, mask.pixels, 17 * 9), 0);
}

TEST (CImgBridge, FloatMaskComesBackAsTheByteOrOneLess)
{
    // One row holding each byte value once, so the round trip is checked over the whole range.
    SxImageAlphaByte mask (256, 1);
    for (int i = 0; i < 256; ++i)
        mask.pixels[i] = (juce::uint8) i;
    const auto image = cimgFloatFromAlpha (mask);
    EXPECT_FLOAT_EQ (image (255, 0), 1.0f);
    EXPECT_FLOAT_EQ (image (51, 0), 51.0f / 255.0f);
    SxImageAlphaByte back (256, 1);
    cimgFloatToAlpha (image, back);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE (back.pixels[i] == i || back.pixels[i] == i - 1) << i << " came back as " << (int) back.pixels[i];
    // The ends get no tolerance: full transparency and full opacity must survive the trip exactly.
    EXPECT_EQ (back.pixels[0], 0);
    EXPECT_EQ (back.pixels[255], 255);
}

TEST (CImgBridge, ColourTravelsAsThreePlanesWithoutAlpha)
{
    const auto picture = bridgeColourPicture (6, 4);
    const auto image = cimgFromRgba (picture);
    ASSERT_EQ (image.spectrum(), 3);
    const juce::uint32 p = picture.getPixel (4, 2);
    EXPECT_EQ (image (4, 2, 0, 0), sxpixel::byteOf (p, 1));
    EXPECT_EQ (image (4, 2, 0, 1), sxpixel::byteOf (p, 2));
    EXPECT_EQ (image (4, 2, 0, 2), sxpixel::byteOf (p, 3));
    // Planar: the green of (4, 2) lies one plane after its red.
    EXPECT_EQ (image.data()[4 + 6 * (2 + 4 * 1)], sxpixel::byteOf (p, 2));

    const auto floats = cimgFloatFromRgba (picture);
    EXPECT_FLOAT_EQ (floats (4, 2, 0, 2), (float) sxpixel::byteOf (p, 3) / 255.0f);
}

TEST (CImgBridge, WritingBackKeepsOrSetsAlphaAsEachFormSays)
{
    const auto picture = bridgeColourPicture (5, 5);
    // The colours of another picture written into this one; alpha must stay this picture's.
    const auto other = bridgeColourPicture (7, 7);
    // Both pictures number their pixels row by row, so from row 1 on they differ at equal
    // coordinates: at (0, 1) the destination has alpha 5 * 13 = 65, the source 7 * 13 = 91. Alpha
    // copied from the wrong picture is therefore caught.
    const auto bytes = cimgFromRgba (other);
    const auto floats = cimgFloatFromRgba (other);

    struct Form
    {
        const char* name;
        bool opaque;
        // One signature takes both image types so that a single loop can drive all forms; each
        // lambda uses just the image it needs. The lambdas capture nothing, which lets them
        // convert to plain function pointers.
        void (*write) (const CImgBytes&, const CImgFloats&, SxImageRgbaBytes&);
    };
    const Form forms[] = {
        { "bytes", false, [] (const CImgBytes& b, const CImgFloats&, SxImageRgbaBytes& d) { cimgToRgba (b, d); } },
        { "floats", false,
          [] (const CImgBytes&, const CImgFloats& f, SxImageRgbaBytes& d) { cimgFloatToRgba (f, d); } },
        { "opaque floats", true,
          [] (const CImgBytes&, const CImgFloats& f, SxImageRgbaBytes& d) { cimgFloatToRgbaOpaque (f, d); } },
    };
    for (const auto& form : forms)
    {
        // Each form starts from a fresh copy, since the alpha and colours left by one form would
        // blur the check of the next. The original stays the reference for alpha.
        SxImageRgbaBytes destination (picture);
        form.write (bytes, floats, destination);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const juce::uint32 got = destination.getPixel (x, y), from = other.getPixel (x, y);
                EXPECT_EQ (sxpixel::alphaOf (got), form.opaque ? 255 : sxpixel::alphaOf (picture.getPixel (x, y)))
                    << form.name << " at " << x << "," << y;
                // The larger CImg image is read with its own row length.
                for (int c = 1; c < 4; ++c)
                {
                    // At (0, 1) the red wanted is 7 * 7 = 49; stepping by the destination's row
                    // length of 5 would fetch 5 * 7 = 35.
                    const int want = sxpixel::byteOf (from, c);
                    const int have = sxpixel::byteOf (got, c);
                    // The first letter of the name selects the tolerance: the byte form must match
                    // exactly, the float forms may be one lower. A new form whose name starts with
                    // 'b' would be held to the exact match.
                    EXPECT_TRUE (have == want || (form.name[0] != 'b' && have == want - 1))
                        << form.name << " channel " << c << " at " << x << "," << y;
                }
            }
    }
}

TEST (CImgBridge, EmptySourceGivesAnEmptyImage)
{
    SxImageAlphaByte empty;
    EXPECT_TRUE (cimgFromAlpha (empty).is_empty());
    SxImageRgbaBytes emptyPicture;
    EXPECT_TRUE (cimgFloatFromRgba (emptyPicture).is_empty());
}

TEST (Plane16, MaskBytesBecomeTheHighByteWithTheLowByteFull)
{
    struct Case
    {
        juce::uint8 value;
        std::uint16_t sample;
    };
    // The sample is value * 256 + 255, so 1 gives 511 and 128 gives 33023. A mask byte of 0
    // becomes 255, not 0.
    const Case cases[] = { { 0, 255 }, { 1, 511 }, { 128, 33023 }, { 255, 65535 } };
    for (const auto& c : cases)
    {
        SxImageAlphaByte mask (3, 2);
        std::memset (mask.pixels, c.value, 6);
        const Plane16 plane (mask);
        ASSERT_EQ (plane.width, 3);
        ASSERT_EQ (plane.height, 2);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (plane.data[i], c.sample) << (int) c.value;
    }
}

TEST (Plane16, LoadFromASmallerMaskKeepsItsPlacesAndLeavesTheRest)
{
    Plane16 plane (5, 4);
    const auto mask = bridgeRampMask (3, 2);
    plane.loadFrom (mask);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // Places beyond the mask must stay 0; a 255 there would mean that a zero byte had been
            // loaded. Inside, (2, 1) takes mask sample 5, which is 196, and becomes 196 * 256 +
            // 255 = 50431.
            const int want = x < 3 && y < 2 ? mask.pixels[y * 3 + x] * 256 + 255 : 0;
            EXPECT_EQ (plane.getLinePointer (y)[x], want) << x << "," << y;
        }
    // Same size: one pass in memory order.
    const auto same = bridgeRampMask (5, 4);
    // The plane still holds the first load, so this also checks that old samples are replaced:
    // index 5 goes from mask value 122 to 196.
    plane.loadFrom (same);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (plane.data[i], same.pixels[i] * 256 + 255) << i;
}
