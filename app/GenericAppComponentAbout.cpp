// The about box, the web links of the top bar and the Help menu, and the preset folder shown in
// the desktop's file browser.
#include "app/GenericAppComponent.h"
#include "platform/DesktopOpener.h"
#include "platform/HttpsFetch.h"
#include "platform/ProductInfo.h"
#include "platform/WebLinks.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

void GenericAppComponent::showAboutBox()
{
    // Modal from its construction on; it deletes itself on a click outside it.
    auto* box = new SxInputCloseComponent ("aboutBox");
    addAndMakeVisible (box);
    box->toFront (false);
    // Centred at half the side panel's left edge and half the preset bar's top; until the panels
    // exist, at the centre, where they are while out of view.
    if (getSidePanel() != nullptr && getPresetBarComponent() != nullptr)
        sxSetBoundsExpression (*box,
                               "((effectControlComponent.left) / 2) - 200, ((presetControlComponent.top) / 2) - 98, "
                               "left + 400, top + 197");
    else
        sxSetBoundsExpression (*box, "(parent.width / 2) - 200, (parent.height / 2) - 98, left + 400, top + 197");

    auto* rounded = new SxRoundedComponent ("aboutBoxRounded", 4.5f, false, false, true, false);
    box->addAndMakeVisible (rounded);
    sxSetBoundsExpression (*rounded, "0, 0, left + parent.width, top + parent.height");

    auto* icon = new SxImageComponent ({});
    icon->setImage (sxUiImage ("icon_png"), juce::RectanglePlacement::stretchToFit);
    rounded->addAndMakeVisible (icon);
    sxSetBoundsExpression (*icon, "34, 33, left + 130, top + 130");

    const std::pair<const char*, juce::String> labels[] = {
        { "AboutBoxNameLabel", getAppName() + " - x64" },
        { "AboutBoxCompanyLabel", "Brivane Software" },
        { "AboutBoxVersionLabel", juce::String ("Version : ") + tw::platform::versionText },
    };
    int top = 53;
    for (const auto& [name, text] : labels)
    {
        auto* label = new SxLabel (name, text);
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::left);
        label->setInterceptsMouseClicks (false, false);
        box->addAndMakeVisible (label);
        sxSetBoundsExpression (*label, "174, " + juce::String (top) + ", left + 190, top + 20");
        top += 18;
    }
}

void GenericAppComponent::openUrl (juce::String url)
{
    // Only web and mail addresses are handed on, and never through a shell.
    if (! tw::platform::openWebLink (url))
        juce::Logger::writeToLog ("A link was not opened: it is not a web or mail address");
}

void GenericAppComponent::openProductsPage()
{
    openUrl (tw::platform::makerUrl ("/products.html"));
}

juce::String GenericAppComponent::getEffectPresetsRoot()
{
    return getApplicationDataFolder().getChildFile ("EffectPresets").getFullPathName() +
           juce::File::getSeparatorString();
}

void GenericAppComponent::revealPresetFolderInFileBrowser()
{
    if (! tw::platform::revealFolder (juce::File (getEffectPresetsRoot())))
        juce::Logger::writeToLog ("The preset folder could not be shown");
}
