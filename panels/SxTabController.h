#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxLayoutComponent;

// A stack of full-size pages lying on each other that shows the one whose index stands in its
// owner's model. After the owner changes the index and asks it to re-read the model, the old page
// fades out, the new one fades in, and the controller takes the new page's content height. It
// draws no tabs: the owner's own buttons change the index.
class SxTabController : public SxComponent, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        fadeInTimer = 100
    };
    static constexpr int fadeMs = 200;
    static constexpr int fadeInDelayMs = 210;

    SxTabController (int* selectedIndex, const juce::String& name);

    // Forgets the current pages (they stay children) and makes count new ones: full width, no
    // scroll bars, laid out with (controllerArgument, spacing), covering the controller, alpha 0.
    virtual void createPages (int count, int controllerArgument, int spacing);
    virtual void switchPage();

    void resized() override;
    void updateFromModel() override;
    void timerCallback (int timerID) override;

    int* selectedIndex = nullptr; // the owner's model; not owned; -1: no page
    int shownIndex = -1;
    std::vector<SxLayoutComponent*> pages; // also children, deleted with the controller
    juce::ComponentAnimator animator;

private:
    int selected() const { return selectedIndex != nullptr ? *selectedIndex : -1; }
    SxLayoutComponent* pageAt (int index) const;

    JUCE_DECLARE_NON_COPYABLE (SxTabController)
};
