/*
 * Runs a tool bar in which one entry at a time is current. Each button's name is its index in
 * entries, and buttons is filled in the same order, so a click leads to its entry and an entry to
 * its button. selectEntry and toggleCurrentTool then change the button's look, the option area and
 * the host's active tool together. The option panels are only lent to currentToolComponent: they
 * are detached before it is refilled or deleted, because the entry records delete them.
 */
#include "toolkit_extra/SxToolLayout.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"

SxToolLayoutComponent::SxToolLayoutComponent (juce::String entryName, juce::Image normal, juce::Image over,
                                              juce::Image down, juce::Component* options, SxTool* entryTool)
    : tool (entryTool)
    , optionPanel (options)
    , name (std::move (entryName))
    , normalImage (std::move (normal))
    , overImage (std::move (over))
    , downImage (std::move (down))
{
}

SxToolLayoutComponent::~SxToolLayoutComponent()
{
    // A JUCE component leaves its parent as it is destroyed, so a panel still on show leaves no
    // stale child pointer behind.
    delete optionPanel;
}

//==============================================================================
namespace
{
void switchTool (SxTool* tool)
{
    // A null tool asks the host for no active tool; without a host the call does nothing.
    if (auto* host = SxServices::current().tools)
        host->setActiveTool (tool);
}
} // namespace

SxToolLayoutController::SxToolLayoutController() = default;

SxToolLayoutController::~SxToolLayoutController()
{
    releaseOptionPanels();
}

void SxToolLayoutController::releaseOptionPanels()
{
    // removeAllChildren detaches without deleting, so the panel stays with its entry. Before the
    // first build there is no area to empty.
    if (currentToolComponent != nullptr)
        currentToolComponent->removeAllChildren();
}

void SxToolLayoutController::addEntry (SxToolLayoutComponent* entry)
{
    if (entry != nullptr)
        entries.push_back (entry);
}

void SxToolLayoutController::addTool (juce::String name, juce::Component* optionPanel, SxTool* tool)
{
    if (tool == nullptr)
        return;
    addEntry (new SxToolLayoutComponent (std::move (name), tool->normalImage, tool->overImage, tool->downImage,
                                         optionPanel, tool));
}

void SxToolLayoutController::applyLook (SxImageButton& button, const SxToolLayoutComponent& entry, bool selectedLook)
{
    const auto none = juce::Colours::transparentBlack;
    // A selected button swaps two pictures: it rests in the down picture and shows the normal one
    // while pressed. The hover picture is the same in both looks.
    const auto& rest = selectedLook ? entry.downImage : entry.normalImage;
    const auto& pressed = selectedLook ? entry.normalImage : entry.downImage;
    button.setImages (false, true, true, rest, 0.9f, none, entry.overImage, 1.0f, none, pressed, 1.0f, none, 0.0f);
}

SxImageButton* SxToolLayoutController::buttonOf (const SxToolLayoutComponent* entry) const
{
    // Both sizes are checked because the lists can differ: there are no buttons before the first
    // build, and an entry added later has none until the next. The answer is then null, which
    // callers must allow for.
    for (size_t i = 0; i < entries.size() && i < buttons.size(); ++i)
        if (entries[i] == entry)
            return buttons[i];
    return nullptr;
}

void SxToolLayoutController::buildInterface()
{
    if (entries.empty())
        return;
    if (insideComponent != nullptr)
    {
        // On a rebuild the borrowed panel comes out before the old area is deleted. The pointers
        // are then cleared, since the old parts must not be used again.
        releaseOptionPanels();
        delete insideComponent;
        insideComponent = nullptr;
        currentToolComponent = nullptr;
        buttons.clear();
    }
    // currentToolComponent is still null here, so selectEntry only records the choice and returns
    // before it would activate the tool.
    if (currentEntry == nullptr)
        selectEntry (entries.front());

    insideComponent = new SxComponent();
    insideComponent->setComponentID ("insideComponent");
    addAndMakeVisible (insideComponent, -1);

    auto* row = new SxComponent();
    row->setComponentID ("mainToolsComponent");
    insideComponent->addAndMakeVisible (row);
    // A provisional size; the real width is known only after the loop has placed the buttons.
    row->setSize (1000, 50);

    int x = 0, widest = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto* entry = entries[i];
        // buttonClicked reads this number back to find the entry.
        auto* button = new SxImageButton (juce::String ((int) i));
        row->addAndMakeVisible (button);
        button->setSize (entry->normalImage.getWidth() / 2, entry->normalImage.getHeight() / 2);
        button->setTopLeftPosition (x, 0);
        if (entry->tool != nullptr)
            button->setTooltip (entry->tool->getTooltip());
        applyLook (*button, *entry, entry == currentEntry);
        button->addListener (this);
        buttons.push_back (button);
        // Buttons 40 and 30 wide start at 0 and 45 and leave x at 80, so the row's width includes
        // the gap after the last button.
        x += button->getWidth() + 5;
        // The option area takes the widest panel's width, so changing tools does not move the bar.
        if (entry->optionPanel != nullptr)
            widest = juce::jmax (widest, entry->optionPanel->getWidth());
    }
    row->setBounds (0, 0, x, getHeight());
    const int rowWidth = row->getWidth();

    auto* divider = new SxImageComponent ({});
    divider->setImage (sxUiImage ("tool_divider-line"), juce::RectanglePlacement::stretchToFit);
    divider->setInterceptsMouseClicks (false, false);
    insideComponent->addAndMakeVisible (divider);
    divider->setBounds (rowWidth + 5, 4, 2, 19);

    currentToolComponent = new SxComponent();
    currentToolComponent->setComponentID ("currentToolComponent");
    insideComponent->addAndMakeVisible (currentToolComponent);
    sxSetBoundsExpression (*currentToolComponent, juce::String (rowWidth + 15) + ", 0, left + " +
                                                      juce::String (widest) + ", top + parent.height");
    // selectEntry could not place the current panel while the area did not exist, so it is placed
    // here.
    if (currentEntry != nullptr && currentEntry->optionPanel != nullptr)
    {
        currentToolComponent->addAndMakeVisible (currentEntry->optionPanel, -1);
        currentEntry->optionPanel->setTopLeftPosition (0, 0);
    }

    const int areaWidth = widest;
    // Centres the group in the bar. With a row of 80 and a widest panel of 200 in a bar of 600,
    // left is 300 - (100 + 40) = 160 and the width is 200 + 80 + 15 = 295; the 15 is the space
    // around the divider.
    sxSetBoundsExpression (*insideComponent, "(parent.width / 2) - " + juce::String (areaWidth / 2 + rowWidth / 2) +
                                                 ", 0, left + " + juce::String (areaWidth + rowWidth + 15) +
                                                 ", top + parent.height");
}

void SxToolLayoutController::selectEntry (SxToolLayoutComponent* entry)
{
    if (entry == nullptr || entry == currentEntry)
        return;
    if (currentEntry != nullptr)
    {
        if (auto* button = buttonOf (currentEntry))
            applyLook (*button, *currentEntry, false);
        currentEntry->selected = false;
    }
    currentEntry = entry;
    entry->selected = true;
    // Before the interface is built only the choice is kept; no panel is shown and no tool is
    // activated.
    if (currentToolComponent == nullptr)
        return;

    currentToolComponent->removeAllChildren();
    if (entry->optionPanel != nullptr)
    {
        currentToolComponent->addAndMakeVisible (entry->optionPanel, -1);
        entry->optionPanel->setTopLeftPosition (0, 0);
    }
    switchTool (entry->tool);
    if (auto* button = buttonOf (entry))
        applyLook (*button, *entry, true);
    // An earlier toggle may have hidden the area, so choosing another tool shows it again.
    currentToolComponent->setVisible (true);
}

void SxToolLayoutController::toggleCurrentTool()
{
    if (currentEntry == nullptr)
        return;
    auto* button = buttonOf (currentEntry);
    // The state comes from the tool itself, not from the entry's selected flag. After
    // buildInterface the first entry is current but its tool may be inactive, and a click then
    // switches it on. An entry without a tool counts as off, so its click shows the area and
    // leaves the host with no tool.
    const bool on = currentEntry->tool != nullptr && currentEntry->tool->isActive();
    if (button != nullptr)
        applyLook (*button, *currentEntry, ! on);
    switchTool (on ? nullptr : currentEntry->tool);
    if (currentToolComponent != nullptr)
        currentToolComponent->setVisible (! on);
}

void SxToolLayoutController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    const int index = button->getName().getIntValue();
    // Guards the lookup by index, since entries is public and may have changed since the buttons
    // were named.
    if (index < 0 || index >= (int) entries.size())
        return;
    if (entries[(size_t) index] == currentEntry)
        toggleCurrentTool();
    else
        selectEntry (entries[(size_t) index]);
}
