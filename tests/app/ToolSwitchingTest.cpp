/*
 * Checks how the application frame picks its current tool and what reaches that tool. A ToolFrame
 * builds the interface around a plain grey photo and answers key queries from a set that the test
 * fills, while RecordingTool writes its calls as strings into a log shared by the tools of a test.
 * The tests switch tools or feed events to the frame and its view, then compare the log, the
 * active tool and the view's current tool with the expected ones. Recording tools are locals
 * declared after the frame and die before it, so the tests that install one finish by setting the
 * active tool to null.
 */
#include "ToolFixtures.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "panels/SxPanTool.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using tw::test::pointerEvent;

namespace
{
using Log = std::vector<std::string>;

// A tool that writes every call it gets.
struct RecordingTool : SxTool
{
    // Keeps a reference to the log, which must outlive the tool. Two tools given the same log show
    // the order of calls between them.
    RecordingTool (const char* name, Log& logIn)
        : SxTool (name, {}, {}, {})
        , log (logIn)
    {
    }
    // An entry is the tool's name, a space and the call, so tool "a" pressed gives "a down". The
    // expected lists and the split by the prefix "a " rely on this form.
    void note (const char* what) { log.push_back (getName().toStdString() + " " + what); }
    void setActive (bool on) override
    {
        note (on ? "on" : "off");
        // Still passed to the base class, because the space bar test reads isActive() from a
        // recording tool.
        SxTool::setActive (on);
    }
    void toolMouseDown (const juce::MouseEvent&) override { note ("down"); }
    void toolMouseDrag (const juce::MouseEvent&) override { note ("drag"); }
    void toolMouseUp (const juce::MouseEvent&) override { note ("up"); }
    void toolMouseMove (const juce::MouseEvent&) override { note ("move"); }
    void toolMouseEnter (const juce::MouseEvent&) override { note ("enter"); }
    void toolMouseExit (const juce::MouseEvent&) override { note ("exit"); }
    void paintUnderlay (juce::Graphics&) override { note ("underlay"); }
    void paintOverlay (juce::Graphics&, const FloatBox&) override { note ("overlay"); }
    bool toolKeyPressed (const juce::KeyPress& key) override
    {
        // Logs the key's description rather than its code: 'q' appears as "a key Q". Returning
        // true reports the key as used.
        log.push_back (getName().toStdString() + " key " + key.getTextDescription().toStdString());
        return true;
    }
    Log& log;
};

// An effect layer that may veto tool changes and takes the keys it is told to.
struct KeyLayer : Layer
{
    bool allowsToolChange (SxTool*) override { return allowTools; }
    // Compares the key code alone, so modifiers make no difference. With takes left at 0 the layer
    // declines the keys these tests send.
    bool keyPressed (const juce::KeyPress& key) override { return key.getKeyCode() == takes; }
    bool allowTools = true;
    int takes = 0;
};

// The frame with its image view and pan tool, a photo on display and the keys held under the
// test's control.
class ToolFrame : public GenericAppComponent
{
public:
    ToolFrame()
        : photo (SxImageRgbaBytes::create (300, 200))
    {
        photo->fill (0xff808080u);
        setSize (1000, 800);
        initialiseApp();
        buildInterface();
        documentView->setDocumentImage (photo.get());
        layerManager->addLayer (new Layer());
        // The pointer is kept while the layer is being added, so that a test can later change
        // allowTools and takes on the layer the frame is using.
        layerManager->addLayer (effect = new KeyLayer());
    }
    // The photo belongs to this class and is destroyed before the base class part, so the view
    // must let go of its plain pointer first.
    ~ToolFrame() override { documentView->setDocumentImage (nullptr); }

    // Replaces the real keyboard state, so the result does not depend on what is held down on the
    // machine running the tests.
    bool isKeyDown (int keyCode) const override { return held.count (keyCode) > 0; }
    void press (int keyCode)
    {
        // The set changes before the notification, so a query made from inside keyStateChanged
        // already sees the new state. Pressing a held key again leaves the set as it is and just
        // repeats the notification, as auto-repeat does.
        held.insert (keyCode);
        keyStateChanged (true);
    }
    void release (int keyCode)
    {
        held.erase (keyCode);
        keyStateChanged (false);
    }

    std::unique_ptr<SxImageRgbaBytes> photo;
    KeyLayer* effect = nullptr;
    std::set<int> held;
};
} // namespace

TEST (ToolSwitching, ThePanToolIsTheApplicationsToolAndCurrentAfterBuilding)
{
    ToolFrame frame;
    ASSERT_NE (frame.panTool, nullptr);
    EXPECT_EQ (frame.panTool->getName(), "panTool");
    EXPECT_EQ (frame.panTool->getTooltip(), "Use this to move the image within the app.");
    EXPECT_EQ (frame.tools, std::vector<SxTool*> { frame.panTool });
    EXPECT_EQ (frame.activeTool, frame.panTool);
    EXPECT_TRUE (frame.panTool->isActive());
    EXPECT_EQ (frame.documentView->currentTool, frame.panTool);
    EXPECT_TRUE (frame.panTool->getNormalImage().isValid());
}

TEST (ToolSwitching, TheOldToolGoesOffBeforeTheNewOneComesOn)
{
    ToolFrame frame;
    Log log;
    RecordingTool a ("a", log), b ("b", log);
    frame.setActiveTool (&a);
    frame.setActiveTool (&b);
    // The pan tool was switched off first, but it does not write to this log, so the list starts
    // with "a on".
    EXPECT_EQ (log, (Log { "a on", "a off", "b on" }));
    EXPECT_FALSE (frame.panTool->isActive());
    EXPECT_EQ (frame.activeTool, &b);
    EXPECT_EQ (frame.documentView->currentTool, &b);
    EXPECT_EQ (b.document, frame.documentView);

    log.clear();
    frame.setActiveTool (&b); // already current: nothing
    frame.effect->allowTools = false;
    frame.setActiveTool (&a); // vetoed by the effect layer
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (frame.activeTool, &b);

    frame.effect->allowTools = true;
    // A cursor other than the normal one is set first, otherwise the check after clearing the tool
    // could pass without any reset.
    frame.documentView->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    frame.setActiveTool (nullptr);
    EXPECT_EQ (log, (Log { "b off" }));
    EXPECT_EQ (frame.activeTool, nullptr);
    EXPECT_EQ (frame.documentView->currentTool, nullptr);
    EXPECT_EQ (frame.documentView->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ToolSwitching, TheActiveToolGetsExactlyTheViewsEvents)
{
    // Adds nothing to the callback class: the case depends on an interceptor being present, not on
    // what it does.
    struct Intercept : GenericAppDocumentMouseInterceptCallback
    {
    };
    struct Case
    {
        const char* what;
        bool image, switchedOn, intercepted, suppressPaint;
        Log expected;
    };
    const Case cases[] = {
        { "active with an image",
          true,
          true,
          false,
          false,
          { "a enter", "a move", "a down", "a drag", "a up", "a exit", "a underlay", "a overlay" } },
        { "tool painting suppressed by the view's own flag",
          true,
          true,
          false,
          true,
          { "a enter", "a move", "a down", "a drag", "a up", "a exit" } },
        { "no image on display", false, true, false, false, {} },
        { "not the current tool", true, false, false, false, {} },
        { "an intercepting control takes everything", true, true, true, false, { "a underlay", "a overlay" } },
    };
    for (const auto& c : cases)
    {
        ToolFrame frame;
        Log log;
        RecordingTool a ("a", log), other ("other", log);
        // Some tool is current in each case. When it is not "a", the recorder "other" takes the
        // events, which shows that they were delivered, but elsewhere.
        frame.setActiveTool (c.switchedOn ? static_cast<SxTool*> (&a) : &other);
        if (! c.image)
            frame.documentView->setDocumentImage (nullptr);
        Intercept intercept;
        if (c.intercepted)
            frame.documentView->mouseIntercept = &intercept;
        frame.documentView->suppressToolPainting = c.suppressPaint;
        // Drops the "on" entry from the switch above, leaving just what the events and the
        // painting cause.
        log.clear();

        auto& view = *frame.documentView;
        // The drag runs 40 pixels to the right of the press, and pointerEvent marks an event as
        // dragged when its position differs from the pressed one.
        const juce::Point<float> at (50, 60), to (90, 60);
        view.mouseEnter (pointerEvent (view, 0, at, at));
        view.mouseMove (pointerEvent (view, 0, at, at));
        view.mouseDown (pointerEvent (view, 0, at, at));
        view.mouseDrag (pointerEvent (view, 0, to, at));
        view.mouseUp (pointerEvent (view, 0, to, at));
        view.mouseExit (pointerEvent (view, 0, to, at));
        juce::Image canvas (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (canvas);
        // Painting into an image of the view's size calls the underlay and overlay hooks without a
        // window on screen.
        view.paint (g);

        // Only the tool that was switched on hears anything.
        Log own, others;
        for (auto& line : log)
            (line.rfind ("a ", 0) == 0 ? own : others).push_back (line);
        // With "a" current or no image, "other" must stay silent. In the "not the current tool"
        // case both conditions are false, so it must have logged something.
        EXPECT_EQ (others.empty(), c.switchedOn || ! c.image) << c.what;
        EXPECT_EQ (own, c.expected) << c.what;
        frame.setActiveTool (nullptr);
    }
}

TEST (ToolSwitching, HoldingTheSpaceBarLendsThePanTool)
{
    // panWhileHeld is checked after the first press and again after the repeat. otherAfterRelease
    // says which tool is active at the end, and the pan tool must be in the opposite state.
    struct Case
    {
        const char* what;
        bool startWithOtherTool, image, controlsEnabled;
        bool panWhileHeld, otherAfterRelease;
    };
    const Case cases[] = {
        { "another tool: pan while held, the tool back after", true, true, true, true, true },
        { "the pan tool already current: nothing changes", false, true, true, true, false },
        { "no photo: the space bar does nothing", true, false, true, false, true },
        { "controls disabled: the space bar does nothing", true, true, false, false, true },
    };
    for (const auto& c : cases)
    {
        ToolFrame frame;
        Log log;
        RecordingTool other ("other", log);
        if (c.startWithOtherTool)
            frame.setActiveTool (&other);
        if (! c.image)
            frame.documentView->setDocumentImage (nullptr);
        frame.controlsEnabled = c.controlsEnabled;

        frame.press (juce::KeyPress::spaceKey);
        EXPECT_EQ (frame.panTool->isActive(), c.panWhileHeld) << c.what;
        // A second press without a release must not count as a new hold. If the pan tool were then
        // remembered as the one to give back, the first case would fail after the release.
        frame.press (juce::KeyPress::spaceKey); // auto-repeat
        EXPECT_EQ (frame.panTool->isActive(), c.panWhileHeld) << c.what;
        frame.release (juce::KeyPress::spaceKey);
        EXPECT_EQ (other.isActive(), c.otherAfterRelease) << c.what;
        EXPECT_EQ (frame.panTool->isActive(), ! c.otherAfterRelease) << c.what;
        frame.setActiveTool (nullptr);
    }
}

TEST (ToolSwitching, KeysGoToTheLayerFirstThenToTheActiveTool)
{
    ToolFrame frame;
    Log log;
    RecordingTool a ("a", log);
    frame.setActiveTool (&a);
    log.clear();
    frame.effect->takes = 'x';

    // The layer takes just 'x' here, yet the space bar is reported as used and the tool's log
    // stays empty, so it does not pass through to the tool.
    EXPECT_TRUE (frame.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (frame.keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (frame.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (log, (Log { "a key Q" }));

    log.clear();
    // During a render the same 'q' that reached the tool above is reported as unused and is not
    // logged.
    frame.rendering = true;
    EXPECT_FALSE (frame.keyPressed (juce::KeyPress ('q')));
    EXPECT_TRUE (log.empty());
    frame.rendering = false;
    frame.setActiveTool (nullptr);
}

TEST (ToolSwitching, SelectAllSendsTheActiveToolControlA)
{
    struct Case
    {
        const char* what;
        bool image, rendering, modal;
        Log expected;
    };
    const Case cases[] = {
        { "a photo and the tool active", true, false, false, { "a key ctrl + A" } },
        { "no photo", false, false, false, {} },
        { "a render in flight", true, true, false, {} },
        { "a modal pop-up", true, false, true, {} },
    };
    for (const auto& c : cases)
    {
        ToolFrame frame;
        Log log;
        RecordingTool a ("a", log);
        frame.setActiveTool (&a);
        log.clear();
        if (! c.image)
            frame.documentView->setDocumentImage (nullptr);
        frame.rendering = c.rendering;
        juce::Component popup;
        // Modal without taking the keyboard focus. It is ended before the check, so that no modal
        // state carries over into the next case.
        if (c.modal)
            popup.enterModalState (false);
        frame.selectAll();
        if (c.modal)
            popup.exitModalState (0);
        EXPECT_EQ (log, c.expected) << c.what;
        frame.rendering = false;
        frame.setActiveTool (nullptr);
    }
}

TEST (ToolSwitching, OpeningAPhotoAndChangingTheLookKeepThePanToolActive)
{
    // Opening a photo and choosing another look clear the active tool; with no tool strip to
    // bring one back, the pan tool takes over again, so the photo can still be moved.
    struct LookFrame : GenericAppComponent
    {
        // The interface is built here and not in the base constructor: by now looks is filled and
        // virtual calls reach the registerEffects below.
        explicit LookFrame (std::vector<Layer*> looksIn)
            : looks (std::move (looksIn))
        {
            setSize (1000, 800);
            initialiseApp();
            buildInterface();
        }
        void registerEffects() override
        {
            for (auto* look : looks)
                addEffectToGroup (look);
        }
        std::vector<Layer*> looks;
    };
    tw::test::TempFolder folder;
    const auto file = folder.file ("photo.png");
    {
        juce::Image picture (juce::Image::RGB, 64, 48, true);
        picture.clear (picture.getBounds(), juce::Colours::orange);
        // The stream is closed at the end of this block, so the whole picture is on disk before
        // the frame loads it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    // Declared before the frame, which holds pointers to both layers, so they are destroyed after
    // it.
    KeyLayer first, second;
    LookFrame frame ({ &first, &second });
    frame.loadImage (file, false);
    frame.finishPreviewRenderNow();
    ASSERT_EQ (frame.layerManager->getFirstEffectLayer(), &first);
    EXPECT_EQ (frame.activeTool, frame.panTool);
    EXPECT_TRUE (frame.panTool->isActive());
    EXPECT_EQ (frame.documentView->currentTool, frame.panTool);

    // Index 1 is the second look in the order of registration, as the next check confirms.
    frame.selectEffect (1, false);
    ASSERT_EQ (frame.layerManager->getFirstEffectLayer(), &second);
    EXPECT_EQ (frame.activeTool, frame.panTool);
    EXPECT_TRUE (frame.panTool->isActive());
}
