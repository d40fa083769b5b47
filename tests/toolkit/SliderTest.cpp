/*
 * Exercises the toolkit's sliders, their rows and their look-and-feel without a window: mouse
 * events are built by hand and passed straight to the slider, and painting goes into images whose
 * pixels are read back. Most tests turn on the link between a slider and a variable bound to it by
 * pointer. updateFromModel pulls the variable into the slider silently, while a notified change,
 * or the end of a mouse gesture, writes the slider's value back. Bound variables and listeners are
 * locals of the tests, so their lifetimes and the order of binding matter.
 */
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "SliderGestures.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using tw::test::CountingListener;
using tw::test::mouseAt;

namespace
{
// Counts the change reports of a slider (each one writes the model).
struct CountingSliderBase : public SxSliderBase
{
    using SxSliderBase::SxSliderBase;
    // JUCE calls this for a change made with a notification, not for one made with
    // dontSendNotification, so a silent refresh leaves the count alone. The base runs first so
    // that its own handling still takes place.
    void valueChanged() override
    {
        SxSliderBase::valueChanged();
        ++reports;
    }
    int reports = 0;
};

} // namespace

TEST (SxSliderText, ValuesShowAsRoundedPercentagesOnlyOnNarrowRanges)
{
    struct Case
    {
        double minimum, maximum, value;
        const char* suffix;
        const char* text;
    };
    // The width of the range picks the form. 0..2.9 is narrower than 3, so 2.5 shows as 250; 0..3
    // is not, so 2.5 shows as a plain number, rounded to the even 2. The same rounding takes 12.5
    // down to 12 and 13.5 up to 14.
    const Case cases[] = {
        { 0.0, 1.0, 0.5, "", "50" },    { 0.0, 1.0, 0.125, "", "12" }, // half to even
        { 0.0, 1.0, 0.135, "", "14" },  { 0.0, 1.0, 1.0, "", "100" },    { 0.0, 1.0, 0.0, "", "0" },
        { 0.0, 1.0, 0.5, "%", "50%" },  { -1.0, 1.0, -0.25, "", "-25" }, { 0.0, 2.9, 2.5, "", "250" },
        { 0.0, 3.0, 2.5, "", "2" },     { 0.0, 3.0, 1.5, "", "2" },      { 0.0, 100.0, 42.4, " px", "42 px" },
        { 0.0, 100.0, 42.6, "", "43" },
    };
    for (const auto& k : cases)
    {
        SxSliderBase s ("s");
        s.setRange (k.minimum, k.maximum, 0.0);
        s.setNumDecimalPlacesToDisplay (3); // never shown: the text is always a whole number
        s.setTextValueSuffix (k.suffix);
        EXPECT_EQ (s.getTextFromValue (k.value), k.text) << k.minimum << ".." << k.maximum << " " << k.value;
    }
}

TEST (SxSliderText, TextsReadBackWithSignsSuffixAndPercentages)
{
    struct Case
    {
        double maximum;
        const char* suffix;
        const char* text;
        double value;
    };
    // Reading mirrors the display: on a range narrower than 3 the number is divided by 100, so "
    // ++ 7" loses its spaces and plus signs and becomes 7 / 100 = 0.07. On 0..10 the text "7.5"
    // stays 7.5. Text without a number gives 0 and raises no error.
    const Case cases[] = {
        { 1.0, "", "50", 0.5 },       { 1.0, "", "+ 50", 0.5 },    { 1.0, "", "  ++ 7", 0.07 },
        { 1.0, "%", "50%", 0.5 },     { 1.0, "%", " 25 %", 0.25 }, { 1.0, "", "2 5", 0.02 }, // a space ends the number
        { 1.0, "", "-20", -0.2 },     { 1.0, "", "12,5", 0.12 },                             // a comma ends the number
        { 1.0, "", "abc", 0.0 },      { 1.0, "", "", 0.0 },        { 10.0, "", "7.5", 7.5 },
        { 10.0, " px", "3 px", 3.0 }, { 2.9, "", "100", 1.0 },
    };
    for (const auto& k : cases)
    {
        SxSliderBase s ("s");
        s.setRange (0.0, k.maximum, 0.0);
        s.setTextValueSuffix (k.suffix);
        // Scaling by 100 can differ from the written decimal in the last bits, hence a tolerance
        // in place of equality.
        EXPECT_NEAR (s.getValueFromText (k.text), k.value, 1e-12) << "\"" << k.text << "\" on 0.." << k.maximum;
    }
}

TEST (SxSliderBinding, BoolAndFloatBindingsAreWrittenOnChangeAndReadSilently)
{
    // A bool is true only for values whose whole part is non-zero.
    struct Case
    {
        double value;
        bool expected;
    };
    for (const auto& k : { Case { 1.0, true }, Case { 0.0, false }, Case { 0.99, false }, Case { 0.5, false } })
    {
        // Starts as the opposite of the expected result, so a flag that was never written fails
        // the check.
        bool flag = ! k.expected;
        SxSliderBase s ("s");
        s.setRange (0.0, 1.0, 0.01);
        // The slider starts at the other end, silently and before the flag is bound. JUCE reports
        // nothing when a value is set that the slider already holds, so without this step the case
        // 0.0 might never reach the flag.
        s.setValue (k.value == 0.0 ? 1.0 : 0.0, juce::dontSendNotification);
        s.setBoolPointer (&flag);
        s.setValue (k.value, juce::sendNotificationSync);
        EXPECT_EQ (flag, k.expected) << k.value;
    }

    // Rebinding: a bool after a float unbinds the float; a float after a bool keeps both.
    float amount = 0.0f;
    bool on = false;
    SxSliderBase s ("s");
    s.setRange (0.0, 1.0, 0.01);
    s.setValuePointer (&amount);
    s.setBoolPointer (&on);
    EXPECT_EQ (s.getValuePointer(), nullptr);
    s.setValue (1.0, juce::sendNotificationSync);
    EXPECT_TRUE (on);
    EXPECT_EQ (amount, 0.0f);
    s.setValuePointer (&amount);
    EXPECT_EQ (s.getBoolPointer(), &on);
    // With both pointers held, one change feeds both variables: 0.0 clears the flag and also puts
    // 0 into amount, and the 0.3 that follows then shows up in amount.
    s.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FALSE (on);
    s.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (amount, 0.3f);

    // Re-reading: the bool is read last; out-of-range model values show the nearest end and stay.
    CountingListener listener;
    CountingSliderBase counted ("c");
    counted.setRange (0.0, 1.0, 0.01);
    counted.addListener (&listener);
    float model = 1.5f;
    counted.setValuePointer (&model);
    counted.updateFromModel();
    EXPECT_EQ (counted.getValue(), 1.0);
    EXPECT_EQ (model, 1.5f);
    model = -3.0f;
    counted.updateFromModel();
    EXPECT_EQ (counted.getValue(), 0.0);
    bool flag = true;
    model = 0.25f;
    // The order of the two bindings matters. Binding the bool drops the float, so the float has to
    // be bound again afterwards for both to be held. The refresh then sets 0.25 from the float and
    // 1.0 from the flag, and the second one stays.
    counted.setBoolPointer (&flag);
    counted.setValuePointer (&model);
    counted.updateFromModel();
    EXPECT_EQ (counted.getValue(), 1.0) << "the bool wins";
    // A report during any of the three refreshes would also write the model, and the limited 1.0
    // would replace the caller's 1.5.
    EXPECT_EQ (counted.reports, 0);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (model, 0.25f);

    // Nothing bound: changes write nothing anywhere.
    SxSliderBase unbound ("u");
    // No expectation follows: the check is that the call returns with neither pointer set.
    unbound.setValue (0.7, juce::sendNotificationSync);
}

// Plays whole gestures on the inner slider. Drags move the shown value but leave the model at 0.5;
// mouseUp does the write, and only if the value then differs from the one at the press. The second
// case visits 0.8 and 0.2 yet ends at 0.5, so it writes nothing.
TEST (SxSliderGesture, TheModelIsWrittenOncePerGestureOnReleaseAndOnlyWhenChanged)
{
    // The slider adds its value bubble to this component as a child, so the number of children
    // tells whether the bubble is up. It is declared before the rows and so outlives them.
    juce::Component popupParent;
    popupParent.setBounds (0, 0, 400, 100);
    struct Case
    {
        const char* what;
        std::vector<double> dragTo; // values the pointer passes over after the press
        double releaseAt;
        bool written;
    };
    const Case cases[] = {
        { "press and release without moving", {}, 0.5, false },
        { "drag away and back to the start", { 0.8, 0.2 }, 0.5, false },
        { "drag to a new value", { 0.6, 0.9 }, 0.3, true },
        { "drag past the end", { 1.5 }, 1.5, true },
    };
    for (const auto& k : cases)
    {
        SxSlider row ("amount", &popupParent);
        auto* slider = row.slider;
        // The slider stops 5 short of the row's right edge, so a width of 205 yields a slider of
        // 200 x 20 and puts y = 10 in its middle.
        row.setSize (205, 40);
        ASSERT_EQ (slider->getBounds(), juce::Rectangle<int> (0, 0, 200, 20));

        float model = 0.5f;
        row.setValuePointer (&model);
        row.updateFromModel();
        CountingListener listener;
        row.addListener (&listener);
        // A null listener has to be accepted and ignored.
        row.addListener (nullptr);

        // Turns a value into a pointer position, also for values outside the range. The part
        // beyond the end counts 400 pixels per unit: 1.5 becomes the position of 1.0 plus 0.5 *
        // 400 = 200 pixels, well past the slider.
        const auto xOf = [&] (double v)
        {
            const double c = juce::jlimit (0.0, 1.0, v);
            return (float) slider->getPositionOfValue (c) + (float) (v - c) * 400.0f;
        };
        const juce::Point<float> downAt (xOf (0.5), 10.0f);
        slider->mouseDown (mouseAt (*slider, downAt.x, downAt, false));
        EXPECT_EQ (popupParent.getNumChildComponents(), 1) << k.what << ": the value bubble shows from the press";
        for (double v : k.dragTo)
        {
            slider->mouseDrag (mouseAt (*slider, xOf (v), downAt, true));
            // The row snaps to steps of 0.01, so the value may be up to 0.005 away from the
            // pointer's; 0.006 leaves a little room.
            EXPECT_NEAR (slider->getValue(), juce::jlimit (0.0, 1.0, v), 0.006) << k.what << ": the value follows";
            EXPECT_EQ (model, 0.5f) << k.what << ": nothing is written while dragging";
        }
        // For the case that never moves, this drag repeats the press position and must not count
        // as a change.
        slider->mouseDrag (mouseAt (*slider, xOf (k.releaseAt), downAt, ! k.dragTo.empty()));
        EXPECT_EQ (model, 0.5f) << k.what;
        slider->mouseUp (mouseAt (*slider, xOf (k.releaseAt), downAt, ! k.dragTo.empty()));

        EXPECT_EQ (popupParent.getNumChildComponents(), 0) << k.what << ": the bubble goes at release";
        EXPECT_FLOAT_EQ (model, k.written ? (float) juce::jlimit (0.0, 1.0, k.releaseAt) : 0.5f) << k.what;
        // The listener's call waits for the message loop, which this test does not run, so the
        // count stays 0 even in the cases that wrote the model.
        EXPECT_EQ (listener.calls, 0) << k.what << ": the owner hears of it later, asynchronously";
        // The listener is declared after the row and is therefore destroyed first; taking it off
        // here keeps the slider from holding a dangling pointer.
        row.slider->removeListener (&listener);
    }
}

TEST (SxSlider, RowTakesTheToolkitSettings)
{
    juce::Component parent;
    SxSlider row ("grain", &parent);
    auto* s = row.slider;
    EXPECT_EQ (row.getName(), "grain");
    EXPECT_EQ (s->getName(), "grain");
    EXPECT_EQ (s->getParentComponent(), &row);
    EXPECT_EQ (s->getMinimum(), 0.0);
    EXPECT_EQ (s->getMaximum(), 1.0);
    EXPECT_EQ (s->getInterval(), 0.01);
    EXPECT_EQ (s->getValue(), 0.5);
    EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
    // With the wheel switched off, JUCE's slider hands wheel movements on to its parent, which is
    // what lets a panel scroll while the pointer is over a row.
    EXPECT_FALSE (s->isScrollWheelEnabled());
    EXPECT_EQ (s->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (&s->getLookAndFeel(), getSharedSliderLookAndFeel());
    // Two calls give the same object, so every user of this look shares one instance.
    EXPECT_EQ (getSharedSliderLookAndFeel(), getSharedSliderLookAndFeel());
    EXPECT_EQ (sxGetBoundsExpression (*s), "0, 0, left + parent.width - 5, top + 20");
    // Resizing the row evaluates the expression anew: the right edge goes to 300 - 5 = 295, while
    // the height stays 20 whatever the row's own height is.
    row.setSize (300, 40);
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (0, 0, 295, 20));

    row.setSliderEnabled (false);
    EXPECT_FALSE (s->isEnabled());
    row.setSliderEnabled (true);
    EXPECT_TRUE (s->isEnabled());
}

TEST (SxLabelSlider, RowsPlaceTheTextAndTheSliderByLayout)
{
    juce::Component panel;
    panel.setBounds (0, 0, 300, 400);

    SxLabelSlider full ("amount", &panel, "Amount", false);
    panel.addAndMakeVisible (full);
    EXPECT_EQ (full.getBounds(), juce::Rectangle<int> (0, 0, 300, 44));
    EXPECT_EQ (full.label->getName(), "SxLabelSliderLabel");
    EXPECT_EQ (full.label->getText(), "Amount");
    EXPECT_EQ (full.label->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
    EXPECT_EQ (full.label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    // Both start as true so that a false can only come from the label. The label's 23 rows overlap
    // the slider, which starts at row 10, so a label that took clicks could keep presses from
    // reaching it.
    bool self = true, children = true;
    full.label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (full.slider->getBounds(), juce::Rectangle<int> (5, 10, 295, 34));

    SxLabelSlider compact ("size", &panel, "", true);
    panel.addAndMakeVisible (compact);
    EXPECT_EQ (compact.getHeight(), 34);
    EXPECT_EQ (compact.label->getPosition(), juce::Point<int> (0, 5));
    EXPECT_EQ (compact.slider->getX(), 5) << "an empty text starts the slider at the label's border";
    EXPECT_EQ (compact.slider->getY(), 2);
    EXPECT_EQ (compact.slider->getRight(), 300);

    // Switching layout moves the text and slider, not the row.
    full.setCompact (true);
    EXPECT_EQ (full.getHeight(), 44);
    EXPECT_EQ (full.label->getPosition(), juce::Point<int> (0, 5));
    // The text's width depends on the font in use, so it is read from the label instead of being
    // written as a number. The slider starts where the text ends and takes the remaining 300 -
    // textWidth; a width above 5 shows that there is more than the border.
    const int textWidth = full.label->getTextWidth();
    EXPECT_GT (textWidth, 5);
    EXPECT_EQ (full.slider->getBounds(), juce::Rectangle<int> (textWidth, 2, 300 - textWidth, 34));
    full.setCompact (false);
    EXPECT_EQ (full.slider->getBounds(), juce::Rectangle<int> (5, 10, 295, 34));
    // Detaches the rows without deleting them, as they are locals of this test.
    panel.removeAllChildren();
}

namespace
{
// Paints onto a cleared, transparent image of the slider's own size, so a pixel with alpha 0 was
// never painted. The slider needs its bounds before the call, since they give the image its size.
juce::Image renderSlider (juce::Slider& s)
{
    juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
    juce::Graphics g (image);
    s.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (SxSliderLookAndFeel, TrackIsActiveUpToTheThumbAndTheThumbIsTheHalfSizeImage)
{
    struct Case
    {
        bool enabled;
        juce::uint32 active, rest;
    };
    for (const auto& k : { Case { true, 0xff4fc3d4u, 0xffa8adb0u }, Case { false, 0xff1c7083u, 0xff73787au } })
    {
        SxSliderBase s ("s");
        s.setRange (0.0, 1.0, 0.01);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setBounds (0, 0, 200, 20);
        s.setValue (0.5, juce::dontSendNotification);
        s.setSliderEnabled (k.enabled);
        const auto image = renderSlider (s);
        // The thumb lies near the middle of the 200 columns, so column 30 samples the active part
        // of the track and column 170 the rest.
        const int thumbX = (int) s.getPositionOfValue (0.5);
        // The track is the two rows 8 and 9 (the middle of 20 less 2).
        EXPECT_EQ (image.getPixelAt (30, 8).getARGB(), k.active) << "enabled " << k.enabled;
        EXPECT_EQ (image.getPixelAt (30, 9).getARGB(), k.active);
        EXPECT_EQ (image.getPixelAt (170, 8).getARGB(), k.rest);
        EXPECT_EQ (image.getPixelAt (30, 7).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 0);
        // The 19 x 19 thumb is centred on the value: it covers the track there, and nothing lies
        // beyond its half width.
        EXPECT_GT (image.getPixelAt (thumbX, 10).getAlpha(), 0);
        EXPECT_NE (image.getPixelAt (thumbX, 8).getARGB(), k.active);
        EXPECT_EQ (image.getPixelAt (thumbX, 19).getAlpha(), 0);
        // Row 2 is clear of the track, so paint there could only come from the thumb. Half of 19
        // is 9.5, which puts the columns 11 to the left and 10 to the right just outside it.
        EXPECT_EQ (image.getPixelAt (thumbX - 11, 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (thumbX + 10, 2).getAlpha(), 0);
    }
}

TEST (SxSliderLookAndFeel, ValuesBeyondTheRangeOrNoNumberAtAllPaintAtAnEnd)
{
    // A model value beyond the range shows the nearest end, one that is no number the minimum; the
    // model keeps its own, and the thumb is painted at that end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float model;
        double shown;
    };
    for (const auto& k :
         { Case { nan, 0.0 }, Case { 1.0e9f, 1.0 }, Case { -1.0e9f, 0.0 }, Case { inf, 1.0 }, Case { -inf, 0.0 } })
    {
        SCOPED_TRACE (k.model);
        SxSliderBase s ("s");
        s.setRange (0.0, 1.0, 0.01);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setBounds (0, 0, 200, 20);
        float model = k.model;
        s.setValuePointer (&model);
        s.updateFromModel();
        EXPECT_EQ (s.getValue(), k.shown);
        // NaN is not equal even to itself, so an unchanged NaN needs its own test.
        EXPECT_TRUE (model == k.model || (std::isnan (model) && std::isnan (k.model)));
        const auto image = renderSlider (s);
        // Keeps the probe on the image, whose last column is 199, when the position falls on the
        // very end.
        const int thumbX = juce::jlimit (0, 199, (int) s.getPositionOfValue (k.shown));
        EXPECT_GT (image.getPixelAt (thumbX, 10).getAlpha(), 0);
    }

    // Positions handed to the look-and-feel beyond the track, or none at all, paint at the track's
    // ends: the thumb of a plain slider, the fill of a bar.
    auto* look = getSharedSliderLookAndFeel();
    SxSliderBase s ("s");
    s.setRange (0.0, 1.0, 0.01);
    s.setBounds (0, 0, 200, 20);
    struct End
    {
        float position;
        int x;
    };
    // 1.0e10 does not fit a 32-bit int, and converting it or a NaN to int is undefined in C++, so
    // the position has to be limited before any such conversion.
    for (const auto& k : { End { nan, 0 }, End { 1.0e10f, 199 }, End { -1.0e10f, 0 }, End { inf, 199 } })
    {
        SCOPED_TRACE (k.position);
        juce::Image thumb (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (thumb);
            look->drawLinearSlider (g, 0, 0, 200, 20, k.position, 0.0f, 0.0f, juce::Slider::LinearHorizontal, s);
        }
        EXPECT_GT (thumb.getPixelAt (k.x, 10).getAlpha(), 0);
        // The track covers only rows 8 and 9, so row 10 shows the thumb alone: it must be at the
        // expected end and absent from the opposite one.
        EXPECT_EQ (thumb.getPixelAt (199 - k.x, 10).getAlpha(), 0);
        juce::Image bar (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (bar);
            look->drawLinearSlider (g, 0, 0, 200, 20, k.position, 0.0f, 0.0f, juce::Slider::LinearBar, s);
        }
        // The fill covers either the whole width or none of it, so one pixel in the middle tells
        // the two apart.
        EXPECT_EQ (bar.getPixelAt (100, 10).getAlpha() > 0, k.x > 0);
    }

    // A bound on/off value given no number is off.
    bool flag = true;
    s.setBoolPointer (&flag);
    // NaN compares unequal to 0, so a plain test for non-zero would leave the flag on. It starts
    // as true, so only a written false passes.
    s.setValue ((double) nan, juce::sendNotificationSync);
    EXPECT_FALSE (flag);
}

TEST (SxSliderLookAndFeel, BarsTextBoxesBubblesAndTheColourSelectorCaptions)
{
    auto* look = getSharedSliderLookAndFeel();
    EXPECT_EQ (look->findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);

    SxSliderBase bar ("opacity");
    bar.setSliderStyle (juce::Slider::LinearBar);
    bar.setRange (0.0, 1.0, 0.01);
    bar.setTextValueSuffix ("%");
    bar.setColour (juce::Slider::thumbColourId, juce::Colour (0xff3080c0));
    bar.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff101010));
    bar.setBounds (0, 0, 100, 20);
    bar.setValue (0.5, juce::dontSendNotification);
    // JUCE's placement flags are 1 above, 2 below, 4 left and 8 right; 15 allows all four sides.
    EXPECT_EQ (look->getSliderPopupPlacement (bar), 15);

    // The caller owns the label that this call creates, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (look->createSliderTextBox (bar));
    ASSERT_NE (dynamic_cast<SxSliderLabelComp*> (box.get()), nullptr);
    EXPECT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    // The label itself is clear so that the bar's fill shows through it; only the editor that
    // opens for typing gets the slider's text box colour, at 0.7 alpha.
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff101010).withAlpha (0.7f));

    // The bar fills up to the value in the thumb colour, a little less saturated.
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (image);
        const float pos = (float) bar.getPositionOfValue (0.5);
        look->drawLinearSlider (g, 0, 0, 100, 20, pos, 0.0f, 0.0f, juce::Slider::LinearBar, bar);
    }
    // The factor 1.0 is not idle: each call converts to hue, saturation and brightness and back to
    // 8-bit channels, so leaving it out could shift a rounded channel and break the exact
    // comparison.
    const auto expected = juce::Colour (0xff3080c0).withMultipliedSaturation (1.0f).withMultipliedSaturation (0.9f);
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), expected.getARGB());
    EXPECT_EQ (image.getPixelAt (90, 10).getAlpha(), 0);

    // Wheel movements over the text box do nothing and do not reach the parent.
    struct WheelParent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;
    // The parent only shows the box, which stays owned by the unique_ptr.
    parent.addAndMakeVisible (box.get());
    juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    box->mouseWheelMove (mouseAt (*box, 1.0f, { 1.0f, 1.0f }, false), wheel);
    EXPECT_EQ (parent.wheels, 0);
    parent.removeAllChildren();
}

namespace
{
struct BubbleHost : SxPopupService
{
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return &parent; }
    juce::Component parent;
    // As the last member it is built after parent and destroyed before it, so the host is
    // registered only while the component that receives the bubbles exists.
    SxScopedServices services { SxServices { this } };
};

// Takes the place of a scrolling panel and counts the wheel movements that climb up to it from the
// components inside.
struct WheelCounter : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};
} // namespace

TEST (SxSlider, BubbleGoesToTheApplicationWithoutAPopupParentAndTheWheelScrollsThePanel)
{
    BubbleHost host;
    WheelCounter panel;
    // Without a popup parent the row has to ask the registered service for one at the press, so
    // the host must exist by then.
    SxSlider row ("amount");
    panel.addAndMakeVisible (row);
    row.setSize (205, 20);
    float model = 0.5f;
    row.setValuePointer (&model);

    auto* s = row.slider;
    const juce::Point<float> at ((float) s->getPositionOfValue (0.5), 10.0f);
    s->mouseDown (mouseAt (*s, at.x, at, false));
    EXPECT_EQ (host.parent.getNumChildComponents(), 1);
    s->mouseUp (mouseAt (*s, at.x, at, false));
    EXPECT_EQ (host.parent.getNumChildComponents(), 0);

    const juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    // The event climbs from slider to row to panel, because neither of the first two uses it;
    // value and model must both stay at 0.5.
    s->mouseWheelMove (mouseAt (*s, at.x, at, false), wheel);
    EXPECT_EQ (panel.wheels, 1) << "the wheel passes through the row to the panel";
    EXPECT_EQ (s->getValue(), 0.5);
    EXPECT_EQ (model, 0.5f);
    panel.removeAllChildren();
}
