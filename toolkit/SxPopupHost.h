#pragma once
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>
#include <vector>

class SxTool;
class LayerManager;
class SxColourHistoryStore;
#include "imagecore/SettingsFile.h"

// The application component as the toolkit sees it: what makes a pop-up modal (and disables the
// frame's controls meanwhile), what releases it, and the component that pop-ups and bubbles are
// added to; and the tool bookkeeping that the tools, the tool strip and the tool layout ask for.
// The main component implements it and registers itself at construction.
class SxPopupHost
{
public:
    virtual ~SxPopupHost() = default;

    virtual void showModalPopup (juce::Component* popup, int mode) = 0;
    virtual void hideModalPopup (juce::Component* popup) = 0;
    virtual juce::Component* getPopupParent() = 0;

    // True once a close of the application has been requested: pop-ups then only mark themselves
    // dismissed and leave the modal state and the controls alone.
    virtual bool isClosing() { return false; }
    // The frame's image view (a call-out may let clicks through to it, a finished dialog gives it
    // the keyboard focus back); null when there is none.
    virtual juce::Component* getImageView() { return nullptr; }
    // The application component's own receiver of control reports (the top bar's hold button
    // reports press, release and leaving to it); null when there is none.
    virtual SxControlChangedCallback* getAppControlReceiver() { return nullptr; }
    // The panel of the current effect's controls, beside which thumbnail lists slide their grids
    // in; null when there is none.
    virtual juce::Component* getEffectControlPanel() { return nullptr; }
    // The user settings (saved as they change); null when there are none (the toolkit then keeps
    // its settings for the run only).
    virtual SettingsFile* getUserSettingsFile() { return nullptr; }

    // The settings store the toolkit's panels read and write (defaults to the properties file
    // above), and its saving after a change.
    virtual juce::PropertySet* getSettingsStore() { return getUserSettingsFile(); }
    virtual void saveSettingsStore()
    {
        if (auto* file = getUserSettingsFile())
            file->saveIfNeeded();
    }
    // The application's preference hooks: writing the built-in presets again, showing or hiding
    // tool tips, where saved images go by default, and repainting after a preference changed.
    virtual void rebuildPresets() {}
    virtual void showTooltips() {}
    virtual void hideTooltips() {}
    virtual void setUseImageLocation (bool) {}
    virtual void repaintApplication() {}
    // Opening pages for the wizards' "More Info..." (an address, or the product's own page).
    virtual void openWebPage (const juce::String&) {}
    virtual void openProductInfoPage() {}
    // Where files dropped on a wizard go on to (the application's own file drop); null when none.
    virtual juce::FileDragAndDropTarget* getApplicationDropTarget() { return nullptr; }
    // The application's colour history, where the colour pickers put the colours the user picked;
    // null when there is none.
    virtual SxColourHistoryStore* getColourHistory() { return nullptr; }
    // The image view's current zoom (1: one image pixel per screen pixel); 1 when there is none.
    virtual float getDocumentZoom() { return 1.0f; }

    // Makes the tool the current one (null: no current tool).
    virtual void setActiveTool (SxTool*) {}
    // The application's own tools, in strip order, and its pan tool (null when it has none).
    virtual std::vector<SxTool*> getApplicationTools() { return {}; }
    virtual SxTool* getApplicationPanTool() { return nullptr; }
    // Whether the application runs under a host of that kind (7: a photo-library host).
    virtual bool isHostMode (int) { return false; }
    // When the manager has exactly one selected layer: fills its tools and its active tool and
    // returns true. Otherwise returns false and leaves both alone.
    virtual bool getSelectedLayerTools (LayerManager*, std::vector<SxTool*>&, SxTool*&) { return false; }

    // The registered host, or null (tests, tools).
    static SxPopupHost* getInstance() noexcept;
    static void registerInstance (SxPopupHost* host) noexcept;
    // Clears the registration when host is the registered one.
    static void unregisterInstance (SxPopupHost* host) noexcept;
};
