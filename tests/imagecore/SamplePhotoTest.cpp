// The sample photograph the build writes: what the run command opens and what the walkthroughs,
// the effects demo, the preset thumbnails and the benchmarks start from.
#include "imagecore/codecs/ImageFormats.h"
#include "resources/gen/SamplePhoto.h"
#include "TwSamplePhoto.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// The build's PNG and JPEG must have exactly this size, because the tests compare both files with
// a drawing made at it. Both numbers divide by 5 without a remainder, which the size comparison
// further down relies on.
constexpr int sampleWidth = 1500, sampleHeight = 1000;

// The drawing at the build's size, drawn once for the tests that look at it.
const std::vector<uint8_t>& fullSizeDrawing()
{
    // A function-local static is drawn on the first call and lives until the program ends, so the
    // returned reference stays valid and later tests reuse the same bytes.
    static const auto drawn = twgen::renderSamplePhoto (sampleWidth, sampleHeight);
    return drawn;
}

// Flattens an image into rows of red, green, blue with no padding and no alpha, so pixel (x, y)
// starts at (y * width + x) * 3. This is the layout the drawing's bytes are compared in.
std::vector<uint8_t> rgbOf (const juce::Image& image)
{
    std::vector<uint8_t> rgb;
    rgb.reserve ((size_t) image.getWidth() * (size_t) image.getHeight() * 3);
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = bits.getPixelColour (x, y);
            rgb.insert (rgb.end(), { c.getRed(), c.getGreen(), c.getBlue() });
        }
    return rgb;
}

// Gives the average difference per byte on the 0 to 255 scale: { 10, 20 } against { 13, 19 } gives
// (3 + 1) / 2 = 2. The loop runs over the first vector, so that one must not be empty and the
// second must be at least as long.
double meanAbsoluteDifference (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs ((int) a[i] - (int) b[i]);
    return sum / (double) a.size();
}

// The JPEG's markers before its image data; Exif travels in an APP1 segment starting "Exif".
bool jpegCarriesExif (const juce::MemoryBlock& file)
{
    const auto* p = static_cast<const uint8_t*> (file.getData());
    // Starts behind the two bytes of the start-of-image marker.
    size_t i = 2;
    // Stops at the start of the scan (0xda), at a byte that is not a marker, or when fewer than
    // four bytes are left to hold a marker and its length.
    while (i + 4 <= file.getSize() && p[i] == 0xff && p[i + 1] != 0xda)
    {
        // The length is big-endian and counts its own two bytes but not the marker: bytes 00 10
        // mean 16, so the next marker is 18 bytes on.
        const size_t length = ((size_t) p[i + 2] << 8) | p[i + 3];
        if (p[i + 1] == 0xe1 && i + 8 <= file.getSize() && std::equal (p + i + 4, p + i + 8, "Exif"))
            return true;
        i += 2 + length;
    }
    return false;
}
} // namespace

TEST (SamplePhoto, TheBuildWritesTheDrawingAsPngAndAsAJpegWithoutExif)
{
    const auto& drawn = fullSizeDrawing();

    const auto png = tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG));
    ASSERT_TRUE (png.isValid()) << TW_SAMPLE_PHOTO_PNG;
    ASSERT_EQ (png.getWidth(), sampleWidth);
    ASSERT_EQ (png.getHeight(), sampleHeight);
    // PNG is lossless, so every byte has to match the drawing.
    EXPECT_TRUE (rgbOf (png) == drawn) << "the build's PNG is not what the drawing makes today";

    const juce::File jpegFile (TW_SAMPLE_PHOTO_JPG);
    const auto jpeg = tw::loadImageFrom (jpegFile);
    ASSERT_TRUE (jpeg.isValid()) << TW_SAMPLE_PHOTO_JPG;
    ASSERT_EQ (jpeg.getWidth(), sampleWidth);
    ASSERT_EQ (jpeg.getHeight(), sampleHeight);
    // JPEG is lossy, so an average error below 3 levels is accepted. The size checks above make
    // both vectors equally long.
    EXPECT_LT (meanAbsoluteDifference (rgbOf (jpeg), drawn), 3.0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (jpegFile.loadFileAsData (bytes));
    EXPECT_FALSE (jpegCarriesExif (bytes)) << "a viewer could turn it";
}

TEST (SamplePhoto, TheBytesDoNotDependOnTheThreadsOrRuns)
{
    // The last argument is the thread count. The list below includes 1 again, so a second
    // single-threaded run is compared with the first as well.
    const auto one = twgen::renderSamplePhoto (450, 300, 1);
    for (const int threads : { 1, 3, 8 })
        EXPECT_TRUE (twgen::renderSamplePhoto (450, 300, threads) == one) << threads << " threads";
}

TEST (SamplePhoto, EverySizeShowsTheSamePicture)
{
    // The scene is laid out in units of the height: a small drawing is the large one scaled down,
    // up to the fine texture and grain that averaging smooths away.
    const int factor = 5, w = sampleWidth / factor, h = sampleHeight / factor;
    // Each small pixel stands for a block of 5 x 5 large ones: small pixel (2, 1) covers columns
    // 10 to 14 and rows 5 to 9.
    const auto& large = fullSizeDrawing();
    const auto small = twgen::renderSamplePhoto (w, h);
    std::vector<uint8_t> averaged ((size_t) w * (size_t) h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += large[((size_t) (y * factor + dy) * sampleWidth + (size_t) (x * factor + dx)) * 3 +
                                     (size_t) c];
                averaged[((size_t) y * (size_t) w + (size_t) x) * 3 + (size_t) c] = (uint8_t) (sum / (factor * factor));
            }
    EXPECT_LT (meanAbsoluteDifference (small, averaged), 8.0);
}

TEST (SamplePhoto, HasWhatTheLooksWorkOn)
{
    const auto& rgb = fullSizeDrawing();
    const size_t pixels = (size_t) sampleWidth * sampleHeight;
    std::vector<float> luma (pixels);
    size_t shadows = 0, midtones = 0, highlights = 0, saturated = 0, skin = 0, red = 0;
    for (size_t i = 0; i < pixels; ++i)
    {
        // The channels are widened to int because the tests below subtract them and a difference
        // may be negative.
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        const int hi = std::max ({ r, g, b }), lo = std::min ({ r, g, b });
        luma[i] = 0.299f * (float) r + 0.587f * (float) g + 0.114f * (float) b;
        // A comparison adds 0 or 1 to its counter. Luma from 40 to 64 and from 192 to 235 falls in
        // none of the three bands, so their shares need not add up to 1.
        shadows += luma[i] < 40.0f;
        midtones += luma[i] >= 64.0f && luma[i] < 192.0f;
        highlights += luma[i] > 235.0f;
        // The spread must exceed 60 percent of the brightest channel: with hi = 200, lo has to be
        // below 80. The floor on hi keeps out dark pixels, where a small difference would already
        // count.
        saturated += hi > 100 && hi - lo > hi * 6 / 10;
        red += r > 150 && g < 70 && b < 70;
        // Light skin tones: red leads green leads blue by moderate steps.
        skin += r > 150 && r - g >= 15 && r - g <= 70 && g - b >= 10 && g - b <= 60;
    }
    // Sums how far each pixel differs from its four neighbours; a flat area adds 0. The outermost
    // rows and columns are left out because they lack a neighbour.
    double edges = 0.0;
    for (int y = 1; y + 1 < sampleHeight; ++y)
        for (int x = 1; x + 1 < sampleWidth; ++x)
        {
            const size_t i = (size_t) y * sampleWidth + (size_t) x;
            edges +=
                std::abs (4.0f * luma[i] - luma[i - 1] - luma[i + 1] - luma[i - sampleWidth] - luma[i + sampleWidth]);
        }
    const double detail = edges / (double) pixels;

    struct Share
    {
        const char* what;
        size_t count;
        double atLeast;
    };
    // The limits are fractions of the 1,500,000 pixels: 0.02 asks for at least 30,000 shadow
    // pixels.
    for (const auto& s : { Share { "shadows", shadows, 0.02 }, Share { "midtones", midtones, 0.5 },
                           Share { "highlights", highlights, 0.003 }, Share { "saturated colours", saturated, 0.08 },
                           Share { "poppy reds", red, 0.005 }, Share { "skin-like tones", skin, 0.03 } })
        EXPECT_GE ((double) s.count / (double) pixels, s.atLeast) << s.what;
    EXPECT_LE ((double) midtones / (double) pixels, 0.95) << "no room left for shadows and highlights";
    EXPECT_GE (detail, 6.0) << "too smooth for sharpening, grain and edge looks to show";
}
