/*
 * Runs the crop call-out without a real modal loop and checks how its crop rectangle starts,
 * follows the mouse and ends as a cropped copy. A test creates a ScriptedController on the heap,
 * gives it a script and calls showCropCallOut; that call reaches runCallOutLoop, where the script
 * plays the user on the live insideComponent. AspectHost acts as the popup service and records
 * what is shown and hidden, while Receiver records the finished crop. Who deletes the controller
 * depends on the outcome: after Apply or a null source it deletes itself, after a cancelled loop
 * the test must.
 */
#include "imagecore/pixels/SxImage.h"
#include "panels/CropWithAspectController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace
{
// The application component as the call-out sees it: 900 x 600 inside a window component.
struct AspectHost : public SxPopupService
{
    // The app needs a parent of its own here, because the call-out is expected in the window
    // around the app and not in the app itself.
    AspectHost()
    {
        window.setSize (900, 600);
        app.setSize (900, 600);
        window.addAndMakeVisible (app);
    }
    void showModalPopup (juce::Component* c, int) override { shown.push_back (c); }
    void hideModalPopup (juce::Component* c) override { hidden.push_back (c); }
    juce::Component* getPopupParent() override { return &app; }
    juce::Component window, app;
    std::vector<juce::Component*> shown, hidden;
    // As the last member this is built after the components and vectors and destroyed before them,
    // so they exist for as long as the registration does.
    SxScopedServices services { SxServices { this } };
};

struct Receiver : CropWithAspectCallback
{
    // The return value says who owns the image: true goes with storing it in kept, false leaves it
    // with the caller. Size and first pixel are copied out here because after a false return the
    // image may no longer exist.
    bool cropFinished (juce::Component*, SxImageRgbaBytes* image) override
    {
        ++calls;
        width = image->width;
        height = image->height;
        firstPixel = image->getPixel (0, 0);
        if (keep)
            kept.reset (image);
        return keep;
    }
    bool keep = true;
    int calls = 0, width = 0, height = 0;
    juce::uint32 firstPixel = 0;
    std::unique_ptr<SxImageRgbaBytes> kept;
};

// A controller whose modal loop is the test's: it acts as the user would while the call-out is up.
struct ScriptedController : CropWithAspectController
{
    using CropWithAspectController::CropWithAspectController;
    int runCallOutLoop (SxCallOutBox&) override
    {
        if (script)
            script (*this); // may delete this controller
        // Returns a constant and touches no member, since the script may have deleted this object.
        // The tests expect the same 7 from showCropCallOut, which shows that the loop's result is
        // passed through.
        return 7;
    }
    std::function<void (ScriptedController&)> script;
};

// Each pixel encodes its own position, so a crop reveals where it was taken: x is in bits 8 to 15
// and y in bits 16 to 23, both modulo 256. Pixel (300, 2) becomes 0x022cff, as 300 & 0xff is 44,
// or 0x2c. The tests hand the raw pointer straight to showCropCallOut and do not delete it.
SxImageRgbaBytes* photo (int w, int h)
{
    auto* image = SxImageRgbaBytes::create (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (0xffu | ((juce::uint32) (x & 0xff) << 8) | ((juce::uint32) (y & 0xff) << 16), x, y);
    return image;
}

// Both positions are local to c, which is event component and originator at once. The last
// argument marks the event as a drag as soon as the position differs from the press.
juce::MouseEvent aspectMouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, pressedAt, now, 1, at != pressedAt);
}

// Plays a whole gesture synchronously with a single move. The move and the release keep the
// original press position, so a handler can work out the full offset from it.
void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown (aspectMouseAt (c, from, from));
    c.mouseDrag (aspectMouseAt (c, to, from));
    c.mouseUp (aspectMouseAt (c, to, from));
}
} // namespace

TEST (CropWithAspect, AWholeImageCropShrinksToTheAspectAndAnInnerOneStays)
{
    AspectHost host;
    struct Case
    {
        const char* what;
        int aw, ah;    // the aspect image
        bool whole;    // the crop passed is (0, 0, w, h) rather than (0, 0, w - 1, h - 1)
        float shapeOf; // expected width / height of the rectangle (0: as passed)
    };
    const Case cases[] = {
        { "square aspect, whole image", 300, 300, true, 1.0f },
        { "portrait aspect, whole image", 200, 400, true, 0.5f },
        { "wide aspect, whole image", 400, 100, true, 4.0f },
        { "one pixel short stays as passed", 300, 300, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<SxImageRgbaBytes> aspect (SxImageRgbaBytes::create (c.aw, c.ah));
        auto* controller = new ScriptedController (nullptr);
        FloatBox area, box;
        // The boxes are copied out while the call-out is up, because insideComponent is only
        // looked at during the loop; the checks on the copies follow after it.
        controller->script = [&] (ScriptedController& s)
        {
            area = s.insideComponent->imageArea;
            box = s.insideComponent->cropBox;
            EXPECT_EQ (s.callOut->getParentComponent(), &host.window) << "the call-out lives in the app's parent";
        };
        const float w = 600.0f, h = 400.0f;
        const FloatBox crop = c.whole ? FloatBox (0.0f, 0.0f, w, h) : FloatBox (0.0f, 0.0f, w - 1.0f, h - 1.0f);
        EXPECT_EQ (controller->showCropCallOut (photo (600, 400), crop, aspect.get(), &host.app), 7);
        EXPECT_EQ (controller->getWidth(), 400) << "min(900, 600) / 1.5";
        EXPECT_EQ (host.shown.size(), 1u);
        // The host is shared by the cases, so the list is emptied to let the next case count its
        // own single popup.
        host.shown.clear();
        EXPECT_EQ (area.left, (float) (int) area.left) << "whole display pixels";
        if (c.shapeOf > 0.0f)
        {
            EXPECT_NEAR ((box.right - box.left) / (box.bottom - box.top), c.shapeOf, 0.01f) << c.what;
            EXPECT_NEAR ((box.left + box.right) / 2, (area.left + area.right) / 2, 0.01f) << c.what << ": centred";
            EXPECT_NEAR ((box.top + box.bottom) / 2, (area.top + area.bottom) / 2, 0.01f) << c.what;
            EXPECT_TRUE (box.right - box.left <= area.right - area.left + 0.01f);
            EXPECT_TRUE (box.bottom - box.top <= area.bottom - area.top + 0.01f);
        }
        else
        {
            EXPECT_NE (box, area) << c.what;
            EXPECT_EQ (box.left, area.left);
            EXPECT_EQ (box.right, (float) (int) box.right);
            // Allows the right edge to lie 0 to 2 display pixels inside the image area, as a
            // source pixel is not a whole display pixel.
            EXPECT_NEAR (box.right, area.right - 1.0f, 1.0f);
        }
        delete controller; // cancelled: its creator deletes it
    }
}

// The aspect's orientation, not the longer pull, decides which side leads. The square case shows
// it: pulled by (-60, -10), its bottom edge moves by 10 and the width is derived from the new
// height, although the mouse went further sideways.
TEST (CropWithAspect, CornerDragsFollowTheAspectImagesOrientation)
{
    AspectHost host;
    struct Case
    {
        int aw, ah;
        juce::Point<float> pull; // from the bottom-right corner
        bool heightFollows;
    };
    const Case cases[] = {
        { 400, 200, { -60.0f, -10.0f }, true },  // landscape: height = width / 2
        { 200, 400, { -10.0f, -60.0f }, false }, // portrait: width = height / 2
        { 300, 300, { -60.0f, -10.0f }, false }, // square: the width follows the height
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<SxImageRgbaBytes> aspect (SxImageRgbaBytes::create (c.aw, c.ah));
        auto* controller = new ScriptedController (nullptr);
        controller->script = [&] (ScriptedController& s)
        {
            auto& inside = *s.insideComponent;
            const auto before = inside.cropBox;
            const juce::Point<float> corner (before.right, before.bottom);
            drag (inside, corner, corner + c.pull);
            const auto& b = inside.cropBox;
            const float r = (float) c.aw / (float) c.ah;
            EXPECT_NEAR ((b.right - b.left) / (b.bottom - b.top), r, 0.01f) << c.aw << "x" << c.ah;
            if (c.heightFollows)
                EXPECT_NEAR (b.right, corner.x + c.pull.x, 1.0f);
            else
                EXPECT_NEAR (b.bottom, corner.y + c.pull.y, 1.0f);
        };
        controller->showCropCallOut (photo (600, 400), FloatBox (0, 0, 600, 400), aspect.get(), &host.app);
        delete controller;
    }
}

TEST (CropWithAspect, ApplyHandsOverACopyClampedToTheSourceAndDeletesTheController)
{
    for (bool keep : { true, false })
    {
        AspectHost host;
        Receiver receiver;
        receiver.keep = keep;
        std::unique_ptr<SxImageRgbaBytes> aspect (SxImageRgbaBytes::create (300, 300));
        auto* controller = new ScriptedController (&receiver);
        // The raw controller pointer dangles once the controller deletes itself; the SafePointer
        // turns null instead and can still be asked.
        juce::Component::SafePointer<juce::Component> alive (controller);
        controller->script = [&] (ScriptedController& s)
        {
            // Moved hard against the right edge of the image, then applied.
            auto& inside = *s.insideComponent;
            const auto b = inside.cropBox;
            // Grabs the middle of the box, so it moves without resizing. 500 is more than the
            // controller's whole width of 400, so the box must stop at the image's edge.
            drag (inside, { (b.left + b.right) / 2, (b.top + b.bottom) / 2 },
                  { (b.left + b.right) / 2 + 500.0f, (b.top + b.bottom) / 2 });
            // This has to stay the last statement of the script, as s may be deleted by it.
            s.controlChanged (s.applyButton);
        };
        EXPECT_EQ (controller->showCropCallOut (photo (600, 400), FloatBox (0, 0, 600, 400), aspect.get(), &host.app),
                   7);
        EXPECT_EQ (alive.getComponent(), nullptr) << "after Apply the controller deleted itself";
        ASSERT_EQ (receiver.calls, 1);
        EXPECT_NEAR (receiver.width, receiver.height, 4) << "the square's shape";
        // Its right edge is the source's last column: the copy ends at x = 599.
        const int firstColumn = 600 - receiver.width;
        // The first column follows from the width if the crop ends at column 599. A 400 pixel wide
        // copy would start at x = 200, so its second byte must be 0xc8. The mask leaves y out of
        // the comparison.
        EXPECT_EQ (receiver.firstPixel & 0xff00u, (juce::uint32) ((firstColumn & 0xff) << 8));
        EXPECT_EQ (receiver.kept != nullptr, keep);
        EXPECT_FALSE (host.hidden.empty());
    }
}

TEST (CropWithAspect, TheCallOutsOwnDismissalCancelsAndEscapeOnlyLeavesIt)
{
    AspectHost host;
    Receiver receiver;
    auto* controller = new ScriptedController (&receiver);
    controller->script = [&] (ScriptedController& s)
    {
        // Kept separately because dismissing clears s.callOut, and the pointer is needed for the
        // comparison and the dismissal.
        auto* box = s.callOut;
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (s.getParentComponent(), nullptr) << "Escape takes the controller out of the call-out";
        EXPECT_EQ (s.callOut, box) << "the call-out stays until it is dismissed";
        EXPECT_FALSE (s.keyPressed (juce::KeyPress ('x')));
        box->dismiss(); // its own Escape or losing the screen
        EXPECT_EQ (s.callOut, nullptr);
        EXPECT_EQ (s.sourceImage, nullptr);
    };
    controller->showCropCallOut (photo (60, 40), FloatBox (0, 0, 60, 40), nullptr, &host.app);
    EXPECT_EQ (receiver.calls, 0);
    delete controller;

    // A null source shows nothing, and the factory returns at once.
    EXPECT_EQ (CropWithAspectController::cropWithAspect (&receiver, nullptr, {}, nullptr, &host.app), 0);
    host.shown.clear();
    auto* empty = new CropWithAspectController (&receiver);
    juce::Component::SafePointer<juce::Component> gone (empty);
    EXPECT_EQ (empty->showCropCallOut (nullptr, {}, nullptr, &host.app), 0);
    EXPECT_EQ (gone.getComponent(), nullptr) << "it deleted itself";
    EXPECT_TRUE (host.shown.empty());
}
