/*
 * Checks three kinds of row that pair a slider with colour chips: one chip, two chips, and one
 * chip beside a texture list. The tests bind rows to local integers that play the model, then look
 * at the layout, the colours shown, or the writes and reports. A colour travels from the integer
 * to the chip through updateFromModel, and back through colorChanged, which also notifies
 * controlCallback when one is set. The rows keep pointers to the integers, so the integers are
 * declared first and outlive them.
 */
#include "toolkit/GenericImageList.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxColorChipRows.h"
#include <gtest/gtest.h>

using tw::test::ReportRecorder;

namespace
{
// The packed form of red 135, green 206, blue 250: 0xfa is 250, 0xce is 206 and 0x87 is 135, so
// blue takes the highest byte and red the third.
constexpr juce::uint32 chipSkyBlue = 0xface87ffu;

struct ChipRowParent : juce::Component
{
    explicit ChipRowParent (int width) { setSize (width, 200); }
};
} // namespace

TEST (ColourChipRows, GeometryAtSeveralWidths)
{
    // The bounds are read straight after a row is added, with no explicit layout call, so a row
    // has to size itself from its parent's width at that moment.
    for (int w : { 250, 300, 420 })
    {
        SCOPED_TRACE (w);
        ChipRowParent parent (w);
        juce::uint32 a = 1, b = 2;

        SxColorChipSelectionSlider one ("tone", nullptr, "Tone", &a, false, false);
        parent.addAndMakeVisible (one);
        EXPECT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, w, 44));
        EXPECT_EQ (one.label->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
        // At width 250 the slider runs from 5 to 200 and the chip starts at 205, which leaves a
        // gap of 5.
        EXPECT_EQ (one.slider->getBounds(), juce::Rectangle<int> (5, 10, w - 55, 34));
        EXPECT_EQ (one.picker->getBounds(), juce::Rectangle<int> (w - 45, 16, 44, 23));
        EXPECT_EQ (one.picker->getName(), "toneColor");

        // Compact: still 44 high; the slider from x 60 to 60 pixels before the right edge.
        SxColorChipSelectionSlider compact ("c", nullptr, "C", &a, false, true);
        parent.addAndMakeVisible (compact);
        EXPECT_EQ (compact.getHeight(), 44);
        EXPECT_EQ (compact.label->getPosition(), juce::Point<int> (0, 5));
        EXPECT_EQ (compact.slider->getX(), 60);
        EXPECT_EQ (compact.slider->getRight(), w - 60);
        EXPECT_EQ (compact.picker->getBounds(), juce::Rectangle<int> (w - 45, 6, 44, 23));

        SxTwoColorChipSelectionSlider two ("duo", nullptr, "Duo", &a, &b, false);
        parent.addAndMakeVisible (two);
        EXPECT_EQ (two.getBounds(), juce::Rectangle<int> (0, 0, w - 5, 44));
        // At width 250 the row is 245 wide: the slider ends at 135, the chips cover 142 to 186 and
        // 196 to 240.
        EXPECT_EQ (two.slider->getBounds(),
                   juce::Rectangle<int> (5, 10, (w - 5) - 5 - 110, 34)); // the row is 5 narrower
        EXPECT_EQ (two.picker->getBounds(), juce::Rectangle<int> (w - 5 - 5 - 98, 12, 44, 23));
        EXPECT_EQ (two.picker2->getBounds(), juce::Rectangle<int> (w - 5 - 5 - 44, 12, 44, 23));
        EXPECT_EQ (two.picker2->getName(), "duoColor2");

        SxColorChipImageListSlider grunge ("grungeStrengthImageSlider", nullptr, "Grunge 1 Strength", &a,
                                           "Tarnishworks_Thumbnail_Overlays", "Grunge Textures", false);
        parent.addAndMakeVisible (grunge);
        EXPECT_EQ (grunge.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        // At width 250 the slider ends at 133, the chip covers 145 to 189 and the texture list 195
        // to 245.
        EXPECT_EQ (grunge.slider->getBounds(), juce::Rectangle<int> (5, 20, w - 122, 34));
        EXPECT_EQ (grunge.picker->getBounds(), juce::Rectangle<int> (w - 105, 25, 44, 23));
        EXPECT_EQ (grunge.imageList->getBounds(), juce::Rectangle<int> (w - 55, 10, 50, 50));
        EXPECT_EQ (grunge.imageList->getName(), "grungeStrengthImageSlider");
        EXPECT_TRUE (grunge.imageList->hasOpener);
        EXPECT_EQ (grunge.imageList->title, "Grunge Textures");
    }
}

TEST (ColourChipRows, ChipsShowSkyBlueUntilTheModelIsRead)
{
    juce::uint32 a = 0x11223344u, b = 0x55667788u;
    float strength = 0.25f;
    SxColorChipSelectionSlider one ("tone", nullptr, "Tone", &a, false, false);
    SxTwoColorChipSelectionSlider two ("duo", nullptr, "Duo", &a, &b, false);
    SxColorChipImageListSlider grunge ("g", nullptr, "G", &b, "Tarnishworks_Thumbnail_Overlays", "T", false);
    // The integers already hold other colours here, so sky blue shows that construction alone does
    // not read them.
    for (auto* chip : { one.picker, two.picker, two.picker2, grunge.picker })
    {
        EXPECT_EQ (chip->getColor(), chipSkyBlue);
        EXPECT_EQ (chip->color, juce::Colour (135, 206, 250));
    }
    // The row was built with a null value pointer, so the slider gets its source here, before the
    // refresh that reads it.
    one.setValuePointer (&strength);
    one.updateFromModel();
    EXPECT_EQ (one.picker->color, sxUnpackColour (a));
    // 0.25 is exact in both float and double, so plain equality holds.
    EXPECT_EQ (one.slider->getValue(), 0.25);
    two.updateFromModel();
    EXPECT_EQ (two.picker->color, sxUnpackColour (a));
    EXPECT_EQ (two.picker2->color, sxUnpackColour (b));
    grunge.updateFromModel();
    EXPECT_EQ (grunge.picker->color, sxUnpackColour (b));
}

TEST (ColourChipRows, ColourReportsWriteTheModelAndNameTheirSender)
{
    juce::uint32 a = 0xff0000ffu, b = 0x00ff00ffu;
    ReportRecorder reports;

    // The one-chip row writes even an unchanged colour and reports with the row.
    SxColorChipSelectionSlider one ("tone", nullptr, "Tone", &a, false, false);
    one.controlCallback = &reports;
    // Passes the colour the model already has; the count of two below proves that this call is
    // reported too.
    one.colorChanged (one.picker, a);
    one.colorChanged (one.picker, 0x123456ffu);
    EXPECT_EQ (a, 0x123456ffu);
    ASSERT_EQ (reports.senders.size(), 2u);
    EXPECT_EQ (reports.senders[1], &one);
    EXPECT_EQ (one.picker->getColor(), 0x123456ffu);

    // The two-chip row writes the sender's colour; a stranger writes nothing but is still reported.
    reports.senders.clear();
    SxTwoColorChipSelectionSlider two ("duo", nullptr, "Duo", &a, &b, false);
    two.controlCallback = &reports;
    two.colorChanged (two.picker2, 0xabcdefffu);
    EXPECT_EQ (b, 0xabcdefffu);
    EXPECT_EQ (a, 0x123456ffu);
    two.colorChanged (two.picker, 0x010101ffu);
    EXPECT_EQ (a, 0x010101ffu);
    // A label that is neither of the row's chips, so no integer can be matched to it.
    juce::Label stranger;
    two.colorChanged (&stranger, 0x999999ffu);
    EXPECT_EQ (a, 0x010101ffu);
    EXPECT_EQ (b, 0xabcdefffu);
    ASSERT_EQ (reports.senders.size(), 3u);
    for (auto* s : reports.senders)
        EXPECT_EQ (s, &two);
    EXPECT_EQ (two.picker2->getColor(), 0xabcdefffu);

    // The texture row reports with the chip as sender.
    reports.senders.clear();
    // Bound to b, while the lone row further down writes a.
    SxColorChipImageListSlider grunge ("g", nullptr, "G", &b, "Tarnishworks_Thumbnail_Overlays", "T", false);
    grunge.controlCallback = &reports;
    grunge.colorChanged (grunge.picker, 0x0f0f0fffu);
    EXPECT_EQ (b, 0x0f0f0fffu);
    ASSERT_EQ (reports.senders.size(), 1u);
    EXPECT_EQ (reports.senders[0], grunge.picker);

    // Without an owner the model is still written.
    SxColorChipSelectionSlider lone ("lone", nullptr, "Lone", &a, false, false);
    // No controlCallback has been set on this row, so the call must cope with a null one.
    lone.colorChanged (lone.picker, 0x777777ffu);
    EXPECT_EQ (a, 0x777777ffu);
}

TEST (ColourChipRows, ASelectorChangeOnAChipReachesTheRowAndTheModel)
{
    juce::uint32 a = 0x000000ffu, b = 0;
    ReportRecorder reports;
    SxTwoColorChipSelectionSlider two ("duo", nullptr, "Duo", &a, &b, false);
    two.controlCallback = &reports;
    two.updateFromModel();
    // The chip's selector as the user leaves it after a drag.
    auto* selector = two.picker2->getSelector();
    // Connects the chip by hand, as no pop-up is opened in this test.
    selector->addChangeListener (two.picker2);
    selector->setCurrentColour (juce::Colour (12, 34, 56), true);
    // Change messages are normally delivered later by the message loop; this delivers the pending
    // one at once.
    selector->dispatchPendingMessages();
    selector->removeChangeListener (two.picker2);
    EXPECT_EQ (b, sxPackColour (juce::Colour (12, 34, 56)));
    // Only the second chip's integer may change.
    EXPECT_EQ (a, 0x000000ffu);
    ASSERT_EQ (reports.senders.size(), 1u);
    EXPECT_EQ (reports.senders[0], &two);
}
