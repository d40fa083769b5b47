/*
 * Drives the hand tint add-on without a panel and checks what it records, renders, saves and
 * passes on. Strokes arrive through simulated pointer input or by direct calls to the stroke
 * callbacks; the add-on gathers points into a current stroke, moves it to its list when it
 * finishes, and publishes strokes and colour for rendering. Brush size, opacity, variance and
 * selected tool are global variables shared by add-on, tools and saved state, so tests set them
 * after building a rig or layer and before the step that reads them. Time is advanced by hand
 * where delayed writing is checked.
 */
#include "HandTintRig.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxClock.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace handtinttest;

namespace
{
// Arguments go alpha first, then red, green and blue, so packed (255, 10, 200, 30) is an opaque
// green. The byte indexes used with sxpixel::byteOf further down follow the same order: 1 is red,
// 2 green and 3 blue.
juce::uint32 packed (int a, int r, int g, int b)
{
    return sxpixel::makeWord (a, r, g, b);
}

// Walks the mask as one block of width times height bytes, so it relies on rows following each
// other without padding. A 40 by 30 mask holding a single value gives 1200 for that value and 0
// for any other.
int countBytes (const SxImageAlphaByte& mask, int value)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] == value ? 1 : 0;
    return n;
}

// Hears what the add-on passes on.
struct Delegate : HandTintDelegate
{
    // Keeps the new position alone; the previous point, the brush and the flag are dropped because
    // the tests compare counts of points.
    void lineStrokePoint (SxTool*, SxPoint p, SxPoint, SxBrush*, bool) override { points.push_back (p); }
    // Stores the length at the moment of the call, since the line is a reference to a record that
    // the add-on goes on using.
    void lineStrokeFinished (SxTool*, const SxPointList& line) override { finishedSizes.push_back (line.size()); }
    void colorPicked (SxTool* tool, SxPoint p, bool shift) override
    {
        pickTool = tool;
        picks.push_back (p);
        shifts.push_back (shift);
    }
    std::vector<SxPoint> points, picks;
    std::vector<size_t> finishedSizes;
    std::vector<bool> shifts;
    SxTool* pickTool = nullptr;
};
} // namespace

//==============================================================================
TEST (HandTintAddon, EachToolsStrokesGetTheirStyleAndInvertSwapsThemAndTogglesTheFill)
{
    for (bool colorize : { false, true })
    {
        SCOPED_TRACE (colorize ? "colorize" : "plain");
        Rig r (colorize);
        auto& tint = r.tint();
        // The style numbers checked here are 0 for plain paint, 2 for colorize paint and 1 for
        // erase, the last being the same in both kinds of add-on.
        const int paintStyle = colorize ? 2 : 0;
        EXPECT_EQ (tint.paintStrokeStyle(), paintStyle);
        tint.color = packed (255, 10, 200, 30);
        // These globals must be set before drawing, because a stroke takes its opacity, variance
        // and diameter from them and keeps its own copies.
        handTintBrushOpacity = 0.4f;
        handTintColorVariance = 0.8f;
        handTintBrushSize = 30.0f;
        r.drawWith (tint.getPaintTool(), 40, 200, 80);
        r.drawWith (tint.getEraseTool(), 60, 220, 150);
        // Stops the test here on a wrong count, because strokes[0] and strokes[1] are indexed
        // below without another check.
        ASSERT_EQ (tint.strokes.size(), 2u);
        EXPECT_FALSE (tint.isDrawing());
        for (const auto& s : tint.strokes)
        {
            EXPECT_EQ (s.getColor(), packed (255, 10, 200, 30));
            EXPECT_EQ (s.getOpacity(), 0.4f);
            EXPECT_EQ (s.getDiameter(), 30.0f);
            EXPECT_EQ (s.getSoftness(), 1.0f);
            EXPECT_EQ (s.hueVariance, 0.8f);
            EXPECT_GT (s.mLine.size(), 2u);
            // The diameter list runs parallel to the points: entry i is the brush size at point i.
            // A length mismatch would leave a point without a size.
            EXPECT_EQ (s.brushDiameterList.size(), s.mLine.size());
        }
        EXPECT_EQ (tint.strokes[0].strokeStyle, paintStyle);
        EXPECT_EQ (tint.strokes[1].strokeStyle, 1);
        // The finished stroke's record was handed over whole: the next stroke starts empty.
        EXPECT_TRUE (tint.getCurrentStroke().mLine.empty());
        EXPECT_TRUE (tint.getCurrentStroke().brushDiameterList.empty());

        ASSERT_FALSE (tint.filled);
        r.click ("invertButton1");
        // Inverting exchanges erase with this add-on's paint style, so a colorize list of 2, 1
        // becomes 1, 2 and a plain one of 0, 1 becomes 1, 0. The fill flag flips too, otherwise
        // the area outside the strokes would keep its old state.
        EXPECT_EQ (tint.strokes[0].strokeStyle, 1);
        EXPECT_EQ (tint.strokes[1].strokeStyle, paintStyle);
        EXPECT_TRUE (tint.filled);
        r.click ("invertButton2");
        // The second button does the same as the first, so pressing both in turn has to bring back
        // the starting styles and the unfilled state.
        EXPECT_EQ (tint.strokes[0].strokeStyle, paintStyle);
        EXPECT_EQ (tint.strokes[1].strokeStyle, 1);
        EXPECT_FALSE (tint.filled);

        // What a render draws follows: filled and stroke-free after Fill, empty after Clear.
        r.click ("fillButton2");
        // Fill replaces the strokes by the flag, so the mask is 255 in all 1200 pixels with
        // nothing left to stamp.
        EXPECT_TRUE (tint.strokes.empty());
        EXPECT_EQ (countBytes (*tint.renderPublishedMask (40, 30), 255), 40 * 30);
        // Gives Clear both a stroke and a set fill flag to remove; on an already empty add-on the
        // checks below would prove nothing.
        r.drawWith (tint.getPaintTool(), 40, 200, 80);
        r.click ("clearButton1");
        EXPECT_TRUE (tint.strokes.empty());
        EXPECT_FALSE (tint.filled);
        EXPECT_EQ (countBytes (*tint.renderPublishedMask (40, 30), 0), 40 * 30);
    }
}

TEST (HandTintAddon, ASizeChangedMidStrokeKeepsOneDiameterPerPointAndEndsAtTheLastSize)
{
    Rig r;
    auto& tint = r.tint();
    auto* paint = tint.getPaintTool();
    r.harness.activate (paint);
    // The pointer goes down at x 20 and moves in steps of 10, so there are many recorded points on
    // both sides of the key press at x 150.
    r.harness.press (r.harness.toView (20, 100));
    for (int x = 30; x <= 150; x += 10)
        r.harness.drag (r.harness.toView ((float) x, 100));
    // Marks the border in the record: points with an index below this count were drawn at the old
    // size of 120.
    const size_t before = tint.getCurrentStroke().mLine.size();
    ASSERT_GT (before, 1u);
    // The key works while the stroke is drawn.
    EXPECT_TRUE (r.layer->keyPressed (juce::KeyPress (']')));
    for (int x = 160; x <= 300; x += 10)
        r.harness.drag (r.harness.toView ((float) x, 100));
    r.harness.release (r.harness.toView (300, 100));

    ASSERT_EQ (tint.strokes.size(), 1u);
    const auto& s = tint.strokes.front();
    ASSERT_EQ (s.brushDiameterList.size(), s.mLine.size());
    // Makes sure that points were added after the key press; without them the loop below would
    // never look at the new size.
    ASSERT_GT (s.mLine.size(), before);
    // At 120 the key adds 12, so later points carry 132 while earlier ones keep 120. A size change
    // must not rewrite points that are already recorded.
    for (size_t i = 0; i < s.mLine.size(); ++i)
        EXPECT_EQ (s.brushDiameterList[i], i < before ? 120.0f : 132.0f) << i;
    // The stroke's single diameter follows the last size used, not the one it began with.
    EXPECT_EQ (s.getDiameter(), 132.0f);
    EXPECT_EQ (paint->diameter, 132.0f);
}

TEST (HandTintAddon, BracketKeysStepBySixBelowFiftyAndByTwelveAboveWithinTheRange)
{
    struct Case
    {
        float from;
        int key;
        // What keyPressed must return. The two ends differ: '[' at 5 is consumed although the size
        // stays at 5, whereas ']' at 250 is not consumed, and neither is '[' at 0.
        bool handled;
        // The step depends on the size before the key: 49 gives 49 - 6 = 43, but 50 already gives
        // 50 - 12 = 38. Results are then held to 5 and 250, so 8 - 6 = 2 becomes 5 and 245 + 12 =
        // 257 becomes 250.
        float to;
    };
    // Not the painted-mask add-ons' tenth of the largest size (25 a step).
    const Case cases[] = { { 120, '[', true, 108 }, { 49, '[', true, 43 },    { 50, '[', true, 38 },
                           { 8, '[', true, 5 },     { 5, '[', true, 5 },      { 0, '[', false, 0 },
                           { 245, ']', true, 250 }, { 250, ']', false, 250 }, { 44, ']', true, 50 },
                           { 50, ']', true, 62 },   { 120, 'x', false, 120 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + juce::String::charToString (c.key));
        Rig r;
        handTintBrushSize = c.from;
        EXPECT_EQ (r.layer->keyPressed (juce::KeyPress (c.key)), c.handled);
        EXPECT_EQ (handTintBrushSize, c.to);
        // The starting size is written straight to the global, past the tools, so their diameters
        // are compared only when a handled key has passed the size on to them.
        if (c.handled)
        {
            EXPECT_EQ (r.tint().getPaintTool()->diameter, c.to);
            EXPECT_EQ (r.tint().getEraseTool()->diameter, c.to);
        }
    }
}

TEST (HandTintAddon, ToolKeysSwitchToTheirToolButLeaveTheKeyToOthers)
{
    Rig r;
    auto& tint = r.tint();
    struct Case
    {
        int key;
        SxTool* tool;
    };
    const Case cases[] = { { 'B', tint.getPaintTool() },      { 'E', tint.getEraseTool() },
                           { 'i', tint.getEyeDropperTool() }, { 'O', tint.getPaintTool() },
                           { 'e', tint.getEraseTool() },      { 'b', tint.getPaintTool() } };
    // The cases share one rig and run in order, so each starts with the tool that the one before
    // it left active. The last, 'b', leaves the paint tool active, and the check after the loop
    // depends on that.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::charToString (c.key));
        // The key switches the tool and still returns false, so other key handlers get to see it.
        // Both upper and lower case letters work.
        EXPECT_FALSE (r.layer->keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (r.harness.getCurrentTool(), c.tool);
        EXPECT_TRUE (c.tool->isActive());
    }

    // B while the paint tool is active: nothing happens, and the key is still not consumed.
    const int activations = r.doc.switches;
    const float size = handTintBrushSize;
    EXPECT_FALSE (r.layer->keyPressed (juce::KeyPress ('B')));
    // The switch counter would rise if the tool were put down and activated again, which a look at
    // the current tool alone could not show.
    EXPECT_EQ (r.doc.switches, activations);
    EXPECT_EQ (r.harness.getCurrentTool(), tint.getPaintTool());
    EXPECT_EQ (handTintBrushSize, size);

    // Without tools the keys do nothing.
    r.layer->releaseUserInterface();
    EXPECT_FALSE (r.layer->keyPressed (juce::KeyPress ('E')));
    EXPECT_EQ (r.doc.switches, activations + 1); // the release switched the paint tool off
}

TEST (HandTintAddon, RenderModesStampFinishedStrokesPendingPointsOrTheStrokeBeingDrawn)
{
    Rig r (false, false, 160, 120);
    auto& tint = r.tint();
    handTintBrushSize = 20.0f;
    auto* paint = tint.getPaintTool();
    auto* erase = tint.getEraseTool();
    // The callbacks are called directly, so the points lie exactly where the test puts them: a
    // level line at y 60 from x 20 to x 140, drawn 20 pixels wide.
    tint.lineStrokePoint (paint, SxPoint (20, 60), SxPoint (20, 60), nullptr, false);
    tint.lineStrokePoint (paint, SxPoint (140, 60), SxPoint (20, 60), nullptr, false);
    // The empty list passed here does not empty the stroke: the add-on finishes the points it
    // gathered itself from the calls above.
    tint.lineStrokeFinished (paint, {});
    // A vertical erase line at x 80 that crosses the painted band at (80, 60). It stays unfinished
    // until the last block, because modes 1, 2 and 3 need a stroke in progress.
    tint.lineStrokePoint (erase, SxPoint (80, 10), SxPoint (80, 10), nullptr, true);
    tint.lineStrokePoint (erase, SxPoint (80, 110), SxPoint (80, 10), nullptr, true);

    // Mode 0: the finished paint stroke raises a band (overlapping dabs of three quarters' strength
    // bring it close to 255); the erase stroke being drawn is left out.
    SxImageAlphaByte finished (160, 120);
    tint.renderStrokes (&finished, 0);
    EXPECT_GT (finished.getLinePointer (60)[80], 240);
    // Row 20 is 40 pixels above the middle of the band, well outside a brush with a radius of 10.
    EXPECT_EQ (finished.getLinePointer (20)[80], 0);
    // This check also changes state: taking the list empties it, so the two erase points above are
    // no longer pending when mode 1 runs.
    EXPECT_FALSE (tint.takeCurrentPointList().empty());

    // Mode 3 adds the stroke being drawn, which erases across the band.
    SxImageAlphaByte all (160, 120);
    tint.renderStrokes (&all, 3);
    EXPECT_EQ (all.getLinePointer (60)[80], 0);
    // The column at x 30 is 50 pixels from the erase line, so the band must keep its strength
    // there.
    EXPECT_GT (all.getLinePointer (60)[30], 240);

    // Mode 1 stamps only the points since the last take, then forgets them.
    tint.lineStrokePoint (erase, SxPoint (30, 40), SxPoint (80, 110), nullptr, true);
    SxImageAlphaByte pending (160, 120);
    // The mask starts full because an erase dab lowers values and would leave no trace on an empty
    // one.
    std::memset (pending.pixels, 255, 160 * 120);
    tint.renderStrokes (&pending, 1);
    EXPECT_EQ (pending.getLinePointer (40)[30], 0);
    // The point (80, 60) lies on the erase line whose points were already taken, so it has to stay
    // at 255.
    EXPECT_EQ (pending.getLinePointer (60)[80], 255) << "an earlier point was stamped again";
    EXPECT_TRUE (tint.takeCurrentPointList().empty());

    // Mode 2 stamps the whole stroke being drawn.
    SxImageAlphaByte whole (160, 120);
    std::memset (whole.pixels, 255, 160 * 120);
    tint.renderStrokes (&whole, 2);
    // Unlike mode 1, this mode ignores what was taken: (80, 60) comes from the first two points
    // and (30, 40) from the third, and both must be erased.
    EXPECT_EQ (whole.getLinePointer (60)[80], 0);
    EXPECT_EQ (whole.getLinePointer (40)[30], 0);

    // Outside a stroke, modes 1 and 2 stamp nothing, nor do modes that do not exist.
    tint.lineStrokeFinished (erase, {});
    ASSERT_FALSE (tint.isDrawing());
    SxImageAlphaByte untouched (160, 120);
    for (int mode : { 1, 2, 4, -1 })
        tint.renderStrokes (&untouched, mode);
    EXPECT_EQ (countBytes (untouched, 0), 160 * 120);
    EXPECT_TRUE (tint.takeCurrentPointList().empty());
}

TEST (HandTintAddon, RescaleScalesPointsAndDiametersAndRestorePutsThemBack)
{
    Rig r (false, false, 800, 600);
    auto& tint = r.tint();
    handTintBrushSize = 40.0f;
    r.drawWith (tint.getPaintTool(), 40.5f, 700.25f, 101.75f);
    handTintBrushSize = 64.0f;
    r.drawWith (tint.getEraseTool(), 12.0f, 333.5f, 555.5f);
    // A copy, not a reference, because the add-on's own list is about to be scaled in place.
    const SxHandTintStrokeList before = tint.strokes;
    SxImageRgbaBytes preview (800, 600), half (400, 300);

    // The factor is the second image's size over the first's, here 400 / 800 = 0.5, so diameters
    // of 40 and 64 become 20 and 32.
    r.layer->rescaleToImage (&preview, &half);
    ASSERT_EQ (tint.strokes.size(), before.size());
    for (size_t s = 0; s < before.size(); ++s)
    {
        const auto& now = tint.strokes[s];
        EXPECT_EQ (now.getDiameter(), before[s].getDiameter() * 0.5f);
        ASSERT_EQ (now.brushDiameterList.size(), before[s].brushDiameterList.size());
        for (size_t i = 0; i < now.brushDiameterList.size(); ++i)
            EXPECT_EQ (now.brushDiameterList[i], before[s].brushDiameterList[i] * 0.5f);
        ASSERT_EQ (now.mLine.size(), before[s].mLine.size());
        for (size_t i = 0; i < now.mLine.size(); ++i)
            EXPECT_FLOAT_EQ (now.mLine[i].x, before[s].mLine[i].x * 0.5f);
    }
    // Renders read the published strokes, so these must be scaled along with the add-on's own
    // list; the first one has gone from 40 to 20.
    EXPECT_EQ (tint.getPublishedStrokes()->finished->front().getDiameter(), 20.0f);

    r.layer->renderAddonMasks (&preview, &half);
    // A restore without a rescale before it keeps the strokes.
    r.layer->renderAddonMasks (&preview, &half);
    ASSERT_EQ (tint.strokes.size(), before.size());
    for (size_t s = 0; s < before.size(); ++s)
    {
        EXPECT_EQ (tint.strokes[s].getDiameter(), before[s].getDiameter());
        EXPECT_EQ (tint.strokes[s].brushDiameterList, before[s].brushDiameterList);
        // Points must come back bit for bit. A restore that scaled them up again and rounded on
        // the way would fail here even if it were very close.
        EXPECT_EQ (std::memcmp (tint.strokes[s].mLine.data(), before[s].mLine.data(),
                                before[s].mLine.size() * sizeof (SxPoint)),
                   0);
    }
}

TEST (HandTintAddon, TheDelegateHearsPointsFinishedStrokesAndPicks)
{
    Rig r;
    auto& tint = r.tint();
    // Destroyed before the rig because it is declared after it, so the add-on's pointer to it is
    // cleared further down, before the test ends.
    Delegate delegate;
    tint.downstreamCallback = &delegate;
    r.drawWith (tint.getPaintTool(), 40, 120, 80);
    EXPECT_EQ (delegate.points.size(), tint.strokes.front().mLine.size());
    // It is handed the add-on's own record after the hand-over: empty.
    EXPECT_EQ (delegate.finishedSizes, std::vector<size_t> { 0u });

    auto* dropper = tint.getEyeDropperTool();
    r.harness.setZoomAndPan (1.0f, 50.0f, 50.0f);
    r.harness.activate (dropper);
    tw::test::ToolPointer shifted;
    shifted.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Image x -30 is left of the picture. The pick is still reported there and is not moved to the
    // edge.
    r.harness.click (r.harness.toView (-30, 50), shifted);
    ASSERT_EQ (delegate.picks.size(), 1u);
    EXPECT_EQ (delegate.pickTool, dropper);
    EXPECT_NEAR (delegate.picks[0].x, -30.0f, 1.0f);
    EXPECT_TRUE (delegate.shifts[0]);
    // Without a delegate a pick goes nowhere.
    tint.downstreamCallback = nullptr;
    r.harness.click (r.harness.toView (30, 50));
    EXPECT_EQ (delegate.picks.size(), 1u);
}

TEST (HandTintAddon, ReleasingTheControlsRemembersTheActiveToolAndDeletesTheTools)
{
    for (int which : { 0, 1, 2 })
    {
        SCOPED_TRACE (which);
        Rig r;
        auto& tint = r.tint();
        // These pointers are good only until releaseUserInterface deletes the tools; after that
        // the test compares the index alone.
        SxTool* tools[] = { tint.getPaintTool(), tint.getEraseTool(), tint.getEyeDropperTool() };
        EXPECT_EQ (r.layer->tools.size(), 3u);
        // No tool has this index, so a matching value afterwards must have been written by the
        // activation or the release.
        handTintSelectedTool = -1;
        r.harness.activate (tools[which]);
        r.layer->releaseUserInterface();
        EXPECT_EQ (handTintSelectedTool, which);
        EXPECT_TRUE (r.layer->tools.empty());
        EXPECT_EQ (r.layer->activeTool, nullptr);
        EXPECT_EQ (r.harness.getCurrentTool(), nullptr);
        EXPECT_EQ (tint.getPaintTool(), nullptr);
        EXPECT_EQ (tint.getEyeDropperTool(), nullptr);
    }
}

//==============================================================================
TEST (HandTintAddon, SettingsRoundTripThroughTheLayerState)
{
    Rig r;
    handTintBrushSize = 45.0f;
    handTintBrushOpacity = 0.6f;
    handTintSelectedTool = 2;
    r.tint().color = packed (77, 10, 20, 30);
    r.tint().paletteName = "Color Palette : Autumn";
    SxPropertySet set;
    r.layer->saveState (set, {});

    // Puts the globals back to their defaults; otherwise the checks would pass on values left from
    // above even if loadState read nothing.
    resetSharedHandTintSettings();
    tw::test::HandTintDemoLayer fresh (false);
    // The alpha of 99 differs from the saved layer's 77, which shows whose alpha survives the
    // load.
    fresh.tint->color = packed (99, 1, 2, 3);
    fresh.loadState (set, {});
    EXPECT_EQ (handTintBrushSize, 45.0f);
    EXPECT_FLOAT_EQ (handTintBrushOpacity, 0.6f);
    EXPECT_EQ (handTintSelectedTool, 2);
    // Red, green and blue come from the layer; alpha is not stored there.
    EXPECT_EQ (fresh.tint->color, packed (99, 10, 20, 30));
    EXPECT_EQ (fresh.tint->paletteName, "Color Palette : Autumn");
    // The renders take the loaded colour.
    EXPECT_EQ (fresh.tint->getPublishedStrokes()->color, packed (99, 10, 20, 30));
}

TEST (HandTintAddon, LoadedSettingsAreKeptInRangeAndMissingOnesTakeTheirDefaults)
{
    struct Case
    {
        const char* key;
        juce::var stored;
        // Each case stores one key, so the other settings must fall back to size 120, opacity 1
        // and tool 0. A stored size of 1.0e9 is cut to 250, and the text "lots" counts as 0 and is
        // raised to 5.
        float size, opacity;
        // Tool indexes are held to the range -1 to 2, so 9 becomes 2 and -7 becomes -1.
        int tool;
    };
    const Case cases[] = {
        { "HandTintBrushBrushSize", 1.0e9, 250, 1, 0 },
        { "HandTintBrushBrushSize", -40, 5, 1, 0 },
        { "HandTintBrushBrushSize", "lots", 5, 1, 0 },
        { "HandTintBrushBrushOpacity", 7.5, 120, 1, 0 },
        { "HandTintBrushBrushOpacity", -0.5, 120, 0, 0 },
        { "HandTintBrushSelectedTool", 9, 120, 1, 2 },
        { "HandTintBrushSelectedTool", -7, 120, 1, -1 },
        { "HandTintBrushSelectedTool", 1, 120, 1, 1 },
        { "unrelated", 1, 120, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored.toString());
        tw::test::HandTintDemoLayer layer (false);
        // None of these three values is a default, so a load that skipped a missing key would
        // leave them standing and fail.
        handTintBrushSize = 77.0f;
        handTintBrushOpacity = 0.3f;
        handTintSelectedTool = 1;
        SxPropertySet set;
        set.setValue (c.key, c.stored);
        layer.loadState (set, {});
        EXPECT_EQ (handTintBrushSize, c.size);
        EXPECT_EQ (handTintBrushOpacity, c.opacity);
        EXPECT_EQ (handTintSelectedTool, c.tool);
    }

    // Colour bytes: out-of-range stored numbers are cut to a byte; missing ones give 120 and the
    // alpha the add-on had stays.
    tw::test::HandTintDemoLayer layer (false);
    layer.tint->color = packed (0x40, 1, 2, 3);
    SxPropertySet set;
    // Green 300 is cut to 255 and blue -4 to 0, while red is missing and becomes 120.
    set.setValue ("brushColor.green", 300);
    set.setValue ("brushColor.blue", -4);
    layer.loadState (set, {});
    EXPECT_EQ (layer.tint->color, packed (0x40, 120, 255, 0));
    SxPropertySet none;
    none.setValue ("SxLabelColorPickerWithColorHistoryPaletteName", juce::String());
    // This set has no colour keys, so all three bytes return to 120 instead of keeping the 120,
    // 255, 0 of the load before.
    layer.loadState (none, {});
    EXPECT_EQ (layer.tint->color, packed (0x40, 120, 120, 120));
    EXPECT_EQ (layer.tint->paletteName, "Color Palette : ");
    // The settings are globals and outlive the layers, so they are put back for whichever test
    // runs next in this process.
    resetSharedHandTintSettings();
}

TEST (HandTintAddon, TheColourComesFromTheSettingsFileWithItsDefaultsAndRange)
{
    Services services;
    auto& store = services.settings.store;
    {
        tw::test::HandTintDemoLayer layer (false);
        // With nothing stored the colour is opaque, with red 255 and green and blue at 128. The
        // braces end this layer before the store is filled below.
        EXPECT_EQ (layer.tint->color, packed (255, 255, 128, 128));
    }
    store.setValue ("BrushAddonColor.red", 12);
    store.setValue ("BrushAddonColor.green", 999);
    store.setValue ("BrushAddonColor.blue", "x");
    store.setValue ("BrushAddonColor.alpha", -3);
    tw::test::HandTintDemoLayer layer (false);
    // Red 12 is taken as it is, green 999 is cut to 255, the text for blue counts as 0 and alpha
    // -3 is raised to 0. Alpha does come from this store, unlike in the layer state.
    EXPECT_EQ (layer.tint->color, packed (0, 12, 255, 0));
}

TEST (HandTintAddon, TheColourIsWrittenAfterHalfASecondOfQuietOrAtAReleaseNotAtEveryStep)
{
    SxManualClock clock;
    Rig r;
    auto& tint = r.tint();
    auto& settings = r.services.settings;
    // Gives -1 while nothing has been stored, a value that no colour byte can have.
    auto stored = [&] { return settings.store.getIntValue ("BrushAddonColor.green", -1); };
    juce::Component picker ("HandTintBrushColorPicker");

    // A drag through the colour selector: a step every 100 ms writes nothing...
    for (int green = 10; green <= 50; green += 10)
    {
        tint.colorChanged (&picker, packed (255, 1, green, 3));
        clock.advance (100);
        // The timers are polled by hand after each clock step, since no message loop runs here to
        // fire them.
        tint.colourWriter.pollTimers();
    }
    EXPECT_EQ (settings.saves, 0);
    EXPECT_EQ (stored(), -1);
    // ...until it has been quiet for half a second: then once.
    clock.advance (399);
    // The loop ended 100 ms after its last change, so this makes 100 + 399 = 499 ms of quiet, one
    // short of the limit.
    tint.colourWriter.pollTimers();
    EXPECT_EQ (settings.saves, 0);
    clock.advance (1);
    tint.colourWriter.pollTimers();
    EXPECT_EQ (settings.saves, 1);
    EXPECT_EQ (stored(), 50);
    EXPECT_EQ (settings.store.getIntValue ("BrushAddonColor.alpha", -1), 255);
    // Changes that leave the colour as written write nothing.
    r.click ("fillButton1");
    clock.advance (1000);
    tint.colourWriter.pollTimers();
    EXPECT_EQ (settings.saves, 1);

    // A mouse release writes a pending colour at once, and only once.
    tint.colorChanged (&picker, packed (255, 1, 60, 3));
    EXPECT_TRUE (tint.colourWriter.isPending());
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, &picker, &picker, juce::Time(), {}, juce::Time(), 1, false);
    tint.colourWriter.mouseUp (event);
    // The clock has not moved since the change, so this second save comes from the mouse release
    // alone.
    EXPECT_EQ (settings.saves, 2);
    EXPECT_EQ (stored(), 60);
    clock.advance (1000);
    tint.colourWriter.pollTimers();
    EXPECT_EQ (settings.saves, 2);

    // Taking the controls down, and the add-on going, write what is pending.
    tint.colorChanged (&picker, packed (255, 1, 70, 3));
    r.layer->releaseUserInterface();
    EXPECT_EQ (stored(), 70);
    tint.colorChanged (&picker, packed (255, 1, 80, 3));
    // Destroys the add-on, so the tint reference must not be used from here on. The settings
    // belong to the rig's services and can still be read.
    r.layer.reset();
    EXPECT_EQ (stored(), 80);
    // One save each for the quiet period, the mouse release, the released controls and the
    // destroyed add-on.
    EXPECT_EQ (settings.saves, 4);
}

TEST (HandTintAddon, TheDemonstrationLayerTintsWherePaintedAndKeepsGreyWhereErased)
{
    for (bool colorize : { false, true })
    {
        SCOPED_TRACE (colorize ? "colorize" : "plain");
        Rig r (colorize, false, 60, 40);
        auto& tint = r.tint();
        tint.color = packed (255, 255, 0, 0);
        // The painted band is 16 pixels wide around y 20, and the erase line below is 8 wide
        // around x 30. That puts (12, 20) on paint alone, (30, 20) on both and (30, 2) on neither.
        handTintBrushSize = 16.0f;
        auto* paint = tint.getPaintTool();
        tint.lineStrokePoint (paint, SxPoint (4, 20), SxPoint (4, 20), nullptr, false);
        tint.lineStrokePoint (paint, SxPoint (56, 20), SxPoint (4, 20), nullptr, false);
        tint.lineStrokeFinished (paint, {});
        handTintBrushSize = 8.0f;
        auto* erase = tint.getEraseTool();
        tint.lineStrokePoint (erase, SxPoint (30, 10), SxPoint (30, 10), nullptr, true);
        tint.lineStrokePoint (erase, SxPoint (30, 30), SxPoint (30, 10), nullptr, true);
        tint.lineStrokeFinished (erase, {});

        SxImageRgbaBytes input (60, 40);
        for (int i = 0; i < 60 * 40; ++i)
            input.pixels[i] = packed (255, 40, 160, 220);
        RenderContext context;
        context.input = &input;
        r.layer->render (&context);
        const auto& out = *r.layer->outputImage;
        // The expected grey equals the mean of the input's channels: (40 + 160 + 220) / 3 = 140.
        const juce::uint32 grey = packed (255, 140, 140, 140);
        EXPECT_EQ (out.getPixel (30, 2), grey);  // never painted
        EXPECT_EQ (out.getPixel (30, 20), grey); // erased again
        // This pixel is 18 pixels left of the erase line's middle, far beyond that brush's radius
        // of 4.
        const juce::uint32 painted = out.getPixel (12, 20);
        if (colorize)
        {
            // Close to the picture's own colour.
            EXPECT_NEAR (sxpixel::byteOf (painted, 1), 40, 6);
            EXPECT_NEAR (sxpixel::byteOf (painted, 3), 220, 6);
        }
        else
        {
            // The red tint: red up, green and blue down.
            EXPECT_GT (sxpixel::byteOf (painted, 1), 200);
            EXPECT_LT (sxpixel::byteOf (painted, 2), 20);
        }
    }
}
