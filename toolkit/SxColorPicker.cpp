/*
 * Implements a colour chip, the selector it opens and a labelled row around the chip. A click
 * opens the selector either in a call-out box, whose modal loop blocks openSelector until it ends,
 * or in a dialog that fills a narrow application or sits in a call-out over a wider one. While it
 * is open, changeListenerCallback carries the selector's steps to the chip, the bound model colour
 * and the callback; closing adds a changed colour to the history. The chip may be deleted during a
 * modal loop, so code after one must check that it still exists.
 */
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColourHistoryStore.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxUiImages.h"

// Alpha sits in the low byte, then red, green and blue upwards: opaque red packs to 0x0000ffff.
// The bytes are widened before the shift because a blue of 128 or more would overflow a signed int
// at 24 bits.
juce::uint32 sxPackColour (juce::Colour c) noexcept
{
    return (juce::uint32) c.getAlpha() | ((juce::uint32) c.getRed() << 8) | ((juce::uint32) c.getGreen() << 16) |
           ((juce::uint32) c.getBlue() << 24);
}

// The inverse of sxPackColour; the casts to 8 bits drop the channels above the wanted one.
juce::Colour sxUnpackColour (juce::uint32 packed) noexcept
{
    return juce::Colour ((juce::uint8) (packed >> 8), (juce::uint8) (packed >> 16), (juce::uint8) (packed >> 24),
                         (juce::uint8) packed);
}

//==============================================================================
SxColorSelector::SxColorSelector (int sectionFlags, int edgeGap_, int gapAroundColourSpace)
    : SxColourSelectorBase (sectionFlags, edgeGap_, gapAroundColourSpace)
{
    announceUserSteps = true;
    const char* names[] = { "Red", "Green", "Blue", "Alpha" };
    // A slider can be absent, hence the null test.
    for (int i = 0; i < 4; ++i)
        if (auto* slider = getSlider (i))
        {
            slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
            slider->setName (names[i]);
        }
}

void SxColorSelector::resized()
{
    // The field takes what the preview, the sliders and the swatches leave, the strip beside it.
    const int swatchSpace = swatchSpaceFor();
    const int sliderSpace = sliderSpaceFor();
    const int topSpace = topSpaceFor();
    previewArea.setBounds (edgeGap, edgeGap, getWidth() - edgeGap * 2, topSpace - edgeGap * 2);
    int y = topSpace;
    if (colourSpace != nullptr)
    {
        // The strip gets 15 percent of the width, at most 50, less the edge gap. At 300 wide with
        // a gap of 4, hueWidth is 45, the field spans 4 to 251 and the strip 255 to 296.
        const int hueWidth = juce::jmin (50, proportionOfWidth (0.15f));
        colourSpace->setBounds (edgeGap, y, getWidth() - hueWidth - edgeGap - 4,
                                getHeight() - topSpace - sliderSpace - swatchSpace - edgeGap);
        hueSelector->setBounds (colourSpace->getRight() + 4, y, getWidth() - edgeGap - (colourSpace->getRight() + 4),
                                colourSpace->getHeight());
        // The sliders start where the field ends; without a field they start right below the
        // preview.
        y = getHeight() - sliderSpace - swatchSpace - edgeGap;
    }
    layoutSlidersAndSwatches (y, sliderSpace);
}

//==============================================================================
SxColorPicker::SxColorPicker (const juce::String& name, juce::Colour colour, juce::Colour frame, bool extra,
                              bool dialog)
    : juce::Button (name)
    , useDialog (dialog)
    , color (colour)
    , frameColor (frame)
    , extraFlag (extra)
{
    setName (name);
    // The chip listens to itself, so its own clicks and those of the dialog's Done button arrive
    // in the same buttonClicked.
    addListener (this);
    replaceSelector (SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showSliders |
                     SxColourSelectorBase::showColourspace);
    repaint();
}

SxColorPicker::~SxColorPicker()
{
    // The view refers to this chip while it intercepts clicks. The link is cut only if it is still
    // ours, so another chip's intercept survives.
    if (auto* view = eyedropperView(); view != nullptr && view->getMouseIntercept() == this)
        view->setMouseIntercept (nullptr);
    // The box refers to the selector or the dialog as its content: it goes first.
    if (callOutBox != nullptr)
    {
        if (callOutBox->isCurrentlyModal (false))
            callOutBox->exitModalState (0);
        delete callOutBox;
        callOutBox = nullptr;
    }
    if (dialogPanel != nullptr)
    {
        // The selector belongs to the unique_ptr, so it leaves the panel before the panel is
        // deleted.
        if (selector != nullptr && selector->getParentComponent() == dialogPanel)
            dialogPanel->removeChildComponent (selector.get());
        delete dialogPanel;
        dialogPanel = nullptr;
    }
    if (selector != nullptr)
        selector->removeChangeListener (this);
    removeListener (this);
    deleteAllChildren();
}

void SxColorPicker::replaceSelector (int sectionFlags)
{
    if (selector != nullptr && listening)
        selector->removeChangeListener (this);
    // The new selector has no listener yet; openSelector subscribes when it is next opened. It
    // takes over the chip's current colour.
    listening = false;
    selector = std::make_unique<SxColorSelector> (sectionFlags, 4, 7);
    selector->setLookAndFeel (getSharedSliderLookAndFeel());
    selector->setCurrentColour (color, false);
}

juce::uint32 SxColorPicker::packForReport (juce::Colour c) const noexcept
{
    // Without alpha editing a colour is reported as opaque, whatever alpha it carries: (10, 20,
    // 30) with alpha 0 becomes 0x1e140aff.
    return sxPackColour (alphaEditing ? c : c.withAlpha ((juce::uint8) 255));
}

void SxColorPicker::setColor (juce::uint32 packed)
{
    // While the flag is off new colours are dropped, not stored, so the caller has to set the
    // colour again after turning it on.
    if (! colorFlag)
        return;
    const auto c = sxUnpackColour (packed);
    selector->setCurrentColour (c, false);
    color = c;
    repaint();
}

juce::uint32 SxColorPicker::getColor() const
{
    // Keeps the selector's own alpha, unlike reported colours, which packForReport makes opaque
    // when alpha is not edited.
    return sxPackColour (selector->getCurrentColour());
}

void SxColorPicker::setColorFlag (bool on)
{
    colorFlag = on;
    repaint();
}

void SxColorPicker::setAlphaEditing (bool on)
{
    alphaEditing = on;
    selector->setAlphaChannelShown (on);
    // Gives the selector the chip's colour again, with the alpha that the chip kept while alpha
    // was not being edited.
    if (on)
        selector->setCurrentColour (color, false);
}

void SxColorPicker::updateFromModel()
{
    if (colorPointer != nullptr)
        setColor (*colorPointer);
}

void SxColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto fill = alphaEditing ? color : color.withAlpha ((juce::uint8) 255);
    // A fully transparent colour would leave nothing to see, so a checkerboard stands for it. With
    // alpha editing off the same colour is painted opaque.
    if (alphaEditing && color.getAlpha() == 0)
        g.fillCheckerBoard ({ -1.0f, -1.0f, w + 1.0f, h + 1.0f }, 2.0f, 2.0f, juce::Colours::white,
                            juce::Colours::black);
    else
        g.fillAll (colorFlag ? fill : juce::Colour (105, 105, 105));

    // Pressed is tested first, since a pressed button usually has the mouse over it as well.
    if (isButtonDown)
        g.fillAll (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
    else if (isMouseOver)
        g.fillAll (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));

    // A black line inside the frame sets it off from a fill of similar colour; a black frame needs
    // none.
    if (frameColor != juce::Colours::black)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    }
    g.setColour (frameColor);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}

SxEyedropperView* SxColorPicker::eyedropperView()
{
    // Looked up on each use instead of being stored. The result is null without a popup host or
    // when its image view is of another type, so callers must test it.
    auto* host = SxServices::current().popups;
    return host != nullptr ? dynamic_cast<SxEyedropperView*> (host->getImageView()) : nullptr;
}

juce::Rectangle<int> SxColorPicker::chipAreaIn (juce::Component* target) const
{
    // Without a target component the chip's area is given in screen coordinates.
    if (target == nullptr)
        return getScreenBounds();
    return target->getLocalArea (this, getLocalBounds());
}

void SxColorPicker::rememberPicked (juce::uint32 packed)
{
    if (auto* history = SxServices::current().colourHistory)
        history->addColor (&packed);
}

void SxColorPicker::rememberIfPicked()
{
    // The drags in between are steps towards the pick, not picks: only where the selector ended
    // up counts, and only when it moved.
    const auto picked = packForReport (selector->getCurrentColour());
    if (picked != colourAtOpen)
        rememberPicked (picked);
}

void SxColorPicker::buttonClicked (juce::Button* button)
{
    // A Done button exists exactly while the dialog is open. Clicks on the chip itself are then
    // ignored, so a second dialog cannot open over the first.
    if (doneButton != nullptr)
    {
        if (button == doneButton)
            closeDialog (false);
        return;
    }
    if (button != this || ! colorFlag || isOpen())
        return;
    openSelector();
}

void SxColorPicker::openSelector()
{
    auto* host = SxServices::current().popups;
    auto* app = host != nullptr ? host->getPopupParent() : nullptr;

    if (useDialog && app != nullptr)
        selector->setBounds (15, 15, app->getWidth() - 30, app->getHeight() - 30);
    else
        selector->setBounds (0, 0, 300, 300);
    // Subscribes on the first opening and stays subscribed until the selector is replaced or the
    // chip is destroyed.
    if (! listening)
    {
        selector->addChangeListener (this);
        listening = true;
    }
    notePickStart();

    if (useDialog && app != nullptr)
    {
        openDialog (app);
        return;
    }

    auto* mainWindow = app != nullptr ? app->getTopLevelComponent() : nullptr;
    callOutBox = new SxCallOutBox (selector.get(), chipAreaIn (mainWindow), mainWindow, false);
    callOutBox->passDocumentClicks = true;
    // While the box is open, mouse releases over the picture go to interceptMouseUp, which makes
    // the view an eyedropper. The dialog route does not set this up.
    if (auto* view = eyedropperView())
        view->setMouseIntercept (this);
    if (host != nullptr)
        host->showModalPopup (callOutBox, 0);

    // False means that the chip was deleted during the loop: no member may be touched from here
    // on, and the destructor has already dealt with the box.
    if (! runCallOutLoop())
        return;

    // Another chip may have taken over the intercept during the loop, so it is cleared only if it
    // is still ours.
    if (auto* view = eyedropperView(); view != nullptr && view->getMouseIntercept() == this)
        view->setMouseIntercept (nullptr);
    delete callOutBox;
    callOutBox = nullptr;
    rememberIfPicked();
    // The callback comes last because the receiver may delete the chip.
    if (notifyOnClose && callback != nullptr)
        callback->colorChanged (this, packForReport (color));
}

bool SxColorPicker::runCallOutLoop()
{
    // Both the chip and the box can be deleted while the loop runs; the safe pointers turn null
    // when that happens.
    juce::Component::SafePointer<juce::Component> self (this);
    juce::Component::SafePointer<juce::Component> box (callOutBox);
    // Tells closeDialog that the box's loop is still on the stack, so that it leaves the box alone
    // and openDialog deletes it afterwards.
    inModalLoop = true;
    // A box that was dismissed before this point is not run at all.
    if (box != nullptr && ! callOutBox->dismissed)
        box->runModalLoop();
    if (self == nullptr)
        return false;
    inModalLoop = false;
    return true;
}

void SxColorPicker::openDialog (juce::Component* app)
{
    int w = app->getWidth(), h = app->getHeight();
    // An application 321 wide gets a call-out of 320 x 405; at 320 or less the panel covers the
    // whole application.
    dialogInCallOut = w > 320;
    if (dialogInCallOut)
    {
        w = 320;
        h = 405;
    }

    dialogPanel = new SxDialogPanelComponent();
    if (! dialogInCallOut)
        app->addAndMakeVisible (dialogPanel);
    dialogPanel->setBounds (0, 0, w, h);
    dialogPanel->setTitle ("Select Color");
    dialogPanel->buildPanel();
    dialogPanel->addAndMakeVisible (selector.get());
    // In the call-out the selector is 290 x 320. The full-size panel leaves 55 more pixels free
    // below it, where the Done button shows.
    sxSetBoundsExpression (*selector, dialogInCallOut ? "15, 45, left + parent.width - 30, top + parent.height - 85"
                                                      : "15, 45, left + parent.width - 30, top + parent.height - 140");

    const auto normal = sxUiImage ("butn_blu-dialog-r");
    const auto down = sxUiImage ("butn_blu-dialog-r-down");
    // The button is half the picture's pixel size, and its lower edge lies 36 above the bottom of
    // the panel.
    const int bw = normal.getWidth() / 2, bh = normal.getHeight() / 2;
    doneButton = new SxImageButton (juce::String()); // deletes its label with itself
    dialogPanel->addAndMakeVisible (doneButton);
    doneButton->setSize (bw, bh);
    doneButton->setName ("sxAlertDoneButton");
    doneButton->setImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f,
                           juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
    sxSetBoundsExpression (*doneButton, "(parent.width / 2) - (width / 2), parent.height - " + juce::String (bh) +
                                            " - 36, left + " + juce::String (bw) + ", top + " + juce::String (bh));
    doneButton->addListener (this);

    auto* doneLabel = new juce::Label ("doneLabel", "Done");
    doneLabel->setFont (juce::Font (12.0f));
    doneLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    doneButton->addAndMakeVisible (doneLabel);
    doneLabel->setSize (190, 23);
    doneLabel->setCentreRelative (0.5f, 0.47f);
    doneLabel->setJustificationType (juce::Justification::centred);
    // Clicks on the text must reach the button beneath it.
    doneLabel->setInterceptsMouseClicks (false, false);

    if (dialogInCallOut)
    {
        // The button is hidden but still created, because buttonClicked takes a non-null
        // doneButton as the sign of an open dialog.
        doneLabel->setVisible (false);
        doneButton->setVisible (false);
        // The box lives in the application component, so the chip is found in its coordinates.
        callOutBox = new SxCallOutBox (dialogPanel, chipAreaIn (app), app, false);
        // The box reports to controlChanged, which closes the dialog from the call-out's side.
        callOutBox->ownerCallback = this;
        if (auto* host = SxServices::current().popups)
            host->showModalPopup (callOutBox, 0);
        if (! runCallOutLoop())
            return;
        // A close during the loop left the box for us to delete.
        if (callOutBox != nullptr && dialogPanel == nullptr)
        {
            delete callOutBox;
            callOutBox = nullptr;
        }
        return;
    }

    // This route does not block: openSelector returns with the dialog open, and Done or Escape
    // ends it later through closeDialog.
    dialogPanel->addKeyListener (this);
    dialogPanel->setWantsKeyboardFocus (true);
    dialogPanel->grabKeyboardFocus();
}

void SxColorPicker::closeDialog (bool fromCallOut)
{
    if (auto* view = eyedropperView(); view != nullptr && view->getMouseIntercept() == this)
        view->setMouseIntercept (nullptr);
    // The box is hidden only when the close did not come from the box itself.
    if (! fromCallOut && useDialog && dialogInCallOut && callOutBox != nullptr)
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (callOutBox);
    // Inside the modal loop the box stays alive, since runCallOutLoop is still using it;
    // openDialog deletes it once the loop has returned.
    if (callOutBox != nullptr && ! inModalLoop)
    {
        delete callOutBox;
        callOutBox = nullptr;
    }
    if (dialogPanel != nullptr)
    {
        if (selector->getParentComponent() == dialogPanel)
            dialogPanel->removeChildComponent (selector.get());
        delete dialogPanel;
    }
    // Clearing both pointers marks the dialog as closed, so that a later click on the chip is no
    // longer swallowed.
    dialogPanel = nullptr;
    doneButton = nullptr;
    rememberIfPicked();
    // Done and Escape report the final colour in every case, a closing call-out only with
    // notifyOnClose. As the receiver may delete the chip, nothing follows the call.
    if (callback != nullptr && (! fromCallOut || notifyOnClose))
        callback->colorChanged (this, packForReport (selector->getCurrentColour()));
}

void SxColorPicker::controlChanged (juce::Component* sender)
{
    // Without the null test a null sender would match a null callOutBox. A missing panel means
    // that the dialog is already closed, so a second notice does nothing.
    if (sender == nullptr || sender != callOutBox || dialogPanel == nullptr)
        return;
    closeDialog (true);
}

bool SxColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || doneButton == nullptr)
        return false;
    // Escape takes the same path as Done, so it keeps and reports the chosen colour and does not
    // restore the earlier one.
    buttonClicked (doneButton);
    return true;
}

void SxColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! colorFlag)
        return;
    // The chip keeps the selector's real alpha, while the model and the callback get the value
    // from packForReport.
    color = selector->getCurrentColour();
    repaint();
    if (colorPointer != nullptr)
        *colorPointer = packForReport (color);
    if (callback != nullptr && notifyOnChange)
        callback->colorChanged (this, packForReport (color));
}

void SxColorPicker::interceptMouseUp (const juce::MouseEvent& e)
{
    auto* view = eyedropperView();
    if (view == nullptr)
        return;
    auto* viewComponent = dynamic_cast<juce::Component*> (view);
    // The view's lookups take points in its own coordinates, so the event is converted to them
    // first.
    const auto at = viewComponent != nullptr ? e.getEventRelativeTo (viewComponent).position : e.position;
    const SxPoint p (at.x, at.y);
    const SxPoint ip = view->viewPointToImage (p);
    const SxPoint size = view->getImageSize();
    // The upper limits are exclusive: in a picture 100 wide, 99.5 is inside and 100 outside. A
    // release outside the picture dismisses the box.
    if (ip.x < 0.0f || ip.y < 0.0f || ip.x >= size.x || ip.y >= size.y)
    {
        if (callOutBox != nullptr)
            callOutBox->dismiss();
        return;
    }
    const juce::uint32 c = view->getColourAtViewPoint (p);
    // The low byte is alpha, so a fully transparent pixel is not picked and the box stays open.
    if ((c & 0xffu) == 0)
        return;
    selector->setCurrentColour (sxUnpackColour (c), true);
    // Each release over the picture is a pick of its own.
    rememberPicked (packForReport (selector->getCurrentColour()));
}

//==============================================================================
SxLabelColorPicker::SxLabelColorPicker (const juce::String& name, const juce::String& labelText, juce::uint32* pointer,
                                        bool large, bool useDialog)
    : SxComponent (juce::String())
    , colorPointer (pointer)
{
    setName (name);
    setBounds (juce::String (large ? "0, 0, left + parent.width, top + 60" : "0, 0, left + parent.width, top + 35"));

    label = new juce::Label ("SxLabelColorPickerLabel", labelText);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    // In a small row 300 wide the text ends at 273 and the chip spans 276 to 299; in a large one
    // the text ends at 240 and the chip spans 249 to 299.
    sxSetBoundsExpression (*label, large ? "parent.width - 50 - 10 - 150, (parent.height / 2) - 5, left + 150, top + 23"
                                         : "parent.width - (23  - 1) - 5 - 190, 0, left + 190, top + 23");
    label->setJustificationType (juce::Justification::right);
    label->setInterceptsMouseClicks (false, false);

    picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, useDialog);
    addAndMakeVisible (picker);
    sxSetBoundsExpression (*picker, large ? "parent.width - 50 - 1, 10, left + 50, top + 50"
                                          : "parent.width - 23 - 1, 0, left + 23, top + 23");
    picker->callback = this;
    // The model colour is read during construction, so the pointer must already be valid here.
    picker->setColor (*colorPointer);
}

SxLabelColorPicker::~SxLabelColorPicker()
{
    deleteAllChildren();
}

void SxLabelColorPicker::colorChanged (juce::Component*, juce::uint32 packed)
{
    // An unchanged colour ends here and the owner is not told, unlike in the slider rows, which
    // report every time.
    if (*colorPointer == packed)
        return;
    *colorPointer = packed;
    if (controlCallback != nullptr)
        controlCallback->controlChanged (this);
    updateFromModel();
}

void SxLabelColorPicker::updateFromModel()
{
    picker->setColor (*colorPointer);
    picker->repaint();
}

void SxLabelColorPicker::buttonClicked (juce::Button*)
{
    if (controlCallback != nullptr)
        controlCallback->controlChanged (this);
}
