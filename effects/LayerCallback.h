#pragma once
#include <JuceHeader.h>

class SxImageRgbaBytes;
class SxTool;

// How a layer talks to the document that owns it (the application component implements it).
// A layer calls it only while its owner pointer is set.
class LayerCallback
{
public:
    virtual ~LayerCallback() = default;

    // The working image of the document, not owned by the caller; may be null.
    virtual SxImageRgbaBytes* getPreviewImage() = 0;
    // The document's source photograph, not owned by the caller; null when there is none.
    virtual SxImageRgbaBytes* getSourceImage() = 0;
    virtual void repaintDocument() = 0;
    // Records an undo snapshot of the document.
    virtual void pushUndoState() = 0;
    // Makes the tool the current one (null: no current tool), routing the document's mouse
    // events to it.
    virtual void setActiveTool (SxTool* tool) = 0;
};
