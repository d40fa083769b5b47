/*
 * Slides a panel of controls in and out at the right edge of the application component.
 * buildInterface assembles the panel once inside a parent, so that its bounds expressions have
 * sizes to work from, and then takes it out again. Opening and closing both freeze the panel's
 * bounds, animate its x position and start timers as long as the slide, whose callbacks restore a
 * bounds expression or end the modal state. The open button's component name decides what its next
 * click does. The owner must fill layout and set title and fillsPanel before buildInterface, which
 * reads them.
 */
#include "toolkit_extra/SxGenericSlideLayoutComponent.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The label becomes a child of the button and lets clicks through, so the button still receives
// them. Centring uses the sizes of this moment, so the button must have its bounds before this is
// called.
void addCaption (juce::Component& button, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    button.addAndMakeVisible (label);
    label->setSize (190, 23);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
}

// One pixel past the parent's right edge, and 50 wider than the parent: a 256 wide parent gives a
// panel of 306, the width restingBounds also uses.
const char* const parkedBounds = "parent.width + 1, 0, left + parent.width + 50, top+parent.height";

// The resting open place: to the right edge, from y 34 down to the preset bar when the window has
// one, else to its bottom.
juce::String restingBounds (juce::Component* app, bool offScreen)
{
    const bool hasPresetBar = app != nullptr && app->findChildWithID ("presetControlComponent") != nullptr;
    // The panel is 306 wide but only 256 of it shows; the last 50 hang over the right edge. Off
    // screen it starts at parent.width + 1, which is 257 to the right of the open place.
    const juce::String left = offScreen ? "parent.width + 1" : "parent.width - 256";
    // The two top terms cancel out, so the bottom edge sits one pixel into the preset bar: a bar
    // at y 700 gives 701.
    return left + ", 34, left + 256 + 50, " +
           (hasPresetBar ? "top + presetControlComponent.top - top + 1" : "parent.height");
}
} // namespace

SxGenericSlideLayoutComponentModalContainer::SxGenericSlideLayoutComponentModalContainer (
    SxGenericSlideLayoutComponent* o)
    : SxComponent ("slideComponent")
    , owner (o)
{
}

// Goes through closePanel, so a dismissal plays the slide and ends the modal state by timer. While
// the panel is still sliding, closePanel ignores the request.
void SxGenericSlideLayoutComponentModalContainer::dismiss()
{
    if (owner != nullptr)
        owner->closePanel();
}

SxGenericSlideLayoutComponent::SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& text)
    : SxComponent (name)
    , buttonText (text)
{
    // Made here rather than in buildInterface so that the owner can fill it first. Until it is
    // added to the content component, the destructor has to delete it.
    layout = new SxLayoutController (5);
    sxSetBoundsExpression (*layout, "10, 0, left + parent.width - 12, top + parent.height");
}

SxGenericSlideLayoutComponent::~SxGenericSlideLayoutComponent()
{
    // Timers and animation stop before the panel is deleted, as they work on it.
    stopTimer (restOpenTimer);
    stopTimer (parkTimer);
    stopTimer (endModalTimer);
    animator.cancelAllAnimations (false);
    if (panel != nullptr)
    {
        // The modal state must end while the panel still exists. Passing false also finds the
        // panel when another modal component lies in front of it.
        if (auto* host = SxServices::current().popups; host != nullptr && panel->isCurrentlyModal (false))
            host->hideModalPopup (panel);
        delete panel.getComponent(); // its children (the scroller with the content and layout) go with it
    }
    else if (scroller == nullptr)
    {
        delete layout; // never built: nothing else owns it
    }
    // A panel deleted with the application component took the scroller and the layout with it.
}

juce::Component* SxGenericSlideLayoutComponent::applicationComponent() const
{
    auto* host = SxServices::current().popups;
    return host != nullptr ? host->getPopupParent() : nullptr;
}

void SxGenericSlideLayoutComponent::buildInterface()
{
    // The scroller doubles as the mark that the interface has been built, so a second call does
    // nothing. The destructor reads it the same way.
    if (scroller != nullptr)
        return;
    // Clicks on the bare area pass through to what lies behind; the open button, as a child, still
    // gets its own.
    setInterceptsMouseClicks (false, true);

    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->addMouseListener (this, true);

    openButton = new SxThreeImageButton ("ImageButtonClosed", {}, false);
    addAndMakeVisible (openButton);
    sxSetBoundsExpression (*openButton, "8, 0, left + parent.width - 8, top + parent.height");
    openButton->addListener (this);
    addCaption (*openButton, "randomButtonButtonLabel", buttonText);

    panel = new SxGenericSlideLayoutComponentModalContainer (this);
    auto* host = SxServices::current().popups;
    auto* effectPanel = host != nullptr ? host->getEffectControlPanel() : nullptr;
    // A parent is needed during the build so that the expressions below give real sizes. Without
    // one, the fixed 306 x 400 stands in.
    auto* buildParent = effectPanel != nullptr ? effectPanel : applicationComponent();
    if (buildParent != nullptr)
    {
        buildParent->addAndMakeVisible (panel);
        panel->toFront (false);
        sxSetBoundsExpression (*panel, parkedBounds);
    }
    else
    {
        panel->setSize (306, 400);
    }

    // Three strips form the background, added first so that the later children lie on top. At a
    // height of 400 they cover 0 to 27, 27 to 373 and 373 to 400.
    auto tiles = [this] (const char* l, const char* m, const char* r, const juce::String& bounds)
    {
        auto* tile = new HorizontalTileComponent (sxUiImage (l), sxUiImage (m), sxUiImage (r));
        panel->addAndMakeVisible (tile);
        sxSetBoundsExpression (*tile, bounds);
    };
    tiles ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right", "0, 0, left+parent.width + 50, top+27");
    tiles ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right",
           "0, 27, left + parent.width + 50, top + parent.height - 27 - 27");
    tiles ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right",
           "0, parent.height - 27, left + parent.width + 50, top+27");
    auto inset = [this] (const char* name, const char* image, const juce::String& bounds)
    {
        auto* c = new juce::ImageComponent (name);
        c->setImage (sxUiImage (image), juce::RectanglePlacement::stretchToFit);
        panel->addAndMakeVisible (c);
        sxSetBoundsExpression (*c, bounds);
    };
    inset ("topInsetImgComp", "ui_inset-rpanel-top", "3, 30, left+parent.width - 6, top+27");
    inset ("centerInsetImgComp", "ui_inset-rpanel-center", "3, 27, left+parent.width - 6, parent.height - 27 - 71");
    inset ("bottomInsetImgComp", "ui_inset-rpanel-bottom", "3, parent.height - 27 - 71, left+parent.width - 6, top+27");

    panel->addAndMakeVisible (scroller);
    // Leaves out the 50 pixels that hang over the window's edge, so in a 306 wide panel the
    // scroller takes the visible 256. Its bottom, 71 above the panel's, meets the end of the lower
    // inset.
    sxSetBoundsExpression (*scroller, "0, 35, left + parent.width - 50, parent.height - 71");

    auto* titleLabel = new juce::Label ("presetEffectTitleLabel", title);
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    titleLabel->setFont (juce::Font (14.0f, juce::Font::plain));
    panel->addAndMakeVisible (titleLabel);
    sxSetBoundsExpression (*titleLabel, "0, 3, left + parent.width-45, top + 23");
    titleLabel->setJustificationType (juce::Justification::centred);

    contentComponent = new juce::Component ("insideComponent");
    // The height of 10000 is provisional: it gives the layout room while the children are placed,
    // and is cut to the measured height further down.
    contentComponent->setBounds (10, 0, juce::jmax (0, scroller->getWidth() - 10), 10000);
    contentComponent->setVisible (true);
    contentComponent->addAndMakeVisible (layout);

    auto* close = new SxImageButton ("ImageListCancel");
    const auto closeImage = sxUiImage ("butn_blu-dialog-r");
    close->setImages (true, true, true, closeImage, 1.0f, {}, closeImage, 1.0f, {},
                      sxUiImage ("butn_blu-dialog-r-down"), 1.0f, {}, 0.5f);
    panel->addAndMakeVisible (close);
    sxSetBoundsExpression (*close,
                           "(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");
    close->addListener (this);
    addCaption (*close, "cancelImageListLabel", "Close");

    autoCloseCheckbox = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
    panel->addAndMakeVisible (autoCloseCheckbox);
    sxSetBoundsExpression (*autoCloseCheckbox,
                           "(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");
    if (autoCloseCheckbox->label != nullptr)
        autoCloseCheckbox->label->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
    autoCloseCheckbox->setChecked (GenericImageList::shouldCloseAfterChoice());

    // Must run before contentHeight is read, since the content component takes its final height
    // from it.
    layout->layoutChildren();
    if (fillsPanel)
        sxSetBoundsExpression (*contentComponent, "0, 0, left + parent.width, top + parent.height");
    else
        contentComponent->setBounds (0, 0, contentComponent->getWidth(), layout->contentHeight);

    scroller->setScrollBarsShown (true, false);
    scroller->horizontalDrag = false;
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (contentComponent, true);
    savedViewPosition = scroller->getViewPosition();
    // Listening to nested children too lets the scroller see pointer events that begin on a
    // control inside the content.
    contentComponent->addMouseListener (scroller, true);

    // Out of its build parent, the panel belongs to no component until it is first opened; if that
    // does not happen, the destructor deletes it.
    if (auto* parent = panel->getParentComponent())
        parent->removeChildComponent (panel);
}

void SxGenericSlideLayoutComponent::togglePanel()
{
    // Acts as a click on the open button, so the button's current name decides between opening and
    // closing.
    if (openButton != nullptr)
        buttonClicked (openButton);
}

void SxGenericSlideLayoutComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr || panel == nullptr)
        return;
    const auto name = button->getName();
    if (name == "ImageButtonClosed" && button == openButton)
    {
        if (animator.isAnimating (panel))
            return;
        auto* app = applicationComponent();
        if (app != nullptr)
            app->addAndMakeVisible (panel, -1);
        // The first call works out the off-screen start in the application component; the second
        // drops the expression, which would otherwise compete with the animation over the bounds.
        sxSetBoundsExpression (*panel, restingBounds (app, true));
        sxSetBoundsExpression (*panel, {});
        const auto b = panel->getBounds();
        // In a window 1200 wide the panel slides from 1201 to 944, which is parent.width - 256,
        // the place the resting expression gives.
        animator.animateComponent (panel, b.withX (b.getX() - 257), 1.0f, slideMs, false, 0.5, 0.5, 10);
        scroller->setViewPosition (savedViewPosition);
        startTimer (restOpenTimer, slideMs);
        // A park still pending from an earlier close would throw the newly opened panel off
        // screen.
        stopTimer (parkTimer);
        openButton->setName ("ImageButtonOpened");
        if (auto* host = SxServices::current().popups)
            host->showModalPopup (panel, 0);
        // Read again at each opening because the setting is shared through GenericImageList and
        // may have changed since the build.
        autoCloseCheckbox->setChecked (GenericImageList::shouldCloseAfterChoice());
        open = true;
    }
    else if (name == "ImageButtonOpened" || name == "ImageListCancel")
    {
        closePanel();
    }
    else
    {
        // Reached by a button other than the open and close ones, taken as a choice in the panel.
        // Apart from the build, this is the one place that stores the scroll position, so closing
        // with "Close" leaves the earlier one in force.
        savedViewPosition = scroller->getViewPosition();
        if (openButton != nullptr && GenericImageList::shouldCloseAfterChoice())
            closePanel();
    }
}

void SxGenericSlideLayoutComponent::closePanel()
{
    // A request during a slide is dropped, not queued, so the panel cannot start back from a
    // halfway position.
    if (panel == nullptr || animator.isAnimating (panel))
        return;
    sxSetBoundsExpression (*panel, {});
    const auto b = panel->getBounds();
    // From 944 in a 1200 wide window this ends at 1200, just out of sight; parking then moves it
    // one pixel further.
    animator.animateComponent (panel, b.withX (b.getX() + 256), 1.0f, slideMs, false, 0.5, 0.5, 9);
    startTimer (parkTimer, slideMs);
    // The panel stays modal until the slide is over, when this timer releases it.
    startTimer (endModalTimer, slideMs);
    // A resting-place timer still pending would pull the closing panel back into view.
    stopTimer (restOpenTimer);
    if (openButton != nullptr)
        openButton->setName ("ImageButtonClosed");
    open = false;
}

void SxGenericSlideLayoutComponent::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped, so stopping it first makes each of these fire once per
    // slide. The panel is checked afterwards because the application component may have deleted it
    // in the meantime.
    stopTimer (timerId);
    if (panel == nullptr)
        return;
    switch (timerId)
    {
    case restOpenTimer:
        // Same place as the animation's end, so nothing jumps, but as an expression it follows the
        // window's size again.
        sxSetBoundsExpression (*panel, restingBounds (applicationComponent(), false));
        break;
    case parkTimer:
        sxSetBoundsExpression (*panel, parkedBounds);
        break;
    case endModalTimer:
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (panel);
        break;
    default:
        break;
    }
}

void SxGenericSlideLayoutComponent::controlChanged (juce::Component* sender)
{
    // Only the auto-close checkbox is handled; a report from another control leaves the shared
    // setting alone.
    if (sender == nullptr || sender != autoCloseCheckbox)
        return;
    GenericImageList::setShouldCloseAfterChoice (autoCloseCheckbox->isChecked()); // stores and saves
}
