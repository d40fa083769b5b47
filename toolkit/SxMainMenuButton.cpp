/*
 * Draws a top-bar button as a background picture with a separate icon component on top, and turns
 * mouse events into control reports. Each mouse handler lets SxImageButton process the event
 * first, so the button state is up to date when the receiver reads it. The pressed flag links
 * mouseDown to mouseExit, so a pointer that merely crosses an unpressed button reports nothing.
 */
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"

SxMainMenuButton::SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxImageButton (juce::String())
{
    setName (name);
    setComponentID (name);
    const auto background = sxUiImage ("butn_tool");
    // Half the picture's size in each direction: a 102 x 60 picture gives a 51 x 30 button.
    setSize (background.getWidth() / 2, background.getHeight() / 2);
    setBackground (0.0f);
    setTooltip (tooltip);

    iconComponent = new SxImageComponent ({});
    iconComponent->setImage (icon);
    iconComponent->setSize (icon.getWidth() / 2, icon.getHeight() / 2);
    iconComponent->setCentrePosition (getWidth() / 2, getHeight() / 2);
    // Without this the icon would take the mouse events over the centre and the button would miss
    // them.
    iconComponent->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (iconComponent);
}

SxMainMenuButton::~SxMainMenuButton()
{
    deleteAllChildren();
}

void SxMainMenuButton::setBackground (float restOpacity)
{
    const auto background = sxUiImage ("butn_tool");
    // The first argument keeps the halved size set by the constructor; the last makes the
    // transparent parts clickable too.
    setImages (false, true, true, background, restOpacity, juce::Colours::transparentBlack, background, 1.0f,
               juce::Colours::transparentBlack, sxUiImage ("butn_tool-down"), 1.0f, juce::Colours::transparentBlack,
               0.0f);
}

void SxMainMenuButton::setHighlighted (bool highlighted)
{
    setBackground (highlighted ? 1.0f : 0.0f);
}

void SxMainMenuButton::enablementChanged()
{
    SxImageButton::enablementChanged();
    if (iconComponent != nullptr)
        iconComponent->setAlpha (isEnabled() ? 1.0f : disabledIconAlpha);
}

bool SxMainMenuButton::reports() const
{
    return holdMode && isEnabled(); // isEnabled is false when a parent is disabled too
}

void SxMainMenuButton::report()
{
    // Looked up on each report, so a missing host or receiver just means that nobody is told.
    auto* host = SxServices::current().popups;
    if (auto* receiver = host != nullptr ? host->getAppControlReceiver() : nullptr)
        receiver->controlChanged (this);
}

void SxMainMenuButton::mouseDown (const juce::MouseEvent& e)
{
    SxImageButton::mouseDown (e);
    if (! reports())
        return;
    pressed = true;
    report();
}

void SxMainMenuButton::mouseUp (const juce::MouseEvent& e)
{
    SxImageButton::mouseUp (e);
    if (reports())
        report();
}

void SxMainMenuButton::mouseExit (const juce::MouseEvent& e)
{
    SxImageButton::mouseExit (e);
    if (! reports() || ! pressed)
        return;
    // Cleared so that further exits stay silent until the next press; mouseUp leaves the flag set.
    pressed = false;
    report();
}
