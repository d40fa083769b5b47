/*
 * Builds small layer stacks from the fakes, renders or edits them, and checks the result through
 * image pointers, pixels and the counters the fake layers keep. Pointer comparisons show who owns
 * an image: a plain render returns one that still belongs to a layer or to the test, while a
 * render asked for a copy returns one the caller must delete. The dirty tests render once first,
 * which leaves the layers clean, so that a mark found later comes from the call under test.
 * Positions in the stack count the base layer as 0, so the first effect sits at 1.
 */
#include "LayerFakes.h"
#include <gtest/gtest.h>

using namespace layerfakes;

namespace
{
// Right and bottom are the last column and row, not the width and height: the default 6 by 4 image
// gives 0, 0, 5, 3.
FloatBox wholeBox (const SxImageRgbaBytes& image)
{
    return { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };
}
} // namespace

TEST (LayerManagerRender, EmptyStackAndBaseWithoutImageRenderNothing)
{
    LayerManager empty;
    EXPECT_EQ (empty.renderLayers (nullptr, false, true), nullptr);

    TestStack s (1);
    // Only the layer's pointer is cleared; the picture still belongs to the TestStack. The effect
    // above must not run, because its render reads the input without a null check.
    s.base->image = nullptr;
    EXPECT_EQ (s.stack.renderLayers (nullptr, false, false), nullptr);
    EXPECT_EQ (s.stack.renderLayers (nullptr, false, true), nullptr);
    EXPECT_EQ (s.effectLayers[0]->renders, 0);
}

TEST (LayerManagerRender, BaseOnlyReturnsTheBaseImageOrACopyOwnedByTheCaller)
{
    TestStack s (0);
    // Without a copy the caller gets the base's own image and must not delete it.
    EXPECT_EQ (s.stack.renderLayers (nullptr, false, false), s.image.get());

    // The unique_ptr deletes what it receives, so the result has to be a separate image; the
    // TestStack deletes its own picture as well.
    std::unique_ptr<SxImageRgbaBytes> copy (s.stack.renderLayers (nullptr, false, true));
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy.get(), s.image.get());
    EXPECT_TRUE (copy->hasSamePixels (*s.image));
    EXPECT_EQ (s.base->image, s.image.get()); // the base keeps its own
}

TEST (LayerManagerRender, LayersRenderBottomUpFromTheLastShownOutput)
{
    TestStack s (3); // amounts 1, 2, 3
    s.effectLayers[1]->setVisible (false);

    auto* result = s.stack.renderLayers (nullptr, true, false);
    ASSERT_NE (result, nullptr);

    // The hidden middle layer is skipped: the top renders from layer 1's output.
    EXPECT_EQ (s.effectLayers[1]->renders, 0);
    // Comparing pointers proves that the top layer read the first effect's cache itself, not an
    // equal picture from elsewhere.
    EXPECT_EQ (s.effectLayers[2]->seenInput, s.effectLayers[0]->outputImage);
    EXPECT_EQ (result, s.effectLayers[2]->outputImage);
    // Amounts 1 and 3 add up to 4; the hidden layer's 2 is left out. The mask wraps the sum as the
    // fake layer does.
    for (int y = 0; y < s.image->height; ++y)
        for (int x = 0; x < s.image->width; ++x)
            EXPECT_EQ (redOf (result->getPixel (x, y)), (redOf (s.image->getPixel (x, y)) + 4) & 0xff);

    // Scale from the owner, the flag passed through, the area filled in from the base image.
    EXPECT_FLOAT_EQ (s.effectLayers[0]->seenScale, 0.5f);
    EXPECT_TRUE (s.effectLayers[0]->seenFlag);
    // No area was passed, so the context holds the whole image, 0, 0, 5, 3 here.
    EXPECT_EQ (s.effectLayers[2]->renderContext.area, wholeBox (*s.image));
    EXPECT_EQ (s.effectLayers[2]->renderContext.baseImage, s.image.get());
    EXPECT_NE (s.effectLayers[2]->renderContext.areaMask, nullptr);
}

TEST (LayerManagerRender, HiddenOnlyEffectGivesTheBaseOutput)
{
    TestStack s (1);
    s.effectLayers[0]->setVisible (false);
    EXPECT_EQ (s.stack.renderLayers (nullptr, false, false), s.image.get());
    EXPECT_EQ (s.effectLayers[0]->renders, 0);
}

TEST (LayerManagerRender, CleanLayersAnswerFromTheirCacheUntilMarkedDirty)
{
    TestStack s (3);
    // New layers have no cache yet, so this call renders all three; the second call must return
    // the same image with each count still at 1.
    auto* first = s.stack.renderLayers (nullptr, false, false);
    auto* second = s.stack.renderLayers (nullptr, false, false);
    EXPECT_EQ (first, second);
    for (auto* layer : s.effectLayers)
        EXPECT_EQ (layer->renders, 1);

    // A change to the middle layer re-renders it and the layers above that depend on it,
    // never the one below.
    s.effectLayers[1]->amount = 10;
    // Writing the amount marks nothing by itself. This call marks the layers and sends the owner a
    // request, which the fake only records, so nothing renders until renderLayers is called below.
    s.effectLayers[1]->invalidateAndRender (nullptr);
    ASSERT_EQ (s.owner.requests.size(), 1u);
    EXPECT_TRUE (s.owner.requests[0].showActivity);
    EXPECT_FALSE (s.owner.requests[0].hadArea);

    auto* third = s.stack.renderLayers (nullptr, false, false);
    EXPECT_EQ (s.effectLayers[0]->renders, 1);
    EXPECT_EQ (s.effectLayers[1]->renders, 2);
    EXPECT_EQ (s.effectLayers[2]->renders, 2);
    // The pattern's red is 0 at the corner, so the expected value is 1 + 10 + 3 = 14. A top layer
    // still answering from its old cache would give 6.
    EXPECT_EQ (redOf (third->getPixel (0, 0)), (redOf (s.image->getPixel (0, 0)) + 1 + 10 + 3) & 0xff);
}

TEST (LayerManagerRender, ACleanLayerRendersAgainForAnInputOfAnotherSize)
{
    TestStack s (1);
    s.stack.renderLayers (nullptr, false, false);
    auto larger = patternImage (9, 7);
    // The image is swapped without marking any layer dirty, so only the change from 6 by 4 to 9 by
    // 7 can make the effect render again.
    s.base->image = larger.get();
    auto* result = s.stack.renderLayers (nullptr, false, false);
    EXPECT_EQ (s.effectLayers[0]->renders, 2);
    EXPECT_EQ (result->width, 9);
    EXPECT_EQ (result->height, 7);
}

TEST (LayerManagerRender, CopyHandsTheTopCacheToTheCaller)
{
    TestStack s (1);
    auto* layer = s.effectLayers[0];
    std::unique_ptr<SxImageRgbaBytes> result (s.stack.renderLayers (nullptr, false, true));
    ASSERT_NE (result, nullptr);
    // The cache itself is handed over instead of being duplicated, so the layer has to let go of
    // it or the image would have two owners. The layer stays clean, which means a clean flag alone
    // doesn't prove that a cache exists.
    EXPECT_EQ (layer->outputImage, nullptr);
    EXPECT_FALSE (layer->isDirty());

    // Clean but without its cache: the next render renders again.
    std::unique_ptr<SxImageRgbaBytes> again (s.stack.renderLayers (nullptr, false, true));
    EXPECT_EQ (layer->renders, 2);
    EXPECT_TRUE (again->hasSamePixels (*result));
}

TEST (LayerManagerRender, CopyOfAResultTheTopLayerDoesNotOwnIsACopy)
{
    // A layer that hands its input on: the result is the layer below's cache, which must stay
    // with that layer.
    TestStack s (1);
    // The pass-through has an output buffer of its own but returns its input, so finding a buffer
    // in the top layer isn't enough to hand the result over; the result must be that very buffer.
    s.stack.appendLayer (new PassThroughLayer());
    auto* below = s.effectLayers[0];

    std::unique_ptr<SxImageRgbaBytes> result (s.stack.renderLayers (nullptr, false, true));
    ASSERT_NE (result, nullptr);
    ASSERT_NE (below->outputImage, nullptr);
    // If these were the same image, the unique_ptr would delete a cache that the lower layer still
    // points to.
    EXPECT_NE (result.get(), below->outputImage);
    EXPECT_TRUE (result->hasSamePixels (*below->outputImage));
}

TEST (LayerManagerRender, EconomyFreesConsumedCachesAboveTheFirstEffect)
{
    for (bool economy : { false, true })
    {
        SCOPED_TRACE (economy ? "economy on" : "economy off");
        TestStack s (3);
        s.stack.economy = economy;
        auto* result = s.stack.renderLayers (nullptr, false, false);
        EXPECT_EQ (result, s.effectLayers[2]->outputImage);
        // Each of the two lower caches has been read by the layer above it by now, so economy may
        // drop it. The top cache is the returned result and has to stay.
        EXPECT_EQ (s.effectLayers[0]->outputImage == nullptr, economy);
        EXPECT_EQ (s.effectLayers[1]->outputImage == nullptr, economy);
        EXPECT_NE (s.effectLayers[2]->outputImage, nullptr);
        EXPECT_EQ (s.base->image, s.image.get());

        // The freed layers render again next time even though they are clean.
        s.stack.renderLayers (nullptr, false, false);
        // With economy on, the first effect has lost its cache and renders a second time; with it
        // off, the cache answers and the count stays at 1.
        EXPECT_EQ (s.effectLayers[0]->renders, economy ? 2 : 1);
    }
}

TEST (LayerManagerRender, EconomyWithTwoLayersKeepsTheFirstEffectCache)
{
    TestStack s (1);
    s.stack.economy = true;
    s.stack.renderLayers (nullptr, false, false);
    // The only effect is also the top layer, so its cache is the image the caller was just given.
    EXPECT_NE (s.effectLayers[0]->outputImage, nullptr);
}

TEST (LayerManagerRender, EconomyNeverFreesAnImageStillInUse)
{
    // base, AddRed, AddRed, PassThrough: the pass-through's result is the image of the layer
    // below, which must survive.
    TestStack s (2);
    s.stack.appendLayer (new PassThroughLayer());
    s.stack.economy = true;
    auto* result = s.stack.renderLayers (nullptr, false, false);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result, s.effectLayers[1]->outputImage);
    // The first effect's cache was used up by the second effect and can go. The second's can't,
    // although a layer lies above it, because the pass-through returned that same image.
    EXPECT_EQ (s.effectLayers[0]->outputImage, nullptr);
}

TEST (LayerManagerRender, EconomyKeepsTheCacheOfALayerWithASecondPass)
{
    TestStack s (0);
    auto* withSecond = new SecondPassLayer();
    s.stack.appendLayer (new AddRedLayer());
    s.stack.appendLayer (withSecond);
    s.stack.appendLayer (new AddRedLayer());
    s.stack.economy = true;
    s.stack.renderLayers (nullptr, false, false);
    // The effects were appended by hand, so effectLayers is empty and the stack is indexed
    // directly: 0 is the base, 1 the plain effect below the one with the second pass.
    EXPECT_EQ (s.stack.layers[1]->outputImage, nullptr);
    EXPECT_NE (withSecond->outputImage, nullptr);
}

TEST (LayerManagerRender, SecondPassResultIsReturnedAndCopiedOnRequest)
{
    TestStack s (1);
    auto* second = new SecondPassLayer();
    second->red = 77;
    s.stack.appendLayer (second);

    auto* result = s.stack.renderLayers (nullptr, false, false);
    // The result is the second pass's image, not the first pass's output. Its red is exactly 77
    // because that pass overwrites red instead of adding to it.
    EXPECT_EQ (result, second->secondPassImage);
    EXPECT_EQ (second->secondPasses, 1);
    EXPECT_EQ (redOf (result->getPixel (2, 1)), 77);

    std::unique_ptr<SxImageRgbaBytes> copy (s.stack.renderLayers (nullptr, false, true));
    // Unlike a top layer's first-pass cache, the second-pass image isn't handed over: the caller
    // gets a duplicate and the layer keeps its own.
    EXPECT_NE (copy.get(), second->secondPassImage);
    EXPECT_NE (second->secondPassImage, nullptr);
    EXPECT_TRUE (copy->hasSamePixels (*second->secondPassImage));

    // A hidden layer runs no second pass; the first pass result is returned.
    second->setVisible (false);
    EXPECT_EQ (s.stack.renderLayers (nullptr, false, false), s.effectLayers[0]->outputImage);
    // The plain render and the copy each ran the second pass, although the layer was clean the
    // second time; the hidden render added none.
    EXPECT_EQ (second->secondPasses, 2);
}

TEST (LayerManagerRender, StoredContextServesOneRenderOnly)
{
    TestStack s (1);
    RenderContext stored;
    stored.scale = 0.25f;
    stored.renderFlag = true;
    s.stack.setRenderContext (stored);

    // The stored context wins over both the owner's scale of 0.5 and the false passed here as the
    // flag.
    s.stack.renderLayers (nullptr, false, false);
    EXPECT_FLOAT_EQ (s.effectLayers[0]->seenScale, 0.25f);
    EXPECT_TRUE (s.effectLayers[0]->seenFlag);

    // A clean layer would answer from its cache without rendering, and the recorded scale and flag
    // would still be those of the first render.
    s.effectLayers[0]->setDirty (true);
    s.stack.renderLayers (nullptr, false, false);
    EXPECT_FLOAT_EQ (s.effectLayers[0]->seenScale, 0.5f);
    EXPECT_FALSE (s.effectLayers[0]->seenFlag);
}

TEST (LayerManagerRender, GivenAreaIsClippedByTheBaseLayerAndHandedUp)
{
    TestStack s (1);
    const FloatBox area (2.0f, 1.0f, 40.0f, 2.0f);
    s.stack.renderLayers (&area, false, false);
    // The right edge is cut from 40 to 5, the last column of the 6 pixel wide base; the other
    // edges already lie inside it.
    EXPECT_EQ (s.effectLayers[0]->renderContext.area, FloatBox (2.0f, 1.0f, 5.0f, 2.0f));
}

//==============================================================================
TEST (LayerManagerDirty, InvalidateFromMarksTheLayerAndTheDependentLayersAbove)
{
    TestStack s (3);
    s.stack.renderLayers (nullptr, false, false);
    // Independence from lower layers protects a layer only when the change starts below it.
    // Starting at the layer itself, as further down, still marks it.
    s.effectLayers[2]->dependsOnLowerLayers = false;

    // False as the second argument marks the layers without asking the owner for a render; true
    // sends one request.
    s.stack.invalidateFrom (s.effectLayers[0], false);
    EXPECT_FALSE (s.base->isDirty());
    EXPECT_TRUE (s.effectLayers[0]->isDirty());
    EXPECT_TRUE (s.effectLayers[1]->isDirty());
    EXPECT_FALSE (s.effectLayers[2]->isDirty());
    EXPECT_TRUE (s.owner.requests.empty());

    s.stack.invalidateFrom (s.effectLayers[2], true);
    EXPECT_TRUE (s.effectLayers[2]->isDirty());
    EXPECT_EQ (s.owner.requests.size(), 1u);
}

TEST (LayerManagerDirty, InvalidateFromASubLayerMarksOnlyItAndItsSubLayers)
{
    TestStack s (2);
    s.stack.renderLayers (nullptr, false, false);
    auto* sub = new AddRedLayer();
    auto* subSub = new AddRedLayer();
    sub->addSubLayer (subSub);
    sub->parent = s.effectLayers[0];
    s.effectLayers[0]->addSubLayer (sub);
    sub->setDirty (false);

    s.stack.invalidateFrom (sub, false);
    EXPECT_TRUE (sub->isDirty());
    EXPECT_TRUE (subSub->isDirty());
    // The mark goes down into sub-layers but not up: neither the parent nor the stack layer above
    // the parent is touched.
    EXPECT_FALSE (s.effectLayers[0]->isDirty());
    EXPECT_FALSE (s.effectLayers[1]->isDirty());
}

TEST (LayerManagerDirty, InvalidateAboveTheTopMarksNothing)
{
    TestStack s (2);
    s.stack.renderLayers (nullptr, false, false);
    // The result tells whether there was a layer above to mark. The layer passed in stays clean in
    // both calls, unlike with invalidateFrom.
    EXPECT_FALSE (s.stack.invalidateAbove (s.effectLayers[1], false));
    EXPECT_FALSE (s.effectLayers[1]->isDirty());

    EXPECT_TRUE (s.stack.invalidateAbove (s.effectLayers[0], false));
    EXPECT_FALSE (s.effectLayers[0]->isDirty());
    EXPECT_TRUE (s.effectLayers[1]->isDirty());
}

TEST (LayerManagerDirty, RemovingAnAbsentLayerMarksEveryDependentLayer)
{
    TestStack s (2);
    s.stack.renderLayers (nullptr, false, false);
    // A local object, so the test also relies on removeLayer not deleting a layer that the stack
    // doesn't hold.
    AddRedLayer stranger;
    s.stack.removeLayer (&stranger);
    // Even the base is marked here, whereas removing a layer that is present leaves those below it
    // clean.
    EXPECT_TRUE (s.base->isDirty());
    EXPECT_TRUE (s.effectLayers[0]->isDirty());
    EXPECT_TRUE (s.effectLayers[1]->isDirty());
    EXPECT_EQ (s.stack.layers.size(), 3u);
}

TEST (LayerManagerDirty, RemovingALayerReRendersTheLayersAbove)
{
    TestStack s (3);
    s.stack.renderLayers (nullptr, false, false);
    s.stack.removeLayer (s.effectLayers[1]);
    ASSERT_EQ (s.stack.layers.size(), 3u);
    EXPECT_FALSE (s.effectLayers[0]->isDirty());
    EXPECT_TRUE (s.effectLayers[2]->isDirty());
}

//==============================================================================
TEST (LayerManagerEdit, SelectionAndInsertionAboveTheSelectedLayer)
{
    TestStack s (3);
    s.stack.selectLayer (s.effectLayers[0], false);
    s.stack.selectLayer (s.effectLayers[2], false);
    EXPECT_EQ (s.stack.getSelectedLayers().size(), 2u);
    // With stack positions 1 and 3 selected, the index reported is the lower one. False adds to
    // the selection, while true, used next, replaces it.
    EXPECT_EQ (s.stack.getSelectedIndex(), 1);

    s.stack.selectLayer (s.effectLayers[1], true);
    EXPECT_EQ (s.stack.getSelectedLayers(), std::vector<Layer*> { s.effectLayers[1] });
    EXPECT_EQ (s.owner.selections.back(), s.effectLayers[1]);

    auto* added = new AddRedLayer();
    s.stack.addLayer (added);
    // The selected layer is at position 2, so the new one goes to 3 and pushes the old top layer
    // to 4.
    EXPECT_EQ (s.stack.findLayer (added), 3);
    EXPECT_EQ (added->manager, &s.stack);

    // A selected sub-layer puts the new layer above its parent.
    auto* sub = new AddRedLayer();
    sub->parent = s.effectLayers[0];
    s.effectLayers[0]->addSubLayer (sub);
    s.stack.selectLayer (sub, true);
    EXPECT_EQ (s.stack.getSelectedLayer(), sub);
    // A sub-layer isn't in the stack's own list, so the index is 0, the same number as the base's
    // position. Code that needs the real place must go through the parent, which is at 1 and puts
    // the new layer at 2.
    EXPECT_EQ (s.stack.getSelectedIndex(), 0);
    auto* added2 = new AddRedLayer();
    s.stack.addLayer (added2);
    EXPECT_EQ (s.stack.findLayer (added2), 2);

    AddRedLayer stranger;
    // An absent layer gives the list's size, so a result must be checked against it before it is
    // used as an index. Null gives 0, which is also the base's position.
    EXPECT_EQ (s.stack.findLayer (&stranger), (int) s.stack.layers.size());
    EXPECT_EQ (s.stack.findLayer (nullptr), 0);
}

TEST (LayerManagerEdit, InsertReplaceDetachAndClear)
{
    TestStack s (2);
    auto* a = new AddRedLayer();
    s.stack.insertLayerAfterIndex (a, 0);
    EXPECT_EQ (s.stack.layers[1], a);

    auto* b = new AddRedLayer();
    s.stack.insertLayerBefore (b, s.effectLayers[1]);
    // The order is now base, a, first effect, b, second effect.
    EXPECT_EQ (s.stack.findLayer (b), 3);

    AddRedLayer stranger;
    auto notInserted = std::make_unique<AddRedLayer>();
    // With an anchor that isn't in the stack nothing is inserted, so the unique_ptr remains the
    // layer's owner.
    s.stack.insertLayerBefore (notInserted.get(), &stranger);
    EXPECT_EQ (s.stack.findLayer (notInserted.get()), (int) s.stack.layers.size());

    // Replacing the first effect without deleting it hands it back.
    std::unique_ptr<Layer> old (s.stack.layers[1]);
    auto* fresh = new AddRedLayer();
    fresh->setDirty (false);
    // The first effect, a, is taken out, but the replacement goes on top of the stack, not into
    // the freed position 1. False leaves a undeleted, and the unique_ptr above owns it from here.
    s.stack.replaceEffectLayer (fresh, false);
    EXPECT_EQ (s.stack.findLayer (old.get()), (int) s.stack.layers.size());
    EXPECT_EQ (s.stack.layers.back(), fresh);
    EXPECT_TRUE (fresh->isDirty());

    s.stack.detachLayer (fresh);
    // Detaching doesn't delete the layer, so the test takes it over.
    std::unique_ptr<Layer> detached (fresh);
    EXPECT_EQ (s.stack.findLayer (fresh), (int) s.stack.layers.size());

    // False keeps the base layer; true, further down, empties the list completely.
    s.stack.clearLayers (false, true);
    ASSERT_EQ (s.stack.layers.size(), 1u);
    EXPECT_EQ (s.stack.getFirstEffectLayer(), nullptr);
    s.stack.clearLayers (true, true);
    EXPECT_TRUE (s.stack.layers.empty());
}

TEST (LayerManagerEdit, VisibleLayerAboveAndFixedPositionLayers)
{
    struct FixedLayer : public AddRedLayer
    {
        bool isFixedPosition() override { return true; }
    };

    TestStack s (2);
    auto* fixed = new FixedLayer();
    s.stack.appendLayer (fixed);
    EXPECT_EQ (s.stack.findFixedPositionLayer(), fixed);
    s.stack.moveFixedPositionLayerDown();
    // One call takes the layer from position 3 past both effects to just above the base.
    EXPECT_EQ (s.stack.layers[1], fixed);
    EXPECT_EQ (s.stack.layers[2], s.effectLayers[0]);

    EXPECT_TRUE (s.stack.hasVisibleLayerAbove (fixed));
    // Hidden layers don't count as above, and neither does the layer asked about, which is itself
    // still visible.
    s.effectLayers[0]->setVisible (false);
    s.effectLayers[1]->setVisible (false);
    EXPECT_FALSE (s.stack.hasVisibleLayerAbove (fixed));
    EXPECT_FALSE (s.stack.hasVisibleLayerAbove (s.effectLayers[1]));
}

TEST (LayerManagerRender, ADisposableBaseReachesOnlyTheOneLayerOverItForOneWholeRender)
{
    struct Case
    {
        int effects;
        bool wholeImage;
        bool expected;
    };
    // The base is passed on as disposable only with a single effect and no area given; a second
    // effect or an area rules it out.
    for (const auto& c : { Case { 1, true, true }, Case { 2, true, false }, Case { 1, false, false } })
    {
        TestStack s (c.effects);
        s.stack.baseImageDisposable = true;
        const auto area = wholeBox (*s.image);
        // The area covers the whole image, yet passing one at all makes this a partial render.
        s.stack.renderLayers (c.wholeImage ? nullptr : &area, false, false);
        // The mark is used up by the render even when no layer was given the disposable input.
        EXPECT_FALSE (s.stack.baseImageDisposable) << c.effects;
        EXPECT_EQ (s.effectLayers[0]->renderContext.inputDisposable, c.expected) << c.effects;
        for (size_t i = 1; i < s.effectLayers.size(); ++i)
            EXPECT_FALSE (s.effectLayers[i]->renderContext.inputDisposable);
        // Taken by one render only.
        s.stack.markAllDirty();
        s.stack.renderLayers (nullptr, false, false);
        EXPECT_FALSE (s.effectLayers[0]->renderContext.inputDisposable) << c.effects;
    }
}
