#pragma once
#include "effects/LayerSaveOptions.h"
#include <JuceHeader.h>

class Layer;
class SxPropertySet;
class SxImageRgbaBytes;
struct RenderContext;

// An add-on hosted by a layer: it extends the layer's settings, controls and masks. The
// add-ons themselves live above this library; this is what the host layer calls.
//
// Constructing an add-on attaches it to its host; destroying it detaches it. The host owns
// its add-ons and destroys them with itself.
class AddonCallback
{
public:
    explicit AddonCallback (Layer* host);
    virtual ~AddonCallback();

    AddonCallback (const AddonCallback&) = delete;
    AddonCallback& operator= (const AddonCallback&) = delete;

    virtual void refreshTools() {}
    virtual void controlChangedByName (juce::Component* sender) = 0;
    virtual void buildToolButtons() {}
    virtual void buildOptionUi (Layer* host) = 0;
    virtual void loadSettings (SxPropertySet& set, const LayerSaveOptions& options) = 0;
    virtual void saveSettings (SxPropertySet& set, const LayerSaveOptions& options) = 0;
    virtual void refreshFromStrokes (SxImageRgbaBytes* newSource, bool flag) = 0;
    virtual void rememberActiveTool() = 0;
    virtual void rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to) = 0;
    virtual void renderMask (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage) = 0;
    virtual void addonHook (RenderContext* context) {}

    Layer* getHost() const noexcept { return host; }

    bool enabled = false;

private:
    Layer* host = nullptr;
};
