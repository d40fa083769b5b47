/*
 * Exercises rows that combine a slider with captions, buttons, colour chips or an offset pad:
 * where the parts lie at two parent widths, how they read and write bound variables, and what an
 * owner is told. Clicks and colour picks are played by calling the rows' own buttonClicked and
 * colorChanged with a chosen sender, so no mouse events are needed. A picked colour is stored in
 * the variable that belongs to the chip, the chip is refreshed from it, and the owner hears of it
 * if there is one. Refreshing a row with updateFromModel also refreshes its extra sliders, chips
 * and pad.
 */
#include "PopupTestHost.h"
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxOffsetControl.h"
#include "toolkit/SxRoundSliderRows.h"
#include "toolkit/SxSliderVariantRows.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>

using tw::test::ReportRecorder;

namespace
{
// Packed colour that a chip shows from its construction until a refresh reads a bound variable;
// with none bound it stays.
constexpr juce::uint32 sliderSkyBlue = 0xface87ffu;

struct SliderRowParent : juce::Component
{
    // The rows take their width from the parent when they are added to it, so the width is the
    // input of the layout checks; no expected bounds depend on the height.
    explicit SliderRowParent (int width) { setSize (width, 200); }
};

// Searches direct children only and returns the first match, or null if there is none. The tests
// use the null to show that a caption was not created.
juce::Component* childNamed (juce::Component& row, const juce::String& name)
{
    for (auto* c : row.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

struct ColourLog : public SxColorPickerCallback
{
    void colorChanged (juce::Component* sender, juce::uint32 packed) override
    {
        // The two lists grow together, so the same index in both belongs to one report.
        senders.push_back (sender);
        colours.push_back (packed);
    }
    std::vector<juce::Component*> senders;
    std::vector<juce::uint32> colours;
};

// The colour of a pixel of a component's rendering.
juce::Colour pixelOf (juce::Component& c, int x, int y)
{
    // Renders the whole component afresh for each call, with coordinates relative to its own top
    // left corner.
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}
} // namespace

TEST (SliderVariantRows, GeometryAtSeveralWidths)
{
    // Two widths separate the parts that follow the parent from those with a fixed size: a
    // position right for only one width fails at the other.
    for (int w : { 260, 330 })
    {
        SCOPED_TRACE (w);
        SliderRowParent parent (w);

        SxNegativeToOneLabelSlider signedRow ("balance", nullptr, "Balance", "Warm");
        parent.addAndMakeVisible (signedRow);
        EXPECT_EQ (signedRow.getBounds(), juce::Rectangle<int> (0, 0, w - 5, 44));
        EXPECT_EQ (signedRow.slider->getBounds(), juce::Rectangle<int> (5, 10, w - 10, 34));
        ASSERT_NE (childNamed (signedRow, "SxNegativeToOneLabelSliderLabel2"), nullptr);
        // At width 260 this caption starts at 202 while the row ends at 255. Its box is 190 wide,
        // so only the first 53 pixels lie inside the row.
        EXPECT_EQ (childNamed (signedRow, "SxNegativeToOneLabelSliderLabel2")->getBounds(),
                   juce::Rectangle<int> (w - 5 - 53, 0, 190, 23));
        // The zero mark lies under the middle of the slider, behind it.
        const float sliderMiddle = (float) signedRow.slider->getBounds().toFloat().getCentreX();
        // Bounds are whole pixels and the mark is 2 wide, so its centre may miss the slider's by
        // up to one pixel. At 260 the slider spans 5 to 255, with its middle at 130.
        EXPECT_NEAR ((float) signedRow.zeroMark->getBounds().toFloat().getCentreX(), sliderMiddle, 1.0f);
        EXPECT_EQ (signedRow.zeroMark->getBounds().withX (0), juce::Rectangle<int> (0, 26, 2, 18));
        // JUCE paints children in rising index order, so the lower index puts the mark behind the
        // slider.
        EXPECT_LT (signedRow.getIndexOfChildComponent (signedRow.zeroMark),
                   signedRow.getIndexOfChildComponent (signedRow.slider));

        SxBlackAndWhiteButtonSlider bw ("edge", nullptr, "Edge");
        parent.addAndMakeVisible (bw);
        EXPECT_EQ (bw.getBounds(), juce::Rectangle<int> (0, 0, w, 44));
        // The parts are 5 apart. At 260 the slider spans 5 to 161, the white button 166 to 210 and
        // the black one 215 to 259.
        EXPECT_EQ (bw.slider->getBounds(), juce::Rectangle<int> (5, 10, w - 104, 34));
        EXPECT_EQ (bw.whiteButton->getBounds(), juce::Rectangle<int> (w - 94, 12, 44, 23));
        EXPECT_EQ (bw.blackButton->getBounds(), juce::Rectangle<int> (w - 45, 12, 44, 23));
        EXPECT_EQ (bw.whiteButton->getName(), "edgewhite");
        EXPECT_EQ (bw.blackButton->fillColour, juce::Colours::black);

        SxLabelSliderButton withButton ("radius", nullptr, "Radius", "Reset");
        parent.addAndMakeVisible (withButton);
        EXPECT_EQ (withButton.getBounds(), juce::Rectangle<int> (0, 0, w, 23));
        EXPECT_EQ (withButton.label->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
        // The caption takes the first 80 columns and the slider ends 60 before the right edge. At
        // 260 that is 80 to 200, with the button from 205 to 255.
        EXPECT_EQ (withButton.slider->getBounds(), juce::Rectangle<int> (80, 2, w - 60 - 80, 23));
        EXPECT_EQ (withButton.button->getBounds(), juce::Rectangle<int> (w - 55, 2, 50, 21));
        EXPECT_EQ (withButton.button->getName(), "radiusButton");
        EXPECT_EQ (sxColourFromPacked (withButton.button->fillColor), juce::Colour (79, 195, 212));
        EXPECT_EQ (sxColourFromPacked (withButton.button->fillDownColor), juce::Colour (59, 59, 59));
        EXPECT_EQ (sxColourFromPacked (withButton.button->outlineColor), juce::Colour (69, 69, 69));

        SxHueSelectionSlider hue ("hue", nullptr, "Hue");
        parent.addAndMakeVisible (hue);
        EXPECT_EQ (hue.getBounds(), juce::Rectangle<int> (10, 0, w, 67));
        EXPECT_EQ (hue.slider->getBounds(), juce::Rectangle<int> (0, 19, w, 48));

        SxLabelRoundSlider round ("angle", nullptr, "Angle");
        parent.addAndMakeVisible (round);
        EXPECT_EQ (round.getBounds(), juce::Rectangle<int> (0, 0, w - 5, 37));
        EXPECT_EQ (round.slider->getBounds(), juce::Rectangle<int> (5, 0, w - 10, 40))
            << "the knob starts 5 in and reaches the row's right edge";
        EXPECT_EQ (round.slider->getSliderStyle(), juce::Slider::Rotary);

        // The rows below are given the addresses of these two, so they are declared first and
        // outlive them.
        juce::uint32 c1 = 0, c2 = 0;
        SxLabelSliderColorPickerRoundSlider one ("shadow", nullptr, "Shadow", &c1, false);
        parent.addAndMakeVisible (one);
        const int r = w - 5;
        EXPECT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, r, 51));
        // Positions count back from the row's right edge r. At 260, r is 255: the slider spans 5
        // to 145, the pad 146 to 200 and the chip 205 to 249.
        EXPECT_EQ (one.slider->getBounds(), juce::Rectangle<int> (5, 21, r - 115, 20));
        EXPECT_EQ (one.picker->getBounds(), juce::Rectangle<int> (r - 50, 17, 44, 23));
        EXPECT_EQ (one.offsetPad->getBounds(), juce::Rectangle<int> (r - 109, 0, 54, 54));
        EXPECT_EQ (one.offsetPad->getName(), "shadowBlue");
        EXPECT_EQ (one.picker->getName(), "shadowColor");

        SxLabelSliderDualColorPickerRoundSlider two ("glow", nullptr, "Glow", &c1, &c2, false);
        parent.addAndMakeVisible (two);
        EXPECT_EQ (two.slider->getBounds(), juce::Rectangle<int> (5, 21, r - 163, 20));
        // The slider's right edge plus a gap of 5. At 260 this is 5 + 92 + 5 = 102, so the pad
        // spans 102 to 156, the first chip 161 to 205 and the second 210 to 254.
        const int padX = 5 + r - 163 + 5;
        EXPECT_EQ (two.offsetPad->getBounds(), juce::Rectangle<int> (padX, 0, 54, 54));
        EXPECT_EQ (two.picker->getBounds(), juce::Rectangle<int> (padX + 59, 17, 44, 23));
        EXPECT_EQ (two.secondPicker->getBounds(), juce::Rectangle<int> (padX + 108, 17, 44, 23));
        EXPECT_EQ (two.secondPicker->getName(), "glowColor2");

        SxColorChipDualSelectionSlider dual ("ink", nullptr, "Amount", "Spread", &c1, false);
        parent.addAndMakeVisible (dual);
        // Each slider with its caption gets half of what remains beside the chip. At 260, h is
        // (260 - 50) / 2 = 105: the first slider spans 5 to 105, the second caption starts at 105,
        // the second slider at 110 and the chip at 210.
        const double h = (w - 5 - 45) / 2.0;
        EXPECT_EQ (dual.getBounds(), juce::Rectangle<int> (0, 0, w, 44));
        EXPECT_EQ (dual.slider->getBounds(), juce::Rectangle<int> (5, 10, juce::roundToInt (h - 5), 34));
        EXPECT_EQ (dual.secondSlider->getX(), juce::roundToInt (h + 5));
        EXPECT_EQ (dual.secondLabel->getX(), juce::roundToInt (h));
        EXPECT_EQ (dual.picker->getBounds(), juce::Rectangle<int> (w - 50, 16, 44, 23));
    }
}

TEST (SliderVariantRows, TheSignedRowStartsAtZeroAndTheSecondCaptionNeedsText)
{
    float model = 0.7f;
    // The empty last argument is the second caption; the row then creates no label for it instead
    // of an empty one.
    SxNegativeToOneLabelSlider row ("balance", nullptr, "Balance", {});
    EXPECT_EQ (row.slider->getMinimum(), -1.0);
    EXPECT_EQ (row.slider->getMaximum(), 1.0);
    EXPECT_EQ (row.slider->getValue(), 0.0);
    EXPECT_EQ (row.slider->getName(), "sliderControlComponent");
    EXPECT_EQ (childNamed (row, "SxNegativeToOneLabelSliderLabel2"), nullptr);
    row.setValuePointer (&model);
    row.updateFromModel();
    // 0.7f is not exactly the double 0.7, hence the tolerance.
    EXPECT_NEAR (row.slider->getValue(), 0.7, 1e-6);
    // Numbers of a range narrower than 3 show as percentages, signed ones too.
    EXPECT_EQ (row.slider->getTextFromValue (-0.25), "-25");
}

TEST (SliderVariantRows, ButtonsReachTheOwnerOnlyWhenThereIsOne)
{
    ReportRecorder owner;
    SxBlackAndWhiteButtonSlider bw ("edge", nullptr, "Edge");
    SxLabelSliderButton withButton ("radius", nullptr, "Radius", "Reset");
    SxHueSelectionSlider hue ("hue", nullptr, "Hue");

    // Without an owner a click goes nowhere (and does not crash).
    bw.buttonClicked (bw.whiteButton);
    withButton.buttonClicked (withButton.button);

    struct Case
    {
        juce::Button* button;
        // The rows are of different types, so each case carries its own way of setting the owner.
        std::function<void()> attach;
    };
    const Case cases[] = {
        { bw.whiteButton, [&] { bw.setControlChangedCallback (&owner); } },
        { bw.blackButton, [&] { bw.setControlChangedCallback (&owner); } },
        { withButton.button, [&] { withButton.setControlChangedCallback (&owner); } },
    };
    for (const auto& k : cases)
    {
        k.attach();
        // Drops the reports of earlier cases, so that the count of one below belongs to this click
        // alone.
        owner.senders.clear();
        // A click as the framework reports it to the button's listeners.
        juce::Button::Listener* listener = nullptr;
        // Both rows listen to their own buttons, so the click must go to the row that holds the
        // button; Button::Listener is the type through which the two are handled alike here.
        if (k.button == bw.whiteButton || k.button == bw.blackButton)
            listener = &bw;
        else
            listener = &withButton;
        listener->buttonClicked (k.button);
        // Stops here when nothing arrived, since the next line reads the first entry.
        ASSERT_EQ (owner.senders.size(), 1u) << k.button->getName();
        EXPECT_EQ (owner.senders[0], k.button) << "the owner receives the button itself";
    }

    juce::TextButton other ("other");
    // The row does not check which button it is given: without an owner the click is dropped, and
    // with one even this unrelated button is passed on unchanged.
    hue.buttonClicked (&other);
    hue.setControlChangedCallback (&owner);
    owner.senders.clear();
    hue.buttonClicked (&other);
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &other);

    // A black-and-white row without a caption is a bare slider: no buttons to click.
    SxBlackAndWhiteButtonSlider bare ("edge", nullptr, {});
    EXPECT_EQ (bare.whiteButton, nullptr);
    EXPECT_EQ (bare.blackButton, nullptr);
    // The single child is the slider, so the missing caption leaves out the label as well as the
    // buttons.
    EXPECT_EQ (bare.getNumChildComponents(), 1);
}

TEST (HueSliderLook, RainbowRunsThroughEveryHueAndSurvivesReEnabling)
{
    SliderRowParent parent (300);
    SxHueSelectionSlider hue ("hue", nullptr, "Hue");
    parent.addAndMakeVisible (hue);
    auto* s = hue.slider;
    ASSERT_NE (dynamic_cast<SxHueSelectSliderLookAndFeel*> (&s->getLookAndFeel()), nullptr);
    s->setValue (1.0, juce::dontSendNotification); // keeps the markers off the left end

    const int y = s->getHeight() / 2, r = 10;
    const auto left = pixelOf (*s, r + 1, y);
    EXPECT_LT (left.getHue(), 0.08f) << "red at the left";
    // Black and transparent pixels also report hue 0, so the red channel is checked too, which
    // rules out a slider that painted nothing.
    EXPECT_GT (left.getRed(), 200);
    float previous = -1.0f;
    int climbs = 0;
    // The slider is 300 wide, so this samples x = 11, 31 and so on up to 271, 14 pixels in all.
    // The first one counts as a climb because previous starts below any hue. Asking for 10 climbs
    // leaves room for four samples that do not rise.
    for (int x = r + 1; x < s->getWidth() - 2 * r; x += 20)
    {
        const float hueHere = pixelOf (*s, x, y).getHue();
        if (hueHere > previous)
            ++climbs;
        previous = hueHere;
    }
    EXPECT_GE (climbs, 10) << "the hue rises along the slider";
    const auto right = pixelOf (*s, s->getWidth() - r - 1, y);
    // Hue is a circle from 0 to 1 with red at both ends, so a value just below 1 and one just
    // above 0 are equally close to red.
    EXPECT_TRUE (right.getHue() > 0.9f || right.getHue() < 0.05f) << "back towards red at the right";

    hue.setSliderEnabled (false);
    hue.setSliderEnabled (true);
    EXPECT_NE (dynamic_cast<SxHueSelectSliderLookAndFeel*> (&s->getLookAndFeel()), nullptr)
        << "enabling again keeps the rainbow";
}

TEST (HueSliderLook, MarkersCentreOnTheValueAndOnlyForLinearStyles)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        float sliderPos;
        bool drawn;
        float centreX;
    };
    const Case cases[] = {
        { juce::Slider::LinearHorizontal, 10.0f, true, 10.0f },
        { juce::Slider::LinearHorizontal, 150.0f, true, 150.0f },
        { juce::Slider::LinearVertical, 30.0f, true, 20.0f + 100.0f / 2.0f + 8.0f },
        { juce::Slider::Rotary, 30.0f, false, 0.0f },
        { juce::Slider::LinearBar, 30.0f, false, 0.0f },
    };
    for (const auto& k : cases)
    {
        // Horizontal markers centre on the slider position itself. Vertical ones ignore it across
        // the slider and take the middle of the width plus 8: 20 + 100 / 2 + 8 = 78.
        const auto path = SxHueSelectSliderLookAndFeel::markerPath (20, 4, 100, k.sliderPos, 48, 10, k.style);
        // Styles without markers give an empty path, which has no centre or width to compare.
        EXPECT_EQ (! path.isEmpty(), k.drawn) << (int) k.style;
        if (! k.drawn)
            continue;
        const auto box = path.getBounds();
        EXPECT_FLOAT_EQ (box.getCentreX(), k.centreX);
        EXPECT_FLOAT_EQ (box.getWidth(), 16.0f) << "two 8-pixel halves";
    }
    // Horizontal: one triangle hangs from the top, the other stands on the slider's bottom.
    const auto path =
        SxHueSelectSliderLookAndFeel::markerPath (0, 4, 100, 50.0f, 48, 10, juce::Slider::LinearHorizontal);
    EXPECT_FLOAT_EQ (path.getBounds().getY(), 4.0f);
    EXPECT_FLOAT_EQ (path.getBounds().getBottom(), 48.0f);
    EXPECT_TRUE (path.contains (50.0f, 6.0f));
    EXPECT_TRUE (path.contains (50.0f, 46.0f));
    // Row 26 is halfway between 4 and 48, in the gap between the two triangles.
    EXPECT_FALSE (path.contains (50.0f, 26.0f));
}

TEST (RoundSliderRows, ChipsShowSkyBlueUntilReadAndRefreshFromTheModel)
{
    // Opaque: the chips edit no alpha.
    juce::uint32 a = 0x112233ffu, b = 0x556677ffu;
    float strength = 0.25f, angle = 1.0f, distance = 0.5f;
    SxLabelSliderColorPickerRoundSlider one ("shadow", nullptr, "Shadow", &a, false);
    SxLabelSliderDualColorPickerRoundSlider two ("glow", nullptr, "Glow", &a, &b, false);
    SxColorChipDualSelectionSlider dual ("ink", nullptr, "Amount", "Spread", &b, false);
    // The colour variables are already bound here, but binding alone reads nothing; the chips
    // change only at the first updateFromModel.
    for (auto* chip : { one.picker, two.picker, two.secondPicker, dual.picker })
        EXPECT_EQ (chip->getColor(), sliderSkyBlue);

    one.setValuePointer (&strength);
    one.offsetPad->setAnglePointer (&angle);
    one.offsetPad->setDistancePointer (&distance);
    // One call on the row reaches the chip, the slider and the pad, although the angle and
    // distance were bound on the pad and not on the row.
    one.updateFromModel();
    EXPECT_EQ (one.picker->getColor(), a);
    EXPECT_NEAR (one.slider->getValue(), 0.25, 1e-6);
    EXPECT_NEAR (one.offsetPad->getAngle(), 1.0f, 1e-3f) << "the pad reads its own bindings";
    EXPECT_NEAR (one.offsetPad->getDistance(), 0.5f, 1e-3f);

    two.updateFromModel();
    EXPECT_EQ (two.picker->getColor(), a);
    EXPECT_EQ (two.secondPicker->getColor(), b);

    float spread = 0.75f;
    // The second slider has a pointer of its own, separate from the row's first value, which stays
    // unbound here.
    dual.setSecondValuePointer (&spread);
    dual.updateFromModel();
    EXPECT_EQ (dual.picker->getColor(), b);
    EXPECT_NEAR (dual.secondSlider->getValue(), 0.75, 1e-6);

    // Unbound colours: a refresh keeps what the chip shows; a pick stores nothing.
    SxLabelSliderColorPickerRoundSlider unbound ("u", nullptr, "U", nullptr, false);
    unbound.updateFromModel();
    EXPECT_EQ (unbound.picker->getColor(), sliderSkyBlue);
    // This row was built with a null colour pointer, so the check is that the call returns; a
    // store without a null test would crash.
    unbound.colorChanged (unbound.picker, 0x010203ffu);
}

TEST (RoundSliderRows, PickedColoursGoToTheirVariableThenTheOwner)
{
    struct Case
    {
        const char* rowName;
        bool second; // pick in the second chip
        juce::uint32 expectFirst, expectSecond;
    };
    const Case cases[] = {
        { "glow", false, 0xabcdefffu, 2u },
        { "glow", true, 1u, 0xabcdefffu },
        // The first chip is named "colorPicker", so a row whose own name holds "color2" still
        // routes it to the first colour.
        { "shadowColor2Row", false, 0xabcdefffu, 2u },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.rowName);
        // The starting values differ from each other and from the picked colour, so a pick that
        // lands in the wrong variable, or in both, shows up.
        juce::uint32 first = 1u, second = 2u;
        ColourLog owner;
        SxLabelSliderDualColorPickerRoundSlider row (k.rowName, nullptr, "Glow", &first, &second, false);
        row.setColorPickerCallback (&owner);
        auto* chip = k.second ? row.secondPicker : row.picker;
        // The sender decides which variable is written: the first chip stores into first and
        // leaves second at 2, and the second chip stores into second and leaves first at 1.
        row.colorChanged (chip, 0xabcdefffu);
        EXPECT_EQ (first, k.expectFirst);
        EXPECT_EQ (second, k.expectSecond);
        ASSERT_EQ (owner.senders.size(), 1u);
        // For colours the owner receives the row as the sender, not the chip, unlike button
        // clicks, where it receives the button.
        EXPECT_EQ (owner.senders[0], &row);
        EXPECT_EQ (owner.colours[0], 0xabcdefffu);
        EXPECT_EQ (chip->getColor(), 0xabcdefffu) << "the row refreshed itself";
    }

    // A sender that is neither chip stores nothing, but the owner still hears of it.
    juce::uint32 first = 1u, second = 2u;
    ColourLog owner;
    SxLabelSliderDualColorPickerRoundSlider row ("glow", nullptr, "Glow", &first, &second, false);
    row.setColorPickerCallback (&owner);
    juce::Label stranger ("stranger");
    row.colorChanged (&stranger, 0x99u);
    EXPECT_EQ (first, 1u);
    EXPECT_EQ (second, 2u);
    EXPECT_EQ (owner.senders.size(), 1u);

    // Rows without an owner still store and refresh.
    juce::uint32 c = 0;
    SxColorChipDualSelectionSlider dual ("ink", nullptr, "Amount", "Spread", &c, false);
    dual.colorChanged (dual.picker, 0x445566ffu);
    EXPECT_EQ (c, 0x445566ffu);
    EXPECT_EQ (dual.picker->getColor(), 0x445566ffu);
    // Shares the variable c with the row above, so the pick below has to replace the 0x445566ff
    // that the other row stored.
    SxLabelSliderColorPickerRoundSlider one ("shadow", nullptr, "Shadow", &c, false);
    ColourLog oneOwner;
    one.setColorPickerCallback (&oneOwner);
    one.colorChanged (one.picker, 0x778899ffu);
    EXPECT_EQ (c, 0x778899ffu);
    ASSERT_EQ (oneOwner.senders.size(), 1u);
    EXPECT_EQ (oneOwner.senders[0], &one);
}

TEST (RoundSliderRows, TheDualSelectionRowListensAndEnablesBothSliders)
{
    // Declared before the row, so the listener outlives the sliders that keep a pointer to it.
    struct Count : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    } layer;
    juce::uint32 c = 0;
    SxColorChipDualSelectionSlider dual ("ink", nullptr, "Amount", "Spread", &c, false);
    dual.addLayerAsListener (&layer);
    // A null layer has to be ignored and must not disturb the one added before.
    dual.addLayerAsListener (nullptr);
    // The synchronous notification calls the listener before setValue returns, so no message loop
    // is needed. One change on each slider adds up to 2, which shows that a single registration
    // covers both.
    dual.slider->setValue (0.1, juce::sendNotificationSync);
    dual.secondSlider->setValue (0.2, juce::sendNotificationSync);
    EXPECT_EQ (layer.calls, 2);
    dual.setSliderEnabled (false);
    EXPECT_FALSE (dual.slider->isEnabled());
    EXPECT_FALSE (dual.secondSlider->isEnabled());
}
