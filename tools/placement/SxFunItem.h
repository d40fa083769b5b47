#pragma once
#include "imagecore/pixels/SxPoint.h"
#include "tools/geometry/SxPlacement.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxCallOutBox;
class SxComponent;
class SxImageRgbaBytes;
class SxPanelComponent;
class SxPropertySet;
class SxToolDocument;
class SxUpdateComponent;

// A picture placed on the document: a placement that carries the picture, the name of its file,
// the buttons the placement overlay shows for it, a lock and an optional editor that opens in a
// call-out over the document. Its settings survive a change of the document's image size.
//
// The item owns its editor panel. The picture is owned (deleted, cloned by copies) only while
// ownsImage is set; otherwise it is borrowed and copies share it.
class SxFunItem : public SxPlacement
{
public:
    SxFunItem();
    ~SxFunItem() override;
    SxFunItem (const SxFunItem&) = delete;
    SxFunItem& operator= (const SxFunItem&) = delete;

    // Takes everything from other, then gives this item its own editor: an owned picture is
    // cloned, a borrowed one is shared.
    virtual void copyFrom (const SxFunItem& other);
    // A new default item of the same class (not a copy).
    virtual std::unique_ptr<SxFunItem> newInstance() const;
    virtual void reloadFromSettings (const SxPropertySet& set);
    // Builds the editor panel (framed or bare) and fills it through fillEditor.
    virtual void buildEditor();
    virtual SxPoint getEditorSize();
    virtual void fillEditor (SxComponent* content);
    // 150 x the document's preview scale high, the picture's aspect ratio wide (1 without one).
    virtual SxPoint getDefaultSize();
    virtual void editorButtonClicked (juce::Component* button);
    virtual void showEditor();
    virtual void customHook1();
    // Shows the editor in a modal call-out pointing at the item; returns once it is dismissed.
    // Does nothing without an editor.
    virtual void showEditorCallOut();
    // Flips the lock and returns the new state.
    virtual bool toggleLock();
    // Whether the application's window is tall enough for the editor and 150 pixels more.
    virtual bool hasRoomForEditor();
    virtual void editorClosed();
    // Refreshes the listed controls, and takes the application's image view as the document when
    // the item has none yet.
    virtual void refreshEditor();
    virtual void customHook2();

    // The settings against the current image size (the application's working image); the
    // stored positions are fitted and centred from the image size they were saved on.
    void loadFromSettings (const SxPropertySet& set);
    void saveToSettings (SxPropertySet& set);
    // The same against an explicit image size.
    virtual void loadFromSettings (const SxPropertySet& set, const SxPoint& currentImageSize);
    virtual void saveToSettings (SxPropertySet& set, const SxPoint& currentImageSize);

    virtual juce::String getTypeName() const;
    static juce::String staticTypeName();
    virtual SxImageRgbaBytes* getDisplayImage();

    // The width and height of the application's working image; (0, 0) without one.
    static SxPoint applicationImageSize();

    // Replaces the picture; the item deletes it later only when owned is true.
    void setImage (SxImageRgbaBytes* newImage, bool owned);

    // Free for the owner's use; copies carry them.
    void* userData = nullptr;
    bool userFlag = false;

    SxToolDocument* documentView = nullptr; // not owned
    juce::String placementImageFileName;
    SxImageRgbaBytes* image = nullptr;

    bool ownsImage = true;
    bool hasEditor = false;
    bool hasEditButton = false;
    bool hasLockButton = false;
    bool hasCloseButton = true;
    bool hasCloneButton = false;
    bool hasResetButton = false;
    bool isCurrentlyLocked = false;
    bool framedEditor = true;
    bool isFreeFormAspect = false;

    std::unique_ptr<SxPanelComponent> editorPanel;
    // The controls refreshEditor refreshes; they belong to the editor panel.
    std::vector<SxUpdateComponent*> editorControls;

protected:
    // baseHeight x the document's preview scale high, the picture's aspect ratio wide (1 without one).
    SxPoint defaultSizeOfHeight (float baseHeight);
    // Set only while buildEditor fills the panel.
    SxComponent* editorContent = nullptr;
    // Set only while showEditorCallOut runs.
    SxCallOutBox* editorCallOut = nullptr;

private:
    void releaseImage();
};
