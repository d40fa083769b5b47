// The masked composites at the edges of their lay-in: mask 0, a transparent blend, amount 0,
// operands of other sizes, and a destination smaller than the base.
#include "fxlib/FxMaskedComposites.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Composite = std::function<void (SxImageRgbaBytes& destination, const SxImageRgbaBytes& base,
                                      const SxImageRgbaBytes& blend, const SxImageAlphaByte& mask)>;

struct NamedComposite
{
    std::string name;
    Composite run;
};

// The five forms that lay their mode in through the mask and the blend's alpha.
std::vector<NamedComposite> layInForms()
{
    return {
        { "dodge-burn", [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeBurnMasked (d, b, l, m); } },
        { "dodge-burn grey", [] (auto& d, auto& b, auto& l, auto& m) { d.blendDodgeBurnGreyMasked (b, l, m, 1.0f); } },
        { "dodge-burn lightness",
          [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeBurnLightnessMasked (d, b, l, m); } },
        { "burn grey", [] (auto& d, auto& b, auto& l, auto& m) { blendBurnGreyMasked (d, b, l, m); } },
        { "dodge grey", [] (auto& d, auto& b, auto& l, auto& m) { blendDodgeGreyMasked (d, b, l, m); } },
    };
}

// Every form, including those with an amount or a box.
std::vector<NamedComposite> allForms()
{
    auto forms = layInForms();
    forms.push_back (
        { "overlay grey", [] (auto& d, auto& b, auto& l, auto& m) { blendOverlayGreyMasked (d, b, l, m, nullptr); } });
    forms.push_back (
        { "multiply", [] (auto& d, auto& b, auto& l, auto& m) { blendMultiplyMasked (d, b, l, m, 0.7f, nullptr); } });
    forms.push_back ({ "multiply squared", [] (auto& d, auto& b, auto& l, auto& m)
                       { d.blendMultiplySquaredMasked (b, l, m, 0.7f, nullptr); } });
    forms.push_back (
        { "contrast light", [] (auto& d, auto& b, auto& l, const auto&) { blendContrastLight (d, b, l, 0.4f); } });
    return forms;
}

SxImageRgbaBytes onePixel (juce::uint32 w)
{
    SxImageRgbaBytes image (1, 1);
    image.pixels[0] = w;
    return image;
}

SxImageAlphaByte oneByte (int v)
{
    SxImageAlphaByte mask (1, 1);
    mask.pixels[0] = (juce::uint8) v;
    return mask;
}

const juce::uint32 basePixel = sxpixel::makeWord (255, 30, 140, 220);
const juce::uint32 halfBase = sxpixel::makeWord (128, 30, 140, 220);
const juce::uint32 blendPixel = sxpixel::makeWord (255, 200, 90, 10);
const juce::uint32 destPixel = sxpixel::makeWord (180, 70, 10, 250);
} // namespace

TEST (MaskedComposites, MaskZeroGivesTheBasePixel)
{
    for (const auto& form : layInForms())
        for (const juce::uint32 base : { basePixel, halfBase })
        {
            auto d = onePixel (destPixel);
            form.run (d, onePixel (base), onePixel (blendPixel), oneByte (0));
            EXPECT_EQ (d.pixels[0], base) << form.name;
        }
    auto d = onePixel (destPixel);
    blendOverlayGreyMasked (d, onePixel (basePixel), onePixel (blendPixel), oneByte (0), nullptr);
    EXPECT_EQ (d.pixels[0], basePixel);
}

TEST (MaskedComposites, ATransparentBlendLaysInTheOldDestination)
{
    const juce::uint32 clearBlend = sxpixel::makeWord (0, 200, 90, 10);
    for (const auto& form : layInForms())
        for (const int mask : { 255, 100 })
        {
            auto d = onePixel (destPixel);
            form.run (d, onePixel (halfBase), onePixel (clearBlend), oneByte (mask));
            juce::uint32 layer = (destPixel & 0xffffff00u) | (juce::uint32) ((float) mask / 255.0f * 180.0f);
            juce::uint32 expected = halfBase;
            blendColourOver (expected, layer);
            EXPECT_EQ (d.pixels[0], expected) << form.name << " mask " << mask;
        }
}

TEST (MaskedComposites, OverlayAtFullMaskAndMultiplyAtAmountZero)
{
    // Blend grey f = trunc(0.7 * 90 + 0.15 * 200 + 0.15 * 10) = 94; base channels 30, 140, 220:
    // 30 -> (30 * 94) >> 7 = 22; 140 -> 255 - 115 * 161 / 128 = 111; 220 -> 255 - 35 * 161 / 128 = 211.
    auto d = onePixel (destPixel);
    blendOverlayGreyMasked (d, onePixel (basePixel), onePixel (blendPixel), oneByte (255), nullptr);
    EXPECT_EQ (d.pixels[0], sxpixel::makeWord (255, 22, 111, 211));

    auto kept = onePixel (destPixel);
    blendMultiplyMasked (kept, onePixel (basePixel), onePixel (blendPixel), oneByte (255), 0.0f, nullptr);
    EXPECT_EQ (kept.pixels[0], destPixel);
    kept.blendMultiplySquaredMasked (onePixel (basePixel), onePixel (blendPixel), oneByte (255), 0.0f, nullptr);
    EXPECT_EQ (kept.pixels[0], destPixel);

    // At full strength the destination moves toward the mode by 255 * 255 / 65535 (a little short of
    // 1): mode (200 * 30) >> 8 = 23, (90 * 140) >> 8 = 49, (10 * 220) >> 8 = 8, squared 2, 9, 0,
    // alpha the base's; destination (180, 70, 10, 250).
    auto full = onePixel (destPixel);
    blendMultiplyMasked (full, onePixel (basePixel), onePixel (blendPixel), oneByte (255), 1.0f, nullptr);
    EXPECT_EQ (full.pixels[0], sxpixel::makeWord (254, 23, 48, 9));
    auto squared = onePixel (destPixel);
    squared.blendMultiplySquaredMasked (onePixel (basePixel), onePixel (blendPixel), oneByte (255), 1.0f, nullptr);
    EXPECT_EQ (squared.pixels[0], sxpixel::makeWord (254, 2, 9, 1));
}

TEST (MaskedComposites, ContrastLightBelowTheMiddle)
{
    // A black blend (t = 0): first = 2a - 255, second = 2 first - 255, both clamped; alpha the blend's.
    // a = 200: 145 and 35, mixed at 0.5 -> 90. a = 100: 0 and 0.
    auto d = onePixel (0);
    blendContrastLight (d, onePixel (sxpixel::makeWord (255, 200, 100, 255)),
                        onePixel (sxpixel::makeWord (99, 0, 0, 0)), 0.5f);
    EXPECT_EQ (d.pixels[0], sxpixel::makeWord (99, 90, 0, 255));
}

TEST (MaskedComposites, SmallerOperandsReadAsClearAndASmallerDestinationIsNeverWrittenOutside)
{
    SxImageRgbaBytes base (12, 8);
    base.fill (basePixel);
    // A blend and mask smaller than the base: beyond them the blend is clear and the mask 0.
    SxImageRgbaBytes blend (6, 8);
    blend.fill (blendPixel);
    SxImageAlphaByte mask (6, 8);
    std::fill (mask.pixels, mask.pixels + 48, (juce::uint8) 255);
    for (const auto& form : allForms())
    {
        std::vector<juce::uint32> buffer (8 * 5 + 64, 0xdeadbeefu);
        SxImageRgbaBytes small (8, 5, buffer.data());
        std::fill (buffer.begin(), buffer.begin() + 40, destPixel);
        form.run (small, base, blend, mask);
        for (size_t i = 40; i < buffer.size(); ++i)
            ASSERT_EQ (buffer[i], 0xdeadbeefu) << form.name << " wrote past the destination at " << i;
        if (form.name != "contrast light")
        {
            EXPECT_NE (small.getPixel (2, 2), destPixel) << form.name;
        }
    }
    // Beyond the blend and the mask the lay-in forms give the base pixel (mask 0).
    for (const auto& form : layInForms())
    {
        SxImageRgbaBytes d (12, 8);
        d.fill (destPixel);
        form.run (d, base, blend, mask);
        EXPECT_EQ (d.getPixel (9, 3), basePixel) << form.name;
    }
}
