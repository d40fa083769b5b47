/*
 * Adapts GenericImageList in three ways: a list that toggles several names, a one-row strip that
 * opens along the bottom of the main component, and a list whose panel carries a colour chip. They
 * hook in at the same points: buildPanel makes or alters the panel, and buttonClicked takes the
 * clicks it cares about and passes the rest to the base. The panel, scroller and buttons are the
 * base's shared state; an existing scroller or a filled button list marks a panel as built. The
 * chip lives on that panel, so it has to be deleted before the panel is.
 */
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxPanels.h"
#include <algorithm>

MultiSelectionImageList::MultiSelectionImageList (const juce::String&, bool isFullWidth, bool isInCallOut,
                                                  juce::String boundsOfCallOut)
    : GenericImageList (isFullWidth, isInCallOut, std::move (boundsOfCallOut), false)
{
}

// Lets the base build the whole panel, then takes the auto-close checkbox out again, since a click
// here toggles a name and does not end the choosing. The pointer is nulled so that later code
// cannot reach the deleted checkbox.
void MultiSelectionImageList::buildPanel (bool)
{
    GenericImageList::buildPanel (false);
    if (autoCloseCheckbox != nullptr)
    {
        if (auto* parent = autoCloseCheckbox->getParentComponent())
            parent->removeChildComponent (autoCloseCheckbox);
        delete autoCloseCheckbox;
        autoCloseCheckbox = nullptr;
    }
}

// Thumbnails are recognised by their place in buttons, and that place is the index into names;
// other buttons, such as the opener, go to the base. With names A, B, C, clicking B, A, B leaves
// selectedNames as B, then B A, then A, so the order is that of choosing. Thumbnails that share a
// name share one entry.
void MultiSelectionImageList::buttonClicked (juce::Button* button)
{
    const auto found = std::find (buttons.begin(), buttons.end(), button);
    if (found == buttons.end())
    {
        GenericImageList::buttonClicked (button);
        return;
    }
    const auto index = (size_t) std::distance (buttons.begin(), found);
    // There can be more buttons than names; a thumbnail without a name is ignored.
    if (index >= names.size())
        return;
    const auto& name = names[index];
    const auto chosen = std::find (selectedNames.begin(), selectedNames.end(), name);
    if (chosen != selectedNames.end())
        selectedNames.erase (chosen);
    else
        selectedNames.push_back (name);
}

//==============================================================================
#include "toolkit/ImageListModal.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

SxHorizontalMobileImageList::SxHorizontalMobileImageList (const juce::String&)
    : GenericImageList (false, false, "0, 0, left + parent.width, top + parent.height", false)
{
}

// Hides the popup and detaches the panel without deleting it, so the next opening shows the same
// built strip again.
void SxHorizontalMobileImageList::slidePanelOut()
{
    if (panel == nullptr)
        return;
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (panel);
    if (auto* parent = panel->getParentComponent())
        parent->removeChildComponent (panel);
    opened = false;
}

// Handles opening and cancelling itself and returns before the base sees those clicks; thumbnail
// clicks still go to the base.
void SxHorizontalMobileImageList::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == "ImageButtonClosed")
    {
        auto* main = mainComponent();
        if (panel == nullptr || main == nullptr || animator.isAnimating (panel))
            return;
        if (scroller != nullptr)
            scroller->setViewPosition (savedViewPosition);
        main->addAndMakeVisible (panel);
        // Places the strip 10 pixels above the bottom edge over the full width, keeping the height
        // it got at the build. In a main component 800 high, a panel of 120 gets y = 670.
        panel->setBounds (0, main->getHeight() - 10 - panel->getHeight(), main->getWidth(), panel->getHeight());
        if (auto* host = SxServices::current().popups)
            host->showModalPopup (panel, 0);
        opened = true;
        return;
    }
    if (name == "ImageListCancel")
    {
        slidePanelOut();
        return;
    }
    GenericImageList::buttonClicked (button);
}

// Builds the strip in one go: opener, panel frame, scroller, then one button per image. The list
// needs its final size beforehand, because the opener and its border are measured from it.
void SxHorizontalMobileImageList::buildPanel (bool)
{
    // A second call on a built list changes nothing; the scroller and the buttons must both be
    // gone before a new build can run.
    if (scroller != nullptr || ! buttons.empty())
        return;
    // The list itself lets clicks pass, while its children, such as the opener, still receive
    // them.
    setInterceptsMouseClicks (false, true);
    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");

    if (hasOpener)
    {
        // The opener and its decorations are made afresh at every build.
        const auto first = gridImage (0);
        openerButton = new juce::ImageButton ("ImageButtonClosed");
        openerButton->setImages (false, true, false, first, 0.8f, {}, first, 0.9f, {}, first, 1.0f, {}, 0.0f);
        openerButton->addListener (this);
        openerButton->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
        addAndMakeVisible (openerButton);
        auto* shadow = new juce::ImageComponent();
        shadow->setImage (sxUiImage ("shadow-image-list"), juce::RectanglePlacement::stretchToFit);
        shadow->setInterceptsMouseClicks (false, false);
        shadow->setBounds (openerButton->getBounds());
        addAndMakeVisible (shadow);
        auto* border = new juce::ImageComponent ("TempImageComp");
        border->setImage (sxUiImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
        border->setInterceptsMouseClicks (false, false);
        border->setBounds (getLocalBounds());
        addAndMakeVisible (border);

        auto* container = new ImageListModalContainer ("slideComponent");
        container->owner = this;
        panel = container;
        auto* host = fullWidth ? mainComponent() : effectControlPanel();
        if (host != nullptr)
        {
            host->addAndMakeVisible (panel);
            panel->toFront (true);
            // While it is being built the panel sits just past the host's right edge, out of view.
            // It needs a parent at this point because its width is given in terms of parent.width.
            sxSetBoundsExpression (*panel, "parent.width + 1, 0, left + parent.width, top+120");
        }
        else
        {
            panel->setVisible (true);
            panel->setBounds (0, 0, 2 * panelWidth, stripHeight);
        }
        auto tile = [this] (const char* l, const char* m, const char* r, const char* bounds)
        {
            auto* t = new HorizontalTileComponent (sxUiImage (l), sxUiImage (m), sxUiImage (r));
            panel->addAndMakeVisible (t);
            sxSetBoundsExpression (*t, bounds);
        };
        tile ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right", "0, 0, left+parent.width, top+27");
        tile ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right",
              "0, 27, left + parent.width, top + parent.height - 27 - 27");
        tile ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right",
              "0, parent.height - 27, left + parent.width, top+27");
        auto* body = new ColorComponent();
        body->colour = juce::Colour (32, 32, 32);
        body->setOpaque (true);
        panel->addAndMakeVisible (body);
        sxSetBoundsExpression (*body, "3, 27, left+parent.width - 6, top + parent.height - 5");
        auto* label = new juce::Label ("presetEffectTitleLabel", title);
        label->setFont (juce::Font (14.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::centred);
        panel->addAndMakeVisible (label);
        sxSetBoundsExpression (*label, "0, 3, left + parent.width-5, top + 23");
        panel->addAndMakeVisible (scroller);
        sxSetBoundsExpression (*scroller, "3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
    }
    else
    {
        addAndMakeVisible (scroller);
        sxSetBoundsExpression (*scroller, "0,0, parent.width, parent.height");
    }

    rows = 1;
    if (columns == 0)
        columns = 1;
    horizontal = true;
    // The thumbnail size follows from the scroller's height, so the scroller must have its bounds
    // by now. A panel 120 high leaves 120 - 27 - 5 = 88 for the scroller and 68 for a thumbnail;
    // jmax keeps the size positive when there is no room.
    thumbSize = juce::jmax (1, scroller->getHeight() - 20);
    int x = gap, y = 5;
    auto* content = new juce::Component ("insideComponent");
    const int stripWidth = imageCount * (thumbSize + gap) + gap;
    // This height is provisional; the real one is set after the loop, once y is known.
    content->setBounds (0, 0, stripWidth, 2 * imageCount * thumbSize);
    const auto shadowImage = sxUiImage ("shadow-preset");
    const auto badge = sxUiImage ("Thumbnail_Number-Circle");
    for (int i = 0; i < imageCount; ++i)
    {
        const auto image = gridImage (i);
        // Composed once and captured, so the strip scrolls a single picture per thumbnail.
        juce::Component composed ("ThumbContainer");
        composed.setSize (thumbSize + 8, thumbSize + 8);
        juce::ImageComponent shadow;
        shadow.setImage (shadowImage, juce::RectanglePlacement::fillDestination);
        shadow.setBounds (composed.getLocalBounds());
        composed.addAndMakeVisible (shadow);
        juce::ImageButton face;
        face.setImages (true, true, true, image, 1.0f, {}, image, 0.7f, {}, image, 0.7f, {}, 0.0f);
        // The composed square is 8 pixels larger than the face. An offset of 4 centres the face on
        // its shadow, and 0 lets the shadow show at the right and below only.
        face.setBounds (centreOnShadows ? 4 : 0, centreOnShadows ? 4 : 0, thumbSize, thumbSize);
        composed.addAndMakeVisible (face);
        juce::ImageComponent numberBadge;
        juce::Label number ("numberLabel", juce::String (i + 1));
        if (showNumbers)
        {
            const int badgeSize = (int) (0.3 * thumbSize);
            numberBadge.setImage (badge, juce::RectanglePlacement::stretchToFit);
            numberBadge.setSize (badgeSize, badgeSize);
            numberBadge.setCentrePosition (thumbSize / 2, thumbSize / 2);
            face.addAndMakeVisible (numberBadge);
            number.setFont (juce::Font (9.0f, juce::Font::plain));
            number.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
            number.setSize ((int) (0.3 * thumbSize + 4), badgeSize);
            number.setCentrePosition (thumbSize / 2, thumbSize / 2);
            number.setJustificationType (juce::Justification::centred);
            number.setBorderSize ({});
            face.addAndMakeVisible (number);
        }
        // Captured at twice the size: a 68-pixel thumbnail gives a 76-pixel square and a 152-pixel
        // picture. The parts are locals declared after composed, so they are destroyed before
        // their parent.
        const auto picture = composed.createComponentSnapshot (composed.getLocalBounds(), true, 2.0f);

        // The button's name is the index from 0, while the badge shows the number from 1.
        auto* button = new juce::ImageButton (juce::String (i));
        button->setImages (true, true, true, picture, 1.0f, {}, picture, 0.7f, {}, picture, 0.7f, {}, 0.0f);
        button->setBounds (x, y, thumbSize + 8, thumbSize + 8);
        button->addListener (this);
        content->addAndMakeVisible (button);
        buttons.push_back (button);
        if (i == 0 && showSelectionFrame)
        {
            // One frame serves the whole strip and starts around the first thumbnail, 3 pixels out
            // on each side. As a child of content it scrolls with the thumbnails.
            selectionFrame = new juce::ImageComponent ("ImageListBorder");
            selectionFrame->setImage (sxUiImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
            selectionFrame->setInterceptsMouseClicks (false, false);
            selectionFrame->setBounds (x - 3, y - 3, thumbSize + 6, thumbSize + 6);
            content->addAndMakeVisible (selectionFrame);
        }
        x += thumbSize + gap;
        // With the strip width computed above, this holds only after the last thumbnail, and the
        // step down makes y the content's height. For 3 thumbnails of 68 and a gap of 5 the width
        // is 224; x goes 5, 78, 151, 224, and y ends at 5 + 73 = 78.
        if (x + thumbSize > content->getWidth())
        {
            y += gap + thumbSize;
            x = gap;
        }
    }
    // The close button is made, as the grid's always is, but the strip never shows it.
    cancelButton = new juce::ImageButton ("ImageListCancel");
    cancelButton->addListener (this);
    addChildComponent (cancelButton);

    content->setBounds (0, 0, stripWidth, y);
    scroller->setScrollBarsShown (false, true);
    scroller->horizontalDrag = true;
    scroller->setSize (scroller->getWidth(), (thumbSize + gap) * rows + 30);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (content, true);
    savedViewPosition = scroller->getViewPosition();
    // Also listens to the nested children, so a drag that starts on a thumbnail reaches the
    // scroller.
    content->addMouseListener (scroller, true);
    if (panel != nullptr)
    {
        // The expression is cleared before the panel leaves its host, so the panel keeps its size
        // and is no longer tied to a parent's width. The opener's click later puts it on the main
        // component.
        sxSetBoundsExpression (*panel, {});
        if (auto* parent = panel->getParentComponent())
            parent->removeChildComponent (panel);
    }
}

//==============================================================================

SxColorPickerImageList::SxColorPickerImageList (const juce::String&, const juce::String& caption, int* colour,
                                                bool isFullWidth, bool isInCallOut, juce::String boundsOfCallOut)
    : GenericImageList (isFullWidth, isInCallOut, std::move (boundsOfCallOut), false)
    , boundColour (colour)
    , pickerLabel (caption)
{
    autoCloseCheckbox = nullptr;
}

SxColorPickerImageList::~SxColorPickerImageList()
{
    // Before the base takes the panel down: the chip may sit on the list itself (no opener).
    deletePicker();
}

// Can be called repeatedly: the pointer is nulled after the delete, and a null chip ends the call
// at once.
void SxColorPickerImageList::deletePicker()
{
    if (colorPicker == nullptr)
        return;
    if (auto* parent = colorPicker->getParentComponent())
        parent->removeChildComponent (colorPicker);
    delete colorPicker;
    colorPicker = nullptr;
}

// Extends the base's panel with the chip. The order matters: a stale chip goes first, then the
// base builds, then the grid is moved and the new chip is added to the grid's parent.
void SxColorPickerImageList::buildPanel (bool)
{
    // The chip lives on the panel, so the panel must stay built while the list is closed.
    buildOnOpen = false;
    // A build from nothing makes a new panel; a chip still alive would be left on the old one.
    if (scroller == nullptr && buttons.empty())
        deletePicker();
    GenericImageList::buildPanel (false);
    // A chip that survived the check above belongs to the panel still in place, so there is
    // nothing to add.
    if (colorPicker != nullptr || scroller == nullptr)
        return;

    // The grid moves down to make room for the chip's row above it.
    auto* holder = scroller->getParentComponent();
    sxSetBoundsExpression (*scroller, {});
    juce::String pickerBounds ("10, 35, left + parent.width-25, top + 35");
    if (inCallOut)
    {
        sxSetBoundsExpression (*scroller, "0, 62, left + parent.width, top + parent.height - 76");
    }
    else if (fullWidth)
    {
        sxSetBoundsExpression (*scroller, "2, 70, left + parent.width - 0, parent.height - 71");
    }
    else
    {
        // The panel reaches 50 pixels beyond the window's edge; the chip stays in the visible part.
        sxSetBoundsExpression (*scroller, "2, 70, left + parent.width - 52, parent.height - 71");
        // For a panel 350 wide, 300 of it visible, the chip ends at 10 + 350 - 75 = 285 and the
        // grid at 2 + 350 - 52 = 300. The chip thus keeps the 15 pixels to the visible edge that
        // it has at full width.
        pickerBounds = "10, 35, left + parent.width-25 - 50, top + 35";
    }
    // Without a bound colour the grid keeps its lowered place and no chip is made.
    if (boundColour == nullptr || holder == nullptr)
        return;

    // The colour is a packed int of the model; the chip reads and writes the same 32 bits unsigned.
    colorPicker = new SxLabelColorPicker ("colorPicker", pickerLabel, reinterpret_cast<juce::uint32*> (boundColour),
                                          false, false);
    holder->addAndMakeVisible (colorPicker);
    sxSetBoundsExpression (*colorPicker, pickerBounds);
    // Routes the call-out's dismissal to controlChanged below, which reports the edited colour.
    if (inCallOut && callOut != nullptr)
        callOut->ownerCallback = this;
    colorPicker->updateFromModel();
}

// The chip goes before the base clears the panel it sits on; in the other order colorPicker could
// be left pointing at a component already taken down.
void SxColorPickerImageList::clearPanel()
{
    deletePicker();
    GenericImageList::clearPanel();
}

void SxColorPickerImageList::buttonClicked (juce::Button* button)
{
    // The name is copied first because it is tested again after the base has handled the click.
    const auto name = button->getName();
    // The model may have changed while the panel was closed.
    if (name == "ImageButtonClosed" && colorPicker != nullptr)
        colorPicker->updateFromModel();
    GenericImageList::buttonClicked (button);
    // Cancelling still reports the choice: the colour may have been edited.
    if (name == "ImageListCancel")
        triggerAsyncUpdate();
}

void SxColorPickerImageList::closePanel()
{
    // Reported once the panel has gone, and only when this call closed it: a close during the
    // slide-in is ignored by the slide, and a closed panel has nothing to report.
    const bool wasOpen = opened;
    slidePanelOut();
    if (wasOpen && ! opened)
        startTimer (102, reportAfterCloseMs);
}

void SxColorPickerImageList::controlChanged (juce::Component* sender)
{
    // The call-out tells its owner that it was dismissed: the colour may have been edited in it.
    if (sender != nullptr && sender == callOut)
    {
        triggerAsyncUpdate();
        return;
    }
    GenericImageList::controlChanged (sender);
}

// Refreshes the chip alone, not the chosen thumbnail. Without a built panel there is no chip and
// nothing is lost, because buildPanel reads the colour when it makes one.
void SxColorPickerImageList::updateFromModel()
{
    if (colorPicker != nullptr)
        colorPicker->updateFromModel();
}
