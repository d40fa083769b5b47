/*
 * Fixes the behaviour of the byte, grey and float images and of FloatPlane: memory layout, size
 * limits, ownership, copying, colour operations, bounds and page files. The pixel tests write
 * words built by argbWord and compare single pixels or whole arrays with worked-out results. Two
 * things are shared by the whole process: the counter that names colour images and the registered
 * GenericAppServices object. Tests that use the counter compare numbers relative to each other or
 * run in a fresh process, and tests that register an application must leave the default in place
 * for those that follow.
 */
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/SxImage.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Packs a pixel with alpha in the lowest byte: 0x11, 0x22, 0x33, 0x44 become 0x44332211. Nothing
// is masked, so each argument must lie in 0 to 255 or it spills into the next channel.
constexpr juce::uint32 argbWord (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// Bytes of a pixel in memory order.
std::array<juce::uint8, 4> bytesOf (juce::uint32 word)
{
    // Copying the bytes shows them as they lie in memory. Alpha comes first here because the
    // lowest byte is stored first on a little-endian machine.
    std::array<juce::uint8, 4> b {};
    std::memcpy (b.data(), &word, 4);
    return b;
}

// Red holds x and green holds y, so up to 256 x 256 no two pixels are equal and a misplaced one is
// noticed. The image's own width and height set the range, so an empty image is left alone.
void fillPattern (SxImageRgbaBytes& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel (argbWord ((juce::uint32) (x * 7 + y) & 255, (juce::uint32) x & 255, (juce::uint32) y & 255,
                                      (juce::uint32) (x + y) & 255),
                            x, y);
}
} // namespace

//==============================================================================
TEST (SxImageRgbaBytes, PixelWordHasAlphaInTheLowestByte)
{
    SxImageRgbaBytes image (1, 1);
    image.setPixel (argbWord (0x11, 0x22, 0x33, 0x44), 0, 0);
    const auto b = bytesOf (image.pixels[0]);
    EXPECT_EQ (b[0], 0x11); // alpha
    EXPECT_EQ (b[1], 0x22); // red
    EXPECT_EQ (b[2], 0x33); // green
    EXPECT_EQ (b[3], 0x44); // blue
}

TEST (SxImageRgbaBytes, NewImagesAreZeroedAndOwned)
{
    SxImageRgbaBytes image (7, 3);
    ASSERT_NE (image.pixels, nullptr);
    EXPECT_TRUE (image.ownsPixels);
    EXPECT_FALSE (image.hasSwapFile);
    // The creator holds the first reference, so a new image starts at 1, not 0.
    EXPECT_EQ (image.getReferenceCount(), 1);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (image.pixels[i], 0u);

    SxImageRgbaBytes empty;
    EXPECT_EQ (empty.pixels, nullptr);
    EXPECT_EQ (empty.width, 0);
    EXPECT_FALSE (empty.ownsPixels);

    // A size with no area gives a null pointer, not an allocation of zero length, even though the
    // width is 5.
    SxImageRgbaBytes zeroRows (5, 0);
    EXPECT_EQ (zeroRows.pixels, nullptr);
}

TEST (SxImageRgbaBytes, FirstImagesOfAProcessAreNamedOneAndTwo)
{
    // "threadsafe" runs the statement in a freshly started copy of this program, so the counter
    // there starts from its initial value whatever this process has made so far.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The names exist only in the child process, so the statement reports its finding through the
    // exit code: 0 for the expected names, 1 otherwise.
    EXPECT_EXIT (
        {
            SxImageAlphaByte mask (2, 2); // alpha and float images take no number
            SxImageRgbaFloat floats (2, 2);
            SxImageRgbaBytes first;
            SxImageRgbaBytes second (3, 3);
            const bool ok = first.name == "1" && second.name == "2";
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (SxImageRgbaBytes, EveryConstructorTakesTheNextNumber)
{
    juce::uint32 foreign[4] = {};
    // The order of these declarations matters: each one takes the next number, and the loop below
    // expects the images in the same order.
    SxImageRgbaBytes a;
    SxImageRgbaBytes b (2, 2);
    SxImageRgbaBytes c (2, 2, foreign);
    SxImageRgbaBytes d (b);
    SxImageRgbaBytes e (&b);
    juce::Image framework (juce::Image::ARGB, 2, 2, true);
    SxImageRgbaBytes f (framework);
    std::unique_ptr<SxImageRgbaBytes> g (b.clone());

    // Other tests in this process may have taken numbers already, so the first image's number is
    // read and the rest are counted from it.
    const int first = a.name.getIntValue();
    EXPECT_GE (first, 1);
    EXPECT_EQ (a.name, juce::String (first));
    const SxImageRgbaBytes* images[] = { &b, &c, &d, &e, &f, g.get() };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (images[i]->name, juce::String (first + 1 + i));
}

TEST (SxImageRgbaBytes, ForeignPixelsAreNeverFreed)
{
    juce::uint32 foreign[6] = { 1, 2, 3, 4, 5, 6 };
    {
        SxImageRgbaBytes wrapped (3, 2, foreign);
        EXPECT_FALSE (wrapped.ownsPixels);
        // Pixel (2, 1) is element 1 * 3 + 2 = 5 of the array, which holds 6. The image reads the
        // caller's memory directly.
        EXPECT_EQ (wrapped.getPixel (2, 1), 6u);
        wrapped.fill (9);
    }
    EXPECT_EQ (foreign[5], 9u); // still ours to read: the image wrote through and freed nothing
}

//==============================================================================
TEST (SxImageSizes, ProductsAreCheckedInSixtyFourBits)
{
    struct Case
    {
        // Wide enough to pass sizes beyond the 32-bit range, such as one more than the cap.
        juce::int64 w, h;
        bool allowed;
    };
    // 16384 x 16384 is 268,435,456 pixels. 65536 x 65536 is 2^32, which 32 bits would turn into 0,
    // and 70000 x 70000 would become 605,032,704, a count that looks harmless. The negative pair
    // shows that the signs must be tested before the product.
    const Case cases[] = {
        { 0, 0, true },
        { 0, 100000, true },
        { 4000, 6000, true },
        { 16384, 16384, true },  // exactly the cap
        { 16384, 16385, false }, // one row above it
        { 65536, 65536, false }, // wraps to 0 in 32 bits
        { 70000, 70000, false }, // wraps to a positive 32-bit count
        { 1, sxMaxImagePixels + 1, false },
        { -1, 10, false },
        { 10, -1, false },
        { -65536, -65536, false }, // a positive product of two negative sizes
    };
    for (const auto& c : cases)
        EXPECT_EQ (sxImageSizeIsAllowed (c.w, c.h), c.allowed) << c.w << " x " << c.h;
}

TEST (SxImageSizes, CreateFunctionsReturnNullForImpossibleSizes)
{
    // 46341 is the smallest side whose square, 2,147,488,281, no longer fits a signed 32-bit
    // integer.
    const int sizes[][2] = { { 65536, 65536 }, { 70000, 70000 }, { 46341, 46341 },
                             { -3, 4 },        { 4, -3 },        { -65536, -65536 } };
    for (const auto& s : sizes)
    {
        EXPECT_EQ (SxImageRgbaBytes::create (s[0], s[1]), nullptr) << s[0] << " x " << s[1];
        EXPECT_EQ (SxImageAlphaByte::create (s[0], s[1]), nullptr);
        EXPECT_EQ (SxImageRgbaBytes::createUninitialised (s[0], s[1]), nullptr);
        EXPECT_EQ (SxImageAlphaByte::createUninitialised (s[0], s[1]), nullptr);
        EXPECT_EQ (SxImageRgbaFloat::create (s[0], s[1]), nullptr);
        EXPECT_EQ (FloatPlane::create (s[0], s[1]), nullptr);
    }
    std::unique_ptr<SxImageRgbaBytes> ok (SxImageRgbaBytes::create (3, 2));
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->width, 3);
    EXPECT_EQ (ok->height, 2);

    // The uncleared forms are complete images too: own their pixels, and a fresh name each.
    std::unique_ptr<SxImageRgbaBytes> raw (SxImageRgbaBytes::createUninitialised (3, 2));
    ASSERT_NE (raw, nullptr);
    EXPECT_EQ (raw->width, 3);
    EXPECT_EQ (raw->height, 2);
    EXPECT_TRUE (raw->ownsPixels);
    EXPECT_NE (raw->pixels, nullptr);
    // The two images were made one after the other with no other numbered image between them, so
    // the numbers differ by exactly 1.
    EXPECT_EQ (raw->name.getIntValue(), ok->name.getIntValue() + 1);
    std::unique_ptr<SxImageAlphaByte> rawGrey (SxImageAlphaByte::createUninitialised (5, 4));
    ASSERT_NE (rawGrey, nullptr);
    EXPECT_EQ (rawGrey->width, 5);
    EXPECT_EQ (rawGrey->height, 4);
    EXPECT_NE (rawGrey->pixels, nullptr);
    // An empty size is allowed, unlike an impossible one: the result is an image object without
    // pixels, not a null pointer.
    std::unique_ptr<SxImageAlphaByte> empty (SxImageAlphaByte::createUninitialised (0, 4));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->pixels, nullptr);
}

// Copies and grey conversions fill their new arrays without clearing them first: memory that
// another image just gave back (full of its bytes) must never show through.
TEST (SxImageCopies, NewArraysHoldOnlyTheSourcesPixelsEvenInReusedMemory)
{
    // 61 x 37 gives 2257 pixels, an odd number, so a loop that handles several pixels at a time
    // has a remainder to deal with.
    const int w = 61, h = 37;
    SxImageRgbaBytes source (w, h);
    // The unsigned products wrap round, which scatters the bits over all four channels and makes a
    // left-over byte unlikely to match by chance.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source.setPixel ((juce::uint32) (x * 2654435761u ^ (juce::uint32) y * 40503u), x, y);
    // Recomputes each grey value as (red + green + blue) / 3, truncated, from the bytes above
    // alpha. A failed ASSERT in here leaves the lambda, not the test.
    auto expectGrey = [&] (const SxImageAlphaByte& grey, const char* what)
    {
        ASSERT_EQ (grey.width, w) << what;
        ASSERT_EQ (grey.height, h) << what;
        for (int i = 0; i < w * h; ++i)
        {
            const juce::uint32 p = source.pixels[i];
            ASSERT_EQ (grey.pixels[i], (juce::uint8) ((((p >> 8) & 0xff) + ((p >> 16) & 0xff) + (p >> 24)) / 3))
                << what << " " << i;
        }
    };
    // The allocator is not bound to hand the dirty blocks out again, so three rounds give it more
    // chances to do so.
    for (int round = 0; round < 3; ++round)
    {
        // Leave dirty blocks of both sizes behind for the allocator to hand out again.
        {
            SxImageRgbaBytes dirty (w, h);
            dirty.fill (0xabababab);
            SxImageAlphaByte dirtyGrey (w, h);
            std::memset (dirtyGrey.pixels, 0xcd, (size_t) (w * h));
        }
        SxImageRgbaBytes copy (source);
        EXPECT_TRUE (copy.hasSamePixels (source));
        SxImageRgbaBytes pointerCopy (&source);
        EXPECT_TRUE (pointerCopy.hasSamePixels (source));
        std::unique_ptr<SxImageRgbaBytes> cloned (source.clone());
        EXPECT_TRUE (cloned->hasSamePixels (source));

        SxImageAlphaByte grey (source);
        expectGrey (grey, "grey constructor");
        SxImageAlphaByte greyCopy (grey);
        ASSERT_EQ (std::memcmp (greyCopy.pixels, grey.pixels, (size_t) (w * h)), 0);
        // Starts at 3 x 3, so copyGreyFrom has to resize it to the source's size before filling
        // it.
        SxImageAlphaByte regreyed (3, 3);
        regreyed.copyGreyFrom (source);
        expectGrey (regreyed, "copyGreyFrom");
    }
}

TEST (SxImageSizes, ConstructorsThrowBadAllocInsteadOfWrapping)
{
    // A constructor cannot return null the way the create functions do, so it reports the same
    // impossible sizes by throwing.
    EXPECT_THROW (SxImageRgbaBytes (65536, 65536), std::bad_alloc);
    EXPECT_THROW (SxImageRgbaBytes (-1, 5), std::bad_alloc);
    EXPECT_THROW (SxImageAlphaByte (70000, 70000), std::bad_alloc);
    EXPECT_THROW (SxImageRgbaFloat (65536, 65536), std::bad_alloc);
    EXPECT_THROW (FloatPlane (-2, 2), std::bad_alloc);
}

//==============================================================================
TEST (SxImageRgbaBytes, PixelAccessOutsideTheImage)
{
    SxImageRgbaBytes image (4, 3);
    image.fill (argbWord (255, 1, 2, 3));
    // One step beyond each of the four edges, then a point far outside.
    const int outside[][2] = { { -1, 0 }, { 0, -1 }, { 4, 0 }, { 0, 3 }, { 100000, 100000 } };
    for (const auto& p : outside)
    {
        EXPECT_EQ (image.getPixel (p[0], p[1]), 0u);
        // A marker value: getPixel answers 0 outside the image, but getPixelIfInside must leave
        // the caller's variable untouched.
        juce::uint32 out = 77;
        image.getPixelIfInside (out, p[0], p[1]);
        EXPECT_EQ (out, 77u);
    }
    juce::uint32 out = 77;
    image.getPixelIfInside (out, 3, 2);
    EXPECT_EQ (out, argbWord (255, 1, 2, 3));
    EXPECT_EQ (image.getLinePointer (2), image.pixels + 8);
    EXPECT_EQ (image.getLineStride(), 16);
}

TEST (SxImageRgbaBytes, BoundsAreTheSizeButTheClipBoxIsTheLastPixel)
{
    SxImageRgbaBytes image (10, 5);
    // A FloatBox is given as left, top, right, bottom. The bounds end behind the last pixel, at 10
    // and 5, while the clip box ends on it, at 9 and 4, so the two must not be swapped.
    EXPECT_EQ (image.getBounds(), FloatBox (0, 0, 10, 5));
    EXPECT_EQ (image.getClipBox(), FloatBox (0, 0, 9, 4));
}

TEST (SxImageRgbaBytes, HasSamePixels)
{
    SxImageRgbaBytes a (3, 3), b (3, 3), c (3, 4), d (3, 4);
    fillPattern (a);
    fillPattern (b);
    EXPECT_TRUE (a.hasSamePixels (b));
    b.setPixel (b.getPixel (2, 2) ^ 0x01000000u, 2, 2); // one bit of one blue byte
    EXPECT_FALSE (a.hasSamePixels (b));
    EXPECT_FALSE (a.hasSamePixels (c));
    EXPECT_TRUE (c.hasSamePixels (d));
    // Two images without pixels count as equal.
    SxImageRgbaBytes e, f;
    EXPECT_TRUE (e.hasSamePixels (f));
}

TEST (SxImageRgbaBytes, ChannelAngle)
{
    SxImageRgbaBytes image (2, 1);
    image.setPixel (argbWord (0, 10, 0, 0), 0, 0);  // (red - blue, green - alpha) = (10, 0)
    image.setPixel (argbWord (0, 0, 30, 30), 1, 0); // (-30, 30)
    // The position is cut down to pixel (0, 0), and the angle of the vector (10, 0) is 0. The next
    // one falls on pixel (1, 0), where (-30, 30) points to 135 degrees, or 3 pi / 4.
    EXPECT_FLOAT_EQ (image.getChannelAngle (0.9f, 0.2f), 0.0f);
    EXPECT_NEAR (image.getChannelAngle (1.5f, 0.0f), 3.0f * juce::MathConstants<float>::pi / 4.0f, 1e-6f);
    EXPECT_FALSE (std::isnan (image.getChannelAngle (5.0f, 5.0f))); // outside: a zero vector
}

//==============================================================================
TEST (SxImageRgbaBytes, CopiesMakeIndependentPixels)
{
    SxImageRgbaBytes source (5, 4);
    fillPattern (source);
    std::unique_ptr<SxImageRgbaBytes> clone (source.clone());
    SxImageRgbaBytes byPointer (&source);
    SxImageRgbaBytes byReference (source);
    // The three ways to copy must all give equal pixels in memory of their own under a new name.
    for (auto* copy : { clone.get(), &byPointer, &byReference })
    {
        EXPECT_TRUE (copy->hasSamePixels (source));
        EXPECT_NE (copy->pixels, source.pixels);
        EXPECT_TRUE (copy->ownsPixels);
        EXPECT_NE (copy->name, source.name);
    }
    // Changing the source after the copy proves that no pixels are shared.
    source.fill (0);
    EXPECT_FALSE (clone->hasSamePixels (source));
}

TEST (SxImageRgbaBytes, CopyFromASmallerImageKeepsTheRest)
{
    // 2 x 3 pixels go into the top left corner of 5 x 4. Each row has to be placed at the target's
    // own stride; copied as one block, the second row would land next to the first. The target
    // keeps its size.
    SxImageRgbaBytes small (2, 3);
    small.fill (argbWord (255, 9, 9, 9));
    SxImageRgbaBytes big (5, 4);
    big.fill (argbWord (1, 1, 1, 1));
    big.copyFrom (small);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ (big.getPixel (x, y), (x < 2 && y < 3) ? argbWord (255, 9, 9, 9) : argbWord (1, 1, 1, 1))
                << x << "," << y;
}

TEST (SxImageRgbaBytes, CopyFromAlphaCoversOnlyTheCommonArea)
{
    SxImageAlphaByte grey (4, 4);
    for (int i = 0; i < 16; ++i)
        grey.pixels[i] = (juce::uint8) (10 * i);
    SxImageRgbaBytes wide (8, 2);
    wide.fill (argbWord (7, 7, 7, 7));
    wide.copyFromAlpha (grey);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The grey image is 4 wide, so at x = 2, y = 1 it holds 10 * (4 + 2) = 60, which
            // becomes a grey pixel with full alpha. Columns 4 to 7 lie beyond it and keep their
            // 7s.
            const juce::uint32 v = (juce::uint32) (10 * (y * 4 + x));
            EXPECT_EQ (wide.getPixel (x, y), x < 4 ? argbWord (255, v, v, v) : argbWord (7, 7, 7, 7)) << x << "," << y;
        }
}

TEST (SxImageRgbaBytes, ChannelTransfersUseTheDocumentedChannelNumbers)
{
    SxImageRgbaBytes image (2, 1);
    // Eight different byte values, so a wrong channel or a wrong pixel cannot give the expected
    // number by accident.
    image.setPixel (argbWord (1, 2, 3, 4), 0, 0);
    image.setPixel (argbWord (5, 6, 7, 8), 1, 0);
    SxImageAlphaByte out (2, 1);
    const int expected[][2] = { { 1, 5 }, { 2, 6 }, { 3, 7 }, { 4, 8 } }; // alpha, red, green, blue
    for (int channel = 0; channel < 4; ++channel)
    {
        image.copyChannelTo (out, channel);
        EXPECT_EQ (out.pixels[0], expected[channel][0]);
        EXPECT_EQ (out.pixels[1], expected[channel][1]);
    }
    image.copyChannelTo (out, 99); // anything else is blue
    EXPECT_EQ (out.pixels[1], 8);

    out.pixels[0] = 200;
    out.pixels[1] = 201;
    // Channel 2 is green: 200 and 201 replace 3 and 7, and the other three bytes of each pixel
    // stay as they were.
    image.copyChannelFrom (out, 2);
    EXPECT_EQ (image.getPixel (0, 0), argbWord (1, 2, 200, 4));
    EXPECT_EQ (image.getPixel (1, 0), argbWord (5, 6, 201, 8));
}

//==============================================================================
TEST (SxImageRgbaBytes, ClearFillAndClearBox)
{
    SxImageRgbaBytes image (4, 4);
    image.fill (argbWord (255, 1, 2, 3));
    // The right and bottom edges are included: with an edge at 2.5, column 2 is cleared and column
    // 3 is not.
    image.clearBox (FloatBox (1, 1, 2.5f, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (image.getPixel (x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? 0u : argbWord (255, 1, 2, 3));
    image.clear();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (image.pixels[i], 0u);
}

TEST (SxImageRgbaBytes, InvertColoursKeepsAlpha)
{
    SxImageRgbaBytes image (1, 1);
    image.setPixel (argbWord (77, 0, 100, 255), 0, 0);
    image.invertColours();
    // Each colour becomes 255 minus itself, so 100 gives 155, while alpha stays 77.
    EXPECT_EQ (image.getPixel (0, 0), argbWord (77, 255, 155, 0));
}

TEST (SxImageRgbaBytes, PremultiplyAndUnpremultiplyInPlace)
{
    struct Case
    {
        // Both operations start from the same input; the third value is not the second one
        // converted back.
        juce::uint32 in, premultiplied, unpremultiplied;
    };
    // Both directions truncate. With alpha 128, premultiplying takes 100 to 100 * 128 / 255 = 50,
    // and unpremultiplying takes it to 100 * 255 / 128 = 199, while 255 would become 508 and is
    // clamped. Alpha 0 gives a zero word both ways, since there is nothing to divide by.
    const Case cases[] = {
        { argbWord (255, 10, 20, 30), argbWord (255, 10, 20, 30), argbWord (255, 10, 20, 30) },
        { argbWord (0, 10, 20, 30), argbWord (0, 0, 0, 0), 0u },
        { argbWord (128, 255, 100, 1), argbWord (128, 128, 50, 0), argbWord (128, 255, 199, 1) },
        { argbWord (1, 255, 1, 0), argbWord (1, 1, 0, 0), argbWord (1, 255, 255, 0) }, // 1 * 255 / 1 = 255, clamped
    };
    for (const auto& c : cases)
    {
        SxImageRgbaBytes a (1, 1), b (1, 1);
        a.setPixel (c.in, 0, 0);
        b.setPixel (c.in, 0, 0);
        a.premultiplyAlpha();
        b.unpremultiplyAlpha();
        EXPECT_EQ (a.getPixel (0, 0), c.premultiplied) << std::hex << c.in;
        EXPECT_EQ (b.getPixel (0, 0), c.unpremultiplied) << std::hex << c.in;
    }
}

TEST (SxImageRgbaBytes, MoveAlphaRotatesTheBytes)
{
    SxImageRgbaBytes image (1, 1);
    image.setPixel (argbWord (0xAA, 0x11, 0x22, 0x33), 0, 0);
    // Bytes AA 11 22 33 become 11 22 33 AA. The image does not record this state, so
    // moveAlphaFirst has to follow before the word is read as alpha-first again.
    image.moveAlphaLast();
    EXPECT_EQ (bytesOf (image.pixels[0]), (std::array<juce::uint8, 4> { 0x11, 0x22, 0x33, 0xAA }));
    image.moveAlphaFirst();
    EXPECT_EQ (image.getPixel (0, 0), argbWord (0xAA, 0x11, 0x22, 0x33));
}

TEST (SxImageRgbaBytes, FlipInBothDirections)
{
    // An odd width has a middle column that stays in place and an even one has none; both must
    // mirror correctly.
    for (int w : { 3, 4 })
    {
        SxImageRgbaBytes image (w, 3), original (w, 3);
        fillPattern (image);
        original.copyFrom (image);
        image.flip (true);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ (image.getPixel (x, y), original.getPixel (w - 1 - x, y));
        // Undoes the horizontal flip, so the vertical one is judged alone.
        image.copyFrom (original);
        image.flip (false);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ (image.getPixel (x, y), original.getPixel (x, 2 - y));
    }
}

TEST (SxImageRgbaBytes, BoundsAboveThreshold)
{
    SxImageRgbaBytes image (8, 6);
    // When no pixel qualifies, the box comes back inverted: left and top are the image's size,
    // right and bottom are 0. A caller can recognise this by left being greater than right.
    EXPECT_EQ (image.getBoundsAboveThreshold (0), FloatBox (8, 6, 0, 0));
    image.setPixel (argbWord (11, 0, 0, 0), 2, 4);
    image.setPixel (argbWord (200, 0, 0, 0), 5, 1);
    image.setPixel (argbWord (10, 255, 255, 255), 7, 5); // not above 10
    // The box spans the pixels (2, 4) and (5, 1) and includes both. Only alpha above the threshold
    // counts, so raising it to 11 drops the first pixel and the box shrinks to the second.
    EXPECT_EQ (image.getBoundsAboveThreshold (10), FloatBox (2, 1, 5, 4));
    EXPECT_EQ (image.getBoundsAboveThreshold (11), FloatBox (5, 1, 5, 1));
}

//==============================================================================
TEST (SxImageAlphaByte, GreyFromColourIgnoresAlpha)
{
    SxImageRgbaBytes colour (2, 1);
    colour.setPixel (argbWord (0, 10, 20, 31), 0, 0);
    colour.setPixel (argbWord (255, 255, 255, 254), 1, 0);
    SxImageAlphaByte grey (colour);
    // (10 + 20 + 31) / 3 = 20.33, truncated to 20. The two pixels have alpha 0 and 255, so any
    // influence of alpha would show.
    EXPECT_EQ (grey.pixels[0], 20);
    EXPECT_EQ (grey.pixels[1], 254); // 764 / 3, truncated

    // copyGreyFrom takes over the source's size, whereas copyFrom in the next test leaves the
    // target's size as it is.
    SxImageAlphaByte other (5, 5);
    other.copyGreyFrom (colour);
    EXPECT_EQ (other.width, 2);
    EXPECT_EQ (other.height, 1);
    EXPECT_EQ (other.pixels[0], 20);
}

TEST (SxImageAlphaByte, CopiesAndRows)
{
    SxImageAlphaByte a (3, 2);
    for (int i = 0; i < 6; ++i)
        a.pixels[i] = (juce::uint8) (i + 1);
    SxImageAlphaByte b (a);
    std::unique_ptr<SxImageAlphaByte> c (a.clone());
    EXPECT_EQ (std::memcmp (b.pixels, a.pixels, 6), 0);
    EXPECT_EQ (std::memcmp (c->pixels, a.pixels, 6), 0);

    SxImageAlphaByte big (4, 3);
    std::memset (big.pixels, 99, 12);
    big.copyFrom (a);
    // The 3-wide rows land at the start of 4-wide ones: the 99 after each is the column the source
    // does not reach, and the last four are the row below it.
    const juce::uint8 expected[] = { 1, 2, 3, 99, 4, 5, 6, 99, 99, 99, 99, 99 };
    EXPECT_EQ (std::memcmp (big.pixels, expected, 12), 0);

    juce::uint8 row[3] = {};
    a.getRow (row, 1);
    EXPECT_EQ (row[0], 4);
    EXPECT_EQ (row[2], 6);
    const juce::uint8 in[3] = { 7, 8, 9 };
    a.setRow (in, 0);
    EXPECT_EQ (a.pixels[0], 7);
    EXPECT_EQ (a.pixels[2], 9);
    // Setting row 0 must stop at its third pixel; this is the first one of row 1.
    EXPECT_EQ (a.pixels[3], 4);
}

TEST (SxImageAlphaByte, FloatPlaneValuesAreClampedAndTruncated)
{
    // Values are limited to 0 to 1, multiplied by 255 and truncated: 0.5 gives 127 and 0.999 gives
    // 254. The huge ones matter because converting a float that does not fit the integer type is
    // undefined in C++, so the limit has to come first.
    float samples[] = { 1.5f, -0.2f, 0.5f, 1.0f, 0.0f, 1e30f, -1e30f, 0.999f };
    FloatPlane plane (4, 2, samples);
    SxImageAlphaByte same (4, 2);
    same.copyFromFloatPlane (plane);
    const juce::uint8 expected[] = { 255, 0, 127, 255, 0, 255, 0, 254 };
    EXPECT_EQ (std::memcmp (same.pixels, expected, 8), 0);

    SxImageAlphaByte larger (5, 3);
    std::memset (larger.pixels, 42, 15);
    larger.copyFromFloatPlane (plane);
    EXPECT_EQ (larger.pixels[0], 255);
    EXPECT_EQ (larger.pixels[4], 42);  // beyond the plane's width
    EXPECT_EQ (larger.pixels[5], 0);   // row 1 starts at this image's stride
    EXPECT_EQ (larger.pixels[10], 42); // beyond the plane's height
}

TEST (SxImageAlphaByte, BoundsAboveThreshold)
{
    SxImageAlphaByte mask (6, 4);
    EXPECT_EQ (mask.getBoundsAboveThreshold (0), FloatBox (6, 4, 0, 0));
    // Written as row * width + column, so these are the pixels (4, 1) and (2, 3); the box runs
    // from the smaller to the larger of each coordinate.
    mask.pixels[1 * 6 + 4] = 1;
    mask.pixels[3 * 6 + 2] = 9;
    EXPECT_EQ (mask.getBoundsAboveThreshold (0), FloatBox (2, 1, 4, 3));
}

//==============================================================================
TEST (SxImageRgbaFloat, AccessCopiesAndRegions)
{
    SxImageRgbaFloat image (3, 2);
    EXPECT_TRUE (image.ownsPixels);
    SxImageRgbaFloat::Pixel p;
    p.v[0] = 0.25f;
    // Above 1 on purpose: float pixels keep such values and do not clamp them.
    p.v[3] = 2.0f;
    image.setPixel (p, 2, 1);
    EXPECT_EQ (image.getPixel (2, 1).v[3], 2.0f);
    EXPECT_EQ (image.getPixel (3, 1).v[0], 0.0f);
    SxImageRgbaFloat::Pixel out = p;
    out.v[0] = 9.0f;
    image.getPixelIfInside (out, -1, 0);
    EXPECT_EQ (out.v[0], 9.0f);

    std::unique_ptr<SxImageRgbaFloat> copy (image.clone());
    EXPECT_EQ (copy->getPixel (2, 1).v[0], 0.25f);

    SxImageRgbaFloat target (4, 4);
    // Copies the box from (1, 0) to (2, 1), edges included, to position (2, 2). Source pixel (2,
    // 1) therefore arrives at (2 + 1, 2 + 1) = (3, 3).
    target.copyRegionFrom (image, FloatBox (1, 0, 2, 1), 2, 2);
    EXPECT_EQ (target.getPixel (3, 3).v[3], 2.0f);
    EXPECT_EQ (target.getPixel (2, 2).v[3], 0.0f);

    image.clear();
    EXPECT_EQ (image.getPixel (2, 1).v[3], 0.0f);
}

//==============================================================================
namespace
{
// Reports its own destruction by setting the caller's flag. It keeps a reference to that flag, so
// the flag must outlive the image.
struct CountedImage : SxImageRgbaBytes
{
    explicit CountedImage (bool& deletedFlag)
        : SxImageRgbaBytes (1, 1)
        , deleted (deletedFlag)
    {
    }
    ~CountedImage() override { deleted = true; }
    bool& deleted;
};
} // namespace

TEST (SxSmartPtr, LastDecrementDeletes)
{
    bool deleted = false;
    // Must come from new, because the image deletes itself when its count falls to 0. After the
    // second decrement the pointer is dangling, so only the flag is read.
    auto* image = new CountedImage (deleted);
    image->incReferenceCount();
    EXPECT_EQ (image->getReferenceCount(), 2);
    image->decReferenceCount();
    EXPECT_FALSE (deleted);
    image->decReferenceCount();
    EXPECT_TRUE (deleted);
}

//==============================================================================
namespace
{
// Replaces just the application's name; the tests below show that the data folder and the resource
// pack name follow it.
struct RenamedApp : GenericAppServices
{
    juce::String getAppName() const override { return "SomeOtherApp"; }
};
} // namespace

TEST (SxImageRgbaBytes, DestroyingAPagedImageDeletesItsPageFile)
{
    RenamedApp app;
    // Runs first with the default services, then with the registered ones, because the page file
    // has to be found in the folder of whichever application is current.
    for (bool registerApp : { false, true })
    {
        if (registerApp)
            GenericAppServices::registerInstance (&app);
        auto folder = GenericAppServices::getInstance().getApplicationDataFolder();
        EXPECT_EQ (folder.getFileName(), registerApp ? "SomeOtherApp" : "Tarnishworks");
        folder.createDirectory();

        auto* paged = new SxImageRgbaBytes (2, 2);
        auto* notPaged = new SxImageRgbaBytes (2, 2);
        const auto pagedFile = folder.getChildFile (paged->name + ".tmp");
        const auto otherFile = folder.getChildFile (notPaged->name + ".tmp");
        ASSERT_TRUE (pagedFile.replaceWithText ("x"));
        ASSERT_TRUE (otherFile.replaceWithText ("x"));
        // Both files are made by hand and only this flag differs, so it alone decides whether the
        // destructor deletes the file. An unrelated file that happens to carry an image's name
        // must survive.
        paged->hasSwapFile = true;

        delete paged;
        delete notPaged;
        EXPECT_FALSE (pagedFile.exists());
        EXPECT_TRUE (otherFile.exists());
        otherFile.deleteFile();
    }
    // Brings the default services back before the local object goes out of scope, so later tests
    // see the usual name.
    GenericAppServices::unregisterInstance (&app);
    EXPECT_EQ (GenericAppServices::getInstance().getAppName(), "Tarnishworks");
}

TEST (GenericAppServices, DefaultsDescribeThisProduct)
{
    auto& s = GenericAppServices::getInstance();
    EXPECT_EQ (s.getAppName(), "Tarnishworks");
    EXPECT_EQ (s.getResourcePackName(), "Tarnishworks");
    // The data folder follows the private XDG_CONFIG_HOME the test main sets.
    const auto xdg = juce::String::fromUTF8 (std::getenv ("XDG_CONFIG_HOME"));
    EXPECT_EQ (s.getApplicationDataFolder(), juce::File (xdg).getChildFile ("Tarnishworks"));
}

TEST (GenericAppServices, AnApplicationThatDiesUnregistersItself)
{
    {
        // Registered without an explicit unregister call: leaving the scope has to be enough, or
        // getInstance would afterwards refer to a destroyed object.
        RenamedApp app;
        GenericAppServices::registerInstance (&app);
        EXPECT_EQ (GenericAppServices::getInstance().getResourcePackName(), "SomeOtherApp");
    }
    EXPECT_EQ (GenericAppServices::getInstance().getAppName(), "Tarnishworks");
}

TEST (SxImageRgbaBytes, ImagesWithoutPixelsAreSafeEverywhere)
{
    // Zero columns but several rows (and the reverse): no operation may touch memory.
    for (auto size : { std::pair<int, int> { 0, 5 }, std::pair<int, int> { 5, 0 } })
    {
        SxImageRgbaBytes image (size.first, size.second);
        SxImageRgbaBytes other (size.first, size.second);
        EXPECT_EQ (image.pixels, nullptr);
        image.clear();
        image.fill (1);
        image.invertColours();
        image.premultiplyAlpha();
        image.unpremultiplyAlpha();
        image.flip (true);
        image.flip (false);
        image.copyFrom (other);
        EXPECT_TRUE (image.hasSamePixels (other));
        EXPECT_EQ (image.getPixel (0, 0), 0u);
        std::unique_ptr<SxImageRgbaBytes> copy (image.clone());
        // The copy keeps its size of 0 x 5 or 5 x 0 although there is nothing to copy.
        EXPECT_EQ (copy->width, size.first);

        SxImageAlphaByte mask (size.first, size.second);
        SxImageAlphaByte maskCopy (mask);
        mask.copyFrom (maskCopy);
        // Has pixels of its own, so here the empty source alone must stop the copy.
        SxImageRgbaBytes bigger (3, 6);
        bigger.copyFrom (image);
        SxImageAlphaByte biggerMask (3, 6);
        biggerMask.copyFrom (mask);
        EXPECT_EQ (mask.getBoundsAboveThreshold (0), FloatBox ((float) size.first, (float) size.second, 0, 0));

        juce::Image framework = image.toJuceImage();
        EXPECT_EQ (framework.getWidth(), size.first);
        FloatBox box (1, 1, 4, 4);
        juce::Image target (juce::Image::ARGB, 4, 4, true);
        image.copyToJuceImage (target, box, true);
        // The target was created cleared, so an alpha of 0 shows that nothing was drawn into it.
        EXPECT_EQ (target.getPixelAt (1, 1).getAlpha(), 0);
    }
}

// One pixel short of full alpha anywhere (in the four-word steps or past them, in any row) makes
// the picture translucent; colour bytes do not count.
TEST (SxImageRgbaBytes, IsOpaqueFindsOneTranslucentPixelWherever)
{
    // Widths 1 and 3 never fill a step of four, 4 and 8 divide into steps exactly, and 5, 9 and 37
    // need steps and a remainder.
    for (int w : { 1, 3, 4, 5, 8, 9, 37 })
    {
        const int h = 3;
        SxImageRgbaBytes image (w, h);
        image.fill (0x000000ffu);
        EXPECT_TRUE (image.isOpaque()) << w;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (juce::uint32 alpha : { 0u, 0x7fu, 0xfeu })
                {
                    // The colour bytes are not zero, so a check that mixes them up with alpha
                    // would fail. 0xfe is the closest an alpha value can come to opaque.
                    image.setPixel (0x12345600u | alpha, x, y);
                    EXPECT_FALSE (image.isOpaque()) << w << " at " << x << "," << y << " alpha " << alpha;
                    // Makes the pixel opaque again, so there is just one translucent pixel at a
                    // time and it alone has to be found.
                    image.setPixel (0x123456ffu, x, y);
                }
        EXPECT_TRUE (image.isOpaque()) << w;
    }
}
