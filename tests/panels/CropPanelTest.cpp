/*
 * Tests cropping on three levels: the rectangle component alone with hand-made mouse events, a
 * built panel called directly, and a panel in a desktop window fed through its peer. The image and
 * a size are set first, since layout works from both, and panels get raw pointers to images the
 * tests keep owning. Expected boxes come in two units: component pixels for imageArea and cropBox,
 * fractions of the image area for the normalised crop. Small callback classes record what reaches
 * the owner, so a test can check who reported and when. Tests that need a window skip themselves
 * without a display.
 */
#include "imagecore/pixels/SxImage.h"
#include "panels/CropController.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxSegmentControllers.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// JUCE sets up its X11 error handling (which ignores the harmless errors of a bare X server
// without a window manager) only when it believes it runs a standalone application, which it
// recognises by an installed application factory. None is ever called here.
const bool actsAsStandaloneApplication = []
{
    // Runs while the globals are initialised, so the pointer is set before a test body creates a
    // component. A factory that is already installed is kept. The lambda captures nothing, which
    // lets it convert to a plain function pointer.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();

// Tolerance for normalised coordinates, which are fractions of the image area: on an area 260 px
// wide it amounts to about 0.026 px.
constexpr float eps = 1.0e-4f;

// Compares edge by edge with non-fatal checks, so one run shows which edges are off and the
// caller's loop goes on. A tolerance of 0 demands equal values.
void expectBox (const FloatBox& got, const FloatBox& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR (got.left, want.left, tolerance) << what;
    EXPECT_NEAR (got.top, want.top, tolerance) << what;
    EXPECT_NEAR (got.right, want.right, tolerance) << what;
    EXPECT_NEAR (got.bottom, want.bottom, tolerance) << what;
}

// Builds an event for calling a handler directly, with c as both event component and originator,
// so positions are in c's own pixels. The modifiers are empty: no button is flagged as held. The
// event counts as dragged as soon as the position differs from the press.
juce::MouseEvent cropMouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, pressedAt, now, 1, at != pressedAt);
}

// A rectangle over a plain image, laid out in a component of the given size.
struct RectangleOverImage
{
    // The layout needs the owner, its image and a size, so those come first. The aspect index is
    // written straight into the field afterwards; unlike setAspectIndex this leaves the crop box
    // on the whole image.
    RectangleOverImage (int w, int h, int iw, int ih, int aspect = 0)
        : image (SxImageRgbaBytes::create (iw, ih))
    {
        image->fill (0xff808080u);
        panel.openedImage = image.get();
        inside.owner = &panel;
        inside.setSize (w, h);
        inside.layoutImage();
        inside.aspectIndex = aspect;
    }
    // Sets the image area and the rectangle directly (component pixels).
    void place (const FloatBox& area, const FloatBox& box)
    {
        // Overwrites the result of layoutImage, so a test can work with round numbers. Nothing is
        // checked here: the caller has to pass a box that lies within the area.
        inside.imageArea = area;
        inside.cropBox = box;
    }
    // Sends a whole gesture with a single jump from press to target. The drag and release events
    // keep the press position, so the handler can see the full displacement at once, which is how
    // limits get tested far beyond the edges.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        inside.mouseDown (cropMouseAt (inside, from, from));
        inside.mouseDrag (cropMouseAt (inside, to, from));
        inside.mouseUp (cropMouseAt (inside, to, from));
    }
    // Declared before the panel and the rectangle because members are destroyed in reverse: the
    // rectangle goes first, then the panel it points to, then the image the panel points to.
    std::unique_ptr<SxImageRgbaBytes> image;
    CropController panel;
    CropInsideComponent inside;
};

bool haveDisplay()
{
    // Asks just whether the variable is set; no connection is tried. Tests built on PanelOnScreen
    // call this before they create the window.
    return std::getenv ("DISPLAY") != nullptr;
}

// Keeps the reports in order of arrival, one entry in both lists per call.
struct Owner : SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        senders.push_back (sender);
        // The name is copied at the moment of the call because it carries meaning: apply and
        // cancel both come from applyButton, and the cancel is told apart by the name
        // "cropCancel".
        names.add (sender->getName());
    }
    std::vector<juce::Component*> senders;
    juce::StringArray names;
};

// A crop panel on a window of the display, driven by real mouse events through the peer.
struct PanelOnScreen
{
    explicit PanelOnScreen (int iw, int ih, int side = 400)
        : image (SxImageRgbaBytes::create (iw, ih))
    {
        // Paints an opaque gradient, one colour byte growing with x and another with y. Dividing
        // by the image size keeps each value below 255 (x = 599 of 600 gives 254), so nothing
        // spills into the neighbouring byte.
        for (int y = 0; y < ih; ++y)
            for (int x = 0; x < iw; ++x)
                image->setPixel (
                    0xff000000u | (juce::uint32) ((x * 255 / iw) << 8) | (juce::uint32) ((y * 255 / ih) << 16), x, y);
        window.setBounds (0, 0, side, side);
        // The window is a plain component and does not own its children, so this allocation is
        // released by the destructor below.
        panel = new CropController();
        panel->openedImage = image.get();
        panel->owner = &owner;
        window.addAndMakeVisible (panel);
        panel->setBounds (0, 0, side, side);
        panel->buildInterface();
        // On the display only once built: the panel asks for the keyboard while it builds.
        window.addToDesktop (0);
        window.setVisible (true);
    }
    // Runs before the members are destroyed, so the panel goes while its window, owner and image
    // still exist. It also covers a panel that has left the window after Escape. If a test has
    // deleted the panel already, the safe pointer is null and the delete does nothing.
    ~PanelOnScreen() { delete panel.getComponent(); }

    void send (juce::Component& target, juce::Point<float> local, bool down)
    {
        auto* peer = window.getPeer();
        // The peer exists since the constructor put the window on the desktop. A fatal check in a
        // helper leaves just this helper; the calling test carries on.
        ASSERT_NE (peer, nullptr);
        // The peer takes positions relative to the window, while callers give them in the target's
        // own pixels. JUCE then finds the component under that point itself, so the target has to
        // be visible and uncovered there.
        const auto at = window.getLocalPoint (&target, local);
        // The button state alone tells JUCE what happens: a change from up to down is a press,
        // down at a new place is a drag, down to up is a release. The time grows by one
        // millisecond per event, which keeps the events in order.
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, at,
            down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, ++time);
    }
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        auto& inside = *panel->insideComponent;
        // Moves the pointer there with the button up before pressing, so the press starts on the
        // rectangle. Four equal steps follow, the last one exactly at the target, and the release
        // happens at the same point.
        send (inside, from, false);
        send (inside, from, true);
        for (int i = 1; i <= 4; ++i)
            send (inside, from + (to - from) * (float) i / 4.0f, true);
        send (inside, to, false);
    }
    void click (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        send (target, centre, false);
        send (target, centre, true);
        send (target, centre, false);
    }
    // Delivers posted messages until the owner has heard something (the cancel is posted).
    void deliverPosted()
    {
        // Gives up after 200 rounds of 5 ms, about a second, so a lost message ends in a failed
        // check instead of a hang.
        for (int i = 0; i < 200 && owner.senders.empty(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    std::unique_ptr<SxImageRgbaBytes> image;
    juce::Component window;
    Owner owner;
    juce::Component::SafePointer<CropController> panel;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

// Each case gives the component size, the image size and the expected area. Right and bottom name
// the last pixel: 20 to 279 is 260 px wide, the fitted 300 less 4 x 10.
TEST (CropRectangle, FirstLayoutKeepsTheImageShapeLessFourMargins)
{
    struct Case
    {
        const char* what;
        int w, h, iw, ih;
        FloatBox area;
    };
    const Case cases[] = {
        // 3:2 landscape in a square: mx = 10, my = 6.67; 40 px narrower, about 27 lower than the
        // fitted 300 x 200, centred both ways.
        { "wide", 300, 300, 600, 400, { 20.0f, 63.6667f, 279.0f, 235.3333f } },
        // 2:3 portrait: mx = 6.67, my = 10.
        { "tall", 300, 300, 400, 600, { 63.6667f, 20.0f, 235.3333f, 278.0f } },
        // Too small for the margins: 85 % of the fitted 30 x 30 image, centred, no margins.
        { "fallback", 30, 30, 300, 300, { 2.0f, 2.0f, 26.0f, 26.0f } },
    };
    for (const auto& c : cases)
    {
        RectangleOverImage r (c.w, c.h, c.iw, c.ih);
        expectBox (r.inside.imageArea, c.area, 1.0e-3f, c.what);
        EXPECT_EQ (r.inside.cropBox, r.inside.imageArea) << c.what << ": the crop starts on the whole image";
        expectBox (r.inside.getNormalisedCrop(), { 0.0f, 0.0f, 1.0f, 1.0f }, eps, c.what);
        // The preview is one and a half times as wide as the area on screen, cut to whole pixels:
        // 260 px gives 390, and the 25 px of the fallback case give 37.
        EXPECT_EQ (r.inside.previewImage.getWidth(), (int) (SxCropRectangle::boxWidth (c.area) * 1.5f)) << c.what;

        // Only the first layout counts, even after the component changes size.
        const auto area = r.inside.imageArea;
        r.inside.setSize (c.w * 2, c.h * 2);
        r.inside.layoutImage();
        EXPECT_EQ (r.inside.imageArea, area) << c.what;
    }
}

TEST (CropRectangle, APressPicksTheFirstCornerInReachElseMovesOrNothing)
{
    struct Case
    {
        FloatBox box;
        juce::Point<float> press;
        // The handle the press takes hold of: 1 top-left, 2 top-right, 3 bottom-left, 4
        // bottom-right, 5 moves the whole box, 0 starts no drag. Corners are tried in this order
        // and the first within 20 px wins, even if a later one is nearer.
        int mode;
    };
    const FloatBox big (50.0f, 50.0f, 250.0f, 250.0f); // corners at 50 and 250 (w = 201)
    const FloatBox tiny (100.0f, 100.0f, 110.0f, 110.0f);
    const Case cases[] = {
        { big, { 55.0f, 55.0f }, 1 },    { big, { 245.0f, 55.0f }, 2 },
        { big, { 55.0f, 245.0f }, 3 },   { big, { 245.0f, 245.0f }, 4 },
        { big, { 150.0f, 150.0f }, 5 },  { big, { 70.0f, 50.0f }, 1 }, // exactly 20 away
        { big, { 71.0f, 50.0f }, 5 },                                  // 21 away, on the top edge: inside
        { big, { 35.0f, 35.0f }, 0 },                                  // outside and 21.2 from the corner
        { big, { 40.0f, 40.0f }, 1 },                                  // outside but within reach of the corner
        { big, { 260.0f, 150.0f }, 0 },                                // outside, far from corners
        { tiny, { 105.0f, 105.0f }, 1 },                               // every corner in reach: top-left first
        { tiny, { 118.0f, 95.0f }, 1 }, // nearest is top-right, but top-left is within 20 too
        { tiny, { 125.0f, 98.0f }, 2 }, // top-left 25.1 away, top-right 15.1
        { tiny, { 95.0f, 125.0f }, 3 },  { tiny, { 124.0f, 124.0f }, 4 },
        { tiny, { 126.0f, 126.0f }, 0 }, // 22.6 from the nearest corner, outside
    };
    for (const auto& c : cases)
    {
        RectangleOverImage r (300, 300, 300, 300);
        r.place ({ 20.0f, 20.0f, 279.0f, 279.0f }, c.box);
        // Just the press is sent, so dragMode shows what it chose, and a fresh fixture for each
        // case keeps an earlier choice from showing through.
        r.inside.mouseDown (cropMouseAt (r.inside, c.press, c.press));
        EXPECT_EQ (r.inside.dragMode, c.mode) << c.press.x << "," << c.press.y;
    }

    // No drag started: the following drags change nothing.
    RectangleOverImage r (300, 300, 300, 300);
    r.place ({ 20.0f, 20.0f, 279.0f, 279.0f }, big);
    r.drag ({ 260.0f, 150.0f }, { 100.0f, 100.0f });
    EXPECT_EQ (r.inside.cropBox, big);
}

TEST (CropRectangle, DragsKeepTheGapStayOnTheImageAndFollowTheAspect)
{
    const FloatBox area (20.0f, 20.0f, 279.0f, 279.0f); // last column and row 279
    const FloatBox start (50.0f, 50.0f, 250.0f, 250.0f);
    struct Case
    {
        const char* what;
        int aspect;
        juce::Point<float> from, to;
        FloatBox result;
    };
    // The corner opposite the handle stays put. Edges keep 20 px between them: dragging the
    // top-left to 290 stops at 250 - 20 = 230. With a fixed shape the shorter side decides:
    // bottom-right to (200, 150) spans 150 x 100, so the square becomes 100 x 100 and ends at 150.
    // From the top-left, (100, 70) spans 150 x 180, so the square takes 150 and its top lands on
    // 100 instead of 70.
    const Case cases[] = {
        { "top-left past the opposite corner", 0, { 50, 50 }, { 290, 290 }, { 230, 230, 250, 250 } },
        { "bottom-right past the top-left", 0, { 250, 250 }, { 0, 10 }, { 50, 50, 70, 70 } },
        { "top-right past the left edge", 0, { 250, 50 }, { 10, 300 }, { 50, 230, 70, 250 } },
        { "bottom-left out of the image", 0, { 50, 250 }, { -40, 500 }, { 20, 50, 250, 279 } },
        { "bottom-right out of the image", 0, { 250, 250 }, { 900, 900 }, { 50, 50, 279, 279 } },
        { "top-left out of the image", 0, { 50, 50 }, { -5, -5 }, { 20, 20, 250, 250 } },
        { "square: the shorter side wins", 1, { 250, 250 }, { 200, 150 }, { 50, 50, 150, 150 } },
        { "square from the top-left", 1, { 50, 50 }, { 100, 70 }, { 100, 100, 250, 250 } },
        { "3:2 from the bottom-right", 3, { 250, 250 }, { 200, 150 }, { 50, 50, 200, 150 } },
    };
    for (const auto& c : cases)
    {
        RectangleOverImage r (300, 300, 300, 300, c.aspect);
        r.place (area, start);
        r.drag (c.from, c.to);
        expectBox (r.inside.cropBox, c.result, 1.0e-3f, c.what);
    }

    // A move flush against an edge still follows the pointer along it.
    RectangleOverImage m (300, 300, 300, 300);
    m.place (area, { 50.0f, 50.0f, 150.0f, 150.0f });
    // The pointer travels 60 left and 30 down. Left would become -10 and is held at 20, but the 30
    // down still apply and the box stays 100 x 100: each axis is limited on its own.
    m.drag ({ 100.0f, 100.0f }, { 40.0f, 130.0f });
    expectBox (m.inside.cropBox, { 20.0f, 80.0f, 120.0f, 180.0f }, 1.0e-3f, "flush left, 30 down");
    // Starts from the box the first move left behind. The press is more than 20 px from its
    // corners, so it moves again; the bottom stops at 279, which puts the top at 179.
    m.drag ({ 60.0f, 130.0f }, { 60.0f, 900.0f });
    expectBox (m.inside.cropBox, { 20.0f, 179.0f, 120.0f, 279.0f }, 1.0e-3f, "flush with the bottom");
}

TEST (CropRectangle, AFixedAspectResetsToACentredBoxOfThatShape)
{
    RectangleOverImage r (300, 300, 600, 400); // 3:2 photo
    // Taken from the laid-out area instead of 600 / 400: the margins and the counted last pixel
    // make it about 1.51, and the expected fractions below follow this value.
    const float shape = (float) SxCropRectangle::boxWidth (r.inside.imageArea) /
                        (float) SxCropRectangle::boxHeight (r.inside.imageArea);
    r.inside.setAspectIndex (1);
    const auto n = r.inside.getNormalisedCrop();
    // The image is wider than the square, so the height takes 0.1 to 0.9 and the width shrinks. In
    // fractions the half width is 0.4 / 1.51, about 0.265, so the box runs from roughly 0.235 to
    // 0.765 and is square in pixels though not in fractions.
    EXPECT_NEAR (n.top, 0.1f, eps);
    EXPECT_NEAR (n.bottom, 0.9f, eps);
    EXPECT_NEAR (n.left, 0.5f - 0.4f / shape, eps);
    EXPECT_NEAR (n.right, 0.5f + 0.4f / shape, eps);
    const auto& box = r.inside.cropBox;
    EXPECT_NEAR (box.right - box.left, box.bottom - box.top, 1.0f) << "a square on screen";
    EXPECT_NEAR ((box.left + box.right) / 2, (r.inside.imageArea.left + r.inside.imageArea.right) / 2, 1.0f);

    // Custom keeps what is there; the other indexes give their shapes; unknown ones are square.
    r.inside.setAspectIndex (0);
    EXPECT_EQ (r.inside.getNormalisedCrop().left, n.left);
    const std::pair<int, float> ratios[] = { { 1, 1.0f },  { 2, 2.0f / 3.0f }, { 3, 1.5f }, { 4, 0.75f },
                                             { 5, 1.25f }, { 6, 1.777777f },   { 9, 1.0f } };
    for (auto [index, ratio] : ratios)
    {
        r.inside.setAspectIndex (index);
        EXPECT_FLOAT_EQ (r.inside.getAspectRatio(), ratio) << index;
        const auto& b = r.inside.cropBox;
        EXPECT_NEAR ((b.right - b.left) / (b.bottom - b.top), ratio, 0.02f) << index;
    }
    r.inside.setAspectIndex (0);
    // With index 0 the ratio is that of the image area, not of the box, which is still the square
    // left by index 9.
    EXPECT_FLOAT_EQ (r.inside.getAspectRatio(), shape);
}

TEST (CropRectangle, EveryFixedAspectOnLandscapeAndPortraitGivesTheStepsNormalisedBox)
{
    // k = ratio / image shape: at or above 1 the box spans 0.1 .. 0.9 across and 0.4 / k either
    // side of the middle down; below 1, 0.1 .. 0.9 down and 0.4 x k either side across.
    const float ratios[] = { 1.0f, 2.0f / 3.0f, 1.5f, 0.75f, 1.25f, 1.777777f };
    for (auto [iw, ih] : { std::pair { 600, 400 }, std::pair { 400, 600 }, std::pair { 500, 500 } })
    {
        RectangleOverImage r (300, 300, iw, ih);
        const float shape = (float) SxCropRectangle::boxWidth (r.inside.imageArea) /
                            (float) SxCropRectangle::boxHeight (r.inside.imageArea);
        for (int index = 1; index <= 6; ++index)
        {
            r.inside.setAspectIndex (index);
            // On the 500 x 500 image the shape is 1. Index 4 gives k = 0.75 and a half width of
            // 0.3, so 0.2 to 0.8 across; index 3 gives k = 1.5 and a half height of 0.267, so
            // 0.233 to 0.767 down. At k = 1 both branches give the same box.
            const float k = ratios[index - 1] / shape;
            const FloatBox want = k >= 1.0f ? FloatBox (0.1f, 0.5f - 0.4f / k, 0.9f, 0.5f + 0.4f / k)
                                            : FloatBox (0.5f - 0.4f * k, 0.1f, 0.5f + 0.4f * k, 0.9f);
            expectBox (r.inside.getNormalisedCrop(), want, 1.0e-5f,
                       std::to_string (iw) + "x" + std::to_string (ih) + ", aspect " + std::to_string (index));
        }
    }
}

TEST (CropRectangle, ABoxNeverLeavesTheImageWhateverTheDrags)
{
    // Free and square rectangles, dragged by every handle and moved, far beyond every edge.
    const juce::Point<float> targets[] = { { -500, -500 }, { 900, -50 }, { -50, 900 }, { 900, 900 },
                                           { 150, 150 },   { 0, 300 },   { 300, 0 },   { 151, 20 } };
    for (int aspect : { 0, 1 })
        for (int iw : { 600, 300, 250 })
        {
            RectangleOverImage r (300, 320, iw, 400, aspect);
            if (aspect != 0)
                r.inside.setAspectIndex (aspect);
            int step = 0;
            for (const auto& to : targets)
                for (int handle = 0; handle < 5; ++handle)
                {
                    const auto& b = r.inside.cropBox;
                    // The grips are worked out from the box as the previous drag left it, so the
                    // 40 drags of one fixture build on each other. The grip does not fix which
                    // handle answers: in a box shrunk to 20 x 20 the middle is 14.1 px from the
                    // top-left corner, so that corner is taken. The limits below hold either way.
                    const juce::Point<float> grips[5] = { { b.left, b.top },
                                                          { b.right, b.top },
                                                          { b.left, b.bottom },
                                                          { b.right, b.bottom },
                                                          { (b.left + b.right) / 2, (b.top + b.bottom) / 2 } };
                    r.drag (grips[handle], to);
                    const auto n = r.inside.getNormalisedCrop();
                    const auto what = "aspect " + std::to_string (aspect) + ", image " + std::to_string (iw) +
                                      ", step " + std::to_string (step++);
                    EXPECT_GE (n.left, -eps) << what;
                    EXPECT_GE (n.top, -eps) << what;
                    EXPECT_LE (n.right, 1.0f + eps) << what;
                    EXPECT_LE (n.bottom, 1.0f + eps) << what;
                    // Strictly less, so a box that has collapsed or turned inside out fails too.
                    EXPECT_LT (n.left, n.right) << what;
                    EXPECT_LT (n.top, n.bottom) << what;
                }
        }
}

TEST (CropRectangle, NormalisedBoxesRoundTripAndAreNotClamped)
{
    RectangleOverImage r (300, 300, 600, 400);
    const FloatBox boxes[] = { { 0.25f, 0.1f, 0.75f, 0.6f }, { 0.0f, 0.0f, 1.0f, 1.0f }, { -0.2f, 0.3f, 1.4f, 0.5f } };
    for (const auto& b : boxes)
    {
        // The setter takes the third box with its edges at -0.2 and 1.4 as it is. Staying on the
        // image is a rule of dragging, not of this call.
        r.inside.setNormalisedCrop (b);
        expectBox (r.inside.getNormalisedCrop(), b, eps, "round trip");
    }
    EXPECT_LT (r.inside.cropBox.left, r.inside.imageArea.left) << "outside values place the box outside";

    // Index 0 passes sizes through; a fixed shape recomputes the longer side from the shorter.
    r.inside.aspectIndex = 0;
    auto s = r.inside.constrainSizeToAspect (SxPoint (120.0f, 80.0f));
    EXPECT_EQ (s.x, 120.0f);
    EXPECT_EQ (s.y, 80.0f);
    r.inside.aspectIndex = 3; // 1.5
    // The factor 1.5 is applied to the shorter side, whichever axis that is: 50 high gives 75
    // wide, and below 40 wide gives 60 high, so a tall size stays tall.
    s = r.inside.constrainSizeToAspect (SxPoint (120.0f, 50.0f));
    EXPECT_FLOAT_EQ (s.x, 75.0f);
    s = r.inside.constrainSizeToAspect (SxPoint (40.0f, 100.0f));
    EXPECT_FLOAT_EQ (s.y, 60.0f);
    const float shape = (float) SxCropRectangle::boxWidth (r.inside.imageArea) /
                        (float) SxCropRectangle::boxHeight (r.inside.imageArea);
    r.inside.aspectIndex = 1;
    // For a square, half the image width in pixels is 0.5 x shape of its height, so the returned
    // fraction grows with the width of the image.
    const auto h = r.inside.normalisedHeightForWidth (SxPoint (0.5f, 0.0f));
    EXPECT_FLOAT_EQ (h.y, 0.5f * shape);
}

TEST (CropPanel, BuildsItsControlsAndRestoresAStoredCropOverAFixedAspect)
{
    auto image = std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::create (600, 400));
    CropController panel;
    panel.openedImage = image.get();
    panel.setBounds (0, 0, 400, 400);
    panel.buildInterface();
    ASSERT_NE (panel.applyButton, nullptr);
    EXPECT_EQ (panel.applyButton->getName(), "applyButton");
    // The parts are stacked down the 400 px panel: the rectangle ends at 27 + 294 = 321, the
    // segments run from 324 to 351 and the button from 360 to 391. The button is centred, (400 -
    // 92) / 2 = 154.
    EXPECT_EQ (panel.applyButton->getBounds(), juce::Rectangle<int> (154, 360, 92, 31));
    ASSERT_NE (panel.insideComponent, nullptr);
    EXPECT_EQ (panel.insideComponent->getBounds(), juce::Rectangle<int> (4, 27, 392, 294));
    ASSERT_NE (panel.aspectSegments, nullptr);
    EXPECT_EQ (panel.aspectSegments->getBounds(), juce::Rectangle<int> (0, 324, 400, 27));
    EXPECT_EQ (panel.aspectSegments->titles, juce::StringArray ({ "Custom", "Square" }));
    EXPECT_EQ (panel.aspectSegments->segmentWidth, 100);
    EXPECT_EQ (panel.aspectSegments->getSelectedSegment(), 0);

    // Starts at a value that is no valid index, so the check below proves that getCrop wrote to
    // it. Other tests pass null when they don't need the index.
    int aspect = -1;
    expectBox (panel.getCrop (&aspect), { 0, 0, 1, 1 }, eps, "first opening");
    EXPECT_EQ (aspect, 0);

    const FloatBox stored (0.1f, 0.2f, 0.5f, 0.6f);
    // 0.4 by 0.4 of a 3:2 image is not square in pixels, and a fresh square would run from 0.1 to
    // 0.9 down. Getting the stored box back therefore shows that choosing the aspect did not reset
    // it.
    panel.setCrop (stored, 1);
    expectBox (panel.getCrop (&aspect), stored, eps, "the stored box wins over a fresh square");
    EXPECT_EQ (aspect, 1);
    EXPECT_EQ (panel.aspectSegments->getSelectedSegment(), 1);
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a'))) << "keys other than Escape are not taken";
}

TEST (CropPanel, MouseDragsPicksAndApplyGoThroughTheRealComponents)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PanelOnScreen s (600, 400);
    auto& inside = *s.panel->insideComponent;
    const auto area = inside.imageArea;

    // The bottom-right handle pulled in by a quarter of the picture.
    const juce::Point<float> corner (area.right, area.bottom);
    s.drag (corner, corner - juce::Point<float> ((float) SxCropRectangle::boxWidth (area) / 4.0f,
                                                 (float) SxCropRectangle::boxHeight (area) / 4.0f));
    auto n = s.panel->getCrop (nullptr);
    EXPECT_NEAR (n.right, 0.75f, 0.01f);
    EXPECT_NEAR (n.bottom, 0.75f, 0.01f);
    // Compared exactly: dragging the bottom-right handle must not touch the opposite edges.
    EXPECT_EQ (n.left, 0.0f);

    // "Square" resets to the centred square; picking it again resets again after a move.
    auto& square = *s.panel->aspectSegments->buttons[1];
    s.click (square);
    n = s.panel->getCrop (nullptr);
    EXPECT_NEAR (n.top, 0.1f, eps);
    EXPECT_NEAR (inside.cropBox.right - inside.cropBox.left, inside.cropBox.bottom - inside.cropBox.top, 1.0f);
    const auto squareBox = inside.cropBox;
    s.drag ({ (squareBox.left + squareBox.right) / 2, (squareBox.top + squareBox.bottom) / 2 },
            { (squareBox.left + squareBox.right) / 2 - 30, (squareBox.top + squareBox.bottom) / 2 });
    EXPECT_NEAR (inside.cropBox.left, squareBox.left - 30, 1.0f);
    s.click (square);
    // Exactly equal, since the reset depends on the image area and the aspect and not on where the
    // box was before.
    EXPECT_EQ (inside.cropBox, squareBox);

    // "Custom" keeps the square until the user drags.
    s.click (*s.panel->aspectSegments->buttons[0]);
    EXPECT_EQ (inside.cropBox, squareBox);
    EXPECT_EQ (inside.getAspectIndex(), 0);

    EXPECT_TRUE (s.owner.senders.empty()) << "picks and drags report nothing to the owner";
    // The report comes within the click itself; no message loop runs before the next check, unlike
    // with Escape.
    s.click (*s.panel->applyButton);
    ASSERT_EQ (s.owner.senders.size(), 1u);
    EXPECT_EQ (s.owner.senders[0], s.panel->applyButton);
    EXPECT_EQ (s.owner.names[0], "applyButton");
}

TEST (CropPanel, EscapeLeavesTheCallOutAndPostsTheCancel)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PanelOnScreen s (300, 200);
    const auto before = s.panel->getCrop (nullptr);
    ASSERT_TRUE (s.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (s.panel->getParentComponent(), nullptr) << "out of its container at once";
    EXPECT_TRUE (s.owner.senders.empty()) << "the report comes later, through the message queue";
    s.deliverPosted();
    ASSERT_EQ (s.owner.senders.size(), 1u);
    EXPECT_EQ (s.owner.senders[0], s.panel->applyButton);
    EXPECT_EQ (s.owner.names[0], "cropCancel");
    expectBox (s.panel->getCrop (nullptr), before, 0.0f, "the cancel changes nothing");

    // A panel deleted before the message arrives: the message does nothing.
    PanelOnScreen t (300, 200);
    t.panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // Clears the safe pointer as well, so the fixture's destructor does not delete the panel a
    // second time.
    delete t.panel.getComponent();
    // Silence is the expected result here, so there is nothing to wait for and deliverPosted would
    // run its full second. A few short rounds give the posted message its chance to arrive.
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    EXPECT_TRUE (t.owner.senders.empty());
}

TEST (CropPanel, DecliningToClearLayersClosesTheCallOutWithoutApplying)
{
    struct AskingPanel : CropController
    {
        // Answers in place of the user and counts how often it was asked, so the test runs without
        // a dialog.
        bool confirmClearingLayers() override
        {
            ++asked;
            return answer;
        }
        bool answer = false;
        int asked = 0;
    };
    struct CallOutOwner : SxControlChangedCallback
    {
        void controlChanged (juce::Component* sender) override { senders.push_back (sender); }
        std::vector<juce::Component*> senders;
    };
    auto image = std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::create (60, 40));
    juce::Component parent;
    parent.setSize (800, 600);
    for (bool answer : { false, true })
    {
        CallOutOwner owner;
        AskingPanel panel;
        panel.answer = answer;
        panel.openedImage = image.get();
        panel.owner = &owner;
        panel.ownerHasLayers = [] { return true; };
        panel.setBounds (0, 0, 300, 300);
        panel.buildInterface();
        // Declared after the owner and the panel, so it is destroyed before them. The panel and
        // the box report to the same owner, which lets the sender show which of the two acted.
        SxCallOutBox box (&panel, { 10, 10, 40, 20 }, &parent, false);
        box.ownerCallback = &owner;
        panel.buttonClicked (panel.applyButton);
        EXPECT_EQ (panel.asked, 1);
        ASSERT_EQ (owner.senders.size(), 1u);
        // The casts give both branches one pointer type, without which the conditional would not
        // compile.
        EXPECT_EQ (owner.senders[0], answer ? (juce::Component*) panel.applyButton : (juce::Component*) &box)
            << (answer ? "OK applies" : "Cancel dismisses the call-out");
        // After an accepted question the box is still open when the call returns; the panel
        // dismisses it just on a refusal.
        EXPECT_EQ (box.dismissed, ! answer);
    }
    // Without layers nothing is asked.
    Owner owner;
    // ownerHasLayers stays unset here. The stored answer is a refusal, so a question asked by
    // mistake would show in the count.
    AskingPanel panel;
    panel.openedImage = image.get();
    panel.owner = &owner;
    panel.setBounds (0, 0, 300, 300);
    panel.buildInterface();
    panel.buttonClicked (panel.applyButton);
    EXPECT_EQ (panel.asked, 0);
    EXPECT_EQ (owner.senders.size(), 1u);
}

// The "Apply" text lies on the apply button; a released panel must take it with everything else
// (each opening of the crop call-out left it behind).
TEST (CropPanel, ReleasingThePanelDeletesEveryPartOfIt)
{
    auto image = std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::create (600, 400));
    auto panel = std::make_unique<CropController>();
    panel->openedImage = image.get();
    panel->setBounds (0, 0, 400, 400);
    panel->buildInterface();
    ASSERT_NE (panel->applyButton, nullptr);
    ASSERT_EQ (panel->applyButton->getNumChildComponents(), 1) << "the apply text";

    std::vector<juce::Component::SafePointer<juce::Component>> parts;
    // A std::function rather than auto, because the lambda has to call itself by name. It records
    // children at every depth, but not the panel itself, and sees just the parts attached to the
    // tree at this moment.
    std::function<void (juce::Component&)> watch = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            parts.emplace_back (child);
            watch (*child);
        }
    };
    watch (*panel);
    // Taken before the release, as the button can't be asked afterwards. The text is among the
    // watched parts too; its own pointer gives a failure a clear message.
    const juce::Component::SafePointer<juce::Component> applyText (panel->applyButton->getChildComponent (0));

    panel.reset();
    EXPECT_EQ (applyText.getComponent(), nullptr) << "the apply text outlived the panel";
    size_t alive = 0;
    // A safe pointer turns null when its component is deleted, so the ones still set are parts
    // that outlived the panel.
    for (const auto& p : parts)
        alive += p != nullptr ? 1 : 0;
    EXPECT_EQ (alive, 0u) << "of " << parts.size() << " parts";
}
