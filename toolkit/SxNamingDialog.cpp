/*
 * Asks for a name in a slide-in dialog and hands the text to a callback by way of a posted
 * message. Typed or pasted text first passes the input filter, which drops control characters and
 * has showLeftOut describe them under the buttons. The entered text then travels from
 * postEnteredText through the message to deliver, which calls the callback.
 */
#include "toolkit/SxNamingDialog.h"

namespace
{
// How a left-out character is named to the user.
juce::String describeLeftOut (juce::juce_wchar c)
{
    if (c == '\t')
        return "tab";
    if (c == '\n' || c == '\r')
        return "line break";
    // Character 27 gives "1b", is padded to "001b" and is shown as U+001B.
    return "control character U+" + juce::String::toHexString ((int) c).paddedLeft ('0', 4).toUpperCase();
}
} // namespace

// Leaves out control characters, which a one-line field cannot show; keeps everything else, and
// tells the dialog what it left out so that the user is told.
class SxNamingDialog::ControlCharacterFilter : public juce::TextEditor::InputFilter
{
public:
    explicit ControlCharacterFilter (SxNamingDialog& d)
        : dialog (d)
    {
    }
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override
    {
        // For "a", tab, "b", CR, LF this keeps "ab" and lists one tab and one line break.
        juce::String kept;
        juce::StringArray leftOut;
        juce::juce_wchar previous = 0;
        for (const auto c : newInput)
        {
            if (c >= 32 && c != 127)
                kept += juce::String::charToString (c);
            else if (! (c == '\n' && previous == '\r')) // CR LF is one line break
                leftOut.add (describeLeftOut (c));
            previous = c;
        }
        // Input that loses nothing does not come here, so an earlier note stays on show.
        if (! leftOut.isEmpty())
            dialog.showLeftOut (leftOut);
        return kept;
    }

private:
    SxNamingDialog& dialog;
};

void SxNameDialogPassMessage::deliver (SxSlideInDialog& d)
{
    // The cast holds because postEnteredText creates the message with a naming dialog. Without a
    // callback the name is dropped.
    if (auto* callback = static_cast<SxNamingDialog&> (d).callback)
        callback->nameEntered (text);
}

//==============================================================================
SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* cb, const juce::String& prompt)
    : SxSlideInDialog (name, 400, 150)
    , callback (cb)
{
    auto* promptLabel = new juce::Label ("savePresetLabel", prompt);
    promptLabel->setComponentID ("savePresetLabel");
    promptLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    promptLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    promptLabel->setSize (190, 23);
    addAndMakeVisible (promptLabel);
    // Needs the parent and the size set above: the centre goes to 50% and 30% of the dialog, which
    // is 200, 45.
    promptLabel->setCentreRelative (0.5f, 0.3f);
    promptLabel->setJustificationType (juce::Justification::centred);
    promptLabel->setInterceptsMouseClicks (false, false);

    nameFilter = std::make_unique<ControlCharacterFilter> (*this);
    // False leaves ownership with nameFilter; otherwise the filter would be deleted twice.
    addTextField (60).setInputFilter (nameFilter.get(), false);
    addOkAndCancel();

    leftOutNote = new juce::Label ("leftOutNote", {});
    leftOutNote->setComponentID ("leftOutNote");
    leftOutNote->setFont (juce::Font (11.0f, juce::Font::plain));
    leftOutNote->setColour (juce::Label::textColourId, juce::Colour (240, 200, 90));
    leftOutNote->setJustificationType (juce::Justification::centred);
    leftOutNote->setInterceptsMouseClicks (false, false);
    // Placed from the Cancel button, so addOkAndCancel must have run.
    leftOutNote->setBounds (10, cancelButton->getBottom() + 4, getWidth() - 20, 18);
    addChildComponent (leftOutNote);
    slideIn();
}

void SxNamingDialog::showLeftOut (const juce::StringArray& characters)
{
    // The filter is installed before the note is made, so it could call while there is no label
    // yet.
    if (leftOutNote == nullptr)
        return;
    // Counted by kind, in the order they came: "Left out of the name: 2 tabs, 1 line break".
    juce::StringArray kinds, parts;
    for (const auto& c : characters)
        kinds.addIfNotAlreadyThere (c);
    for (const auto& kind : kinds)
    {
        int n = 0;
        for (const auto& c : characters)
            n += c == kind ? 1 : 0;
        // A control character kind ends in its code, where an added "s" would read as part of it.
        parts.add (juce::String (n) + " " + kind + (n > 1 && ! kind.startsWith ("control") ? "s" : ""));
    }
    leftOutNote->setText ("Left out of the name (a name is one line): " + parts.joinIntoString (", "),
                          juce::dontSendNotification);
    leftOutNote->setVisible (true);
}

// Nothing is checked here: a text longer than maxNameLength goes to the owner as it is.
void SxNamingDialog::postEnteredText (const juce::String& text)
{
    (new SxNameDialogPassMessage (this, text))->post();
}
