/*
 * Runs a one-line prompt that drops into view, waits for an answer, slides back up and removes
 * itself. Clicks and the Return and Escape keys meet in buttonClicked, which stores the choice in
 * clickedButton and starts the way out; the animator's broadcast then leads to
 * changeListenerCallback, which acts on that choice. After Ok the text leaves through
 * postEnteredText and the pass message deletes the dialog; after Cancel a queued call does so.
 * addOkAndCancel reads nameBox, so addTextField has to come first.
 */
#include "toolkit/SxSlideInDialog.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"

namespace
{
constexpr int slideInMs = 450, slideOutMs = 400;

int opaqueWord (int r, int g, int b)
{
    return (int) sxpixel::makeWord (255, r, g, b);
}
} // namespace

SxSlideInDialogPassMessage::SxSlideInDialogPassMessage (SxSlideInDialog* d, const juce::String& t)
    : dialog (d)
    , text (t)
{
}

void SxSlideInDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();
    if (d == nullptr)
        return;
    // The focus moves before deliver runs, so a deliver that puts it elsewhere has the last word.
    if (auto* host = SxServices::current().popups)
        if (auto* view = host->getImageView(); view != nullptr && view->isShowing())
            view->grabKeyboardFocus();
    deliver (*d);
    delete dialog.getComponent(); // the owner may have torn the window down meanwhile
}

//==============================================================================
SxSlideInDialog::SxSlideInDialog (const juce::String& name, int width, int height)
{
    setName (name);
    setComponentID (name);

    auto* host = SxServices::current().popups;
    if (auto* parent = host != nullptr ? host->getPopupParent() : nullptr)
    {
        parent->addAndMakeVisible (this);
        // A 300 x 200 dialog in a parent 1000 wide gets left 350 and top -201, which puts its
        // bottom edge at -1, just out of sight.
        sxSetBoundsExpression (*this, "(parent.width / 2) - (width / 2), " + juce::String (-height - 1) + ", left+" +
                                          juce::String (width) + ", top+" + juce::String (height));
    }
    else
        setBounds (0, -height - 1, width, height);

    setTitle ({});
    buildPanel();
}

SxSlideInDialog::~SxSlideInDialog()
{
    // Unregistering comes first, so no animator broadcast can reach an object that is being
    // destroyed.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

juce::TextEditor& SxSlideInDialog::addTextField (int y)
{
    nameBox = new juce::TextEditor ("presetNameBox");
    nameBox->setComponentID ("presetNameBox");
    addAndMakeVisible (nameBox);
    sxSetBoundsExpression (*nameBox, "parent.width / 2 - (width / 2), " + juce::String (y) + ", left+150, top+25");
    // Escape and Return go on to this dialog's keyPressed.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    if (nameBox->isShowing())
        nameBox->grabKeyboardFocus();
    return *nameBox;
}

void SxSlideInDialog::addOkAndCancel()
{
    // A field at y 60 is 25 high and ends at 85, which puts the buttons at 97.
    const int y = nameBox->getBottom() + 12;
    doneButton =
        new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, opaqueWord (79, 195, 212),
                                    opaqueWord (79, 195, 212), opaqueWord (81, 196, 212), opaqueWord (61, 176, 192));
    doneButton->addListener (this);
    addAndMakeVisible (doneButton);
    doneButton->setBounds (getWidth() / 2 + 5, y, 71, 22);

    cancelButton =
        new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, opaqueWord (75, 75, 75),
                                    opaqueWord (75, 75, 75), opaqueWord (79, 195, 212), opaqueWord (59, 59, 59));
    cancelButton->addListener (this);
    addAndMakeVisible (cancelButton);
    // -76 + 71 = -5: Cancel ends 5 pixels left of the middle and Ok begins 5 pixels right of it.
    cancelButton->setBounds (getWidth() / 2 - 76, y, 71, 22);
}

void SxSlideInDialog::slideIn()
{
    sxSetBoundsExpression (*this, {});
    const auto b = getBounds();
    // With a height of 200 the top goes from -201 to -201 + 200 - 24 = -25, so 175 rows show and
    // 25 stay above the edge.
    animator.animateComponent (this, b.withY (b.getY() + b.getHeight() - 24), 1.0f, slideInMs, false, 0.0, 0.0,
                               backOut);

    if (auto* host = SxServices::current().popups)
        host->showModalPopup (this, 1);
}

bool SxSlideInDialog::keyPressed (const juce::KeyPress& key)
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

void SxSlideInDialog::buttonClicked (juce::Button* button)
{
    // Ignored while sliding in or out, and once a button has closed the dialog.
    if (animator.isAnimating (this) || clickedButton != nullptr || button == nullptr)
        return;

    sxSetBoundsExpression (*this, {});
    const auto b = getBounds();
    // From a top of -25 and a height of 200 the goal is -272; the bottom edge then lies at -72,
    // clear of the parent.
    animator.animateComponent (this, b.withY (b.getY() - b.getHeight() - 47), 1.0f, slideOutMs, false, 0.5, 0.5,
                               backIn);
    juce::Component::unfocusAllComponents();
    // changeListenerCallback ignores broadcasts while this is null, so it is set before the
    // listener is added.
    clickedButton = button;
    animator.addChangeListener (this);

    // Modality ends as the slide-out starts, not when it is over.
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
}

void SxSlideInDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also broadcasts for other reasons; act once, when the slide-out is over.
    if (clickedButton == nullptr || finished || animator.isAnimating (this))
        return;
    finished = true;

    if (clickedButton == doneButton)
    {
        // The text is copied out first because the field is deleted with the other children.
        const auto text = nameBox->getText();
        deleteAllChildren();
        nameBox = nullptr;
        // Until the pass message arrives the dialog still exists; a Return or Escape then hands
        // buttonClicked a null button, which it ignores.
        doneButton = cancelButton = nullptr;
        clickedButton = nullptr;
        postEnteredText (text);
        return;
    }
    // Deleting the animator inside its own broadcast is not safe: the deletion goes by a message too.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SxSlideInDialog> (this)]
                                     { delete safe.getComponent(); });
}
