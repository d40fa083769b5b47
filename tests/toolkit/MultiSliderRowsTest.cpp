/*
 * Checks the rows that put two or three sliders side by side, through their public pointers and
 * accessors: where sliders and captions land, when a drag reaches the bound variable, what a
 * refresh changes and who hears of it, and how far enabling reaches. The layout tests add a row to
 * a plain parent of known width and compare whole-pixel bounds with worked-out ones. The write
 * test sends made-up mouse events straight to a slider and looks at the variable before and after
 * the release. The bound variables are locals of the test, so the rows work on the test's own
 * memory.
 */
#include "PopupTestHost.h"
#include "toolkit/SxMultiSliderRows.h"
#include "SliderGestures.h"
#include <gtest/gtest.h>
#include <cmath>

using tw::test::CountingListener;
using tw::test::mouseAt;

namespace
{
// Stands in for the panel around a row. The width is the input of the layout tests; the height of
// 200 just leaves room for rows that are 44 high.
struct MultiSliderParent : juce::Component
{
    explicit MultiSliderParent (int width) { setSize (width, 200); }
};

// Presses on the slider at its value, drags to another and releases there; returns what the bound
// variable held just before the release.
float dragAndRelease (juce::Slider& s, const float& model, double to)
{
    // The press goes where the slider already stands, so pressing alone asks for no new value. The
    // slider must have its size by now, because the position is measured in pixels along it.
    const juce::Point<float> downAt ((float) s.getPositionOfValue (s.getValue()), 10.0f);
    s.mouseDown (mouseAt (s, downAt.x, downAt, false));
    const auto x = (float) s.getPositionOfValue (to);
    s.mouseDrag (mouseAt (s, x, downAt, true));
    // The model is taken by reference, so this copies what the variable holds after the drag. It
    // has to be read before mouseUp, which is what writes the new value.
    const float beforeRelease = model;
    s.mouseUp (mouseAt (s, x, downAt, true));
    return beforeRelease;
}
} // namespace

// The test never gives the row bounds: being added to the parent must be enough to make it as wide
// as the parent and 44 high.
TEST (MultiSliderRows, ThreeSlidersShareTheRowInThirdsWithCaptionsAbove)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> first, second, third;
    };
    // With a width of 300 the thirds fall at 100 and 200. The first slider starts at 5 and is 100
    // wide, so it ends at 105. The second starts there, 5 past its third, and ends at 200, which
    // leaves 95. The third fills 200 to 300.
    const Case cases[] = {
        { 300, { 5, 10, 100, 34 }, { 105, 10, 95, 34 }, { 200, 10, 100, 34 } },
        { 450, { 5, 10, 150, 34 }, { 155, 10, 145, 34 }, { 300, 10, 150, 34 } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.width);
        MultiSliderParent parent (k.width);
        SxLabelThreeSliders row ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width");
        parent.addAndMakeVisible (row);
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, k.width, 44));
        EXPECT_EQ (row.first()->getBounds(), k.first);
        EXPECT_EQ (row.second()->getBounds(), k.second);
        EXPECT_EQ (row.third()->getBounds(), k.third);
        // Captions start 5 pixels left of their slider and stay 190 wide at both row widths, so
        // their boxes overlap: at width 300 the first runs from 0 to 190 while the second starts
        // at 100.
        const std::pair<juce::Label*, juce::Slider*> pairs[] = { { row.label, row.first() },
                                                                 { row.secondLabel, row.second() },
                                                                 { row.thirdLabel, row.third() } };
        for (auto [caption, slider] : pairs)
            EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (slider->getX() - 5, 0, 190, 23))
                << caption->getText();
        EXPECT_EQ (row.label->getText(), "Depth");
        EXPECT_EQ (row.thirdLabel->getText(), "Width");
        EXPECT_EQ (row.second()->getComponentID(), "secondSlider");
    }
}

TEST (MultiSliderRows, TwoSlidersSplitTheRowAtItsMiddle)
{
    // One even and one odd width, because the odd one puts the middle on half a pixel.
    for (int w : { 300, 401 })
    {
        SCOPED_TRACE (w);
        MultiSliderParent parent (w);
        SxLabelTwoSliders row ("pair", nullptr, "Size", "Softness");
        parent.addAndMakeVisible (row);
        // Bounds are the smallest whole-pixel boxes around the expressions' values.
        const double half = w / 2.0;
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, w, 44));
        // For 401 the middle is 200.5. The first slider's right edge is rounded up to 201, giving
        // a width of 196, while the second slider's left edge is rounded down to 200, so the two
        // boxes share one pixel column. For 300 they meet at exactly 150.
        EXPECT_EQ (row.slider->getBounds(), juce::Rectangle<int> (5, 10, (int) std::ceil (half) - 5, 34));
        EXPECT_EQ (row.secondSlider->getX(), (int) std::floor (half));
        EXPECT_EQ (row.secondSlider->getY(), 10);
        EXPECT_EQ (row.label->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
        // The caption keeps its 5 pixel lead before rounding: for 401 that is 195.5, rounded down
        // to 195.
        EXPECT_EQ (row.secondLabel->getX(), (int) std::floor (half - 5));
        EXPECT_EQ (row.secondLabel->getText(), "Softness");
    }
}

TEST (MultiSliderRows, RgbCaptionsSitBesideOrAboveTheirSliders)
{
    MultiSliderParent parent (300);
    SxRGBSlider shortRow ("tint", nullptr, "ignored caption", true);
    shortRow.setBounds (0, 0, 300, 40);
    parent.addAndMakeVisible (shortRow);
    SxRGBSlider longRow ("tint", nullptr, "ignored caption", false);
    longRow.setBounds (0, 50, 300, 44);
    parent.addAndMakeVisible (longRow);

    // Short: each slider 75 wide, 30 apart, its letter 15 to its left.
    EXPECT_EQ (shortRow.redSlider()->getBounds(), juce::Rectangle<int> (15, 0, 75, 34));
    // A slider and its gap take 75 + 30 = 105 pixels, so the left edges are 15, 120 and 225, and
    // the last slider ends at 300, the row's right edge.
    EXPECT_EQ (shortRow.greenSlider->getBounds(), juce::Rectangle<int> (120, 0, 75, 34));
    EXPECT_EQ (shortRow.blueSlider->getBounds(), juce::Rectangle<int> (225, 0, 75, 34));
    // Long: thirds as in the three-slider row, each word centred over its slider.
    EXPECT_EQ (longRow.redSlider()->getBounds(), juce::Rectangle<int> (5, 10, 100, 34));
    EXPECT_EQ (longRow.greenSlider->getBounds(), juce::Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (longRow.blueSlider->getBounds(), juce::Rectangle<int> (200, 10, 100, 34));

    struct Caption
    {
        SxRGBSlider* row;
        const char* id;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const Caption captions[] = {
        { &shortRow, "SxRGBSliderRedLabel", "R", { 0, 5, 20, 23 } },
        { &shortRow, "SxRGBSliderGreenLabel", "G", { 105, 5, 20, 23 } },
        { &shortRow, "SxRGBSliderBlueLabel", "B", { 210, 5, 20, 23 } },
        // Long: centred over their sliders (checked below); these are the exact places.
        { &longRow, "SxRGBSliderRedLabel", "Red", { -40, 0, 190, 23 } },
        { &longRow, "SxRGBSliderGreenLabel", "Green", { 57, 0, 190, 23 } },
        { &longRow, "SxRGBSliderBlueLabel", "Blue", { 155, 0, 190, 23 } },
    };
    for (const auto& c : captions)
    {
        SCOPED_TRACE (c.text);
        // The labels are looked up by component name among the row's direct children. The text of
        // every label met is kept as well, so the last check of the loop also covers labels that
        // are not in the table.
        juce::Label* found = nullptr;
        juce::StringArray texts;
        for (auto* child : c.row->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
            {
                texts.add (l->getText());
                if (l->getName() == c.id)
                    found = l;
            }
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->getText(), c.text);
        EXPECT_EQ (found->getBounds().getY(), c.bounds.getY());
        EXPECT_EQ (found->getWidth(), c.bounds.getWidth());
        // Centring can fall on half a pixel, hence the tolerance of one. The green slider's centre
        // is 105 + 47.5 = 152.5, and half of 190 less gives 57.5. The red one gives 55 - 95 = -40,
        // so its label starts left of the row.
        EXPECT_NEAR (found->getX(), c.bounds.getX(), 1);
        EXPECT_EQ (found->getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_FALSE (texts.contains ("ignored caption")) << "the caption text is not shown";
    }
    EXPECT_EQ (shortRow.redSlider()->getTooltip(), "Red Filter Strength.");
    EXPECT_EQ (shortRow.greenSlider->getTooltip(), "Green Filter Strength.");
    EXPECT_EQ (shortRow.blueSlider->getTooltip(), "Blue Filter Strength.");
}

TEST (MultiSliderRows, EachSliderWritesItsOwnVariableOnlyOnRelease)
{
    MultiSliderParent parent (300);
    tw::test::PopupTestHost host (false);
    SxLabelTwoSliders two ("pair", &parent, "A", "B");
    SxLabelThreeSliders three ("trio", &parent, "A", "B", "C");
    SxRGBSlider rgb ("rgb", nullptr, {}, false);
    // All three rows lie on top of one another. That does no harm, because the mouse events are
    // handed to a slider directly and are not routed by position.
    for (auto* row : std::initializer_list<juce::Component*> { &two, &three, &rgb })
    {
        parent.addAndMakeVisible (row);
        row->setBounds (0, 0, 300, 44);
    }
    float a = 0.5f, b = 0.5f, c = 0.5f, d = 0.5f, e = 0.5f, r = 0.5f, g = 0.5f, bl = 0.5f;
    two.setValuePointer (&a);
    two.setSecondValuePointer (&b);
    three.setValuePointer (&c);
    three.setSecondValuePointer (&d);
    three.setThirdValuePointer (&e);
    rgb.setRedValuePointer (&r);
    rgb.setGreenValuePointer (&g);
    rgb.setBlueValuePointer (&bl);

    struct Case
    {
        const char* what;
        juce::Slider* slider;
        float* model;
        std::vector<float*> untouched;
    };
    // A variable may be the target of one case at most: the check during the drag expects it to be
    // still at its starting 0.5, and a finished case leaves its target near 0.8.
    const Case cases[] = {
        { "two: second", two.secondSlider, &b, { &a } },   { "three: first", three.first(), &c, { &d, &e } },
        { "three: third", three.third(), &e, { &c, &d } }, { "rgb: green", rgb.greenSlider, &g, { &r, &bl } },
        { "rgb: blue", rgb.blueSlider, &bl, { &r, &g } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        // The neighbours are compared with what they held before this drag, not with 0.5, because
        // earlier cases have moved some of them: in "three: third", c is already near 0.8 from
        // "three: first".
        std::vector<float> before;
        for (auto* u : k.untouched)
            before.push_back (*u);
        EXPECT_EQ (dragAndRelease (*k.slider, *k.model, 0.8), 0.5f) << "nothing is written while dragging";
        // 0.8 is turned into a pixel position and back into a value on the way, so it is compared
        // with a tolerance, while the untouched variables must match exactly.
        EXPECT_NEAR (*k.model, 0.8f, 0.006f);
        for (size_t i = 0; i < k.untouched.size(); ++i)
            EXPECT_EQ (*k.untouched[i], before[i]);
    }
}

TEST (MultiSliderRows, RefreshReReadsBoundSlidersAndLeavesUnboundOnesAlone)
{
    float first = 0.1f, third = 0.9f;
    SxLabelThreeSliders row ("trio", nullptr, "A", "B", "C");
    row.setValuePointer (&first);
    row.setThirdValuePointer (&third);
    // The second slider gets no variable. Its own value must differ from both bound ones, so that
    // a refresh that reached it would show.
    row.second()->setValue (0.33, juce::dontSendNotification);
    CountingListener listener;
    row.addLayerAsListener (&listener);
    // A null listener must be accepted, and the final count of three shows that it does not
    // displace the real one.
    row.addLayerAsListener (nullptr);
    row.updateFromModel();
    // The bound values pass through a float, and 0.1f is not exactly 0.1, hence the wider
    // tolerance than for the second slider, whose value was set as a double.
    EXPECT_NEAR (row.first()->getValue(), 0.1, 1e-6);
    EXPECT_NEAR (row.second()->getValue(), 0.33, 1e-9) << "never bound: keeps its own value";
    EXPECT_NEAR (row.third()->getValue(), 0.9, 1e-6);
    EXPECT_EQ (listener.calls, 0) << "a refresh tells nobody";

    // The layer hears every slider of the row.
    for (auto* s : { row.first(), row.second(), row.third() })
        s->setValue (0.42, juce::sendNotificationSync);
    // Synchronous notification calls the listeners before setValue returns, so no message loop is
    // needed. 0.42 differs from all three current values, which matters because a slider does not
    // notify when its value stays the same.
    EXPECT_EQ (listener.calls, 3);
}

TEST (MultiSliderRows, EnablingReachesEverySliderOfTheRow)
{
    SxLabelTwoSliders two ("pair", nullptr, "A", "B");
    SxLabelThreeSliders three ("trio", nullptr, "A", "B", "C");
    SxRGBSlider rgb ("rgb", nullptr, {}, true);
    two.setSliderEnabled (false);
    three.setSliderEnabled (false);
    rgb.setSliderEnabled (false);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (juce::Slider* s :
         { (juce::Slider*) two.slider, (juce::Slider*) two.secondSlider, (juce::Slider*) three.first(),
           (juce::Slider*) three.second(), (juce::Slider*) three.third(), (juce::Slider*) rgb.redSlider(),
           (juce::Slider*) rgb.greenSlider, (juce::Slider*) rgb.blueSlider })
        EXPECT_FALSE (s->isEnabled()) << s->getName();
    // Switching back on is checked on the last slider of the row.
    three.setSliderEnabled (true);
    EXPECT_TRUE (three.third()->isEnabled());
}
