// The drawing pad's strokes and dabs at the pad-to-mask scale, what it shows, and the dialog's
// Clear, Cancel and Apply over the pop-up test host.
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit_extra/SxDrawCanvas.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace tw::test;

namespace
{
// Builds the event by hand so a handler can be called directly, with no real pointer or message
// loop. Both positions are in c's own coordinates. The last argument tells a drag from a plain
// click, and one timestamp serves as both press time and event time.
juce::MouseEvent padEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, dragged);
}

// A press at from, drag events at each of the points, and the release at the last.
void drawStroke (SxDrawOnCanvasComponent& pad, juce::Point<float> from, std::vector<juce::Point<float>> path)
{
    // Every event of a stroke carries the same press position, from, as JUCE itself does while a
    // button stays down.
    pad.mouseDown (padEvent (pad, from, from, false));
    for (auto at : path)
        pad.mouseDrag (padEvent (pad, at, from, true));
    // An empty path makes this a plain click: the release lands on the press point and is not
    // marked as dragged.
    pad.mouseUp (padEvent (pad, path.empty() ? from : path.back(), from, ! path.empty()));
}

// Serves as the listener of a bare pad and also as the owner of the dialog. The two vectors grow
// together, so senders[i] belongs to reports[i]. Each report is the full list of strokes at that
// moment, not just the newest one.
struct StrokeRecorder : public SxDrawOnCanvasComponentCallback
{
    void canvasStrokesChanged (juce::Component* sender, std::vector<SxPointList> strokes) override
    {
        senders.push_back (sender);
        reports.push_back (std::move (strokes));
    }
    std::vector<juce::Component*> senders;
    std::vector<std::vector<SxPointList>> reports;
};

// 255 is the untouched value, and dabs pull bytes down towards 0. The fill treats the mask as one
// run of w * h bytes, one per pixel, and differingBytes walks it the same way.
std::unique_ptr<SxImageAlphaByte> blankMask (int w, int h)
{
    auto mask = std::make_unique<SxImageAlphaByte> (w, h);
    std::memset (mask->pixels, 255, (size_t) w * (size_t) h);
    return mask;
}

// The mask a blank one becomes with the starting brush stamped at each mask point.
std::unique_ptr<SxImageAlphaByte> expectedMask (int w, int h, const std::vector<SxPoint>& maskPoints)
{
    // The brush must equal the pad's starting brush, since results are compared byte for byte. The
    // points are already in mask pixels, while the diameter of 15 is not doubled: only positions
    // are scaled from pad to mask.
    auto mask = blankMask (w, h);
    SxBrush brush (15.0f, 1.0f, 1.0f);
    for (const auto& p : maskPoints)
        stampBrushDab (*mask, nullptr, p, brush, 1.0f);
    return mask;
}

// Both masks must have the same size, because only a's width and height bound the loop.
int differingBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    int n = 0;
    for (int i = 0; i < a.width * a.height; ++i)
        n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}

// Takes a snapshot through the component's own painting, so it checks what a user would see
// without needing a window on screen. x and y are pad pixels.
juce::Colour shownAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

// A pad of the dialog's size over a 1400 x 500 mask (two mask pixels per pad pixel).
struct PadFixture : public ::testing::Test
{
    PadFixture()
    {
        // Both sizes feed the scale: 1400 / 700 = 2 across and 500 / 250 = 2 down.
        pad.setSize (700, 250);
        pad.setCanvasMask (mask.get());
    }
    // The pad is declared last, so it is built after the recorder whose address it takes, and
    // destroyed before the recorder and the mask it was handed.
    StrokeRecorder recorder;
    std::unique_ptr<SxImageAlphaByte> mask = blankMask (1400, 500);
    SxDrawOnCanvasComponent pad { "pad", &recorder };
};
} // namespace

TEST_F (PadFixture, AClickRecordsOnePointAndStampsOneDabAtTwiceItsPlace)
{
    drawStroke (pad, { 120.0f, 80.0f }, {});
    ASSERT_EQ (pad.getStrokes().size(), 1u);
    ASSERT_EQ (pad.getStrokes()[0].size(), 1u);
    const SxPoint& p = pad.getStrokes()[0][0];
    EXPECT_EQ (p.x, 120.0f);
    EXPECT_EQ (p.y, 80.0f);
    EXPECT_EQ (p.weight, 1.0f);
    EXPECT_EQ (p.extra1, 0.0f);
    // Comparing the whole mask also catches a stray dab anywhere else, not just a wrong one at the
    // click.
    EXPECT_EQ (differingBytes (*mask, *expectedMask (1400, 500, { SxPoint (240.0f, 160.0f) })), 0);
    // Needed beside the comparison above, which would also pass if stamping left both masks blank.
    EXPECT_LT (mask->getLinePointer (160)[240], 10);

    // Told once, at the release, with a copy of the one stroke.
    ASSERT_EQ (recorder.reports.size(), 1u);
    EXPECT_EQ (recorder.senders[0], &pad);
    EXPECT_EQ (recorder.reports[0].size(), 1u);
    // The box around the dab (half = 15 / 2 + 1) in pad coordinates, and the shown picture follows.
    EXPECT_EQ (pad.getLastDirtyBox(), FloatBox (112.0f, 72.0f, 128.0f, 88.0f));
    // The display image has the mask's size, so it is read at mask coordinates, not at the click's
    // 120, 80.
    EXPECT_LT (pad.getDisplayImage().getPixelAt (240, 160).getRed(), 10);
}

TEST_F (PadFixture, ADragAddsPointsOneStepApartAndStampsEachOne)
{
    // 20 pixels with the starting brush's step of 15 / 7: 9 points after the first.
    drawStroke (pad, { 100.0f, 100.0f }, { { 106.0f, 100.0f }, { 113.0f, 100.0f }, { 120.0f, 100.0f } });
    // The three events move 6, 7 and 7 pixels, yet the spacing runs on across them because each is
    // measured from the last recorded point, not the last event. They add 2, 4 and 3 points, 9 in
    // all. Measuring from event to event would give 2 + 3 + 3 = 8.
    ASSERT_EQ (pad.getStrokes().size(), 1u);
    const auto& stroke = pad.getStrokes()[0];
    ASSERT_EQ (stroke.size(), 10u);
    const float step = 15.0f / 7.0f;
    std::vector<SxPoint> onMask;
    for (size_t i = 0; i < stroke.size(); ++i)
    {
        EXPECT_NEAR (stroke[i].x, 100.0f + step * (float) i, 1e-3f) << i;
        EXPECT_EQ (stroke[i].y, 100.0f);
        EXPECT_EQ (stroke[i].weight, 1.0f);
        // Uses the recorded coordinates rather than the computed ones, so rounding in the step
        // cannot upset the exact byte comparison.
        onMask.push_back (SxPoint (stroke[i].x * 2.0f, stroke[i].y * 2.0f));
    }
    EXPECT_EQ (differingBytes (*mask, *expectedMask (1400, 500, onMask)), 0);
    ASSERT_EQ (recorder.reports.size(), 1u);
    EXPECT_EQ (recorder.reports[0][0].size(), 10u);
}

TEST_F (PadFixture, ADragShorterThanAStepAddsNothingAndASecondStrokeStartsANewList)
{
    // The move of 1 across and 1 down is about 1.41 long, below the step of about 2.14. The dirty
    // box therefore stays the one left by the press, 50 - 8 to 50 + 8.
    drawStroke (pad, { 50.0f, 50.0f }, { { 51.0f, 51.0f } });
    const FloatBox afterPress = pad.getLastDirtyBox();
    EXPECT_EQ (pad.getStrokes()[0].size(), 1u);
    EXPECT_EQ (afterPress, FloatBox (42.0f, 42.0f, 58.0f, 58.0f));
    drawStroke (pad, { 300.0f, 200.0f }, { { 300.0f, 210.0f } });
    ASSERT_EQ (pad.getStrokes().size(), 2u);
    EXPECT_EQ (pad.getStrokes()[1].size(), 5u); // floor(10 / (15 / 7)) = 4 after the first
    // The second report holds both strokes, since earlier ones stay in the list until the canvas
    // is cleared or given new strokes.
    EXPECT_EQ (recorder.reports.back().size(), 2u);
}

TEST (DrawCanvasPad, AMaskNarrowerThanThePadPutsEveryDabInColumnZero)
{
    StrokeRecorder recorder;
    SxDrawOnCanvasComponent pad ("pad", &recorder);
    pad.setSize (700, 250);
    auto mask = blankMask (600, 500); // 600 / 700 = 0 across, 2 down
    pad.setCanvasMask (mask.get());
    // The scale is a whole-number division, so across it is 400 * 0 = 0 whatever the click's x,
    // while down it is 100 * 2 = 200.
    drawStroke (pad, { 400.0f, 100.0f }, {});
    EXPECT_EQ (differingBytes (*mask, *expectedMask (600, 500, { SxPoint (0.0f, 200.0f) })), 0);
}

TEST (DrawCanvasPad, WithoutAMaskItShowsRedAndClearingOnlyDropsStrokes)
{
    StrokeRecorder recorder;
    SxDrawOnCanvasComponent pad ("pad", &recorder);
    pad.setSize (70, 25);
    // Strokes are recorded even with no mask to stamp them into.
    drawStroke (pad, { 10.0f, 10.0f }, { { 30.0f, 10.0f } });
    EXPECT_EQ (pad.getStrokes().size(), 1u);
    EXPECT_EQ (shownAt (pad, 35, 12), juce::Colour (255, 0, 0));
    pad.clearCanvas();
    EXPECT_TRUE (pad.getStrokes().empty());

    // With a mask, its grey picture covers the pad, stretched.
    auto mask = blankMask (140, 50);
    // Blackens the 2 x 2 block of mask pixels that shrinks onto pad pixel 35, 12 (70 / 2 and 24 /
    // 2), so the pixel shown has only black under it.
    mask->getLinePointer (24)[70] = 0;
    mask->getLinePointer (24)[71] = 0;
    mask->getLinePointer (25)[70] = 0;
    mask->getLinePointer (25)[71] = 0;
    pad.setCanvasMask (mask.get());
    EXPECT_EQ (shownAt (pad, 5, 5), juce::Colours::white);
    EXPECT_EQ (shownAt (pad, 35, 12), juce::Colours::black);
}

TEST_F (PadFixture, ClearingBlanksTheMaskAndRedrawingStampsStoredStrokesStretchedToIt)
{
    drawStroke (pad, { 100.0f, 100.0f }, { { 140.0f, 100.0f } });
    pad.clearCanvas();
    EXPECT_TRUE (pad.getStrokes().empty());
    EXPECT_EQ (differingBytes (*mask, *blankMask (1400, 500)), 0);
    // Mask pixel 240, 200 is pad point 120, 100, the middle of the stroke just cleared, so the
    // shown picture was refreshed along with the mask.
    EXPECT_EQ (pad.getDisplayImage().getPixelAt (240, 200), juce::Colours::white);

    // A straight stroke is unchanged by smoothing, and stretching 700 x 250 onto 1400 x 500
    // doubles it: the redrawn mask is the one the strokes were drawn with.
    SxPointList straight;
    // The points lie 4 pixels apart, wider than the drag step. Redrawing stamps one dab per stored
    // point and fills in none between them, so ten dabs are expected.
    for (int i = 0; i < 10; ++i)
        straight.push_back (SxPoint (100.0f + 4.0f * (float) i, 100.0f));
    pad.setStrokes ({ straight });
    EXPECT_EQ (differingBytes (*mask, *blankMask (1400, 500)), 0); // setStrokes draws nothing
    pad.redrawAllStrokes();
    std::vector<SxPoint> onMask;
    for (const auto& p : straight)
        onMask.push_back (SxPoint (p.x * 2.0f, p.y * 2.0f));
    EXPECT_EQ (differingBytes (*mask, *expectedMask (1400, 500, onMask)), 0);
}

TEST_F (PadFixture, ANewBrushDiameterTakesItsWholePart)
{
    // The fraction is dropped, not rounded: 31.8 becomes 31. Half of that is again a whole number,
    // 15, which gives the margin of 16 around the click.
    pad.setBrushDiameter (31.8f);
    EXPECT_EQ (pad.getBrush().diameter, 31.0f);
    drawStroke (pad, { 200.0f, 100.0f }, {});
    EXPECT_EQ (pad.getLastDirtyBox(), FloatBox (184.0f, 84.0f, 216.0f, 116.0f)); // 31 / 2 + 1 = 16
}

//==============================================================================
namespace
{
// The dialog over a stand-in application component that has the two panels its bounds refer to.
struct DialogFixture : public ::testing::Test
{
    DialogFixture()
    {
        // The panels are placed before buildInterface because the pop-up is centred on the area
        // they leave free: left of effectControls at x = 944 and above presetBar at y = 660.
        host.window.setSize (1200, 800);
        effectControls.setComponentID ("effectControlComponent");
        presetBar.setComponentID ("presetControlComponent");
        host.window.addAndMakeVisible (effectControls);
        host.window.addAndMakeVisible (presetBar);
        effectControls.setBounds (944, 0, 256, 660);
        presetBar.setBounds (0, 660, 1200, 140);
        // One stroke is passed in from the start, so tests can tell strokes the dialog was given
        // from those drawn later.
        SxPointList earlier;
        earlier.push_back (SxPoint (10.0f, 10.0f));
        dialog.buildInterface ({ earlier }, mask.get(), "Sign here");
    }
    // After Cancel or Apply the overlay is already gone and getOverlay returns null. A test that
    // left the dialog open has it dismissed here, before any member is destroyed.
    ~DialogFixture() override
    {
        if (auto* overlay = dialog.getOverlay())
            overlay->dismiss();
    }

    // triggerClick only posts a message, so the loop pumps the queue until an effect shows, with
    // 50 rounds as the limit. Clear neither reports nor closes, so it uses all 50 rounds.
    void click (juce::Button* button)
    {
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        for (int i = 0; i < 50 && dialog.getOverlay() != nullptr && ! clicked(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
    // Apply shows as a report to the owner, Cancel as the canvas being gone.
    bool clicked() const { return ! owner.reports.empty() || dialog.getCanvas() == nullptr; }

    // The host comes first and the dialog last, so the dialog is torn down while its window, owner
    // and mask still exist.
    PopupTestHost host { false };
    juce::Component effectControls, presetBar;
    StrokeRecorder owner;
    std::unique_ptr<SxImageAlphaByte> mask = blankMask (1400, 500);
    SxDrawCanvasDialogComponent dialog { "drawDialog", &owner };
};
} // namespace

TEST_F (DialogFixture, BuildsAModalPopUpCentredOnTheFreeAreaWithThePadAndButtons)
{
    auto* overlay = dialog.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getName(), "sxDrawCanvasDialogComponent");
    EXPECT_EQ (overlay->getParentComponent(), &host.window);
    EXPECT_TRUE (overlay->isCurrentlyModal (false));
    // The free area's centre is 944 / 2 = 472 and 660 / 2 = 330, and half the pop-up's 800 x 396
    // is taken off it.
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (472 - 400, 330 - 198, 800, 396));
    auto* pad = dialog.getCanvas();
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (50, 70, 700, 250));
    EXPECT_EQ (pad->getName(), "signatureDrawnComponent");
    EXPECT_EQ (pad->getStrokes().size(), 1u);
    // The pad works on the caller's mask itself, not on a copy, so drawing changes it before Apply
    // is pressed.
    EXPECT_EQ (pad->getCanvasMask(), mask.get());
    EXPECT_EQ (dialog.getApplyButton()->getBounds(), juce::Rectangle<int> (550, 330, 72, 26));
    EXPECT_EQ (dialog.getCancelButton()->getBounds(), juce::Rectangle<int> (458, 330, 72, 26));
    EXPECT_EQ (dialog.getClearButton()->getBounds(), juce::Rectangle<int> (258, 330, 72, 26));
    EXPECT_EQ (dialog.getApplyButton()->getTooltip(), "Updates the text on-document.");
}

TEST_F (DialogFixture, ClearBlanksThePadAndKeepsTheDialogOpen)
{
    auto* pad = dialog.getCanvas();
    drawStroke (*pad, { 100.0f, 100.0f }, {});
    EXPECT_TRUE (owner.reports.empty()); // the dialog waits for Apply
    click (dialog.getClearButton());
    for (int i = 0; i < 50 && ! pad->getStrokes().empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    // Both strokes are gone, the one passed in and the one just drawn.
    EXPECT_TRUE (pad->getStrokes().empty());
    EXPECT_EQ (differingBytes (*mask, *blankMask (1400, 500)), 0);
    EXPECT_NE (dialog.getOverlay(), nullptr);
    EXPECT_TRUE (owner.reports.empty());
}

TEST_F (DialogFixture, CancelClosesLeavingTheDrawnDabsInTheMaskAndTellsNoOne)
{
    drawStroke (*dialog.getCanvas(), { 100.0f, 100.0f }, {});
    // Taken after the stroke and before Cancel, so the later comparison shows that closing does
    // not undo the dabs. The clone is owned here.
    const std::unique_ptr<SxImageAlphaByte> drawn (mask->clone());
    // Kept only to compare addresses afterwards, and not to be used once the pop-up has closed.
    auto* overlay = dialog.getOverlay();
    click (dialog.getCancelButton());
    EXPECT_EQ (dialog.getOverlay(), nullptr);
    EXPECT_EQ (dialog.getCanvas(), nullptr);
    ASSERT_FALSE (host.hidden.empty());
    EXPECT_EQ (host.hidden.back(), overlay);
    EXPECT_TRUE (owner.reports.empty());
    EXPECT_EQ (differingBytes (*mask, *drawn), 0);
    EXPECT_LT (mask->getLinePointer (200)[200], 10);
}

TEST_F (DialogFixture, ApplyHandsTheStrokesToTheOwnerAndCloses)
{
    drawStroke (*dialog.getCanvas(), { 100.0f, 100.0f }, { { 120.0f, 100.0f } });
    click (dialog.getApplyButton());
    ASSERT_EQ (owner.reports.size(), 1u);
    // The owner sees the dialog as sender, not the pad inside it, because the dialog passes the
    // strokes on in its own name.
    EXPECT_EQ (owner.senders[0], &dialog);
    ASSERT_EQ (owner.reports[0].size(), 2u); // the stroke it was given and the new one
    EXPECT_EQ (owner.reports[0][1].size(), 10u);
    EXPECT_EQ (dialog.getOverlay(), nullptr);
    // Mask point 220, 200 is pad point 110, 100, halfway along the stroke, and dabs about 4 mask
    // pixels apart overlap there.
    EXPECT_LT (mask->getLinePointer (200)[220], 10);

    // The dialog can be built again after closing.
    dialog.buildInterface ({}, mask.get(), "Again");
    ASSERT_NE (dialog.getCanvas(), nullptr);
    // The second build starts from the empty list it was given, so nothing of the applied strokes
    // carries over.
    EXPECT_TRUE (dialog.getCanvas()->getStrokes().empty());
}

TEST_F (DialogFixture, OtherSendersAndAClickOutsideLeaveNothingDangling)
{
    juce::Component stranger;
    stranger.setName ("somethingElse");
    // A sender that is none of the dialog's buttons must leave the pop-up open.
    dialog.controlChanged (&stranger);
    EXPECT_NE (dialog.getOverlay(), nullptr);
    // Dismissed from outside (as a click beside it does): the dialog lets go of its controls.
    dialog.getOverlay()->dismiss();
    EXPECT_EQ (dialog.getCanvas(), nullptr);
    // With the pop-up gone there is no canvas to pass the diameter to, and this call and the next
    // must cope with that.
    dialog.setBrushDiameter (20.0f);
    dialog.controlChanged (&stranger);
}
