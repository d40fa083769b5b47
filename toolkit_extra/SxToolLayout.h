#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxTool;

// One tool of a tool layout: the tool, its option panel (owned: deleted with the record), a name,
// whether it is the current entry, and copies of the tool's three button pictures.
class SxToolLayoutComponent
{
public:
    SxToolLayoutComponent (juce::String entryName, juce::Image normal, juce::Image over, juce::Image down,
                           juce::Component* options, SxTool* entryTool);
    virtual ~SxToolLayoutComponent();

    SxTool* tool = nullptr;                 // not owned
    juce::Component* optionPanel = nullptr; // owned
    juce::String name;
    bool selected = false;
    juce::Image normalImage, overImage, downImage;

    JUCE_DECLARE_NON_COPYABLE (SxToolLayoutComponent)
};

// A horizontal tool bar: a row of tool buttons ("mainToolsComponent"), a thin divider and the
// current tool's option panel ("currentToolComponent"), the group centred in the bar. Clicking
// another tool's button makes it current and activates it; clicking the current one again
// switches its tool off and hides the option area, or on again.
//
// Entries are added before buildInterface. The controller does not own the entry records; option
// panels belong to their entries and are handed back before the controller's own parts go.
class SxToolLayoutController : public SxComponent, public juce::Button::Listener
{
public:
    SxToolLayoutController();
    ~SxToolLayoutController() override;

    virtual void addEntry (SxToolLayoutComponent* entry);
    // An entry with the tool's own button pictures.
    virtual void addTool (juce::String name, juce::Component* optionPanel, SxTool* tool);
    virtual void toggleCurrentTool();
    virtual void selectEntry (SxToolLayoutComponent* entry);
    // Needs at least one entry; the first becomes current (shown, its tool not yet activated).
    virtual void buildInterface();

    void buttonClicked (juce::Button* button) override;

    std::vector<SxToolLayoutComponent*> entries;
    std::vector<juce::ImageButton*> buttons; // children of the tool row, one per entry
    SxToolLayoutComponent* currentEntry = nullptr;
    SxComponent* insideComponent = nullptr;
    SxComponent* currentToolComponent = nullptr;

private:
    juce::ImageButton* buttonOf (const SxToolLayoutComponent* entry) const;
    static void applyLook (juce::ImageButton& button, const SxToolLayoutComponent& entry, bool selectedLook);
    void releaseOptionPanels();

    JUCE_DECLARE_NON_COPYABLE (SxToolLayoutController)
};
