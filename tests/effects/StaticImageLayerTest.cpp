/*
 * Checks what a StaticImageLayer hands out when it is asked to render: the caller's own image
 * pointer, the requested area fitted to that image, and a coverage mask of the image's size. The
 * test keeps ownership of each image, while the layer creates its mask during getOutput and lends
 * it through the context. Several tests dirty the mask between renders to see which calls clear
 * it.
 */
#include "LayerFakes.h"
#include <gtest/gtest.h>

using namespace layerfakes;

TEST (StaticImageLayer, HandsOutItsImageWithACoverageMaskAndAClippedArea)
{
    auto image = patternImage (7, 5);
    StaticImageLayer layer;
    layer.image = image.get();

    RenderContext context;
    // The box holds left, top, right and bottom, with the last pixel included. In a 7 by 5 image,
    // left -3 rises to 0 and right 100 drops to 6, while rows 2 to 3 are already inside.
    context.area = FloatBox (-3.0f, 2.0f, 100.0f, 3.0f);
    EXPECT_EQ (layer.getOutput (&context), image.get());
    EXPECT_FALSE (layer.isDirty());
    EXPECT_EQ (context.area, FloatBox (0.0f, 2.0f, 6.0f, 3.0f));
    ASSERT_NE (context.areaMask, nullptr);
    EXPECT_EQ (context.areaMask, layer.coverageMask);
    EXPECT_EQ (context.areaMask->width, 7);
    EXPECT_EQ (context.areaMask->height, 5);
    EXPECT_EQ (layer.outputImage, nullptr); // the image stays the application's

    // An empty area becomes the whole image.
    RenderContext whole;
    layer.getOutput (&whole);
    EXPECT_EQ (whole.area, FloatBox (0.0f, 0.0f, 6.0f, 4.0f));
}

TEST (StaticImageLayer, TheMaskFollowsTheImageSize)
{
    auto small = patternImage (3, 2);
    auto large = patternImage (8, 6);
    StaticImageLayer layer;
    layer.image = small.get();
    RenderContext context;
    layer.getOutput (&context);
    auto* firstMask = layer.coverageMask;
    ASSERT_NE (firstMask, nullptr);
    for (int i = 0; i < 6; ++i)
        firstMask->pixels[i] = 9;

    // Same size: the same mask, with the rendered area cleared.
    RenderContext again;
    // These corners cover columns 0 to 2 and rows 0 to 1, so all six pixels, including index 5 at
    // (2, 1), must lose the 9.
    again.area = FloatBox (0.0f, 0.0f, 2.0f, 1.0f);
    layer.getOutput (&again);
    EXPECT_EQ (layer.coverageMask, firstMask);
    EXPECT_EQ (firstMask->pixels[5], 0);

    // From here the checks read layer.coverageMask again, because firstMask was taken for the 3 by
    // 2 image.
    layer.image = large.get();
    RenderContext bigger;
    layer.getOutput (&bigger);
    EXPECT_EQ (layer.coverageMask->width, 8);
    EXPECT_EQ (layer.coverageMask->height, 6);

    std::unique_ptr<Layer> fresh (layer.createInstance());
    auto* freshBase = dynamic_cast<StaticImageLayer*> (fresh.get());
    ASSERT_NE (freshBase, nullptr);
    EXPECT_EQ (freshBase->image, nullptr);
    EXPECT_EQ (freshBase->coverageMask, nullptr);
    // The type name does not tell this class apart, which is why the cast above is needed.
    EXPECT_EQ (fresh->getTypeName(), "Layer");
}

TEST (StaticImageLayer, NoImageGivesNoOutput)
{
    StaticImageLayer layer;
    RenderContext context;
    EXPECT_EQ (layer.getOutput (&context), nullptr);
    EXPECT_EQ (context.areaMask, nullptr);
}

TEST (StaticImageLayer, AnEmptyAreaLeavesTheMaskAsItIs)
{
    auto image = patternImage (4, 3);
    StaticImageLayer layer;
    layer.image = image.get();
    RenderContext first;
    first.area = FloatBox (0.0f, 0.0f, 3.0f, 2.0f);
    layer.getOutput (&first);
    ASSERT_NE (layer.coverageMask, nullptr);
    layer.coverageMask->pixels[5] = 7; // something a layer above marked

    // The area is widened to the whole image, yet that does not count as a request to clear, so
    // the 7 must survive.
    RenderContext empty; // the empty box
    EXPECT_EQ (layer.getOutput (&empty), image.get());
    EXPECT_EQ (layer.coverageMask->pixels[5], 7);
    EXPECT_EQ (empty.areaMask, layer.coverageMask);

    RenderContext area;
    area.area = FloatBox (1.0f, 1.0f, 2.0f, 1.0f); // pixel 5 is (1, 1)
    layer.getOutput (&area);
    EXPECT_EQ (layer.coverageMask->pixels[5], 0);
}

// A new mask starts clear, and every later render clears what the layers above marked in its area.
TEST (StaticImageLayer, ANewMaskIsClearAndLaterRendersClearTheirArea)
{
    auto image = patternImage (5, 4);
    StaticImageLayer layer;
    layer.image = image.get();
    RenderContext whole;
    whole.area = FloatBox (0.0f, 0.0f, 4.0f, 3.0f);
    layer.getOutput (&whole);
    ASSERT_NE (layer.coverageMask, nullptr);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (layer.coverageMask->pixels[i], 0) << i;

    // Two rounds show that clearing happens on repeated renders, not just on the first one after
    // the mask is made.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 20; ++i)
            layer.coverageMask->pixels[i] = 3;
        RenderContext again;
        again.area = FloatBox (0.0f, 0.0f, 4.0f, 3.0f);
        layer.getOutput (&again);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (layer.coverageMask->pixels[i], 0) << round << " " << i;
    }

    // A new size makes a new, clear mask.
    auto larger = patternImage (6, 5);
    layer.image = larger.get();
    RenderContext largerArea;
    largerArea.area = FloatBox (0.0f, 0.0f, 5.0f, 4.0f);
    layer.getOutput (&largerArea);
    ASSERT_EQ (layer.coverageMask->width, 6);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (layer.coverageMask->pixels[i], 0) << i;
}
