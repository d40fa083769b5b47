#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxTabs.h"
#include <vector>

class SxTool;

// The tool strip: the application's tool buttons, then (on request) the selected layer's, a
// divider, and beside them the option panel of the active tool. Rebuilt whenever the effect or the
// selected layer changes; disabled and enabled with the application's controls.
//
// The tools and their option panels belong to the application and the layers: the strip only
// shows them and gives them back before it deletes anything of its own.
class SxToolTabController : public SxComponent,
                            public SxToolCallback,
                            public SxControlChangedCallback,
                            public SxMainTabControllerCallback
{
public:
    SxToolTabController();
    ~SxToolTabController() override;

    // Disabling lays "blockingComponent" over the strip; enabling removes it.
    void setEnabled (bool enabled) override;
    // Kept for the application's exclusive-mode hooks; it changes nothing.
    virtual void setToolStripEnabled (bool) {}
    virtual void rebuildToolStrip (bool withLayerTools, bool showToolPanel);

    // The active tool's option panel replaces whatever the option area showed.
    void toolChanged (SxTool* tool, bool active) override;
    void toolControlChanged (juce::Component*) override {}
    void controlChanged (juce::Component*) override {}

    SxComponent* blockingComponent = nullptr;
    // "toolInsideUIComponent": shows the active tool's option panel.
    SxComponent* toolPanel = nullptr;
    SxTool* activeTool = nullptr; // not owned

    // Tool buttons are this far apart; the option area starts this far after the last one.
    static constexpr int toolPitch = 39;

private:
    // Takes the borrowed tools and option panel out of the strip and forgets the tools that no
    // longer report to it.
    void releaseBorrowedComponents();
    void deleteToolPanel();

    std::vector<SxTool*> placedTools;
    juce::Component* divider = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SxToolTabController)
};
