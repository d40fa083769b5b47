// The square median (against a brute-force median and OpenCV's medianBlur), the bump-map set-up
// and row conversion, and the recursive Gaussian's coefficients.
#include "fxlib/FxFilterBlocks.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "TwSamplePhoto.h"
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Smooth gradients, blocks and noise, with alpha varying on its own.
std::unique_ptr<SxImageRgbaBytes> texturedFixture (int width, int height)
{
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    // The fixed seed makes each run build the same picture. The three colours draw in separate
    // statements, which fixes the order of the draws; moved into the makeWord arguments, that
    // order would be left to the compiler.
    std::mt19937 random (11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Blocks of 5 x 3 pixels alternate between 0 and 90, which gives the median hard steps
            // to keep.
            const int block = ((x / 5 + y / 3) % 2) * 90;
            const int r = (x * 7 + block + (int) (random() % 40)) & 255;
            const int g = (y * 9 + (int) (random() % 200)) & 255;
            // Blue takes only the six values 0, 60, 90, 120, 150 and 210, so windows hold many
            // equal values and the median has to count ties properly.
            const int b = (block + (int) (random() % 3) * 60) & 255;
            image->setPixel (sxpixel::makeWord ((x * 31 + y * 17) & 255, r, g, b), x, y);
        }
    return image;
}

// The median of each colour channel over the clamped window, alpha of the source.
juce::uint32 bruteMedian (const SxImageRgbaBytes& image, int x, int y, int r)
{
    // Alpha sits in the lowest byte and is taken from the centre pixel; channels 1 to 3 are put
    // back at bits 8, 16 and 24.
    juce::uint32 out = image.getPixel (x, y) & 0xffu;
    for (int c = 1; c < 4; ++c)
    {
        std::vector<int> values;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
            {
                // Clamping repeats the border pixels, so each window holds (2r + 1)^2 values. That
                // number is odd, which leaves one middle value: index 4 of 9 for r = 1.
                const int sx = std::clamp (x + dx, 0, image.width - 1), sy = std::clamp (y + dy, 0, image.height - 1);
                values.push_back (sxpixel::byteOf (image.getPixel (sx, sy), c));
            }
        // Only the element at the middle index is sure to be in its sorted place afterwards, and
        // that is the one read.
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        out |= (juce::uint32) values[values.size() / 2] << (8 * c);
    }
    return out;
}

// Writes a 2 MP crop of the enlarged sample photograph as raw RGB bytes, and OpenCV's medianBlur of
// it at each window, into the folder. False when Debian's python3 with OpenCV is not installed.
bool writeOpenCvMedians (const juce::File& folder, const std::vector<int>& radii)
{
    const juce::File python ("/usr/bin/python3");
    const juce::File photo (TW_SAMPLE_PHOTO_PNG);
    // A missing interpreter or photograph returns false before anything is started, and the caller
    // turns that into a skipped test.
    if (! python.existsAsFile() || ! photo.existsAsFile())
        return false;
    // After the photograph and the folder, each remaining argument is a radius, and medianBlur
    // gets the full window width, 11 for r = 5. The crop of 1700 x 1200 must agree with the size
    // the test reads back. The bytes are in OpenCV's order of blue, green, red.
    const juce::String script = "import sys, cv2\n"
                                "photo = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)\n"
                                "big = cv2.resize(photo, (1900, 1266), interpolation=cv2.INTER_CUBIC)\n"
                                "crop = big[30:30 + 1200, 60:60 + 1700].copy()\n"
                                "open(sys.argv[2] + '/in.raw', 'wb').write(crop.tobytes())\n"
                                "for r in sys.argv[3:]:\n"
                                "    out = cv2.medianBlur(crop, 2 * int(r) + 1)\n"
                                "    open(sys.argv[2] + '/median' + r + '.raw', 'wb').write(out.tobytes())\n";
    // A list of arguments keeps the script in one piece without any shell quoting; the order
    // matches sys.argv in the script.
    juce::StringArray args { python.getFullPathName(), "-c", script, photo.getFullPathName(),
                             folder.getFullPathName() };
    for (const int r : radii)
        args.add (juce::String (r));
    juce::ChildProcess child;
    // The flags 0 ask for neither output stream, so nothing has to be read while waiting for the
    // child.
    if (! child.start (args, 0))
        return false;
    // After two minutes the child is killed, so that it does not go on writing into the folder the
    // caller is about to delete.
    if (! child.waitForProcessToFinish (120000))
    {
        child.kill();
        return false;
    }
    // A failed import of cv2 shows up as a non-zero exit code. The median files are not looked at
    // here; the caller asserts that each one loads.
    return child.getExitCode() == 0 && folder.getChildFile ("in.raw").existsAsFile();
}

// The pixels of OpenCV's blue, green, red bytes, with varying alpha or opaque.
std::unique_ptr<SxImageRgbaBytes> fromBgr (const juce::MemoryBlock& bytes, int width, int height, bool opaque)
{
    auto image = std::make_unique<SxImageRgbaBytes> (width, height);
    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    // Reads 3 * width * height bytes without a check, so the block must hold that many. The
    // varying alpha depends on the index alone (i = 40 gives 280 & 255 = 24), so a photograph and
    // its expected median get equal alpha and whole words can be compared.
    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = sxpixel::makeWord (opaque ? 255 : (i * 7) & 255, p[3 * i + 2], p[3 * i + 1], p[3 * i]);
    return image;
}
} // namespace

TEST (FilterBlocks, SquareMedianEqualsABruteForceMedian)
{
    // Tall enough for several bands of rows; with varying alpha and with one alpha everywhere (as
    // an opaque photograph has).
    const int width = 41, height = 101;
    const auto varying = texturedFixture (width, height);
    auto uniform = std::make_unique<SxImageRgbaBytes> (*varying);
    // Clears the lowest byte and sets it to 200, leaving the colours as they were.
    for (int i = 0; i < width * height; ++i)
        uniform->pixels[i] = (uniform->pixels[i] & 0xffffff00u) | 200u;
    for (const auto* source : { varying.get(), uniform.get() })
        for (const float radius : { 1.0f, 2.0f, 2.5f, 3.0f, 4.0f })
        {
            // lround takes halves away from zero, so radius 2.5 must give the window of radius 3;
            // a cast would give 2.
            const int r = (int) std::lround (radius);
            SxImageRgbaBytes out (width, height);
            squareMedianRgb (*source, out, radius);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (out.getPixel (x, y), bruteMedian (*source, x, y, r))
                        << radius << " at " << x << "," << y;

            // The separate result has just been checked pixel by pixel, so it serves as the
            // reference for the in-place run.
            SxImageRgbaBytes inPlace (*source);
            squareMedianRgb (inPlace, inPlace, radius);
            EXPECT_TRUE (inPlace.hasSamePixels (out)) << radius;
        }
}

TEST (FilterBlocks, SquareMedianOfAMegapixelEqualsABruteForceMedian)
{
    // Large pictures take another store of their rows.
    const auto source = texturedFixture (1030, 1020);
    SxImageRgbaBytes out (1030, 1020);
    squareMedianRgb (*source, out, 1.0f);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            ASSERT_EQ (out.getPixel (x, y), bruteMedian (*source, x, y, 1)) << x << "," << y;
}

TEST (FilterBlocks, SquareMedianCopiesWithoutAWindow)
{
    const auto source = texturedFixture (30, 12);
    struct Case
    {
        float radius;
        int width, height;
    };
    // 0.4 rounds to 0; 3 x radius above a side copies.
    for (const auto& c : { Case { 0.4f, 30, 12 }, Case { 0.0f, 30, 12 }, Case { 4.1f, 30, 12 }, Case { 1.0f, 2, 12 } })
    {
        const auto image = c.width == 30 ? std::make_unique<SxImageRgbaBytes> (*source) : texturedFixture (2, 12);
        SxImageRgbaBytes out (c.width, c.height);
        squareMedianRgb (*image, out, c.radius);
        EXPECT_TRUE (out.hasSamePixels (*image)) << c.radius << " on " << c.width;
    }

    // A single bright pixel in a flat area disappears at radius 1.
    SxImageRgbaBytes flat (9, 9);
    flat.fill (sxpixel::makeWord (255, 30, 40, 50));
    flat.setPixel (sxpixel::makeWord (255, 250, 250, 250), 4, 4);
    // The bright pixel is one of nine values in any window that holds it, so the middle one is
    // always the flat colour. Source and target are the same picture here.
    squareMedianRgb (flat, flat, 1.0f);
    EXPECT_EQ (flat.getPixel (4, 4), sxpixel::makeWord (255, 30, 40, 50));
}

TEST (FilterBlocks, SquareMedianEqualsOpenCvOnAPhotograph)
{
    const std::vector<int> radii { 1, 2, 3, 5 };
    // Supplies a unique name only; the test makes a directory of it and removes it with its
    // contents itself.
    juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    if (! writeOpenCvMedians (folder, radii))
    {
        folder.deleteRecursively();
        GTEST_SKIP() << "/usr/bin/python3 with OpenCV (python3-opencv) is not installed";
    }
    const int width = 1700, height = 1200;
    juce::MemoryBlock input;
    ASSERT_TRUE (folder.getChildFile ("in.raw").loadFileAsData (input));
    // The size has to be right before fromBgr indexes the block: 1700 * 1200 * 3 = 6120000 bytes.
    ASSERT_EQ (input.getSize(), (size_t) width * height * 3);
    for (const bool opaque : { false, true })
    {
        const auto photo = fromBgr (input, width, height, opaque);
        for (const int r : radii)
        {
            juce::MemoryBlock expectedBytes;
            ASSERT_TRUE (folder.getChildFile ("median" + juce::String (r) + ".raw").loadFileAsData (expectedBytes));
            const auto expected = fromBgr (expectedBytes, width, height, opaque); // alpha as the photo's
            SxImageRgbaBytes out (width, height);
            squareMedianRgb (*photo, out, (float) r);
            // Counting the differences reports one number per radius instead of up to 2040000
            // separate failures.
            int differences = 0;
            for (int i = 0; i < width * height; ++i)
                differences += out.pixels[i] != expected->pixels[i] ? 1 : 0;
            EXPECT_EQ (differences, 0) << "radius " << r << (opaque ? ", opaque" : "");
        }
    }
    folder.deleteRecursively();
}

TEST (FilterBlocks, BumpMapSetup)
{
    BumpMapParams overhead;
    // With the light straight overhead the horizontal parts vanish whatever the azimuth, and the
    // background is the full 255. nz is 1530 here and 510 = 1530 / 3 at depth 3 below. Dividing by
    // 0.5 would give 3060, so the test expects a depth under 1 not to raise nz any further.
    bumpMapSetup (overhead, 30.0f, 90.0f, 0.5f);
    EXPECT_EQ (overhead.lx, 0);
    EXPECT_EQ (overhead.ly, 0);
    EXPECT_EQ (overhead.background, 255);
    EXPECT_EQ (overhead.nz2, 1530 * 1530);
    EXPECT_EQ (overhead.nzlz, 1530 * 255);
    EXPECT_DOUBLE_EQ (overhead.compensation, 1.0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (overhead.lut[i], i);

    // Azimuth 0, elevation 60, depth 3: lx = trunc(0.5 * 255), lz = trunc(0.866 * 255), nz = 510.
    BumpMapParams side;
    // The truncated lz of 220 appears twice in the results: alone as the background, and
    // multiplied by nz in nzlz.
    bumpMapSetup (side, 0.0f, 60.0f, 3.0f);
    EXPECT_EQ (side.lx, 127);
    EXPECT_EQ (side.ly, 0);
    EXPECT_EQ (side.background, 220);
    EXPECT_EQ (side.nz2, 510 * 510);
    EXPECT_EQ (side.nzlz, 220 * 510);
}

TEST (FilterBlocks, BumpMapConvertRowForEachPixelKind)
{
    juce::uint8 lut[256];
    // The inverting table makes a skipped or doubled lookup visible. Each expected byte is 255
    // minus the grey level: 100 becomes 155, and a fully transparent pixel at level 0 becomes 255.
    for (int i = 0; i < 256; ++i)
        lut[i] = (juce::uint8) (255 - i);
    struct Case
    {
        int bytesPerPixel;
        bool hasAlpha;
        std::vector<juce::uint8> row;
        std::vector<int> expected; // the first bytes after conversion
    };
    const Case cases[] = {
        { 1, false, { 0, 10, 255 }, { 255, 245, 0 } },
        // (v * a) / 255: 200 * 128 / 255 = 100, 255 * 255 / 255 = 255, 90 * 0 = 0.
        { 2, true, { 200, 128, 255, 255, 90, 0 }, { 155, 0, 255 } },
        // 0.2126 R + 0.7152 G + 0.0722 B + 0.5: (100, 100, 100) -> 100, (255, 0, 0) -> 54, (0, 0, 255) -> 18.
        { 3, false, { 100, 100, 100, 255, 0, 0, 0, 0, 255 }, { 155, 201, 237 } },
        // trunc(level * A / 255): 100 * 128 / 255 = 50, 54 * 255 / 255 = 54, 18 * 10 / 255 = 0.
        { 4, true, { 100, 100, 100, 128, 255, 0, 0, 255, 0, 0, 255, 10 }, { 205, 201, 255 } },
    };
    for (const auto& c : cases)
    {
        // The conversion writes its results over the start of the row, so it works on a copy of
        // the constant case.
        auto row = c.row;
        // The count is in pixels, not bytes: the twelve bytes of the last case are three pixels
        // and leave three results.
        bumpMapConvertRow (row.data(), (int) c.expected.size(), c.bytesPerPixel, c.hasAlpha, lut);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (row[i], c.expected[i]) << c.bytesPerPixel << (c.hasAlpha ? " with alpha" : "") << " at " << i;
    }
}

TEST (FilterBlocks, DericheGainOfAConstantSignalIsOne)
{
    for (int sigma = 1; sigma <= 20; ++sigma)
    {
        double n[5], m[5], d[5], dAnti[5], bc[5], ba[5];
        dericheCoefficients (n, m, d, dAnti, bc, ba, (double) sigma);
        // For a constant input the output settles where y * (1 + sum of d) = x * (sum of the
        // numerators). Both directions use the same d, so their gains add up to (n + m) over this
        // one denominator.
        const double denominator = 1.0 + d[0] + d[1] + d[2] + d[3] + d[4];
        double numerator = 0.0;
        for (int k = 0; k < 5; ++k)
            numerator += n[k] + m[k];
        // The gain is slightly off 1, and sigma 1 and 2 pin that small excess, so coefficients
        // rescaled to an exact gain would fail here. The tolerance of 0.0003 is under 0.08 of a
        // grey level at 255.
        EXPECT_NEAR (numerator / denominator, 1.0, 0.0003) << "sigma " << sigma;
        if (sigma == 1)
        {
            EXPECT_NEAR (numerator / denominator, 1.00021, 0.00001);
        }
        if (sigma == 2)
        {
            EXPECT_NEAR (numerator / denominator, 1.00014, 0.00001);
        }
        EXPECT_EQ (d[0], 0.0);
        // The current sample belongs to the causal pass through n[0]; a non-zero m[0] would count
        // it twice.
        EXPECT_EQ (m[0], 0.0);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (dAnti[k], d[k]);
    }
}

TEST (FilterBlocks, StoreRecursiveSumClampsAndStrides)
{
    const double causal[] = { -5.0, 100.4, 200.0, 0.9 };
    const double anti[] = { 2.0, 0.5, 100.0, 0.0 };
    juce::uint8 out[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    // The sums are -3, 100.9, 300 and 0.9, stored as 0, 100, 255 and 0: clamped at both ends and
    // truncated, not rounded. With stride 2 they land on the even places, and the ones in between
    // must survive.
    storeRecursiveSum (causal, anti, out, 2, 4);
    const juce::uint8 expected[8] = { 0, 1, 100, 1, 255, 1, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (out[i], expected[i]) << i;
}
