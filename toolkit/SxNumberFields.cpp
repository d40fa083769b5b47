/*
 * Shows a whole number as a label that becomes a text editor when clicked, and reports the result
 * to a callback. A mouse release runs startEditing, which copies the label's text into the editor.
 * Return or loss of focus runs commit, which copies it back, hides the editor and reports both the
 * typed text and the clamped number.
 */
#include "toolkit/SxNumberFields.h"
#include "toolkit/SxSmallComponents.h"

EditableNumber::EditableNumber (const juce::String& t, EditableNumberCallback* cb)
    : SxComponent (juce::String())
    , callback (cb)
    , text (t)
{
    backing = new SxColorComponent();
    backing->setColor ((int) 0x414141ffu);
    addAndMakeVisible (backing);
    backing->setBounds ("0, 0, left + parent.width, top + parent.height");

    // Added before the label and so behind it: while editing, the label's white text vanishes
    // against this white.
    editBacking = new SxColorComponent();
    editBacking->setColor ((int) 0xffffffffu);
    addAndMakeVisible (editBacking);
    editBacking->setBounds ("0, 0, left + parent.width, top + parent.height");
    editBacking->setVisible (false);

    label = new SxLabel ({}, {});
    label->setText (t, juce::dontSendNotification);
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::right);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (label);
    sxSetBoundsExpression (*label, "0, 0, left + parent.width, top + parent.height");
    // The label covers the whole component and receives its clicks, so mouseUp depends on this.
    label->addMouseListener (this, true);

    editor = new juce::TextEditor ("EditableNumberTextEditor");
    addAndMakeVisible (editor);
    sxSetBoundsExpression (*editor, "0, 0, left + parent.width, top + parent.height");
    editor->setMultiLine (false, true);
    editor->setIndents (0, 0);
    editor->setBorder ({});
    editor->setText (t, false);
    auto font = editor->getFont();
    font.setHeight (12.0f);
    editor->applyFontToAllText (font);
    editor->setSelectAllWhenFocused (true);
    // Four characters including a sign allow -999 to 9999.
    editor->setInputRestrictions (4, "0123456789+-");
    editor->addListener (this);
    editor->setVisible (false);
}

EditableNumber::~EditableNumber()
{
    if (editor != nullptr)
        editor->removeListener (this);
}

void EditableNumber::setRange (double newMinimum, double newMaximum)
{
    // The casts cut off fractions towards zero: 2.9 becomes 2.
    minimum = (int) newMinimum;
    maximum = (int) newMaximum;
}

// "12-3" gives 12. A text without leading digits counts as 0, which is then clamped too: with lo
// at 5 it gives 5.
int EditableNumber::parseClamped (const juce::String& s, int lo, int hi)
{
    // Leading white space, an optional sign, then digits up to the first other character.
    auto p = s.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    juce::int64 v = 0;
    while (! p.isEmpty() && p.isDigit())
    {
        // The cap keeps a long run of digits from overflowing, yet lies far beyond the int limits,
        // so the clamping below still applies.
        v = juce::jmin ((juce::int64) 1 << 40, v * 10 + (*p - '0'));
        ++p;
    }
    const float f = (float) (negative ? -v : v);
    float clamped = f;
    if (f < (float) lo)
        clamped = (float) lo;
    else if (f > (float) hi)
        clamped = (float) hi;
    return (int) clamped;
}

int EditableNumber::getValue()
{
    return parseClamped (editor->getText(), minimum, maximum);
}

void EditableNumber::startEditing()
{
    editBacking->setVisible (true);
    // Set before the focus is taken, so that selecting all on focus covers the new text.
    editor->setText (label->getText(), true);
    editor->setVisible (true);
    // JUCE expects a component to be on screen before it takes the focus.
    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

void EditableNumber::mouseUp (const juce::MouseEvent&)
{
    startEditing();
}

void EditableNumber::commit (bool byReturn)
{
    // Hiding the focused editor loses its focus, which must not commit a second time inside the first.
    if (committing)
        return;
    const juce::ScopedValueSetter<bool> guard (committing, true);
    // The label takes the text as typed. With a maximum of 100, "250" is copied unchanged while
    // the callback gets 100 as the value.
    label->setText (editor->getText(), juce::dontSendNotification);
    editor->setVisible (false);
    const auto typed = editor->getText();
    const int value = getValue();
    if (byReturn)
        callback->numberEntered (typed, value);
    else
        callback->numberFocusLost (typed, value);
    if (editBacking != nullptr)
        editBacking->setVisible (false);
}

void EditableNumber::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commit (true);
}

void EditableNumber::textEditorFocusLost (juce::TextEditor&)
{
    // Also reached when commit hides the focused editor after Return; the committing flag then
    // ends the call at once.
    commit (false);
}
