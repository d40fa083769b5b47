/*
 * Supplies the hover preview of a thumbnail and the part of the list that opens and closes its
 * grid. A preview button opens a box when the mouse enters, and two shared pointers make sure that
 * another button's box is closed first. The list's opener sends its click to the opening code,
 * which either wraps the grid in a call-out or slides a panel in from the right edge. Numbered
 * timers finish each slide: 100 pins the open panel, 101 detaches the closed one, 102 reports the
 * choice and 103 ends the popup state. Opening and closing each stop the timer that would undo
 * them.
 */
#include "toolkit/ImageListModal.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

SxDeleteChildrenComponent::SxDeleteChildrenComponent (const juce::String& name)
    : juce::Component (name)
{
}

// A JUCE component doesn't delete its children by itself. Doing it here lets callers add parts
// made with new and forget them.
SxDeleteChildrenComponent::~SxDeleteChildrenComponent()
{
    deleteAllChildren();
}

ImageListModalContainer::ImageListModalContainer (const juce::String& name)
    : SxComponent (name)
{
}

ImageListModalContainer::~ImageListModalContainer()
{
    deleteAllChildren();
}

// Passes the request on to the list, which slides the panel out. The container isn't deleted here;
// its list does that in clearPanel.
void ImageListModalContainer::dismiss()
{
    if (owner != nullptr)
        owner->closePanel();
}

ThumbnailButton::ThumbnailButton (const juce::String& name)
    : juce::ImageButton (name)
{
}

// Frees the number badge and label of a thumbnail, or the text label of the close button.
ThumbnailButton::~ThumbnailButton()
{
    deleteAllChildren();
}

//==============================================================================
SxCallOutBox* ImageListButton::currentHoverCallOut = nullptr;
// Set together with currentHoverCallOut when a preview opens and cleared together with it, so the
// box can be traced to the button that opened it.
ImageListButton* ImageListButton::currentHoverOwner = nullptr;

ImageListButton::ImageListButton (const juce::String& name)
    : ThumbnailButton (name)
{
    currentHoverCallOut = nullptr;
    currentHoverOwner = nullptr;
}

ImageListButton::~ImageListButton()
{
    auto* host = SxServices::current().popups;
    // While the host is closing, the box is left alone and only the shared pointers are cleared
    // below.
    if (isPreviewOpen() && ! (host != nullptr && host->isClosing()))
        closePreview();
    if (currentHoverOwner == this)
    {
        // Closing application: the box stays to the frame, but must not point at this button.
        currentHoverOwner = nullptr;
        currentHoverCallOut = nullptr;
    }
    delete hoverComponent;
    hoverComponent = nullptr;
}

// The pointers are shared by all such buttons, so an open box counts only for the button that owns
// it.
bool ImageListButton::isPreviewOpen() const noexcept
{
    return currentHoverCallOut != nullptr && currentHoverOwner == this;
}

void ImageListButton::closePreview()
{
    if (isPreviewOpen())
    {
        // The shared pointers are cleared before the box is dismissed, so a check made during
        // dismiss already finds no preview open. The box is deleted before the content it was
        // built round.
        auto* box = currentHoverCallOut;
        currentHoverCallOut = nullptr;
        currentHoverOwner = nullptr;
        box->dismiss();
        delete box;
    }
    delete hoverComponent;
    hoverComponent = nullptr;
}

void ImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    // One preview in the whole program: another button's goes first (it keeps its own content).
    if (currentHoverOwner != nullptr)
        currentHoverOwner->closePreview();
    // Content of this button's own that is still left is freed before the pointer is given a new
    // value.
    delete hoverComponent;
    hoverComponent = nullptr;

    auto* host = SxServices::current().popups;
    auto* main = host != nullptr ? host->getPopupParent() : nullptr;
    // Without a popup parent there is no preview, but the button goes on working as usual.
    if (main != nullptr)
    {
        hoverComponent = new ImageListButtonHoverOverComponent ("hoverOverComponent", this);
        // The button's bounds are relative to its parent, the grid content, and the box needs them
        // relative to the main component.
        const auto area = main->getLocalArea (getParentComponent(), getBounds());
        currentHoverCallOut = new SxCallOutBox (hoverComponent, area, main, false);
        currentHoverOwner = this;
        // The preview also closes by itself after this time if the mouse just rests on the button.
        startTimer (1, previewTimeoutMs);
    }
    juce::ImageButton::mouseEnter (e);
}

void ImageListButton::mouseExit (const juce::MouseEvent& e)
{
    if (isPreviewOpen())
    {
        stopTimer (1);
        closePreview();
    }
    juce::ImageButton::mouseExit (e);
}

void ImageListButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDown (e);
}

void ImageListButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDrag (e);
}

// The preview goes before the base class handles the release, because that can trigger the click,
// and the click may close the whole grid.
void ImageListButton::mouseUp (const juce::MouseEvent& e)
{
    if (isPreviewOpen())
        closePreview();
    juce::ImageButton::mouseUp (e);
}

// Stopping the timer makes it fire once. The check is needed because mouseUp closes the preview
// without stopping the timer.
void ImageListButton::timerCallback (int timerId)
{
    stopTimer (timerId);
    if (timerId == 1 && isPreviewOpen())
        closePreview();
}

ImageListButtonHoverOverComponent::ImageListButtonHoverOverComponent (const juce::String& name,
                                                                      ImageListButton* imageButton)
    : SxComponent (name)
    , button (imageButton)
{
    // The size comes first, since the background's expression and the picture's bounds are both
    // worked out from it.
    setSize (300, 300);
    auto* back = new ColorComponent();
    back->colour = juce::Colour (52, 52, 52);
    back->setOpaque (true);
    back->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (back);
    sxSetBoundsExpression (*back, "0, 0, left + parent.width, top + parent.height");
    auto* picture = new juce::ImageComponent();
    // Shows the picture the button already holds, stretched to the full 300 by 300 square. Without
    // a button it stays empty.
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(),
                       juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    picture->setBounds (getLocalBounds());
}

ImageListButtonHoverOverComponent::~ImageListButtonHoverOverComponent()
{
    deleteAllChildren();
}

//==============================================================================
// The opener half of the thumbnail list.

juce::Component* GenericImageList::mainComponent() const
{
    // Gives null when no popup host is set, as in tests, so callers check the result before using
    // it.
    auto* host = SxServices::current().popups;
    return host != nullptr ? host->getPopupParent() : nullptr;
}

juce::Component* GenericImageList::effectControlPanel() const
{
    auto* host = SxServices::current().popups;
    return host != nullptr ? host->getEffectControlPanel() : nullptr;
}

void GenericImageList::setOpenerImage (int index)
{
    if (openerButton == nullptr)
        return;
    const auto image = openerImage (index);
    openerButton->setImages (false, true, false, image, 0.8f, {}, image, 0.9f, {}, image, 1.0f, {}, 0.0f);
}

// Takes the same path as a real click, so the opener's current name decides whether the panel
// opens or closes.
void GenericImageList::clickOpener()
{
    if (openerButton != nullptr)
        buttonClicked (openerButton);
}

void GenericImageList::buildOpenerFrame()
{
    const int e = edgeExtra();
    // The opener is made once and outlives clearPanel, so later builds come past here with the
    // button already in place.
    if (openerButton == nullptr)
    {
        // A first picture only: compiled-in lists start with item 0, the others with a
        // placeholder, until selectImageIndex sets the chosen one.
        const auto image = imageSizes == nullptr ? sxUiImage ("drag-image-here_smaller") : openerImage (0);
        auto* shadow = new juce::ImageComponent();
        shadow->setImage (sxUiImage ("shadow-image-list"), juce::RectanglePlacement::stretchToFit);
        shadow->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (shadow);
        sxSetBoundsExpression (*shadow, "2, 2, left + parent.width - 2, top + parent.height - 2");
        auto* border = new WhiteTurquoiseBorderComponent ("TempImageComp");
        border->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (border);
        sxSetBoundsExpression (*border, "0, 0, left + parent.width, top + parent.height");
        openerButton = new juce::ImageButton ("ImageButtonClosed");
        addAndMakeVisible (openerButton);
        // Two pixels in from each side, which leaves the border drawn beneath it visible.
        sxSetBoundsExpression (*openerButton, "2, 2, left + parent.width - 4, top + parent.height - 4");
        openerButton->addListener (this);
        openerButton->setImages (false, true, false, image, 0.8f, {}, image, 0.9f, {}, image, 1.0f, {}, 0.0f);
    }
    if (panel != nullptr)
        panel->deleteAllChildren();

    if (inCallOut)
    {
        framed = false;
        callOutContent = new SxPanelComponent (false, false);
        auto* main = mainComponent();
        // Attached to the main component just long enough for the bounds expression to find a
        // parent to measure.
        if (main != nullptr)
            main->addChildComponent (callOutContent);
        sxSetBoundsExpression (*callOutContent, callOutBounds);
        if (main != nullptr)
            main->removeChildComponent (callOutContent);
        // Without a usable size from the expression, for example with no main component, the
        // content becomes 256 by 512.
        if (callOutContent->getWidth() <= 0 || callOutContent->getHeight() <= 0)
            callOutContent->setSize (panelWidth, 2 * panelWidth);
        callOutContent->setTitle (title);
        callOutContent->buildPanel();
        callOutContent->addAndMakeVisible (scroller);
        // Leaves 27 pixels for the title and 14 at the bottom: in content 512 high the scroller
        // runs from 27 to 498.
        scroller->setBounds (0, 27, callOutContent->getWidth(), callOutContent->getHeight() - 41);
        return;
    }

    juce::Component* host = nullptr;
    if (fullWidth)
    {
        panel = new SxDeleteChildrenComponent ("slideComponent");
        host = mainComponent();
    }
    else
    {
        // This container knows its list, so its dismiss can ask the list to close the panel. The
        // full width panel is a plain component without that link.
        auto* container = new ImageListModalContainer ("slideComponent");
        container->owner = this;
        panel = container;
        host = effectControlPanel();
    }
    if (host != nullptr)
    {
        // The panel needs a parent now, because buildPanel reads the scroller's width straight
        // after this. buildPanel detaches it again at its end.
        host->addAndMakeVisible (panel);
        panel->toFront (true);
        // Places the panel just outside the host's right edge: in a host 256 wide it runs from 257
        // to 563, 50 of those pixels being the extra.
        sxSetBoundsExpression (
            *panel, juce::String::formatted ("parent.width + 1, 0, left + parent.width + %d, top+parent.height", e));
    }
    else
    {
        // No effect controls to slide in beside (tools, tests): the panel takes its open size.
        panel->setVisible (true);
        panel->setBounds (0, 0, panelWidth + e, panelWidth);
    }

    auto bar = [this] (juce::Colour colour, const juce::String& bounds)
    {
        auto* c = new ColorComponent();
        c->colour = colour;
        c->setOpaque (true);
        c->setComponentID ("titleBar");
        panel->addAndMakeVisible (c);
        sxSetBoundsExpression (*c, bounds);
    };
    // The body comes first because later children are drawn over it: the footer from 70 pixels
    // above the bottom and the header in the top 30.
    bar (juce::Colour (34, 34, 34), juce::String::formatted ("0, 29, left+parent.width + %d, top+parent.height", e));
    bar (juce::Colour (65, 65, 65),
         juce::String::formatted ("0, parent.height - 70, left+parent.width + %d, top+parent.height", e));
    bar (juce::Colour (65, 65, 65), juce::String::formatted ("0, 0, left+parent.width + %d, top+30", e));
    auto* shadow = new juce::ImageComponent();
    shadow->setImage (sxUiImage ("bar_top-shadow"), juce::RectanglePlacement::stretchToFit);
    shadow->setInterceptsMouseClicks (false, false);
    panel->addAndMakeVisible (shadow);
    sxSetBoundsExpression (*shadow, "0, 0, left + parent.width, top+8");
    panel->addAndMakeVisible (scroller);
    // Stops short of the extra width, which lies past the window's edge once the panel is open. In
    // a panel 306 wide the scroller runs from 2 to 256.
    sxSetBoundsExpression (*scroller,
                           juce::String::formatted ("2, 35, left + parent.width - %d - 2, parent.height - 71", e));
    auto* label = new juce::Label ("presetEffectTitleLabel", title);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setFont (juce::Font (14.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    panel->addAndMakeVisible (label);
    sxSetBoundsExpression (*label, juce::String::formatted ("0, 3, left + parent.width-%d-5, top + 23", e));
}

void GenericImageList::buildCloseControls()
{
    // The controls show in the sliding panel or on a framed list. In a call-out host is null, and
    // a plain list without opener or frame returns with none.
    juce::Component* host = hasOpener ? (inCallOut ? nullptr : panel) : (framed ? this : nullptr);
    if (! hasOpener && ! framed)
        return;
    // Controls that are not shown still need an owner, and one that goes when the panel is cleared
    // and built again: the shown panel, or the call-out's content (which has no close controls of
    // its own, so they stay hidden in it).
    juce::Component* owner = host != nullptr ? host : callOutContent;
    if (owner == nullptr)
        owner = this;

    cancelButton = new ThumbnailButton ("ImageListCancel");
    const auto normal = sxUiImage ("butn_iphone-dialog"), down = sxUiImage ("butn_iphone-dialog-down");
    cancelButton->setImages (true, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {}, 0.0f);
    cancelButton->addListener (this);
    auto* closeLabel = new juce::Label ("cancelImageListLabel", "Close");
    closeLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    closeLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    closeLabel->setJustificationType (juce::Justification::centred);
    closeLabel->setInterceptsMouseClicks (false, false);
    if (host != nullptr)
    {
        host->addAndMakeVisible (cancelButton);
        // The 25 pixels are half of the extra 50, so the button is centred in the visible part. In
        // a panel 306 wide, a button of 92 starts at 153 - 46 - 25 = 82, which puts its middle at
        // 128, half of 256.
        if (fullWidth)
            sxSetBoundsExpression (*cancelButton,
                                   "(parent.width / 2) - (width / 2), parent.height - 31 - 17, left + 97, top + 31");
        else
            sxSetBoundsExpression (
                *cancelButton,
                "(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");
    }
    else
    {
        owner->addChildComponent (cancelButton);
        cancelButton->setSize (92, 31);
    }
    cancelButton->addAndMakeVisible (closeLabel);
    // The label is wider than the button, so it is centred rather than fitted. This needs the
    // button's size, which was set above.
    closeLabel->setSize (190, 23);
    closeLabel->setCentrePosition (cancelButton->getWidth() / 2, cancelButton->getHeight() / 2);

    // The list is passed as the callback and receives changes of the box in controlChanged.
    autoCloseCheckbox = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
    if (autoCloseCheckbox->label != nullptr)
        autoCloseCheckbox->label->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
    autoCloseCheckbox->setChecked (shouldCloseAfterChoice());
    // At full width and in a call-out the box exists but stays hidden.
    if (host != nullptr && ! fullWidth)
    {
        host->addAndMakeVisible (autoCloseCheckbox);
        sxSetBoundsExpression (*autoCloseCheckbox,
                               "(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");
    }
    else
    {
        owner->addChildComponent (autoCloseCheckbox);
    }
}

void GenericImageList::openPanel()
{
    // With buildOnOpen the panel was cleared after the last build or closing, so the whole grid is
    // made now.
    if (buildOnOpen)
        buildPanel (false);
    showGridPictures();
    auto* host = SxServices::current().popups;
    auto* main = mainComponent();

    if (inCallOut)
    {
        // The box of an earlier opening was dismissed but not deleted, so it is freed here before
        // a new one is made.
        if (callOut != nullptr)
        {
            delete callOut;
            callOut = nullptr;
        }
        // From here on host can't be null, because main was obtained through it.
        if (callOutContent == nullptr || main == nullptr || openerButton == nullptr)
            return;
        const auto area = main->getLocalArea (this, openerButton->getBounds());
        callOut = new SxCallOutBox (callOutContent, area, main, true);
        callOut->ownerCallback = this;
        host->showModalPopup (callOut, 0);
        return;
    }

    // A click during a slide is ignored, so the panel doesn't start a second movement from a
    // half-way place.
    if (panel == nullptr || main == nullptr || animator.isAnimating (panel))
        return;
    const int e = edgeExtra();
    const int duration = openDuration();
    int y = panelTop, w = panelWidth, h = panelWidth;
    if (auto* controls = effectControlPanel())
        h = controls->getHeight();
    if (fullWidth)
    {
        y = 0;
        w = main->getWidth();
        h = main->getHeight();
    }
    main->addAndMakeVisible (panel);
    // The expression set during the build gives way to plain bounds for the slide, and timer 100
    // sets a new one at the end.
    sxSetBoundsExpression (*panel, {});
    panel->setBounds (main->getWidth() + 1, y, w + e, h);
    panel->addKeyListener (this);
    panel->setWantsKeyboardFocus (true);
    panel->grabKeyboardFocus();
    // With a main component 1000 wide, a panel of 306 starts at 1001 and ends at 1001 - 306 - 1 +
    // 50 = 744. That shows 256 pixels and leaves the extra 50 past the right edge. At full width
    // the target is 0.
    const auto target = panel->getBounds().withX (panel->getX() - panel->getWidth() - 1 + e);
    if (duration > 0)
        animator.animateComponent (panel, target, 1.0f, duration, false, 0.5, 0.5, backOut);
    else
        panel->setBounds (target);
    if (scroller != nullptr)
        scroller->setViewPosition (savedViewPosition);
    startTimer (100, duration);
    // A closing timer still waiting would detach the panel that has just been opened.
    stopTimer (101);
    if (openerButton != nullptr)
        openerButton->setName ("ImageButtonOpened");
    if (! fullWidth && host != nullptr)
        host->showModalPopup (panel, 0);
    // The setting is shared between lists, so it may have changed since this box was built.
    if (autoCloseCheckbox != nullptr)
        autoCloseCheckbox->setChecked (shouldCloseAfterChoice());
    opened = true;
}

void GenericImageList::slidePanelOut()
{
    // A panel that is already detached or still moving is left alone, so closing twice does no
    // harm.
    if (panel == nullptr || panel->getParentComponent() == nullptr || animator.isAnimating (panel))
        return;
    auto* main = mainComponent();
    sxSetBoundsExpression (*panel, {});
    const int distance = fullWidth && main != nullptr ? main->getWidth() : panelWidth;
    const int duration = openDuration();
    // Reverses the opening: from 744 the panel moves by 1 + 256 to 1001, just outside a main
    // component 1000 wide.
    const auto target = panel->getBounds().withX (panel->getX() + 1 + distance);
    if (duration > 0)
        animator.animateComponent (panel, target, 1.0f, duration, false, 0.5, 0.5, backIn);
    else
        panel->setBounds (target);
    startTimer (101, duration);
    startTimer (103, duration);
    // Otherwise a late timer 100 would pin the closing panel in its open place.
    stopTimer (100);
    if (openerButton != nullptr)
        openerButton->setName ("ImageButtonClosed");
    opened = false;
}

void GenericImageList::timerCallback (int timerId)
{
    // Each timer acts once, so it is stopped before its work is done.
    stopTimer (timerId);
    auto* host = SxServices::current().popups;
    auto* main = mainComponent();
    switch (timerId)
    {
    case 100:
        // The panel may have been cleared or detached while the timer was running.
        if (panel == nullptr || panel->getParentComponent() == nullptr)
            return;
        // Ties the open panel to its parent by an expression in place of the fixed bounds of the
        // slide. The form that names effectControlComponent is used only if that component has
        // this ID and the same parent; otherwise the panel keeps its present height.
        if (fullWidth)
            sxSetBoundsExpression (*panel, "0, 0, left + parent.width, top + parent.height");
        else if (auto* controls = effectControlPanel(); controls != nullptr &&
                                                        controls->getParentComponent() == panel->getParentComponent() &&
                                                        controls->getComponentID() == "effectControlComponent")
            sxSetBoundsExpression (*panel, juce::String::formatted ("parent.width - %d, %d, left + %d + %d, top + "
                                                                    "effectControlComponent.height",
                                                                    panelWidth, panelTop, panelWidth, 50));
        else
            sxSetBoundsExpression (*panel,
                                   juce::String::formatted ("parent.width - %d, %d, left + %d + %d, top + %d",
                                                            panelWidth, panelTop, panelWidth, 50, panel->getHeight()));
        break;
    case 101:
        if (panel == nullptr)
            return;
        animator.cancelAnimation (panel, true);
        if (main != nullptr)
        {
            const int e = edgeExtra();
            int y = panelTop, w = panelWidth, h = panelWidth;
            if (auto* controls = effectControlPanel())
                h = controls->getHeight();
            if (fullWidth)
            {
                y = 0;
                w = main->getWidth();
                h = main->getHeight();
            }
            // Puts the panel back at the starting place outside the right edge before it is
            // detached.
            panel->setBounds (main->getWidth() + 1, y, w + e, h);
        }
        // Matches the listener added in openPanel, which adds it again at the next opening.
        panel->removeKeyListener (this);
        if (auto* parent = panel->getParentComponent())
            parent->removeChildComponent (panel);
        break;
    case 102:
        triggerAsyncUpdate();
        break;
    case 103:
        // The popup state ends first, because clearPanel below deletes the panel it refers to.
        if (host != nullptr && panel != nullptr)
            host->hideModalPopup (panel);
        if (buildOnOpen)
            clearPanel();
        break;
    default:
        break;
    }
}

// Escape works like a click on the close button, so a framed list tells its cancelCallback. Other
// keys return false and can be handled elsewhere.
bool GenericImageList::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // The close button exists only after a full build, so without it the panel is closed directly.
    if (cancelButton != nullptr)
        buttonClicked (cancelButton);
    else
        slidePanelOut();
    return true;
}

void GenericImageList::controlChanged (juce::Component* sender)
{
    // The test for a null sender matters because autoCloseCheckbox is null too when no panel is
    // built, and the two would compare equal.
    if (sender != nullptr && sender == autoCloseCheckbox)
        setShouldCloseAfterChoice (autoCloseCheckbox->isChecked());
}
