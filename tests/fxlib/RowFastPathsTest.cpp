// The row-wise forms of the colour conversions and blends give exactly the bytes of the per-pixel
// formulas, over every input where that is cheap and a dense cover of the rest.
#include "BlendReference.h"
#include "fxlib/FxBlendModes.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/FxColourModels.h"
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/colour/FxColourSpacesInternal.h"
#include "fxlib/sketch/EdgeMasks.h"
#include "fxlib/sketch/WarpBrush.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Every 24-bit colour, with alpha bytes that vary.
std::vector<juce::uint32> everyColour()
{
    std::vector<juce::uint32> pixels (1u << 24);
    for (juce::uint32 c = 0; c < (1u << 24); ++c)
        pixels[c] = (c << 8) | ((c * 2654435761u) >> 24);
    return pixels;
}
} // namespace

TEST (RowFastPaths, RgbToHsvRowMatchesThePixelFormulaForEveryColour)
{
    const auto pixels = everyColour();
    std::vector<juce::uint32> hsv (pixels.size());
    // Rows of odd lengths, so that the tails after the groups of eight run too.
    for (size_t start = 0; start < pixels.size();)
    {
        const int n = (int) std::min<size_t> (4093, pixels.size() - start);
        rgbToHsvRow (pixels.data() + start, hsv.data() + start, n);
        start += (size_t) n;
    }
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        int r = sxpixel::byteOf (pixels[i], 1), g = sxpixel::byteOf (pixels[i], 2), b = sxpixel::byteOf (pixels[i], 3);
        rgbToHsvInt (&r, &g, &b);
        if (hsv[i] != HsvInt::make (r, g, b) && wrong++ < 5)
            ADD_FAILURE() << "colour " << std::hex << (pixels[i] >> 8) << std::dec << ": " << HsvInt::hue (hsv[i])
                          << "," << HsvInt::saturation (hsv[i]) << "," << HsvInt::value (hsv[i]) << " instead of " << r
                          << "," << g << "," << b;
    }
    EXPECT_EQ (wrong, 0u);
}

TEST (RowFastPaths, HsvToRgbRowMatchesThePixelFormulaForEveryInput)
{
    // Every hue 0..362 (the last two off the circle), saturation and value.
    std::vector<juce::uint32> hsv;
    hsv.reserve (363u * 65536u);
    for (int h = 0; h <= 362; ++h)
        for (int s = 0; s < 256; ++s)
            for (int v = 0; v < 256; ++v)
                hsv.push_back (HsvInt::make (h, s, v));
    std::vector<juce::uint32> pixels (hsv.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (juce::uint32) (i * 2654435761u);
    const auto before = pixels;
    for (size_t start = 0; start < hsv.size();)
    {
        const int n = (int) std::min<size_t> (1021, hsv.size() - start);
        hsvToRgbRow (hsv.data() + start, pixels.data() + start, n);
        start += (size_t) n;
    }
    size_t wrong = 0;
    for (size_t i = 0; i < hsv.size(); ++i)
    {
        int h = HsvInt::hue (hsv[i]), s = HsvInt::saturation (hsv[i]), v = HsvInt::value (hsv[i]);
        hsvToRgbInt (&h, &s, &v);
        const juce::uint32 expected = sxpixel::makeWord (sxpixel::alphaOf (before[i]), sxpixel::clampByte (h),
                                                         sxpixel::clampByte (s), sxpixel::clampByte (v));
        if (pixels[i] != expected && wrong++ < 5)
            ADD_FAILURE() << "hsv " << HsvInt::hue (hsv[i]) << "," << HsvInt::saturation (hsv[i]) << ","
                          << HsvInt::value (hsv[i]) << ": " << std::hex << pixels[i] << " instead of " << expected;
    }
    EXPECT_EQ (wrong, 0u);
}

namespace
{
using blendref::Px;

Px toPx (juce::uint32 w)
{
    return { (int) (w & 255u), (int) ((w >> 8) & 255u), (int) ((w >> 16) & 255u), (int) ((w >> 24) & 255u) };
}

juce::uint32 fromPx (const Px& p)
{
    return sxpixel::makeWord (p[0], p[1], p[2], p[3]);
}

struct WholeBlend
{
    const char* name;
    std::function<void (SxImageRgbaBytes&, const SxImageRgbaBytes&, const SxImageRgbaBytes&)> library;
    std::function<Px (const Px& b, const Px& l, const Px& d)> reference;
};
} // namespace

// Every pair of base and blend bytes in each colour channel, under every blend alpha, over
// destinations of random bytes; the row form runs on pictures of one size, in place and not.
TEST (RowFastPaths, WholePictureBlendsMatchTheirFormulas)
{
    const WholeBlend blends[] = {
        { "darken", [] (auto& d, auto& b, auto& l) { blendDarken (d, b, l); },
          [] (const Px& b, const Px& l, const Px& d) {
              return Px { d[0], std::min (b[1], l[1]), std::min (b[2], l[2]), std::min (b[3], l[3]) };
          } },
        { "multiply", [] (auto& d, auto& b, auto& l) { blendMultiply (d, b, l, nullptr); },
          [] (const Px& b, const Px& l, const Px& d)
          {
              const Px mode { b[0], (b[1] * l[1]) >> 8, (b[2] * l[2]) >> 8, (b[3] * l[3]) >> 8 };
              return blendref::mix (d, mode, (float) l[0] / 255.0f);
          } },
        { "screen", [] (auto& d, auto& b, auto& l) { blendScreen (d, b, l); },
          [] (const Px& b, const Px& l, const Px& d)
          {
              Px mode { l[0], 0, 0, 0 };
              for (int i = 1; i < 4; ++i)
                  mode[(size_t) i] = (int) (255.0f - (float) ((255 - l[(size_t) i]) * (255 - b[(size_t) i])) / 255.0f);
              return blendref::mix (d, mode, (float) l[0] / 255.0f);
          } },
    };
    // 4096 x 4096: pixel i holds base byte i & 255 and blend byte (i >> 8) & 255 in every channel
    // (rotated between channels), blend alpha i >> 16.
    constexpr int side = 4096;
    SxImageRgbaBytes base (side, side), blend (side, side), destination (side, side);
    std::mt19937 rng (7);
    for (juce::uint32 i = 0; i < (juce::uint32) side * side; ++i)
    {
        const juce::uint32 x = i & 255u, y = (i >> 8) & 255u, a = i >> 16;
        base.pixels[i] = sxpixel::makeWord ((int) (rng() & 255u), (int) x, (int) y, (int) ((x + y) & 255u));
        blend.pixels[i] = sxpixel::makeWord ((int) a, (int) y, (int) x, (int) ((x * 7u + 3u) & 255u));
        destination.pixels[i] = rng();
    }
    for (const auto& mode : blends)
    {
        SCOPED_TRACE (mode.name);
        // In place on the first rows only: the aliasing is what that case adds.
        for (const bool inPlace : { false, true })
        {
            const size_t count = inPlace ? (size_t) side * 64 : (size_t) side * side;
            SxImageRgbaBytes d (side, side);
            std::copy (destination.pixels, destination.pixels + (size_t) side * side, d.pixels);
            SxImageRgbaBytes b (side, side);
            std::copy (base.pixels, base.pixels + (size_t) side * side, b.pixels);
            mode.library (inPlace ? b : d, b, blend);
            const SxImageRgbaBytes& out = inPlace ? b : d;
            size_t wrong = 0;
            for (size_t i = 0; i < count; ++i)
            {
                const Px dest = toPx (inPlace ? base.pixels[i] : destination.pixels[i]);
                const juce::uint32 expected =
                    fromPx (mode.reference (toPx (base.pixels[i]), toPx (blend.pixels[i]), dest));
                if (out.pixels[i] != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << i << (inPlace ? " in place" : "") << ": " << std::hex << out.pixels[i]
                                  << " instead of " << expected;
            }
            EXPECT_EQ (wrong, 0u);
        }
    }
}

namespace
{
// The packed L*a*b* bytes as the form describes them, from the per-colour conversion.
juce::uint32 labBytesReference (juce::uint32 p)
{
    float l, a, b;
    rgbToLab ((float) sxpixel::byteOf (p, 1) / 255.0f, (float) sxpixel::byteOf (p, 2) / 255.0f,
              (float) sxpixel::byteOf (p, 3) / 255.0f, &l, &a, &b);
    const auto byteOf = [] (double v) { return ! (v > 0.0) ? 0 : (v >= 255.0 ? 255 : (int) v); };
    return sxpixel::makeWord (sxpixel::alphaOf (p), byteOf (l * 2.55), byteOf (a + 128.0), byteOf (b + 128.0));
}
} // namespace

TEST (RowFastPaths, ToLabBytesMatchesThePerColourConversionForEveryColour)
{
    // 4101 x 4092 holds every colour (a few twice); a row is groups of eight, a group of four and
    // one pixel alone, so every way through the rows runs. Into another picture, then in place on
    // a part of the colours.
    const auto colours = everyColour();
    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "into another picture");
        const int height = inPlace ? 301 : 4092;
        SxImageRgbaBytes picture (4101, height), other (4101, height);
        const size_t count = (size_t) picture.width * (size_t) picture.height;
        for (size_t i = 0; i < count; ++i)
            picture.pixels[i] = colours[i % colours.size()];
        picture.toLabBytes (inPlace ? picture : other);
        const SxImageRgbaBytes& out = inPlace ? picture : other;
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const juce::uint32 colour = colours[i % colours.size()], expected = labBytesReference (colour);
            if (out.pixels[i] != expected && wrong++ < 5)
                ADD_FAILURE() << "colour " << std::hex << colour << ": " << out.pixels[i] << " instead of " << expected;
        }
        EXPECT_EQ (wrong, 0u);
    }
}

TEST (RowFastPaths, LabCubeRootFastFormGivesTheLibraryPowerForEveryFloatItTakes)
{
    // toLabFloat takes the cube roots from the fast form wherever it does not leave them to
    // std::pow, so every float of the range it accepts is tried here, and the floats must be
    // std::pow's bit for bit: the margin round the midpoints between floats is proved on the
    // library this runs against. Few may be left over, or the fast form gains nothing. Each
    // vector width toLabFloat may take is tried where the processor has it.
    struct Form
    {
        const char* name;
        int (*roots) (const float*, float*) noexcept;
    };
    const Form forms[] = { { "256-bit", fxcolourinternal::labCubeRootsOfEight },
                           { "512-bit", fxcolourinternal::labCubeRootsOfEight512 } };
    const auto bitsOf = [] (float f)
    {
        juce::uint32 u;
        std::memcpy (&u, &f, sizeof u);
        return u;
    };
    int tried = 0;
    for (const Form& form : forms)
    {
        SCOPED_TRACE (form.name);
        float probe[8] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, roots[8];
        if (form.roots (probe, roots) < 0)
            continue;
        ++tried;
        const juce::uint32 first = bitsOf (0.0088f), last = bitsOf (1.0002f);
        size_t taken = 0, left = 0, wrong = 0;
        for (juce::uint32 start = first; start <= last; start += 8)
        {
            float u[8];
            for (juce::uint32 i = 0; i < 8; ++i)
            {
                const juce::uint32 bits = std::min (start + i, last);
                std::memcpy (&u[i], &bits, sizeof bits);
            }
            const int slow = form.roots (u, roots);
            for (int i = 0; i < 8 && start + (juce::uint32) i <= last; ++i)
            {
                if ((slow & (1 << i)) != 0)
                {
                    ++left;
                    continue;
                }
                ++taken;
                const float expected = std::pow (u[i], 0.33333334f);
                if (bitsOf (roots[i]) != bitsOf (expected) && wrong++ < 5)
                    ADD_FAILURE() << std::setprecision (9) << u[i] << ": " << roots[i] << " instead of " << expected;
            }
        }
        EXPECT_EQ (wrong, 0u);
        EXPECT_EQ (taken + left, (size_t) (last - first + 1));
        EXPECT_LT (left * 100, taken + left) << left << " of " << (taken + left) << " left to the library";

        // Outside that range, and not numbers, everything is left over.
        float outside[8] = {
            std::nextafter (0.0088f, 0.0f), std::nextafter (1.0002f, 2.0f), 0.0f, -0.5f, 8.0f, INFINITY, NAN, 1.0e-30f
        };
        EXPECT_EQ (form.roots (outside, roots), 255);
    }
    if (tried == 0)
        GTEST_SKIP() << "no 256-bit vectors on this processor";
}

TEST (RowFastPaths, ToLabFloatMatchesThePerColourConversionForEveryColour)
{
    // Every colour in a picture 4101 wide (rows of whole pieces of 128 pixels and a tail of
    // five), into a picture of its size, into one narrower and shorter (a last piece of 40 and a
    // tail of three) and, from a corner of it, into one wider and taller whose other pixels stay
    // as they were. Bit for bit, so that even the sign of a zero counts.
    const auto colours = everyColour();
    SxImageRgbaBytes picture (4101, 4092);
    const size_t count = (size_t) picture.width * (size_t) picture.height;
    for (size_t i = 0; i < count; ++i)
        picture.pixels[i] = colours[i % colours.size()];
    const SxImageRgbaFloat::Pixel untouched { { -7.0f, -7.0f, -7.0f, -7.0f } };
    struct Case
    {
        int sourceWidth, sourceHeight, width, height;
    };
    for (const Case& c : { Case { 4101, 4092, 4101, 4092 }, Case { 4101, 4092, 4011, 33 }, Case { 19, 3, 29, 6 } })
    {
        SCOPED_TRACE (testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " into " << c.width << "x"
                                         << c.height);
        const bool whole = c.sourceWidth == picture.width && c.sourceHeight == picture.height;
        SxImageRgbaBytes corner (c.sourceWidth, c.sourceHeight);
        if (! whole)
            for (int y = 0; y < c.sourceHeight; ++y)
                std::copy (picture.getLinePointer (y), picture.getLinePointer (y) + c.sourceWidth,
                           corner.getLinePointer (y));
        const SxImageRgbaBytes& source = whole ? picture : corner;
        SxImageRgbaFloat lab (c.width, c.height);
        std::fill (lab.pixels, lab.pixels + (size_t) c.width * (size_t) c.height, untouched);
        source.toLabFloat (lab);
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                SxImageRgbaFloat::Pixel expected = untouched;
                juce::uint32 colour = 0;
                if (x < c.sourceWidth && y < c.sourceHeight)
                {
                    colour = source.getLinePointer (y)[x];
                    expected.v[0] = (float) sxpixel::alphaOf (colour);
                    colourToLab (colour, expected);
                }
                const SxImageRgbaFloat::Pixel& got = lab.getLinePointer (y)[x];
                if (std::memcmp (got.v, expected.v, sizeof got.v) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << " colour " << std::hex << colour << std::dec
                                  << std::setprecision (9) << ": " << got.v[0] << " " << got.v[1] << " " << got.v[2]
                                  << " " << got.v[3] << " instead of " << expected.v[0] << " " << expected.v[1] << " "
                                  << expected.v[2] << " " << expected.v[3];
            }
        EXPECT_EQ (wrong, 0u);
    }
}

namespace
{
juce::uint32 rgbaOfLabReference (const SxImageRgbaFloat::Pixel& p)
{
    float rgb[3];
    labToRgb (p.v[1], p.v[2], p.v[3], &rgb[0], &rgb[1], &rgb[2]);
    const auto byteOf = [] (double v) { return ! (v > 0.0) ? 0 : (v >= 255.0 ? 255 : (int) v); };
    return sxpixel::makeWord (byteOf (p.v[0]), byteOf (rgb[0] * 255.0f), byteOf (rgb[1] * 255.0f),
                              byteOf (rgb[2] * 255.0f));
}
} // namespace

TEST (RowFastPaths, SrgbCurveBytesRiseWithTheLinearComponent)
{
    // labFloatToRgba finds a curved-part byte from the steps where it rises, which holds only if
    // the byte of linearToSrgb's power never falls as its float argument rises: checked over every
    // float from below the curve's start up to 2 (from there on every byte is 255).
    const auto byteOf = [] (float x)
    {
        const float encoded = (float) (1.055 * std::pow (x, 0.41666666f) - 0.055);
        const double v = encoded * 255.0f;
        return ! (v > 0.0) ? 0 : (v >= 255.0 ? 255 : (int) v);
    };
    int previous = byteOf (0.0031f), falls = 0;
    for (float x = std::nextafter (0.0031f, 1.0f); x <= 2.0f; x = std::nextafter (x, 3.0f))
    {
        const int b = byteOf (x);
        if (b < previous && falls++ < 5)
            ADD_FAILURE() << "the byte falls from " << previous << " to " << b << " at " << x;
        previous = b;
    }
    EXPECT_EQ (falls, 0);
    EXPECT_EQ (previous, 255);
}

TEST (RowFastPaths, LabFloatToRgbaMatchesThePerColourConversionOverADenseCover)
{
    // The L*a*b* floats of every 24-bit colour, a dense random cover of L* -10..110 and a*, b*
    // -150..150 (much of it out of gamut, lifted and clamped), and values not finite or far out;
    // rows of 4093, so that the groups of eight, a group of four and the pixel after them run.
    std::vector<SxImageRgbaFloat::Pixel> cases;
    {
        const auto colours = everyColour();
        SxImageRgbaBytes picture (4096, 4096);
        std::copy (colours.begin(), colours.end(), picture.pixels);
        SxImageRgbaFloat lab (4096, 4096);
        picture.toLabFloat (lab);
        cases.assign (lab.getLinePointer (0), lab.getLinePointer (0) + colours.size());
    }
    std::mt19937 random (102);
    std::uniform_real_distribution<float> lightness (-10.0f, 110.0f), chroma (-150.0f, 150.0f), alpha (-2.0f, 258.0f);
    for (int i = 0; i < 4000000; ++i)
        cases.push_back ({ { alpha (random), lightness (random), chroma (random), chroma (random) } });
    // Lightnesses on both sides of each place where a colour byte rises (found by halving over the
    // floats between L* 0 and 100 with the reference), on the grey axis and off it, a few floats
    // apart: they decide which side of a step each lands on, on the straight part of the sRGB
    // curve as on the curved one.
    {
        const auto byteAt = [] (float l, float a, float b, int component) {
            return (int) ((rgbaOfLabReference ({ { 0.0f, l, a, b } }) >> (8 * component)) & 255u);
        };
        const std::pair<float, float> chromas[] = { { 0.0f, 0.0f }, { 23.5f, -31.0f }, { -41.0f, 12.25f } };
        for (const auto& [a, b] : chromas)
            for (int component = 1; component <= 3; ++component)
                for (int k = 1; k <= 255; ++k)
                {
                    float lo = 0.0f, hi = 100.0f;
                    if (byteAt (lo, a, b, component) >= k || byteAt (hi, a, b, component) < k)
                        continue;
                    for (float mid = lo + (hi - lo) / 2.0f; mid > lo && mid < hi; mid = lo + (hi - lo) / 2.0f)
                        (byteAt (mid, a, b, component) >= k ? hi : lo) = mid;
                    float l = hi;
                    for (int i = 0; i < 12; ++i)
                        l = std::nextafter (l, 0.0f);
                    for (int i = 0; i < 24; ++i, l = std::nextafter (l, 100.0f))
                        cases.push_back ({ { 255.0f, l, a, b } });
                }
    }
    const float odd[] = { 0.0f, -0.0f, 255.0f, 1.0e6f, -1.0e6f, 1.0e7f, 3.0e38f, INFINITY, -INFINITY, NAN };
    for (const float v : odd)
        for (int k = 0; k < 4; ++k)
        {
            SxImageRgbaFloat::Pixel p { { 200.0f, 50.0f, 10.0f, -10.0f } };
            p.v[k] = v;
            cases.push_back (p);
        }
    const int width = 4093, height = (int) ((cases.size() + (size_t) width - 1) / (size_t) width);
    SxImageRgbaFloat lab (width, height);
    SxImageRgbaBytes out (width, height);
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        lab.pixels[i] = cases[i % cases.size()];
    labFloatToRgba (out, lab);
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& p = cases[i % cases.size()];
        const juce::uint32 expected = rgbaOfLabReference (p), got = out.pixels[i];
        if (got != expected && wrong++ < 5)
            ADD_FAILURE() << "L*a*b* " << p.v[1] << ", " << p.v[2] << ", " << p.v[3] << " alpha " << p.v[0] << ": "
                          << std::hex << got << " instead of " << expected;
    }
    EXPECT_EQ (wrong, 0u);
}

TEST (RowFastPaths, SobelEdgesAlphaMatchesThePlainKernelAtEverySize)
{
    // Widths on both sides of the groups of eight, bytes of every value, in place and not.
    std::mt19937 rng (11);
    for (const auto& size : { std::pair<int, int> { 3, 3 }, { 9, 4 }, { 10, 5 }, { 17, 6 }, { 1001, 37 }, { 2, 5 } })
        for (const bool inPlace : { false, true })
        {
            SCOPED_TRACE (std::to_string (size.first) + " x " + std::to_string (size.second) +
                          (inPlace ? " in place" : ""));
            const int w = size.first, h = size.second;
            SxImageAlphaByte source (w, h), destination (w, h);
            for (int i = 0; i < w * h; ++i)
                source.pixels[i] = (juce::uint8) ((rng() % 3 == 0) ? (rng() % 2) * 255 : rng() % 256);
            std::vector<int> expected ((size_t) (w * h), 0);
            const auto at = [&] (int x, int y) { return (int) source.pixels[y * w + x]; };
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x)
                {
                    const int gx = at (x + 1, y - 1) + 2 * at (x + 1, y) + at (x + 1, y + 1) - at (x - 1, y - 1) -
                                   2 * at (x - 1, y) - at (x - 1, y + 1);
                    const int gy = at (x - 1, y - 1) + 2 * at (x, y - 1) + at (x + 1, y - 1) - at (x - 1, y + 1) -
                                   2 * at (x, y + 1) - at (x + 1, y + 1);
                    expected[(size_t) (y * w + x)] = std::min (255, std::abs (gx) + std::abs (gy));
                }
            SxImageAlphaByte& out = inPlace ? source : destination;
            sobelEdgesAlpha (source, out);
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ ((int) out.pixels[i], expected[(size_t) i]) << "pixel " << i % w << ", " << i / w;
        }
}

TEST (RowFastPaths, AdaptiveThresholdAlphaMatchesTheTestAgainstTheMean)
{
    // Offsets that make the margin whole, fractional, zero and the largest; rows not a multiple of
    // sixteen bytes long.
    std::mt19937 rng (5);
    SxImageAlphaByte source (203, 61);
    for (int i = 0; i < source.width * source.height; ++i)
        source.pixels[i] = (juce::uint8) ((i % 7 == 0) ? rng() % 256 : (i / 3 + (int) (rng() % 40)) % 256);
    for (const float offset : { 0.0f, 0.2f, 0.5f, 0.123f, 1.0f, -3.0f, 0.9999f })
        for (const float radius : { 1.5f, 10.0f })
        {
            SCOPED_TRACE ("offset " + std::to_string (offset) + ", radius " + std::to_string (radius));
            SxImageAlphaByte out (source.width, source.height), mean (source);
            adaptiveThresholdAlpha (source, out, radius, offset);
            blurAlpha (source, mean, radius);
            const double k = (1.0 - (double) juce::jlimit (0.0f, 1.0f, offset)) * 12.75;
            for (int i = 0; i < source.width * source.height; ++i)
                ASSERT_EQ ((int) out.pixels[i], (double) mean.pixels[i] - k > (double) source.pixels[i] ? 0 : 255)
                    << "pixel " << i;
        }
}

namespace
{
// Keeps the row forms at most on 256-bit vectors while it lives.
struct AtMostAvx2
{
    AtMostAvx2() { sxrows::allowAvx512 (false); }
    ~AtMostAvx2() { sxrows::allowAvx512 (true); }
    AtMostAvx2 (const AtMostAvx2&) = delete;
    AtMostAvx2& operator= (const AtMostAvx2&) = delete;
};

// The bytes of run() with every form this processor has, then held to the 256-bit forms.
template <typename Run>
void expectTheSameWithAndWithoutAvx512 (Run run)
{
    const auto widest = run();
    AtMostAvx2 narrower;
    const auto held = run();
    ASSERT_EQ (widest.size(), held.size());
    size_t first = widest.size();
    for (size_t i = 0; i < widest.size() && first == widest.size(); ++i)
        if (std::memcmp (&widest[i], &held[i], sizeof (widest[i])) != 0)
            first = i;
    EXPECT_EQ (first, widest.size()) << "the forms differ first at element " << first;
}
} // namespace

// The tests above prove the widest forms this processor takes; on a processor with 512-bit vectors
// the 256-bit forms, which processors without them take, must give the same bytes too. (Without
// those vectors both runs take the same forms, which the tests above then prove.)
TEST (RowFastPaths, The256BitFormsGiveTheBytesOfThe512BitForms)
{
    {
        SCOPED_TRACE ("hsvToRgbRow, every input");
        std::vector<juce::uint32> hsv;
        for (int h = 0; h <= 362; ++h)
            for (int sat = 0; sat < 256; ++sat)
                for (int v = 0; v < 256; ++v)
                    hsv.push_back (HsvInt::make (h, sat, v));
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                std::vector<juce::uint32> pixels (hsv.size(), 0x5au);
                for (size_t start = 0; start < hsv.size(); start += 1021)
                    hsvToRgbRow (hsv.data() + start, pixels.data() + start,
                                 (int) std::min<size_t> (1021, hsv.size() - start));
                return pixels;
            });
    }
    // Every colour, in rows of 4101 (whole groups and tails of every kind).
    const auto colours = everyColour();
    SxImageRgbaBytes picture (4101, 4092);
    for (size_t i = 0; i < (size_t) picture.width * (size_t) picture.height; ++i)
        picture.pixels[i] = colours[i % colours.size()];
    {
        SCOPED_TRACE ("toLabBytes, every colour");
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                SxImageRgbaBytes out (picture.width, picture.height);
                picture.toLabBytes (out);
                return std::vector<juce::uint32> (out.pixels, out.pixels + (size_t) out.width * (size_t) out.height);
            });
    }
    {
        SCOPED_TRACE ("toLabFloat, every colour");
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                SxImageRgbaFloat out (picture.width, picture.height);
                picture.toLabFloat (out);
                std::vector<SxImageRgbaFloat::Pixel> floats;
                floats.reserve ((size_t) out.width * (size_t) out.height);
                for (int y = 0; y < out.height; ++y)
                    floats.insert (floats.end(), out.getLinePointer (y), out.getLinePointer (y) + out.width);
                return floats;
            });
    }
    {
        SCOPED_TRACE ("labFloatToRgba, every colour's L*a*b*, a random cover and the byte steps");
        std::vector<SxImageRgbaFloat::Pixel> cases;
        {
            SxImageRgbaFloat lab (picture.width, picture.height);
            picture.toLabFloat (lab);
            cases.assign (lab.pixels, lab.pixels + (size_t) lab.width * (size_t) lab.height);
        }
        std::mt19937 random (29);
        std::uniform_real_distribution<float> lightness (-10.0f, 110.0f), chroma (-150.0f, 150.0f),
            alpha (-2.0f, 258.0f);
        for (int i = 0; i < 1000000; ++i)
            cases.push_back ({ { alpha (random), lightness (random), chroma (random), chroma (random) } });
        // A few floats either side of where the red byte rises, grey and off the grey axis.
        for (const auto& [a, b] : { std::pair<float, float> { 0.0f, 0.0f }, { 31.0f, -17.5f } })
            for (int k = 1; k <= 255; ++k)
            {
                const auto red = [a = a, b = b] (float l) {
                    return (int) ((rgbaOfLabReference ({ { 0.0f, l, a, b } }) >> 8) & 255u);
                };
                float lo = 0.0f, hi = 100.0f;
                if (red (lo) >= k || red (hi) < k)
                    continue;
                for (float mid = lo + (hi - lo) / 2.0f; mid > lo && mid < hi; mid = lo + (hi - lo) / 2.0f)
                    (red (mid) >= k ? hi : lo) = mid;
                float l = hi;
                for (int i = 0; i < 8; ++i)
                    l = std::nextafter (l, 0.0f);
                for (int i = 0; i < 16; ++i, l = std::nextafter (l, 100.0f))
                    cases.push_back ({ { 255.0f, l, a, b } });
            }
        for (const float v : { 1.0e6f, -1.0e7f, INFINITY, NAN })
            for (int k = 0; k < 4; ++k)
            {
                SxImageRgbaFloat::Pixel p { { 90.0f, 40.0f, 5.0f, -20.0f } };
                p.v[k] = v;
                cases.push_back (p);
            }
        // Rows of 4093: groups of sixteen, of eight, of four and single pixels all run.
        SxImageRgbaFloat lab (4093, (int) ((cases.size() + 4092) / 4093));
        for (size_t i = 0; i < (size_t) lab.width * (size_t) lab.height; ++i)
            lab.pixels[i] = cases[i % cases.size()];
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                SxImageRgbaBytes out (lab.width, lab.height);
                labFloatToRgba (out, lab);
                return std::vector<juce::uint32> (out.pixels, out.pixels + (size_t) out.width * (size_t) out.height);
            });
    }
    // A field of offsets near and far, some leaving the picture and a few not numbers.
    std::mt19937 rng (11);
    SxImageRgbaBytes photo (1031, 517);
    for (size_t i = 0; i < (size_t) photo.width * (size_t) photo.height; ++i)
        photo.pixels[i] = (juce::uint32) rng();
    DisplacementField field (photo.width, photo.height);
    std::uniform_real_distribution<float> offset (-40.0f, 40.0f);
    for (SxPoint& p : field.points)
    {
        p.x = offset (rng);
        p.y = rng() % 97 == 0 ? std::numeric_limits<float>::quiet_NaN() : offset (rng);
    }
    {
        SCOPED_TRACE ("applyDisplacement");
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                SxImageRgbaBytes out (photo.width, photo.height);
                EXPECT_TRUE (out.applyDisplacement (photo, field, 0.8f, nullptr));
                return std::vector<juce::uint32> (out.pixels, out.pixels + (size_t) out.width * (size_t) out.height);
            });
    }
    {
        SCOPED_TRACE ("adaptiveThresholdAlpha");
        SxImageAlphaByte grey (photo.width, photo.height);
        for (size_t i = 0; i < (size_t) grey.width * (size_t) grey.height; ++i)
            grey.pixels[i] = (juce::uint8) ((photo.pixels[i] >> 8) % 200 + (i / 1031) % 56);
        expectTheSameWithAndWithoutAvx512 (
            [&]
            {
                SxImageAlphaByte out (grey.width, grey.height);
                adaptiveThresholdAlpha (grey, out, 10.0f, 0.3f);
                return std::vector<juce::uint8> (out.pixels, out.pixels + (size_t) out.width * (size_t) out.height);
            });
    }
}
