/*
 * Checks the small number field that shows a label and swaps it for a text editor on a click. Text
 * is turned into a whole number and clamped to the field's range, and the callback gets both the
 * raw text and the clamped value. The tests call the mouse and editor handlers directly, so
 * neither a window nor keyboard focus is needed. A field that was never given a range uses -100 to
 * 100.
 */
#include "toolkit/SxNumberFields.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>

namespace
{
struct NumberLog : public EditableNumberCallback
{
    // Return and loss of focus are logged apart, so a test can tell which of the two committed the
    // edit.
    std::vector<std::pair<juce::String, int>> entered, lost;
    void numberEntered (juce::String text, int value) override { entered.push_back ({ text, value }); }
    void numberFocusLost (juce::String text, int value) override { lost.push_back ({ text, value }); }
};

juce::MouseEvent clickOn (juce::Component& c)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time(), {}, juce::Time(), 1, false);
}
} // namespace

TEST (NumberFields, TextReadsAsAClampedWholeNumber)
{
    struct Case
    {
        const char* text;
        int minimum, maximum, expected;
    };
    // Reading stops at the first character that does not fit, so "12-4" gives 12 and "--3" gives
    // 0. Text without a number counts as 0 and is clamped afterwards, which is why empty text in 5
    // to 10 gives 5.
    const Case cases[] = {
        { "500", -100, 100, 100 }, { "-500", -100, 100, -100 }, { "+7", -100, 100, 7 },
        { "-", -100, 100, 0 },     { "+", -100, 100, 0 },       { "--3", -100, 100, 0 },
        { "", -100, 100, 0 },      { "  42", -100, 100, 42 },   { "12-4", -100, 100, 12 },
        { "", 5, 10, 5 },          { "99", -5, 5, 5 },          { "-9999", -100, 100, -100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditableNumber::parseClamped (c.text, c.minimum, c.maximum), c.expected)
            << "'" << c.text << "' in " << c.minimum << ".." << c.maximum;
}

TEST (NumberFields, RangeIsTruncatedTowardZero)
{
    NumberLog log;
    EditableNumber field ("+0", &log);
    field.setRange (-5.9, 5.9);
    EXPECT_EQ (field.minimum, -5);
    EXPECT_EQ (field.maximum, 5);
    field.editor->setText ("-9", false);
    // Rounding down would have made the minimum -6, and -9 would then read as -6.
    EXPECT_EQ (field.getValue(), -5);
}

TEST (NumberFields, ReturnReportsTheClampedValueWhileTheLabelKeepsWhatWasTyped)
{
    NumberLog log;
    EditableNumber field ("+0", &log);
    field.setSize (36, 18);
    EXPECT_EQ (field.label->getText(), "+0");
    EXPECT_FALSE (field.editor->isVisible());

    field.mouseUp (clickOn (field));
    EXPECT_TRUE (field.editor->isVisible());
    EXPECT_TRUE (field.editBacking->isVisible());
    EXPECT_EQ (field.editor->getText(), "+0");

    field.editor->setText ("500", false);
    field.textEditorReturnKeyPressed (*field.editor);
    ASSERT_EQ (log.entered.size(), 1u);
    EXPECT_EQ (log.entered[0].first, "500");
    EXPECT_EQ (log.entered[0].second, 100);
    EXPECT_EQ (field.label->getText(), "500");
    EXPECT_FALSE (field.editor->isVisible());
    EXPECT_FALSE (field.editBacking->isVisible());
}

TEST (NumberFields, EscapeKeepsTheEditorOpenAndFocusLossCommits)
{
    NumberLog log;
    EditableNumber field ("3", &log);
    field.setSize (36, 18);
    field.mouseUp (clickOn (field));
    field.editor->setText ("-12", false);
    // Escape neither reports nor closes. The text stays in the editor, and the loss of focus that
    // follows still commits it, as -12.
    field.textEditorEscapeKeyPressed (*field.editor);
    EXPECT_TRUE (field.editor->isVisible());
    EXPECT_TRUE (log.entered.empty() && log.lost.empty());
    field.textEditorFocusLost (*field.editor);
    ASSERT_EQ (log.lost.size(), 1u);
    EXPECT_EQ (log.lost[0].second, -12);
    EXPECT_FALSE (field.editor->isVisible());
}

TEST (NumberFields, ANonEditableNumberNeverOpensItsEditor)
{
    NumberLog log;
    NonEditableNumber field ("8", &log);
    field.setSize (36, 18);
    field.mouseUp (clickOn (field));
    EXPECT_FALSE (field.editor->isVisible());
    EXPECT_FALSE (field.editBacking->isVisible());
}

TEST (NumberFields, TheEditorRefusesAFifthCharacterAndLetters)
{
    NumberLog log;
    EditableNumber field ("", &log);
    field.setSize (36, 18);
    field.editor->setVisible (true);
    // Characters are filtered before the limit of four applies: the letter drops out without using
    // a place, 1, 2, 3 and + fill the field, and 4 and 5 are refused. A plus sign is accepted even
    // after digits.
    field.editor->insertTextAtCaret ("12a3+45");
    EXPECT_EQ (field.editor->getText(), "123+");
}
