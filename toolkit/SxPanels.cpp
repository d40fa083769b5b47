/*
 * Frames a panel with tiled and stretched pictures placed by bounds expressions, which give left,
 * top, right and bottom, so the pieces follow the panel's size. buildPanel stacks them in one
 * container from back to front: title bar, body, bottom bar, insets, grey face. The title label
 * goes on the panel itself, above the container, unless compactTop keeps it hidden. titleLabel
 * points at the label either way, so setTitle works before and after building.
 */
#include "toolkit/SxPanels.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxUiImages.h"

namespace
{
HorizontalTileComponent* makeTile (const char* left, const char* middle, const char* right)
{
    return new HorizontalTileComponent (sxUiImage (left), sxUiImage (middle), sxUiImage (right));
}

SxImageComponent* makeStretchedImage (const juce::String& name, const char* image)
{
    auto* c = new SxImageComponent (name);
    c->setImage (sxUiImage (image), juce::RectanglePlacement::stretchToFit);
    return c;
}

// Sets the expression that the panel's flags select: the plain one, replaced by the compact-top
// one, replaced in turn by the extra-bottom-margin one (which wins when both flags are set).
void setExpression (juce::Component& c, const char* plain, bool compact, const char* compactForm, bool extraBottom,
                    const char* extraBottomForm)
{
    // Each call replaces the expression set before it, so the order of the tests decides which
    // flag wins; a null form leaves its flag without effect.
    sxSetBoundsExpression (c, plain);
    if (compact && compactForm != nullptr)
        sxSetBoundsExpression (c, compactForm);
    if (extraBottom && extraBottomForm != nullptr)
        sxSetBoundsExpression (c, extraBottomForm);
}
} // namespace

SxPanelComponent::SxPanelComponent (bool compact, bool extraBottom)
    : SxComponent (juce::String())
    , compactTop (compact)
    , extraBottomMargin (extraBottom)
{
}

SxPanelComponent::~SxPanelComponent()
{
    // JUCE does not delete child components by itself, so the container and the visible title
    // label would leak. A hidden title label is no child; its unique_ptr releases it.
    deleteAllChildren();
}

void SxPanelComponent::buildPanel()
{
    // A toolkit component, so that the bars and insets laid in it go with it.
    auto* mainContainer = new SxComponent ("mainContainer");
    mainContainer->setComponentID ("mainContainer");
    addAndMakeVisible (mainContainer);
    sxSetBoundsExpression (*mainContainer, "0,0, left + parent.width, top + parent.height");

    buildTitleBar (mainContainer);

    // The bars and the strip are not marked opaque: their pictures have rounded, transparent
    // corners, which an opaque component would leave unpainted.
    auto* body = makeTile ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right");
    mainContainer->addAndMakeVisible (body);
    // In a panel 300 high the body runs from 27 to 27 + 300 - 54 = 273, where the bottom bar
    // starts; with compactTop it runs from 0 to 273.
    setExpression (*body, "0, 27, left + parent.width, top + parent.height - 27 - 27", compactTop,
                   "0, 0, left + parent.width, top + parent.height - 27", false, nullptr);

    auto* bottom = makeTile ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right");
    mainContainer->addAndMakeVisible (bottom);
    sxSetBoundsExpression (*bottom, "0, parent.height - 27, left + parent.width, top+27");

    auto* topInset = makeStretchedImage ("topInsetImgComp", "ui_inset-rpanel-top");
    mainContainer->addAndMakeVisible (topInset);
    setExpression (*topInset, "3, 30, left+parent.width - 6, top+27", compactTop,
                   "3, 23, left+parent.width - 6, top+27", false, nullptr);

    auto* centreInset = makeStretchedImage ("centerInsetImgComp", "ui_inset-rpanel-center");
    mainContainer->addAndMakeVisible (centreInset);
    setExpression (*centreInset, "3, 27, left+parent.width - 6, top+parent.height - 27 - 27", compactTop,
                   "3, 23, left+parent.width - 6, top+parent.height - 27", extraBottomMargin,
                   "3, 27, left+parent.width - 6, top+parent.height - 27 - 27 - 10");

    auto* grey = new ColorComponent();
    grey->colour = juce::Colour (32, 32, 32);
    grey->setOpaque (true);
    mainContainer->addAndMakeVisible (grey);
    // Added after the inset to lie on top of it, and two pixels narrower on each side so that a
    // rim shows: at a width of 200 the inset spans 3 to 197 and the grey 5 to 195. In a panel 300
    // high extraBottomMargin moves the lower edge from 273 to 263.
    setExpression (*grey, "5, 27, left+parent.width - 10, top+parent.height - 27 - 27", compactTop,
                   "5, 23, left+parent.width - 10, top+parent.height - 27", extraBottomMargin,
                   "5, 27, left+parent.width - 10, top+parent.height - 27 - 27 - 10");
}

void SxPanelComponent::buildTitleBar (juce::Component* container)
{
    if (! compactTop && container != nullptr)
    {
        auto* bar = makeTile ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right");
        container->addAndMakeVisible (bar);
        sxSetBoundsExpression (*bar, "0, 0, left+parent.width, top+27");
    }

    auto* label = new juce::Label ("SxPanelComponentTitleLabel", title);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    titleLabel = label;
    if (compactTop)
    {
        // Never added as a child, so deleteAllChildren would miss it. titleLabel still points to
        // it, which keeps setTitle working.
        hiddenTitleLabel.reset (label);
        return;
    }
    // On the panel itself, above everything in the container.
    addAndMakeVisible (label);
    // The expression below reads the label's own width, so the size comes first: in a panel 400
    // wide the left edge is 200 - 95 = 105.
    label->setSize (190, 23);
    sxSetBoundsExpression (*label, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
}

void SxPanelComponent::setTitle (const juce::String& text)
{
    title = text;
    if (titleLabel != nullptr)
        titleLabel->setText (title, juce::sendNotification);
}

//==============================================================================
SxDialogPanelComponent::SxDialogPanelComponent()
    : SxPanelComponent (false, false)
{
}

void SxDialogPanelComponent::buildTitleStrip()
{
    auto* strip = makeTile ("ui_inset-rpanel-center", "ui_inset-rpanel-center", "ui_inset-rpanel-center");
    // The strip goes on top of the children present at this moment, so whether it covers the title
    // label depends on when this is called.
    addAndMakeVisible (strip);
    sxSetBoundsExpression (*strip, "0, 0, left+parent.width, top+27");
}
