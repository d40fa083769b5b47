/*
 * Checks a slider row with a title and a number field that can be typed into, and a variant that
 * shows a brush preview in a call-out. A move of the slider writes the bound float and rewrites
 * the field at once, while the listener hears of it when the gesture ends, by a drag end or by the
 * field losing focus. Depending on the range, the field shows percent or plain numbers, and typed
 * text is converted back the same way. Handlers are called by hand, and the preview's delay runs
 * on a manual clock.
 */
#include "PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxLabelSliderPro.h"
#include <gtest/gtest.h>

namespace
{
// Stores the slider's value at each report, so the number of entries is the number of reports.
struct ChangeLog : public juce::Slider::Listener
{
    std::vector<double> values;
    void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
};

// The row is given pointers to the float and the log, so it is declared after them and is
// destroyed before them.
struct Row
{
    juce::Component parent;
    float model = 0.0f;
    ChangeLog log;
    SxLabelSliderPro row { "opacity", nullptr, "Brush Opacity", false };

    Row()
    {
        parent.setSize (260, 40);
        parent.addAndMakeVisible (row);
        row.setValuePointer (&model);
        row.addListener (&log);
    }
    // This body runs before the members are destroyed, so the row leaves the parent while both
    // still exist.
    ~Row() { parent.removeChildComponent (&row); }
};
} // namespace

TEST (LabelSliderPro, GeometryAtTheRowWidth)
{
    Row r;
    EXPECT_EQ (r.row.getBounds(), juce::Rectangle<int> (0, 0, 260, 34));
    EXPECT_EQ (r.row.titleLabel->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
    // The field is placed from the right: it starts at 223 and ends at 259, one pixel short of the
    // row's edge.
    EXPECT_EQ (r.row.numberField->getBounds(), juce::Rectangle<int> (260 - 1 - 36, 2, 36, 18));
    EXPECT_EQ (r.row.slider->getX(), 80);
    EXPECT_EQ (r.row.slider->getY(), -4);
    EXPECT_FALSE (r.row.numberField->backing->isVisible());
    EXPECT_EQ (r.row.numberField->label->getText(), "+0") << "the initial text until the first refresh";
}

TEST (LabelSliderPro, TheFieldShowsTheValueInPercentOrPlain)
{
    struct Case
    {
        double minimum, maximum, value;
        bool rangeSet;
        const char* shown;
        bool percent;
    };
    // Percent values are rounded, so 0.006 is 0.6 percent and shows 1, while plain values lose
    // their fraction, so 17.8 shows 17. The range -1..1 counts as percent too and keeps the sign.
    const Case cases[] = {
        { 0, 1, 0.42, false, "42", true }, // the range never set: 0..1, percent
        { 0, 1, 0.5, true, "50", true },     { 0, 1, 0.006, true, "1", true },    { -1, 1, -0.25, true, "-25", true },
        { 5, 250, 17.8, true, "17", false }, { 5, 250, 900, true, "250", false }, // the slider clamps to its range
    };
    for (const auto& c : cases)
    {
        Row r;
        if (c.rangeSet)
            r.row.setSliderRange (c.minimum, c.maximum, 1.0);
        // The field has to follow even a silent set, so its refresh cannot depend on the slider's
        // change notification.
        r.row.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (r.row.numberField->label->getText(), juce::String (c.shown)) << c.value;
        EXPECT_EQ (r.row.numberField->editor->getText(), juce::String (c.shown)) << c.value;
        EXPECT_EQ (r.row.percentMode, c.percent) << c.value;
        if (c.rangeSet)
        {
            // The interval of 1 passed in above is not kept. With it, both 0.006 and -0.25 would
            // snap to 0.
            EXPECT_EQ (r.row.slider->getInterval(), 0.0) << "the range ends continuous";
        }
    }
}

TEST (LabelSliderPro, TypedNumbersMoveTheSliderClampedToTheFieldRange)
{
    struct Case
    {
        double minimum, maximum;
        const char* typed;
        double expected;
    };
    // In percent mode the typed number is divided by 100 before it is clamped: 42 gives 0.42, and
    // 500 gives 5, which is cut to 1. A lone + has no digits and counts as 0, which the range
    // 5..250 raises to 5.
    const Case cases[] = { { 0, 1, "42", 0.42 },     { 0, 1, "500", 1.0 },      { 0, 1, "-7", 0.0 },
                           { 5, 250, "100", 100.0 }, { 5, 250, "9999", 250.0 }, { 5, 250, "+", 5.0 } };
    for (const auto& c : cases)
    {
        Row r;
        r.row.setSliderRange (c.minimum, c.maximum, 0.0);
        // Typing + leads to 5, where the slider already stands, so no move would write the model.
        // Starting both at the same value keeps the model check valid for that case.
        r.model = (float) r.row.slider->getValue();
        r.row.numberField->editor->setText (c.typed, false);
        r.row.numberField->textEditorReturnKeyPressed (*r.row.numberField->editor);
        EXPECT_NEAR (r.row.slider->getValue(), c.expected, 1e-6) << c.typed;
        EXPECT_NEAR (r.model, c.expected, 1e-6) << c.typed << ": the model follows";
        EXPECT_EQ (r.row.numberField->label->getText(), SxLabelSliderPro::numberText (c.expected, r.row.percentMode))
            << c.typed << ": the row rewrites the field";
        EXPECT_TRUE (r.log.values.empty()) << c.typed << ": Return alone is not the end of the gesture";
        // Leaving the field ends the gesture, and this is where the single report goes out.
        r.row.numberField->textEditorFocusLost (*r.row.numberField->editor);
        ASSERT_EQ (r.log.values.size(), 1u) << c.typed;
    }
}

TEST (LabelSliderPro, MovesWriteTheModelAndOnlyTheDragEndReports)
{
    Row r;
    // These stand for the moves of one drag: each overwrites the model and none reaches the
    // listener. The range was never set, so 0.3 shows as 30 percent.
    for (double v : { 0.1, 0.2, 0.3 })
        r.row.slider->setValue (v, juce::sendNotificationSync);
    EXPECT_NEAR (r.model, 0.3f, 1e-6);
    EXPECT_EQ (r.row.numberField->label->getText(), "30");
    EXPECT_TRUE (r.log.values.empty());
    r.row.sliderDragEnded (r.row.slider);
    ASSERT_EQ (r.log.values.size(), 1u);
    EXPECT_NEAR (r.log.values[0], 0.3, 1e-9);

    ChangeLog second;
    // The row holds one listener at a time, so whoever is added last gets the reports.
    r.row.addListener (&second);
    r.row.sliderDragEnded (r.row.slider);
    EXPECT_EQ (r.log.values.size(), 1u) << "a second listener replaces the first";
    EXPECT_EQ (second.values.size(), 1u);
}

TEST (LabelSliderPro, HoverHighlightsTheTitleAndShowsTheField)
{
    Row r;
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &r.row, &r.row, juce::Time(), {}, juce::Time(), 1, false);
    r.row.mouseMove (e);
    EXPECT_EQ (r.row.titleLabel->findColour (juce::Label::textColourId), juce::Colour (87, 195, 211));
    EXPECT_TRUE (r.row.numberField->backing->isVisible());
    r.row.mouseExit (e);
    EXPECT_EQ (r.row.titleLabel->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_FALSE (r.row.numberField->backing->isVisible());
}

TEST (ProBrushSizeSlider, PreviewOpensOnChangeAndClosesOneSecondLater)
{
    SxManualClock clock;
    tw::test::PopupTestHost host (false);
    SxProBrushSizeSlider row ("manualBrushSizeSlider01", nullptr, "Brush Size", false);
    host.window.addAndMakeVisible (row);
    row.setBounds (10, 300, 250, 34);
    row.setSliderRange (5, 250, 1);
    // This change, at time 0, opens the call-out and starts its second. The change at 600 starts
    // the second again, so the call-out is still open at 1599 and closes at 1600; without the
    // restart it would be due at 1000.
    row.slider->setValue (50.0, juce::sendNotificationSync);
    ASSERT_NE (row.callOut, nullptr);
    EXPECT_EQ (row.brushPreview->brushSize, 50);
    EXPECT_EQ (row.numberField->label->getText(), "50");
    // Remembered to show that the second change updates the open call-out instead of opening
    // another.
    auto* open = row.callOut;
    clock.advance (600);
    row.pollTimers();
    row.slider->setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (row.callOut, open);
    EXPECT_EQ (row.brushPreview->brushSize, 60);
    clock.advance (999);
    row.pollTimers();
    EXPECT_NE (row.callOut, nullptr);
    clock.advance (1);
    row.pollTimers();
    EXPECT_EQ (row.callOut, nullptr);
    // The row is a local that the window does not own, so it is taken out while both still exist.
    host.window.removeChildComponent (&row);
}
