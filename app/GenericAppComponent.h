#pragma once
#include <JuceHeader.h>
#include "app/ColorHistoryAddon.h"
#include "app/CrashReports.h"
#include "app/HostExchange.h"
#include "app/PreviewRenderer.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "app/SxUndo.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManagerCallback.h"
#include "imagecore/pixels/FloatBox.h"
#include "effects/EffectHost.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxServices.h"
#include "panels/LayerController.h"
#include "panels/SxAdvertisementClass.h"
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class AppSettings;
namespace tw::platform
{
class InstanceLock;
}
class Layer;
class LayerManager;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class StaticImageLayer;
class SxTool;
class SxPanTool;
class GenericAppDocument;
class PresetManager;
class RenderPresetImagePreviewsThread;
class SxAdvertisementClass;
class SxAdvertisementCallback;
class SxPreferenceComponent;
class SxTabSegmentController;
class SxMainTabController;
class CropController;
class SxCallOutBox;
class SxNamingDialog;

// One look of the product: the effect prototypes it offers, its name and its icon.
struct EffectGroup
{
    std::vector<Layer*> prototypes;
    juce::String name;
    juce::Image icon;
    // Where set, makes the icon the first time it is asked for: nothing shows a group's icon on the
    // way to the first preview, and decoding the large application icon then would hold it up.
    std::function<juce::Image()> makeIcon;

    const juce::Image& getIcon()
    {
        if (makeIcon != nullptr)
        {
            icon = makeIcon();
            makeIcon = nullptr;
        }
        return icon;
    }
};

// The main component's timer ids (one juce::MultiTimer; each id acts once per arming).
namespace AppTimer
{
enum : int
{
    closeEffectPanel = 100,
    openEffectPanel = 101,
    applyPendingPreset = 300,
    writeProject = 303,
    hostPresetChosen = 304,
    rebuildPresetStrip = 500,
    askPresetNameAgain = 512,
    askLayerPresetNameAgain = 513,
    endPreferences = 601,
    postStart = 1000,
    saveImageLater = 1100,
    saveProjectLater = 1101,
    presetPreviews = 3005,
    defaultSettingsNotice = 4001,
    fitViewLater = 8200,
    reloadHostImage = 8300,
    focusImageView = 9000,
};
}

// The frame's main content component: it owns the document (source photo, working image, layer
// stack), the image view, the side panels, the settings file and the command manager, and every
// other part reaches it through getInstance() and its hooks. A product overrides the hooks to
// switch features on, to name itself and to replace steps.
class GenericAppComponent : public juce::ImageComponent,
                            public LayerManagerCallback,
                            public LayerCallback,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::FileDragAndDropTarget,
                            public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget,
                            public SegmentControllerCallback,
                            public SxControlChangedCallback,
                            public SxModelInputCallback,
                            public juce::ComponentListener,
                            public GenericAppServices,
                            public EffectHost,
                            public ColorHistoryAddon,
                            public SxPopupService,
                            public SxSettingsService,
                            public SxToolService,
                            public SxWebLinks,
                            public SxAdvertisementCallback,
                            public LayerControllerDelegate
{
public:
    GenericAppComponent();
    ~GenericAppComponent() override;

    // The one main component, from its construction on (null before one exists).
    static GenericAppComponent* getInstance() noexcept;
    // The toolkit's services this component provides (the toolkit's default zoom of 1 stands).
    SxServices toolkitServices() noexcept { return { this, this, this, this, this, nullptr }; }

    //==============================================================================
    // Hooks, in the frame's order.
    virtual void applicationShutdown();
    virtual juce::String getShareHashtag() { return {}; }
    virtual int presetRefreshVersion() { return -1; }
    virtual int dataResetVersion() { return -1; }
    virtual bool sidePanelDocked() { return false; }
    juce::String getResourcePackName() const override { return getAppName(); }
    virtual std::vector<juce::String> getRandomPresetFolders() { return {}; }
    virtual SxPropertySet loadPropertySetFile (const juce::File& file);
    virtual juce::StringArray loadLegacyValueList (const juce::File& file);
    virtual int randomEffectIndex();
    virtual void randomize();
    virtual void applyRandomPreset();
    virtual bool showRandomizeInLayerMode() { return false; }
    virtual void runBatch();
    virtual void defineCurrentSettingsAsDefault();
    virtual void initialiseApp();
    virtual void applicationEvent() {}
    virtual void applicationResumed() {}
    virtual bool detectHostProcess() { return false; }
    virtual void setupExchangeFilePaths();
    virtual void readHostExchangeFlags();
    virtual void postInitialise();
    virtual void reloadHostExchangeImage();
    virtual bool closeRequested();
    bool isHostMode (int kind) override;
    virtual void registerEffects() {}
    virtual bool isLayerMode() { return false; }
    virtual bool randomPresetUsesLayers() { return false; }
    virtual bool supportsDefaultSettings() { return false; }
    virtual bool supportsProjects() { return false; }
    virtual bool supportsNewProject() { return false; }
    virtual void installLayerPresets (bool refresh) {}
    virtual bool usesPresetCategories() { return false; }
    virtual bool presetCategoriesShowProjects() { return false; }
    int getMaximumLayerCount() const override { return 10; }
    virtual bool showsCropButton() { return true; }
    virtual void beforeSaveImage() {}
    juce::String getAppName() const override { return "GenericApp"; }
    virtual juce::String getMakerName() { return "Brivane"; }
    virtual juce::String getBundleIdentifier() { return "com.brivane.genericapp"; }
    virtual juce::String getSpareText1() { return {}; }
    virtual juce::String getSpareText2() { return {}; }
    virtual bool showsPresetFolderItem() { return false; }
    virtual bool hasLayers() { return isLayerMode(); }
    virtual bool showsImageInHostMode() { return true; }
    virtual juce::String getProjectExtension() { return "kvp"; }
    virtual bool takeFirstRenderFlag();
    bool readsLayerLists() const override { return true; }
    virtual bool rendersPresetPreviews() { return false; }
    virtual bool supportsManualRender() { return false; }
    virtual void rerender();
    virtual void renderFinished();
    void renderArea (FloatBox area, bool flag) override;
    virtual void renderComplete();
    virtual void showOpenImageDialog();
    // The open dialogs (photo and project) start in the folder a photo or project was last opened
    // from, kept in the setting "LastOpenFolder" across starts; empty when none was, or when that
    // folder is gone. rememberOpenFolder keeps the folder of a file just opened (not in an
    // unattended run, which is a script's, not the user's).
    juce::File lastOpenFolder();
    void rememberOpenFolder (const juce::File& openedFile);
    // The photo to open, from the open dialog started in that folder; empty when cancelled.
    // Tests replace it.
    virtual juce::String choosePhotoToOpen (const juce::File& startFolder);
    virtual void addHostApplyButton();
    virtual void filesOpened (std::vector<juce::String> files) {}
    virtual bool limitsImageSize() { return false; }
    virtual int getMaximumImageSide() { return 4096; }
    virtual FloatBox getMaximumCanvasRect() { return FloatBox (0.0f, 0.0f, 3199.0f, 3199.0f); }
    virtual void loadImage (const juce::File& file, bool fitViewLater);
    virtual FloatBox getPreviewRect() { return FloatBox (0.0f, 0.0f, 1300.0f, 1300.0f); }
    virtual bool previewAtFullSize() { return false; }
    virtual bool sharpensPreview() { return false; }
    virtual void resetToFirstEffect();
    virtual void startFreshProject (bool markFresh);
    virtual void saveImage();
    virtual void restoreControls();
    virtual void setDisplayedImage (SxImageRgbaBytes* image);
    virtual void undoLastChange();
    virtual void redoLastChange();
    virtual void showNotifications();
    virtual bool showsOriginalButton() { return true; }
    bool showsLayerTools() const override { return false; }
    // The busy flag the tools read is the rendering flag.
    bool isBusy() const override { return rendering; }
    SxPanTool* getPanTool() const override { return panTool; }
    virtual void hideTooltips();
    virtual void showTooltips();
    virtual void enableControls();
    virtual void disableControls();
    virtual void showOriginal (bool show);
    virtual bool isShowingOriginal() { return showingOriginal; }
    virtual void requestQuit();
    virtual void buildInterface();
    virtual void setTooltipTexts() {}
    virtual void spareHook1() {}
    void showModalPopup (juce::Component* popup, int mode) override;
    void hideModalPopup (juce::Component* popup) override;
    // After a pop-over, an alert or a dialog has gone, whichever way: the window is made the
    // active one again and the keyboard goes to the image view (this component without one),
    // unless a control of the window still holds it. Without a window manager nothing else hands
    // the keyboard back.
    void giveKeyboardBack();
    // An alert with one OK button that gives the keyboard back when it is dismissed.
    void showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    // After an alert or pop-up has gone: once nothing modal is left, the controls come back (unless
    // a render holds them) and the window takes the keyboard (giveKeyboardBack).
    void afterModalClosed();
    // SxPopupService: pop-ups and bubbles are added to this component.
    juce::Component* getPopupParent() override { return this; }
    bool isClosing() override { return closing; }
    juce::Component* getImageView() override;
    SxControlChangedCallback* getAppControlReceiver() override { return this; }
    virtual void enterExclusiveMode (void* handler);
    virtual void leaveExclusiveMode();
    virtual void openProductsPage();
    void openProductInfoPage() override {}
    // SxWebLinks: pages by address are not opened from here.
    void openWebPage (const juce::String&) override {}
    virtual juce::String getTipsTitle() { return {}; }
    virtual bool hasProductTips() { return false; }
    virtual void showProductTips() {}
    virtual bool hasProductTipsPage() { return false; }
    virtual void showProductTipsPage() {}
    virtual juce::String getSpareText3() { return {}; }
    virtual void showSavePresetDialog();
    virtual void writePresetFile (const juce::String& name, bool layers);
    virtual void rebuildPresets();
    virtual void clearApplicationData();
    virtual void showPreferences();
    virtual void selectAll();
    virtual void spareListHook() { getSpareList(); }
    virtual juce::StringArray getSpareList() { return {}; }
    // The current group; null when the index is outside the list.
    EffectGroup* getCurrentEffectGroup();
    virtual juce::String getCurrentEffectGroupName();
    virtual juce::Image getCurrentEffectGroupIcon();
    virtual int getCurrentEffectGroupIndex() { return currentEffectGroupIndex; }
    virtual std::vector<EffectGroup>* getEffectGroups() { return &effectGroups; }
    void addEffectToGroup (Layer* effectPrototype) override;
    virtual void addEffectLayer (Layer* prototype);
    virtual void selectEffect (int index, bool render);
    virtual void spareHook2() {}
    virtual bool applyHostMask (SxImageRgbaBytes* result, SxImageRgbaBytes* source, SxImageAlphaByte* mask);
    virtual void applyHostActionData (const SxPropertySet& hostEffectState);
    virtual SxImageRgbaBytes* renderFullResolution (bool flag);
    virtual bool keepFullResolutionRender() { return true; }
    virtual void projectLoaded() {}
    virtual void readProjectDocument (SxPropertySet& document);
    virtual void writeProjectDocument (SxPropertySet& document);
    virtual void writeProjectFile (const juce::File& file);
    virtual void readProjectFile (const juce::File& file);
    virtual void showOpenProjectDialog() {}
    virtual void saveProject (int mode) {}
    virtual void startNewProject() {}
    virtual void spareHook3() {}
    virtual juce::ApplicationCommandManager* getCommandManager() { return commandManager.get(); }

    //==============================================================================
    // The settings file (exists from initialiseApp on).
    AppSettings* getSettings() noexcept { return settings.get(); }
    SettingsFile* getUserSettings() noexcept;

    void showActivity (const juce::String& text, bool animated, bool show);
    void hideActivity();
    virtual void startPresetPreviewThread();
    virtual void stopPresetPreviewThread();

    //==============================================================================
    // Framework and interface overrides.
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override {}
    // Pointer movement anywhere in the window (the component listens to all its children) wakes
    // the tooltips (wakeTooltips).
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;
    void controlChanged (juce::Component* sender) override;

    // LayerManagerCallback and LayerCallback: what the layer stack and the layers ask of their owner.
    void requestPreviewRender (bool showActivity, const FloatBox* area) override;
    void layersChanged (bool flag, const FloatBox* area) override;
    void layerSelected (Layer*) override {}
    SxImageRgbaBytes* getPreviewImage() override { return workingImage.get(); }
    SxImageRgbaBytes* getSourceImage() override { return sourceImage.get(); }
    void repaintDocument() override;
    void pushUndoState() override;
    void setActiveTool (SxTool* tool) override;

    // SxToolService: the tool bookkeeping that the tools, the tool strip and the tool layout ask for.
    std::vector<SxTool*> getApplicationTools() override { return tools; }
    SxTool* getApplicationPanTool() override;
    // The selected layer of this component's stack.
    bool getSelectedLayerTools (std::vector<SxTool*>& layerTools, SxTool*& layerActiveTool) override;
    SxToolTabController* getToolStrip() override;

    // Keys: the space bar holds the pan tool, other keys go to the effect layer, then to the tool.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Whether the key is held now (the framework's answer; tests replace it).
    virtual bool isKeyDown (int keyCode) const;
    // The layer that gets keys and vetoes tool changes: the selected layer in layer mode, the
    // first effect layer otherwise; null when there is none.
    Layer* currentEffectLayer();
    // After the active tool was cleared (a new effect, a project read): the tool strip brings a
    // tool back when it is rebuilt; without one the pan tool becomes active again, so that the
    // photo can still be moved.
    void takeUpDefaultTool();

    float getPreviewScale() override;

    //==============================================================================
    // Preview renders (GenericAppComponentPreview.cpp). One render at a time, process-wide.
    // The area clipped to the working image; an area with nothing inside gives the empty box.
    static FloatBox clipRenderArea (const FloatBox* area, int width, int height);
    // Completion of the render in flight (the render thread's message calls it).
    void collectPreviewRender();
    bool isPreviewRenderRunning() const noexcept;
    // Waits for the render in flight and completes it now.
    void finishPreviewRenderNow();
    // Waits for the render in flight and drops its result (the component is going away).
    void discardPreviewRender();
    // Waits for the render thread in flight to end and deletes it.
    void deleteRenderThread();
    // Held while a full-resolution job uses the layer stack: a preview in flight is finished
    // first, and no preview or area render starts until the last holder ends.
    struct FullResolutionJob
    {
        explicit FullResolutionJob (GenericAppComponent& component);
        ~FullResolutionJob();
        GenericAppComponent& component;
        JUCE_DECLARE_NON_COPYABLE (FullResolutionJob)
    };
    int fullResolutionJobs = 0;

    //==============================================================================
    // Opening photos (GenericAppComponentDocument.cpp).
    // Tells the user why the file could not be opened (an alert window); tests replace it.
    virtual void showLoadFailure (const juce::File& file, const juce::String& reason);
    // Ends the preview render, takes the prototypes out of the stack and frees the images.
    void releaseDocument();
    // The stack's bottom layer when it is the photo's layer; null otherwise (or without a stack).
    static StaticImageLayer* baseLayerOf (LayerManager* manager);
    // Gives every prototype the working image as its new source (fresh: a new project on it).
    void handWorkingImageToPrototypes (bool fresh);
    // Index of the first prototype of the current group that matches; 0 when none does.
    int findPrototypeIndex (const std::function<bool (Layer&)>& matches);
    // Creates the image view (once) and places it in the component.
    void createDocumentView();
    // The render thread in flight and what the image view shows after a render: a copy of the
    // stack's result that the component owns, so the view never holds a layer's cache that a
    // later render or effect switch frees.
    PreviewRenderer previewRenderer { *this };
    // Shows a fresh copy of renderedImage in place of the shown preview (whose size or use no
    // longer fits).
    void showCopyOfRender();

    // GenericAppServices: the application folder follows getAppName().
    //==============================================================================
    // Saving the image, project files and undo (GenericAppComponentSaving.cpp,
    // GenericAppComponentProjects.cpp, GenericAppComponentUndo.cpp).
    // Tells the user that a file could not be written or read. In an unattended run the message
    // goes to the standard error and the process ends with a failure code. Tests replace it.
    virtual void reportFileProblem (const juce::String& title, const juce::String& message);
    // The file to save the image in: the unattended run's output (the next free numbered name),
    // or the user's choice in the save chooser; empty when cancelled.
    virtual juce::File chooseImageSaveFile();
    // The file the save chooser starts at: in the folder of the last path ("ImagePath"), with the
    // opened photo's extension, named after the photo with savedNameSuffix (numbered from 2 when
    // taken), so that no existing file is the default target. Empty without a last path.
    juce::File proposedImageSaveFile();
    static constexpr const char* savedNameSuffix = "-tarnished";
    // The extension (without its dot) a name typed without one gets: the last path's, when it is
    // one of the image types written, else "png".
    juce::String defaultImageSaveExtension();
    // The path whose extension a name typed without one takes: the picture this run saved last,
    // else the setting "ImagePath".
    juce::File lastSavedPath();
    // "." + getProjectExtension().
    virtual juce::String getProjectFileSuffix();
    // Writes the project in a "Saving Project..." activity window and reports a failure.
    juce::Result saveProjectFileInActivityWindow (const juce::File& file);
    // "Save Image?" before a project replaces an edited document: 1 yes, 2 no, 0 cancel.
    virtual int askToSaveChanges();
    // Whether the document differs from what was last kept: the photo as opened, the project as
    // opened or written, or the picture as saved. It compares the current undo state's stamp with
    // the one noted when the document was last kept, so undoing back to a kept state counts as
    // kept, and no path that resets a count can lose the question.
    bool hasUnsavedChanges();
    // Notes the current state as kept (a photo or project opened, a project or the picture saved).
    void markDocumentKept();
    // Writes "freshProject" to say whether the document is as last kept (other programs and the
    // settings file read it; the frame itself asks hasUnsavedChanges).
    void noteDocumentState();
    // The stamp of the undo state last kept; 0 before anything was opened.
    juce::uint64 keptStamp = 0;
    // The question before the window closes on unsaved edits: 1 save, 2 discard, 0 cancel (stay).
    // Tests replace it.
    virtual int askToSaveBeforeQuit();
    // Set while a save of the image or a project runs (its modal activity and chooser included):
    // a quit asked for meanwhile waits for the save to end and is asked again afterwards.
    int savesInProgress = 0;
    bool quitAfterSave = false;
    // Ends a save; a quit that waited for it is asked for again once the save has unwound.
    void saveEnded();
    // Counts a save in savesInProgress for as long as it lives, and ends it (saveEnded) when it goes.
    class SaveInProgress
    {
    public:
        explicit SaveInProgress (GenericAppComponent& c)
            : owner (c)
        {
            ++owner.savesInProgress;
        }
        ~SaveInProgress() { owner.saveEnded(); }

    private:
        GenericAppComponent& owner;
        JUCE_DECLARE_NON_COPYABLE (SaveInProgress)
    };
    // Restores one undo snapshot (nothing for an empty one).
    void restoreUndoSnapshot (SxPropertySet& snapshot);
    // Outcome of the last writeProjectFile (written on the activity worker, read after it ended).
    juce::Result lastProjectWrite = juce::Result::fail ("The project has not been written.");
    // The file the last saveImage wrote; empty when it wrote none.
    juce::File lastSavedImageFile;
    // The last image file any save of this run wrote (kept across saves that wrote nothing): its
    // extension is the one a name typed without one takes.
    juce::File lastWrittenImageFile;
    SxUndo undoStack;
    // The swap file (in the application folder) that keeps the photo as it was opened.
    static constexpr const char* originalSwapFileName = "origBeforeEdit.tmp";
    // Opening a photo asks for that copy, and a worker writes it once the first preview has been
    // collected: the 48 MB of a 12 MP photo written to disk would slow the way to it. The worker
    // reads sourceImage's pixels. Everything that deletes or replaces sourceImage or reads the copy
    // calls finishOriginalCopy first, which writes a copy still asked for and waits for the worker
    // (and logs a failed write); what replaces or deletes the copy itself calls dropOriginalCopy,
    // which writes none that was only asked for. Message thread only.
    void startOriginalCopy();
    void launchOriginalCopy();
    void finishOriginalCopy();
    void dropOriginalCopy();
    bool originalCopyAsked = false;
    std::thread originalCopyWriter;
    juce::Result originalCopyResult = juce::Result::ok();

    //==============================================================================
    // Cropping (GenericAppComponentCrop.cpp). The crop always starts from the photo as it was
    // opened (the "origBeforeEdit.tmp" copy), never from the working image or an earlier crop;
    // Apply makes the cropped region the new source of a fresh project.
    // Handles the crop button, the crop panel's reports and the call-out's dismissal; false for
    // any other sender.
    bool handleCropControl (juce::Component* sender);
    // Reads the opened photo, builds the panel (restoring the last box and aspect) and shows it
    // in a call-out at the crop button, then waits in the call-out's modal loop.
    virtual void openCropCallOut();
    // Crops the opened photo to the panel's box; an empty or degenerate box is refused with a
    // message and changes nothing.
    virtual void applyCrop();
    // Deletes the panel, the call-out and the opened-photo copy; the document stays as it was.
    void closeCropCallOut();
    // Runs the call-out's modal loop until it closes; tests replace it to return at once.
    virtual void runCropCallOutLoop (SxCallOutBox& callOut);
    // Tells the user why the crop did not happen; tests replace it.
    virtual void showCropProblem (const juce::String& message);
    // Adds a "cropButton" to the top bar when the interface has not made one.
    void addCropButtonIfMissing();
    std::unique_ptr<SxImageRgbaBytes> cropSourceImage;
    CropController* cropPanel = nullptr;
    SxCallOutBox* cropCallOut = nullptr;
    // Whether the two still exist when the crop closes (a subclass's teardown may have deleted
    // the frame's children first).
    juce::Component::SafePointer<juce::Component> cropPanelAlive, cropCallOutAlive;
    // The last applied box (fractions of the photo) and aspect, kept for the next opening.
    FloatBox lastCropBox;
    juce::int32 lastCropAspectIndex = 0;

    SxTool* getCurrentTool() const override { return activeTool; }
    void forgetTool (SxTool* tool) override;

    //==============================================================================
    // Members by role (names as the rest of the frame knows them).
    juce::uint32 hostType = 0;
    bool closing = false;
    int storedVersionNumber = 0;
    int currentVersionNumber = 0;
    bool useImageLocation = true;
    bool batchMode = false;
    bool batchLoadFailed = false; // the unattended run's photo could not be opened (said once)
    juce::String batchInputPath, batchOutputPath;
    // A message for the user gathered during start-up (damaged settings kept aside), shown once
    // by the post-start work: an alert in the window, the error output in an unattended run.
    juce::String startupNotice;
    PresetManager* presetBar = nullptr;
    std::unique_ptr<SxImageRgbaBytes> sourceImage;
    std::unique_ptr<SxImageRgbaBytes> workingImage;
    SxImageRgbaBytes* renderedImage = nullptr;
    juce::File imageFile;
    SxImageRgbaBytes* fullResolutionImage = nullptr;
    float imageDpiX = 72.0f, imageDpiY = 72.0f;
    juce::NamedValueSet imageMetadata;
    GenericAppDocument* documentView = nullptr;
    std::unique_ptr<juce::LookAndFeel> mainLookAndFeel;
    std::unique_ptr<juce::Component> activityOverlay;
    juce::File pendingPresetFile;
    bool rendering = false;
    bool quietNextRender = false;
    bool previewsDisabled = false;
    SxPanTool* panTool = nullptr;
    juce::Component* effectControlPanel = nullptr;
    EaseComponentAnimator animator;
    EaseComponentAnimatorLinkedBottomToTopComponent linkedAnimator;
    juce::Component* effectPanelButton = nullptr;
    bool controlsRestored = false;
    bool controlsEnabled = true;
    bool exclusiveMode = false;
    void* exclusiveModeHandler = nullptr;
    juce::uint8 alertBeepEnabled = 1;
    std::vector<SxTool*> tools;
    SxTool* activeTool = nullptr;
    // While the space bar holds the pan tool: the tool it replaced, to be given back on release.
    SxTool* toolBeforeSpace = nullptr;
    bool spaceHeldPanTool = false;
    bool showingOriginal = false;
    std::vector<EffectGroup> effectGroups;
    int currentEffectGroupIndex = 0;
    LayerManager* layerManager = nullptr; // created by initialiseApp
    // The layer stack initialiseApp creates; owned by the component.
    virtual LayerManager* createLayerManager();
    std::unique_ptr<AppSettings> settings;
    // Held shared for the component's life: start-up clears what killed instances left behind
    // only while no other instance runs.
    std::unique_ptr<tw::platform::InstanceLock> instanceLock;
    int hostImageFlag = 0;
    juce::String hostEffectName;
    std::string hostImagePath = ".\\.BrivImg.dat", hostFlagPath = ".\\.BrivFlag.dat", hostDataPath = ".\\.BrivData.dat",
                hostActionDataPath = ".\\.BrivActionData.dat";
    std::unique_ptr<SxImageAlphaByte> hostMask, hostMask2;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;

    //==============================================================================
    // The host exchange (GenericAppComponentHost.cpp); nothing happens unless isHostMode (1).
    // Reads the host's picture file: with headerOnly only hostEffectName and hostImageFlag;
    // otherwise the picture becomes the source of a fresh project, its mask hostMask, the file
    // is deleted and applyHostActionData is called. False when not a host or the file is bad
    // (the document is then untouched).
    bool readHostExchangeImage (const std::string& path, bool headerOnly);
    // The result in the host's layout (hostOutputBlock); false when not a host or when the
    // result does not fit the record.
    bool writeHostExchangeImage (const SxImageRgbaBytes& result);
    HostImageRecord hostImageRecord;
    juce::MemoryBlock hostOutputBlock;
    // The effect state handed back to a host, so that it can repeat the effect without the window:
    // the first effect layer's settings (the whole stack in layer mode) and "EffectName", as a
    // property-list document.
    juce::String createHostActionData();
    // saveImage under a host: true when the host kind was handled here (the result went back to
    // the host, or the failure was reported), false for the standalone save.
    bool saveImageForHost();
    // Writes a full-resolution render as the image type of the file's extension (JPEG flattened
    // onto white), with the opened photo's metadata and resolution. claimed as for the writers.
    juce::Result writeRenderedImage (const juce::File& output, SxImageRgbaBytes& result, juce::File* claimed);

    //==============================================================================
    // The notifications banner (AppNotifications.cpp): one invisible child, made once; the
    // pages it links to are opened through the allow-list of link schemes.
    void createNotificationsBanner();
    SxAdvertisementClass* notificationsBanner = nullptr;
    std::unique_ptr<SxAdvertisementCallback> advertisementCallback;

    //==============================================================================
    // Preferences (GenericAppComponentPreferences.cpp): the preferences panel slides down from the
    // top edge as a modal pop-up and back up when its "Done" button reports here.
    SxPreferenceComponent* preferencePanel = nullptr;
    // Slides the preferences panel out (ignored while it moves); timer endPreferences removes it.
    void slidePreferencesOut();
    // Ends the panel's modal state and deletes it (timer endPreferences).
    void endPreferences();
    // The folder clearApplicationData empties: the user application data folder's child named
    // after the product; an invalid file when the name is empty or not one plain folder name.
    juce::File applicationDataFolderToClear() const;
    // SxSettingsService: the settings and preference hooks the toolkit's panels reach.
    juce::PropertySet* getSettingsStore() override;
    void saveSettingsStore() override;
    void setUseImageLocation (bool use) override { useImageLocation = use; }
    void repaintApplication() override { repaint(); }
    juce::FileDragAndDropTarget* getApplicationDropTarget() override { return this; }
    // The interface (GenericAppComponentInterface.cpp): the controls buildInterface makes, the
    // effect groups and the side panel that selectEffect fills.
    // Appends a group with no prototypes and makes it current.
    virtual void addEffectGroup (const juce::String& groupName, const juce::Image& icon);
    // Rebuilds the side panel for the layer (null: no layer): title, pages, add-on controls.
    virtual void rebuildEffectPanel (Layer* layer);
    // The side panel in view at once, as its slide in leaves it (the start-up uses it).
    void placeEffectPanelInView();
    // Post-start: the side panel comes into view when it was open when the program last ran.
    void restorePanelsAtStart();
    juce::Component* getEffectControlPanel() override { return effectControlPanel; }
    SettingsFile* getUserSettingsFile() override { return getUserSettings(); }
    // A child of this component (or of the side panel) by its component ID, else by its name.
    juce::Component* findControl (const juce::String& nameOrId);
    juce::Component* topBar = nullptr;
    juce::Component* topBarShadow = nullptr;
    // Where the preset bar goes; an empty place until the bar exists.
    juce::Component* presetBarPlace = nullptr;
    juce::Component* effectTitleStrip = nullptr;
    juce::Label* effectTitleLabel = nullptr;

    //==============================================================================
    // Layer mode (GenericAppComponentLayerMode.cpp; off in this product): the layer panel in the
    // upper part of the side panel, the selected layer's settings below a splitter bar.
    void buildLayerModePanel (juce::Component* panel);
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    // Lays out layer list, splitter bar and settings area; storeSizes writes the two settings.
    void layoutLayerSplitter (bool storeSizes);
    // The layer stack of a fresh project: one layer of the first effect, or the stored defaults.
    void startFreshLayerStack();
    Layer* createLayer (Layer* prototype) override;
    void layersChanged (Layer* selected) override;
    void fillEffectMenu (SxPopoverComboBox* menu) override;
    void addSubLayer (SxPopoverComboBox* menu, int index) override;
    void saveSelectedLayersAsPreset() override;
    // EffectHost: what the layer panel asks of the document.
    LayerCallback* getDocumentCallback() override { return this; }
    void quietenNextRender() override { quietNextRender = true; }
    bool offersDefaultLayerSettings() override { return supportsDefaultSettings(); }
    void resetLayersToDefaults() override { startFreshProject (true); }
    void storeLayersAsDefaults() override { defineCurrentSettingsAsDefault(); }
    LayerController* layerController = nullptr;
    juce::Component* layerSettingsArea = nullptr;
    juce::Component* layerSplitterBar = nullptr;
    juce::StretchableLayoutManager layerSplitterLayout;
    SxTabSegmentController* effectTabRow = nullptr;
    SxMainTabController* effectPageSwitcher = nullptr;
    juce::Component* arrowRightButton = nullptr;
    juce::Component* subToolBarComp = nullptr;
    juce::Component* subToolInsideControlComponent = nullptr;
    // The preset bar, preset choice and preset files (GenericAppComponentPresets.cpp).
    // Creates the bar once (the interface builder calls it): placed just below the visible area,
    // built, shown when "PresetManagerOpened" (default true) is set. Returns the bar.
    PresetManager* createPresetBar();
    // The owner and host side of the bar (PresetManagerCallback, PresetBarHost) and the naming
    // dialog's receiver; made with the bar.
    class PresetBarLink;
    std::shared_ptr<PresetBarLink> presetBarLink; // shared: deletable where the class is unknown
    // A preset picked in the strip: applied at once below 5000 KiB, else after 100 ms behind
    // "Loading Preset"; dropped while a preview render runs or without a photo.
    virtual void presetChosen (const juce::File& preset);
    // Applies pendingPresetFile (timer 300); false when it could not be read or a render runs.
    bool applyPendingPreset();
    // The entered name of a naming dialog: asks before replacing, then writes the preset. A name
    // that cannot be used is refused with the reason and asked for again.
    void presetNameEntered (const juce::String& name, const juce::String& dialogId);
    // Why a preset cannot have that name (words following "could not be saved: "), or empty.
    static juce::String presetNameProblem (const juce::String& name);
    // Puts a refused name into the dialog that asks again, for the user to mend.
    void offerNameToMend (SxNamingDialog* dialog);
    juce::String presetNameToMend;
    // "Replace Preset?" (OK and Cancel); true to replace. Tests replace it.
    virtual bool askToReplacePreset (const juce::String& name);
    // The preset folder of the current effect (ends with a separator); empty when there is none.
    juce::String currentPresetFolder();
    // The preset bar follows a new current effect.
    void presetBarFollowEffect (Layer* look);
    // The preset-preview worker (only in products that render preset previews); null when none.
    std::shared_ptr<RenderPresetImagePreviewsThread> presetPreviewThread;
    // Outcome of the last writePresetFile.
    bool lastPresetWriteOk = false;
    juce::String presetDialogId;
    static constexpr int largePresetKiB = 5000;
    // Control dispatch, panel slides, commands and menus, the about box and links
    // (GenericAppComponentCommands.cpp, AppCommands.cpp, GenericAppComponentAbout.cpp).
    // The side panel (ID "effectControlComponent") and the preset bar (ID "presetControlComponent").
    juce::Component* getSidePanel();
    juce::Component* getPresetBarComponent();
    // The control of that name when it is a button, else a hidden button of that name kept here:
    // the preset bar's handler and the frame's own tell buttons apart by name only.
    juce::Button* namedButton (const juce::String& name);
    // Hands the button to the preset bar's button handler (nothing without a bar).
    void invokePresetBarButton (juce::Button* button);
    void renderingModeChanged();
    void slideSidePanelOut();
    void slideSidePanelIn();
    // The end of a side-panel slide (timers 100 and 101).
    void finishSidePanelSlide (int timerId);
    bool isOutOfView (juce::Component* component, bool belowBottom);
    // Tab and "Hide Panels": both panels in when both are out of view, else out what is in view.
    void hideOrShowPanels();
    void setFrameControlsEnabled (bool enabled);
    juce::String getSavePhotoDescription();
    virtual void showAboutBox();
    // The preset bar's folder of effect presets, with a trailing separator.
    virtual juce::String getEffectPresetsRoot();
    void revealPresetFolderInFileBrowser();
    // SxAdvertisementCallback: only http, https and mailto addresses reach the desktop's opener.
    bool canOpenUrl() override { return true; }
    void openUrl (juce::String url) override;
    // Tells the user that the link did not open (no browser or mail program could be started, or
    // it is no web or mail address), with the address. Tests replace it.
    virtual void reportLinkNotOpened (const juce::String& url, bool noBrowser);
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // The framework's tooltip window polls the pointer on two timers (its own and the desktop's)
    // for as long as it exists, which would wake the process many times a second while nothing
    // moves. So it exists only while tooltips are on and the pointer has moved over the window in
    // the last tooltipRestMs; a movement makes it again, and the tip comes as before.
    bool tooltipsWanted = false;
    static constexpr int tooltipRestMs = 6000;
    void wakeTooltips();
    struct TooltipRest : public juce::Timer
    {
        std::function<void()> rested;
        void timerCallback() override
        {
            stopTimer();
            if (rested)
                rested();
        }
    } tooltipRest;
    juce::OwnedArray<juce::Button> proxyButtons;
    // What the crash-report check at start-up asks and tells (the defaults: a question box and
    // an alert with the outcome). Tests replace it.
    virtual CrashReportPrompts crashReportPrompts() { return {}; }

protected:
    // Post-start work shared by the frame and its subclasses (the layers edition delays it).
    void runPostStartWork();

private:
    void installBuiltInPresetsSideBySide (const std::vector<Layer*>& looks);

    JUCE_DECLARE_NON_COPYABLE (GenericAppComponent)
};
