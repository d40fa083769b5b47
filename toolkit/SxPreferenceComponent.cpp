/*
 * Builds a preferences panel whose changes go to the user settings at once. The constructor loads
 * the stored values into the checkboxes and the colour chip; after that the controls report to
 * controlChanged, which stores the new value, applies some of them through the settings host when
 * there is one, saves, and asks for a repaint. Done therefore has nothing to save and is only
 * passed to the application's control receiver, while the rebuild button goes straight to the
 * settings host.
 */
#include "toolkit/SxPreferenceComponent.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxUserSettings.h"

namespace
{
// The parent takes the label as a child and must delete it; the returned pointer is only for
// placing it.
juce::Label* addGreyLabel (juce::Component& parent, const juce::String& name, const juce::String& text,
                           juce::Justification justification)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setSize (190, 23);
    label->setJustificationType (justification);
    parent.addAndMakeVisible (label);
    return label;
}

int byteSetting (const juce::String& key, int fallback)
{
    // The settings may hold any number; without the clamp the cast to a byte in
    // storedBackgroundColour would wrap, turning 300 into 44.
    return juce::jlimit (0, 255, sxUserSettings().getIntValue (key, fallback));
}
} // namespace

juce::uint32 SxPreferenceComponent::storedBackgroundColour()
{
    // Until a colour has been stored this is white with alpha 0.
    return sxPackColour ((juce::uint8) byteSetting ("backgroundColor.red", 255),
                         (juce::uint8) byteSetting ("backgroundColor.green", 255),
                         (juce::uint8) byteSetting ("backgroundColor.blue", 255),
                         (juce::uint8) byteSetting ("backgroundColor.alpha", 0));
}

SxPreferenceComponent::SxPreferenceComponent()
    : SxComponent (juce::String())
{
    // A dark frame with a lighter face.
    auto* frame = new SxColorComponent();
    frame->setColor ((int) sxPackColour (45, 45, 45));
    addAndMakeVisible (frame);
    frame->setBounds ("0, 0, left + parent.width, top + parent.height");
    auto* face = new SxColorComponent();
    face->setColor ((int) sxPackColour (65, 65, 65));
    addAndMakeVisible (face);
    // Added after the frame to lie on top of it, leaving 4 pixels of frame at the left, right and
    // bottom: in a 300 by 200 panel it covers 4 to 296 across and 0 to 196 down.
    face->setBounds ("4, 0, left + parent.width - 8, top + parent.height - 4");

    auto* caption = addGreyLabel (*this, "SxPreferenceComponentLabel", "Save Info:", juce::Justification::left);
    sxSetBoundsExpression (*caption, "5, 30, left + 190, top + 23");

    auto& settings = sxUserSettings();
    const bool useImageLocation = settings.getBoolValue ("useImageLocation", true);

    useImageLocationCheckbox = new SxCheckbox ("useImageLocationCheckbox", "Use Image Location", this);
    addAndMakeVisible (useImageLocationCheckbox);
    useImageLocationCheckbox->setBounds (25, 55, 180, 15);
    useSaveLocationCheckbox = new SxCheckbox ("useSaveLocationCheckbox", "Last Saved Location", this);
    addAndMakeVisible (useSaveLocationCheckbox);
    useSaveLocationCheckbox->setBounds (25, 73, 180, 15);
    // One stored flag drives both boxes, so they start out opposite; a missing setting counts as
    // true and checks the image location.
    useImageLocationCheckbox->setChecked (useImageLocation);
    useSaveLocationCheckbox->setChecked (! useImageLocation);

    showTooltipsCheckbox = new SxCheckbox ("showTooltips", "Show Tooltips", this);
    addAndMakeVisible (showTooltipsCheckbox);
    showTooltipsCheckbox->setBounds (25, 100, 180, 15);
    showTooltipsCheckbox->setChecked (settings.getBoolValue ("showToolTips", true));

    // Loaded before the chip's updateFromModel below, since the chip is given the address of this
    // member and not a copy.
    backgroundColour = storedBackgroundColour();

    backgroundColorChip =
        new SxLabelColorPicker ("backgroundColorChip", "Background Color", &backgroundColour, false, false);
    backgroundColorChip->picker->setAlphaEditing (true);
    backgroundColorChip->controlCallback = this;
    addAndMakeVisible (backgroundColorChip);
    sxSetBoundsExpression (*backgroundColorChip, {});
    // The chip ends where a 120-wide row at x 170 would end it; the row starts 20 pixels further left
    // so that the right-aligned "Background Color" fits inside it instead of losing its first letter.
    backgroundColorChip->setBounds (150, 52, 140, 35);
    backgroundColorChip->updateFromModel();

    const auto rebuildImage = sxUiImage ("butn_blk-dialog-long");
    rebuildButton = new SxImageButton ("rebuildButton"); // deletes its label with itself
    const int bw = rebuildImage.getWidth() / 2, bh = rebuildImage.getHeight() / 2;
    // Set before the centring expression, which reads the button's own width. The button is half
    // the picture's pixel size, so a 300 by 60 picture gives 150 by 30.
    rebuildButton->setSize (bw, bh);
    rebuildButton->setImages (false, true, true, rebuildImage, 0.9f, {}, rebuildImage, 1.0f, {},
                              sxUiImage ("butn_blk-dialog-long-down"), 1.0f, {});
    addAndMakeVisible (rebuildButton);
    // Placed from the bottom edge, as Done is: in a panel 300 high this button starts at 228 and
    // Done spans 267 to 290.
    sxSetBoundsExpression (*rebuildButton, "(parent.width / 2) - (width / 2), parent.height - 72, left + " +
                                               juce::String (bw) + ", top + " + juce::String (bh));
    rebuildButton->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    rebuildButton->addListener (this);
    auto* rebuildLabel =
        addGreyLabel (*rebuildButton, "rebuildLabel", "Rebuild Default Presets", juce::Justification::centred);
    // Centring is relative to the parent's size, so the label must already be inside the sized
    // button.
    rebuildLabel->setCentreRelative (0.5f, 0.45f);
    // Otherwise the label would catch clicks meant for the button beneath it.
    rebuildLabel->setInterceptsMouseClicks (false, false);

    auto* done = new SxThreeImageButton ("savePreferenceDoneButton", "Done", false);
    doneButton = done;
    addAndMakeVisible (done);
    sxSetBoundsExpression (*done, "(parent.width / 2) - (width / 2), parent.height - 33, left + 92, top + 23");
    done->addListener (this);
}

SxPreferenceComponent::~SxPreferenceComponent() = default; // the base deletes the children

void SxPreferenceComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    const auto& services = SxServices::current();
    if (button->getName() == "savePreferenceDoneButton")
    {
        // Without a popup host or a receiver, Done does nothing. No member is used after the call.
        if (auto* receiver = services.popups != nullptr ? services.popups->getAppControlReceiver() : nullptr)
            receiver->controlChanged (button);
    }
    else if (button->getName() == "rebuildButton")
    {
        if (services.settings != nullptr)
            services.settings->rebuildPresets();
    }
}

void SxPreferenceComponent::controlChanged (juce::Component* sender)
{
    auto& settings = sxUserSettings();
    auto* host = SxServices::current().settings;
    if (sender != nullptr && sender->getName() == "showTooltips")
    {
        settings.setValue ("showToolTips", showTooltipsCheckbox->isChecked());
        if (host != nullptr)
        {
            if (settings.getBoolValue ("showToolTips", true))
                host->showTooltips();
            else
                host->hideTooltips();
        }
    }
    else if (sender == useImageLocationCheckbox)
    {
        // Checked explicitly, whatever the click did to the box, so that the pair acts like radio
        // buttons and one of them stays chosen.
        useImageLocationCheckbox->setChecked (true);
        useSaveLocationCheckbox->setChecked (false);
        if (host != nullptr)
            host->setUseImageLocation (true);
        settings.setValue ("useImageLocation", true);
    }
    else if (sender == useSaveLocationCheckbox)
    {
        useSaveLocationCheckbox->setChecked (true);
        useImageLocationCheckbox->setChecked (false);
        if (host != nullptr)
            host->setUseImageLocation (false);
        settings.setValue ("useImageLocation", juce::var (juce::String()));
    }
    else if (sender != nullptr && sender->getName() == "backgroundColorChip")
    {
        // The packed value holds blue in the top byte, then green, red and alpha: 0xFF8040C0 is
        // stored as blue 255, green 128, red 64 and alpha 192. storedBackgroundColour reads the
        // same four keys, so the names must match.
        const auto c = backgroundColour;
        settings.setValue ("backgroundColor.red", (int) ((c >> 8) & 0xffu));
        settings.setValue ("backgroundColor.blue", (int) ((c >> 24) & 0xffu));
        settings.setValue ("backgroundColor.green", (int) ((c >> 16) & 0xffu));
        settings.setValue ("backgroundColor.alpha", (int) (c & 0xffu));
    }

    // Reached after every branch, and also for a null sender or one that matched none.
    sxSaveUserSettings();
    if (host != nullptr)
        host->repaintApplication();
}
