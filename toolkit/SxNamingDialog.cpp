#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPopupHost.h"

namespace
{
constexpr int slideInMs = 450, slideOutMs = 400;

// An opaque colour in the toolkit's packing (bytes alpha, red, green, blue in memory).
int packed (int r, int g, int b)
{
    return (int) (0xffu | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24));
}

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

SxNameDialogPassMessage::SxNameDialogPassMessage (SxNamingDialog* d, const juce::String& t)
    : dialog (d)
    , text (t)
{
}

void SxNameDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();
    if (d == nullptr)
        return;
    if (auto* host = SxPopupHost::getInstance())
        if (auto* view = host->getImageView(); view != nullptr && view->isShowing())
            view->grabKeyboardFocus();
    if (d->callback != nullptr)
        d->callback->nameEntered (text);
    delete dialog.getComponent(); // the owner may have torn the window down meanwhile
}

//==============================================================================
SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* cb, const juce::String& prompt)
    : callback (cb)
{
    setName (name);
    setComponentID (name);

    auto* host = SxPopupHost::getInstance();
    if (auto* parent = host != nullptr ? host->getPopupParent() : nullptr)
    {
        parent->addAndMakeVisible (this);
        sxSetBoundsExpression (*this, "(parent.width / 2) - (width / 2), -151, left+400, top+150");
    }
    else
        setBounds (0, -151, 400, 150);

    setTitle ({});
    buildPanel();

    auto* promptLabel = new juce::Label ("savePresetLabel", prompt);
    promptLabel->setComponentID ("savePresetLabel");
    promptLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    promptLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    promptLabel->setSize (190, 23);
    addAndMakeVisible (promptLabel);
    promptLabel->setCentreRelative (0.5f, 0.3f);
    promptLabel->setJustificationType (juce::Justification::centred);
    promptLabel->setInterceptsMouseClicks (false, false);

    nameBox = new juce::TextEditor ("presetNameBox");
    nameBox->setComponentID ("presetNameBox");
    addAndMakeVisible (nameBox);
    sxSetBoundsExpression (*nameBox, "parent.width / 2 - (width / 2), 60, left+150, top+25");
    // Escape and Return go on to this dialog's keyPressed.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameFilter = std::make_unique<ControlCharacterFilter>();
    nameBox->setInputFilter (nameFilter.get(), false);
    if (nameBox->isShowing())
        nameBox->grabKeyboardFocus();

    doneButton = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, packed (79, 195, 212),
                                             packed (79, 195, 212), packed (81, 196, 212), packed (61, 176, 192));
    doneButton->addListener (this);
    addAndMakeVisible (doneButton);
    doneButton->setBounds (getWidth() / 2 + 5, nameBox->getBottom() + 12, 71, 22);

    cancelButton = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, packed (75, 75, 75),
                                               packed (75, 75, 75), packed (79, 195, 212), packed (59, 59, 59));
    cancelButton->addListener (this);
    addAndMakeVisible (cancelButton);
    cancelButton->setBounds (getWidth() / 2 - 76, nameBox->getBottom() + 12, 71, 22);

    sxSetBoundsExpression (*this, {});
    const auto b = getBounds();
    animator.animateComponent (this, b.withY (b.getY() + b.getHeight() - 24), 1.0f, slideInMs, false, 0.0, 0.0,
                               backOut);

    if (host != nullptr)
        host->showModalPopup (this, 1);
}

SxNamingDialog::~SxNamingDialog()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

bool SxNamingDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        buttonClicked (cancelButton);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        buttonClicked (doneButton);
        return true;
    }
    return false;
}

void SxNamingDialog::buttonClicked (juce::Button* button)
{
    // Ignored while sliding in or out, and once a button has closed the dialog.
    if (animator.isAnimating (this) || clickedButton != nullptr || button == nullptr)
        return;

    sxSetBoundsExpression (*this, {});
    const auto b = getBounds();
    animator.animateComponent (this, b.withY (b.getY() - b.getHeight() - 47), 1.0f, slideOutMs, false, 0.5, 0.5,
                               backIn);
    juce::Component::unfocusAllComponents();
    clickedButton = button;
    animator.addChangeListener (this);

    if (auto* host = SxPopupHost::getInstance())
        host->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
}

void SxNamingDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also broadcasts for other reasons; act once, when the slide-out is over.
    if (clickedButton == nullptr || finished || animator.isAnimating (this))
        return;
    finished = true;

    if (clickedButton->getName() == "savePresetDoneButton")
    {
        const auto text = nameBox->getText();
        deleteAllChildren();
        nameBox = nullptr;
        doneButton = cancelButton = nullptr;
        clickedButton = nullptr;
        (new SxNameDialogPassMessage (this, text))->post();
        return;
    }
    // Deleting the animator inside its own broadcast is not safe: the deletion goes by a message too.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SxNamingDialog> (this)]
                                     { delete safe.getComponent(); });
}
