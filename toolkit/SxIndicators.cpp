/*
 * Builds small feedback parts of the interface: page dots, a count badge, a text dialog and a
 * fading message. The first two are passive and change only when their setters are called. The
 * dialog and the message start their show in the constructor, where they put themselves on a
 * parent, and they end in a delete of themselves, so they must be created with new and not kept by
 * pointer past that end. In the dialog the end of the closing slide drives this; in the message a
 * chain of one-shot timers does.
 */
#include "toolkit/SxIndicators.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

SxCircleTabsComponent::SxCircleTabsComponent (int count)
    : dotCount (count)
{
}

void SxCircleTabsComponent::buildDots()
{
    // Without a width nothing is built. After setDotCount on such a row the new count is kept but
    // no dots exist until buildDots is called again.
    if (getWidth() == 0)
        return;
    dots.clear();
    const auto normal = sxUiImage ("swipe_dot_normal");
    const auto active = sxUiImage ("swipe_dot_active");
    const int dw = active.getWidth() / 2, dh = active.getHeight() / 2;
    // Each dot takes its own width plus a gap of 5, the last one too. With an active picture 16
    // pixels wide, dw is 8, and five dots give W = 5 * 13 = 65, with dots at x = 0, 13, 26, 39 and
    // 52.
    const int H = normal.getHeight() / 2 + 3, W = dotCount * (dw + 5);
    auto* holder = new SxComponent ("circleTabHolderComponent");
    holder->setComponentID ("circleTabHolderComponent");
    addAndMakeVisible (holder);
    holder->setBounds (juce::String::formatted (
        "(parent.width / 2) - %d, (parent.height / 2) - %d, left + %d, top + %d", W / 2, H / 2, W, H));
    dotHolder = holder;
    int x = 0;
    for (int i = 0; i < dotCount; ++i)
    {
        auto* dot = new SxImageComponent (juce::String());
        dot->setImage (i == 0 ? active : normal, juce::RectanglePlacement::stretchToFit);
        dot->setBounds (x, 0, dw, dh);
        holder->addAndMakeVisible (dot);
        dots.push_back (dot);
        x += dw + 5;
    }
    // Matches the loop above, which gives the active picture to dot 0; -1 means that there is no
    // dot to highlight.
    activeDot = dotCount > 0 ? 0 : -1;
}

void SxCircleTabsComponent::setActiveDot (int index)
{
    if (index < 0 || index >= (int) dots.size())
        return;
    const auto normal = sxUiImage ("swipe_dot_normal");
    // All dots go back to the normal picture first, so that one dot at most is highlighted
    // whichever was active before.
    for (auto* d : dots)
        static_cast<juce::ImageComponent*> (d)->setImage (normal, juce::RectanglePlacement::stretchToFit);
    static_cast<juce::ImageComponent*> (dots[(size_t) index])
        ->setImage (sxUiImage ("swipe_dot_active"), juce::RectanglePlacement::stretchToFit);
    activeDot = index;
}

void SxCircleTabsComponent::setDotCount (int count)
{
    // The vector and dotHolder are plain pointers into the children deleted here. They are emptied
    // so that setActiveDot finds no dead dots if buildDots then returns early.
    dots.clear();
    dotCount = count;
    deleteAllChildren();
    dotHolder = nullptr;
    activeDot = -1;
    buildDots();
}

//==============================================================================
SxNotifyButton::SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxMainMenuButton (name, icon, tooltip)
{
    badge = new SxImageComponent (juce::String()); // deletes the count laid on it
    badge->setImage (sxUiImage ("Notify_Number_Circle"), juce::RectanglePlacement::stretchToFit);
    // Added without being made visible, so the badge stays hidden until setCount gets a number
    // above 0.
    addChildComponent (badge);
    sxSetBoundsExpression (*badge, "parent.width - 16, parent.height - 16, left + 16, top + 16");
    badge->setInterceptsMouseClicks (false, false);

    badgeLabel = new juce::Label ("numberLabel", "0");
    badgeLabel->setFont (juce::Font (13.0f));
    badgeLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    badge->addChildComponent (badgeLabel);
    sxSetBoundsExpression (*badgeLabel, "0,0,left+parent.width, top+parent.height");
    badgeLabel->setMinimumHorizontalScale (0.65f);
    badgeLabel->setInterceptsMouseClicks (false, false);
    badgeLabel->setJustificationType (juce::Justification::centred);
    badgeLabel->setBorderSize ({});
}

void SxNotifyButton::setCount (int n)
{
    // Clamped to one digit: 12 shows as 9, and -3 becomes 0, which hides the badge.
    count = juce::jlimit (0, 9, n);
    badgeLabel->setText (juce::String (count), juce::dontSendNotification);
    badge->setVisible (count != 0);
    badgeLabel->setVisible (count != 0);
    repaint();
}

//==============================================================================
SxTextEditSimpleDialog::SxTextEditSimpleDialog (const juce::String& name, SxTextEditOwner* textOwner,
                                                const juce::String& initialText, const juce::Font& font, bool multiLine)
    : owner (textOwner)
{
    setName (name);
    auto* host = SxServices::current().popups;
    if (host != nullptr && host->getPopupParent() != nullptr)
        host->getPopupParent()->addAndMakeVisible (this);
    // With a height of 200 the top at -201 puts the bottom edge at -1, just out of sight above the
    // parent.
    setBounds ("(parent.width / 2) - (width / 2), -201, left+400, top+200");
    // The expression refers to a parent. Without one, plain numbers give the dialog its size,
    // which the layout of the caption and buttons below depends on.
    if (getParentComponent() == nullptr)
        setBounds (0, -201, 400, 200);
    setTitle ({});
    buildPanel();

    auto* caption = new juce::Label ("savePresetLabel", "Edit Text");
    caption->setFont (juce::Font (12.0f));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setSize (190, 23);
    caption->setCentrePosition (juce::roundToInt (getWidth() * 0.5), juce::roundToInt (getHeight() * 0.212));
    caption->setJustificationType (juce::Justification::centred);
    caption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    editor = new juce::TextEditor ("SxQuonTextItemTextEditor");
    addAndMakeVisible (editor);
    sxSetBoundsExpression (*editor, "parent.width / 2 - (370 / 2), 50, left+370, top+86");
    editor->setTextToShowWhenEmpty ("Bubble Text....", juce::Colour (105, 105, 105));
    // Dark text on the editor's light field (the scroller look leaves the text colour alone).
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (30, 30, 30));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    editor->setMultiLine (multiLine, true);
    editor->setReturnKeyStartsNewLine (true);
    editor->setText (initialText, false);
    editor->setTooltip ("Type text here.");
    // Has to follow setText, because it restyles the text already in the editor.
    editor->applyFontToAllText (font);
    editor->setCaretPosition (editor->getTotalNumChars());
    editorLook = std::make_unique<SxScrollerLookAndFeel>();
    editor->setLookAndFeel (editorLook.get());
    editor->setScrollBarThickness (10);

    // The editor ends at 50 + 86 = 136, so the buttons sit at y = 148. Cancel spans 124 to 195 and
    // Ok starts at 205, which leaves 10 pixels between them around the middle.
    const int buttonsY = editor->getBottom() + 12;
    okButton = new SxRoundRectangleButton ("SxTextEditSimpleDialogDoneButton", "Ok", {}, 3, (int) 0xd4c34fffu,
                                           (int) 0xd4c34fffu, (int) 0xd4c451ffu, (int) 0xc0b03dffu);
    okButton->addListener (this);
    addAndMakeVisible (okButton);
    okButton->setBounds (getWidth() / 2 + 5, buttonsY, 71, 22);

    cancelButton =
        new SxRoundRectangleButton ("cancelSxTextEditSimpleDialogDoneButton", "Cancel", {}, 3, (int) 0x4b4b4bffu,
                                    (int) 0x4b4b4bffu, (int) 0xd4c34fffu, (int) 0x3b3b3bffu);
    cancelButton->addListener (this);
    addAndMakeVisible (cancelButton);
    cancelButton->setBounds (getWidth() / 2 - 76, buttonsY, 71, 22);

    // Drops the starting expression so that it no longer ties the dialog to its hidden position
    // while the animator moves it.
    sxSetBoundsExpression (*this, {});
    // The slide ends at y = -201 + 200 - 24 = -25, so the top 25 pixels stay above the parent's
    // edge.
    animator.animateComponent (this, { getX(), getY() + getHeight() - 24, getWidth(), getHeight() }, 1.0f, 450, false,
                               0.0, 0.0, 10);
    if (host != nullptr)
        host->showModalPopup (this, 1);
    // A component can take the keyboard focus only while it is showing, which is not so without a
    // visible parent.
    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

SxTextEditSimpleDialog::~SxTextEditSimpleDialog()
{
    // Unregistered before the animations are cancelled, so that no change message can reach
    // changeListenerCallback, which would delete the dialog a second time.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    // editorLook is destroyed as a member right after this body, while the editor may still exist;
    // the editor must not keep pointing to it.
    if (editor != nullptr)
        editor->setLookAndFeel (nullptr);
}

void SxTextEditSimpleDialog::buttonClicked (juce::Button* b)
{
    if (closing || animator.isAnimating (this))
        return;
    // Never reset: once closing has begun, later clicks and keys have no effect.
    closing = true;
    sxSetBoundsExpression (*this, {});
    // From the resting place at -25 this leads to -25 - 200 - 47 = -272, fully out of view.
    animator.animateComponent (this, { getX(), getY() - getHeight() - 47, getWidth(), getHeight() }, 1.0f, 400, false,
                               0.5, 0.5, 9);
    // Registered only for the closing slide, because the callback deletes the dialog and the
    // opening slide must not lead there.
    animator.addChangeListener (this);
    if (owner != nullptr && b == okButton)
    {
        juce::Component::unfocusAllComponents();
        // The owner gets the text at once, while the dialog is still sliding out. The dialog
        // pointer it receives is valid only until that slide ends.
        owner->textEditDone (editor->getText(), this);
    }
    else if (b == cancelButton)
    {
        juce::Component::unfocusAllComponents();
    }
}

void SxTextEditSimpleDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    animator.removeChangeListener (this);
    // The modal state is ended while the dialog still exists, and nothing may touch a member after
    // the delete.
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
    delete this;
}

// Both keys go through buttonClicked and so obey the same guard as clicks. While the editor has
// the focus it takes Return itself, so the Ok branch serves when the focus is elsewhere.
bool SxTextEditSimpleDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        buttonClicked (cancelButton);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        buttonClicked (okButton);
        return true;
    }
    return false;
}

//==============================================================================
SxAlertFadeMessage::SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* messageOwner,
                                        int fade, juce::Component* parent)
    : fadeMs (fade)
    , owner (messageOwner)
{
    setName (name);
    if (parent == nullptr)
        if (auto* host = SxServices::current().popups)
            parent = host->getPopupParent();
    if (parent != nullptr)
        parent->addAndMakeVisible (this);
    setBounds ("0, 0, left + parent.width, top + parent.height");
    // Starts fully transparent, so nothing shows before timer 1 begins the fade-in.
    setAlpha (0.0f);

    const auto picture = sxUiImage ("activity-window2");
    auto* back = new SxImageComponent (juce::String());
    back->setImage (picture, juce::RectanglePlacement::stretchToFit);
    back->setSize (picture.getWidth() / 2, picture.getHeight() / 2);
    back->setCentrePosition (juce::roundToInt (getWidth() * 0.5), juce::roundToInt (getHeight() * 0.45));
    addAndMakeVisible (back);

    auto* label = new juce::Label ("SxAlertFadeMessageLabel", message);
    label->setFont (juce::Font (26.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setSize (190, 40);
    label->setCentrePosition (back->getWidth() / 2, back->getHeight() / 2);
    label->setJustificationType (juce::Justification::centred);
    back->addAndMakeVisible (label);

    startTimer (1, 1);
}

SxAlertFadeMessage::~SxAlertFadeMessage()
{
    animator.cancelAllAnimations (false);
}

// Each timer is stopped on its first tick and starts the next stage. With fadeMs = 300 the
// fade-out begins 1800 ms after the fade-in, and the message is deleted 300 ms later.
void SxAlertFadeMessage::timerCallback (int timerId)
{
    stopTimer (timerId);
    if (timerId == 1)
    {
        animator.fadeIn (this, fadeMs);
        startTimer (2, fadeMs + 1500);
    }
    else if (timerId == 2)
    {
        animator.fadeOut (this, fadeMs);
        startTimer (3, fadeMs);
    }
    else if (timerId == 3)
    {
        delete this;
    }
}

void SxAlertFadeMessage::mouseDown (const juce::MouseEvent&)
{
    // The click may come at any stage, so all three timers are stopped before the object goes.
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    delete this;
}
