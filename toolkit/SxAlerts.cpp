/*
 * Builds two kinds of modal alert that drop in from above the window, wait for one answer and
 * slide out again. Construction does all the showing: the alert attaches itself to the popup
 * host's parent, creates its children, starts the slide and goes modal. From then on timers as
 * long as the slide drive it: landing enables the buttons, and an answer starts the slide-out and
 * the timers that report or remove. The flags landed and answered make sure that a single click
 * counts. Answers go to the callback, and the object passed tells which answer it was. Alerts
 * delete themselves from a timer, so they must be created with new.
 */
#include "toolkit/SxAlerts.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"

namespace
{
// Ids of the timers within one alert. landTimer ends the slide-in, report and reportQuit fire when
// the slide-out is over, and removeAlert one slide length later. reportQuit belongs to the
// three-button alert alone.
enum AlertTimer
{
    landTimer = 1,
    report = 2,
    removeAlert = 3,
    reportQuit = 20
};

// Used both for the animation and for the timers that wait for its end. If the two differed, the
// alert would count as landed too early or too late.
constexpr int slideMs = 300;

// Adds the alert on top of the application component, centred above its top edge (or, with no
// host, leaves it parentless at the same place).
void attachToHost (juce::Component& alert)
{
    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
    if (parent == nullptr)
    {
        alert.setBounds (0, -201, 600, 200);
        return;
    }
    parent->addAndMakeVisible (alert);
    // A height of 200 at y = -201 puts the bottom edge at -1, just out of sight, where slideIn
    // starts.
    sxSetBoundsExpression (alert, "(parent.width / 2) - (width / 2), -201, left + 600, top + 200");
}

void addDialogPanel (juce::Component& alert)
{
    auto* panel = new SxDialogPanelComponent();
    alert.addAndMakeVisible (panel);
    sxSetBoundsExpression (*panel, "0, 0, left + parent.width, top + parent.height");
    panel->buildPanel();
}

void addIcon (juce::Component& alert, const char* bounds)
{
    auto* icon = new SxImageComponent ({});
    icon->setImage (sxUiImage ("icon_png"), juce::RectanglePlacement::stretchToFit);
    alert.addAndMakeVisible (icon);
    sxSetBoundsExpression (*icon, bounds);
}

juce::Label* addLabel (juce::Component& parent, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setComponentID (name);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setSize (190, 23);
    parent.addAndMakeVisible (label);
    return label;
}

// A 97 x 31 picture button with a centred caption that lets clicks through to the button.
juce::ImageButton* addDialogButton (juce::Component& alert, juce::Button::Listener* listener, const char* name,
                                    const char* normal, const char* down, const char* labelName,
                                    const juce::String& caption, const juce::String& bounds)
{
    auto* button = new SxImageButton (name); // deletes its caption with itself
    button->setComponentID (name);
    const auto normalImage = sxUiImage (normal);
    // The pictures are shown at half their pixel size, so replacing one changes the button's size
    // here.
    button->setSize (normalImage.getWidth() / 2, normalImage.getHeight() / 2);
    button->setImages (false, true, true, normalImage, 0.9f, juce::Colours::transparentBlack, normalImage, 1.0f,
                       juce::Colours::transparentBlack, sxUiImage (down), 1.0f, juce::Colours::transparentBlack, 0.0f);
    button->addListener (listener);
    alert.addAndMakeVisible (button);
    sxSetBoundsExpression (*button, bounds);

    auto* label = addLabel (*button, labelName, caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    // Uses the button's size, so it must follow the sizing above. The caption is 190 wide on a 97
    // wide button and relies on centred text; 0.45 puts it slightly above the middle.
    label->setCentreRelative (0.5f, 0.45f);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return button;
}

// From its place above the window down to 25 pixels above the top edge, overshooting a little.
void slideIn (juce::Component& alert, EaseComponentAnimator& animator)
{
    // The expression is emptied first so that layout and animator do not both set the position.
    // From y = -201 the target is -201 + 200 - 24 = -25, the same y that keepCentred sets after
    // landing.
    sxSetBoundsExpression (alert, {});
    const auto b = alert.getBounds();
    animator.animateComponent (&alert, b.withY (b.getY() + b.getHeight() - 24), 1.0f, slideMs, false, 0.5, 0.5,
                               backOut);
}

// Back up and out of the window, drawing back a little first.
void slideOut (juce::Component& alert, EaseComponentAnimator& animator)
{
    sxSetBoundsExpression (alert, {});
    // From y = -25 the target is -25 - 200 - 47 = -272, which leaves the bottom edge at -72,
    // further up than where the alert started.
    const auto b = alert.getBounds();
    animator.animateComponent (&alert, b.withY (b.getY() - b.getHeight() - 47), 1.0f, slideMs, false, 0.5, 0.5, backIn);
}

void showModal (juce::Component& alert)
{
    // Without a host the alert is shown but does not become modal.
    if (auto* host = SxServices::current().popups)
        host->showModalPopup (&alert, 1);
}

void hideModal (juce::Component& alert)
{
    // With no host, modal state is ended directly; the false argument also finds an alert that has
    // another modal component above it.
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (&alert);
    else if (alert.isCurrentlyModal (false))
        alert.exitModalState (0);
}

// Landed: stays centred 25 pixels above the top edge, also when the window is resized.
void keepCentred (juce::Component& alert)
{
    // An alert without a parent has no parent.width to be centred by and stays where the animator
    // left it.
    if (alert.getParentComponent() != nullptr)
        sxSetBoundsExpression (alert, "(parent.width / 2) - (width / 2), -25, left + 600, top + 200");
}
} // namespace

//==============================================================================
void SxAlertPaintComponent::layOutMessage (juce::GlyphArrangement& glyphs) const
{
    // Wraps to at most 8 lines; the minimum scale of 1.0 keeps glyphs from being squeezed to fit.
    glyphs.addFittedText (juce::Font (17.0f, juce::Font::plain), message, 0.0f, 0.0f, (float) getWidth(),
                          (float) getHeight(), juce::Justification::left, 8, 1.0f);
}

void SxAlertPaintComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.setColour (juce::Colour (250, 250, 250));
    g.setFont (juce::Font (17.0f, juce::Font::plain));
    juce::GlyphArrangement glyphs;
    layOutMessage (glyphs);
    glyphs.draw (g);
}

//==============================================================================
SxAlertComponent::SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                                    SxControlChangedCallback* cb)
    : SxComponent (juce::String())
    , callback (cb)
{
    setName (name);
    setComponentID (name);
    attachToHost (*this);

    addDialogPanel (*this);
    addIcon (*this, "20, 55, left + 120, top + 120");

    auto* titleLabel = addLabel (*this, "SxAlertLabel", title);
    titleLabel->setJustificationType (juce::Justification::centred);
    sxSetBoundsExpression (*titleLabel, "(parent.width / 2) - (190 / 2), 35, left + 190, top + 23");

    auto* text = new SxAlertPaintComponent();
    text->message = message;
    addAndMakeVisible (text);
    // In the 600 x 200 alert the message is 600 - 150 - 15 = 435 wide and ends at y = 145, just
    // above the button at 200 - 31 - 20 = 149.
    sxSetBoundsExpression (*text, "150, 55, left + parent.width - 150 - 15, top + 90");

    doneButton =
        addDialogButton (*this, this, "sxAlertDoneButton", "butn_blu-dialog-r", "butn_blu-dialog-r-down", "doneLabel",
                         "OK", "(parent.width / 2) - (97 / 2), parent.height - 31 - 20, left + 97, top + 31");

    slideIn (*this, animator);
    startTimer (landTimer, slideMs);
    showModal (*this);
}

SxAlertComponent::~SxAlertComponent()
{
    // The false argument leaves the alert where it is instead of moving it to the end of the
    // slide.
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxAlertComponent::buttonClicked (juce::Button*)
{
    // Clicks while sliding, and any after the answer, are ignored.
    if (animator.isAnimating (this) || ! landed || answered)
        return;
    answered = true;
    slideOut (*this, animator);
    // The alert stays modal during the slide-out. It reports after 300 ms and is deleted after 600
    // ms, so the callback still receives a live object.
    startTimer (report, slideMs);
    startTimer (removeAlert, 2 * slideMs);
}

void SxAlertComponent::timerCallback (int timerId)
{
    // These timers repeat until stopped, and each step must run once. It has to happen before the
    // switch, because removeAlert destroys the object.
    stopTimer (timerId);
    switch (timerId)
    {
    case landTimer:
        keepCentred (*this);
        landed = true;
        break;
    case report:
        // Modal state is over before the callback runs. The callback must not keep the pointer,
        // since removeAlert deletes the alert 300 ms later.
        hideModal (*this);
        if (callback != nullptr)
            callback->controlChanged (this);
        break;
    case removeAlert:
        deleteAllChildren();
        // No member may be touched after this; the destructor's own deleteAllChildren finds an
        // empty list.
        delete this;
        break;
    default:
        break;
    }
}

//==============================================================================
SxPluginAlertComponent::SxPluginAlertComponent (const juce::String& name, const juce::String& title,
                                                const juce::String& message, SxControlChangedCallback* cb)
    : SxComponent (juce::String())
    , callback (cb)
{
    setName (name);
    setComponentID (name);
    attachToHost (*this);

    addDialogPanel (*this);
    // The last two values are absolute right and bottom edges here, so the icon is 130 x 130, not
    // 170 x 170.
    addIcon (*this, "40, 40, 170, 170");

    auto* titleLabel = addLabel (*this, "SxAlertLabel", title);
    sxSetBoundsExpression (*titleLabel, "220, 35, left + 190, top + 23");
    titleLabel->setJustificationType (juce::Justification::left);

    auto* messageLabel = addLabel (*this, "SxAlertLabel", message);
    // The right edge is fixed at 600, the alert's full width, so the message is 380 wide and spans
    // y 55 to 125.
    sxSetBoundsExpression (*messageLabel, "220, 55, 600, top + 70");
    messageLabel->setJustificationType (juce::Justification::left);

    // The button row starts 10 pixels below the message.
    const juce::String top (messageLabel->getBottom() + 10);
    // The row's top is read once as a number, 125 + 10 = 135, and pasted into each expression, so
    // the message needs its bounds by then. At a width of 600 Cancel starts at x = 194, Quit at
    // 366 and Apply at 473.
    const juce::String size = ", left + 97, top + 31";
    applyButton =
        addDialogButton (*this, this, "pluginQuitAlertApplyButton", "butn_blu-dialog-r", "butn_blu-dialog-r-down",
                         "doneLabel", "Apply", "parent.width - 97 - 30, " + top + size);
    quitButton =
        addDialogButton (*this, this, "pluginQuitAlertQuitButton", "butn_blk-dialog-r", "butn_blu-dialog-r-down",
                         "quitLabel", "Quit", "parent.width - 194 - 40, " + top + size);
    cancelButton = addDialogButton (*this, this, "pluginQuitAlertCancelButton", "butn_blk-dialog-r",
                                    "butn_blu-dialog-r-down", "cancelLabel", "Cancel", "0 + 194, " + top + size);

    slideIn (*this, animator);
    startTimer (landTimer, slideMs);
    showModal (*this);
}

SxPluginAlertComponent::~SxPluginAlertComponent()
{
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxPluginAlertComponent::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this) || ! landed || answered)
        return;
    answered = true;
    slideOut (*this, animator);
    // Unlike in the one-button alert, modal state ends at once, while the alert is still sliding
    // out.
    hideModal (*this);
    if (button == applyButton)
    {
        // Apply is reported immediately, without waiting for the slide. The listener tells the
        // answers apart by the argument: this button, the quit button, or the alert itself for
        // Cancel.
        if (callback != nullptr)
            callback->controlChanged (applyButton);
    }
    else if (button == quitButton)
        startTimer (reportQuit, slideMs);
    else
    {
        // Cancel is the one answer that starts removeAlert, so only here does the alert go on to
        // delete itself.
        startTimer (report, slideMs);
        startTimer (removeAlert, 2 * slideMs);
    }
}

void SxPluginAlertComponent::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
    case landTimer:
        keepCentred (*this);
        landed = true;
        break;
    case report:
        if (callback != nullptr)
            callback->controlChanged (this);
        break;
    case removeAlert:
        deleteAllChildren();
        delete this;
        break;
    case reportQuit:
        // The quit button is still alive at this point, as its answer started no removal timer.
        if (callback != nullptr)
            callback->controlChanged (quitButton);
        break;
    default:
        break;
    }
}
