/*
 * Provides small containers and painted components, a modal panel that slides in from the right,
 * and the loading of button and component images by name. The sliding panel is driven by one-shot
 * timers: showPanel builds it out of view, one timer starts the slide, the next pins it in place,
 * and after closing a last one deletes it. Images come from a folder set at run time when it holds
 * a readable file of that name, and otherwise from the built-in set; the image setters at the end
 * all go through that one lookup.
 */
#include "toolkit/SxContainers.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"

SxUIComponent::SxUIComponent (const juce::String& name)
    : SxComponent (name)
{
}

// Reaches direct children only; a nested container of this class passes the call on, while a plain
// SxComponent ends it. The loop runs over the live child list, so no child's update may add or
// remove siblings here.
void SxUIComponent::updateFromModel()
{
    for (auto* child : getChildren())
        if (auto* u = dynamic_cast<SxUpdateComponent*> (child))
            u->updateFromModel();
}

SxPaintComponent::SxPaintComponent (const juce::String& name, SxPaintComponentCallback* p)
    : SxComponent (name)
    , painter (p)
{
}

void SxPaintComponent::paint (juce::Graphics& g)
{
    if (painter != nullptr)
        painter->paintComponent (this, g);
}

SxBorderComponent::SxBorderComponent (juce::Colour colour)
    : frameColour (colour)
{
}

// Two nested one-pixel frames, the coloured one outermost. At 100 by 50, the black one is 98 by 48
// and starts at (1, 1), so the border covers two pixels on each side.
void SxBorderComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, getWidth() - 2, getHeight() - 2, 1);
    g.setColour (frameColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);
}

ScColorVerticalBar::ScColorVerticalBar() = default;

// Paints just the leftmost pixel column, however wide the component is.
void ScColorVerticalBar::paint (juce::Graphics& g)
{
    g.setColour (sxColourFromPacked ((int) colour));
    g.fillRect (0, 0, 1, getHeight());
}

SxNotificationCircleComponent::SxNotificationCircleComponent() = default;

void SxNotificationCircleComponent::paint (juce::Graphics& g)
{
    g.fillAll (sxColourFromPacked ((int) colour));
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::red);
    g.fillEllipse (0.0f, 0.0f, w, h);
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The badge's text shrinks from a huge size in 5 % steps until it fits 95 % of the inner box.
    const juce::String text ("13+");
    const float boxW = 0.9f * w, boxH = 0.9f * h;
    float height = 3550.0f;
    juce::Font font (height);
    while (height > 1.0f && (font.getStringWidthFloat (text) > boxW * 0.95f || font.getHeight() > boxH * 0.95f))
    {
        // Cutting to a whole number makes each step lower the height by at least one (3550 becomes
        // 3372, 2 becomes 1), so the loop ends even when the text never fits.
        height = (float) (int) (height * 0.95f);
        font = juce::Font (height);
    }
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, 0.0f, 0.0f, boxW, boxH, juce::Justification::centred, 1, 0.65f);
    // The text was laid out in a box of 90 % of the size at the origin; moving it by 5 % centres
    // that box. The count of -1 means all glyphs.
    glyphs.moveRangeOfGlyphs (0, -1, 0.05f * w, 0.05f * h);
    g.setColour (juce::Colours::white);
    glyphs.draw (g);
}

//==============================================================================
SxSlideInComponent::SxSlideInComponent (const juce::String& name, SxSlideInComponentDelegate* d)
    : SxComponent (name)
    , delegate (d)
{
}

SxSlideInComponent::~SxSlideInComponent()
{
    // Stops a running slide where it is, without jumping to its final position.
    animator.cancelAllAnimations (false);
}

// The panel goes into the effect control panel when there is one, otherwise into the general
// pop-up parent. It must be created with new, since it deletes itself after closing.
void SxSlideInComponent::showPanel (const juce::String& title, juce::Component* content, const juce::String& closeText)
{
    auto* host = SxServices::current().popups;
    juce::Component* parent = host != nullptr ? host->getEffectControlPanel() : nullptr;
    if (parent == nullptr && host != nullptr)
        parent = host->getPopupParent();
    if (parent != nullptr)
        parent->addAndMakeVisible (this);
    // Starts one full parent width to the right, just out of view.
    setBounds ("parent.width, 0, left + parent.width, top+parent.height");

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");
    panel->setTitle (title);
    panel->buildPanel();

    insideComponent = new SxComponent ("PanelInsideComponent");
    insideComponent->setComponentID ("PanelInsideComponent");
    addAndMakeVisible (insideComponent);
    // The last two values are right and bottom edges, not sizes: in a panel 600 high, the content
    // spans y 33 to 567 and the close button below it y 570 to 593.
    insideComponent->setBounds ("0, 33, parent.width, parent.height - 33");
    // From here on the content belongs to the panel, because an SxComponent deletes its children.
    if (content != nullptr)
        insideComponent->addAndMakeVisible (content);

    // buttonClicked recognises the button by this name, so both places must change together.
    auto* close = new SxThreeImageButton ("closeButton", closeText, false);
    addAndMakeVisible (close);
    sxSetBoundsExpression (*close, "(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    close->addListener (this);

    startTimer (50, 100);
    if (host != nullptr)
        host->showModalPopup (this, 0);
}

void SxSlideInComponent::timerCallback (int timerId)
{
    // These timers repeat by nature; stopping each one first makes it fire once.
    stopTimer (timerId);
    if (timerId == 50)
    {
        // The bounds expression is cleared before the animation, as it would otherwise move the
        // panel back when the parent is resized. The slide takes 300 ms and timer 51 follows at
        // 350, when it is over.
        sxSetBoundsExpression (*this, {});
        animator.animateComponent (this, { 0, 0, getWidth(), getHeight() }, 1.0f, 300, false, 0.5, 0.5, 10);
        startTimer (51, 350);
    }
    else if (timerId == 51)
    {
        auto* host = SxServices::current().popups;
        auto* effects = host != nullptr ? host->getEffectControlPanel() : nullptr;
        const int w = effects != nullptr ? effects->getWidth() : getWidth();
        // Bounds by expression again, so that the panel follows its parent from now on. With a
        // control panel 300 wide in a parent of the same width, the left edge is 0, where the
        // slide ended.
        setBounds (juce::String ("parent.width - ") + juce::String (w) + ", 0, left + parent.width, top+parent.height");
    }
    else if (timerId == 200)
    {
        // Nothing may touch the object after this.
        delete this;
    }
}

void SxSlideInComponent::buttonClicked (juce::Button* b)
{
    if (b->getName() == "closeButton")
        closePanel();
}

// Shared by both ways of closing; the flag only chooses which delegate method is told. The
// delegate is called first and must not delete the panel, which is still used below.
void SxSlideInComponent::slideOut (bool closeRequested)
{
    if (delegate != nullptr)
    {
        if (closeRequested)
            delegate->slideInCloseRequested (this);
        else
            delegate->slideInDismissed (this);
    }
    // When the panel is closed during its slide-in, a timer still waiting would pull it back into
    // view.
    stopTimer (50);
    stopTimer (51);
    sxSetBoundsExpression (*this, {});
    animator.animateComponent (this, { getWidth() + 1, 0, getWidth(), getHeight() }, 1.0f, 500, false, 0.5, 0.5, 10);
    // Deletion waits 1000 ms, twice the length of the slide, so the panel outlives its own
    // animation.
    startTimer (200, 1000);
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
}

void SxSlideInComponent::closePanel()
{
    slideOut (true);
}

// Replaces the base behaviour: the slide-in delegate is told instead of dismissDelegate. The
// release of a press outside the modal panel ends up here.
void SxSlideInComponent::dismiss()
{
    slideOut (false);
}

// Compares with the image view itself, so a child component of that view stays blocked while the
// panel is modal.
bool SxSlideInComponentDocumentActive::canModalEventBeSentToComponent (const juce::Component* target)
{
    auto* host = SxServices::current().popups;
    return host != nullptr && target != nullptr && target == host->getImageView();
}

//==============================================================================
namespace sxdevimages
{
namespace
{
juce::File& folderRef()
{
    static juce::File folder;
    return folder;
}
} // namespace

void setFolder (const juce::File& folder)
{
    folderRef() = folder;
}

juce::File getFolder()
{
    return folderRef();
}

// Gives a null image for an empty or refused name. A file that is absent or fails to decode is not
// an error; the lookup goes on to the built-in images.
juce::Image load (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    // A name is a file name inside the folder, never a path out of it.
    if (name.containsAnyOf ("/\\") || name.contains (".."))
        return {};
    if (folderRef() != juce::File())
    {
        auto loaded = loadRgbaImageFileChecked (folderRef().getChildFile (name));
        if (loaded.ok())
        {
            juce::Image out (juce::Image::ARGB, loaded.image->width, loaded.image->height, true);
            FloatBox box = loaded.image->getClipBox();
            loaded.image->copyToJuceImage (out, box, false);
            return out;
        }
    }
    return sxUiImage (name);
}
} // namespace sxdevimages

void sxSetImageName (SxImageComponent& component, const juce::String& name)
{
    component.setName (name);
    // When nothing is found, the component keeps its former image but already carries the new
    // name.
    const auto image = sxdevimages::load (name);
    if (image.isValid())
        component.setImage (image);
}

void sxSetNormalImageName (SxImageButton& button, SxNamedButtonImages& names, const juce::String& name)
{
    // The name is stored even if nothing can be loaded yet: the button changes only once both
    // names are set, so the order of the two setters does not matter.
    names.normalName = name;
    sxRefreshNamedImages (button, names);
}

void sxSetOverImageName (SxImageButton& button, SxNamedButtonImages& names, const juce::String& name)
{
    names.overName = name;
    sxRefreshNamedImages (button, names);
}

bool sxRefreshNamedImages (SxImageButton& button, const SxNamedButtonImages& names)
{
    if (names.normalName.isEmpty() || names.overName.isEmpty())
        return false;
    // Both images are loaded before the button is touched, so a failure of either leaves its
    // former pair in place and returns false.
    const auto normal = sxdevimages::load (names.normalName);
    const auto over = sxdevimages::load (names.overName);
    if (! normal.isValid() || ! over.isValid())
        return false;
    const juce::Colour none;
    // The over image is passed a second time for the pressed state, and the transparent colour
    // adds no tint.
    button.setImages (false, true, false, normal, 1.0f, none, over, 1.0f, none, over, 1.0f, none, 0.0f);
    return true;
}
