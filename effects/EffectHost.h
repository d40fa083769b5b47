#pragma once
#include "imagecore/pixels/FloatBox.h"
#include <JuceHeader.h>

class Layer;
class SxTool;
class SxPanTool;
class LayerCallback;

// What the layers need of the application component, which lives above them. The application
// component implements this interface and registers itself at start-up; until one registers
// (tests, tools), getInstance() answers with defaults: at most ten layers, no rendering, no tools.
//
// Every hook has a body so that an implementation overrides only what it changes.
class EffectHost
{
public:
    virtual ~EffectHost();

    // The registered application component, or the default when none is registered. Never null.
    static EffectHost& getInstance() noexcept;
    // Makes host the instance (null restores the default).
    static void registerInstance (EffectHost* host) noexcept;
    // Restores the default when host is the registered instance; used by destructors.
    static void unregisterInstance (EffectHost* host) noexcept;

    // Maximum number of effect layers in a stack; -1 means no limit.
    virtual int getMaximumLayerCount() const;
    // Whether the layer-stack reader asks for a render with the activity shown.
    virtual bool readsLayerLists() const;
    // Whether the frame shows the layer tools.
    virtual bool showsLayerTools() const;
    // The application's busy flag: set while a render of the whole picture runs (from a preview
    // request to its completion, and through a full-resolution render). Tools that draw overlays
    // leave them out meanwhile unless they are told to paint while busy; through a full-resolution
    // render the image view paints no tool at all. The default is idle.
    virtual bool isBusy() const;

    // Appends an effect prototype to the current effect group (the first group is created when there
    // is none). Called once per registered effect at start-up. The default keeps nothing.
    virtual void addEffectToGroup (Layer* effectPrototype);
    // Renders that area of the document's layer stack synchronously and repaints it; does nothing
    // while a preview render runs. The default has no document and does nothing.
    virtual void renderArea (FloatBox area, bool flag);

    // The current tool, and forgetting it: when tool is the component's (or its document view's)
    // current tool, that pointer becomes null. Called when a layer deletes its tools.
    virtual SxTool* getCurrentTool() const;
    virtual void forgetTool (SxTool* tool);
    // The document's pan tool, or null.
    virtual SxPanTool* getPanTool() const;

    // What the layer panel asks of the document. The default has no document: no image, no undo,
    // no default settings.
    // The document as its layers see it (preview image, undo snapshots); null without one.
    virtual LayerCallback* getDocumentCallback();
    // The next preview render runs without its "Rendering..." display.
    virtual void quietenNextRender() {}
    // Whether the current layers can be stored as the start-up layers.
    virtual bool offersDefaultLayerSettings() { return false; }
    // Puts the stack back to the default layers (a fresh project on the same photo).
    virtual void resetLayersToDefaults() {}
    // Stores the current layers as the start-up layers.
    virtual void storeLayersAsDefaults() {}
};
