/*
 * Drives the pop-ups that appear once per name, the side a call-out opens on, and the tip tour.
 * Except in the placement and text-size tests, a WizardTestHost stands for the running
 * application: it is built on a settings file in a temporary folder and records what gets shown.
 * Opening returns null when nothing is shown; otherwise the returned pointer is good only until
 * the pop-up is closed, so the tests do their checks on it first. No message loop runs, so clicks,
 * keys and animation ticks are delivered by direct calls.
 */
#include "toolkit/SxClock.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxPictureWizards.h"
#include "toolkit_extra/WizardTestHost.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
juce::Image picture (int w, int h)
{
    // The last argument clears the pixels, which JUCE otherwise leaves undefined.
    juce::Image image (juce::Image::ARGB, w, h, true);
    // The Graphics is a temporary, so it has finished with the image before the image is returned.
    juce::Graphics (image).fillAll (juce::Colours::orange);
    return image;
}

juce::MouseEvent clickOn (juce::Component& c, juce::Point<float> at)
{
    // Press position and current position are the same, with one click and no drag, so the event
    // counts as a plain click. The point is relative to c, which is both the receiver and the
    // originator.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), at,
                             juce::Time::getCurrentTime(), 1, false);
}

// The three shown-once pop-ups, each opened by name and closed as a user closes it.
struct ShownOnceCase
{
    const char* kind;
    // The expected settings key comes from the class under test, so the table holds no copy of the
    // key format.
    juce::String (*key) (const juce::String&);
    // Opens it; returns whether anything was shown. Closes it again when shown.
    bool (*openAndClose) (WizardTestHost& host, const juce::String& name, bool force);
};

bool single (WizardTestHost& host, const juce::String& name, bool force)
{
    auto* w = SxSingleWizardController::show (picture (40, 40), name, force, false, 0, true);
    if (w == nullptr)
        return false;
    // Has to come before the click, which closes the pop-up and ends the use of w.
    EXPECT_EQ (w->getParentComponent(), &host.window);
    w->mouseUp (clickOn (*w, { 1.0f, 1.0f }));
    return true;
}

bool veil (WizardTestHost& host, const juce::String& name, bool force)
{
    auto* w = SxWizardController::open (picture (40, 40), name, force);
    if (w == nullptr)
        return false;
    EXPECT_EQ (w->getBounds(), host.window.getLocalBounds());
    // A click anywhere on the veil closes it, not only on the picture.
    w->mouseDown (clickOn (*w, { 3.0f, 3.0f }));
    return true;
}

bool tour (WizardTestHost& host, const juce::String& name, bool force)
{
    // The target only gives the call-out something to point at; the last field asks for a vertical
    // placement, above or below it.
    std::vector<PopupWizardTip> tips { { "Open a photo here.", &host.behind, true } };
    auto* controller = SxPopupWizardController::start (name, tips, force);
    if (controller == nullptr)
        return false;
    controller->currentCallOut->dismiss(); // the last tip: the tour ends
    return true;
}
} // namespace

TEST (ShownOnceWizards, ShowOncePerNameAcrossRestartsUnlessForced)
{
    const ShownOnceCase cases[] = {
        { "single picture", &SxSingleWizardController::keyFor, &single },
        { "veil", &SxWizardController::keyFor, &veil },
        { "tip tour", &SxPopupWizardController::keyFor, &tour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // A new folder per case keeps a key written by one pop-up from hiding the next.
        TempFolder tmp;
        const auto file = tmp.file ("settings.plist");
        {
            // The inner scope destroys this host before the second one opens the same file, which
            // is how a restart is imitated.
            WizardTestHost host (file);
            // Counted rather than assumed to be zero, because the window may have children of its
            // own.
            const int children = host.window.getNumChildComponents();
            EXPECT_TRUE (c.openAndClose (host, "first", false));
            EXPECT_EQ (host.window.getNumChildComponents(), children); // closed and gone
            // Written with an empty value, which reads back as false.
            EXPECT_EQ (host.storedValue (c.key ("first")), "");
            EXPECT_FALSE (c.openAndClose (host, "first", false));
            EXPECT_EQ (host.window.getNumChildComponents(), children);
        }
        {
            // Nothing from the first host is alive here, so "first" can be refused only because of
            // what reached the file.
            WizardTestHost restarted (file);
            EXPECT_FALSE (c.openAndClose (restarted, "first", false));
            EXPECT_TRUE (c.openAndClose (restarted, "second", false)); // another name shows
            EXPECT_TRUE (c.openAndClose (restarted, "first", true));   // forced shows again
            // A forced showing leaves the key as it was, so it does not make the name count as new
            // again.
            EXPECT_EQ (restarted.storedValue (c.key ("first")), "");
        }
    }
}

TEST (ShownOnceWizards, SinglePictureTakesHalfItsSizeCentredOrAboveTheBottom)
{
    TempFolder tmp;
    WizardTestHost host (tmp.file ("s.plist"));
    // Odd sizes pin the rounding: 301 x 201 halves to 150 x 100, with the fraction dropped. Force
    // is on because the same name is shown again further down.
    auto* centred = SxSingleWizardController::show (picture (301, 201), "odd", true, false, 0, true);
    ASSERT_NE (centred, nullptr);
    // In the 1000 x 700 window this is x = 500 - 75 = 425 and y = 600 / 2 = 300.
    EXPECT_EQ (centred->getBounds(), juce::Rectangle<int> (500 - 75, (700 - 100) / 2, 150, 100));
    EXPECT_EQ (host.modes.back(), 1);
    centred->dismiss();

    // With centring off, the 30 is the gap kept below the picture: top 700 - 130 = 570, plus
    // height 100, puts the bottom at 670. Horizontally it stays centred at 425.
    auto* anchored = SxSingleWizardController::show (picture (301, 201), "odd", true, false, 30, false);
    ASSERT_NE (anchored, nullptr);
    EXPECT_EQ (anchored->getBounds(), juce::Rectangle<int> (425, 700 - 130, 150, 100));
    anchored->dismiss();
}

TEST (ShownOnceWizards, FadeInStartsTransparentAndEndsOpaqueAfter700Ms)
{
    TempFolder tmp;
    WizardTestHost host (tmp.file ("s.plist"));
    // Made before the pop-up so that the fade is timed by this clock from its start; real time
    // plays no part.
    SxManualClock clock;
    auto* w = SxSingleWizardController::show (picture (60, 60), "fade", true, true, 0, true);
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getAlpha(), 0.0f);
    clock.advance (350);
    // The clock alone changes nothing on screen; a tick has to read it and set the alpha.
    w->animator.timerCallback();
    // Halfway through, at 350 of 700 ms, only a value strictly between the ends is required, which
    // leaves the shape of the fade open.
    EXPECT_GT (w->getAlpha(), 0.0f);
    EXPECT_LT (w->getAlpha(), 1.0f);
    // The total is now 750 ms, past the end, so this also checks that the alpha stops at exactly 1
    // and does not overshoot.
    clock.advance (400);
    w->animator.timerCallback();
    EXPECT_EQ (w->getAlpha(), 1.0f);
    w->dismiss();
}

//==============================================================================
namespace
{
// Content of w x h pointing at a 40 x 20 target at (x, y) of a 1000 x 700 parent.
struct PlacementCase
{
    const char* where;
    int x, y;
    bool vertical;
    SxCallOutBox::Side expected;
};
} // namespace

TEST (WizardCallOutBox, OpensOnTheComputedSideNearEveryEdge)
{
    // The ties are exact: a target at x = 480 leaves 480 pixels on both sides of 1000, and one at
    // y = 340 leaves 340 above and below in 700. The corner rows add a squeeze along the other
    // axis: at x = 60 the target's centre is 80, so 200 pixels of content centred there would
    // start at -20 and the box has to shift while its tip stays at 80.
    const PlacementCase cases[] = {
        { "middle, sideways: right wins the tie", 480, 340, false, SxCallOutBox::right },
        { "middle, vertical: below wins the tie", 480, 340, true, SxCallOutBox::below },
        { "right edge, sideways", 955, 340, false, SxCallOutBox::left },
        { "left edge, sideways", 5, 340, false, SxCallOutBox::right },
        { "top edge, vertical", 480, 5, true, SxCallOutBox::below },
        { "bottom edge, vertical", 480, 675, true, SxCallOutBox::above },
        { "near the top right corner, vertical", 860, 5, true, SxCallOutBox::below },
        { "near the bottom left corner, vertical", 60, 675, true, SxCallOutBox::above },
        { "near the bottom right corner, sideways", 955, 600, false, SxCallOutBox::left },
        { "near the top left corner, sideways", 5, 60, false, SxCallOutBox::right },
    };
    juce::Component parent;
    parent.setBounds (0, 0, 1000, 700);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Declared before the box, so it is destroyed after the box that was given its address.
        juce::Component content;
        content.setSize (200, 60);
        const juce::Rectangle<int> target (c.x, c.y, 40, 20);
        SxWizardCallOutBox box (&content, target, &parent, c.vertical);
        const auto tip = box.getArrowTarget();
        const auto b = box.getBounds();
        // The side is read from the result: the tip must sit at the middle of the target edge
        // facing the box, and the box must lie beyond that edge. The box may overlap the target by
        // borderSpace, since its bounds include that margin around the content.
        switch (c.expected)
        {
        case SxCallOutBox::below:
            EXPECT_EQ (tip, juce::Point<float> ((float) target.getCentreX(), (float) target.getBottom()));
            EXPECT_GE (b.getY(), target.getBottom() - SxCallOutBox::borderSpace);
            break;
        case SxCallOutBox::above:
            EXPECT_EQ (tip, juce::Point<float> ((float) target.getCentreX(), (float) target.getY()));
            EXPECT_LE (b.getBottom(), target.getY() + SxCallOutBox::borderSpace);
            break;
        case SxCallOutBox::right:
            EXPECT_EQ (tip, juce::Point<float> ((float) target.getRight(), (float) target.getCentreY()));
            EXPECT_GE (b.getX(), target.getRight() - SxCallOutBox::borderSpace);
            break;
        case SxCallOutBox::left:
            EXPECT_EQ (tip, juce::Point<float> ((float) target.getX(), (float) target.getCentreY()));
            EXPECT_LE (b.getRight(), target.getX() + SxCallOutBox::borderSpace);
            break;
        }
        // Always inside the parent, and never sideways when vertical (nor above/below otherwise).
        EXPECT_TRUE (parent.getLocalBounds().contains (b)) << b.toString();
        EXPECT_EQ (b.getWidth(), 200 + 2 * SxCallOutBox::borderSpace);
    }
}

TEST (PopupWizardTour, ShowsEachTipInTurnThenEndsAndWritesTheKey)
{
    TempFolder tmp;
    WizardTestHost host (tmp.file ("s.plist"));
    // Declared after the host and so destroyed first; a JUCE component removes itself from its
    // parent when it is destroyed.
    juce::Component targetA, targetB;
    host.behind.addAndMakeVisible (targetA);
    targetA.setBounds (950, 50, 40, 20); // at the window's right edge
    host.imageView.addAndMakeVisible (targetB);
    // These are coordinates inside imageView, not the window, so the tour has to convert them.
    targetB.setBounds (100, 10, 40, 20);
    const int children = host.window.getNumChildComponents();

    std::vector<PopupWizardTip> tips { { "Pick a look here.", &targetA, false },
                                       { "Then drag a photo on the view.", &targetB, true } };
    auto* controller = SxPopupWizardController::start ("intro", tips, false);
    ASSERT_NE (controller, nullptr);
    auto* first = controller->currentCallOut;
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (host.shown.back(), first);
    EXPECT_EQ (host.modes.back(), 0);
    // Sideways at the right edge: the left side; the tip text is on a label in the content.
    EXPECT_EQ (first->getArrowTarget(), juce::Point<float> (950.0f, 60.0f));
    auto* label = dynamic_cast<juce::Label*> (first->getContent()->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Pick a look here.");
    EXPECT_EQ (host.storedValue (SxPopupWizardController::keyFor ("intro")), "");

    // Escape on the first brings the second, placed in the window's coordinates (below it).
    EXPECT_TRUE (first->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Fetched again because each tip has its own call-out; first must not be used from here on.
    auto* second = controller->currentCallOut;
    ASSERT_NE (second, nullptr);
    // The bottom centre of targetB is (120, 30) in imageView, and the view starts 200 pixels down
    // the window, giving (120, 230).
    EXPECT_EQ (second->getArrowTarget(), juce::Point<float> (120.0f, 230.0f));
    EXPECT_EQ (dynamic_cast<juce::Label*> (second->getContent()->getChildComponent (0))->getText(),
               "Then drag a photo on the view.");
    second->dismiss();
    // The tour has ended: no call-out is left behind and the controller is gone.
    EXPECT_EQ (host.window.getNumChildComponents(), children);
    EXPECT_EQ (SxPopupWizardController::start ("intro", tips, false), nullptr);
}

TEST (PopupWizardTour, EmptyListWithForceEndsAtOnceAndWritesTheKey)
{
    TempFolder tmp;
    WizardTestHost host (tmp.file ("s.plist"));
    // Force rules out an already seen name as the reason for the null; only the empty list is
    // left.
    EXPECT_EQ (SxPopupWizardController::start ("none", {}, true), nullptr);
    EXPECT_EQ (host.storedValue (SxPopupWizardController::keyFor ("none")), "");
    EXPECT_TRUE (host.shown.empty());
}

TEST (PopupWizardTour, TipContentIsTheTextSizePlusFive)
{
    const auto one = SxPopupWizardController::measureTip ("Word");
    const juce::Font bold (15.0f, juce::Font::bold);
    // The tolerance of one pixel absorbs differences in rounding the text's fractional size.
    EXPECT_NEAR (one.getWidth(), (int) bold.getStringWidthFloat ("Word") + 5, 1);
    EXPECT_NEAR (one.getHeight(), (int) bold.getHeight() + 5, 1);
    // A long tip wraps at 250 pixels onto several lines.
    const auto many = SxPopupWizardController::measureTip (
        "This tip is far too long to fit on one line, so it flows over several balanced lines.");
    // The wrap width of 250 plus the same margin of 5.
    EXPECT_LE (many.getWidth(), 255);
    EXPECT_GE (many.getHeight(), 2 * (int) bold.getHeight());
}
