// The looks' texture steps run a row at a time; these compare them with the whole-image
// operations one after the other (full-size stretched masks and paper), on random pictures with
// partly transparent pixels and textures of other sizes than the picture.
#include "effects/Grunge.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::unique_ptr<SxImageAlphaByte> randomMask (std::mt19937& random, int w, int h)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    for (int i = 0; i < w * h; ++i)
        m->pixels[i] = (juce::uint8) random();
    return m;
}

std::unique_ptr<SxImageRgbaBytes> randomPicture (std::mt19937& random, int w, int h)
{
    auto im = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int i = 0; i < w * h; ++i)
    {
        juce::uint32 p = random();
        im->pixels[i] = i % 3 == 0 ? p : (p | 0xffu); // every third pixel partly transparent
    }
    return im;
}

// The steps as the whole-image operations.
void referenceSteps (SxImageRgbaBytes& output, const Grunge::TextureSteps& steps)
{
    const int w = output.width, h = output.height;
    auto stretch = [&] (const SxImageAlphaByte& from, SxImageAlphaByte& into)
    {
        FloatBox s (0.0f, 0.0f, (float) from.width, (float) from.height), d (0.0f, 0.0f, (float) w, (float) h);
        into.resampleFrom (from, s, d, 1);
    };
    {
        SxImageAlphaByte t (w, h);
        for (int k = 0; k < 2; ++k)
        {
            if (steps.grains[k] == nullptr)
                continue;
            stretch (*steps.grains[k], t);
            if (steps.softLightGrains)
                output.softLightColourThroughMask (output, t, steps.grainColours[k]);
            else
                output.fillColourThroughMask (steps.grainColours[k], t, nullptr);
        }
    }
    if (steps.paper != nullptr)
    {
        SxImageRgbaBytes paper (w, h);
        paper.resampleFrom (*steps.paper, steps.paper->getBounds(), paper.getBounds(), 1);
        paper.tintByLuminance (steps.paperTint, steps.paperTintAmount, nullptr);
        paper.fadeAlpha (steps.paperFade, nullptr);
        output.overlayBlend (paper, output, nullptr);
    }
    if (steps.edge != nullptr)
    {
        SxImageAlphaByte e (w, h);
        stretch (*steps.edge, e);
        const float b = steps.edgeStrength;
        for (int i = 0; i < w * h; ++i)
        {
            const int alpha = (int) (juce::int64) (double) ((float) e.pixels[i] * b + (1.0f - b) * 255.0f) & 0xff;
            juce::uint32 p = steps.edgeColour;
            blendColourOver (p, (output.pixels[i] & ~0xffu) | (juce::uint32) alpha);
            output.pixels[i] = p;
        }
    }
    if (steps.alphaSource != nullptr)
        output.multiplyAlphaByImageAlpha (*steps.alphaSource, nullptr);
}
} // namespace

TEST (GrungeTextureSteps, RowsEqualTheWholeImageOperations)
{
    struct Case
    {
        int w, h;
        bool softLight, grain1, grain2, paper, edge;
        int textureW, textureH;
        int alphaW = 0, alphaH = 0; // the image whose alpha the output takes last (0: none)
    };
    const Case cases[] = {
        { 37, 19, true, true, true, true, true, 53, 29, 37, 19 },   // Distressed / Gritty, textures larger
        { 37, 19, false, true, true, false, true, 20, 11, 37, 19 }, // Classic, textures smaller
        { 41, 23, true, false, true, true, false, 41, 23 },         // first grain missing; textures the picture's size
        { 1, 1, true, true, true, true, true, 7, 5, 1, 1 },
        { 9, 40, false, true, false, false, false, 1, 1, 5, 50 },    // one-pixel grain; alpha image narrower, taller
        { 17, 3, true, false, false, true, true, 2, 9, 20, 2 },      // alpha image wider, lower
        { 12, 12, false, false, false, false, true, 5, 30, 12, 12 }, // the edge alone (Worn)
        { 8, 5, false, false, false, false, false, 5, 5, 8, 5 },     // only the alpha
    };
    std::mt19937 random (11);
    for (const auto& c : cases)
    {
        auto picture = randomPicture (random, c.w, c.h);
        auto grain1 = randomMask (random, c.textureW, c.textureH);
        auto grain2 = randomMask (random, c.textureH + 3, c.textureW + 1);
        auto paper = randomPicture (random, c.textureW + 2, c.textureH);
        auto edge = randomMask (random, c.textureW, c.textureH + 5);

        Grunge::TextureSteps steps;
        steps.softLightGrains = c.softLight;
        steps.grains[0] = c.grain1 ? grain1.get() : nullptr;
        steps.grains[1] = c.grain2 ? grain2.get() : nullptr;
        steps.grainColours[0] = 0x4a8c20bfu;
        steps.grainColours[1] = 0x10e0703fu;
        steps.paper = c.paper ? paper.get() : nullptr;
        steps.paperTint = 0x6040a0ffu;
        steps.paperTintAmount = 0.4f;
        steps.paperFade = 0.7f;
        steps.edge = c.edge ? edge.get() : nullptr;
        steps.edgeColour = 0x203040ffu;
        steps.edgeStrength = 0.85f;
        std::unique_ptr<SxImageRgbaBytes> alpha;
        if (c.alphaW > 0)
        {
            alpha = randomPicture (random, c.alphaW, c.alphaH);
            steps.alphaSource = alpha.get();
        }

        std::unique_ptr<SxImageRgbaBytes> rows (picture->clone()), whole (picture->clone());
        Grunge::applyTextureSteps (*rows, steps);
        referenceSteps (*whole, steps);
        for (int i = 0; i < c.w * c.h; ++i)
            ASSERT_EQ (rows->pixels[i], whole->pixels[i]) << c.w << "x" << c.h << " pixel " << i;
    }
}

TEST (GrungeTextureSteps, EmptyTexturesLeaveWhatTheFreshImagesHeld)
{
    // An empty texture stretches to nothing: the grain after it still works through the zeroed
    // mask or the first grain's mask, the paper and edge steps work on zeroed images.
    std::mt19937 random (12);
    SxImageAlphaByte emptyMask;
    SxImageRgbaBytes emptyPaper;
    auto grain = randomMask (random, 13, 8);
    for (bool softLight : { true, false })
        for (int order = 0; order < 3; ++order)
        {
            auto picture = randomPicture (random, 23, 9);
            Grunge::TextureSteps steps;
            steps.softLightGrains = softLight;
            steps.grains[0] = order == 0 ? &emptyMask : grain.get();
            steps.grains[1] = order == 1 ? &emptyMask : (order == 2 ? nullptr : grain.get());
            steps.grainColours[0] = 0x4a8c20bfu;
            steps.grainColours[1] = 0x10e0703fu;
            steps.paper = &emptyPaper;
            steps.paperTint = 0x6040a0ffu;
            steps.paperTintAmount = 0.4f;
            steps.paperFade = 0.2f;
            steps.edge = order == 0 ? nullptr : &emptyMask; // no edge step to clear the shared mask row
            steps.edgeColour = 0x203040ffu;
            steps.edgeStrength = 0.6f;
            std::unique_ptr<SxImageRgbaBytes> rows (picture->clone()), whole (picture->clone());
            Grunge::applyTextureSteps (*rows, steps);
            referenceSteps (*whole, steps);
            for (int i = 0; i < 23 * 9; ++i)
                ASSERT_EQ (rows->pixels[i], whole->pixels[i]) << softLight << " " << order << " pixel " << i;
        }
}
