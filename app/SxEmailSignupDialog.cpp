/*
 * Builds a slide-in dialog with a prompt, one text field and OK and Cancel. Entered text is not
 * submitted directly: postEnteredText posts it in a message, whose deliver passes it to
 * submitNewsletterSignup.
 */
#include "app/SxEmailSignupDialog.h"
#include "app/EmailSignup.h"
#include "toolkit/SxComponent.h"

void SxEmailDialogPassMessage::deliver (SxSlideInDialog&)
{
    submitNewsletterSignup (text);
}

//==============================================================================
SxEmailSignupDialog::SxEmailSignupDialog (GenericAppComponent* ownerComponent)
    : SxSlideInDialog ("EmailSignup", 300, 200)
    , owner (ownerComponent)
{
    // A read-only editor serves as the label because it wraps text over several lines; its
    // transparent colours let the dialog show through.
    auto* prompt = new juce::TextEditor ("savePresetLabel");
    prompt->setComponentID ("savePresetLabel");
    prompt->setMultiLine (true, true);
    prompt->setReturnKeyStartsNewLine (false);
    prompt->setReadOnly (true);
    prompt->setCaretVisible (false);
    prompt->setScrollbarsShown (false);
    addAndMakeVisible (prompt);
    // The prompt's four lines need the full inner width with the fixed font: the editor's own
    // indents are dropped and the box runs to the right margin (260 wide instead of 245).
    prompt->setIndents (0, 0);
    sxSetBoundsExpression (*prompt, "20, 35, left+260, top+55");
    const juce::Font font (14.0f, juce::Font::plain);
    prompt->setFont (font);
    prompt->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    prompt->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    prompt->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    prompt->setText (promptText, false);
    prompt->applyFontToAllText (font);

    // The restrictions limit length and characters only, so text that is no valid address can
    // still be entered.
    addTextField (100).setInputRestrictions (254, addressCharacters);
    addOkAndCancel();
    // Comes last, so the dialog moves in with its controls already in place.
    slideIn();
}

void SxEmailSignupDialog::postEnteredText (const juce::String& text)
{
    (new SxEmailDialogPassMessage (this, text))->post();
}
