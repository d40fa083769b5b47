/*
 * Draws colour swatches and arrow buttons, reports press and release of a hold button to the
 * application's control receiver, and arranges tools and tiles in rows. The tile strip depends on
 * an order of calls: tiles are added first, layoutButtons then parents and places them, and a
 * click is traced back to its tile through the index that layoutButtons stored as the button's
 * name. Calling layoutButtons again after adding more tiles rebuilds the strip around the same
 * button objects.
 */
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"

SxColorButton::SxColorButton (const juce::String& name, const juce::Colour& fill, const juce::Colour& frame,
                              bool isFramed)
    : juce::Button (name)
    , fillColour (fill)
    , frameColour (frame)
    , framed (isFramed)
{
    repaint();
}

// Each channel is first lowered by lift if it is above it, then raised by 90 if it is now below
// 90, so dark fills brighten while light ones darken. On hover (lift 40) 200 becomes 160, 100
// becomes 60 and then 150, and 30 becomes 120. The results stay between 90 and 215, so the cast to
// uint8 loses nothing.
juce::Colour SxColorButton::pointerTint (juce::Colour fill, juce::Colour frame, bool down)
{
    if (frame.getAlpha() == 0)
        return juce::Colours::transparentBlack;
    const int lift = down ? 90 : 40;
    auto tint = [lift] (int c)
    {
        if (c > lift)
            c -= lift;
        if (c < 90)
            c += 90;
        return (juce::uint8) c;
    };
    // A fully transparent fill still gets a faint tint, so the pointer's presence shows.
    const juce::uint8 alpha = fill.getAlpha() == 0 ? (juce::uint8) 40 : fill.getAlpha();
    return juce::Colour (tint (fill.getRed()), tint (fill.getGreen()), tint (fill.getBlue()), alpha);
}

void SxColorButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    // White on the outer edge with black one pixel inside keeps the frame visible on both light
    // and dark fills.
    auto drawDoubleFrame = [&]
    {
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, w - 2, h - 2, 1);
        g.setColour (juce::Colours::white);
        g.drawRect (0, 0, w, h, 1);
    };
    if (isButtonDown || isMouseOver)
    {
        // Leaving before any fill means that such a swatch shows nothing at all under the pointer.
        if (frameColour.getAlpha() == 0)
            return;
        g.setColour (pointerTint (fillColour, frameColour, isButtonDown));
        g.fillRect (0, 0, w, h);
        if (framed)
            drawDoubleFrame();
        return;
    }
    g.setColour (fillColour);
    g.fillRect (0, 0, w, h);
    if (framed && frameColour.getAlpha() > 0)
    {
        // The comparison includes alpha, so a half-transparent black takes the double frame.
        if (frameColour == juce::Colours::black)
        {
            g.setColour (juce::Colours::black);
            g.drawRect (0, 0, w, h, 1);
        }
        else
        {
            drawDoubleFrame();
        }
    }
}

//==============================================================================
SxOriginalButton::SxOriginalButton (const juce::String& name)
    : juce::ImageButton (name)
{
}

void SxOriginalButton::report()
{
    if (auto* host = SxServices::current().popups)
        if (auto* receiver = host->getAppControlReceiver())
            receiver->controlChanged (this);
}

void SxOriginalButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDown (e);
    if (isEnabled())
    {
        // The flag changes before report, because the receiver reads it during the call.
        pressed = true;
        report();
    }
}

void SxOriginalButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class sends the click from here, so click listeners run while pressed is still
    // true.
    juce::ImageButton::mouseUp (e);
    if (isEnabled())
    {
        pressed = false;
        report();
    }
}

void SxOriginalButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);
    // An exit reports again but leaves pressed set; clearing it is left to mouseUp.
    if (pressed && isEnabled())
        report();
}

//==============================================================================
SxRightArrowThreeImageButton::SxRightArrowThreeImageButton (const juce::String& name, const juce::String& caption)
    : SxThreeImageButton (name, caption, false)
    , arrowImage (sxUiImage ("buttonArrowR"))
    , arrowDownImage (sxUiImage ("buttonArrowR-down"))
{
    if (caption.isNotEmpty() && label != nullptr)
    {
        label->setColour (juce::Label::textColourId, juce::Colour::fromFloatRGBA (0.95f, 0.81f, 0.3f, 1.0f));
        // Replaces the full-width bounds the base class gave the caption. Half the arrow picture's
        // width is the width it is drawn at, so the caption is centred in the space left of that
        // width.
        sxSetBoundsExpression (*label, "0, 0, left + parent.width - " + juce::String (arrowImage.getWidth() / 2) +
                                           ", top + parent.height - 2");
    }
    repaint();
}

void SxRightArrowThreeImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    SxThreeImageButton::paintButton (g, isMouseOver, isButtonDown);
    // Hovering already switches the arrow, whereas the base class switches its slices only when
    // pressed or highlighted.
    const auto& arrow = (isButtonDown || isMouseOver) ? arrowDownImage : arrowImage;
    if (! arrow.isValid())
        return;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    const int aw = arrow.getWidth() / 2, ah = arrow.getHeight() / 2;
    // The arrow is drawn at half size, 5 pixels from the right edge and centred vertically. A 20 x
    // 16 picture on a 120 x 30 button covers 10 x 8 pixels at (105, 11).
    g.drawImage (arrow, getWidth() - aw - 5, (getHeight() - ah) / 2, aw, ah, 0, 0, arrow.getWidth(), arrow.getHeight());
}

//==============================================================================
SxToolHoldingComponent::SxToolHoldingComponent (const juce::String& name, const juce::String& caption,
                                                juce::Component* firstTool, juce::Component* secondTool)
    : SxComponent (name)
{
    // Without a first tool the component stays empty and without bounds, even if a second one is
    // passed.
    if (firstTool == nullptr)
        return;
    setBounds ("0, 0, left + parent.width, top + 50");
    // This list does not own the tools. They become children of the divider below, and
    // SxImageComponent deletes its children, so they must come from new.
    tools.push_back (firstTool);
    if (secondTool != nullptr)
        tools.push_back (secondTool);

    auto* label = new juce::Label ("SxLabelSliderLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 0, 190, 23);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    auto* divider = new SxImageComponent (juce::String());
    divider->setImage (sxUiImage (secondTool != nullptr ? "tool_divider_2or4" : "tool_divider_1"),
                       juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (divider);
    sxSetBoundsExpression (*divider, "5, 15, left + 251, top + 47");

    if (secondTool == nullptr)
    {
        divider->addAndMakeVisible (firstTool);
        sxSetBoundsExpression (*firstTool, "100, 0, left + 50, top + 30");
    }
    else
    {
        divider->addAndMakeVisible (firstTool);
        // parent is the divider, 251 wide: the tools start near 72 and 128, each 50 wide, which
        // leaves about 6 pixels between them.
        sxSetBoundsExpression (*firstTool, "parent.width * 0.385 - (50 / 2), 0, left + 50, top + 30");
        divider->addAndMakeVisible (secondTool);
        sxSetBoundsExpression (*secondTool, "parent.width * 0.61 - (50 / 2), 0, left + 50, top + 30");
    }
}

//==============================================================================
SxTiledButtons::SxTiledButtons (int isCentred)
    : centred (isCentred)
{
}

SxTiledButtons::~SxTiledButtons()
{
    // Buttons that were never laid out are no child of anything yet.
    for (auto* b : buttons)
        if (b->getParentComponent() == nullptr)
            delete b;
}

void SxTiledButtons::addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                                const juce::String& caption)
{
    auto* b = new SxImageButton ("newButton");
    const juce::Colour none;
    // The default colour is transparent, so no overlay is drawn. The last argument lets clicks
    // pass through the picture's more transparent parts.
    b->setImages (true, true, true, normal, 0.9f, none, over, 1.0f, none, down, 1.0f, none, 0.5f);
    // The three lists grow together: one index means the same tile in each of them.
    buttons.add (b);
    labels.add (caption);
    normalPictures.push_back (normal);
}

void SxTiledButtons::addImage (const juce::Image& picture)
{
    auto* c = new SxImageComponent ("newComp");
    c->setImage (picture);
    c->setInterceptsMouseClicks (false, false);
    images.add (c);
}

void SxTiledButtons::layoutButtons()
{
    if (buttons.isEmpty())
        return;
    // The strip (and with it every button) is taken off; the buttons are kept.
    for (auto* b : buttons)
        if (auto* p = b->getParentComponent())
            p->removeChildComponent (b);
    if (strip != nullptr)
    {
        removeChildComponent (strip);
        delete strip;
        strip = nullptr;
    }
    removeAllChildren();

    // The first picture sets the size for all tiles: with 80 x 60 and three buttons, each tile is
    // 40 x 30 and the strip 120 wide.
    const int w = normalPictures.front().getWidth() / 2, h = normalPictures.front().getHeight() / 2;
    const int total = w * buttons.size();
    strip = new SxComponent (juce::String());
    addAndMakeVisible (strip);
    strip->setBounds ("0, 0, left + " + juce::String (total) + ", top + parent.height");
    int x = 0;
    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* b = buttons[i];
        // buttonClicked parses this name back into the index, so it must remain a plain number.
        b->setName (juce::String (i));
        b->setBounds (x, 0, w, h);
        b->removeListener (this);
        b->addListener (this);
        strip->addAndMakeVisible (b);
        b->toFront (false);
        // Captions from an earlier layout are deleted before the new one is added. Counting down
        // keeps the remaining indices valid as children disappear.
        for (int c = b->getNumChildComponents(); --c >= 0;)
            delete b->getChildComponent (c);
        auto* label = new juce::Label ("SxTiledButtonsLabel", labels[i]);
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setSize (190, 23);
        label->setCentrePosition (w / 2, h / 2);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        b->addAndMakeVisible (label);
        x += w;
    }
    // Overrides the left-aligned bounds set above: a 120-pixel strip in a 300-pixel parent starts
    // at 90.
    if (centred != 0)
        strip->setBounds ("(parent.width / 2) - (" + juce::String (total) + " / 2), 0, left + " + juce::String (total) +
                          ", top + parent.height");
}

void SxTiledButtons::buttonClicked (juce::Button* b)
{
    lastClickedIndex = b->getName().getIntValue();
}
