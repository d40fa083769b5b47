/*
 * Checks four button components: a colour swatch, a press-and-hold button, a holder for two tools
 * and a strip of picture tiles. No real pointer is involved: paintButton, the mouse handlers and
 * buttonClicked are called directly, and the results are read from pixels, bounds, public fields
 * or the host's list of reports. Components added to a parent or host window live on the stack and
 * are detached at the end of their test.
 */
#include "PopupTestHost.h"
#include "toolkit/SxButtonVariants.h"
#include <gtest/gtest.h>

namespace
{
juce::Image paintColourButton (SxColorButton& b, bool over, bool down)
{
    // Starts fully transparent, so a pixel the button leaves alone reads as alpha 0.
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    b.paintButton (g, over, down);
    return image;
}

juce::Image picture (int w, int h)
{
    // Only the size matters to the tile tests; the grey is never checked.
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), juce::Colours::grey);
    return image;
}

juce::MouseEvent clickOn (juce::Component& c)
{
    // One event shape serves for press, exit and release: position (0, 0), no modifiers and one
    // click. Which of them it means depends on the handler it is passed to.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time(), {}, juce::Time(), 1, false);
}
} // namespace

TEST (ColorButton, PointerTintsLiftOrDropEachChannel)
{
    const auto frame = juce::Colours::white;
    struct Case
    {
        juce::Colour fill;
        bool down;
        juce::Colour expected;
    };
    // Channels change separately. Pressed, 200 drops by 90 to 110 while 50 and 10 rise by 90, yet
    // 90 and 91 stay as they are. Hovered, 40 rises by 90 but 41 only by 50, so those two values
    // pin the edge between the steps. The last case shows that a fully transparent fill gains
    // alpha 40 when pressed.
    const Case cases[] = {
        { juce::Colour (200, 50, 10), true, juce::Colour (110, 140, 100) },
        { juce::Colour (200, 50, 10), false, juce::Colour (160, 100, 100) },
        { juce::Colour (90, 91, 255), true, juce::Colour (90, 91, 165) },
        { juce::Colour (40, 41, 0), false, juce::Colour (130, 91, 90) },
        { juce::Colour ((juce::uint8) 10, 20, 30, (juce::uint8) 0), true,
          juce::Colour ((juce::uint8) 100, 110, 120, (juce::uint8) 40) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SxColorButton::pointerTint (c.fill, frame, c.down), c.expected)
            << c.fill.toString() << (c.down ? " down" : " over");
}

TEST (ColorButton, PaintsTintsFramesAndVanishesWithATransparentFrame)
{
    SxColorButton framed ("swatch", juce::Colour (200, 50, 10), juce::Colours::white, true);
    framed.setSize (10, 10);
    auto down = paintColourButton (framed, false, true);
    EXPECT_EQ (down.getPixelAt (5, 5), juce::Colour (110, 140, 100));
    EXPECT_EQ (down.getPixelAt (0, 0), juce::Colours::white);
    // A white frame has a second, black line just inside it, with the fill starting further in.
    EXPECT_EQ (down.getPixelAt (1, 1), juce::Colours::black);
    auto over = paintColourButton (framed, true, false);
    EXPECT_EQ (over.getPixelAt (5, 5), juce::Colour (160, 100, 100));
    // Painted after the two tinted states to show that a tint is not kept: the fill is back to its
    // own colour.
    auto rest = paintColourButton (framed, false, false);
    EXPECT_EQ (rest.getPixelAt (5, 5), juce::Colour (200, 50, 10));
    EXPECT_EQ (rest.getPixelAt (0, 0), juce::Colours::white);

    SxColorButton blackFramed ("b", juce::Colour (200, 50, 10), juce::Colours::black, true);
    blackFramed.setSize (10, 10);
    auto r = paintColourButton (blackFramed, false, false);
    EXPECT_EQ (r.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (r.getPixelAt (1, 1), juce::Colour (200, 50, 10)) << "a single black frame";

    SxColorButton empty ("e", juce::Colour (200, 50, 10), juce::Colours::transparentBlack, true);
    empty.setSize (10, 10);
    // With a transparent frame the swatch draws nothing under the pointer, but at rest its fill
    // reaches the corner pixel where a frame would be.
    EXPECT_EQ (paintColourButton (empty, true, false).getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (paintColourButton (empty, false, false).getPixelAt (0, 0), juce::Colour (200, 50, 10))
        << "unframed fill";
}

TEST (OriginalButton, ReportsPressReleaseAndLeavingWhileHeld)
{
    tw::test::PopupTestHost host (false);
    SxOriginalButton button ("originalButton");
    button.setSize (30, 30);
    host.window.addAndMakeVisible (button);
    button.mouseDown (clickOn (button));
    EXPECT_TRUE (button.pressed);
    button.mouseExit (clickOn (button));
    EXPECT_TRUE (button.pressed) << "leaving keeps it pressed until the release";
    button.mouseUp (clickOn (button));
    EXPECT_FALSE (button.pressed);
    // One report each for the press, for leaving while held and for the release, all under the
    // button's name.
    EXPECT_EQ (host.appReports.names, juce::StringArray ({ "originalButton", "originalButton", "originalButton" }));
    button.mouseExit (clickOn (button));
    EXPECT_EQ (host.appReports.names.size(), 3) << "leaving after the release reports nothing";

    button.setEnabled (false);
    // Disabled, the button has to ignore the press in the handler itself, because the direct call
    // passes by the framework's own check.
    button.mouseDown (clickOn (button));
    EXPECT_FALSE (button.pressed);
    EXPECT_EQ (host.appReports.names.size(), 3);
    host.window.removeChildComponent (&button);
}

TEST (ToolHolding, ANullFirstToolLeavesItEmptyAndToolsSitOnTheDivider)
{
    auto* second = new juce::Component();
    SxToolHoldingComponent empty ("tools", "Tools", nullptr, second);
    EXPECT_EQ (empty.getNumChildComponents(), 0);
    EXPECT_TRUE (empty.tools.empty());
    // With a null first tool the holder takes neither, so the second still belongs to the test.
    // The pair given to the other holder below is not deleted here.
    delete second;

    juce::Component parent;
    parent.setSize (300, 100);
    auto* a = new juce::Component();
    auto* b = new juce::Component();
    SxToolHoldingComponent two ("tools", "Tools", a, b);
    parent.addAndMakeVisible (two);
    ASSERT_EQ (two.tools.size(), 2u);
    // Nothing here sets these bounds: the holder takes its parent's width and a height of 50 by
    // itself when it is added.
    EXPECT_EQ (two.getBounds(), juce::Rectangle<int> (0, 0, 300, 50));
    // The tools are children of the divider, so their x positions below count from its left edge.
    auto* divider = a->getParentComponent();
    ASSERT_NE (divider, nullptr);
    EXPECT_EQ (divider->getBounds(), juce::Rectangle<int> (5, 15, 251, 47));
    // Each tool is centred on a fraction of the divider's 251 pixels, less half its own width of
    // 50: 96.6 - 25 gives about 72 here and 153.1 - 25 about 128 for the other. The tolerance of 1
    // allows for rounding to whole pixels.
    EXPECT_NEAR (a->getX(), 251 * 0.385 - 25, 1.0);
    EXPECT_NEAR (b->getX(), 251 * 0.61 - 25, 1.0);
    EXPECT_EQ (a->getWidth(), 50);
    parent.removeChildComponent (&two);
}

TEST (TiledButtons, TilesAreHalfTheFirstPictureAndTheStripCanBeCentred)
{
    for (int centred : { 0, 1 })
    {
        juce::Component parent;
        parent.setSize (500, 80);
        SxTiledButtons tiles (centred);
        parent.addAndMakeVisible (tiles);
        tiles.setBounds (0, 0, 500, 80);
        tiles.layoutButtons(); // nothing yet: no effect
        EXPECT_EQ (tiles.getNumChildComponents(), 0);
        for (auto* caption : { "a", "b", "c" })
            tiles.addButton (picture (200, 120), picture (200, 120), picture (200, 120), caption);
        tiles.layoutButtons();
        ASSERT_NE (tiles.strip, nullptr);
        EXPECT_EQ (tiles.strip->getWidth(), 300);
        // Three tiles of 200 / 2 = 100 pixels make 300, and centring leaves (500 - 300) / 2 = 100
        // on the left.
        EXPECT_EQ (tiles.strip->getX(), centred ? 100 : 0);
        for (int i = 0; i < 3; ++i)
        {
            auto* b = tiles.buttons[i];
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (i * 100, 0, 100, 60));
            // Each button's name is its index as text, not the caption it was added with.
            EXPECT_EQ (b->getName(), juce::String (i));
        }
        tiles.addButton (picture (200, 120), picture (200, 120), picture (200, 120), "d");
        tiles.layoutButtons();
        EXPECT_EQ (tiles.strip->getWidth(), 400) << "a second layout rebuilds with every button";
        // A single child shows that the old strip was replaced and not left beneath the new one.
        EXPECT_EQ (tiles.getNumChildComponents(), 1);
        // The button is fetched from the list again after the second layout, since a rebuild can
        // make earlier pointers stale.
        tiles.buttonClicked (tiles.buttons[2]);
        EXPECT_EQ (tiles.lastClickedIndex, 2);
        parent.removeChildComponent (&tiles);
    }
}
