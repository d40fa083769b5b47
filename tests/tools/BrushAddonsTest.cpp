/*
 * Checks the add-ons that a layer carries: a mask painted pixel by pixel, a list of strokes, and
 * an ellipse add-on. The Rig connects a tool harness, a document and a demonstration layer, and
 * the tests drive them through buttons, sliders, keys and pointer strokes before reading back the
 * masks and stroke lists. Brush size and opacity are globals shared between rigs, so a test that
 * wants another value must set it after its last Rig is built. Renders read published copies
 * rather than the data being edited, so several tests compare the two sides.
 */
#include "effects/AddonCallback.h"
#include "effects/LayerCallback.h"
#include "effects/RenderContext.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/AddonDemoLayer.h"
#include "support/ToolHarness.h"
#include "toolkit/SxSlider.h"
#include "tools/addons/BrushAddon.h"
#include "tools/addons/BrushPointListAddon.h"
#include "tools/addons/EllipseAddon.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using tw::test::AddonDemoLayer;
using tw::test::ToolHarness;

namespace brushaddonstest
{
using Document = tw::test::HarnessDocument;

// The demonstration layer in a document of the harness's picture size, its controls built.
struct Rig
{
    // The sizes are set before buildAddonControls because new tools and sliders start from the
    // shared values. The picture is announced at the end, and it is what gives the painted mask
    // its width and height.
    explicit Rig (int w = 400, int h = 300)
        : harness (w, h)
        , doc (harness, w, h)
    {
        // The layer asks these two functions whether a tool is active and has them delete a tool.
        // They are installed anew with every rig.
        Layer::setToolAccess ({ [] (SxTool* tool) { return tool->isActive(); }, [] (SxTool* tool) { delete tool; } });
        // These globals outlive a rig. Without the reset a test would start from whatever size the
        // test before it had left.
        brushAddonBrushSize = 120.0f;
        brushPointListBrushSize = 120.0f;
        brushPointListStrokeOpacity = 1.0f;
        layer.owner = &doc;
        layer.buildAddonControls();
        layer.sourceImageChanged (&doc.preview, false);
    }
    BrushAddon& brush() { return *layer.brush; }
    BrushPointListAddon& strokes() { return *layer.strokes; }
    // Looks among the direct children of the tool's option panel only, by component ID. The result
    // is null when no child has that ID or the child is not a button. IDs end in 1 on the paint
    // tool and in 2 on the erase tool.
    juce::Button* button (SxBrushTool* tool, const char* name)
    {
        return dynamic_cast<juce::Button*> (tool->optionPanel->findChildWithID (name));
    }
    // Drags the tool across the picture from (x0, y) to (x1, y), image pixels.
    void drawWith (SxTool* tool, float x0, float x1, float y)
    {
        harness.activate (tool);
        // The harness takes view positions, so each image point goes through toView first. The
        // halfway point splits the drag into two moves: from 50 to 150 it visits 50, 100 and 150.
        harness.stroke ({ harness.toView (x0, y), harness.toView ((x0 + x1) * 0.5f, y), harness.toView (x1, y) });
    }

    // Members are destroyed in reverse order, so the layer goes first while the document it points
    // to, and the harness the document was built on, still exist. Keep this order.
    ToolHarness harness;
    Document doc;
    AddonDemoLayer layer;
};

// Reads the mask as one run of width * height bytes, which relies on rows following each other
// without padding.
int countBytes (const SxImageAlphaByte& mask, int value)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] == value ? 1 : 0;
    return n;
}

// The sizes are compared first because memcmp reads a's byte count from both buffers. With a
// smaller b it would run past the end.
bool sameMask (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}

//==============================================================================
// An add-on that writes down every call its host makes.
struct Recorder : AddonCallback
{
    // The base constructor attaches the recorder to the layer. The log is held by reference, so it
    // has to outlive the recorder.
    Recorder (Layer* layer, std::string tag, std::vector<std::string>& to)
        : AddonCallback (layer)
        , name (std::move (tag))
        , log (to)
    {
    }
    // An entry is the tag, a colon and the call, for example "first:rescale".
    void note (const char* op) { log.push_back (name + ":" + op); }
    void refreshTools() override { note ("refreshTools"); }
    void controlChangedByName (juce::Component*) override { note ("controlChanged"); }
    void buildOptionUi (Layer*) override { note ("buildOptionUi"); }
    void loadSettings (SxPropertySet&, const LayerSaveOptions&) override { note ("loadSettings"); }
    void saveSettings (SxPropertySet&, const LayerSaveOptions&) override { note ("saveSettings"); }
    // From here on the logged word often differs from the method's name: refreshFromStrokes logs
    // "sourceImageChanged" and addonHook logs "prepareRender". The table in the next test spells
    // the same words, so change both together.
    void refreshFromStrokes (SxImageRgbaBytes*, bool) override { note ("sourceImageChanged"); }
    void rememberActiveTool() override { note ("releaseControls"); }
    void rescaleStrokes (SxImageRgbaBytes*, SxImageRgbaBytes*) override { note ("rescale"); }
    void renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*) override { note ("restore"); }
    void addonHook (RenderContext*) override { note ("prepareRender"); }

    std::string name;
    std::vector<std::string>& log;
};

// Each table row makes one call on the layer and compares the whole log. A call that arrived
// twice, in the wrong order or along with another kind of call would therefore fail, not just a
// missing one.
TEST (LayerAddons, EveryHostCallReachesEachAddonInConstructionOrder)
{
    std::vector<std::string> log;
    Layer layer;
    // The pointers are not kept, since constructing a recorder is enough to attach it. The order
    // of these two lines is the order the log has to show.
    new Recorder (&layer, "first", log);
    new Recorder (&layer, "second", log);
    SxImageRgbaBytes small (8, 6), large (16, 12);
    SxPropertySet set;
    RenderContext context;
    context.input = &small;
    juce::Component sender ("anything");

    // The first half of each pair is both the trace label and the word expected in the log. The
    // lambdas capture the locals above by reference, so those must stay declared before the table.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        { "refreshTools", [&] { layer.refreshControls(); } },
        { "controlChanged", [&] { layer.controlChanged (&sender); } },
        { "buildOptionUi", [&] { layer.buildAddonControls(); } },
        { "loadSettings", [&] { layer.loadState (set, {}); } },
        { "saveSettings", [&] { layer.saveState (set, {}); } },
        { "sourceImageChanged", [&] { layer.sourceImageChanged (&large, false); } },
        { "releaseControls", [&] { layer.releaseUserInterface(); } },
        { "rescale", [&] { layer.rescaleToImage (&small, &large); } },
        { "restore", [&] { layer.renderAddonMasks (&small, &large); } },
        { "prepareRender", [&] { layer.render (&context); } },
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.first);
        log.clear();
        call.second();
        const std::vector<std::string> expected = { std::string ("first:") + call.first,
                                                    std::string ("second:") + call.first };
        EXPECT_EQ (log, expected);
    }
    // Destroying one detaches it; the other still hears the host.
    delete layer.addons.front();
    // The log still holds the two entries of the table's last row, which would spoil the
    // comparison with a single entry.
    log.clear();
    layer.refreshControls();
    EXPECT_EQ (log, std::vector<std::string> { "second:refreshTools" });
}

// Both add-ons give their buttons the same IDs; for instance, each erase tool has a "fillButton2".
// An add-on that matched on the ID alone would answer the other one's button, so it has to check
// that the sender is its own.
TEST (LayerAddons, AMaskButtonActsOnlyOnTheAddonThatMadeIt)
{
    Rig r;
    // Something in both masks: a painted dab cleared away, and one stroke.
    r.layer.controlChanged (r.button (r.brush().getPaintTool(), "clearButton1"));
    r.drawWith (r.strokes().getPaintTool(), 50, 150, 100);
    ASSERT_EQ (r.strokes().strokes.size(), 1u);
    ASSERT_EQ (countBytes (*r.brush().getMaskForRender(), 0), 400 * 300);

    // The stroke add-on's Fill reaches the painted mask, which ignores it...
    r.layer.controlChanged (r.button (r.strokes().getEraseTool(), "fillButton2"));
    EXPECT_TRUE (r.strokes().strokes.empty());
    // Filling drops the strokes and raises the starting level to 1, so the filled state is held
    // without any stroke.
    EXPECT_EQ (r.strokes().maskFilled, 1);
    EXPECT_EQ (countBytes (*r.brush().getMaskForRender(), 0), 400 * 300);

    // ...and the painted mask's Fill leaves the strokes alone.
    r.drawWith (r.strokes().getPaintTool(), 50, 150, 100);
    r.layer.controlChanged (r.button (r.brush().getPaintTool(), "fillButton1"));
    EXPECT_EQ (countBytes (*r.brush().getMaskForRender(), 255), 400 * 300);
    EXPECT_EQ (r.strokes().strokes.size(), 1u);
    EXPECT_EQ (r.layer.ellipses->ellipses.size(), 0u);
}

TEST (LayerAddons, ReleasedControlsLeaveKeysAndSlidersInert)
{
    Rig r;
    // Both pointers are fetched before the release, because getSizeSlider gives null afterwards.
    // The paint tool may still be read at the end, since the host keeps it in its tool list.
    auto* paint = r.brush().getPaintTool();
    auto* oldSlider = r.brush().getSizeSlider (0);
    ASSERT_NE (oldSlider, nullptr);
    r.layer.releaseUserInterface();

    for (int code : { '[', ']' })
    {
        EXPECT_FALSE (r.layer.keyPressed (juce::KeyPress (code)));
        EXPECT_FALSE (r.brush().keyPressed (juce::KeyPress (code)));
        EXPECT_FALSE (r.strokes().keyPressed (juce::KeyPress (code)));
    }
    EXPECT_EQ (brushAddonBrushSize, 120.0f);
    EXPECT_EQ (brushPointListBrushSize, 120.0f);
    // The point-list add-on deleted its own tools; the host still holds the ellipse tool and the
    // painted mask's two.
    EXPECT_EQ (r.strokes().getPaintTool(), nullptr);
    EXPECT_EQ (r.layer.tools.size(), 3u);
    // A late change of a slider the host has not deleted yet reaches no tool.
    oldSlider->slider->setValue (40.0, juce::sendNotificationSync);
    // Had the old slider still been linked to its tool, the diameter would now be 40.
    EXPECT_EQ (paint->diameter, 120.0f);
    EXPECT_EQ (r.brush().getSizeSlider (1), nullptr);
}

//==============================================================================
TEST (BrushAddons, TheSharedSizeMovesBothSlidersAndBothTools)
{
    Rig r;
    // Building the second rig writes 120 to the same globals again, so it has to happen before any
    // slider moves.
    Rig other;
    for (int which : { 0, 1 })
    {
        SCOPED_TRACE (which);
        // Both sizes lie within the range of 5 to 250 and are whole numbers, which float and
        // double hold exactly, so plain equality works. The stroke family gets size + 1 (34 and
        // 202), which would reveal a value leaking from one family to the other.
        const float size = which == 0 ? 33.0f : 201.0f;
        r.brush().getSizeSlider (which)->slider->setValue (size, juce::sendNotificationSync);
        EXPECT_EQ (brushAddonBrushSize, size);
        EXPECT_EQ (r.brush().getSizeSlider (1 - which)->slider->getValue(), size);
        EXPECT_EQ (r.brush().getPaintTool()->diameter, size);
        EXPECT_EQ (r.brush().getEraseTool()->diameter, size);

        r.strokes().getSizeSlider (which)->slider->setValue (size + 1, juce::sendNotificationSync);
        EXPECT_EQ (brushPointListBrushSize, size + 1);
        EXPECT_EQ (r.strokes().getSizeSlider (1 - which)->slider->getValue(), size + 1);
        EXPECT_EQ (r.strokes().getPaintTool()->diameter, size + 1);
        EXPECT_EQ (r.strokes().getEraseTool()->diameter, size + 1);
        // Each family keeps its own size.
        EXPECT_EQ (brushAddonBrushSize, size);
    }
    // A painted mask elsewhere draws with the shared size once its controls are built again.
    other.layer.releaseUserInterface();
    // The loop's last pass left 201 in the shared size. The new controls must start from it
    // although this rig's own sliders were never moved.
    other.layer.buildAddonControls();
    EXPECT_EQ (other.brush().getPaintTool()->diameter, 201.0f);
    EXPECT_EQ (other.brush().getSizeSlider (0)->slider->getValue(), 201.0);
}

TEST (BrushAddons, BracketKeysStepTheSizeByATenthOfTheLargestWithinTheRange)
{
    struct Case
    {
        float from;
        int key;
        bool handled;
        float to;
    };
    // The step is 250 / 10 = 25. So 120 becomes 145, 240 would become 265 and stops at 250, and 20
    // would become -5 and stops at 5. A key that cannot change the size, such as ] at 250, is
    // reported as not handled.
    const Case cases[] = { { 250, ']', false, 250 }, { 120, ']', true, 145 }, { 240, ']', true, 250 },
                           { 20, '[', true, 5 },     { 5, '[', false, 5 },    { 130, '[', true, 105 },
                           { 120, 'a', false, 120 }, { 5, ']', true, 30 } };
    for (int family : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (family) + " " + juce::String (c.from) + " " +
                          juce::String::charToString (c.key));
            Rig r;
            float& size = family == 0 ? brushAddonBrushSize : brushPointListBrushSize;
            // The rig's constructor has just written 120 to both sizes, so the starting value of
            // the case goes in afterwards.
            size = c.from;
            const bool handled = family == 0 ? r.brush().keyPressed (juce::KeyPress (c.key))
                                             : r.strokes().keyPressed (juce::KeyPress (c.key));
            EXPECT_EQ (handled, c.handled);
            EXPECT_EQ (size, c.to);
            auto* slider = family == 0 ? r.brush().getSizeSlider (1) : r.strokes().getSizeSlider (1);
            // Both arms of the conditional need one type, so the first is cast to the base class
            // and the second converts to it.
            auto* tool = family == 0 ? (SxBrushTool*) r.brush().getEraseTool() : r.strokes().getEraseTool();
            // The starting size was written straight into the global, which tells neither slider
            // nor tool. Only a handled key brings them into line, so they are compared only then.
            if (c.handled)
            {
                EXPECT_EQ (slider->slider->getValue(), (double) c.to);
                EXPECT_EQ (tool->diameter, c.to);
            }
        }
}

TEST (BrushAddons, KeysDoNothingWhileAStrokeIsDrawn)
{
    Rig r;
    // A point without a matching lineStrokeFinished leaves the add-on in the middle of a stroke.
    // Otherwise the key would step the size to 145.
    r.strokes().lineStrokePoint (r.strokes().getPaintTool(), SxPoint (10, 10), SxPoint (10, 10), nullptr, false);
    EXPECT_FALSE (r.strokes().keyPressed (juce::KeyPress (']')));
    EXPECT_EQ (brushPointListBrushSize, 120.0f);
}

TEST (BrushAddon, ANewPictureGivesAFreshMaskOfItsSize)
{
    for (bool fill : { false, true })
    {
        SCOPED_TRACE (fill);
        Layer layer;
        auto* addon = new BrushAddon (&layer, fill);
        // There is no mask until the first picture arrives, because its size comes from the
        // picture.
        EXPECT_EQ (addon->getBrushMask(), nullptr);
        SxImageRgbaBytes first (40, 30), second (25, 60);
        layer.sourceImageChanged (&first, false);
        // 99 is neither of the two starting levels, 0 and 255, so this pixel later shows whether
        // the held mask was kept or reset.
        addon->getBrushMask()->pixels[7] = 99;
        addon->brushMaskPainted (FloatBox (0.0f, 0.0f, 39.0f, 29.0f)); // as a brush does after its dabs
        // Taken before the second picture arrives. It must keep its 40 x 30 pixels while the
        // add-on moves on to a mask of 25 x 60.
        const auto heldByARender = addon->getMaskForRender();
        layer.sourceImageChanged (&second, false);
        const auto* mask = addon->getBrushMask();
        ASSERT_NE (mask, nullptr);
        EXPECT_EQ (mask->width, 25);
        EXPECT_EQ (mask->height, 60);
        EXPECT_EQ (countBytes (*mask, fill ? 255 : 0), 25 * 60);
        // The mask a render still holds stays whole.
        EXPECT_EQ (heldByARender->width, 40);
        EXPECT_EQ (heldByARender->pixels[7], 99);
    }
}

TEST (BrushAddon, ARenderReadsACopyThatLaterDabsLeaveAlone)
{
    Rig r (200, 120);
    auto* paint = r.brush().getPaintTool();
    r.layer.controlChanged (r.button (paint, "clearButton1"));
    r.drawWith (paint, 20.0f, 60.0f, 40.0f);
    const auto heldByARender = r.brush().getMaskForRender();
    ASSERT_NE (heldByARender, nullptr);
    // Different addresses show that the render has a mask of its own; the next check shows that
    // the contents agree.
    EXPECT_NE (static_cast<const SxImageAlphaByte*> (heldByARender.get()), r.brush().getBrushMask());
    EXPECT_TRUE (sameMask (*heldByARender, *r.brush().getBrushMask())) << "the render sees the finished stroke";
    // Some pixels must be untouched and some painted. Otherwise two blank masks would pass the
    // comparison above.
    EXPECT_GT (countBytes (*heldByARender, 0), 0);
    EXPECT_LT (countBytes (*heldByARender, 0), 200 * 120);

    // A deep copy is needed as the reference. If a later stroke changed the held mask in place,
    // comparing it with itself would show nothing.
    std::unique_ptr<SxImageAlphaByte> before (heldByARender->clone());
    r.drawWith (paint, 120.0f, 180.0f, 90.0f);
    EXPECT_TRUE (sameMask (*heldByARender, *before)) << "a later stroke changed the mask a render holds";
    EXPECT_TRUE (sameMask (*r.brush().getMaskForRender(), *r.brush().getBrushMask()));
    // Shows that the second stroke did reach the published mask, without which the unchanged held
    // copy would prove nothing.
    EXPECT_FALSE (sameMask (*r.brush().getMaskForRender(), *before));
}

TEST (BrushAddon, FillClearAndInvertSetTheMaskAndTheEffectShowsThroughIt)
{
    Rig r (40, 30);
    auto* paint = r.brush().getPaintTool();
    auto* erase = r.brush().getEraseTool();
    SxImageAlphaByte& mask = *r.brush().getBrushMask();
    // A ramp of all byte values, so that the inversion is checked on more than the two extremes.
    for (int i = 0; i < 40 * 30; ++i)
        mask.pixels[i] = (juce::uint8) (i % 256);

    r.layer.controlChanged (r.button (erase, "invertButton2"));
    const auto inverted = r.brush().getMaskForRender();
    // Pixel 0 goes from 0 to 255, pixel 17 from 17 to 238, pixel 255 from 255 to 0. Pixel 1000
    // holds 1000 % 256 = 232 and becomes 23.
    for (int i : { 0, 17, 255, 1000 })
        EXPECT_EQ (inverted->pixels[i], 255 - i % 256);
    r.layer.controlChanged (r.button (paint, "clearButton1"));
    EXPECT_EQ (countBytes (*r.brush().getMaskForRender(), 0), 40 * 30);
    r.layer.controlChanged (r.button (erase, "fillButton2"));
    EXPECT_EQ (countBytes (*r.brush().getMaskForRender(), 255), 40 * 30);

    // Half the mask clear: there the input shows, elsewhere the effect.
    r.layer.controlChanged (r.button (paint, "clearButton1"));
    // Inverting a cleared mask leaves 255 everywhere, the starting point for clearing one half by
    // hand.
    r.layer.controlChanged (r.button (paint, "invertButton1"));
    // 40 * 15 bytes are the rows 0 to 14. The box passed next names the same rows with its last
    // row included, and the call publishes the change to renders.
    std::memset (r.brush().getBrushMask()->pixels, 0, 40 * 15);
    r.brush().brushMaskPainted (FloatBox (0.0f, 0.0f, 39.0f, 14.0f));
    SxImageRgbaBytes input (40, 30), effect (40, 30), out (40, 30);
    for (int i = 0; i < 40 * 30; ++i)
    {
        input.pixels[i] = sxpixel::makeWord (255, 10, 20, 30);
        effect.pixels[i] = sxpixel::makeWord (255, 200, 100, 0);
    }
    RenderContext context;
    context.input = &input;
    r.brush().applyMaskedEffect (context, out, &effect);
    // Row 3 lies in the cleared half and row 20 in the filled one. Input and effect differ in each
    // colour value, so the two cannot be confused.
    EXPECT_EQ (out.getPixel (5, 3), input.getPixel (5, 3));
    EXPECT_EQ (out.getPixel (5, 20), effect.getPixel (5, 20));
}

//==============================================================================
TEST (BrushPointListAddon, StrokesKeepTheirToolsStyleAndInvertAndTheButtonsChangeThem)
{
    Rig r;
    // Written to the shared value without touching a slider. The strokes drawn next must still
    // record 60.
    brushPointListBrushSize = 60.0f;
    r.drawWith (r.strokes().getPaintTool(), 40, 200, 80);
    r.drawWith (r.strokes().getEraseTool(), 60, 220, 150);
    ASSERT_EQ (r.strokes().strokes.size(), 2u);
    EXPECT_FALSE (r.strokes().isDrawing());
    for (const auto& s : r.strokes().strokes)
    {
        EXPECT_EQ (s.getColor(), 0u);
        EXPECT_EQ (s.getDiameter(), 60.0f);
        EXPECT_EQ (s.getSoftness(), 1.0f);
        EXPECT_EQ (s.getOpacity(), 1.0f);
        EXPECT_GT (s.mLine.size(), 2u);
    }
    EXPECT_EQ (r.strokes().strokes[0].strokeStyle, 0);
    EXPECT_EQ (r.strokes().strokes[1].strokeStyle, 1);

    auto* paint = r.strokes().getPaintTool();
    // Inverting swaps the style of each stroke, 0 for paint and 1 for erase, and the starting
    // level as well. The level reads 0 after this press and 1 after the next, and the erase tool's
    // button does the same work as this one.
    r.layer.controlChanged (r.button (paint, "invertButton1"));
    EXPECT_EQ (r.strokes().strokes[0].strokeStyle, 1);
    EXPECT_EQ (r.strokes().strokes[1].strokeStyle, 0);
    EXPECT_EQ (r.strokes().maskFilled, 0);
    r.layer.controlChanged (r.button (r.strokes().getEraseTool(), "invertButton2"));
    EXPECT_EQ (r.strokes().strokes[0].strokeStyle, 0);
    EXPECT_EQ (r.strokes().maskFilled, 1);

    // Clear and Fill both drop the strokes and differ only in the level they leave, 0 or 1. A new
    // stroke is drawn between them so that Fill has something to drop.
    r.layer.controlChanged (r.button (paint, "clearButton1"));
    EXPECT_TRUE (r.strokes().strokes.empty());
    EXPECT_EQ (r.strokes().maskFilled, 0);
    r.drawWith (paint, 40, 200, 80);
    r.layer.controlChanged (r.button (paint, "fillButton1"));
    EXPECT_TRUE (r.strokes().strokes.empty());
    EXPECT_EQ (r.strokes().maskFilled, 1);
    // What a render draws follows: a filled mask and no strokes.
    const auto mask = r.strokes().renderPublishedMask (400, 300);
    EXPECT_EQ (countBytes (*mask, 255), 400 * 300);
}

TEST (BrushPointListAddon, StampingThePendingPointsAfterEachPointEqualsTheWholeStrokeAtTheEnd)
{
    Rig r (120, 90);
    brushPointListBrushSize = 17.0f;
    // Partial opacity matters here: at full opacity a second stamp on a covered pixel could go
    // unseen.
    brushPointListStrokeOpacity = 0.6f;
    auto& addon = r.strokes();
    SxImageAlphaByte incremental (120, 90), whole (120, 90);
    // Both masks start at the same middle level, so counting the bytes that are still 40 gives the
    // pixels no dab has changed.
    std::memset (incremental.pixels, 40, 120 * 90);
    std::memset (whole.pixels, 40, 120 * 90);
    // Dabs overlap: a point stamped twice would show.
    SxPoint previous (20, 30);
    // The points run from x = 20 to 20 + 3.5 * 24 = 104 while y cycles through 30 to 38.
    // Neighbours are far closer than the diameter of 17, so each dab overlaps the one before.
    for (int i = 0; i < 25; ++i)
    {
        const SxPoint p (20.0f + 3.5f * (float) i, 30.0f + (float) (i % 5) * 2.0f);
        addon.lineStrokePoint (addon.getPaintTool(), p, previous, nullptr, false);
        previous = p;
        // Mode 1 stamps the points added since the last call and uses them up, so the pending list
        // is empty straight afterwards.
        addon.renderStrokes (&incremental, 1);
        EXPECT_TRUE (addon.takePendingPoints().empty());
    }
    // Mode 2 stamps the current stroke from its first point. This has to run before
    // lineStrokeFinished, since there is no current stroke after it.
    addon.renderStrokes (&whole, 2);
    EXPECT_TRUE (sameMask (incremental, whole));
    EXPECT_GT (countBytes (whole, 40), 0);
    EXPECT_LT (countBytes (whole, 40), 120 * 90);

    // Outside a stroke modes 1 and 2 stamp nothing, and 3 is 0 plus the stroke being drawn.
    addon.lineStrokeFinished (addon.getPaintTool(), addon.getCurrentStroke().mLine);
    SxImageAlphaByte untouched (120, 90);
    addon.renderStrokes (&untouched, 1);
    addon.renderStrokes (&untouched, 2);
    EXPECT_EQ (countBytes (untouched, 0), 120 * 90);
    SxImageAlphaByte all (120, 90), expected (120, 90);
    // No stroke is under way any more, so mode 3 must equal the finished strokes rendered on their
    // own.
    addon.renderStrokes (&all, 3);
    renderStrokesToMask (expected, addon.strokes);
    EXPECT_TRUE (sameMask (all, expected));
}

TEST (BrushPointListAddon, RescaleDoublesPointsAndDiametersAndRestoreGivesTheExactValues)
{
    Rig r (800, 600);
    brushPointListBrushSize = 37.0f;
    r.drawWith (r.strokes().getPaintTool(), 40.3f, 700.7f, 101.9f);
    r.drawWith (r.strokes().getEraseTool(), 12.0f, 333.3f, 555.5f);
    // A copy by value, because the rescale changes the add-on's own list in place.
    const SxStrokeList before = r.strokes().strokes;
    SxImageRgbaBytes preview (800, 600), full (1600, 1200);

    r.layer.rescaleToImage (&preview, &full);
    ASSERT_EQ (r.strokes().strokes.size(), before.size());
    for (size_t s = 0; s < before.size(); ++s)
    {
        const auto& now = r.strokes().strokes[s];
        // From 800 to 1600 pixels the factor is 2, so a diameter of 37 becomes 74.
        EXPECT_EQ (now.getDiameter(), before[s].getDiameter() * 2.0f);
        ASSERT_EQ (now.mLine.size(), before[s].mLine.size());
        for (size_t i = 0; i < now.mLine.size(); ++i)
        {
            EXPECT_FLOAT_EQ (now.mLine[i].x, before[s].mLine[i].x * 2.0f);
            EXPECT_FLOAT_EQ (now.mLine[i].y, before[s].mLine[i].y * 2.0f);
        }
    }
    // The renders draw the rescaled strokes.
    EXPECT_EQ (r.strokes().getPublishedStrokes()->finished->front().getDiameter(), 74.0f);

    // Called with the same pair of images, this undoes the rescale and brings the original strokes
    // back.
    r.layer.renderAddonMasks (&preview, &full);
    // A restore without a rescale before it keeps the strokes.
    r.layer.renderAddonMasks (&preview, &full);
    ASSERT_EQ (r.strokes().strokes.size(), before.size());
    for (size_t s = 0; s < before.size(); ++s)
    {
        const auto& now = r.strokes().strokes[s];
        EXPECT_EQ (now.getDiameter(), before[s].getDiameter());
        ASSERT_EQ (now.mLine.size(), before[s].mLine.size());
        // Comparing bytes covers the weight and pen values of each point as well as x and y, and
        // allows no rounding.
        EXPECT_EQ (std::memcmp (now.mLine.data(), before[s].mLine.data(), now.mLine.size() * sizeof (SxPoint)), 0);
    }
}
} // namespace brushaddonstest

namespace brushaddonstest
{
TEST (LayerAddons, TheDemonstrationLayerShowsItsEffectOnlyWhereEveryMaskLetsIt)
{
    Rig r (60, 40);
    // One ellipse far larger than the picture, inverted: the effect (grey) everywhere...
    SxEllipse all (SxPoint (30, 20), SxPoint (600, 600), 0.0);
    all.innerFraction = 0.9;
    r.layer.ellipses->ellipses = { all };
    r.layer.ellipses->setInvert (true);
    // The list and its settings were changed directly, so they have to be published before a
    // render can see them.
    r.layer.ellipses->publishEllipses();
    // ...except under an erase stroke across the top rows and a cleared corner of the painted mask.
    brushPointListBrushSize = 8.0f;
    // A complete stroke can be handed over without sending its points first. The points are 6
    // apart with a diameter of 8, so the dabs overlap, and the pixel checked at (12, 4) is the
    // centre of the third.
    r.strokes().lineStrokeFinished (
        r.strokes().getEraseTool(),
        SxPointList { SxPoint (0, 4), SxPoint (6, 4), SxPoint (12, 4), SxPoint (18, 4), SxPoint (24, 4) });
    auto* mask = r.brush().getBrushMask();
    // Clears the columns 50 to 59 of the rows 30 to 39, the bottom right corner of the 60 x 40
    // mask.
    for (int y = 30; y < 40; ++y)
        std::memset (mask->getLinePointer (y) + 50, 0, 10);
    r.brush().brushMaskPainted (FloatBox (50.0f, 30.0f, 59.0f, 39.0f)); // as a brush does after its dabs

    SxImageRgbaBytes input (60, 40);
    for (int i = 0; i < 60 * 40; ++i)
        input.pixels[i] = sxpixel::makeWord (255, 240, 30, 30);
    RenderContext context;
    context.input = &input;
    r.layer.render (&context);
    const auto& out = *r.layer.outputImage;
    EXPECT_EQ (out.getPixel (12, 4), input.getPixel (12, 4));   // erased by the stroke
    EXPECT_EQ (out.getPixel (55, 35), input.getPixel (55, 35)); // cleared in the painted mask
    // Row 22 is well below the stroke along row 4, and column 30 is left of the cleared corner, so
    // no mask holds the effect back here. The input has 240, 30 and 30, which a value near 100
    // cannot be taken for.
    const juce::uint32 grey = out.getPixel (30, 22);
    for (int channel = 1; channel < 4; ++channel)
        EXPECT_NEAR (sxpixel::byteOf (grey, channel), 100, 2);
}
} // namespace brushaddonstest
