/*
 * Checks the combo box and its captioned row: which selections notify, how the shown text and font
 * are kept in step with the item, and what the look-and-feel measures and draws. Notifications of
 * the plain box are counted through JUCE's own listener, while the row reports to its owner
 * through a callback that receives the inner box. Drawing and measuring are called directly on the
 * look-and-feel, so no menu is opened.
 */
#include "toolkit/SxComboBox.h"
#include <gtest/gtest.h>

namespace
{
struct ChangeCount : public juce::ComboBox::Listener
{
    int changes = 0;
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
};

struct OwnerLog : public SxComboBoxCallback
{
    std::vector<juce::Component*> senders;
    void comboBoxChanged (juce::Component* c) override { senders.push_back (c); }
};
} // namespace

TEST (ComboBox, TheFirstSelectionIsSilentAndLaterOnesNotify)
{
    SxComboBox box ("box", -1, false);
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    ChangeCount count;
    box.addListener (&count);

    struct Step
    {
        int id;
        const char* shown;
        int changesAfter;
    };
    // The steps run on one box and build on each other: changesAfter is a running total, so
    // reordering the rows changes the expected counts.
    const Step steps[] = {
        { 1, "One", 0 }, // nothing selected before: silent
        { 1, "One", 0 }, // the current one again: nothing
        { 2, "Two", 1 }, // another: notifies
        { 9, "", 2 },    // an id no item has: empty text, notifies
    };
    for (const auto& s : steps)
    {
        // A synchronous notification reaches the listener before the call returns, so the count
        // can be checked at once.
        box.setSelectedId (s.id, juce::sendNotificationSync);
        EXPECT_EQ (box.getText(), juce::String (s.shown)) << "id " << s.id;
        EXPECT_EQ (count.changes, s.changesAfter) << "id " << s.id;
    }
    box.removeListener (&count);
}

TEST (ComboBox, ReselectingAfterTheTextWasChangedElsewhereRestoresTextAndFont)
{
    SxComboBox box ("box", 250, true);
    box.addItem ("Alpha", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    auto* label = box.getTextLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getFont().getHeight(), 17.0f);
    // In font mode the item's text doubles as the typeface name.
    EXPECT_EQ (label->getFont().getTypefaceName(), "Alpha");
    label->setText ("edited", juce::dontSendNotification);
    label->setFont (juce::Font (9.0f));
    // The id is already 1, so a box that skipped an unchanged id would leave the edited text and
    // the 9 point font in place.
    box.setSelectedId (1, juce::dontSendNotification);
    EXPECT_EQ (label->getText(), "Alpha");
    EXPECT_EQ (label->getFont().getHeight(), 17.0f);
}

TEST (ComboBox, ColoursAndFonts)
{
    SxComboBox box ("box", -1, false);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (65, 65, 65));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white);
    auto& lf = *box.lookAndFeel;
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (119, 119, 119));
    EXPECT_EQ (lf.findColour (juce::ComboBox::arrowColourId), juce::Colour (180, 180, 180));
    EXPECT_EQ (lf.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_EQ (lf.getComboBoxTextColour (box), juce::Colours::white);

    int w = 0, h = 0;
    // True asks for a separator: half the standard height, 20 / 2 = 10, or 10 when no height is
    // given.
    lf.getIdealPopupMenuItemSize ("x", true, 20, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 10);
    lf.getIdealPopupMenuItemSize ("x", true, 0, w, h);
    EXPECT_EQ (h, 10);
    lf.getIdealPopupMenuItemSize ("x", false, 0, w, h);
    // Without a standard height the entry gets 1.3 times the font height: 16.9, rounded to 17.
    EXPECT_EQ (h, juce::roundToInt (13.0f * 1.3f));
    lf.getIdealPopupMenuItemSize ("x", false, 24, w, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (w, juce::Font (13.0f).getStringWidth ("x") + 48);
}

TEST (ComboBox, FontModeUsesTheNamedFontOrTheDefaultNeverTallerThanTheItem)
{
    SxComboBoxLookAndFeel lf;
    lf.fontList = true;
    const auto unknown = lf.entryFont ("No Such Font Anywhere 123", 26);
    EXPECT_EQ (unknown.getTypefaceName(), juce::Font().getTypefaceName());
    // The font may use at most the item height divided by 1.3: 26 gives 20, and 13 gives 10
    // further down. The small margin absorbs float rounding.
    EXPECT_LE (unknown.getHeight(), 20.0f + 0.001f);
    juce::Array<juce::Font> fonts;
    juce::Font::findFonts (fonts);
    // A machine without installed fonts has no name to try, so this part is passed over there.
    if (! fonts.isEmpty())
    {
        const auto name = fonts[0].getTypefaceName();
        EXPECT_EQ (lf.entryFont (name, 13).getTypefaceName(), name);
        EXPECT_LE (lf.entryFont (name, 13).getHeight(), 10.0f + 0.001f);
    }
    lf.fontList = false;
    // Outside font mode both the name and the item height are ignored.
    EXPECT_EQ (lf.entryFont ("anything", 40).getHeight(), 13.0f);
}

TEST (ComboBox, ADisabledBoxDrawsOnlyItsBackground)
{
    SxComboBox box ("box", -1, false);
    box.setSize (100, 24);
    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        box.lookAndFeel->drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
        const auto arrowPixel = image.getPixelAt (88, 7); // inside the upper arrow
        // Compares two truths: the arrow pixel shows the plain background exactly when the box is
        // disabled.
        EXPECT_EQ (arrowPixel == juce::Colour (65, 65, 65), ! enabled) << "enabled " << enabled;
        EXPECT_EQ (image.getPixelAt (10, 12), juce::Colour (65, 65, 65));
    }
}

TEST (LabelComboBox, ItemsSelectionAndReportsWithTheBoxAsSender)
{
    juce::Component parent;
    parent.setSize (300, 20);
    OwnerLog owner;
    SxLabelComboBox row ("fontRow", "Font", &owner, 200);
    parent.addAndMakeVisible (row);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
    row.addItem ("A", 1);
    row.addItem ("B", 2);
    EXPECT_EQ (row.getSelectedItemIndex(), -1);
    row.setSelectedId (1);
    EXPECT_TRUE (owner.senders.empty()) << "the first selection is silent";
    row.setSelectedId (2);
    ASSERT_EQ (owner.senders.size(), 1u);
    // The sender is the inner box, not the row, so an owner has to compare against row.comboBox.
    EXPECT_EQ (owner.senders[0], row.comboBox);
    // The index counts from 0, so the item with id 2 is index 1, and -1 means that nothing is
    // selected.
    EXPECT_EQ (row.getSelectedItemIndex(), 1);
    EXPECT_GT (row.comboBox->getX(), 5) << "the box starts right of the caption";
    EXPECT_EQ (row.comboBox->getRight(), 300);
    parent.removeChildComponent (&row);
}
