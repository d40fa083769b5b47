// The main component's reaction to its own controls: the control-changed handler, the slides of
// the side panel, the preset bar and the preferences dialog, enabling and disabling the controls
// around pop-ups, the tool tips and the hold-to-compare original.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/VacatedAreas.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxToolTabController.h"

namespace
{
// Resting places as bounds expressions, in the order left, top, right, bottom. In a parent 1000
// wide the shown panel spans 744 to 1000 and the hidden one 1000 to 1256, just past the right
// edge. Both end at the preset bar's top, so the panel's height follows the bar.
const char* const sidePanelShown = "parent.width - 256, topBar.height, left + 256, presetControlComponent.top";
const char* const sidePanelHidden = "parent.width, topBar.height, left + 256, presetControlComponent.top";
// In the same 1000-wide parent this arrow spans 711 to 752, overlapping the shown panel's left
// edge at 744 by 8 pixels. The other arrow starts at 965, by the parent's right edge.
const char* const hideArrowPlace = "parent.width - 256 - 33, 33, left + 41, top + 30";
const char* const showArrowPlace = "parent.width - 35, 33, left + 41, top + 30";

// Depth-first search: a child is tested before its own descendants, and its whole subtree before
// the next sibling. The parent itself is not tested, and nullptr means that nothing matched.
template <typename Type>
Type* findOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            return match;
        if (auto* found = findOfType<Type> (*child))
            return found;
    }
    return nullptr;
}

// Takes the result of a lookup directly, so a control that does not exist in the current layout is
// simply skipped.
void setEnabledIfThere (juce::Component* component, bool enabled)
{
    if (component != nullptr)
        sxSetEnabled (*component, enabled);
}
} // namespace

SxToolTabController* GenericAppComponent::getToolStrip()
{
    return findOfType<SxToolTabController> (*this);
}

juce::Component* GenericAppComponent::getSidePanel()
{
    // The stored pointer wins when it is set; the search by ID covers direct children only.
    return effectControlPanel != nullptr ? effectControlPanel : findChildWithID ("effectControlComponent");
}

juce::Component* GenericAppComponent::getPresetBarComponent()
{
    return findChildWithID ("presetControlComponent");
}

juce::Button* GenericAppComponent::namedButton (const juce::String& name)
{
    if (auto* real = dynamic_cast<juce::Button*> (findControl (name)))
        return real;
    for (auto* b : proxyButtons)
        if (b->getName() == name)
            return b;
    auto* b = proxyButtons.add (new juce::TextButton());
    b->setName (name);
    return b;
}

// Calls the bar's listener method directly and synchronously, without a click on the button
// itself. Nothing happens when the bar is missing, is not a button listener, or the button is
// null.
void GenericAppComponent::invokePresetBarButton (juce::Button* button)
{
    if (auto* handler = dynamic_cast<juce::Button::Listener*> (getPresetBarComponent());
        handler != nullptr && button != nullptr)
        handler->buttonClicked (button);
}

//==============================================================================
void GenericAppComponent::controlChanged (juce::Component* sender)
{
    if (sender == nullptr)
        return;
    // This is a copy of the name, so the host-mode checks at the end do not touch the sender after
    // a handler has run.
    const auto name = sender->getName();

    // The crop flow comes first; it recognises its own senders.
    if (handleCropControl (sender))
        return;

    if (name == "randomizeEffectButton")
        invokePresetBarButton (dynamic_cast<juce::Button*> (sender));
    else if (name == "getPhotoButton")
        showOpenImageDialog();
    else if (name == "arrowRightButton")
        slideSidePanelOut();
    else if (name == "leftArrowButton")
        slideSidePanelIn();
    else if (name == "savePreferenceDoneButton")
        slidePreferencesOut();
    else if (name == "savePhotoButton")
        saveImage();
    else if (name == "renderingModeCheckbox")
        renderingModeChanged();
    else if (name == "renderButton")
        renderFinished();
    else if (name == "originalButton")
    {
        if (sourceImage != nullptr && sourceImage->width > 0 && sourceImage->height > 0)
        {
            // The button's state picks the picture: held down shows the original, released goes
            // back to the result. A sender that is not a button counts as released.
            auto* button = dynamic_cast<juce::Button*> (sender);
            showOriginal (button != nullptr && button->isDown());
        }
    }
    else if (name == "randomizeButton")
        randomize();
    else if (name == "undoButton")
        undoLastChange();
    else if (name == "redoButton")
        redoLastChange();
    else if (name == "infoButton")
    {
        if (hasProductTips())
            showProductTips();
        else
            openProductInfoPage();
    }
    else if (name == "productsButton")
        openProductsPage();

    if (isHostMode (1))
    {
        if (name == "pluginQuitAlertApplyButton")
            saveImage();
        else if (name == "pluginQuitAlertQuitButton")
            juce::JUCEApplicationBase::quit();
    }
}

// Flips the stored flag and makes the render button match. From false it stores true and shows the
// button; from true it stores false, hides the button and takes the same path as a press of it, so
// that changes held back in manual mode are caught up. Without settings the old mode counts as
// automatic.
void GenericAppComponent::renderingModeChanged()
{
    auto* props = getUserSettings();
    const bool wasManual = props != nullptr && props->getBoolValue ("manualRedraw", false);
    if (props != nullptr)
        props->setValue ("manualRedraw", ! wasManual);
    if (auto* renderButton = findControl ("renderButton"))
        renderButton->setVisible (! wasManual);
    if (wasManual)
        renderFinished();
}

//==============================================================================
void GenericAppComponent::slideSidePanelOut()
{
    auto* panel = getSidePanel();
    // A second slide must not start during the first: the target is measured from the current
    // bounds, so from halfway it would land a full width away from the wrong place.
    if (panel == nullptr || linkedAnimator.isAnimating (panel))
        return;
    // The resting expression is taken off for the length of the slide, and finishSidePanelSlide
    // sets the new one. With a 1000-wide parent the panel moves from 744 to 1000, exactly where
    // sidePanelHidden then puts it.
    sxSetBoundsExpression (*panel, {});
    linkedAnimator.animateLinkedComponent (panel, panel->getBounds().translated (panel->getWidth(), 0), 1.0f, 150,
                                           false, 0.5, 0.5, 0, getPresetBarComponent());
    if (auto* arrow = findControl ("arrowRightButton"))
    {
        animator.fadeOut (arrow, 150);
        sxSetBoundsExpression (*arrow, hideArrowPlace);
        sxSetEnabled (*arrow, false);
    }
    // Same length as the animation, so the final place is set as the slide ends.
    startTimer (AppTimer::closeEffectPanel, 150);
    if (auto* props = getUserSettings())
    {
        props->setValue ("effectControlComponentOpened", juce::String());
        // Written out at once, so the panel's state does not depend on a later save.
        props->saveIfNeeded();
    }
}

void GenericAppComponent::slideSidePanelIn()
{
    auto* panel = getSidePanel();
    if (panel == nullptr || linkedAnimator.isAnimating (panel))
        return;
    sxSetBoundsExpression (*panel, {});
    linkedAnimator.animateLinkedComponent (panel, panel->getBounds().translated (-panel->getWidth(), 0), 1.0f, 150,
                                           false, 0.5, 0.5, 1, getPresetBarComponent());
    auto* arrow = findControl ("arrowRightButton");
    if (arrow != nullptr)
        animator.fadeIn (arrow, 150);
    if (auto* props = getUserSettings())
    {
        props->setValue ("effectControlComponentOpened", true);
        props->saveIfNeeded();
    }
    if (arrow != nullptr)
    {
        sxSetBoundsExpression (*arrow, hideArrowPlace);
        sxSetEnabled (*arrow, true);
    }
    startTimer (AppTimer::openEffectPanel, 150);
    // The arrow that brings the panel in is made invisible and disabled at once;
    // finishSidePanelSlide fades it back in after the next slide out.
    if (auto* left = findControl ("leftArrowButton"))
    {
        left->setAlpha (0.0f);
        sxSetEnabled (*left, false);
        sxSetBoundsExpression (*left, showArrowPlace);
    }
}

// Second half of both slides, chosen by timer ID. It ties the panel to an expression again, so
// that it follows later changes of the window size, and makes the arrow for the opposite move
// ready.
void GenericAppComponent::finishSidePanelSlide (int timerId)
{
    auto* panel = getSidePanel();
    if (timerId == AppTimer::closeEffectPanel)
    {
        if (panel != nullptr)
            sxSetBoundsExpression (*panel, sidePanelHidden);
        auto* left = effectPanelButton != nullptr ? effectPanelButton : findControl ("leftArrowButton");
        if (left != nullptr)
        {
            sxSetBoundsExpression (*left, showArrowPlace);
            sxSetEnabled (*left, true);
            animator.fadeIn (left, 300);
        }
    }
    else if (timerId == AppTimer::openEffectPanel)
    {
        if (panel != nullptr)
            sxSetBoundsExpression (*panel, sidePanelShown);
        if (auto* arrow = findControl ("arrowRightButton"))
            arrow->setAlpha (1.0f);
    }
}

// A missing component counts as out of view. Touching the edge is enough: in a 1000-wide window a
// panel at x = 1000 is out, one at 744 is not.
bool GenericAppComponent::isOutOfView (juce::Component* component, bool belowBottom)
{
    if (component == nullptr)
        return true;
    return belowBottom ? component->getY() >= getHeight() : component->getX() >= getWidth();
}

// Both are brought in only when both are out; otherwise whichever is in view is sent away. With
// the bar in view and the panel out, the first call hides the bar and the next brings back both.
void GenericAppComponent::hideOrShowPanels()
{
    auto* bar = getPresetBarComponent();
    auto* panel = getSidePanel();
    if (bar == nullptr && panel == nullptr)
        return;
    const bool barOut = isOutOfView (bar, true);
    const bool panelOut = isOutOfView (panel, false);
    if (barOut && panelOut)
    {
        invokePresetBarButton (namedButton ("upArrowButton"));
        if (panel != nullptr)
            buttonClicked (namedButton ("leftArrowButton"));
        return;
    }
    if (bar != nullptr && ! barOut)
        invokePresetBarButton (namedButton ("presetArrowDownButton"));
    if (panel != nullptr && ! panelOut)
        buttonClicked (namedButton ("arrowRightButton"));
}

//==============================================================================
void GenericAppComponent::enableControls()
{
    // Callers may ask at any time: without a working image, or in exclusive mode, the controls
    // keep their present state.
    if (workingImage == nullptr || exclusiveMode)
        return;
    controlsEnabled = true;
    setFrameControlsEnabled (true);
}

void GenericAppComponent::disableControls()
{
    controlsEnabled = false;
    setFrameControlsEnabled (false);
}

void GenericAppComponent::setFrameControlsEnabled (bool enabled)
{
    // "getPhotoButton" stays usable while the others are off: it is the way to a first photo.
    if (enabled)
        setEnabledIfThere (findControl ("getPhotoButton"), true);
    for (const char* name : { "savePhotoButton", "zoomInButton", "undoButton", "cropButton", "zoomOutButton",
                              "redoButton", "originalButton", "randomizeButton", "randomizeEffectButton" })
        setEnabledIfThere (findControl (name), enabled);
    setEnabledIfThere (getPresetBarComponent(), enabled);
    setEnabledIfThere (findOfType<SxToolTabController> (*this), enabled);
    // Menu items are looked up again, so their enabled state can follow the controls.
    menuItemsChanged();
}

void GenericAppComponent::restoreControls()
{
    // The fresh project's first preview may be rendering: its end gives the controls back, and
    // until then they stay away from the layer stack.
    const bool renderInFlight = isPreviewRenderRunning();
    if (! renderInFlight)
        enableControls();
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    if (! renderInFlight)
        setEnabledIfThere (getPresetBarComponent(), true);
    if (documentView != nullptr)
        documentView->repaint();
}

void GenericAppComponent::showModalPopup (juce::Component* popup, int mode)
{
    alertBeepEnabled = (juce::uint8) mode;
    // The pop-up does not take the keyboard here and is not deleted when dismissed, so it stays
    // with the caller; the crop flow deletes its call-out itself.
    if (popup != nullptr)
        popup->enterModalState (false, nullptr, false);
    disableControls();
}

void GenericAppComponent::hideModalPopup (juce::Component* popup)
{
    if (popup != nullptr)
        popup->exitModalState (1);
    // With another modal component still up the controls stay off; for an alert, afterModalClosed
    // turns them on later.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        alertBeepEnabled = 0;
        return;
    }
    alertBeepEnabled = 1;
    enableControls();
    giveKeyboardBack();
}

void GenericAppComponent::giveKeyboardBack()
{
    if (closing || ! isShowing())
        return;
    auto* top = getTopLevelComponent();
    // Null when this component is itself the top level; the window repaint and focus steps are
    // then skipped.
    auto* peer = top != nullptr && top != this ? top->getPeer() : nullptr;
    // A dialog or menu that was a window of its own may just have gone: the window paints again
    // at once, rather than waiting for the display server's word that it was uncovered (which,
    // right after a file dialog, has been seen to come too late or not at all, leaving the
    // dialog's picture on screen behind the next question).
    if (peer != nullptr)
        top->repaint();
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return;
    // The window takes the keyboard back from the dialog that closed (nothing else hands it
    // back without a window manager); the window stays where it is in the stacking order.
    if (peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus already inside this component, such as in a text field, is left where it is.
    if (focused != nullptr && focused->isShowing() && isParentOf (focused))
        return;
    if (documentView != nullptr && documentView->isShowing() && documentView->getWantsKeyboardFocus())
        documentView->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void GenericAppComponent::showAlert (juce::MessageBoxIconType icon, const juce::String& title,
                                     const juce::String& message)
{
    // The alert is asynchronous and this method returns at once, so the component may be deleted
    // before the user answers; the safe pointer then reads as null.
    juce::Component::SafePointer<GenericAppComponent> self (this);
    juce::AlertWindow::showMessageBoxAsync (icon, title, message, {}, this,
                                            juce::ModalCallbackFunction::create (
                                                [self] (int)
                                                {
                                                    if (self != nullptr)
                                                        self->afterModalClosed();
                                                }));
}

void GenericAppComponent::afterModalClosed()
{
    // Does nothing until the last modal component has gone, so with two alerts up only the second
    // to close gets further. The controls then stay off while any render or full-resolution job
    // runs.
    if (closing || juce::Component::getNumCurrentlyModalComponents() > 0)
        return;
    // A pop-up that closed while an alert was still up left the controls off (hideModalPopup
    // waits for the last modal component); the last one to go gives them back.
    if (! controlsEnabled && ! rendering && ! isPreviewRenderRunning() && fullResolutionJobs == 0)
    {
        alertBeepEnabled = 1;
        enableControls();
    }
    giveKeyboardBack();
}

void GenericAppComponent::enterExclusiveMode (void* handler)
{
    disableControls();
    alertBeepEnabled = 0;
    exclusiveMode = true;
    exclusiveModeHandler = handler;
    // Handled separately because setFrameControlsEnabled does not cover the preset list.
    setEnabledIfThere (findControl ("presetImageList"), false);
}

void GenericAppComponent::leaveExclusiveMode()
{
    alertBeepEnabled = 0;
    // Must be cleared before enableControls, which returns early while it is set.
    exclusiveMode = false;
    exclusiveModeHandler = nullptr;
    enableControls();
    setEnabledIfThere (findControl ("presetImageList"), true);
}

//==============================================================================
void GenericAppComponent::showTooltips()
{
    auto* props = getUserSettings();
    // Missing settings, or a missing entry, count as tool tips wanted.
    if (props != nullptr && ! props->getBoolValue ("showToolTips", true))
        return;
    tooltipsWanted = true;
    wakeTooltips();
}

// Creates the window on demand and restarts the rest countdown on each call. Mouse movement calls
// this, so the window is dropped after a quiet spell and made again at the next move.
void GenericAppComponent::wakeTooltips()
{
    if (! tooltipsWanted)
        return;
    if (tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
        tw::app::repaintWhenGone (*tooltipWindow);
        tooltipWindow->setMillisecondsBeforeTipAppears (800);
        tooltipWindow->setLookAndFeel (mainLookAndFeel.get());
    }
    if (! tooltipRest.rested)
        tooltipRest.rested = [this] { tooltipWindow.reset(); };
    tooltipRest.startTimer (tooltipRestMs);
}

void GenericAppComponent::hideTooltips()
{
    // Cleared first, so that later mouse movement does not create the window again.
    tooltipsWanted = false;
    tooltipRest.stopTimer();
    tooltipWindow.reset();
}

void GenericAppComponent::mouseMove (const juce::MouseEvent&)
{
    wakeTooltips();
}

void GenericAppComponent::mouseEnter (const juce::MouseEvent&)
{
    wakeTooltips();
}

// Swaps only what the view displays. Showing needs a working image; going back calls
// renderFinished unless a render or full-resolution job is under way.
void GenericAppComponent::showOriginal (bool show)
{
    if (show)
    {
        if (workingImage == nullptr)
            return;
        setDisplayedImage (workingImage.get());
        showingOriginal = true;
        return;
    }
    showingOriginal = false;
    // While a render works on the stack the view gets the last result back; the render in flight
    // shows its own when it ends.
    if (isPreviewRenderRunning() || fullResolutionJobs > 0)
    {
        // Before any preview has been shown there is nothing to put back, and the view keeps its
        // picture until the render ends.
        if (previewRenderer.getShownPreview() != nullptr)
            setDisplayedImage (previewRenderer.getShownPreview());
        return;
    }
    renderFinished();
}
