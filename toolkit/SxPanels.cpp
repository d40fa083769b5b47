#include "toolkit/SxPanels.h"
#include "toolkit/SxInterfaceImages.h"
#include "toolkit/SxSmallComponents.h"

namespace
{
SxPanelTileComponent* makeTile (const char* left, const char* middle, const char* right)
{
    return new SxPanelTileComponent (sxInterfaceImage (left), sxInterfaceImage (middle), sxInterfaceImage (right));
}

juce::ImageComponent* makeStretchedImage (const juce::String& name, const char* image)
{
    auto* c = new juce::ImageComponent (name);
    c->setImage (sxInterfaceImage (image), juce::RectanglePlacement::stretchToFit);
    return c;
}

// Sets the expression that the panel's flags select: the plain one, replaced by the compact-top
// one, replaced in turn by the extra-bottom-margin one (which wins when both flags are set).
void setExpression (juce::Component& c, const char* plain, bool compact, const char* compactForm, bool extraBottom,
                    const char* extraBottomForm)
{
    sxSetBoundsExpression (c, plain);
    if (compact && compactForm != nullptr)
        sxSetBoundsExpression (c, compactForm);
    if (extraBottom && extraBottomForm != nullptr)
        sxSetBoundsExpression (c, extraBottomForm);
}
} // namespace

SxPanelTileComponent::SxPanelTileComponent (const juce::Image& left, const juce::Image& middle,
                                            const juce::Image& right)
    : leftImage (left)
    , middleImage (middle)
    , rightImage (right)
{
}

void SxPanelTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const int lw = (int) (leftImage.getWidth() * 0.5), rw = (int) (rightImage.getWidth() * 0.5);
    const int w = getWidth(), h = getHeight();
    if (leftImage.isValid())
        g.drawImage (leftImage, 0, 0, lw, h, 0, 0, leftImage.getWidth(), leftImage.getHeight());
    if (middleImage.isValid() && w - rw - lw > 0)
        g.drawImage (middleImage, lw, 0, w - rw - lw, h, 0, 0, middleImage.getWidth(), middleImage.getHeight());
    if (rightImage.isValid())
        g.drawImage (rightImage, w - rw, 0, rw, h, 0, 0, rightImage.getWidth(), rightImage.getHeight());
}

//==============================================================================
SxPanelComponent::SxPanelComponent (bool compact, bool extraBottom)
    : SxComponent (juce::String())
    , compactTop (compact)
    , extraBottomMargin (extraBottom)
{
}

SxPanelComponent::~SxPanelComponent()
{
    deleteAllChildren();
}

void SxPanelComponent::buildPanel()
{
    auto* mainContainer = new juce::Component ("mainContainer");
    mainContainer->setComponentID ("mainContainer");
    addAndMakeVisible (mainContainer);
    sxSetBoundsExpression (*mainContainer, "0,0, left + parent.width, top + parent.height");

    buildTitleBar (mainContainer);

    auto* body = makeTile ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right");
    mainContainer->addAndMakeVisible (body);
    setExpression (*body, "0, 27, left + parent.width, top + parent.height - 27 - 27", compactTop,
                   "0, 0, left + parent.width, top + parent.height - 27", false, nullptr);
    body->setOpaque (true);

    auto* bottom = makeTile ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right");
    mainContainer->addAndMakeVisible (bottom);
    bottom->setOpaque (true);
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

    auto* grey = new SxColorComponent();
    grey->setColor ((int) 0x202020ffu); // opaque (32, 32, 32): alpha in the lowest byte
    grey->setOpaque (true);
    mainContainer->addAndMakeVisible (grey);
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
        hiddenTitleLabel.reset (label);
        return;
    }
    // On the panel itself, above everything in the container.
    addAndMakeVisible (label);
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
    addAndMakeVisible (strip);
    sxSetBoundsExpression (*strip, "0, 0, left+parent.width, top+27");
}
