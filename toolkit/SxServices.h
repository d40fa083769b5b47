#pragma once
#include "imagecore/datafiles/SettingsFile.h"
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>
#include <vector>

class SxColourHistoryStore;
class SxTool;
class SxToolTabController;

// What the toolkit's controls ask of the application they sit in, one narrow interface a concern.
// The frame implements them; one composition root registers them once at start-up (tests and
// tools register their own stand-ins, or none: every caller copes with a missing service).

// Pop-ups: what makes a pop-up modal (and disables the frame's controls meanwhile), what releases
// it, the component pop-ups and bubbles are added to, and the frame's parts pop-ups place
// themselves against.
class SxPopupService
{
public:
    virtual ~SxPopupService() = default;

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
    // Where files dropped on a wizard go on to (the application's own file drop); null when none.
    virtual juce::FileDragAndDropTarget* getApplicationDropTarget() { return nullptr; }
};

// The settings store and the preferences that act at once.
class SxSettingsService
{
public:
    virtual ~SxSettingsService() = default;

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
    // Writing the built-in presets again, showing or hiding tool tips, where saved images go by
    // default, and repainting after a preference changed.
    virtual void rebuildPresets() {}
    virtual void showTooltips() {}
    virtual void hideTooltips() {}
    virtual void setUseImageLocation (bool) {}
    virtual void repaintApplication() {}
};

// The tool bookkeeping that the tools, the tool strip and the tool layout ask for.
class SxToolService
{
public:
    virtual ~SxToolService() = default;

    // Makes the tool the current one (null: no current tool).
    virtual void setActiveTool (SxTool*) = 0;
    // The application's own tools, in strip order, and its pan tool (null when it has none).
    virtual std::vector<SxTool*> getApplicationTools() { return {}; }
    virtual SxTool* getApplicationPanTool() { return nullptr; }
    // Whether the application runs under a host of that kind (7: a photo-library host).
    virtual bool isHostMode (int) { return false; }
    // When the document has exactly one selected layer: fills its tools and its active tool and
    // returns true. Otherwise returns false and leaves both alone.
    virtual bool getSelectedLayerTools (std::vector<SxTool*>&, SxTool*&) { return false; }
    // The application's tool strip, or null when it shows none.
    virtual SxToolTabController* getToolStrip() { return nullptr; }
};

// Opening pages for the wizards' "More Info..." (an address, or the product's own page).
class SxWebLinks
{
public:
    virtual ~SxWebLinks() = default;
    virtual void openWebPage (const juce::String& address) = 0;
    virtual void openProductInfoPage() = 0;
};

// The image view's current zoom (1: one image pixel per screen pixel).
class SxDocumentZoom
{
public:
    virtual ~SxDocumentZoom() = default;
    virtual float getDocumentZoom() = 0;
};

// The registered services, one pointer a concern (null: not there). Filled once at start-up by
// the composition root; the colour pickers put the colours the user picked into colourHistory.
struct SxServices
{
    SxPopupService* popups = nullptr;
    SxSettingsService* settings = nullptr;
    SxToolService* tools = nullptr;
    SxColourHistoryStore* colourHistory = nullptr;
    SxWebLinks* webLinks = nullptr;
    SxDocumentZoom* zoom = nullptr;

    // The registered set (all null before any registration).
    static const SxServices& current() noexcept;
    // Replaces the registered set.
    static void install (const SxServices& services) noexcept;
    // Clears each registered pointer that is the same one of these (services about to go).
    static void withdraw (const SxServices& services) noexcept;
};

// Registers a set for its own lifetime and puts the earlier one back after (tests, the gallery,
// the benchmarks).
class SxScopedServices
{
public:
    explicit SxScopedServices (const SxServices& services)
        : previous (SxServices::current())
    {
        SxServices::install (services);
    }
    ~SxScopedServices() { SxServices::install (previous); }

private:
    SxServices previous;
    JUCE_DECLARE_NON_COPYABLE (SxScopedServices)
};
