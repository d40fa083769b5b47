/*
 * Shows help once per name: a small clickable picture, a full-area dark veil with a picture, or a
 * chain of call-out boxes pointing at controls. Each entry point turns the name into a key, asks
 * whether that key is still due, records it as shown and then opens the component through the
 * popup host, or through plain JUCE modality when there is no host. These components live on the
 * heap and delete themselves when dismissed or after the last tip, so callers must treat returned
 * pointers as short-lived. The tip chain either blocks in modal loops or advances by callback.
 */
#include "toolkit_extra/SxPictureWizards.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUserSettings.h"

namespace
{
// Null when no popup host is registered; callers must handle that case.
juce::Component* popupParent()
{
    auto* host = SxServices::current().popups;
    return host != nullptr ? host->getPopupParent() : nullptr;
}

void showModal (juce::Component* c, int mode)
{
    // Without a host, the final false tells JUCE not to delete the component on dismissal, because
    // the code here does its own deleting.
    if (auto* host = SxServices::current().popups)
        host->showModalPopup (c, mode);
    else
        c->enterModalState (false, nullptr, false);
}

void hideModal (juce::Component* c)
{
    // Without a host, modality is ended if the component is anywhere on the modal stack, not just
    // in front.
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (c);
    else if (c->isCurrentlyModal (false))
        c->exitModalState (0);
}
} // namespace

//==============================================================================
SxSingleWizardController* SxSingleWizardController::show (const juce::Image& image, const juce::String& name,
                                                          bool forceOpen, bool fadeIn, int bottomMargin, bool centred)
{
    const auto key = keyFor (name);
    // A forced opening still marks the key below, so a later unforced call counts it as already
    // shown.
    if (! sxShouldShowOnce (key) && ! forceOpen)
        return nullptr;
    auto* wizard = new SxSingleWizardController (image, fadeIn, bottomMargin, centred);
    sxMarkShown (key);
    showModal (wizard, 1);
    return wizard;
}

SxSingleWizardController::SxSingleWizardController (const juce::Image& picture, bool fadeIn, int bottomMargin,
                                                    bool centred)
    : image (picture)
{
    // The picture is drawn at half its pixel size: an 800 by 600 image gives a 400 by 300
    // component. An odd pixel is dropped.
    const int w = image.getWidth() / 2, h = image.getHeight() / 2;
    if (auto* parent = popupParent())
        parent->addAndMakeVisible (this, -1);
    else
        setVisible (true);
    // The expressions are left, top, right, bottom. With w 400, h 300, a bottom margin of 20 and a
    // 1000 by 800 parent, left is 500 - 200 = 300 and top is 800 - 320 = 480, so the bottom edge
    // is at 780, 20 above the parent's.
    const juce::String left = "(parent.width / 2) - (" + juce::String (w) + " / 2 )";
    if (centred)
        sxSetBoundsExpression (*this, left + " , (parent.height -" + juce::String (h) + ") / 2, left + " +
                                          juce::String (w) + " , top + " + juce::String (h));
    else
        sxSetBoundsExpression (*this, left + " , parent.height -" + juce::String (bottomMargin + h) + ", left + " +
                                          juce::String (w) + " , top + " + juce::String (h));
    // With no parent there is nothing for the parent terms to refer to, so the size is set
    // directly.
    if (getParentComponent() == nullptr)
        setSize (w, h);
    if (fadeIn)
    {
        // Made transparent before the animation starts, so the picture does not flash at full
        // strength first.
        setAlpha (0.0f);
        animator.fadeIn (this, 700);
    }
}

void SxSingleWizardController::paint (juce::Graphics& g)
{
    g.drawImage (image, getLocalBounds().toFloat());
}

void SxSingleWizardController::mouseUp (const juce::MouseEvent&)
{
    close();
}

void SxSingleWizardController::dismiss()
{
    close();
}

void SxSingleWizardController::close()
{
    // Modality must end while the object still exists; after the delete no member may be touched,
    // so callers return straight away.
    hideModal (this);
    delete this;
}

//==============================================================================
void SxWizardController::show (const juce::Image& image, const juce::String& name, bool forceOpen)
{
    // Null when the key was already shown and opening was not forced; then there is no loop to
    // run.
    juce::Component::SafePointer<SxWizardController> wizard (open (image, name, forceOpen));
    if (wizard != nullptr)
        wizard->runModalLoop(); // ends when a click has closed and deleted the veil
}

SxWizardController* SxWizardController::open (const juce::Image& image, const juce::String& name, bool forceOpen)
{
    const auto key = keyFor (name);
    if (! sxShouldShowOnce (key) && ! forceOpen)
        return nullptr;
    auto* wizard = new SxWizardController (image);
    sxMarkShown (key);
    showModal (wizard, 0);
    return wizard;
}

SxWizardController::SxWizardController (const juce::Image& picture)
    : SxComponent (juce::String())
    , image (picture)
{
    if (auto* parent = popupParent())
        parent->addAndMakeVisible (this, -1);
    setBounds ("0, 0, left + parent.width, top + parent.height");
    repaint();
}

void SxWizardController::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 195));
    // Half size and centred: in a 1000 wide veil an 800 pixel wide image is drawn 400 wide from x
    // = 500 - 200 = 300.
    const int w = image.getWidth() / 2, h = image.getHeight() / 2;
    const int x = getWidth() / 2 - w / 2, y = getHeight() / 2 - h / 2;
    // Image drawing uses the context's current opacity, so it is set to full and the picture does
    // not take on the veil's translucency.
    g.setOpacity (1.0f);
    g.drawImage (image, juce::Rectangle<int> (x, y, w, h).toFloat());
    // The 5 pixel line is centred on the picture's edge, so about half of it covers the picture;
    // it is drawn last to stay on top.
    g.setColour (juce::Colour (150, 150, 150));
    g.drawRoundedRectangle (juce::Rectangle<int> (x, y, w, h).toFloat(), 7.0f, 5.0f);
}

void SxWizardController::mouseDown (const juce::MouseEvent&)
{
    hideModal (this);
    delete this;
}

//==============================================================================
void SxPopupWizardControllerLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // While the label is being edited its text is left to the editor, which would otherwise be
    // drawn over a second copy.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto border = label.getBorderSize();
        // The y argument is the first line's baseline, so passing the ascent puts the top of the
        // text at the label's top edge. The left border is taken off twice, as the right margin
        // too: width 205 with border 5 wraps at 195.
        g.drawMultiLineText (label.getText(), border.getLeft(), (int) font.getAscent(),
                             label.getWidth() - 2 * border.getLeft(), juce::Justification::left);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}

//==============================================================================
SxWizardCallOutBox::SxWizardCallOutBox (juce::Component* c, const juce::Rectangle<int>& areaToPointTo,
                                        juce::Component* parent, bool vertical)
    : SxCallOutBox (c, areaToPointTo, parent, vertical)
{
    fillOpacity = 1.0f;
    // The base placed the box before this class's placement existed; place it again.
    refreshPosition();
}

void SxWizardCallOutBox::paint (juce::Graphics& g)
{
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::mitered;
    g.setColour (juce::Colour (58, 70, 184).withAlpha ((juce::uint8) (int) (fillOpacity * 255.0f)));
    g.fillPath (outline);
    g.setColour (juce::Colour (84, 197, 213));
    // The white line covers the middle 2 of these 4 pixels, leaving a 1 pixel coloured rim on
    // either side. Swapping the strokes would hide the white.
    g.strokePath (outline, juce::PathStrokeType (4.0f, joint, juce::PathStrokeType::butt));
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, joint, juce::PathStrokeType::butt));
}

void SxWizardCallOutBox::updatePosition (const juce::Rectangle<int>& areaToPointTo,
                                         const juce::Rectangle<int>& areaToFitIn)
{
    // Vertical tips are offered below and above the target, others right and left of it.
    if (verticalOnly)
        placeOnSides (areaToPointTo, areaToFitIn, { below, above });
    else
        placeOnSides (areaToPointTo, areaToFitIn, { right, left });
}

//==============================================================================
void SxPopupWizardController::run (const juce::String& name, const std::vector<PopupWizardTip>& tips, bool forceOpen)
{
    const auto key = keyFor (name);
    // Must be read before the key is marked, or a first run would already count as shown. The key
    // is marked even when nothing opens.
    const bool show = sxShouldShowOnce (key) || forceOpen;
    sxMarkShown (key);
    if (show)
        (new SxPopupWizardController (tips, true))->showNextTip(); // returns after the last tip
}

SxPopupWizardController* SxPopupWizardController::start (const juce::String& name,
                                                         const std::vector<PopupWizardTip>& tips, bool forceOpen)
{
    const auto key = keyFor (name);
    const bool show = sxShouldShowOnce (key) || forceOpen;
    sxMarkShown (key);
    // An empty list is stopped here because showNextTip would delete the controller and leave a
    // dangling pointer to return.
    if (! show || tips.empty())
        return nullptr;
    auto* controller = new SxPopupWizardController (tips, false);
    controller->showNextTip();
    return controller;
}

SxPopupWizardController::SxPopupWizardController (const std::vector<PopupWizardTip>& t, bool loops)
    : SxComponent ("SxPopupWizardController")
    , lookAndFeel (std::make_unique<SxPopupWizardControllerLookAndFeel>())
    , tips (t)
    , modalLoops (loops)
{
}

SxPopupWizardController::~SxPopupWizardController()
{
    // Runs before the members are destroyed, so the label is gone before the look-and-feel it
    // points to. It also removes an open box if the controller is deleted early.
    deleteCurrentCallOut();
}

juce::Rectangle<int> SxPopupWizardController::measureTip (const juce::String& text)
{
    // Measured in bold although the label draws plain text, with lines balanced within 250 pixels.
    // Fractions are cut before 5 is added: a layout of 200.7 by 36.2 gives 205 by 41.
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.append (text, juce::Font (15.0f, juce::Font::bold), juce::Colours::black);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 250.0f);
    return { (int) layout.getWidth() + 5, (int) layout.getHeight() + 5 };
}

void SxPopupWizardController::deleteCurrentCallOut()
{
    if (currentCallOut == nullptr)
        return;
    // Holds the content until the function ends, so it is destroyed after the box that shows it.
    std::unique_ptr<juce::Component> content (currentCallOut->getContent());
    auto* box = currentCallOut;
    // Both links are cut before the box is destroyed, so a call arriving during the teardown finds
    // no current box and the box has no owner to notify.
    currentCallOut = nullptr;
    box->ownerCallback = nullptr;
    if (auto* parent = box->getParentComponent())
        parent->removeChildComponent (box);
    delete box;
    // The content (and its label) go with it; the label's look-and-feel is ours and outlives it.
}

void SxPopupWizardController::showNextTip()
{
    // With modal loops each pass shows one tip and waits for it; otherwise the function returns
    // after one tip and controlChanged calls it again.
    for (;;)
    {
        ++tipIndex;
        if (tipIndex >= (int) tips.size())
        {
            // The controller ends its own life here, so callers must not use it after this call
            // unless they know a tip was left.
            delete this;
            return;
        }
        const auto& tip = tips[(size_t) tipIndex];
        const auto size = measureTip (tip.text);

        auto* content = new SxComponent (juce::String());
        content->setSize (size.getWidth(), size.getHeight());
        auto* label = new juce::Label ("tipLabel", tip.text);
        label->setLookAndFeel (lookAndFeel.get());
        label->setBorderSize ({ 5, 5, 5, 5 });
        label->setMinimumHorizontalScale (0.9f);
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        content->addAndMakeVisible (label);
        label->setJustificationType (juce::Justification::topLeft);
        // Clicks pass through the label to the components behind it.
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (0, 0, size.getWidth(), size.getHeight());

        auto* parent = popupParent();
        juce::Rectangle<int> area;
        // The target's bounds are relative to its own parent, so they are converted to the popup
        // parent's coordinates, or to screen coordinates when there is none. A tip without a
        // target keeps an empty area at 0, 0.
        if (tip.target != nullptr)
            area = parent != nullptr ? parent->getLocalArea (tip.target->getParentComponent(), tip.target->getBounds())
                                     : tip.target->getScreenBounds();

        currentCallOut = new SxWizardCallOutBox (content, area, parent, tip.vertical);
        currentCallOut->refreshPosition();
        showModal (currentCallOut, 0);
        if (! modalLoops)
        {
            currentCallOut->ownerCallback = this; // its dismissal brings the next tip
            return;
        }
        // Blocks until the box is dismissed; it is then deleted before the next pass overwrites
        // the pointer.
        currentCallOut->runModalLoop();
        deleteCurrentCallOut();
    }
}

void SxPopupWizardController::controlChanged (juce::Component* sender)
{
    // Ignores calls from anything but the box now showing, so a stale sender cannot skip a tip.
    if (sender == nullptr || sender != currentCallOut)
        return;
    // The box allows its owner to delete it from this call.
    deleteCurrentCallOut();
    // Must stay last, since after the final tip it deletes this controller.
    showNextTip();
}
