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
    // Only web and mail addresses are handed on, and never through a shell. The user is told when
    // nothing opens, with the address to copy.
    juce::Component::SafePointer<GenericAppComponent> self (this);
    const auto outcome = tw::platform::openWebLinkTellingWhy (url,
                                                              [self, url]
                                                              {
                                                                  if (self != nullptr)
                                                                      self->reportLinkNotOpened (url, true);
                                                              });
    if (outcome != tw::platform::WebLinkOutcome::opened)
        reportLinkNotOpened (url, outcome == tw::platform::WebLinkOutcome::noBrowser);
}

void GenericAppComponent::reportLinkNotOpened (const juce::String& url, bool noBrowser)
{
    const bool mail = url.startsWithIgnoreCase ("mailto:");
    const auto address =
        mail ? url.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("?", false, false) : url;
    if (noBrowser)
        showAlert (juce::MessageBoxIconType::WarningIcon, mail ? "No Mail Program" : "No Web Browser",
                   juce::String (mail ? "No mail program could be started to write to:\n\n"
                                      : "No web browser could be started to open:\n\n") +
                       address + "\n\n" +
                       (mail ? "Write to the address from your mail program."
                             : "Copy the address into a browser to visit the page."));
    else
        showAlert (juce::MessageBoxIconType::WarningIcon, "Link Not Opened",
                   "This link was not opened, as it is not a web or mail address:\n\n" + url);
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
