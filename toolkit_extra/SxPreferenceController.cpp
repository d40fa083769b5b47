/*
 * Shows the stored image quality as a segment row and writes the user's choice back to the
 * settings. buildInterface loads the index into imageQuality and gives the row that int's address,
 * so a click changes the member itself and storeChoice only has to save it. A new segment is saved
 * at once; Done, Rebuild and Escape save again and then tell the owner. The controller must have
 * its size before buildInterface, because most child bounds are worked out from the width and
 * height at that moment.
 */
#include "toolkit_extra/SxPreferenceController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxWizardSeams.h"

namespace
{
// Inner panels' dismissals are ignored: the controller closes only through its own buttons.
struct IgnoreDismiss : public SxDismissDelegate
{
    void componentDismissed (juce::Component*) override {}
};
// It has no state, so one object serves every controller, and its static lifetime outlasts the
// panels that point at it.
IgnoreDismiss ignoreDismiss;

juce::ImageButton* makeDialogButton (SxComponent& parent, const juce::String& name, const juce::String& image,
                                     juce::Button::Listener* listener)
{
    // The toolkit button deletes the label laid on it; the framework's would leave it behind.
    auto* b = new SxImageButton (name);
    parent.addAndMakeVisible (b);
    const auto normal = sxUiImage (image);
    // Rest and hover share one picture and differ only in opacity, 0.9 against 1.0; the pressed
    // picture is found by adding "-down" to the name.
    b->setImages (false, true, true, normal, 0.9f, {}, normal, 1.0f, {}, sxUiImage (image + "-down"), 1.0f, {});
    b->addListener (listener);
    return b;
}

void addButtonLabel (juce::Button& button, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    button.addAndMakeVisible (label);
    label->setSize (190, 23);
    // Placed from the button's present size, so the button needs its bounds before this call: on a
    // button 40 high the label's centre lies at 18.
    label->setCentreRelative (0.5f, 0.45f);
    label->setJustificationType (juce::Justification::centred);
    // The label covers part of the button and would otherwise swallow the clicks meant for it.
    label->setInterceptsMouseClicks (false, false);
}
} // namespace

SxPreferenceController::SxPreferenceController()
    : SxComponent (juce::String())
{
}

SxPreferenceController::~SxPreferenceController() = default;

void SxPreferenceController::buildInterface()
{
    const int w = getWidth(), h = getHeight();

    auto* panel = new SxPanelComponent (false, false);
    addAndMakeVisible (panel, -1);
    panel->setBounds (0, 0, w, h);
    panel->setComponentID ("preferenceControllerPanelComponent");
    panel->setTitle ("Settings");
    panel->buildPanel();
    panel->dismissDelegate = &ignoreDismiss;

    // With nothing stored the index is 2, "High". It is read before the row is made so that
    // updateFromModel shows the stored choice.
    imageQuality = sxUserSettings().getIntValue (settingKey, 2);

    SxSegmentRowRequest row;
    row.name = "imageQualitySegmentController";
    row.caption = "Image Quality";
    row.selected = &imageQuality;
    row.segments = { "Low", "Medium", "High" };
    row.owner = this;
    qualityRow = sxMakeSegmentRow (row);
    addAndMakeVisible (qualityRow);
    qualityRow->setBounds (10, 35, w - 20, 50);
    qualityRow->updateFromModel();

    const auto longImage = sxUiImage ("butn_blk-dialog-long");
    auto* rebuild = makeDialogButton (*this, "rebuildButton", "butn_blk-dialog-long", this);
    rebuild->setBounds (10, 95, w - 20, longImage.getHeight() / 2);
    rebuild->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    addButtonLabel (*rebuild, "rebuildLabel", "Rebuild Default Presets");

    const auto doneImage = sxUiImage ("butn_blu-dialog-r");
    const int pw = doneImage.getWidth() / 2, ph = doneImage.getHeight() / 2;
    closeButton = makeDialogButton (*this, "sxPreferenceControllerCloseButton", "butn_blu-dialog-r", this);
    closeButton->setSize (pw, ph);
    // Centres the button with its lower edge 20 above the parent's. For a 100 by 30 button in a
    // 300 by 200 parent, left is 150 - 50 = 100 and top is 200 - 30 - 20 = 150.
    sxSetBoundsExpression (*closeButton, "(parent.width / 2) - (width / 2), parent.height - " + juce::String (ph) +
                                             " - 20, left + " + juce::String (pw) + ", top + " + juce::String (ph));
    addButtonLabel (*closeButton, "doneLabel", "Done");

    // Escape works at once.
    setWantsKeyboardFocus (true);
    // Only a component on screen can take the focus, so nothing is grabbed when the panel is built
    // before it is shown.
    if (isShowing())
        grabKeyboardFocus();
}

void SxPreferenceController::storeChoice()
{
    sxUserSettings().setValue (settingKey, imageQuality);
    sxSaveUserSettings();
}

void SxPreferenceController::closePanel (juce::Component* sender)
{
    storeChoice();
    // Comes last because the owner may remove the controller in answer; the choice is already
    // saved by then.
    if (owner != nullptr)
        owner->controlChanged (sender);
}

void SxPreferenceController::controlChanged (juce::Component*)
{
    // The row has already put the new index into imageQuality, so the sender is not needed.
    storeChoice();
}

void SxPreferenceController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button->getName() == "sxPreferenceControllerCloseButton")
    {
        closePanel (button);
    }
    else if (button->getName() == "rebuildButton")
    {
        // Without a settings host the rebuild is skipped, but the panel still closes.
        if (auto* host = SxServices::current().settings)
            host->rebuildPresets();
        closePanel (button);
    }
}

bool SxPreferenceController::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // Escape takes the same path as Done, with the close button as the sender the owner hears of.
    if (closeButton != nullptr)
        buttonClicked (closeButton);
    return true;
}
