#pragma once
#include "app/GenericAppComponent.h"
#include "panels/SxProShareController.h"
#include "panels/SxProShareSendToAppController.h"
#include "toolkit/SxPopoverComboBox.h"

class SxCallOutBox;

// The middle class of the main component: what a product with files of its own adds on top of
// the frame (save and share menu, project flow, its tool-tips, and a post-start step that runs
// 100 ms after start-up has completed).
class GenericAppComponentLayers : public GenericAppComponent,
                                  public SxPopoverComboBoxCallback,
                                  public SxProShareDialogCallback,
                                  public SxProShareSendToOwner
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
    SxCallOutBox* shareCallOut = nullptr;

    //==============================================================================
    // Save menu, share panel, send-to and projects (GenericAppComponentSaveMenu.cpp).
    void controlChanged (juce::Component* sender) override;
    void popoverItemChosen (SxPopoverComboBox* sender, int index) override;
    void shareItemChosen (int id) override;
    void closeShareDialog() override;
    // Fills the share panel when it is empty and shows it in a call-out at the anchor.
    virtual void showShareMenu (juce::Component* anchor);
    void showOpenProjectDialog() override;
    // mode 1: after a successful write, open the file stored under "NeedsToLoadImagePath".
    void saveProject (int mode) override;
    void loadImage (const juce::File& file, bool fitViewLater) override;
    void selectAll() override;
    // The project file to write, from the save chooser; empty when cancelled. Tests replace it.
    virtual juce::File chooseProjectSaveFile();
    // The project file to open, from the open chooser; empty when cancelled. Tests replace it.
    virtual juce::File chooseProjectFileToOpen();
    // The chosen name with the project extension: appended when there is none, replacing another.
    juce::File withProjectExtension (const juce::File& chosen);
    // Writes pendingProjectFile; only a successful write marks the document saved and lets a
    // waiting file be opened.
    void writePendingProject();
    // Opens what "NeedsToLoadImagePath" names (a new project, a project or a photo) and clears it.
    void openFileWaitingForSave();
    // SxProShareSendToOwner.
    juce::String getSendToImageName() override;
    SxImageRgbaBytes* renderImageToSend() override;
    void runSendToWorker (SxProShareSendToAppController& controller, const juce::String& name,
                          const juce::File& executable) override;
    void reportSendToProblem (const juce::String& message) override;
    std::unique_ptr<SxProShareSendToAppController> sendToController;
    std::unique_ptr<SxProShareController> sharePanelStorage;
    std::unique_ptr<SxPopoverComboBox> openPopover, savePopover;
    // Set by saveProject (1): the write that timer 303 does is followed by the waiting file.
    bool openWaitingFileAfterWrite = false;
    // Where the send-to scan looks (tests point it elsewhere before post-start).
    juce::File sendToAppsFolder;

    //==============================================================================
    // Drops (GenericAppComponentDrops.cpp).
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // Why the first dropped file is not opened (words following "could not be opened: "), or empty
    // for a photo that opens by a drop. Projects are taken before this is asked.
    juce::String dropRefusal (const juce::StringArray& files);
    // After a refused drag the window forgets which component it last asked, so that the next
    // drag over the same spot is asked about again (otherwise it stays refused until a drag
    // leaves the window).
    struct RefusedDragReset;
    std::unique_ptr<RefusedDragReset> refusedDragReset;
};
