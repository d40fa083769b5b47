/*
 * Checks a check box with a picture and text, and a menu button that can report being held down.
 * The click and hold tests send mouse input through a host window and are skipped without a
 * display; the appearance tests compare snapshots pixel by pixel and need no window. The receivers
 * read the sender's state during the callback, which pins down the order: the control changes its
 * state first and reports afterwards.
 */
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>
#include <vector>

using tw::test::PopupTestHost;

namespace
{
// Records the check box's state as the receiver sees it during each report.
struct CheckboxOwner : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        auto* box = dynamic_cast<SxCheckbox*> (sender);
        // A sender that is not an SxCheckbox is recorded as false, the same as an unchecked box.
        seen.push_back (box != nullptr && box->isChecked());
        names.add (sender->getName());
    }
    std::vector<bool> seen;
    juce::StringArray names;
};

// The button drawn in a given state (with its children).
juce::Image paintButton (juce::Button& b, bool over, bool down)
{
    // Down wins over hover when both are given. The button is left in the state set here, so each
    // snapshot has to name its own.
    b.setState (down ? juce::Button::buttonDown : (over ? juce::Button::buttonOver : juce::Button::buttonNormal));
    // A scale of 1 gives one pixel per unit, so image positions equal positions in the button.
    return b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (SxCheckbox, ClickTogglesBeforeTellingTheOwnerAnywhereOnTheBox)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    CheckboxOwner owner;
    SxCheckbox box ("renderingModeCheckbox", "Fast preview", &owner);
    host.window.addAndMakeVisible (box);
    box.setTopLeftPosition (100, 50);
    // The size of 190 x 31 is the box's own; the test set only the position.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (100, 50, 190, 31));
    EXPECT_FALSE (box.isChecked());

    // On the square, then on the text: each click toggles, and the owner sees the new state.
    host.click ({ 110.0f, 65.0f });
    host.click ({ 200.0f, 65.0f });
    host.click ({ 280.0f, 60.0f });
    EXPECT_EQ (owner.seen, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (owner.names[0], "renderingModeCheckbox");
    EXPECT_TRUE (box.isChecked());

    // setChecked shows a state without a report.
    box.setChecked (false);
    // The state changed but the number of reports is still 3, so setting the state from code
    // cannot set off the owner's reaction to a click.
    EXPECT_FALSE (box.isChecked());
    EXPECT_EQ (owner.seen.size(), 3u);
    host.window.removeChildComponent (&box);
}

TEST (SxCheckbox, PressingPreviewsTheStateAClickWouldGive)
{
    SxCheckbox box ("box", "Text", nullptr);
    ASSERT_TRUE (box.tickedImage.isValid());
    // Checked at the start, so the ticked picture is due at rest and the unticked one while
    // pressed.
    box.setChecked (true);

    // The square is drawn 31 x 31 at the left edge of the 190 x 31 button.
    const auto atRest = paintButton (*box.button, false, false);
    EXPECT_EQ (box.button->getImageBounds(), juce::Rectangle<int> (0, 0, 31, 31));
    const auto pressed = paintButton (*box.button, true, true);

    // What each state should show: the picture drawn into the same square.
    auto expected = [&] (const juce::Image& picture)
    {
        juce::Image image (juce::Image::ARGB, 190, 31, true);
        juce::Graphics g (image);
        g.drawImage (picture, 0, 0, 31, 31, 0, 0, picture.getWidth(), picture.getHeight());
        return image;
    };
    const auto ticked = expected (box.tickedImage), unticked = expected (box.untickedImage);
    // Guards the comparison below: if the two pictures looked the same, it would pass whichever
    // one the button drew.
    int differences = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            differences += ticked.getPixelAt (x, y) != unticked.getPixelAt (x, y) ? 1 : 0;
    ASSERT_GT (differences, 20) << "the two pictures must differ for this test to mean anything";
    // Every third pixel in both directions, 11 x 11 points, is enough to tell the pictures apart
    // without a flood of messages on failure.
    for (int y = 0; y < 31; y += 3)
        for (int x = 0; x < 31; x += 3)
        {
            EXPECT_EQ (atRest.getPixelAt (x, y), ticked.getPixelAt (x, y)) << x << ", " << y;
            EXPECT_EQ (pressed.getPixelAt (x, y), unticked.getPixelAt (x, y)) << x << ", " << y;
        }
    EXPECT_EQ (atRest.getPixelAt (100, 15).getAlpha(), 0) << "nothing is drawn right of the square";
}

TEST (SxCheckboxImageButton, PlacesThePictureByItsScalingSettings)
{
    struct Case
    {
        bool rescale, keepProportions;
        int iw, ih, w, h;
        juce::Rectangle<int> expected;
    };
    // At its own size a 32 x 32 picture lands at x = (190 - 32) / 2 = 79, while the half pixel
    // above the top edge rounds to 0. When proportions are kept, a picture limited by the height
    // sits at the left edge and is not centred. One limited by the width is centred vertically: 64
    // x 16 in 40 x 40 becomes 40 x 10 at y = (40 - 10) / 2 = 15.
    const Case cases[] = {
        { false, true, 32, 32, 190, 31, { 79, 0, 32, 32 } }, // own size, centred
        { true, false, 32, 32, 190, 31, { 0, 0, 190, 31 } }, // stretched
        { true, true, 32, 32, 190, 31, { 0, 0, 31, 31 } },   // tall for the box: left edge
        { true, true, 64, 16, 40, 40, { 0, 15, 40, 10 } },   // wide: full width, centred vertically
        { true, true, 30, 20, 100, 50, { 0, 0, 75, 50 } },   // 50 / (20 / 30) = 75
    };
    for (const auto& k : cases)
    {
        SxCheckboxImageButton b ("b");
        juce::Image picture (juce::Image::ARGB, k.iw, k.ih, true);
        b.setImages (false, k.rescale, k.keepProportions, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        EXPECT_EQ (b.placeImage (k.iw, k.ih, k.w, k.h), k.expected)
            << k.iw << "x" << k.ih << " in " << k.w << "x" << k.h;
    }
}

TEST (SxCheckbox, WidthFitsTheText)
{
    SxCheckbox box ("box", "Show the original", nullptr);
    box.changeWidthToFitText();
    // The font height is 0.6 of the box height, at most 15. For a height of 31 that is the smaller
    // of 18.6 and 15, so 15.
    const juce::Font font (juce::jmin (31.0f * 0.6f, 15.0f), juce::Font::plain);
    // The text is measured here instead of using a fixed number, because its width depends on the
    // fonts installed on the machine.
    EXPECT_EQ (box.getWidth(), font.getStringWidth ("Show the original") + 24 + 8);
    EXPECT_EQ (box.getHeight(), 31);
}

//==============================================================================
namespace
{
// Notes, for each report, who sent it and whether the button was down at that moment.
struct HoldReceiver : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        auto* b = dynamic_cast<juce::Button*> (sender);
        // True for the report of a press and false once the button is up again. A sender that is
        // not a button also counts as false.
        downAtReport.push_back (b != nullptr && b->isDown());
    }
    std::vector<bool> downAtReport;
};
} // namespace

TEST (SxMainMenuButton, HoldModeReportsPressReleaseAndLeavingOnlyWhenItShould)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    struct Case
    {
        const char* what;
        bool holdMode, enabled, parentEnabled, press;
        std::vector<bool> expected; // down state seen at each report
    };
    // A full hold gives three reports: the press with the button down, then the release and the
    // leaving, both with it up. Each other row changes one condition, and that alone must silence
    // the button.
    const Case cases[] = {
        { "press, release, leave", true, true, true, true, { true, false, false } },
        { "leave without a press", true, true, true, false, {} },
        { "not in hold mode", false, true, true, true, {} },
        { "disabled button", true, false, true, true, {} },
        { "disabled parent", true, true, false, true, {} },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        PopupTestHost host (true);
        HoldReceiver receiver;
        // The button is given no receiver of its own; its reports arrive through the host's
        // application receiver.
        host.appReceiver = &receiver;
        juce::Component bar;
        host.window.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 400, 40);
        juce::Image icon (juce::Image::ARGB, 40, 40, true);
        SxMainMenuButton button ("originalButton", icon,
                                 "Hold down to view the original image for a quick comparison.");
        bar.addAndMakeVisible (button);
        button.setTopLeftPosition (100, 5);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (100, 5, 51, 30));
        // The 40 x 40 icon is shown at 20 x 20 and centred in 51 x 30: (51 - 20) / 2 truncates to
        // 15, and (30 - 20) / 2 is 5.
        EXPECT_EQ (button.iconComponent->getBounds(), juce::Rectangle<int> (15, 5, 20, 20));
        button.holdMode = k.holdMode;
        sxSetEnabled (button, k.enabled);
        sxSetEnabled (bar, k.parentEnabled);

        // The button covers x 100 to 150 and y 5 to 34. The second point is outside it but still
        // on the bar, so moving there leaves the button without leaving the window.
        const juce::Point<float> on (120.0f, 20.0f), off (300.0f, 20.0f);
        // The click includes its release, so the move that follows leaves the button with nothing
        // held. The other branch only hovers first.
        if (k.press)
            host.click (on);
        else
            host.move (on);
        host.move (off);
        EXPECT_EQ (receiver.downAtReport, k.expected);
        // Holds for every row: no press may stay remembered after the mouse has left.
        EXPECT_FALSE (button.pressed);
        bar.removeChildComponent (&button);
    }
}

TEST (SxMainMenuButton, AtRestOnlyTheIconShowsHoverAndPressShowTheBackground)
{
    // The icon is fully transparent, so any visible pixel in the snapshots comes from the button's
    // background.
    juce::Image icon (juce::Image::ARGB, 40, 40, true);
    SxMainMenuButton button ("b", icon, {});
    const auto background = sxUiImage ("butn_tool");
    ASSERT_TRUE (background.isValid());
    const auto rest = paintButton (button, false, false);
    const auto over = paintButton (button, true, false);
    const auto down = paintButton (button, true, true);
    // Counts of visible pixels at rest and on hover, and of pixels that change between hover and
    // press.
    int restInk = 0, overInk = 0, downDiffers = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 51; ++x)
        {
            restInk += rest.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            overInk += over.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            downDiffers += down.getPixelAt (x, y) != over.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (restInk, 0);
    // More than half of the 51 x 30 = 1530 pixels, so a few stray marks would not pass as a
    // background.
    EXPECT_GT (overInk, 51 * 30 / 2);
    EXPECT_GT (downDiffers, 0);

    // Highlighting brings up the background even with the mouse away; the same state gave no
    // visible pixels before.
    button.setHighlighted (true);
    const auto highlighted = paintButton (button, false, false);
    EXPECT_GT (highlighted.getPixelAt (25, 15).getAlpha(), 0);
}
