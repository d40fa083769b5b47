/*
 * Checks the colour chip and its labelled row, from packed-integer conversion and painted pixels
 * to the reports sent on a pick. A colour picked in the chip's selector reaches the chip as a
 * change message; the chip writes the packed value to the model behind colorPointer and tells its
 * callback. Painting and reporting are tested without opening anything, by calling the paint
 * method and delivering the messages by hand. The tests that open a call-out queue their steps
 * first, because the click returns only after the call-out has closed; they are skipped when there
 * is no display.
 */
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxPanels.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <vector>

using tw::test::PopupTestHost;

using tw::test::eventAt;
using tw::test::playLater;

namespace
{
// Keeps the sender and the value of a report at the same index of two vectors. Clearing only the
// colours between rounds leaves the senders growing, so the indices match only until the first
// clear.
struct ColourRecorder : SxColorPickerCallback
{
    void colorChanged (juce::Component* picker, juce::uint32 packed) override
    {
        senders.push_back (picker);
        colours.push_back (packed);
    }
    std::vector<juce::Component*> senders;
    std::vector<juce::uint32> colours;
};

// Calls paintButton directly, so hover and press are plain arguments and no mouse is needed. The
// image starts out transparent and takes the chip's size: the chip must have been sized before,
// and a pixel it leaves unpainted reads as alpha 0 instead of passing for a colour.
juce::Image paintChip (SxColorPicker& chip, bool over = false, bool down = false)
{
    juce::Image image (juce::Image::ARGB, chip.getWidth(), chip.getHeight(), true);
    juce::Graphics g (image);
    chip.paintButton (g, over, down);
    return image;
}

// Equal within one step per channel (blending rounds either way).
bool near (juce::Colour a, juce::Colour b)
{
    // The channels are bytes that are promoted to int before the subtraction, so 10 - 11 gives -1
    // and does not wrap to 255. Alpha gets no tolerance.
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1 &&
           std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
}

// The bytes are listed from the lowest up: alpha is the low byte and blue the high one, the
// reverse of the ARGB order that juce::Colour takes as an integer.
constexpr juce::uint32 pickerSkyBlue = 0xface87ffu; // bytes A 255, R 135, G 206, B 250
} // namespace

TEST (SxColorPicker, PackedColoursAndTheChipsPainting)
{
    EXPECT_EQ (sxUnpackColour (pickerSkyBlue), juce::Colour (135, 206, 250));
    // Four different channel values, so that swapping any two of them would change the result:
    // blue 3 lands in the top byte and alpha 4 in the bottom one.
    EXPECT_EQ (sxPackColour (juce::Colour ((juce::uint8) 1, 2, 3, (juce::uint8) 4)), 0x03020104u);

    SxColorPicker chip ("chip", juce::Colours::white, juce::Colours::white, false, false);
    chip.setSize (20, 20);
    chip.setColor (pickerSkyBlue);
    EXPECT_EQ (chip.color, juce::Colour (135, 206, 250));
    EXPECT_EQ (chip.getColor(), pickerSkyBlue);
    EXPECT_EQ (paintChip (chip).getPixelAt (10, 10), juce::Colour (135, 206, 250));

    // Alpha 0: opaque while alpha editing is off, a black and white checkerboard when it is on.
    chip.setColor (0x302010u << 8);
    // 0x302010 shifted by 8 is 0x30201000: blue 0x30, green 0x20, red 0x10 and alpha 0. The
    // painted pixel is still opaque.
    EXPECT_EQ (paintChip (chip).getPixelAt (10, 10), juce::Colour (0x10, 0x20, 0x30));
    chip.setAlphaEditing (true);
    // The packed value is handed over again so that its alpha 0 is taken with alpha editing on.
    chip.setColor (0x302010u << 8);
    const auto checker = paintChip (chip);
    // From (3, 3) one cell down turns white to black, and one more cell to the right turns it
    // white again, so the three samples prove cell edges in both directions.
    EXPECT_EQ (checker.getPixelAt (3, 3), juce::Colours::white);
    EXPECT_EQ (checker.getPixelAt (3, 5), juce::Colours::black);
    EXPECT_EQ (checker.getPixelAt (5, 5), juce::Colours::white);
    chip.setAlphaEditing (false);

    // Frames: a white frame with a black inner frame; an opaque black frame alone.
    chip.setColor (pickerSkyBlue);
    // Pixel (1, 5) tells the two frame styles apart: it belongs to the black inner frame while the
    // outer frame is white, and to the colour itself once the frame is black.
    auto framed = paintChip (chip);
    EXPECT_EQ (framed.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (framed.getPixelAt (1, 5), juce::Colours::black);
    chip.frameColor = juce::Colours::black;
    framed = paintChip (chip);
    EXPECT_EQ (framed.getPixelAt (0, 5), juce::Colours::black);
    EXPECT_EQ (framed.getPixelAt (1, 5), juce::Colour (135, 206, 250));

    // Hover and press tints.
    EXPECT_TRUE (near (paintChip (chip, true, false).getPixelAt (10, 10),
                       juce::Colour (135, 206, 250).overlaidWith (juce::Colour::fromFloatRGBA (1, 1, 1, 0.35f))));
    // A pressed chip is also hovered, yet the expected value has a single grey layer over the
    // colour: the press tint replaces the hover tint and is not laid on top of it.
    EXPECT_TRUE (
        near (paintChip (chip, true, true).getPixelAt (10, 10),
              juce::Colour (135, 206, 250).overlaidWith (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f))));

    // Colour flag off: dim grey, colours ignored, clicks do nothing.
    chip.setColorFlag (false);
    chip.setColor (0xff0000ffu);
    // Opaque blue was offered, but the stored colour stays sky blue. The grey is only painted and
    // does not overwrite it.
    EXPECT_EQ (chip.color, juce::Colour (135, 206, 250));
    EXPECT_EQ (paintChip (chip).getPixelAt (10, 10), juce::Colour (105, 105, 105));
    // Passing the chip itself as the clicked button is the request to open. The dialog's Done
    // button goes through the same method, told apart by the pointer.
    chip.buttonClicked (&chip);
    EXPECT_FALSE (chip.isOpen());
}

TEST (SxColorPicker, ReportsFollowTheAlphaRule)
{
    SxColorPicker chip ("chip", juce::Colours::white, juce::Colours::white, false, false);
    ColourRecorder owner;
    juce::uint32 model = 0;
    chip.callback = &owner;
    chip.colorPointer = &model;
    // The chip is not opened in this test, so the test registers it as the selector's listener by
    // hand. The drag test, which opens the chip with a click, does without this.
    chip.getSelector()->addChangeListener (&chip);

    struct Case
    {
        bool alphaEditing;
        juce::Colour picked;
        juce::uint32 reported;
    };
    // Each row has another blue value, because picking the colour the selector already has would
    // send no message. With alpha editing off an alpha of 64 is reported as 0xff, as in
    // 0x1f140aff; with it on the same alpha arrives as 0x40, and alpha 0 is kept too.
    const Case cases[] = {
        { false, juce::Colour ((juce::uint8) 10, 20, 30, (juce::uint8) 255), 0x1e140affu },
        { false, juce::Colour ((juce::uint8) 10, 20, 31, (juce::uint8) 64), 0x1f140affu },
        { true, juce::Colour ((juce::uint8) 10, 20, 32, (juce::uint8) 64), 0x20140a40u },
        { true, juce::Colour ((juce::uint8) 10, 20, 33, (juce::uint8) 0), 0x21140a00u },
    };
    for (const auto& k : cases)
    {
        chip.setAlphaEditing (k.alphaEditing);
        owner.colours.clear();
        chip.getSelector()->setCurrentColour (k.picked, true);
        // The change message is asynchronous and no message loop runs here, so it has to be
        // delivered by hand before the report can be counted.
        chip.getSelector()->dispatchPendingMessages();
        ASSERT_EQ (owner.colours.size(), 1u);
        EXPECT_EQ (owner.colours[0], k.reported);
        EXPECT_EQ (owner.senders[0], &chip);
        EXPECT_EQ (model, k.reported);
    }

    // Without notifyOnChange the model is written but nobody is told.
    chip.setNotifyOnChange (false);
    owner.colours.clear();
    chip.getSelector()->setCurrentColour (juce::Colours::yellow, true);
    chip.getSelector()->dispatchPendingMessages();
    EXPECT_TRUE (owner.colours.empty());
    // Yellow is red 255, green 255, blue 0. The leading zero byte is the blue; the alpha at the
    // bottom is 0xff.
    EXPECT_EQ (model, 0x00ffffffu);
    chip.getSelector()->removeChangeListener (&chip);
}

TEST (SxLabelColorPicker, TheModelsOwnColourWritesNothingAndTellsNobody)
{
    juce::uint32 model = 0x445566ffu;
    tw::test::ReportRecorder reports;
    juce::Component parent;
    parent.setSize (300, 100);
    SxLabelColorPicker row ("backgroundColorChip", "Background Color", &model, false, false);
    parent.addAndMakeVisible (row);
    row.controlCallback = &reports;
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 300, 35));
    // The chip ends one pixel short of the row's right edge: 276 + 23 = 299. The label covers 83
    // to 273, which leaves three pixels between the two.
    EXPECT_EQ (row.picker->getBounds(), juce::Rectangle<int> (300 - 24, 0, 23, 23));
    EXPECT_EQ (row.label->getBounds(), juce::Rectangle<int> (300 - 22 - 5 - 190, 0, 190, 23));
    EXPECT_EQ (row.picker->getName(), "backgroundColorChipColor");
    EXPECT_EQ (row.picker->getColor(), 0x445566ffu);

    // Called the way a chip reports to its callback. The value equals the model, so the row must
    // stay silent; only the different value after it is written and passed on.
    row.colorChanged (row.picker, 0x445566ffu);
    EXPECT_TRUE (reports.senders.empty());
    row.colorChanged (row.picker, 0x112233ffu);
    EXPECT_EQ (model, 0x112233ffu);
    ASSERT_EQ (reports.senders.size(), 1u);
    // The owner hears from the row as a whole, not from the chip inside it.
    EXPECT_EQ (reports.senders[0], &row);
    EXPECT_EQ (row.picker->color, juce::Colour (0x33, 0x22, 0x11));

    SxLabelColorPicker large ("big", "Big", &model, true, false);
    parent.addAndMakeVisible (large);
    EXPECT_EQ (large.getHeight(), 60);
    // The first flag after the model pointer selects the 50 pixel chip. It keeps the one pixel at
    // the right, 249 + 50 = 299, and has 10 pixels above it, hence the row height of 60.
    EXPECT_EQ (large.picker->getBounds(), juce::Rectangle<int> (300 - 51, 10, 50, 50));
}

TEST (SxColorPicker, DraggingInTheOpenSelectorReportsEveryColourPassed)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a display";
    PopupTestHost host (true);
    SxColorPicker chip ("chip", juce::Colours::white, juce::Colours::white, false, false);
    host.behind.addAndMakeVisible (chip);
    chip.setBounds (100, 50, 44, 23);
    ColourRecorder owner;
    juce::uint32 model = pickerSkyBlue;
    chip.callback = &owner;
    chip.colorPointer = &model;
    chip.setColor (model);

    std::vector<juce::uint32> seen;
    bool sawIntercept = false;
    SxCallOutBox* box = nullptr;
    auto* selector = chip.getSelector();
    auto& field = *selector->getColourSpace();
    // Queued before the click, since buttonClicked blocks while the call-out is open. There is one
    // mouse event per step: change messages sent before the message loop runs again are merged
    // into one, so several moves in a single step could reach the owner as one report.
    playLater ({
        [&]
        {
            box = chip.callOutBox;
            // Without the dialog flag the selector itself is the call-out's content, with no panel
            // around it.
            sawIntercept = box != nullptr && box->passDocumentClicks && box->getContent() == selector;
            field.mouseDown (eventAt (field, 30.0f, 30.0f));
        },
        [&]
        {
            // Records the colour left by the previous step's event before making the next move, so
            // seen holds the colours of the press and of the two drags.
            seen.push_back (sxPackColour (selector->getCurrentColour()));
            field.mouseDrag (eventAt (field, 90.0f, 40.0f));
        },
        [&]
        {
            seen.push_back (sxPackColour (selector->getCurrentColour()));
            field.mouseDrag (eventAt (field, 150.0f, 120.0f));
        },
        [&]
        {
            seen.push_back (sxPackColour (selector->getCurrentColour()));
            field.mouseUp (eventAt (field, 150.0f, 120.0f));
        },
        [&] { host.key (juce::KeyPress::escapeKey); },
        [safe = juce::Component::SafePointer<SxColorPicker> (&chip)]
        {
            // The Escape step may already have closed the call-out and let the test finish, so the
            // chip is reached through a pointer that turns null when it is deleted. If the
            // call-out is still open, dismissing it lets buttonClicked return.
            if (safe != nullptr && safe->callOutBox != nullptr) // the key went elsewhere
                safe->callOutBox->dismiss();
        },
    });
    chip.buttonClicked (&chip); // returns once the call-out has closed

    EXPECT_TRUE (sawIntercept);
    EXPECT_EQ (chip.callOutBox, nullptr);
    ASSERT_EQ (seen.size(), 3u);
    // Neighbouring colours have to differ, or the reports compared below could not be told apart.
    EXPECT_NE (seen[0], seen[1]);
    EXPECT_NE (seen[1], seen[2]);
    // Every step reached the owner, in order, and the model holds the last.
    ASSERT_GE (owner.colours.size(), 3u);
    // Only the first three reports are compared, since the release or the close may add more.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (owner.colours[i], seen[i]) << i;
    EXPECT_EQ (model, seen[2]);
    EXPECT_EQ (chip.getColor(), seen[2]);
    // The history takes where the drag ended once, not the colours passed on the way.
    EXPECT_EQ (host.history.added, std::vector<juce::uint32> { seen[2] });
    ASSERT_FALSE (host.shown.empty());
    // The call-out is closed by now; its pointer is only compared, not followed.
    EXPECT_EQ (host.shown[0], box);
}

TEST (SxColorPicker, DialogCoversANarrowApplicationAndClosesWithDoneOrEscape)
{
    // The panel becomes a child of the 320 pixel wide window and no call-out is involved, so this
    // test does not ask for a display.
    PopupTestHost host (false);
    host.window.setSize (320, 600);
    SxColorPicker chip ("chip", juce::Colours::white, juce::Colours::white, false, true);
    host.window.addAndMakeVisible (chip);
    chip.setBounds (10, 10, 44, 23);
    ColourRecorder owner;
    chip.callback = &owner;
    chip.setNotifyOnClose (false);

    for (bool byEscape : { false, true })
    {
        owner.colours.clear();
        // Returns with the dialog still open, unlike the call-out form, so the test can go on in a
        // straight line.
        chip.buttonClicked (&chip);
        ASSERT_NE (chip.dialogPanel, nullptr);
        EXPECT_FALSE (chip.dialogInCallOut);
        EXPECT_EQ (chip.dialogPanel->getParentComponent(), &host.window);
        EXPECT_EQ (chip.dialogPanel->getBounds(), juce::Rectangle<int> (0, 0, 320, 600));
        EXPECT_EQ (chip.dialogPanel->title, "Select Color");
        ASSERT_NE (chip.doneButton, nullptr);
        EXPECT_TRUE (chip.doneButton->isVisible());
        EXPECT_EQ (chip.doneButton->getName(), "sxAlertDoneButton");
        // (parent.width / 2) - (width / 2) is 111.5: the button starts at 111.
        EXPECT_EQ (chip.doneButton->getBounds(), juce::Rectangle<int> (111, 600 - 31 - 36, 97, 31));
        // Margins of 15 pixels on both sides, 320 - 30 = 290. The selector ends at 45 + 460 = 505,
        // above the Done button at 533.
        EXPECT_EQ (chip.getSelector()->getBounds(), juce::Rectangle<int> (15, 45, 290, 600 - 140));

        // A second click of the chip while the dialog is open opens nothing more.
        auto* panel = chip.dialogPanel;
        chip.buttonClicked (&chip);
        EXPECT_EQ (chip.dialogPanel, panel);

        // A quiet change sends no message, so the single report counted below can only come from
        // closing the dialog.
        chip.getSelector()->setCurrentColour (juce::Colour (1, 2, 3), false);
        if (byEscape)
        {
            EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), panel));
        }
        else
            chip.buttonClicked (chip.doneButton);
        EXPECT_EQ (chip.dialogPanel, nullptr);
        EXPECT_EQ (chip.doneButton, nullptr);
        // Closing takes the selector out of the panel but keeps it alive: the next round shows the
        // same selector again.
        EXPECT_EQ (chip.getSelector()->getParentComponent(), nullptr);
        // Done reports the colour whatever notifyOnClose says.
        ASSERT_EQ (owner.colours.size(), 1u);
        EXPECT_EQ (owner.colours[0], 0x030201ffu);
    }
    // The first dialog picked the colour; the second closed on the colour it opened with.
    EXPECT_EQ (host.history.added, std::vector<juce::uint32> { 0x030201ffu });
    // With no dialog open Escape is not consumed, which leaves the key to other components.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &chip));
}

TEST (SxColorPicker, DialogOpensInACallOutBesideAWideApplication)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a display";
    PopupTestHost host (true);
    SxColorPicker chip ("chip", juce::Colours::white, juce::Colours::white, false, true);
    host.behind.addAndMakeVisible (chip);
    chip.setBounds (400, 60, 44, 23);
    ColourRecorder owner;
    chip.callback = &owner;

    for (bool notifyOnClose : { false, true })
    {
        chip.setNotifyOnClose (notifyOnClose);
        owner.colours.clear();
        // A failed ASSERT inside the step returns from the lambda only, not from the test. This
        // flag shows that the step ran and got past its pointer checks.
        bool checked = false;
        playLater ({
            [&]
            {
                ASSERT_NE (chip.dialogPanel, nullptr);
                ASSERT_NE (chip.callOutBox, nullptr);
                checked = true;
                EXPECT_TRUE (chip.dialogInCallOut);
                EXPECT_EQ (chip.dialogPanel->getBounds().getWidth(), 320);
                EXPECT_EQ (chip.dialogPanel->getBounds().getHeight(), 405);
                // In a call-out, dismissing the box ends the dialog, so the Done button is hidden.
                EXPECT_FALSE (chip.doneButton->isVisible());
                EXPECT_EQ (chip.callOutBox->getParentComponent(), &host.window);
                EXPECT_EQ (chip.callOutBox->getContent(), chip.dialogPanel);
                // Only 85 pixels are taken off the height here against 140 in the full-window
                // dialog, which has to leave room for the Done button.
                EXPECT_EQ (chip.getSelector()->getBounds(), juce::Rectangle<int> (15, 45, 290, 405 - 85));
                chip.getSelector()->setCurrentColour (juce::Colour (9, 8, 7), false);
                chip.callOutBox->dismiss();
            },
        });
        chip.buttonClicked (&chip);
        EXPECT_TRUE (checked);
        EXPECT_EQ (chip.dialogPanel, nullptr);
        EXPECT_EQ (chip.callOutBox, nullptr);
        // Unlike Done, dismissing the call-out does obey notifyOnClose.
        EXPECT_EQ (owner.colours.size(), notifyOnClose ? 1u : 0u);
        // The size check above does not stop the test when it fails, so the index is guarded here.
        if (notifyOnClose && ! owner.colours.empty())
        {
            EXPECT_EQ (owner.colours[0], 0x070809ffu);
        }
        // Picked once, whether the owner hears of the close or not.
        EXPECT_EQ (host.history.added, std::vector<juce::uint32> { 0x070809ffu });
    }
}
