/*
 * Lays out borrowed tool buttons in a row and shows the active tool's option panel beside them.
 * rebuildToolStrip first gives back what it borrowed, then collects the tools from the host,
 * settles which one is active, places buttons, divider and a fresh panel, and finally activates
 * the chosen tool. Between rebuilds, toolChanged swaps the panel's content as tools report through
 * their stripCallback. Borrowed components must be detached before their container is deleted,
 * because they belong to others.
 */
#include "toolkit/SxToolTabController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"
#include <algorithm>

namespace
{
bool listHas (const std::vector<SxTool*>& list, const SxTool* tool)
{
    return std::find (list.begin(), list.end(), tool) != list.end();
}
} // namespace

SxToolTabController::SxToolTabController() = default;

SxToolTabController::~SxToolTabController()
{
    releaseBorrowedComponents();
    deleteToolPanel();
    // The remaining children (divider, blocker) are the strip's own; the base deletes them.
}

void SxToolTabController::releaseBorrowedComponents()
{
    for (auto* tool : placedTools)
    {
        // A tool may have been placed in another strip since; its parent and callback are then no
        // longer this strip's and are left alone.
        if (tool->getParentComponent() == this)
            removeChildComponent (tool);
        if (tool->stripCallback == this)
            tool->stripCallback = nullptr;
    }
    placedTools.clear();
    if (toolPanel != nullptr)
        toolPanel->removeAllChildren();
}

void SxToolTabController::deleteToolPanel()
{
    if (toolPanel == nullptr)
        return;
    toolPanel->removeAllChildren();
    delete toolPanel;
    toolPanel = nullptr;
}

void SxToolTabController::setEnabled (bool enabled)
{
    // Deleting the cover also takes it out of the strip, so disabling twice in a row never stacks
    // two covers.
    delete blockingComponent;
    blockingComponent = nullptr;
    if (! enabled)
    {
        blockingComponent = new SxComponent ("blockingComponent");
        blockingComponent->setComponentID ("blockingComponent");
        addAndMakeVisible (blockingComponent);
        sxSetBoundsExpression (*blockingComponent, "0, 0, left + parent.width, top + parent.height");
    }
    SxComponent::setEnabled (enabled);
}

void SxToolTabController::rebuildToolStrip (bool withLayerTools, bool showToolPanel)
{
    releaseBorrowedComponents();
    // This detaches without deleting. The cover and the old option area stay reachable through
    // their members; the divider is rebuilt each time and is deleted here.
    removeAllChildren();
    delete divider;
    divider = nullptr;

    auto* host = SxServices::current().tools;
    std::vector<SxTool*> appTools, layerTools;
    SxTool* layerActive = nullptr;
    bool oneLayer = false;
    if (host != nullptr)
    {
        appTools = host->getApplicationTools();
        oneLayer = host->getSelectedLayerTools (layerTools, layerActive);
    }

    // With nothing to show, the strip stays bare apart from its cover. The old option area remains
    // detached until the next full rebuild or the destructor deletes it.
    if (appTools.empty() && ! (oneLayer && ! layerTools.empty()))
    {
        if (blockingComponent != nullptr)
            addAndMakeVisible (blockingComponent);
        return;
    }

    // The strip's active tool stays only while the strip still offers it.
    const bool amongLayerTools =
        oneLayer && ! layerTools.empty() && activeTool != nullptr &&
        std::find (layerTools.begin(), layerTools.end() - 1, activeTool) != layerTools.end() - 1;
    // The lookups compare pointers only, so a tool that is no longer offered is dropped before
    // isActive is called on it below.
    if (! listHas (appTools, activeTool) && ! amongLayerTools)
        activeTool = nullptr;
    // The layer's own active tool wins unless the strip's tool is switched on. If there is still
    // none, the pan tool is next, then the layer's first tool.
    if (oneLayer && layerActive != nullptr && (activeTool == nullptr || ! activeTool->isActive()))
        activeTool = layerActive;
    if (activeTool == nullptr && host != nullptr)
        activeTool = host->getApplicationPanTool();
    if (activeTool == nullptr && oneLayer && ! layerTools.empty())
        activeTool = layerTools.front();

    std::vector<SxTool*> shown = appTools;
    if (withLayerTools && oneLayer)
        shown.insert (shown.end(), layerTools.begin(), layerTools.end());
    int x = 0;
    for (auto* tool : shown)
    {
        if (tool == nullptr)
            continue;
        addAndMakeVisible (tool);
        tool->stripCallback = this;
        sxSetBoundsExpression (*tool, juce::String (x) + ", 3, left + 24, top + 24");
        placedTools.push_back (tool);
        // Three tools stand at 0, 39 and 78 and leave x at 117, which puts the divider at 120 and
        // the option area at 140. Null entries take no space.
        x += toolPitch;
    }

    auto* line = new SxImageComponent ({});
    line->setImage (sxUiImage ("icon_vert_divider"), juce::RectanglePlacement::stretchToFit);
    line->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (line);
    sxSetBoundsExpression (*line, juce::String (x + 3) + ", 3, left + 2, top + 23");
    divider = line;

    deleteToolPanel();
    toolPanel = new SxComponent ("toolInsideUIComponent");
    toolPanel->setComponentID ("toolInsideUIComponent");
    addChildComponent (toolPanel);
    sxSetBoundsExpression (*toolPanel, juce::String (x + 23) + ", 0, left + parent.width, top + 24 + 3");
    toolPanel->setVisible (showToolPanel);

    // A strip disabled before the rebuild stays covered.
    if (blockingComponent != nullptr)
        addAndMakeVisible (blockingComponent);

    if (activeTool != nullptr)
    {
        // Activated only now, when the callback and the new option area are in place, so a
        // toolChanged call made during the switch fills the new area. The panel is then added
        // directly too, which covers a missing host or a switch that reports nothing.
        if (host != nullptr)
            host->setActiveTool (activeTool);
        if (activeTool->optionPanel != nullptr)
            toolPanel->addAndMakeVisible (activeTool->optionPanel);
    }
}

void SxToolTabController::toolChanged (SxTool* tool, bool active)
{
    // Runs for switching off as well, which leaves the area empty. The panel is only detached,
    // since it belongs to its tool.
    if (toolPanel != nullptr)
        toolPanel->removeAllChildren();
    if (! active || tool == nullptr)
        return;
    // Only an application tool is remembered here; a layer's tool gets its panel shown but does
    // not replace activeTool.
    if (auto* host = SxServices::current().tools; host != nullptr && listHas (host->getApplicationTools(), tool))
        activeTool = tool;
    if (toolPanel != nullptr && tool->optionPanel != nullptr)
        toolPanel->addAndMakeVisible (tool->optionPanel);
}
