#pragma once
#include "app/GenericAppComponent.h"

class SxProShareController;

// The middle class of the main component: what a product with files of its own adds on top of
// the frame (save and share menu, project flow, its tool-tips, and a post-start step that runs
// 100 ms after start-up has completed).
class GenericAppComponentLayers : public GenericAppComponent
{
public:
    GenericAppComponentLayers();
    ~GenericAppComponentLayers() override;

    void postInitialise() override;
    void setTooltipTexts() override;
    void timerCallback (int timerId) override;

    // Hooks this class adds after the frame's.
    virtual bool spareFlag() { return true; }
    virtual bool promptsToSaveOnLoad() { return false; }
    virtual void beforeTooltips() {}
    virtual SxProShareController* createSharePanel();
    virtual void shareToService() {}

    SxProShareController* sharePanel = nullptr;
    juce::File pendingProjectFile;
    juce::Component* shareCallOut = nullptr;
};
