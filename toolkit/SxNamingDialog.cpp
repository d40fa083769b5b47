#include "toolkit/SxNamingDialog.h"

namespace
{
// Leaves out control characters, which a one-line field cannot show; keeps everything else.
class ControlCharacterFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override
    {
        juce::String kept;
        for (const auto c : newInput)
            if (c >= 32 && c != 127)
                kept += juce::String::charToString (c);
        return kept;
    }
};
} // namespace

void SxNameDialogPassMessage::deliver (SxSlideInDialog& d)
{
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
    promptLabel->setCentreRelative (0.5f, 0.3f);
    promptLabel->setJustificationType (juce::Justification::centred);
    promptLabel->setInterceptsMouseClicks (false, false);

    nameFilter = std::make_unique<ControlCharacterFilter>();
    addTextField (60).setInputFilter (nameFilter.get(), false);
    addOkAndCancel();
    slideIn();
}

void SxNamingDialog::postEnteredText (const juce::String& text)
{
    (new SxNameDialogPassMessage (this, text))->post();
}
