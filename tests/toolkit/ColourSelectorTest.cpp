/*
 * Checks the colour selector: its conversion between colours and hue, saturation and value, when
 * it announces a change, and how it lays out sliders, swatches and markers. Mouse events go
 * straight to the field and the strip in their own coordinates, and pending change messages are
 * delivered on request, so neither a window nor a running message loop is needed. The selector
 * must have a size before its parts are used, because their bounds come from its layout.
 */
#include "toolkit/SxColourSelectorBase.h"
#include <array>
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using tw::test::eventAt;

namespace
{
// Counts deliveries, not sends: several change messages sent before one dispatch arrive as a
// single call.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A selector with its change messages delivered on request.
struct Selector
{
    // The default sections leave out the alpha section, so colours are stored as opaque unless a
    // test passes other flags.
    explicit Selector (int flags = SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showSliders |
                                   SxColourSelectorBase::showColourspace)
        : selector (flags, 4, 7)
    {
        selector.setSize (300, 300);
        selector.addChangeListener (&counter);
    }
    // The listener has to come off here, while both members exist. The counter is declared after
    // the selector and is therefore destroyed first, which would leave the selector with a
    // dangling listener.
    ~Selector() { selector.removeChangeListener (&counter); }
    // The change messages sent since the last call.
    int messages()
    {
        // Delivers what is pending and resets the count. Because sends are merged, the result says
        // whether anything was announced since the last call, not how often.
        selector.dispatchPendingMessages();
        const int n = counter.count;
        counter.count = 0;
        return n;
    }
    SxColourSelectorBase selector;
    ChangeCounter counter;
};

// Supplies ten swatches through the virtual hooks; the plain selector has none. A virtual call
// made in the base constructor would reach neither these overrides nor the array, which is built
// later, so the swatches are only looked at after setSize.
struct SwatchSelector : SxColourSelectorBase
{
    SwatchSelector()
        : SxColourSelectorBase (showColourAtTop | showSliders | showColourspace, 4, 7)
    {
    }
    int getNumSwatches() const override { return 10; }
    juce::Colour getSwatchColour (int i) const override { return colours[(size_t) i]; }
    void setSwatchColour (int i, const juce::Colour& c) override { colours[(size_t) i] = c; }
    std::array<juce::Colour, 10> colours {};
};
} // namespace

TEST (SxColourSelectorBase, HsvRoundTripsGiveTheSameColourForATableAndASweep)
{
    // Besides the primaries and their mixes, the table holds the awkward cases: black and greys,
    // which have no hue of their own, and colours one step away from grey or from a pure hue,
    // where a rounding slip would show.
    const juce::uint32 table[] = { 0xff000000, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00,
                                   0xff00ffff, 0xffff00ff, 0xff808080, 0xff010101, 0xfffefefe, 0xff87cefa,
                                   0xff123456, 0xfffe0001, 0xff01fe00, 0xff7f8081, 0xffc0ffee, 0xff0a0b0c };
    for (auto argb : table)
    {
        const juce::Colour c (argb);
        float h, s, v;
        SxColourSelectorBase::colourToHsv (c, h, s, v);
        EXPECT_EQ (SxColourSelectorBase::hsvToColour (h, s, v, 255), c) << c.toString();

        // Through the selector: the colour's hue, saturation and value rebuild it exactly, and
        // setting them from outside gives the colour back.
        Selector k;
        k.selector.setCurrentColour (c, false);
        EXPECT_EQ (k.selector.getCurrentColour(), c);
        EXPECT_FLOAT_EQ (k.selector.getHue(), h);
        SxColourSelectorBase other (2 | 4 | 8, 4, 7);
        // Starting from black makes the order telling: at value 0 every hue gives black, so setHue
        // changes no visible colour and must still keep the hue for setSV to use.
        other.setCurrentColour (juce::Colours::black, false);
        other.setHue (h, false);
        other.setSV (s, v, false);
        EXPECT_EQ (other.getCurrentColour(), c) << c.toString();
    }

    // About 165,000 colours (52 x 86 x 37) are tried. Mismatches are counted and checked once, so
    // that one rounding error does not print a message per colour.
    int failures = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7)
            {
                const juce::Colour c ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
                float h, s, v;
                SxColourSelectorBase::colourToHsv (c, h, s, v);
                ASSERT_GE (h, 0.0f);
                // The computed hue stays below 1, although hsvToColour also accepts 1 and treats
                // it as red.
                ASSERT_LT (h, 1.0f);
                if (SxColourSelectorBase::hsvToColour (h, s, v, 255) != c)
                    ++failures;
            }
    EXPECT_EQ (failures, 0);
}

TEST (SxColourSelectorBase, KnownHuesAndTheirColours)
{
    struct Case
    {
        float h, s, v;
        juce::uint32 argb;
    };
    // Hue is a fraction of the full circle, so green sits at 1/3 and blue at 2/3. With saturation
    // 0 the hue has no effect, and with value 0 the result is black. Half of 255 is 127.5 and is
    // expected as 0x80, so channels are rounded and not cut off.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 0xffff0000 },        { 1.0f / 3.0f, 1.0f, 1.0f, 0xff00ff00 },
        { 2.0f / 3.0f, 1.0f, 1.0f, 0xff0000ff }, { 0.5f, 1.0f, 1.0f, 0xff00ffff },
        { 1.0f / 6.0f, 1.0f, 1.0f, 0xffffff00 }, { 5.0f / 6.0f, 1.0f, 1.0f, 0xffff00ff },
        { 0.25f, 0.0f, 0.5f, 0xff808080 },       { 0.0f, 1.0f, 0.0f, 0xff000000 },
        { 1.0f, 1.0f, 1.0f, 0xffff0000 }, // the bottom of the strip is red again
        { 0.0f, 0.5f, 1.0f, 0xffff8080 },
    };
    for (const auto& k : cases)
        EXPECT_EQ (SxColourSelectorBase::hsvToColour (k.h, k.s, k.v, 255), juce::Colour (k.argb))
            << k.h << " " << k.s << " " << k.v;
}

TEST (SxColourSelectorBase, AnnouncementRules)
{
    // The colour it already has: nothing is sent.
    {
        Selector k;
        k.selector.setCurrentColour (juce::Colour (10, 20, 30), true);
        EXPECT_EQ (k.messages(), 1);
        k.selector.setCurrentColour (juce::Colour (10, 20, 30), true);
        EXPECT_EQ (k.messages(), 0);
        // Without the alpha section an alpha of 128 is the same colour, stored as opaque.
        k.selector.setCurrentColour (juce::Colour ((juce::uint8) 10, 20, 30, (juce::uint8) 128), true);
        EXPECT_EQ (k.messages(), 0);
        k.selector.setCurrentColour (juce::Colour ((juce::uint8) 11, 20, 30, (juce::uint8) 128), true);
        // One step of red is enough for an announcement, even though the alpha of 128 is again
        // replaced by 255.
        EXPECT_EQ (k.messages(), 1);
        EXPECT_EQ (k.selector.getCurrentColour().getAlpha(), 255);
        // A quiet change sends nothing.
        k.selector.setCurrentColour (juce::Colours::orange, false);
        EXPECT_EQ (k.messages(), 0);
    }
    // With the alpha section the alpha is kept.
    {
        // Bit 1 brings in the alpha section, and with it the fourth slider, index 3.
        Selector k (1 | 2 | 4 | 8);
        k.selector.setCurrentColour (juce::Colour ((juce::uint8) 10, 20, 30, (juce::uint8) 128), false);
        EXPECT_EQ (k.selector.getCurrentColour().getAlpha(), 128);
        EXPECT_TRUE (k.selector.getSlider (3)->isVisible());
    }

    // Drags in the field: announced at the release only, unless continuous.
    for (bool continuous : { false, true })
    {
        SCOPED_TRACE (continuous ? "continuous" : "at the release");
        Selector k;
        k.selector.notifyContinuously = continuous;
        auto& field = *k.selector.getColourSpace();
        // Each drag position differs from the one before, so in continuous mode every event
        // changes the colour and has something to announce.
        field.mouseDown (eventAt (field, 40.0f, 40.0f));
        EXPECT_EQ (k.messages(), continuous ? 1 : 0);
        field.mouseDrag (eventAt (field, 60.0f, 50.0f));
        EXPECT_EQ (k.messages(), continuous ? 1 : 0);
        field.mouseDrag (eventAt (field, 80.0f, 90.0f));
        EXPECT_EQ (k.messages(), continuous ? 1 : 0);
        field.mouseUp (eventAt (field, 80.0f, 90.0f));
        // The release is at the position of the last drag and changes no colour, yet it sends one
        // message in both modes.
        EXPECT_EQ (k.messages(), 1);
    }

    // Dragging past the field's edges clamps; above the strip is hue 0.
    {
        Selector k;
        auto& field = *k.selector.getColourSpace();
        // Saturation grows to the right and value grows upwards, so a point beyond the lower left
        // corner gives 0 for both and one beyond the upper right corner gives 1 for both.
        field.mouseDrag (eventAt (field, -50.0f, 500.0f));
        EXPECT_EQ (k.selector.getSaturation(), 0.0f);
        EXPECT_EQ (k.selector.getValue(), 0.0f);
        field.mouseDrag (eventAt (field, 900.0f, -30.0f));
        EXPECT_EQ (k.selector.getSaturation(), 1.0f);
        EXPECT_EQ (k.selector.getValue(), 1.0f);
        auto& strip = *k.selector.getHueStrip();
        // Moves the hue away from 0 first, so that the return to 0 above the strip is a real
        // change.
        strip.mouseDrag (eventAt (strip, 5.0f, 60.0f));
        EXPECT_GT (k.selector.getHue(), 0.0f);
        strip.mouseDrag (eventAt (strip, 5.0f, -20.0f));
        EXPECT_EQ (k.selector.getHue(), 0.0f);
        // Hue 0 meets the saturation and value of 1 left by the field drag, which makes pure red.
        EXPECT_EQ (k.selector.getCurrentColour(), juce::Colour (255, 0, 0));
    }

    // A typed slider value changes the colour quietly; the end of a slider drag announces.
    for (bool continuous : { false, true })
    {
        Selector k;
        k.selector.notifyContinuously = continuous;
        // Discards whatever was announced during the setup, so the counts below belong to the
        // slider alone.
        k.messages();
        auto* green = k.selector.getSlider (1);
        // The synchronous notification lets the selector react before setValue returns, so the
        // colour can be read on the next line.
        green->setValue (77.0, juce::sendNotificationSync);
        EXPECT_EQ (k.selector.getCurrentColour().getGreen(), 77);
        EXPECT_EQ (k.messages(), continuous ? 1 : 0);
        // The end of a drag announces in both modes, though the value has not moved since it was
        // set.
        k.selector.sliderDragEnded (green);
        EXPECT_EQ (k.messages(), 1);
    }
}

TEST (SxColourSelectorBase, SlidersShowAndReadDecimalValues)
{
    Selector k;
    k.selector.setCurrentColour (juce::Colour (200, 7, 99), false);
    auto* red = k.selector.getSlider (0);
    // The change above was quiet, but quiet only holds back the change message; the sliders still
    // follow the colour.
    EXPECT_EQ (red->getValue(), 200.0);
    EXPECT_EQ (red->getTextFromValue (200.0), "200");
    // Spaces around a typed number are ignored.
    EXPECT_EQ (red->getValueFromText (" 42 "), 42.0);
    EXPECT_EQ (k.selector.getSlider (2)->getValue(), 99.0);
    EXPECT_EQ (k.selector.getSlider (0)->getName(), "red");
}

TEST (SxColourSelectorBase, FixedLayoutAndSwatchGrid)
{
    for (auto size : { juce::Point<int> (300, 300), juce::Point<int> (400, 500), juce::Point<int> (250, 260) })
    {
        Selector k;
        k.selector.setSize (size.x, size.y);
        // The field keeps its place and size whatever the selector's size. Only the hue strip
        // follows the right edge; at width 250 it starts at 210, still clear of the field, which
        // ends at 188.
        EXPECT_EQ (k.selector.getColourSpace()->getBounds(), juce::Rectangle<int> (35, 0, 153, 158));
        EXPECT_EQ (k.selector.getHueStrip()->getBounds(), juce::Rectangle<int> (size.x - 40, 0, 40, 158));
        EXPECT_EQ (k.selector.getPreviewArea(), juce::Rectangle<int> (0, 7, 30, 144));
        // Three sliders of 22 pixels over the bottom, 20 % in from the left.
        const int sliderSpace = juce::jmin (22 * 3 + 4, (int) (size.y * 0.3f));
        // All three sizes give 70 pixels of slider space, since 30 % of the smallest height, 260,
        // is already 78. At height 300 the first slider starts at 300 - 4 - 70 = 226.
        EXPECT_EQ (k.selector.getSlider (0)->getY(), size.y - 4 - sliderSpace);
        EXPECT_EQ (k.selector.getSlider (0)->getX(), (int) (size.x * 0.2f + 0.5f));
        EXPECT_EQ (k.selector.getNumSwatchComponents(), 0);
    }

    SwatchSelector swatches;
    swatches.setSize (300, 300);
    ASSERT_EQ (swatches.getNumSwatchComponents(), 10);
    // Eight swatches share a row between margins of 8 pixels: 284 / 8 is cut to 35, so a swatch is
    // 31 wide and the eighth starts at 8 + 245 + 2 = 255. The ninth wraps to the left edge, 22
    // pixels lower: 18 of swatch and 4 of gap.
    const int w = (300 - 16) / 8;
    EXPECT_EQ (swatches.getSwatch (0)->getBounds(),
               juce::Rectangle<int> (10, swatches.getSwatch (0)->getY(), w - 4, 18));
    EXPECT_EQ (swatches.getSwatch (7)->getX(), 8 + 7 * w + 2);
    EXPECT_EQ (swatches.getSwatch (8)->getX(), 10);
    EXPECT_EQ (swatches.getSwatch (8)->getY(), swatches.getSwatch (0)->getY() + 22);

    // The swatch menu's two choices.
    swatches.colours[3] = juce::Colours::teal;
    swatches.setCurrentColour (juce::Colours::gold, false);
    auto* swatch = dynamic_cast<SxColourSelectorBase::SwatchComponent*> (swatches.getSwatch (3));
    ASSERT_NE (swatch, nullptr);
    // The choice is passed in directly, so no menu has to open. Choice 2 stores the current colour
    // in the swatch; choice 1, further down, makes the swatch's colour the current one.
    swatch->menuChosen (2);
    EXPECT_EQ (swatches.colours[3], juce::Colours::gold);
    swatches.colours[4] = juce::Colours::teal;
    dynamic_cast<SxColourSelectorBase::SwatchComponent*> (swatches.getSwatch (4))->menuChosen (1);
    EXPECT_EQ (swatches.getCurrentColour(), juce::Colours::teal);
}

TEST (SxColourSelectorBase, MarkersFollowTheColour)
{
    Selector k;
    k.selector.setCurrentColour (juce::Colour (255, 0, 0), false); // hue 0, saturation 1, value 1
    auto* field = k.selector.getColourSpace();
    // Full saturation and value put the marker in the top right corner. It is moved inwards by its
    // own 14 pixels so that it stays inside the field: x is 153 - 14 = 139.
    EXPECT_EQ (k.selector.getColourSpaceMarker()->getBounds(),
               juce::Rectangle<int> (field->getWidth() - 14, 0, 14, 14));
    EXPECT_EQ (k.selector.getHueMarker()->getY(), 0);
    k.selector.setCurrentColour (juce::Colour (0, 0, 255), false); // hue 2/3
    // The marker travels 158 - 14 = 144 pixels, so hue 2/3 lands at 96.
    EXPECT_EQ (k.selector.getHueMarker()->getY(), juce::roundToInt ((158 - 14) * (2.0f / 3.0f)));
    k.selector.setCurrentColour (juce::Colour (0, 0, 0), false);
    // Black has saturation 0 and value 0, the bottom left corner.
    EXPECT_EQ (k.selector.getColourSpaceMarker()->getPosition(), juce::Point<int> (0, 158 - 14));
}
