// Anisotropic smoothing on CImg: the working sizes, the scale of a field (a flat picture's tensors
// are the identity times max(w, h) / 1024), which size each field function returns, one pass for
// 0 or 1 iterations, the settings that do nothing, and alpha kept.
#include "fxlib/cimg/AnisotropicSmooth.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <CImg.h>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>

namespace
{
SxImageAlphaByte anisoPattern (int w, int h)
{
    SxImageAlphaByte m (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.getLinePointer (y)[x] = (juce::uint8) (((x / 7 + y / 5) % 2) * 160 + (x * y) % 50);
    return m;
}

bool anisoSame (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}
} // namespace

TEST (AnisotropicSmooth, WorkingSizes)
{
    struct Case
    {
        int w, h, sw, sh;
    };
    // The picture fitted into 1000 x 1000, inclusive sizes; smaller pictures are enlarged.
    for (const Case& c : { Case { 2000, 1000, 1001, 501 }, Case { 1000, 2000, 501, 1001 },
                           Case { 500, 500, 1001, 1001 }, Case { 4000, 3000, 1001, 751 } })
        EXPECT_EQ (anisotropicinternal::workingSize (c.w, c.h), juce::Point<int> (c.sw, c.sh)) << c.w << " x " << c.h;
}

TEST (AnisotropicSmooth, FieldsAreScaledAndSizedAsAsked)
{
    SxImageAlphaByte flat (2000, 1000);
    std::memset (flat.pixels, 90, 2000 * 1000);
    const float s = 2000.0f / 1024.0f;
    struct Case
    {
        bool restore, full;
        int w, h;
    };
    // fullSize wins over restoreSize; neither gives the working size.
    for (const Case& c : { Case { false, false, 1001, 501 }, Case { true, false, 2000, 1000 },
                           Case { true, true, 2000, 1000 }, Case { false, true, 2000, 1000 } })
    {
        const auto field = diffusionTensorsAlpha (flat, 0.5f, 0.3f, c.restore, c.full);
        ASSERT_EQ (field.width(), c.w) << c.restore << c.full;
        ASSERT_EQ (field.height(), c.h) << c.restore << c.full;
        ASSERT_EQ (field.spectrum(), 3);
        // A flat picture's tensor is the identity, multiplied by the scale.
        for (const auto& [x, y] : { std::pair<int, int> { 0, 0 }, { c.w / 2, c.h / 3 }, { c.w - 1, c.h - 1 } })
        {
            EXPECT_NEAR (field (x, y, 0, 0), s, 1e-4) << x << "," << y;
            EXPECT_NEAR (field (x, y, 0, 1), 0.0f, 1e-4);
            EXPECT_NEAR (field (x, y, 0, 2), s, 1e-4);
        }
    }
    SxImageRgbaBytes picture (300, 150);
    picture.fill (sxpixel::makeWord (255, 10, 20, 30));
    const auto colourField = diffusionTensorsRgba (picture, 0.0f, 0.5f, false, false);
    EXPECT_EQ (colourField.width(), 1001);
    EXPECT_EQ (colourField.height(), 501);
    EXPECT_NEAR (colourField (500, 250, 0, 0), 300.0f / 1024.0f, 1e-4);
}

TEST (AnisotropicSmooth, ZeroOrOneIterationRunsOnePass)
{
    // Wider than 1024, so that the field's scale (the longer side / 1024) is about 1: a small picture
    // gets a field too weak to change a byte.
    const auto pattern = anisoPattern (1100, 120);
    const std::pair<const char*, std::function<void (SxImageAlphaByte&, int)>> variants[] = {
        { "smooth", [] (SxImageAlphaByte& m, int n) { m.anisotropicSmooth (0.5f, 0.3f, n); } },
        { "sketch smooth", [] (SxImageAlphaByte& m, int n) { m.anisotropicSketchSmooth (0.5f, 1.0f, false, 2, n); } },
    };
    for (const auto& [name, run] : variants)
    {
        SxImageAlphaByte none (pattern), one (pattern), two (pattern);
        run (none, 0);
        run (one, 1);
        run (two, 2);
        EXPECT_TRUE (anisoSame (none, one)) << name;
        EXPECT_FALSE (anisoSame (one, two)) << name;
        EXPECT_FALSE (anisoSame (one, pattern)) << name;
    }

    SxImageRgbaBytes picture (1100, 120);
    for (int i = 0; i < 1100 * 120; ++i)
        picture.pixels[i] = sxpixel::makeWord (i % 256, pattern.pixels[i], 255 - pattern.pixels[i], 40);
    SxImageRgbaBytes none (picture), one (picture), two (picture);
    none.anisotropicSmooth (0.5f, 0.3f, 0);
    one.anisotropicSmooth (0.5f, 0.3f, 1);
    two.anisotropicSmooth (0.5f, 0.3f, 2);
    EXPECT_TRUE (none.hasSamePixels (one));
    EXPECT_FALSE (one.hasSamePixels (two));
    EXPECT_FALSE (one.hasSamePixels (picture));
    for (int i = 0; i < 1100 * 120; ++i)
        ASSERT_EQ (sxpixel::alphaOf (two.pixels[i]), i % 256) << i;
}

TEST (AnisotropicSmooth, SettingsWithoutEffect)
{
    const auto pattern = anisoPattern (80, 60);
    // Any quality other than 1 and 2 is quality 0.
    SxImageAlphaByte q0 (pattern), q5 (pattern), q2 (pattern);
    q0.anisotropicSketchSmooth (0.2f, 1.0f, true, 0, 1);
    q5.anisotropicSketchSmooth (0.2f, 1.0f, true, 5, 1);
    q2.anisotropicSketchSmooth (0.2f, 1.0f, true, 2, 1);
    EXPECT_TRUE (anisoSame (q0, q5));
    EXPECT_FALSE (anisoSame (q0, q2));

    // The second argument of the sharpened form does nothing.
    SxImageAlphaByte a (pattern), b (pattern);
    a.sharpenedAnisotropicSmooth (0.5f, 0.0f, true);
    b.sharpenedAnisotropicSmooth (0.5f, 7.0f, true);
    EXPECT_TRUE (anisoSame (a, b));
    EXPECT_FALSE (anisoSame (a, pattern));
}

TEST (AnisotropicSmooth, TinyAndEmptyPicturesThrowNothing)
{
    for (const auto& [w, h] : { std::pair<int, int> { 1, 1 }, { 2, 1 }, { 0, 0 } })
    {
        SxImageAlphaByte mask (w, h);
        EXPECT_NO_THROW (mask.anisotropicSmooth (0.5f, 0.3f, 2));
        EXPECT_NO_THROW (mask.anisotropicSketchSmooth (0.5f, 1.0f, true, 1, 2));
        EXPECT_NO_THROW (mask.sharpenedAnisotropicSmooth (0.5f, 0.0f, true));
        SxImageRgbaBytes picture (w, h);
        EXPECT_NO_THROW (picture.anisotropicSmooth (0.5f, 0.3f, 1));
    }
}
