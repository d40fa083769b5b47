#include "app/SxEmailSignupDialog.h"
#include "app/EmailSignup.h"
#include "imagecore/SxPixelOps.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPopupHost.h"

namespace
{
constexpr int slideInMs = 450, slideOutMs = 400;

int packed (int r, int g, int b)
{
    return (int) sxpixel::makeWord (255, r, g, b);
}
} // namespace

SxEmailDialogPassMessage::SxEmailDialogPassMessage (SxEmailSignupDialog* d, const juce::String& t)
    : dialog (d)
    , text (t)
{
}

void SxEmailDialogPassMessage::messageCallback()
{
    if (dialog == nullptr)
        return;
    if (auto* host = SxPopupHost::getInstance())
        if (auto* view = host->getImageView(); view != nullptr && view->isShowing())
            view->grabKeyboardFocus();
    submitNewsletterSignup (text);
    delete dialog.getComponent();
}

//==============================================================================
SxEmailSignupDialog::SxEmailSignupDialog (GenericAppComponent* ownerComponent)
    : owner (ownerComponent)
{
    setName ("EmailSignup");
    setComponentID ("EmailSignup");

    auto* host = SxPopupHost::getInstance();
    if (auto* parent = host != nullptr ? host->getPopupParent() : nullptr)
    {
        parent->addAndMakeVisible (this);
        toFront (false);
        sxSetBoundsExpression (*this, "(parent.width / 2) - (width / 2), -201, left+300, top+200");
    }
    else
        setBounds (0, -201, 300, 200);

    setTitle ({});
    buildPanel();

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

    nameBox = new juce::TextEditor ("presetNameBox");
    nameBox->setComponentID ("presetNameBox");
    addAndMakeVisible (nameBox);
    sxSetBoundsExpression (*nameBox, "parent.width / 2 - (width / 2), 100, left+150, top+25");
    // Escape and Return go on to this dialog's keyPressed.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (254, addressCharacters);
    if (nameBox->isShowing())
        nameBox->grabKeyboardFocus();

    auto* done = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, packed (79, 195, 212),
                                             packed (79, 195, 212), packed (81, 196, 212), packed (61, 176, 192));
    done->addListener (this);
    done->setBounds (getWidth() / 2 + 5, nameBox->getBottom() + 12, 71, 22);
    addAndMakeVisible (done);
    doneButton = done;

    auto* cancel = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, packed (75, 75, 75),
                                               packed (75, 75, 75), packed (79, 195, 212), packed (59, 59, 59));
    cancel->addListener (this);
    cancel->setBounds (getWidth() / 2 - 76, nameBox->getBottom() + 12, 71, 22);
    addAndMakeVisible (cancel);
    cancelButton = cancel;

    sxSetBoundsExpression (*this, {});
    const auto b = getBounds();
    animator.animateComponent (this, b.withY (b.getY() + b.getHeight() - 24), 1.0f, slideInMs, false, 0.0, 0.0,
                               backOut);

    if (host != nullptr)
        host->showModalPopup (this, 1);
}

SxEmailSignupDialog::~SxEmailSignupDialog()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

bool SxEmailSignupDialog::keyPressed (const juce::KeyPress& key)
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

void SxEmailSignupDialog::buttonClicked (juce::Button* button)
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

void SxEmailSignupDialog::changeListenerCallback (juce::ChangeBroadcaster*)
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
        doneButton = cancelButton = clickedButton = nullptr;
        (new SxEmailDialogPassMessage (this, text))->post();
        return;
    }
    // Deleting the animator inside its own broadcast is not safe: the deletion goes by a message too.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SxEmailSignupDialog> (this)]
                                     { delete safe.getComponent(); });
}
