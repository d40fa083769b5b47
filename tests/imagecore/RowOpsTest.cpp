// The row forms of the pixel operations (four pixels a step, stretch a row at a time) against the
// single-pixel rules and whole-image operations they replace: odd counts exercise the tails, the
// alpha values 0 and 255 the special cases.
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::vector<juce::uint32> randomWords (std::mt19937& random, int count)
{
    std::vector<juce::uint32> words ((size_t) count);
    for (auto& w : words)
    {
        w = random();
        // Many alphas at the special values 0 and 255, and small ones.
        switch (random() % 4)
        {
        case 0:
            w &= ~0xffu;
            break;
        case 1:
            w |= 0xffu;
            break;
        case 2:
            w &= ~0xf0u;
            break;
        default:
            break;
        }
    }
    return words;
}

const int counts[] = { 0, 1, 3, 4, 5, 8, 37 };

// While it exists, the row steps use (wide) or leave aside (not wide) their AVX2 and AVX-512 forms.
struct AvxForm
{
    explicit AvxForm (bool wide) { sxrows::allowAvx2 (wide); }
    ~AvxForm() { sxrows::allowAvx2 (true); }
};

juce::uint32 overlayReference (juce::uint32 a, juce::uint32 b, juce::uint32 d)
{
    int o[4];
    for (int k = 1; k <= 3; ++k)
    {
        const int ca = sxpixel::byteOf (a, k), cb = sxpixel::byteOf (b, k);
        o[k] = sxpixel::clampByte (ca < 128 ? 2 * ca * cb / 255 : 255 - 2 * (255 - ca) * (255 - cb) / 255);
    }
    o[0] = (int) ((double) (float) (sxpixel::alphaOf (a) * sxpixel::alphaOf (b)) / 255.0);
    if (o[0] != 0)
        blendColourOver (d, sxpixel::makeWord (o[0], o[1], o[2], o[3]));
    return d;
}
} // namespace

TEST (RowOps, BlendColoursOverEqualsTheSinglePixelRule)
{
    // Colours of any alpha, and runs of colours with no alpha or full alpha (or only those two),
    // which the wide forms take whole; over pixels of any alpha, and over opaque ones only (whose
    // new alpha the wide forms know without dividing).
    std::mt19937 random (3);
    for (int alphas : { 0, 1, 2, 3 })
        for (bool opaquePixels : { false, true })
            for (int count : { 0, 1, 3, 4, 5, 8, 37, 53 })
            {
                auto pixels = randomWords (random, count), colours = randomWords (random, count);
                if (opaquePixels)
                    for (auto& p : pixels)
                        p |= 0xffu;
                for (auto& c : colours)
                    if (alphas != 0)
                        c = (c & ~0xffu) | (alphas == 1 ? 0u : alphas == 2 ? 0xffu : (random() % 2) * 0xffu);
                auto out = pixels;
                sxrows::blendColoursOver (out.data(), colours.data(), count);
                for (int i = 0; i < count; ++i)
                {
                    juce::uint32 expected = pixels[(size_t) i];
                    blendColourOver (expected, colours[(size_t) i]);
                    ASSERT_EQ (out[(size_t) i], expected) << count << " " << i;
                }
            }
}

TEST (RowOps, OverlayOverEveryChannelPairAndInPlace)
{
    // Every (base, blend) channel pair once, in all three channels at different offsets.
    std::mt19937 random (4);
    const int n = 65536 + 3;
    std::vector<juce::uint32> base ((size_t) n), blend ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const int ca = (i >> 8) & 0xff, cb = i & 0xff;
        base[(size_t) i] = sxpixel::makeWord ((int) (random() & 0xff), ca, (ca + 85) & 0xff, (ca + 170) & 0xff);
        blend[(size_t) i] = sxpixel::makeWord ((int) (random() & 0xff), cb, (cb + 31) & 0xff, (cb + 200) & 0xff);
    }
    base[5] |= 0xffu;
    blend[5] |= 0xffu;
    const auto destination = randomWords (random, n);
    auto out = destination;
    sxrows::overlayOver (base.data(), blend.data(), out.data(), n);
    auto onBlend = blend; // destination is the blend row, as the looks use it
    sxrows::overlayOver (base.data(), onBlend.data(), onBlend.data(), n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (out[(size_t) i], overlayReference (base[(size_t) i], blend[(size_t) i], destination[(size_t) i]))
            << i;
        ASSERT_EQ (onBlend[(size_t) i], overlayReference (base[(size_t) i], blend[(size_t) i], blend[(size_t) i])) << i;
    }
}

TEST (RowOps, AlphaRulesEqualTheDefinitions)
{
    std::mt19937 random (5);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float keep : { 0.0f, 0.3f, 0.5f, 1.0f, 1.7f, -0.5f, nan, inf })
        for (int count : counts)
        {
            const auto pixels = randomWords (random, count);
            auto out = pixels;
            sxrows::fadeAlpha (out.data(), count, keep);
            for (int i = 0; i < count; ++i)
            {
                const juce::uint32 p = pixels[(size_t) i];
                const juce::uint32 expected =
                    (p & ~0xffu) | (juce::uint32) sxpixel::truncToByte ((float) sxpixel::alphaOf (p) * keep);
                ASSERT_EQ (out[(size_t) i], expected) << keep << " " << i;
            }
        }
    for (bool wide : { true, false })
        for (int count : counts)
        {
            const AvxForm form (wide);
            const auto pixels = randomWords (random, count), source = randomWords (random, count);
            auto out = pixels;
            sxrows::multiplyAlphaByAlpha (out.data(), source.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const juce::uint32 p = pixels[(size_t) i];
                const int a =
                    (int) ((float) sxpixel::alphaOf (source[(size_t) i]) / 255.0f * (float) sxpixel::alphaOf (p));
                ASSERT_EQ (out[(size_t) i], (p & ~0xffu) | (juce::uint32) a) << wide << " " << i;
            }
        }
}

TEST (RowOps, HoleCutThroughAFadedMaskEqualsTheSinglePixelRule)
{
    std::mt19937 random (6);
    for (bool wide : { true, false })
        for (float keep : { 0.0f, 0.37f, 0.5f, 1.0f, 1.7f, -0.5f })
            for (int count : counts)
            {
                const AvxForm form (wide);
                const auto pixels = randomWords (random, count);
                std::vector<juce::uint8> mask ((size_t) count);
                for (auto& m : mask)
                    m = (juce::uint8) random();
                mask.push_back (0x5a); // a byte past the row, which must stay
                auto out = pixels;
                auto cutMask = mask;
                sxrows::cutAlphaByFadedMask (cutMask.data(), out.data(), count, keep);
                for (int i = 0; i < count; ++i)
                {
                    const int m = 255 - sxpixel::truncToByte ((float) mask[(size_t) i] * keep);
                    ASSERT_EQ (cutMask[(size_t) i], m) << keep << " " << i;
                    const juce::uint32 p = pixels[(size_t) i];
                    const int a = (int) ((float) m / 255.0f * (float) sxpixel::alphaOf (p));
                    ASSERT_EQ (out[(size_t) i], (p & ~0xffu) | (juce::uint32) a) << keep << " " << i;
                }
                EXPECT_EQ (cutMask.back(), 0x5a);
            }
}

// Every pair of alpha bytes through both alpha rules, on the SSE2, AVX2 and AVX-512 forms: the
// rules take the quotient by 255 as a product with its inverse, which must truncate alike.
TEST (RowOps, AlphaRulesScaleEveryPairOfBytesAsTheDivisionDoes)
{
    struct Form
    {
        bool avx2, avx512;
    };
    std::mt19937 random (7);
    constexpr int pairs = 256 * 256;
    std::vector<juce::uint32> pixels (pairs), source (pairs);
    std::vector<juce::uint8> mask (pairs);
    for (int i = 0; i < pairs; ++i)
    {
        pixels[(size_t) i] = ((juce::uint32) random() & ~0xffu) | (juce::uint32) (i & 255);
        source[(size_t) i] = ((juce::uint32) random() & ~0xffu) | (juce::uint32) (i >> 8);
        mask[(size_t) i] = (juce::uint8) (255 - (i >> 8)); // cut with keep 1 to byte i >> 8
    }
    for (const Form form : { Form { false, false }, Form { true, false }, Form { true, true } })
    {
        sxrows::allowAvx2 (form.avx2);
        sxrows::allowAvx512 (form.avx512);
        auto multiplied = pixels, cut = pixels;
        auto cutMask = mask;
        sxrows::multiplyAlphaByAlpha (multiplied.data(), source.data(), pairs);
        sxrows::cutAlphaByFadedMask (cutMask.data(), cut.data(), pairs, 1.0f);
        sxrows::allowAvx2 (true);
        sxrows::allowAvx512 (true);
        for (int i = 0; i < pairs; ++i)
        {
            const int scale = i >> 8, alpha = i & 255;
            const auto want =
                (pixels[(size_t) i] & ~0xffu) | (juce::uint32) (int) ((float) scale / 255.0f * (float) alpha);
            ASSERT_EQ (multiplied[(size_t) i], want) << scale << " x " << alpha << ", " << form.avx2 << form.avx512;
            ASSERT_EQ (cutMask[(size_t) i], scale) << i;
            ASSERT_EQ (cut[(size_t) i], want) << scale << " x " << alpha << ", " << form.avx2 << form.avx512;
        }
    }
}

TEST (RowOps, ColourThroughMaskEqualsTheSinglePixelRule)
{
    std::mt19937 random (6);
    for (bool wide : { true, false })
        for (juce::uint32 colour : { 0x4080c0b0u, 0x12345600u, 0xabcdefffu, 0x01020301u, 0x8899aa7fu })
            for (int count : { 0, 1, 3, 8, 37, 300 })
            {
                const AvxForm form (wide);
                const auto pixels = randomWords (random, count);
                std::vector<juce::uint8> mask ((size_t) count);
                for (int i = 0; i < count; ++i) // every byte value, then random ones
                    mask[(size_t) i] = (juce::uint8) (i < 256 ? i : random());
                auto out = pixels;
                std::vector<juce::uint32> scratch ((size_t) count);
                sxrows::ColourThroughMask (colour).apply (mask.data(), out.data(), scratch.data(), count);
                const float a = (float) sxpixel::alphaOf (colour) / 255.0f;
                for (int i = 0; i < count; ++i)
                {
                    juce::uint32 expected = pixels[(size_t) i];
                    blendColourOver (expected, (colour & ~0xffu) | (juce::uint32) (int) (a * (float) mask[(size_t) i]));
                    ASSERT_EQ (out[(size_t) i], expected) << wide << " " << i;
                }
            }
}

// The grey of a colour word is the mean of its three colour bytes, rounded down, on every form.
TEST (RowOps, GreysAreTheMeanOfTheColourBytesOnEveryProcessorForm)
{
    std::mt19937 random (12);
    for (bool wide : { true, false })
        for (int count : { 0, 1, 7, 8, 9, 37, 300 })
        {
            const AvxForm form (wide);
            auto colours = randomWords (random, count);
            for (int i = 0; i < count && i < 3; ++i) // the largest sum, the smallest, one under a multiple
                colours[(size_t) i] = std::array<juce::uint32, 3> { 0xffffff00u, 0x000000ffu, 0xfefefe12u }[(size_t) i];
            std::vector<juce::uint8> greys ((size_t) count + 1, 0x5a);
            sxrows::greysOf (colours.data(), greys.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const juce::uint32 w = colours[(size_t) i];
                ASSERT_EQ (greys[(size_t) i], (((w >> 8) & 0xffu) + ((w >> 16) & 0xffu) + (w >> 24)) / 3)
                    << wide << " " << i;
            }
            EXPECT_EQ (greys.back(), 0x5a); // nothing past the row
        }
}

TEST (RowOps, StretchRowsEqualSamplingEveryPixel)
{
    // Source and destination sizes: 1 x 1 and one-pixel-wide sources, odd sizes, shrinking,
    // enlarging, one direction each, and the same size (a copy).
    struct Case
    {
        int sw, sh, dw, dh;
    };
    const Case cases[] = { { 1, 1, 5, 3 },      { 1, 7, 4, 9 },     { 7, 1, 3, 5 },
                           { 2, 2, 2, 2 },      { 9, 5, 9, 11 },    { 203, 137, 61, 45 },
                           { 53, 37, 117, 81 }, { 40, 30, 17, 70 }, { 3, 3, 1, 1 } };
    std::mt19937 random (7);
    for (const auto& c : cases)
    {
        SxImageAlphaByte grey (c.sw, c.sh);
        SxImageRgbaBytes rgba (c.sw, c.sh);
        for (int i = 0; i < c.sw * c.sh; ++i)
        {
            grey.pixels[i] = (juce::uint8) random();
            rgba.pixels[i] = random();
        }
        const sxrows::GreyStretch greyRows (grey, c.dw, c.dh);
        const sxrows::RgbaStretch rgbaRows (rgba, c.dw, c.dh);

        // The whole-image operations the looks used before.
        SxImageAlphaByte greyImage (c.dw, c.dh);
        FloatBox from (0.0f, 0.0f, (float) c.sw, (float) c.sh), to (0.0f, 0.0f, (float) c.dw, (float) c.dh);
        greyImage.resampleFrom (grey, from, to, 1);
        SxImageRgbaBytes rgbaImage (c.dw, c.dh);
        rgbaImage.resampleFrom (rgba, rgba.getBounds(), rgbaImage.getBounds(), 1);

        std::vector<juce::uint8> greyRow ((size_t) c.dw);
        std::vector<juce::uint32> rgbaRow ((size_t) c.dw);
        const float rx = (float) (c.sw + 1) / (float) (c.dw + 1), ry = (float) (c.sh + 1) / (float) (c.dh + 1);
        const bool same = c.sw == c.dw && c.sh == c.dh;
        for (int y = 0; y < c.dh; ++y)
        {
            greyRows.row (y, greyRow.data());
            rgbaRows.row (y, rgbaRow.data());
            for (int x = 0; x < c.dw; ++x)
            {
                juce::uint8 expected = 0;
                grey.sample (expected, (float) x * (float) c.sw / (float) c.dw, (float) y * (float) c.sh / (float) c.dh,
                             1);
                ASSERT_EQ (greyRow[(size_t) x], greyImage.getLinePointer (y)[x])
                    << c.sw << "x" << c.sh << " " << x << "," << y;
                ASSERT_EQ (greyRow[(size_t) x], expected) << c.sw << "x" << c.sh << " " << x << "," << y;
                ASSERT_EQ (rgbaRow[(size_t) x], rgbaImage.getPixel (x, y))
                    << c.sw << "x" << c.sh << " " << x << "," << y;
                ASSERT_EQ (rgbaRow[(size_t) x],
                           same ? rgba.getPixel (x, y) : rgba.sample ((float) x * rx, (float) y * ry, 1))
                    << c.sw << "x" << c.sh << " " << x << "," << y;
            }
        }
    }
}

TEST (RowOps, EmptySourcesWriteNothing)
{
    SxImageAlphaByte grey;
    SxImageRgbaBytes rgba;
    std::vector<juce::uint8> greyRow (4, 7);
    std::vector<juce::uint32> rgbaRow (4, 9u);
    sxrows::GreyStretch (grey, 4, 3).row (1, greyRow.data());
    sxrows::RgbaStretch (rgba, 4, 3).row (1, rgbaRow.data());
    EXPECT_EQ (greyRow, std::vector<juce::uint8> (4, 7));
    EXPECT_EQ (rgbaRow, std::vector<juce::uint32> (4, 9u));
}

TEST (RowOps, PixelsOverColourEqualsTheSinglePixelRule)
{
    std::mt19937 random (8);
    std::vector<juce::uint8> alphas (256);
    for (auto& a : alphas)
        a = (juce::uint8) random();
    alphas[0] = 0;
    alphas[255] = 255;
    // Masks of any value, and (twoValues) of only those giving no alpha or full alpha.
    for (juce::uint32 colour : { 0x203040ffu, 0x10203000u, 0x8090a07fu })
        for (bool twoValues : { false, true })
            for (int count : { 0, 1, 3, 4, 5, 8, 37, 53 })
            {
                const auto pixels = randomWords (random, count);
                std::vector<juce::uint8> mask ((size_t) count);
                for (auto& m : mask)
                    m = (juce::uint8) (twoValues || random() % 3 == 0 ? (random() % 2) * 255 : random());
                auto out = pixels;
                sxrows::pixelsOverColour (out.data(), mask.data(), alphas.data(), colour, count);
                for (int i = 0; i < count; ++i)
                {
                    juce::uint32 expected = colour;
                    blendColourOver (expected, (pixels[(size_t) i] & ~0xffu) | alphas[mask[(size_t) i]]);
                    ASSERT_EQ (out[(size_t) i], expected) << count << " " << i;
                }
            }
}

TEST (RowOps, StretchRowsInAnyOrderGiveTheSameBytes)
{
    // The grey stretch keeps recent source rows' column passes; rows asked for out of order,
    // twice, or far apart must not pick up a stale pass.
    std::mt19937 random (10);
    for (auto [sw, sh, dw, dh] : { std::array<int, 4> { 31, 17, 13, 40 }, { 50, 60, 23, 29 }, { 9, 3, 20, 7 } })
    {
        SxImageAlphaByte grey (sw, sh);
        for (int i = 0; i < sw * sh; ++i)
            grey.pixels[i] = (juce::uint8) random();
        const sxrows::GreyStretch rows (grey, dw, dh);
        std::vector<int> order;
        for (int y = dh - 1; y >= 0; --y)
            order.push_back (y);
        for (int k = 0; k < 3 * dh; ++k)
            order.push_back ((int) (random() % (unsigned) dh));
        std::vector<juce::uint8> row ((size_t) dw);
        for (int y : order)
        {
            rows.row (y, row.data());
            for (int x = 0; x < dw; ++x)
            {
                juce::uint8 expected = 0;
                grey.sample (expected, (float) x * (float) sw / (float) dw, (float) y * (float) sh / (float) dh, 1);
                ASSERT_EQ (row[(size_t) x], expected) << sw << "x" << sh << " row " << y << " x " << x;
            }
        }
    }
}

TEST (RowOps, GreyStretchGivesTheSameRowsOnEveryProcessorForm)
{
    // Enlarging and shrinking, widths where the eight-pixel gathers reach the last safe pair and
    // where the tail is done by the narrower forms; runs of 32 pixels picked by byte permutes from
    // one load that ends past the source row, shrinks too steep for them, and the last pair; runs
    // of 16 picked by in-lane shuffles of two 16-byte loads, up to where a load would pass the row.
    std::mt19937 random (11);
    for (auto [sw, sh, dw, dh] : { std::array<int, 4> { 37, 23, 103, 11 },
                                   { 203, 19, 61, 7 },
                                   { 5, 4, 64, 5 },
                                   { 400, 9, 1301, 3 },
                                   { 2048, 5, 1301, 4 },
                                   { 100, 3, 64, 3 },
                                   { 40, 4, 97, 4 },
                                   { 3, 2, 70, 2 },
                                   { 150, 3, 70, 3 } })
    {
        SxImageAlphaByte grey (sw, sh);
        for (int i = 0; i < sw * sh; ++i)
            grey.pixels[i] = (juce::uint8) random();
        const sxrows::GreyStretch rows (grey, dw, dh);
        for (int y = 0; y < dh; ++y)
        {
            std::vector<juce::uint8> widest ((size_t) dw), wide ((size_t) dw), narrow ((size_t) dw);
            rows.row (y, widest.data());
            sxrows::allowAvx512 (false);
            rows.row (y, wide.data());
            sxrows::allowAvx2 (false);
            rows.row (y, narrow.data());
            sxrows::allowAvx2 (true);
            sxrows::allowAvx512 (true);
            ASSERT_EQ (wide, narrow) << sw << "x" << sh << " to " << dw << "x" << dh << " row " << y;
            ASSERT_EQ (widest, narrow) << "permutes, " << sw << "x" << sh << " to " << dw << "x" << dh << " row " << y;
        }
    }
}

TEST (RowOps, FourPixelFormsGiveTheBytesOfTheEightPixelForms)
{
    // On a processor with AVX2 the tests above check the eight-pixel forms (and the four-pixel
    // forms on the tails); here every row form runs on its SSE2 form over whole rows too.
    std::mt19937 random (9);
    const int n = 103;
    const auto pixels = randomWords (random, n), other = randomWords (random, n);
    std::vector<juce::uint8> mask ((size_t) n), alphas (256);
    for (auto& m : mask)
        m = (juce::uint8) random();
    for (auto& a : alphas)
        a = (juce::uint8) random();
    SxImageRgbaBytes paper (37, 23);
    for (int i = 0; i < 37 * 23; ++i)
        paper.pixels[i] = random();

    auto runAll = [&]
    {
        std::vector<std::vector<juce::uint32>> results;
        auto run = [&] (auto&& op)
        {
            auto out = pixels;
            op (out);
            results.push_back (out);
        };
        run ([&] (auto& out) { sxrows::blendColoursOver (out.data(), other.data(), n); });
        run ([&] (auto& out) { sxrows::overlayOver (other.data(), out.data(), out.data(), n); });
        run ([&] (auto& out) { sxrows::pixelsOverColour (out.data(), mask.data(), alphas.data(), 0x4080c0a0u, n); });
        run ([&] (auto& out) { sxrows::LuminanceTint (0x3090f0ffu, 0.37f).apply (out.data(), n); });
        run ([&] (auto& out) { sxrows::RgbaStretch (paper, n, 5).row (3, out.data()); });
        return results;
    };
    sxrows::allowAvx2 (false);
    const auto narrow = runAll();
    sxrows::allowAvx2 (true);
    sxrows::allowAvx512 (false);
    const auto wide = runAll();
    sxrows::allowAvx512 (true);
    const auto widest = runAll();
    for (size_t k = 0; k < wide.size(); ++k)
    {
        EXPECT_EQ (narrow[k], wide[k]) << "operation " << k;
        EXPECT_EQ (narrow[k], widest[k]) << "operation " << k << " with AVX-512";
    }
}

TEST (RowOps, FlatteningPassesOverOpaqueGroupsAndLaysTheRestAsThePlainForm)
{
    std::mt19937 random (11);
    const juce::uint32 colour = sxpixel::makeWord (200, 250, 240, 10);
    // Opaque rows with a few other pixels where the groups of sixteen and eight begin and end, and
    // rows of random alphas.
    std::vector<std::vector<juce::uint32>> rows;
    for (const int length : { 1, 7, 8, 15, 16, 17, 40, 97 })
        for (const int odd : { -1, 0, 7, 8, 15, 16, 31, length - 1 })
        {
            auto row = randomWords (random, length);
            for (auto& w : row)
                w |= 0xffu;
            if (odd >= 0 && odd < length)
                row[(size_t) odd] = (row[(size_t) odd] & ~0xffu) | (juce::uint32) (odd % 2 == 0 ? 0 : 90);
            rows.push_back (row);
        }
    for (const int length : { 5, 16, 37, 100 })
        rows.push_back (randomWords (random, length));

    for (const auto& row : rows)
    {
        auto plain = row;
        sxrows::allowAvx2 (false);
        sxrows::flattenOntoColour (plain.data(), (int) plain.size(), colour);
        sxrows::allowAvx2 (true);
        for (size_t i = 0; i < row.size(); ++i)
        {
            if (sxpixel::alphaOf (row[i]) == 255)
                ASSERT_EQ (plain[i], row[i]) << i;
            else if (sxpixel::alphaOf (row[i]) == 0)
                ASSERT_EQ (plain[i], colour) << i;
            else
                ASSERT_NE (plain[i], row[i]) << i;
        }
        for (const bool avx512 : { false, true })
        {
            sxrows::allowAvx512 (avx512);
            auto flattened = row;
            sxrows::flattenOntoColour (flattened.data(), (int) flattened.size(), colour);
            sxrows::allowAvx512 (true);
            ASSERT_EQ (flattened, plain) << row.size() << " pixels, AVX-512 " << avx512;
        }
    }
}

TEST (RowOps, StretchRowsWithTheirSourceRowsKeptAcrossGiveTheSameBytes)
{
    // Enlargements down (where source rows are kept), one with a shrink across, a shrink down and
    // a one-pixel-wide source (made as without them), and the mapping of a box of columns; rows
    // in order, backwards and at random, on every processor form.
    struct Form
    {
        bool avx2, avx512;
    };
    std::mt19937 random (12);
    for (auto [sw, sh, dw, dh] : { std::array<int, 4> { 37, 23, 103, 70 },
                                   { 203, 19, 61, 57 },
                                   { 700, 40, 2051, 117 },
                                   { 50, 60, 23, 29 },
                                   { 1, 5, 9, 16 },
                                   { 2, 2, 33, 64 } })
    {
        SxImageAlphaByte grey (sw, sh);
        SxImageRgbaBytes rgba (sw, sh);
        for (int i = 0; i < sw * sh; ++i)
        {
            grey.pixels[i] = (juce::uint8) random();
            rgba.pixels[i] = random();
        }
        const FloatBox from (0.0f, 0.0f, (float) sw, (float) sh), to (0.0f, 0.0f, (float) dw, (float) dh);
        const int x0 = dw / 3, x1 = dw - 2;
        const sxrows::GreyStretch greyRows[] = { { grey, dw, dh }, { grey, from, to, x0, x1 } };
        const sxrows::RgbaStretch rgbaRows[] = { { rgba, dw, dh }, { rgba, from, to, x0, x1 } };
        std::vector<int> orders[3];
        for (int y = 0; y < dh; ++y)
        {
            orders[0].push_back (y);
            orders[1].push_back (dh - 1 - y);
            orders[2].push_back ((int) (random() % (unsigned) dh));
        }
        for (const Form form : { Form { true, true }, Form { true, false }, Form { false, false } })
            for (int box = 0; box < 2; ++box)
                for (const auto& order : orders)
                {
                    sxrows::allowAvx2 (form.avx2);
                    sxrows::allowAvx512 (form.avx512);
                    const size_t n = (size_t) (box == 0 ? dw : x1 - x0 + 1);
                    sxrows::GreyStretch::Across greyAcross;
                    sxrows::RgbaStretch::Across rgbaAcross;
                    std::vector<juce::uint8> greyKept (n), greyPlain (n);
                    std::vector<juce::uint32> rgbaKept (n), rgbaPlain (n);
                    for (const int y : order)
                    {
                        greyRows[box].row (y, greyKept.data(), greyAcross);
                        greyRows[box].row (y, greyPlain.data());
                        rgbaRows[box].row (y, rgbaKept.data(), rgbaAcross);
                        rgbaRows[box].row (y, rgbaPlain.data());
                        ASSERT_EQ (greyKept, greyPlain) << sw << "x" << sh << " to " << dw << "x" << dh << " box "
                                                        << box << " row " << y << " " << form.avx2 << form.avx512;
                        ASSERT_EQ (rgbaKept, rgbaPlain) << sw << "x" << sh << " to " << dw << "x" << dh << " box "
                                                        << box << " row " << y << " " << form.avx2 << form.avx512;
                    }
                    sxrows::allowAvx2 (true);
                    sxrows::allowAvx512 (true);
                }
    }
}

// The soft light through a mask against its rule computed afresh for every pixel: the grey the
// colour (its alpha weakened by the mask byte) gives over mid grey, three soft-light passes of
// each colour byte with that grey's byte, alpha kept; in place and into another row, odd counts.
TEST (RowOps, SoftLightThroughMaskFollowsItsRule)
{
    const auto softLight = [] (int a, int b)
    {
        return (int) (juce::uint8) (sxpixel::round255 ((255 - a) * sxpixel::round255 (a * b)) +
                                    sxpixel::round255 (a * (255 - sxpixel::round255 ((255 - a) * (255 - b)))));
    };
    std::mt19937 random (1107);
    for (const juce::uint32 colour : { sxpixel::makeWord (255, 255, 0, 128), sxpixel::makeWord (90, 10, 200, 255) })
        for (int count : { 1, 7, 301 })
            for (bool inPlace : { false, true })
            {
                const auto source = randomWords (random, count);
                std::vector<juce::uint8> mask ((size_t) count);
                for (auto& m : mask)
                    m = (juce::uint8) random();
                mask[0] = 255;
                std::vector<juce::uint32> out = inPlace ? source : std::vector<juce::uint32> ((size_t) count, 7u);
                const sxrows::SoftLightThroughMask rule (colour);
                rule.apply (inPlace ? out.data() : source.data(), mask.data(), out.data(), count);
                for (int x = 0; x < count; ++x)
                {
                    juce::uint32 grey = sxpixel::makeWord (255, 128, 128, 128);
                    blendColourOver (grey, (colour & 0xffffff00u) |
                                               (((juce::uint32) mask[(size_t) x] * (colour & 0xffu)) >> 8));
                    const juce::uint32 p = source[(size_t) x];
                    int v[4] = { sxpixel::byteOf (p, 0), 0, 0, 0 };
                    for (int k = 1; k <= 3; ++k)
                    {
                        const int g = sxpixel::byteOf (grey, k);
                        v[k] = softLight (softLight (softLight (sxpixel::byteOf (p, k), g), g), g);
                    }
                    ASSERT_EQ (out[(size_t) x], sxpixel::makeWord (v[0], v[1], v[2], v[3]))
                        << "pixel " << x << " of " << count << (inPlace ? " in place" : "");
                }
            }
}
