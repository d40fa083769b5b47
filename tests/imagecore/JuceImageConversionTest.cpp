/*
 * Checks how pixels cross between the project's own 32-bit buffers and JUCE images, in both
 * directions and for colour, alpha-only and RGB formats. Expected values come from rules restated
 * in the tests: out of the buffer a colour is scaled by its alpha and truncated, or rounded down
 * with (c * a + 127) >> 8 when copying into an existing image; on the way back it is divided by
 * alpha, truncated and clamped. The helpers read and write raw stored bytes, so JUCE's own colour
 * conversion does not blur the comparison. Further tests cover which results share memory with the
 * buffer, how boxes are clipped and when listeners are told.
 */
#include "imagecore/pixels/ImageRGBAPixelData.h"
#include "imagecore/pixels/SxImage.h"
#include "PixelOpsTestUtil.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Packs a buffer word with alpha in the lowest byte and blue in the highest: argbPixel (255, 10,
// 20, 30) is 0x1e140aff. JUCE's ARGB word runs the other way, blue lowest and alpha highest, so
// mixing the two orders swaps alpha with blue and red with green.
constexpr juce::uint32 argbPixel (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// One pixel in the byte order JUCE keeps in memory. The field order matters, because the tests
// fill it with brace lists such as { 30, 20, 10, 255 }, which is the mirror of argbPixel's
// argument order.
struct Bgra
{
    int b, g, r, a;
    bool operator== (const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// Lets a failed EXPECT_EQ print the four channels by name instead of a dump of bytes.
std::ostream& operator<< (std::ostream& os, const Bgra& p)
{
    return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ", a " << p.a << ")";
}

// The stored bytes of a framework ARGB pixel, read through the framework's own bitmap access.
Bgra storedAt (const juce::Image& image, int x, int y)
{
    // Reads four bytes, so the image must have a four-byte format; in an RGB image the last byte
    // would belong to the next pixel.
    const juce::Image::BitmapData bitmap (image, x, y, 1, 1);
    const juce::uint8* p = bitmap.getPixelPointer (0, 0);
    return { p[0], p[1], p[2], p[3] };
}

// Writes the bytes as given, without premultiplying as setPixelAt would. This allows pixels whose
// colour exceeds their alpha, such as { 0, 0, 200, 128 }, which are needed to reach the clamp.
void setStored (juce::Image& image, int x, int y, Bgra v)
{
    juce::Image::BitmapData bitmap (image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
    juce::uint8* p = bitmap.getPixelPointer (0, 0);
    p[0] = (juce::uint8) v.b;
    p[1] = (juce::uint8) v.g;
    p[2] = (juce::uint8) v.r;
    p[3] = (juce::uint8) v.a;
}

// Every alpha (rows) against every colour value (columns), in all three colour bytes.
SxImageRgbaBytes makeAllAlphaColourPairs()
{
    // Column is the colour and row is the alpha, so callers look a pair up as getPixel (c, a).
    // Green holds 255 - c, so a swap of green with red or blue shows up.
    SxImageRgbaBytes image (256, 256);
    for (juce::uint32 a = 0; a < 256; ++a)
        for (juce::uint32 c = 0; c < 256; ++c)
            image.setPixel (argbPixel (a, c, 255 - c, c), (int) c, (int) a);
    return image;
}
} // namespace

//==============================================================================
TEST (FromJuceImage, ArgbIsUnpremultipliedWithTruncation)
{
    // The stored side lists blue first and the expected side alpha first, so the same colour reads
    // in opposite orders within one row of the table.
    struct Case
    {
        Bgra stored;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { { 30, 20, 10, 255 }, argbPixel (255, 10, 20, 30) },
        { { 9, 99, 200, 0 }, 0u },                            // alpha 0 gives the word 0, whatever the colour
        { { 0, 0, 200, 128 }, argbPixel (128, 255, 0, 0) },   // 200 * 255 / 128 = 398, clamped
        { { 50, 1, 100, 200 }, argbPixel (200, 127, 1, 63) }, // 100 * 255 / 200 = 127.5 -> 127, 50 -> 63.75 -> 63
        { { 1, 1, 1, 1 }, argbPixel (1, 255, 255, 255) },
    };
    juce::Image framework (juce::Image::ARGB, 5, 1, true);
    for (int i = 0; i < 5; ++i)
        setStored (framework, i, 0, cases[i].stored);
    SxImageRgbaBytes image (framework);
    ASSERT_EQ (image.width, 5);
    ASSERT_EQ (image.height, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (image.getPixel (i, 0), cases[i].expected) << "case " << i;
}

TEST (FromJuceImage, RgbAndSingleChannelAreOpaque)
{
    // Neither format has an alpha to divide by, so even an untouched black pixel must become
    // opaque black and not the word 0.
    juce::Image rgb (juce::Image::RGB, 2, 2, true);
    rgb.setPixelAt (1, 1, juce::Colour::fromRGB (10, 20, 30));
    SxImageRgbaBytes fromRgb (rgb);
    EXPECT_EQ (fromRgb.getPixel (1, 1), argbPixel (255, 10, 20, 30));
    EXPECT_EQ (fromRgb.getPixel (0, 0), argbPixel (255, 0, 0, 0));

    juce::Image single (juce::Image::SingleChannel, 3, 1, true);
    {
        // The byte goes in through the bitmap because it is a plain level here: 77 becomes red,
        // green and blue alike with alpha 255. The inner scope ends the write access before the
        // image is converted.
        juce::Image::BitmapData bitmap (single, juce::Image::BitmapData::writeOnly);
        bitmap.getPixelPointer (2, 0)[0] = 77;
    }
    SxImageRgbaBytes fromSingle (single);
    EXPECT_EQ (fromSingle.getPixel (2, 0), argbPixel (255, 77, 77, 77));
    EXPECT_EQ (fromSingle.getPixel (0, 0), argbPixel (255, 0, 0, 0));
}

TEST (FromJuceImage, NullImageGivesAnEmptyBuffer)
{
    // Braces are needed: with round brackets this line would declare a function instead of an
    // object.
    SxImageRgbaBytes image { juce::Image() };
    EXPECT_EQ (image.width, 0);
    EXPECT_EQ (image.pixels, nullptr);
    // A null image still yields an object, just an empty one, and the caller owns it. Callers
    // therefore have to look at the size, not the pointer, to notice there is no picture.
    std::unique_ptr<SxImageRgbaBytes> created (SxImageRgbaBytes::createFromJuceImage (juce::Image()));
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->width, 0);
}

TEST (FromJuceImage, AlphaImageAveragesTheStoredBytes)
{
    // The average is truncated: (10 + 20 + 31) / 3 = 20.33 gives 20 and (255 + 255 + 254) / 3 =
    // 254.67 gives 254. With alpha 64 the result is still 20, because alpha is not divided out;
    // only alpha 0 forces the result to 0.
    juce::Image framework (juce::Image::ARGB, 3, 1, true);
    setStored (framework, 0, 0, { 10, 20, 31, 0 });  // alpha 0 -> 0
    setStored (framework, 1, 0, { 10, 20, 31, 64 }); // premultiplied bytes taken as they are
    setStored (framework, 2, 0, { 255, 255, 254, 255 });
    SxImageAlphaByte grey (framework);
    EXPECT_EQ (grey.pixels[0], 0);
    EXPECT_EQ (grey.pixels[1], 20);
    EXPECT_EQ (grey.pixels[2], 254);

    juce::Image rgb (juce::Image::RGB, 1, 1, true);
    // (3 + 4 + 6) / 3 = 4.33, so 4.
    rgb.setPixelAt (0, 0, juce::Colour::fromRGB (3, 4, 6));
    EXPECT_EQ (SxImageAlphaByte (rgb).pixels[0], 4);
}

//==============================================================================
TEST (ToJuceImage, PremultipliesWithTheFloatRule)
{
    // Opaque, fully clear and half-clear pixels in turn. The clear one loses its colour for good,
    // since its stored bytes are all 0.
    SxImageRgbaBytes image (3, 1);
    image.setPixel (argbPixel (255, 10, 20, 30), 0, 0);
    image.setPixel (argbPixel (0, 10, 20, 30), 1, 0);
    image.setPixel (argbPixel (128, 255, 0, 0), 2, 0);
    const juce::Image framework = image.toJuceImage();
    EXPECT_EQ (framework.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (framework.getWidth(), 3);
    EXPECT_EQ (storedAt (framework, 0, 0), (Bgra { 30, 20, 10, 255 }));
    EXPECT_EQ (storedAt (framework, 1, 0), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ (storedAt (framework, 2, 0), (Bgra { 0, 0, 128, 128 }));
}

TEST (ToJuceImage, SnapshotViewAndPremultiplyAlphaAgreeForEveryAlphaAndColour)
{
    // Three routes to premultiplied pixels must give identical bytes for all 65536 pairs, and each
    // must be the float rule: trunc(c * (a / 255.0f)).
    SxImageRgbaBytes source = makeAllAlphaColourPairs();
    const juce::Image snapshot = source.toJuceImage();

    // Works on a copy because premultiplyAlpha overwrites the words, and source has to stay as it
    // was for the third route.
    SxImageRgbaBytes premultiplied (source);
    premultiplied.premultiplyAlpha();

    // Another copy, since the in-place route rewrites the buffer into JUCE's layout. It is
    // declared before the view, so it is destroyed after it.
    SxImageRgbaBytes inPlace (source);
    const juce::Image view = inPlace.convertToJuceImageInPlace();

    int mismatches = 0;
    // The limit is looked at only between rows, so a single bad row can still report all 256 of
    // its pixels.
    for (int a = 0; a < 256 && mismatches < 10; ++a)
    {
        // The division comes first and in float, as the rule demands; multiplying first could
        // round differently and move a truncated result by one. For a = 128 and c = 100, f is
        // about 0.502 and 50.2 becomes 50.
        const float f = (float) a / 255.0f;
        for (int c = 0; c < 256; ++c)
        {
            const int expectedC = (int) ((float) c * f);
            const int expectedInverse = (int) ((float) (255 - c) * f);
            const Bgra expected { expectedC, expectedInverse, expectedC, a };
            const Bgra fromSnapshot = storedAt (snapshot, c, a);
            const Bgra fromView = storedAt (view, c, a);
            // premultiplyAlpha keeps the buffer's own word order, so blue is taken from the top
            // byte and alpha from the bottom one before comparing with the JUCE bytes.
            const juce::uint32 w = premultiplied.getPixel (c, a);
            const Bgra fromInPlaceMath { (int) (w >> 24), (int) ((w >> 16) & 255), (int) ((w >> 8) & 255),
                                         (int) (w & 255) };
            if (! (fromSnapshot == expected && fromView == expected && fromInPlaceMath == expected))
            {
                ++mismatches;
                ADD_FAILURE() << "a " << a << " c " << c << ": snapshot " << fromSnapshot << " view " << fromView
                              << " premultiplyAlpha " << fromInPlaceMath << " expected " << expected;
            }
        }
    }
}

TEST (ToJuceImage, RoundTripIsExactForOpaqueAndClearForTransparent)
{
    SxImageRgbaBytes source = makeAllAlphaColourPairs();
    const juce::Image framework = source.toJuceImage();
    SxImageRgbaBytes back (framework);
    for (int c = 0; c < 256; ++c)
    {
        // At alpha 255 the factor is exactly 1 and the division by 255 undoes nothing, so no
        // colour may change. At alpha 0 the colour cannot come back and the whole word is 0.
        EXPECT_EQ (back.getPixel (c, 255), source.getPixel (c, 255));
        EXPECT_EQ (back.getPixel (c, 0), 0u);
    }
    // Part-transparent pixels lose at most what the premultiplied byte could not hold.
    for (int a = 1; a < 255; ++a)
        for (int c = 0; c < 256; c += 17)
        {
            // Both directions truncate, so red can only shrink. One step of the stored byte is
            // worth 255 / a colour steps, which sets the allowed loss: with a = 10, colour 17 is
            // stored as 0 and comes back as 0, a loss of 17 against a limit of 26.
            const int r = (int) ((back.getPixel (c, a) >> 8) & 255);
            EXPECT_LE (r, c);
            EXPECT_LE (c - r, 255 / a + 1) << "a " << a << " c " << c;
        }
}

TEST (ToJuceImage, DrawingIntoTheSnapshotLeavesTheBufferAlone)
{
    SxImageRgbaBytes source (10, 6);
    source.fill (argbPixel (255, 0, 0, 255));
    juce::Image framework = source.toJuceImage();
    {
        // The Graphics object lives in its own scope so that drawing is finished before any pixel
        // is read.
        juce::Graphics g (framework);
        g.setColour (juce::Colours::red);
        g.fillRect (2, 2, 4, 3);
    }
    EXPECT_EQ (framework.getPixelAt (3, 3), juce::Colours::red);
    // All 10 * 6 pixels must still be blue; the red rectangle may exist only in the JUCE image.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ (source.pixels[i], argbPixel (255, 0, 0, 255));

    // A copy re-reads the buffer: it shows the buffer's new pixels, not what was drawn.
    source.fill (argbPixel (255, 0, 255, 0));
    // The copy is made after the drawing and after the second fill, so green can only come from
    // the buffer, while the image drawn on must keep its red.
    const juce::Image copy = framework.createCopy();
    EXPECT_EQ (copy.getPixelAt (3, 3), juce::Colour::fromRGB (0, 255, 0));
    EXPECT_EQ (framework.getPixelAt (3, 3), juce::Colours::red);
}

TEST (ToJuceImage, TheFrameworkDrawsTheBufferIntoAnotherImage)
{
    SxImageRgbaBytes source (8, 8);
    // The left half is opaque and the right half is white with alpha 0, a colour that must vanish
    // when premultiplied.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            source.setPixel (x < 4 ? argbPixel (255, 200, 100, 50) : argbPixel (0, 255, 255, 255), x, y);

    juce::Image target (juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g (target);
        g.fillAll (juce::Colours::white);
        g.drawImageAt (source.toJuceImage(), 2, 3);
    }
    // The source is drawn at (2, 3), so target (5, 10) is source (3, 7), the last opaque column in
    // the bottom row, and target (6, 5) is source (4, 2), the first clear column.
    EXPECT_EQ (target.getPixelAt (2, 3), juce::Colour::fromRGB (200, 100, 50));
    EXPECT_EQ (target.getPixelAt (5, 10), juce::Colour::fromRGB (200, 100, 50));
    EXPECT_EQ (target.getPixelAt (6, 5), juce::Colours::white); // transparent half shows the background
    EXPECT_EQ (target.getPixelAt (0, 0), juce::Colours::white);

    // The in-place view is drawn the same way.
    SxImageRgbaBytes second (source);
    // The view is taken from a copy of the buffer, because converting in place replaces the words
    // with premultiplied ones in JUCE's order.
    juce::Image view = second.convertToJuceImageInPlace();
    juce::Image target2 (juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g (target2);
        g.fillAll (juce::Colours::white);
        g.drawImageAt (view, 2, 3);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ (target2.getPixelAt (x, y), target.getPixelAt (x, y)) << x << "," << y;
}

TEST (ToJuceImage, InPlaceViewSharesTheBuffer)
{
    SxImageRgbaBytes image (4, 4);
    image.fill (argbPixel (255, 1, 2, 3));
    juce::Image view = image.convertToJuceImageInPlace();
    {
        juce::Graphics g (view);
        g.setColour (juce::Colour::fromRGB (40, 50, 60));
        g.fillRect (0, 0, 1, 1);
    }
    // The buffer now holds framework words: blue, green, red, alpha in memory.
    EXPECT_EQ (image.pixels[0], argbPixel (60, 50, 40, 255));
    // A copy made by the framework is a view of the same memory.
    const juce::Image copy = view.createCopy();
    // Written after the copy was made, so the copy can show it only by sharing the memory. The
    // arguments are in JUCE's order here: 7 is blue, 8 green, 9 red and 255 alpha.
    image.pixels[1] = argbPixel (7, 8, 9, 255);
    EXPECT_EQ (copy.getPixelAt (1, 0), juce::Colour::fromRGB (9, 8, 7));
}

TEST (ToJuceImage, BitmapOffsetsFollowTheLineStride)
{
    SxImageRgbaBytes image (10, 4);
    juce::Image framework = image.toJuceImage();
    // Only addresses are compared, so the pixels need no values. Pixel (3, 2) lies two lines of 40
    // bytes and three pixels of 4 bytes from the origin: 80 + 12 = 92.
    const juce::Image::BitmapData origin (framework, 0, 0, 10, 4);
    const juce::Image::BitmapData at (framework, 3, 2, 1, 1);
    EXPECT_EQ (at.data - origin.data, 92);
    EXPECT_EQ (at.lineStride, 40);
    EXPECT_EQ (at.pixelStride, 4);
    EXPECT_EQ (at.pixelFormat, juce::Image::ARGB);

    juce::Image view = image.convertToJuceImageInPlace();
    const juce::Image::BitmapData viewAt (view, 3, 2, 1, 1);
    // The cast to bytes matters: adding 92 to the word pointer would move 368 bytes. Equality with
    // the buffer's own address shows that the view holds no pixels of its own.
    EXPECT_EQ (viewAt.data, reinterpret_cast<juce::uint8*> (image.pixels) + 92);
}

TEST (ToJuceImage, EmptyBufferGivesAnEmptyImage)
{
    SxImageRgbaBytes empty;
    const juce::Image framework = empty.toJuceImage();
    EXPECT_EQ (framework.getWidth(), 0);
    EXPECT_EQ (framework.getHeight(), 0);
    SxImageAlphaByte emptyGrey;
    EXPECT_EQ (emptyGrey.toJuceImage().getWidth(), 0);
}

TEST (ToJuceImage, AlphaImageBecomesOpaqueGrey)
{
    SxImageAlphaByte grey (3, 2);
    // Pixels are stored row by row without padding, so with width 3, index 4 is (1, 1) and index 5
    // is (2, 1). Only the pixels given a value are checked.
    grey.pixels[0] = 0;
    grey.pixels[4] = 128;
    grey.pixels[5] = 255;
    const juce::Image framework = grey.toJuceImage();
    EXPECT_EQ (framework.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (framework.getPixelAt (0, 0), juce::Colour::fromRGB (0, 0, 0));
    EXPECT_EQ (framework.getPixelAt (1, 1), juce::Colour::fromRGB (128, 128, 128));
    EXPECT_EQ (framework.getPixelAt (2, 1), juce::Colour::fromRGB (255, 255, 255));
}

//==============================================================================
namespace
{
// Counts change messages from the image it is added to. JUCE keeps a plain pointer to it, so it
// must be removed before it goes out of scope.
struct ChangeCounter : juce::ImagePixelData::Listener
{
    int changes = 0;
    void imageDataChanged (juce::ImagePixelData*) override { ++changes; }
    void imageDataBeingDeleted (juce::ImagePixelData*) override {}
};
} // namespace

TEST (CopyToJuceImage, RoundsByDividingBy256)
{
    // Opaque colours up to 127 survive unchanged, as 30 * 255 + 127 = 7777 and 7777 >> 8 = 30,
    // while brighter ones drop by one: 255 gives 65152 >> 8 = 254. Alpha itself is copied
    // unscaled.
    SxImageRgbaBytes image (4, 1);
    image.setPixel (argbPixel (255, 255, 255, 255), 0, 0); // white -> 254, not 255
    image.setPixel (argbPixel (0, 255, 255, 255), 1, 0);
    image.setPixel (argbPixel (128, 255, 100, 1), 2, 0); // (255 * 128 + 127) >> 8 = 127
    image.setPixel (argbPixel (255, 10, 20, 30), 3, 0);
    // The image is not cleared, and every byte is then set to 9, so the zeros expected for the
    // clear pixel must really have been written.
    juce::Image framework (juce::Image::ARGB, 4, 1, false);
    for (int x = 0; x < 4; ++x)
        setStored (framework, x, 0, { 9, 9, 9, 9 });
    FloatBox box; // empty: the whole image
    image.copyToJuceImage (framework, box, false);
    // The box is also an output: an empty one comes back as the area used. Its right and bottom
    // edges are inclusive, so four columns end at 3.
    EXPECT_EQ (box, FloatBox (0, 0, 3, 0));
    EXPECT_EQ (storedAt (framework, 0, 0), (Bgra { 254, 254, 254, 255 }));
    EXPECT_EQ (storedAt (framework, 1, 0), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ (storedAt (framework, 2, 0), (Bgra { 0, 50, 127, 128 }));
    EXPECT_EQ (storedAt (framework, 3, 0), (Bgra { 30, 20, 10, 255 }));
}

// Every alpha with every colour byte, in rows whose length leaves one to three pixels past the
// last group of four (and of sixteen), and from an odd first column: each byte is
// (c * a + 127) >> 8, into a framework image with alpha and one without.
TEST (CopyToJuceImage, EveryAlphaAndColourFollowsTheRuleWhereverThePixelLies)
{
    // Sixteen pixels at a time where the processor has AVX-512, four at a time otherwise.
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const bool wide : { true, false })
            for (const int w : { 256, 257, 258, 259, 269 })
            {
                SCOPED_TRACE (wide ? "wide" : "narrow");
                SCOPED_TRACE (format == juce::Image::RGB ? "RGB" : "ARGB");
                const int stride = format == juce::Image::RGB ? 3 : 4;
                // The object has a name so that it lasts for the whole iteration; an unnamed one
                // would be destroyed at once.
                const pixeltest::Avx512Form form (wide);
                SxImageRgbaBytes image (w, 256);
                for (int a = 0; a < 256; ++a)
                    for (int x = 0; x < w; ++x)
                        image.setPixel (argbPixel (a, x & 255, 255 - (x & 255), (x * 7) & 255), x, a);
                // Starting at column 1 shortens each row by one and so changes the remainder: 269
                // columns become 268, which is 16 groups of sixteen with 12 left over, or 67
                // groups of four with none.
                for (const int firstX : { 0, 1 })
                {
                    juce::Image framework (format, w, 256, true);
                    FloatBox box (firstX, 0, w - 1, 255);
                    image.copyToJuceImage (framework, box, false);
                    const juce::Image::BitmapData bitmap (framework, juce::Image::BitmapData::readOnly);
                    ASSERT_EQ (bitmap.pixelStride, stride);
                    for (int a = 0; a < 256; ++a)
                        for (int x = firstX; x < w; ++x)
                        {
                            // The largest sum is 255 * 255 + 127 = 65152, so the shifted result is
                            // at most 254 and fits the byte.
                            auto rule = [a] (int c) { return (juce::uint8) ((c * a + 127) >> 8); };
                            const Bgra expected { rule ((x * 7) & 255), rule (255 - (x & 255)), rule (x & 255),
                                                  stride == 4 ? a : 0 };
                            const juce::uint8* p = bitmap.getPixelPointer (x, a);
                            // An RGB pixel has three bytes, so p[3] is not read there; both sides
                            // use 0 for alpha instead.
                            const Bgra stored { p[0], p[1], p[2], stride == 4 ? p[3] : 0 };
                            if (! (stored == expected))
                            {
                                ADD_FAILURE() << "width " << w << " x " << x << " alpha " << a;
                                // Leaves the test at the first wrong pixel, as one broken rule
                                // would otherwise report thousands.
                                return;
                            }
                        }
                    if (firstX == 1)
                    {
                        // Column 0 would hold a visible green if it were written: (255 * 7 + 127)
                        // >> 8 = 7 in row 7. Zero therefore shows that the first column was
                        // respected.
                        const juce::uint8* p = bitmap.getPixelPointer (0, 7); // outside the box
                        EXPECT_EQ ((Bgra { p[0], p[1], p[2], 0 }), (Bgra { 0, 0, 0, 0 }));
                    }
                }
            }
}

TEST (CopyToJuceImage, WritesOnlyTheClippedBoxAndNotifiesOnRequest)
{
    SxImageRgbaBytes image (6, 4);
    image.fill (argbPixel (255, 100, 100, 100));
    juce::Image framework (juce::Image::ARGB, 6, 4, true);
    ChangeCounter counter;
    framework.getPixelData()->listeners.add (&counter);

    // Opening the framework image for writing is itself a change the framework reports; notify
    // adds exactly one more message.
    FloatBox quiet (0, 0, 0, 1);
    // Measures how many messages one copy causes without notify, so the later checks don't depend
    // on how often JUCE reports an opened bitmap.
    image.copyToJuceImage (framework, quiet, false);
    const int opened = counter.changes;
    // Removes what the measuring copy wrote in rows 0 and 1, which would spoil the alpha check
    // below. The counter is reset after the clear, so messages from clearing are not counted.
    framework.clear (framework.getBounds());
    counter.changes = 0;

    // With inclusive edges the box spans columns 4 to 40, and clipping to width 6 leaves columns 4
    // and 5 in rows 1 and 2.
    FloatBox box (4, 1, 40, 2); // reaches past the right edge
    image.copyToJuceImage (framework, box, true);
    EXPECT_EQ (box, FloatBox (4, 1, 5, 2));
    EXPECT_EQ (counter.changes, opened + 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (storedAt (framework, x, y).a, (x >= 4 && y >= 1 && y <= 2) ? 255 : 0) << x << "," << y;

    // A smaller framework image is written only where it has pixels.
    juce::Image small (juce::Image::ARGB, 2, 2, true);
    FloatBox whole;
    image.copyToJuceImage (small, whole, false);
    EXPECT_EQ (storedAt (small, 1, 1).a, 255);

    // An RGB image gets the colour bytes of the ARGB one: a half-clear pixel the premultiplied ones.
    juce::Image rgb (juce::Image::RGB, 6, 4, true);
    // Set only now, after the ARGB checks. Its expected bytes are 100, 50 and 25, for example (50
    // * 128 + 127) >> 8 = 25.
    image.setPixel (argbPixel (128, 200, 100, 50), 5, 3);
    FloatBox all;
    image.copyToJuceImage (rgb, all, false);
    EXPECT_EQ (rgb.getPixelAt (0, 0), juce::Colour::fromRGB (100, 100, 100));
    EXPECT_EQ (rgb.getPixelAt (5, 3),
               juce::Colour::fromRGB ((200 * 128 + 127) >> 8, (100 * 128 + 127) >> 8, (50 * 128 + 127) >> 8));

    // Other formats are left alone, but listeners still hear about it.
    juce::Image grey (juce::Image::SingleChannel, 6, 4, true);
    ChangeCounter greyCounter;
    grey.getPixelData()->listeners.add (&greyCounter);
    FloatBox again;
    image.copyToJuceImage (grey, again, true);
    EXPECT_EQ (grey.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (greyCounter.changes, opened + 1);
    // Both counters were declared after their images and so are destroyed first. Left registered,
    // they would be called through dangling pointers when the images are deleted.
    grey.getPixelData()->listeners.remove (&greyCounter);
    framework.getPixelData()->listeners.remove (&counter);
}

TEST (CopyFromJuceImage, UnpremultipliesTheBoxOfAnImageOfTheSameSize)
{
    juce::Image framework (juce::Image::ARGB, 4, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            setStored (framework, x, y, { 0, 0, 64, 128 });
    SxImageRgbaBytes image (4, 3);
    // A marker value that neither the conversion nor a cleared image produces, so an untouched
    // pixel can be told from a written one.
    image.fill (argbPixel (1, 1, 1, 1));
    // The inclusive box covers two pixels, (1, 1) and (2, 1). Their red comes back as 64 * 255 /
    // 128 = 127.5, truncated to 127.
    image.copyFromJuceImage (framework, FloatBox (1, 1, 2, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (image.getPixel (x, y),
                       (y == 1 && x >= 1 && x <= 2) ? argbPixel (128, 127, 0, 0) : argbPixel (1, 1, 1, 1));

    // A framework image of another size is refused rather than overrunning the buffer.
    juce::Image larger (juce::Image::ARGB, 8, 8, true);
    // The empty box asks for the whole image, so only the size difference can stop the copy; the
    // marker in pixel (0, 0) shows that it did.
    image.copyFromJuceImage (larger, FloatBox());
    EXPECT_EQ (image.width, 4);
    EXPECT_EQ (image.getPixel (0, 0), argbPixel (1, 1, 1, 1));
}

//==============================================================================
TEST (PixelConversion, BulkAndSinglePixelPathsFollowTheRulesForEveryAlphaAndColour)
{
    // Words of every (alpha, colour) pair, with the three colour bytes differing, converted once in
    // bulk (vector path) and once pixel by pixel (scalar path).
    std::vector<juce::uint32> ours, framework;
    for (juce::uint32 a = 0; a < 256; ++a)
        for (juce::uint32 c = 0; c < 256; ++c)
        {
            ours.push_back (argbPixel (a, c, 255 - c, (c * 7) & 255));
            // These colours are deliberately not limited by alpha, so many words are impossible as
            // premultiplied pixels and exercise the clamp: a = 1 with c = 255 gives 65025, cut to
            // 255.
            framework.push_back (((c * 7) & 255) | ((255 - c) << 8) | (c << 16) | (a << 24)); // b, g, r, a
        }
    const size_t n = ours.size();
    std::vector<juce::uint32> bulk (n), single (n), bulkBack (n), singleBack (n);
    sxpixels::premultiplyToFramework (ours.data(), bulk.data(), n);
    sxpixels::unpremultiplyFromFramework (framework.data(), bulkBack.data(), n);
    for (size_t i = 0; i < n; ++i)
    {
        sxpixels::premultiplyToFramework (&ours[i], &single[i], 1);
        sxpixels::unpremultiplyFromFramework (&framework[i], &singleBack[i], 1);
    }

    // Repeats the float rule in the same order of operations; the way back uses whole-number
    // division instead, so each direction has its own formula.
    auto premultiplied = [] (juce::uint32 a, juce::uint32 c)
    { return (juce::uint32) (int) ((float) c * ((float) a / 255.0f)); };
    auto unpremultiplied = [] (juce::uint32 a, juce::uint32 c) { return a == 0 ? 0u : std::min (255u, c * 255 / a); };
    int failures = 0;
    for (size_t i = 0; i < n && failures < 10; ++i)
    {
        // Undoes the order in which the pairs were pushed: word i holds alpha i / 256 and colour i
        // % 256.
        const juce::uint32 a = (juce::uint32) (i >> 8), c = (juce::uint32) (i & 255);
        const juce::uint32 r = c, g = 255 - c, b = (c * 7) & 255;
        const juce::uint32 expectedThere =
            a == 0 ? 0u : premultiplied (a, b) | (premultiplied (a, g) << 8) | (premultiplied (a, r) << 16) | (a << 24);
        const juce::uint32 expectedBack =
            a == 0 ? 0u : argbPixel (a, unpremultiplied (a, r), unpremultiplied (a, g), unpremultiplied (a, b));
        if (bulk[i] != expectedThere || single[i] != expectedThere || bulkBack[i] != expectedBack ||
            singleBack[i] != expectedBack)
        {
            ++failures;
            // std::hex comes after the pair, so alpha and colour print in decimal and the words in
            // hexadecimal.
            ADD_FAILURE() << "a " << a << " c " << c << std::hex << ": there " << bulk[i] << "/" << single[i]
                          << " expected " << expectedThere << ", back " << bulkBack[i] << "/" << singleBack[i]
                          << " expected " << expectedBack;
        }
    }
}

TEST (PixelConversion, InPlaceConversionOfOddCounts)
{
    // Counts that leave a scalar tail after the groups of four, converted over their own memory.
    for (size_t count : { 1u, 3u, 5u, 7u, 9u })
    {
        // The alphas run 0, 60, 120, 180, 240 and then wrap to 44, so the first word of every
        // count is a fully clear one.
        std::vector<juce::uint32> words, expected (count);
        for (size_t i = 0; i < count; ++i)
            words.push_back (argbPixel ((juce::uint32) (i * 60) & 255, 200, 100, 50));
        // The expected words have to be made before the in-place call, which destroys its own
        // input. Single conversions serve as the reference because the previous test holds them to
        // the rule.
        for (size_t i = 0; i < count; ++i)
            sxpixels::premultiplyToFramework (&words[i], &expected[i], 1);
        sxpixels::premultiplyToFramework (words.data(), words.data(), count);
        EXPECT_EQ (words, expected) << count;
    }
}
