/*
 * Builds a row of picture buttons with a label on each and keeps one of them drawn as selected.
 * Segments are collected by addSegment first; layoutSegments then places them in one container,
 * listens to them, labels them and selects the first. From there a click arrives in buttonClicked,
 * which moves the selection through selectSegment and tells the callback. The selected button is
 * not listened to, and its own pictures wait in the saved images until another segment takes its
 * place.
 */
#include "panels/PresetSegmentController.h"

PresetSegmentController::PresetSegmentController (bool shouldCentre)
    : centred (shouldCentre)
{
}

PresetSegmentController::~PresetSegmentController()
{
    // The labels are children of framework buttons, which do not delete their children; the
    // container (a toolkit component) deletes the buttons.
    for (auto* button : segmentButtons)
    {
        button->deleteAllChildren();
        // Before layoutSegments has run, the buttons have no parent and would be left behind, so
        // they are deleted here.
        if (button->getParentComponent() == nullptr)
            delete button;
    }
    delete container;
}

void PresetSegmentController::applyImages (juce::ImageButton& button, const juce::Image& normal,
                                           const juce::Image& over, const juce::Image& down)
{
    // The pictures stretch to the button and the button keeps its size, so swapping pictures never
    // disturbs the layout. Pixels less than half opaque do not take clicks.
    button.setImages (false, true, false, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {}, 0.5f);
}

juce::Label* PresetSegmentController::labelOf (juce::ImageButton& button)
{
    return dynamic_cast<juce::Label*> (button.findChildWithID ("SxTiledButtonsLabel"));
}

void PresetSegmentController::addSegment (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                                          const juce::String& label)
{
    auto* button = new juce::ImageButton ("newButton");
    applyImages (*button, normal, over, down);
    segmentButtons.add (button);
    segmentImages.push_back ({ normal, over, down });
    labels.add (label);
    // The first segment's picture sets the width for all: 200 pixels give 100, and an odd pixel is
    // dropped. The height is the row's height at this moment, so the row must be sized before
    // segments are added.
    segmentWidth = segmentImages.front().normal.getWidth() / 2;
    segmentHeight = getHeight();
}

void PresetSegmentController::layoutSegments()
{
    const int total = segmentWidth * segmentButtons.size();
    container = new ColorComponent();
    container->colour = juce::Colours::transparentBlack;
    addAndMakeVisible (container);
    sxSetBoundsExpression (*container, "0, 0, left + " + juce::String (total) + ", top + parent.height");

    int x = 0;
    for (int i = 0; i < segmentButtons.size(); ++i)
    {
        auto* button = segmentButtons[i];
        button->setName (juce::String (i));
        button->setComponentID (juce::String (i));
        button->setBounds (x, 0, segmentWidth, segmentHeight);
        button->addListener (this);
        container->addAndMakeVisible (button);
        button->toFront (false);

        auto* label = new juce::Label ("SxTiledButtonsLabel", labels[i]);
        label->setComponentID ("SxTiledButtonsLabel");
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, normalTextColour);
        label->setJustificationType (juce::Justification::centred);
        // The label covers part of its button, so it must let clicks through to it.
        label->setInterceptsMouseClicks (false, false);
        label->setSize (190, 23);
        button->addAndMakeVisible (label);
        // Centring needs the parent's size, so it comes after the button has its bounds and holds
        // the label.
        label->setCentreRelative (0.5f, 0.5f);
        x += segmentWidth;
    }
    // In a parent 500 wide, a container of 300 starts at 250 - 150 = 100.
    if (centred)
        sxSetBoundsExpression (*container, "(parent.width / 2) - (width / 2), 0, left + " + juce::String (total) +
                                               ", top + parent.height");
    selectSegment (0);
}

int PresetSegmentController::getSelectedIndex() const
{
    return selectedButton != nullptr ? segmentButtons.indexOf (selectedButton) : -1;
}

void PresetSegmentController::selectSegment (int index)
{
    if (! juce::isPositiveAndBelow (index, segmentButtons.size()))
        return;
    // The old selection gets its pictures back before the saved images are overwritten below,
    // since they hold one button's set at a time. Selecting the same segment again therefore works
    // too.
    if (selectedButton != nullptr)
    {
        applyImages (*selectedButton, savedNormalImage, savedOverImage, savedDownImage);
        selectedButton->addListener (this);
        if (auto* label = labelOf (*selectedButton))
            label->setColour (juce::Label::textColourId, normalTextColour);
    }
    auto* button = segmentButtons[index];
    const auto& images = segmentImages[(size_t) index];
    savedNormalImage = images.normal;
    savedOverImage = images.over;
    savedDownImage = images.down;
    applyImages (*button, images.down, images.down, images.down);
    if (auto* label = labelOf (*button))
        label->setColour (juce::Label::textColourId, selectedTextColour);
    button->removeListener (this);
    selectedButton = button;
}

void PresetSegmentController::buttonClicked (juce::Button* button)
{
    if (! clicksEnabled)
        return;
    auto* segment = dynamic_cast<juce::ImageButton*> (button);
    // A button of another kind casts to null, which is not in the row and gives -1.
    const int index = segmentButtons.indexOf (segment);
    if (index < 0 || segment == selectedButton)
        return;
    // The selection moves first, so the callback already sees the new index in getSelectedIndex.
    selectSegment (index);
    if (callback != nullptr)
        callback->segmentChosen (index, this, button);
}

void PresetSegmentController::setEnabled (bool enabled)
{
    juce::Component::setEnabled (enabled);
    clicksEnabled = enabled;
}
