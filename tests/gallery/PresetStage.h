#pragma once
#include <JuceHeader.h>
#include "effects/Layer.h"
#include "panels/PresetBarHost.h"
#include "panels/PresetManager.h"
#include "toolkit/SxServices.h"
#include <memory>

// The bottom edge of a main window as the preset bars see it: the pop-up and bar hosts, the preset
// settings and a grey backdrop. The stage is the hosts only while a derived stage builds its bar
// (HostScope), so that drawing one section never changes what another one finds.
class PresetStageBase : public juce::Component,
                        public SxPopupService,
                        public PresetBarHost,
                        public PresetManagerCallback
{
public:
    ~PresetStageBase() override
    {
        PresetImageListButton::closeHoverCallOut();
        bar.reset();
        deleteAllChildren();
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (120, 120, 120)); }

    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }

    bool hasPreviewImage() override { return true; }
    juce::PropertySet* getPresetSettings() override { return &settings; }
    void savePresetSettings() override {}
    void showSavePresetDialog() override {}
    juce::Component* getArrowParent() override { return this; }

    // The pointer entering a component, as its own mouseEnter sees it.
    static void hover (juce::Component& c)
    {
        c.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0,
                                        0, 0, 0, &c, &c, juce::Time(), { 5.0f, 5.0f }, juce::Time(), 0, false));
    }

    juce::PropertySet settings;
    std::unique_ptr<PresetManager> bar;

protected:
    struct HostScope
    {
        explicit HostScope (PresetStageBase& stage)
            : self (stage)
            , popups (SxServices { &stage })
            , previousBar (PresetBarHost::getInstance())
        {
            PresetBarHost::registerInstance (&self);
        }
        ~HostScope()
        {
            PresetBarHost::unregisterInstance (&self);
            if (previousBar != nullptr)
                PresetBarHost::registerInstance (previousBar);
        }
        PresetStageBase& self;
        SxScopedServices popups;
        PresetBarHost* previousBar;
    };
};
