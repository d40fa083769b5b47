/*
 * Drawing and lifetime code for a framed panel, a modal pop-up, a text label, a colour swatch and
 * a bubble message. The panel works out its paths and shadow picture in buildPaths, which a resize
 * triggers, and paint draws the stored results, so a changed corner flag shows only after another
 * buildPaths. The pop-up and the bubble reach the screen through the popup host held by
 * SxServices, and both delete themselves when done.
 */
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxServices.h"

//==============================================================================
SxRoundedComponent::SxRoundedComponent (const juce::String& name, float corner, bool titleBar, bool squareBottom,
                                        bool shadow, bool bottomStrip)
    : SxComponent (name)
    , cornerSetting ((juce::int32) corner)
    , showTitleBar (titleBar)
    , squareBottomCorners (squareBottom)
    , showBottomStrip (bottomStrip)
    , dropShadow (shadow)
{
    buildPaths();
}

void SxRoundedComponent::buildPaths()
{
    repaint();
    shapePath.clear();
    titleBarPath.clear();
    bottomStripPath.clear();

    const float w = (float) getWidth(), h = (float) getHeight();
    // The margin is 30 for a shadow blurred by 25, or 2 for an outline reaching 1.5 past the edge
    // at its default thickness of 3. At 200 by 100 with a shadow the panel is 140 by 40.
    auto r = dropShadow ? juce::Rectangle<float> (30.0f, 30.0f, w - 60.0f, h - 60.0f)
                        : juce::Rectangle<float> (2.0f, 2.0f, w - 4.0f, h - 4.0f);
    // A component narrower than its margins would give a negative size, such as 50 - 60 = -10.
    r.setWidth (juce::jmax (0.0f, r.getWidth()));
    r.setHeight (juce::jmax (0.0f, r.getHeight()));

    constexpr float corner = 10.0f;
    if (plainRectangle)
        shapePath.addRectangle (r);
    else
        shapePath.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, true, true,
                                       ! squareBottomCorners, ! squareBottomCorners);
    titleBarPath.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), juce::jmin (25.0f, r.getHeight()), corner,
                                      corner, true, true, false, false);
    bottomStripPath.addRectangle (25.0f, h - 30.0f - (float) bottomStripHeight, w - 50.0f, (float) bottomStripHeight);

    if (dropShadow && getWidth() > 0 && getHeight() > 0 && ! shadowImage.isValid())
    {
        // A valid image is kept on later resizes, and paint stretches it to the new bounds.
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (shadowImage);
        juce::DropShadow (juce::Colours::black, 25, {}).drawForPath (g, shapePath);
    }
}

void SxRoundedComponent::paint (juce::Graphics& g)
{
    if (dropShadow && shadowImage.isValid())
        g.drawImage (shadowImage, getLocalBounds().toFloat());
    g.setColour (juce::Colour (53, 53, 53));
    g.fillPath (shapePath);
    if (showBottomStrip)
    {
        // The strip starts at 25 but a panel with a shadow starts at 30, so the clip cuts off what
        // sticks out.
        g.reduceClipRegion (shapePath);
        g.setColour (juce::Colour (61, 61, 61));
        g.fillPath (bottomStripPath);
    }
    if (showTitleBar)
    {
        g.setColour (juce::Colour (77, 77, 77));
        g.fillPath (titleBarPath);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 204));
    g.strokePath (shapePath, juce::PathStrokeType (outlineThickness));
}

//==============================================================================
SxInputCloseComponent::SxInputCloseComponent (const juce::String& name)
    : SxComponent (name)
{
    dismissDelegate = nullptr;
    if (auto* host = SxServices::current().popups)
        host->showModalPopup (this, 0);
}

// The delegate must be told before the deletion, while the pointer is still good, and must not
// delete the component itself. The object has to come from new, and callers must not touch it
// afterwards.
void SxInputCloseComponent::dismiss()
{
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
    if (dismissDelegate != nullptr)
        dismissDelegate->componentDismissed (this);
    delete this;
}

bool SxInputCloseComponent::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier key held does not compare equal, so it is passed on.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;
    dismiss(); // deletes this component: nothing after this
    return true;
}

//==============================================================================
SxLabel::SxLabel (const juce::String& name, const juce::String& text)
    : juce::Label ({}, {})
{
    setName (name);
    setText (text, juce::dontSendNotification);
}

SxLabel::~SxLabel()
{
    // The label owns its children: add only components made with new that nobody else deletes.
    deleteAllChildren();
}

int SxLabel::getTextWidth()
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getFont(), getText(), 0.0f, 0.0f);
    return (int) glyphs.getBoundingBox (0, -1, true).getWidth() + getBorderSize().getLeft();
}

//==============================================================================
void SxColorComponent::paint (juce::Graphics& g)
{
    // Index 0 is the lowest byte: 0x0000ffff has alpha and red 255, green and blue 0, and paints
    // opaque red.
    const auto byte = [this] (int i) { return (float) ((color >> (8 * i)) & 0xffu) / 255.0f; };
    g.fillAll (juce::Colour::fromFloatRGBA (byte (1), byte (2), byte (3), byte (0)));
}

//==============================================================================
void showBubbleMessage (juce::Component* target, juce::AttributedString text, const float offset[2], int durationMs)
{
    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
    if (parent == nullptr || target == nullptr)
        return;
    auto* bubble = new juce::BubbleMessageComponent (150);
    if (auto* top = parent->getTopLevelComponent())
        bubble->setLookAndFeel (&top->getLookAndFeel());
    parent->addChildComponent (bubble);
    text.setColour (juce::Colours::white);
    auto area = parent->getLocalArea (target, target->getLocalBounds());
    // An area at (100, 40) with offset (5, -10.5) moves to (105, 29), as 29.5 is truncated.
    area.setPosition ((int) ((float) area.getX() + offset[0]), (int) ((float) area.getY() + offset[1]));
    bubble->showAt (area, text, durationMs, true, true);
}
