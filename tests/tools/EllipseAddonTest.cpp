#include "effects/LayerCallback.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/MaskScreen.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/AddonDemoLayer.h"
#include "support/ToolHarness.h"
#include "toolkit/SxTool.h"
#include "tools/addons/BrushPointListAddon.h"
#include "tools/addons/EllipseAddon.h"
#include <gtest/gtest.h>
#include <functional>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using tw::test::AddonDemoLayer;
using tw::test::ToolHarness;

namespace ellipseaddontest
{
using Document = tw::test::HarnessDocument;

struct Rig
{
    explicit Rig (int w = 1000, int h = 800)
        : doc (harness, w, h)
    {
        // The layer owns its tools and deletes them as the application has it do.
        Layer::setToolAccess ({ [] (SxTool* tool) { return tool->isActive(); }, [] (SxTool* tool) { delete tool; } });
        layer.owner = &doc;
        layer.buildAddonControls();
    }
    EllipseAddon& addon() { return *layer.ellipses; }
    void clickAdd() { layer.controlChanged (addon().addButton); }
    void clickRemove() { layer.controlChanged (addon().removeButton); }

    ToolHarness harness { 400, 300 };
    Document doc;
    AddonDemoLayer layer;
};

SxEllipse ellipseAt (float cx, float cy, float rx, float ry, double turn)
{
    return SxEllipse (SxPoint (cx, cy), SxPoint (rx, ry), turn);
}

TEST (EllipseAddon, TheAddButtonMakesACentredTiltedEllipseAndStopsAtFour)
{
    for (bool photoLibrary : { false, true })
    {
        SCOPED_TRACE (photoLibrary);
        Rig r;
        r.harness.photoLibraryHost = photoLibrary;
        r.clickAdd();
        ASSERT_EQ (r.addon().ellipses.size(), 1u);
        const SxEllipse& e = r.addon().ellipses[0];
        EXPECT_EQ (e.centre.x, 500.0f);
        EXPECT_EQ (e.centre.y, 400.0f);
        EXPECT_EQ (e.radius.x, 200.0f);
        EXPECT_EQ (e.radius.y, 160.0f);
        EXPECT_EQ (e.innerFraction, 0.4);
        EXPECT_TRUE (e.isSelected);
        if (photoLibrary)
            EXPECT_EQ (e.orientation, 0.0);
        else
            EXPECT_LT (std::abs (e.orientation), 0.1);
        // The add makes the tool current, shows its outlines and records an undo step.
        EXPECT_EQ (r.harness.getCurrentTool(), r.addon().getTool());
        EXPECT_EQ (r.doc.undoStates, 1);
        EXPECT_GE (r.doc.repaints, 1);

        for (int i = 0; i < 4; ++i)
            r.clickAdd();
        EXPECT_EQ (r.addon().ellipses.size(), 4u);
        EXPECT_FALSE (r.addon().addButton->isEnabled());
        EXPECT_TRUE (r.addon().removeButton->isEnabled());
        EXPECT_TRUE (r.addon().ellipses[3].isSelected);
        EXPECT_FALSE (r.addon().ellipses[0].isSelected);

        for (int i = 0; i < 4; ++i)
            r.clickRemove();
        EXPECT_TRUE (r.addon().ellipses.empty());
        EXPECT_TRUE (r.addon().addButton->isEnabled());
        EXPECT_FALSE (r.addon().removeButton->isEnabled());
    }
}

TEST (EllipseAddon, SavesCopiesInTheReferenceFrameAndLoadsThemBack)
{
    Rig r (2000, 500);
    r.addon().ellipses = { ellipseAt (1000, 250, 300, 50, 0.25), ellipseAt (100, 400, 40, 60, -1.0),
                           ellipseAt (1900, 20, 80, 10, 3.0) };
    r.addon().ellipses[1].isSelected = true;
    const auto before = r.addon().ellipses;

    SxPropertySet set;
    r.layer.saveState (set, {});
    EXPECT_EQ (set.getIntValue ("numberEllipses"), 3);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseXValue"), 500.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseYValue"), 500.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseRadiusXValue"), 150.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseRadiusYValue"), 100.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("mOrientation"), 0.25f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseXValue1"), 50.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseRadiusYValue1"), 120.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseYValue2"), 40.0f);
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("mOrientation2"), 3.0f);
    EXPECT_FALSE (set.containsKey ("ellipseXValue3"));

    // The live ellipses are exactly as they were.
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (r.addon().ellipses[i].centre.x, before[i].centre.x);
        EXPECT_EQ (r.addon().ellipses[i].centre.y, before[i].centre.y);
        EXPECT_EQ (r.addon().ellipses[i].radius.x, before[i].radius.x);
        EXPECT_EQ (r.addon().ellipses[i].radius.y, before[i].radius.y);
    }

    r.layer.loadState (set, {});
    ASSERT_EQ (r.addon().ellipses.size(), 3u);
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (i);
        const SxEllipse& e = r.addon().ellipses[i];
        EXPECT_NEAR (e.centre.x, before[i].centre.x, 0.05f);
        EXPECT_NEAR (e.centre.y, before[i].centre.y, 0.05f);
        EXPECT_NEAR (e.radius.x, before[i].radius.x, 0.05f);
        EXPECT_NEAR (e.radius.y, before[i].radius.y, 0.05f);
        EXPECT_NEAR (e.orientation, before[i].orientation, 1e-5);
        EXPECT_FALSE (e.isSelected);
        EXPECT_EQ (e.innerFraction, 0.0);
    }

    // No ellipses: nothing is written, and loading such a set empties the list.
    Rig empty;
    SxPropertySet none;
    empty.layer.saveState (none, {});
    EXPECT_FALSE (none.containsKey ("numberEllipses"));
    r.layer.loadState (none, {});
    EXPECT_TRUE (r.addon().ellipses.empty());
}

TEST (EllipseAddon, HostileSettingsLoadAtMostFourEllipses)
{
    struct Case
    {
        const char* count;
        size_t expected;
    };
    const Case cases[] = { { "-3", 0 }, { "99999999999", 4 }, { "2147483648", 4 }, { "abc", 0 }, { "7", 4 }, { "2", 2 },
                           { "", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        Rig r;
        SxPropertySet set;
        set.setValue ("numberEllipses", c.count);
        set.setValue ("ellipseXValue1", "not a number");
        set.setValue ("ellipseYValue1", "nan");
        r.layer.loadState (set, {});
        ASSERT_EQ (r.addon().ellipses.size(), c.expected);
        for (const auto& e : r.addon().ellipses)
        {
            // Missing and unreadable keys read as 0.
            EXPECT_EQ (e.centre.x, 0.0f);
            EXPECT_EQ (e.centre.y, 0.0f);
            EXPECT_EQ (e.radius.x, 0.0f);
        }
        // Rendering such degenerate ellipses must not fail.
        SxImageRgbaBytes input (40, 30);
        RenderContext context;
        context.input = &input;
        r.layer.render (&context);
    }
}

// The mask the add-on should make: each enlarged ellipse rendered alone, screened together.
void expectedMask (SxImageAlphaByte& out, const std::vector<SxEllipse>& list, bool invert, int seed)
{
    seedGlobalRandom (seed);
    std::memset (out.pixels, 0, (size_t) out.width * (size_t) out.height);
    for (auto e : list)
    {
        e.radius.x = (float) (e.radius.x * 1.2);
        e.radius.y = (float) (e.radius.y * 1.2);
        SxImageAlphaByte one (out.width, out.height);
        e.renderMask (one, invert, false);
        if (list.size() == 1)
            out.copyFrom (one);
        else
            screenAlphaMask (out, one, nullptr);
    }
}

bool sameMask (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}

TEST (EllipseAddon, TheLayerRenderScreensEveryEllipseIntoTheMask)
{
    Rig r (200, 150);
    // Two overlapping ellipses: only where both falloffs are 0 is the plain mask 0.
    r.addon().ellipses = { ellipseAt (60, 60, 40, 30, 0.0), ellipseAt (70, 62, 40, 30, 0.5) };
    for (auto& e : r.addon().ellipses)
        e.innerFraction = 0.4;
    r.addon().publishEllipses();
    SxImageRgbaBytes input (200, 150);
    for (int i = 0; i < 200 * 150; ++i)
        input.pixels[i] = sxpixel::makeWord (255, 200, 40, 10);
    RenderContext context;
    context.input = &input;

    for (bool invert : { false, true })
    {
        SCOPED_TRACE (invert);
        r.addon().setInvert (invert);
        seedGlobalRandom (3);
        r.layer.render (&context);
        const auto mask = r.addon().getDetailMask();
        ASSERT_NE (mask, nullptr);
        SxImageAlphaByte expected (200, 150);
        expectedMask (expected, r.addon().ellipses, invert, 3);
        EXPECT_TRUE (sameMask (*mask, expected));
        const int inBoth = mask->getLinePointer (61)[65], far = mask->getLinePointer (145)[190];
        EXPECT_LE (invert ? 255 - inBoth : inBoth, invert ? 2 : 1);
        EXPECT_GE (invert ? 255 - far : far, invert ? 254 : 253);
        if (! invert)
        {
            // Where the mask is 0 the input shows, where it is 255 the effect's grey.
            EXPECT_EQ (r.layer.outputImage->getPixel (65, 61), input.getPixel (65, 61));
            const juce::uint32 grey = r.layer.outputImage->getPixel (190, 145);
            for (int channel = 1; channel < 4; ++channel)
                EXPECT_NEAR (sxpixel::byteOf (grey, channel), 83, 1);
        }
    }

    // Switched off, the last mask is kept as it was.
    const auto last = r.addon().getDetailMask();
    r.addon().maskEnabled = false;
    r.layer.render (&context);
    EXPECT_EQ (r.addon().getDetailMask(), last);
}

TEST (EllipseAddon, RescaleForTheFullResolutionRenderAndBack)
{
    Rig r (400, 300);
    r.addon().ellipses = { ellipseAt (100, 50, 40, 20, 0.3) };
    SxImageRgbaBytes preview (400, 300), full (800, 600);
    r.layer.rescaleToImage (&preview, &full);
    EXPECT_FLOAT_EQ (r.addon().ellipses[0].centre.x, 200.0f);
    EXPECT_FLOAT_EQ (r.addon().ellipses[0].radius.y, 40.0f);
    EXPECT_FLOAT_EQ (r.addon().getPublishedEllipses()[0].centre.x, 200.0f);
    r.layer.renderAddonMasks (&preview, &full);
    EXPECT_FLOAT_EQ (r.addon().ellipses[0].centre.x, 100.0f);
    EXPECT_FLOAT_EQ (r.addon().ellipses[0].radius.y, 20.0f);
}

TEST (EllipseAddon, NeverCallsAToolItsHostDeleted)
{
    Rig r;
    r.clickAdd();
    ASSERT_NE (r.addon().getTool(), nullptr);
    r.harness.activate (nullptr);
    auto* add = r.addon().addButton;
    r.layer.releaseUserInterface();
    r.layer.deleteTools();
    EXPECT_EQ (r.addon().getTool(), nullptr);
    // Buttons of a panel that is gone are forgotten; a stray click by name does nothing.
    EXPECT_EQ (r.addon().addButton, nullptr);
    juce::Component stray ("addEllipseTool");
    r.layer.controlChanged (&stray);
    stray.setName ("removeEllipseTool");
    r.layer.controlChanged (&stray);
    EXPECT_EQ (r.addon().ellipses.size(), 1u);
    (void) add;
}

// The stroke edits of one round, the same every round: Clear, two points of a paint stroke, its
// end, Invert, Fill. Each leaves the strokes in one of a few states.
std::vector<std::function<void (BrushPointListAddon&)>> strokeRound()
{
    return {
        [] (BrushPointListAddon& a) { a.clearStrokes(); },
        [] (BrushPointListAddon& a)
        { a.lineStrokePoint (nullptr, SxPoint (12, 20), SxPoint (12, 20), nullptr, false); },
        [] (BrushPointListAddon& a)
        { a.lineStrokePoint (nullptr, SxPoint (30, 26), SxPoint (12, 20), nullptr, false); },
        [] (BrushPointListAddon& a) {
            a.lineStrokeFinished (nullptr, SxPointList { SxPoint (12, 20), SxPoint (21, 23), SxPoint (30, 26) });
        },
        [] (BrushPointListAddon& a) { a.invertStrokes(); },
        [] (BrushPointListAddon& a) { a.fillStrokes(); },
    };
}

TEST (EllipseAddon, RendersDuringEditsDrawFromOneWholeSnapshot)
{
    Rig r (64, 48);
    SxImageRgbaBytes input (64, 48);
    // The states the message thread goes through; every render must match one of them.
    std::vector<std::vector<SxEllipse>> states;
    for (int i = 0; i < 12; ++i)
    {
        std::vector<SxEllipse> s;
        for (int k = 0; k <= i % 4; ++k)
            s.push_back (
                ellipseAt (10.0f + 3.0f * (float) (i + k), 20.0f + (float) k * 5.0f, 8.0f + (float) k, 6.0f, 0.1 * i));
        states.push_back (s);
    }
    r.addon().ellipses = states[0];
    r.addon().publishEllipses();
    brushPointListBrushSize = 9.0f;
    const auto round = strokeRound();

    constexpr int renders = 500;
    std::vector<std::unique_ptr<SxImageAlphaByte>> masks, strokeMasks;
    std::atomic<bool> done { false };
    std::thread renderer (
        [&]
        {
            RenderContext context;
            context.input = &input;
            for (int i = 0; i < renders; ++i)
            {
                seedGlobalRandom (9);
                r.layer.render (&context);
                auto m = r.addon().getDetailMask();
                auto copy = std::make_unique<SxImageAlphaByte> (64, 48);
                copy->copyFrom (*m);
                masks.push_back (std::move (copy));
                auto s = r.layer.strokes->getCachedMask();
                auto strokeCopy = std::make_unique<SxImageAlphaByte> (64, 48);
                strokeCopy->copyFrom (*s);
                strokeMasks.push_back (std::move (strokeCopy));
            }
            done = true;
        });
    // Edits on this (the message) thread meanwhile: in place, as the tool does, then published;
    // and the strokes edited through the add-on's own operations.
    for (int i = 0; ! done; ++i)
    {
        const auto& next = states[(size_t) (i % (int) states.size())];
        r.addon().ellipses.assign (next.begin(), next.end());
        r.addon().ellipses[0].isSelected = (i & 1) != 0;
        r.addon().publishEllipses();
        round[(size_t) i % round.size()](*r.layer.strokes);
        std::this_thread::yield();
    }
    renderer.join();

    std::vector<std::unique_ptr<SxImageAlphaByte>> expected;
    for (const auto& s : states)
    {
        auto m = std::make_unique<SxImageAlphaByte> (64, 48);
        expectedMask (*m, s, false, 9);
        expected.push_back (std::move (m));
    }
    ASSERT_EQ (masks.size(), (size_t) renders);
    for (size_t i = 0; i < masks.size(); ++i)
    {
        bool matches = false;
        for (const auto& e : expected)
            matches = matches || sameMask (*masks[i], *e);
        ASSERT_TRUE (matches) << "render " << i;
    }

    // The stroke masks: one a state of the round, made on this thread by a second add-on that
    // goes through the same edits (the state it starts in, full, included).
    AddonDemoLayer quiet;
    std::vector<std::shared_ptr<const SxImageAlphaByte>> strokeStates { quiet.strokes->renderPublishedMask (64, 48) };
    for (const auto& edit : round)
    {
        edit (*quiet.strokes);
        strokeStates.push_back (quiet.strokes->renderPublishedMask (64, 48));
    }
    ASSERT_EQ (strokeMasks.size(), (size_t) renders);
    for (size_t i = 0; i < strokeMasks.size(); ++i)
    {
        bool matches = false;
        for (const auto& e : strokeStates)
            matches = matches || sameMask (*strokeMasks[i], *e);
        ASSERT_TRUE (matches) << "stroke render " << i;
    }
    // The round went through distinct masks, so matching one of them says something.
    EXPECT_FALSE (sameMask (*strokeStates[2], *strokeStates[3]));
    EXPECT_FALSE (sameMask (*strokeStates[4], *strokeStates[5]));
}
} // namespace ellipseaddontest
