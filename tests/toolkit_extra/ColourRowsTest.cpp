/*
 * Checks the multi-colour rows, the transparent pickers, the larger colour selector and the
 * history strip: where they place their parts, what they paint and when they report. Each test
 * puts the component in a parent of known width, calls its handlers directly and compares public
 * fields with fixed numbers. The components write through pointers to colours the test owns, and
 * the recorders note each report, so a test can tell a stored colour from an announced one.
 * Selector changes are queued, so dispatchPendingMessages has to run before their effect is
 * checked.
 */
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include "toolkit_extra/SxColorPickerVariants.h"
#include <gtest/gtest.h>

using tw::test::PopupTestHost;
using tw::test::ReportRecorder;

namespace
{
// What the chips show before they read the model. From the top byte down it is blue 0xfa, green
// 0xce, red 0x87 and full alpha.
constexpr juce::uint32 skyBlue = 0xface87ffu;

// The rows take their width from the parent, so the parent has its size before a row is added.
struct Parent : juce::Component
{
    explicit Parent (int width) { setSize (width, 100); }
};

// Draws the button off screen, neither hovered nor pressed, so single pixels can be read. The
// button needs a size first, as the image takes its dimensions from it. It is a template because
// juce::Button declares paintButton protected, so the call must go through the concrete type.
template <typename ButtonType>
juce::Image paint (ButtonType& b)
{
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    b.paintButton (g, false, false);
    return image;
}

// Looks at direct children only, neither at the root nor deeper, and returns null when no name
// matches.
juce::Button* directChildButton (juce::Component& root, const juce::String& name)
{
    for (auto* c : root.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getName() == name)
            return b;
    return nullptr;
}

// A bare history that never calls its callback, keeps duplicates and has no upper length. Removing
// and resetting do nothing, so whatever a test sees change on a panel is the panel's own work.
struct SmallHistory : SxColourHistoryStore
{
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback* c) override { callback = c; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return callback; }
    void addColor (const juce::uint32* c) override { colours.insert (colours.begin(), *c); }
    void removeColor (const juce::uint32*) override {}
    void setColors (std::vector<juce::uint32> c) override { colours = std::move (c); }
    void reset() override {}
    void writePaletteSet (SxPropertySet&) override {}
    std::vector<juce::uint32> colours = std::vector<juce::uint32> (27, 0u);
    ColorHistoryChangedCallback* callback = nullptr;
};
} // namespace

TEST (MultiColourRows, ChipAndSwatchPositionsAtTheirWidths)
{
    juce::uint32 c[6] = { 1, 2, 3, 4, 5, 6 };
    {
        Parent parent (435); // the row is 10 narrower than its parent: 425
        SxLabelFiveColorPickers row ("five", "Colours", &c[0], &c[1], &c[2], &c[3], &c[4], false);
        parent.addAndMakeVisible (row);
        ASSERT_EQ (row.getWidth(), 425);
        EXPECT_EQ (row.getHeight(), 50);
        // An even step of 97 pixels. The last chip ends at 399 + 23 = 422, inside the 425 of the
        // row.
        const int xs[] = { 11, 108, 205, 302, 399 };
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (row.pickers[(size_t) k]->getBounds(), juce::Rectangle<int> (xs[k], 25, 23, 23)) << k;
    }
    {
        Parent parent (404); // 6 narrower: 398
        SxLabelSixColorPickers row ("six", "Colours", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], false);
        parent.addAndMakeVisible (row);
        ASSERT_EQ (row.getWidth(), 398);
        // Steps of 73, except the last, which is 71: the sixth chip then ends at 374 + 23 = 397,
        // inside the 398 of the row, where a full step would end at 399.
        const int xs[] = { 11, 84, 157, 230, 303, 374 };
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (row.pickers[(size_t) k]->getX(), xs[k]) << k;
    }
    {
        Parent parent (331);
        // The last two entries have alpha 0, to show that the swatches ignore it.
        const std::array<juce::uint32, 7> colours { 0x0000ffffu, 0x00ff00ffu, 0xff0000ffu, 0xffffffffu,
                                                    0x000000ffu, 0x80808000u, 0x12345600u };
        SxLabelSevenColorButton row ("swatch", "Presets", colours);
        parent.addAndMakeVisible (row);
        ASSERT_EQ (row.getWidth(), 321);
        // An even step of 48 pixels.
        const int xs[] = { 11, 59, 107, 155, 203, 251, 299 };
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (row.swatches[(size_t) k]->getBounds(), juce::Rectangle<int> (xs[k], 25, 23, 23)) << k;
        // Swatches are opaque whatever the list's alpha says.
        EXPECT_EQ (row.swatches[6]->fillColour, juce::Colour (0x56, 0x34, 0x12));

        ReportRecorder owner;
        row.owner = &owner;
        row.buttonClicked (row.swatches[3]);
        ASSERT_EQ (owner.names.size(), 1);
        // The report carries the row's name followed by the swatch's index.
        EXPECT_EQ (owner.names[0], "swatch3");
        row.setTooltip ("Pick");
        // The tooltip lands on swatch 0, while swatch 1 stays without one.
        EXPECT_EQ (row.swatches[0]->getTooltip(), "Pick");
        EXPECT_TRUE (row.swatches[1]->getTooltip().isEmpty());
    }
}

TEST (MultiColourRows, AChipToldItsOwnColourReportsNothing)
{
    juce::uint32 c[5] = { 0x010101ffu, 0x020202ffu, 0x030303ffu, 0x040404ffu, 0x050505ffu };
    Parent parent (435);
    SxLabelFiveColorPickers row ("five", "Colours", &c[0], &c[1], &c[2], &c[3], &c[4], false);
    parent.addAndMakeVisible (row);
    // The chips do not read the variables when they are made. Their colours appear only after
    // updateFromModel.
    for (auto* chip : row.pickers)
        EXPECT_EQ (chip->getColor(), skyBlue);
    ReportRecorder owner;
    row.owner = &owner;
    row.updateFromModel();
    EXPECT_EQ (row.pickers[2]->getColor(), 0x030303ffu);

    // Equal to the stored colour, so the row stops before it reports.
    row.colorChanged (row.pickers[2], 0x030303ffu);
    EXPECT_TRUE (owner.senders.empty());
    row.colorChanged (row.pickers[2], 0x0a0b0cffu);
    EXPECT_EQ (c[2], 0x0a0b0cffu);
    // Each chip writes to its own variable, so the neighbour keeps its colour. The owner sees the
    // row as the sender, not the chip.
    EXPECT_EQ (c[1], 0x020202ffu);
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &row);
    EXPECT_EQ (row.pickers[2]->getColor(), 0x0a0b0cffu);
}

TEST (TransparentPickers, CheckerboardsFramesAndTheStandAlonePanel)
{
    SxTransparentColorPicker chip ("t", juce::Colour (0u), juce::Colours::white, true, false);
    chip.setSize (20, 20);
    chip.setColor (0u);
    auto image = paint (chip);
    // With alpha 0 the chip shows a checkerboard, so two pixels a short way apart differ.
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (5, 7), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (0, 5), juce::Colours::white); // outline
    EXPECT_EQ (image.getPixelAt (1, 5), juce::Colours::black); // inner frame
    chip.setColor (0x00ff0001u);                               // alpha 1: a solid fill
    image = paint (chip);
    // Even the smallest alpha above 0 replaces the checkerboard with one flat colour.
    EXPECT_EQ (image.getPixelAt (5, 5), image.getPixelAt (5, 7));
    EXPECT_EQ (chip.getSelector()->getSectionFlags() & SxColourSelectorBase::showAlphaChannel,
               (int) SxColourSelectorBase::showAlphaChannel);
    // Reports keep the alpha.
    EXPECT_EQ (chip.packForReport (juce::Colour ((juce::uint8) 1, 2, 3, (juce::uint8) 9)), 0x03020109u);

    SxTransparencyColorButton none ("none");
    none.setSize (24, 24);
    image = paint (none);
    // Four squares of a 24 pixel button, sampled at 6 and 18, near the middle of each. White and
    // black alternate, so the diagonals match.
    EXPECT_EQ (image.getPixelAt (6, 6), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (18, 6), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (6, 18), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (18, 18), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (0, 12), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (1, 6), juce::Colours::black);

    juce::uint32 background = 0x808080ffu;
    Parent parent (60);
    SxColorPickerStandAlone panel ("backgroundColorPicker", "", &background, false);
    parent.addAndMakeVisible (panel);
    // The chip fills the whole parent, and its name is the panel's name with "Color" added.
    EXPECT_EQ (panel.chip->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (panel.chip->getName(), "backgroundColorPickerColor");
    panel.colorChanged (panel.chip, 0x102030ffu); // no owner: stored silently
    EXPECT_EQ (background, 0x102030ffu);
    ReportRecorder owner;
    panel.owner = &owner;
    // Now there is an owner, but the colour equals the stored one, so nothing is reported.
    panel.colorChanged (panel.chip, 0x102030ffu);
    EXPECT_TRUE (owner.senders.empty());
    panel.colorChanged (panel.chip, 0x112233ffu);
    EXPECT_EQ (owner.senders.size(), 1u);
}

TEST (TransparentPickers, TheDialogsOkReportsOnceMore)
{
    PopupTestHost host (false);
    host.window.setSize (500, 400);
    SxTransparentColorPicker chip ("t", juce::Colours::red, juce::Colours::white, true, true);
    host.window.addAndMakeVisible (chip);
    chip.setBounds (10, 10, 30, 20);
    struct Owner : SxColorPickerCallback
    {
        void colorChanged (juce::Component*, juce::uint32 packed) override { colours.push_back (packed); }
        std::vector<juce::uint32> colours;
    } owner;
    chip.callback = &owner;
    // The chip is its own button: a click on itself opens the dialog over the whole window.
    chip.buttonClicked (&chip);
    ASSERT_NE (chip.dialogPanel, nullptr);
    EXPECT_EQ (chip.dialogPanel->getBounds(), host.window.getLocalBounds());
    ASSERT_NE (chip.doneButton, nullptr);
    // The selector takes the full width and the upper 300 of the 400 pixels.
    EXPECT_EQ (chip.getSelector()->getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (chip.doneButton->getChildComponent (0)->getName(), "doneLabel");
    EXPECT_EQ (dynamic_cast<juce::Label*> (chip.doneButton->getChildComponent (0))->getText(), "OK");
    chip.getSelector()->setCurrentColour (juce::Colour ((juce::uint8) 1, 2, 3, (juce::uint8) 100), true);
    // Delivers the queued change now, without a running message loop. Alpha 100 is 0x64, so the
    // owner gets 0x03020164.
    chip.getSelector()->dispatchPendingMessages();
    ASSERT_EQ (owner.colours.size(), 1u);
    EXPECT_EQ (owner.colours[0], 0x03020164u);
    // Escape closes the dialog and reports the current colour again, so the owner has the same
    // value twice.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (chip.dialogPanel, nullptr);
    ASSERT_EQ (owner.colours.size(), 2u);
    EXPECT_EQ (owner.colours[1], 0x03020164u);
    // Escape with nothing open closes nothing and opens nothing.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (chip.isOpen());
}

TEST (SxColorSelectorPro, RowsSwatchesAndPalettes)
{
    SmallHistory history;
    history.colours[0] = 0x0000ffffu;
    ReportRecorder owner;
    juce::uint32 colour = 0x000000ffu;
    Parent parent (260);
    SxColorSelectorPro pro ("pro", &history, &owner, &colour, 2 | 8, 4, 7);
    parent.addAndMakeVisible (pro);
    ASSERT_EQ (pro.colorButtons.size(), 14);
    // Seven swatches to a row, 26 pixels apart, with rows 28 apart. Index 8 is column 1 of row 1,
    // so it sits at 36, 188.
    EXPECT_EQ (pro.colorButtons[8]->getBounds(), juce::Rectangle<int> (10 + 26, 160 + 28, 23, 23));
    EXPECT_EQ (pro.getHeight(), 298);
    EXPECT_FALSE (pro.removeButton->isEnabled());

    // A red row change reaches the selector and the owner once, when the gesture ends.
    pro.redSlider->slider->setValue (255.0, juce::dontSendNotification);
    pro.sliderValueChanged (pro.redSlider->slider);
    pro.selector->dispatchPendingMessages();
    EXPECT_EQ (colour, 0x0000ffffu);
    EXPECT_EQ (pro.selector->getCurrentColour(), juce::Colour (255, 0, 0));
    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (pro.red, 255.0f);

    // An empty swatch sets a fully transparent colour and reports it.
    owner.senders.clear();
    // Slot 5 holds 0. This panel accepts an empty swatch as a colour in its own right and enables
    // the remove button for it.
    pro.buttonClicked (pro.colorButtons[5]);
    EXPECT_EQ (colour, 0u);
    // At least one report is required; the exact number is left open.
    EXPECT_GE (owner.senders.size(), 1u);
    EXPECT_TRUE (pro.removeButton->isEnabled());

    // A palette of three colours replaces the history; swatches 3 to 13 show empty.
    pro.paletteChosen ("Three", { 0x111111ffu, 0x222222ffu, 0x333333ffu });
    EXPECT_EQ (history.colours.size(), 3u);
    // The store sends no callback, so the panel has refreshed its swatches itself. Those past the
    // third colour must not read beyond the shorter history.
    EXPECT_EQ (pro.colorButtons[2]->fillColour, sxUnpackColour (0x333333ffu));
    EXPECT_EQ (pro.colorButtons[3]->fillColour.getAlpha(), 0);

    // The add button puts the current colour first.
    colour = 0x445566ffu;
    pro.buttonClicked (directChildButton (pro, "addColorButton"));
    EXPECT_EQ (history.colours.front(), 0x445566ffu);
}

// The red, green and blue rows are the toolkit's number rows (0 to 255, whole numbers shown): a
// drag that ends and a number typed in a row each set that channel of the colour, the others kept.
TEST (SxColorSelectorPro, ChannelRowsSetTheirChannelWhenAGestureEnds)
{
    SmallHistory history;
    ReportRecorder owner;
    juce::uint32 colour = sxPackColour (juce::Colour (10, 20, 30));
    Parent parent (260);
    SxColorSelectorPro pro ("pro", &history, &owner, &colour, 2 | 8, 4, 7);
    parent.addAndMakeVisible (pro);
    ASSERT_NE (pro.greenSlider, nullptr);
    EXPECT_FALSE (pro.greenSlider->percentMode);
    EXPECT_EQ (pro.greenSlider->slider->getMaximum(), 255.0);
    EXPECT_EQ (pro.greenSlider->numberField->label->getText(), "20");

    // A drag: the row tells the selector only when it ends.
    pro.greenSlider->slider->setValue (128.0, juce::sendNotificationSync);
    EXPECT_EQ (colour, sxPackColour (juce::Colour (10, 20, 30)));
    pro.greenSlider->sliderDragEnded (pro.greenSlider->slider);
    // Only green changes, from 20 to 128. Red and blue keep their values.
    EXPECT_EQ (colour, sxPackColour (juce::Colour (10, 128, 30)));
    EXPECT_EQ (pro.greenSlider->numberField->label->getText(), "128");

    // A typed number, committed when the field loses the focus.
    pro.blueSlider->numberFocusLost ("64", 64);
    // The variable is up to date before the messages are dispatched. Green still holds 128 from
    // the drag.
    EXPECT_EQ (colour, sxPackColour (juce::Colour (10, 128, 64)));
    pro.selector->dispatchPendingMessages();
    EXPECT_EQ (pro.selector->getCurrentColour(), juce::Colour (10, 128, 64));
}

TEST (ColorHistoryComponent, ReportsEverySwatchAndButtonToItsOwner)
{
    SmallHistory history;
    history.colours[1] = 0x123456ffu;
    struct Owner : ColorHistoryComponentOwner
    {
        void addCurrentColor() override { calls.add ("add"); }
        void removeCurrentColor() override { calls.add ("remove"); }
        // Written as hex without leading zeros, so an empty entry is recorded as "0".
        void historyColorChosen (juce::uint32 packed) override { calls.add (juce::String::toHexString ((int) packed)); }
        juce::StringArray calls;
    } owner;
    Parent parent (200);
    {
        ColorHistoryComponent strip ("history", &history, &owner);
        parent.addAndMakeVisible (strip);
        EXPECT_EQ (history.callback, &strip);
        // Index 9 is column 2 of row 1, with seven swatches to a row: x = 52, y = 28.
        EXPECT_EQ (strip.colorButtons[9]->getPosition(), juce::Point<int> (26 * 2, 28));
        strip.buttonClicked (strip.colorButtons[1]);
        strip.buttonClicked (strip.colorButtons[4]); // an empty entry is passed on too
        strip.buttonClicked (directChildButton (strip, "addColorButton"));
        strip.buttonClicked (directChildButton (strip, "removeColorButton"));
        // The strip changes nothing in the history itself: it hands each action to its owner, in
        // the order of the clicks.
        EXPECT_EQ (owner.calls.joinIntoString (","), "123456ff,0,add,remove");
        EXPECT_FALSE (strip.removeButton->isEnabled());
    }
    // Gone: the history no longer refers to it.
    EXPECT_EQ (history.callback, nullptr);
}
