#pragma once
#include "imagecore/pixels/FloatBox.h"
#include <JuceHeader.h>

class GenericAppComponent;
class SxImageRgbaBytes;

// The moving parts of the main component's preview road: the render thread in flight (at most
// one in the process, see previewRenderThread), the serial that tells its completion message
// apart from a later render's, the image the thread finished, and the copy of the last preview
// that the image view shows. The component keeps the road's steps (request, completion,
// renderFinished) and hands the thread work to this object.
class PreviewRenderer
{
public:
    explicit PreviewRenderer (GenericAppComponent& owner);
    // The owner ends any render first (discard); the shown copy is freed here.
    ~PreviewRenderer();

    // Starts rendering the owner's layer stack for `area` on the render thread; false when a
    // preview render is already in flight in this process.
    bool start (const FloatBox& area);
    // True while this renderer's thread is the render in flight.
    bool isRunning() const noexcept;
    // Returns once the thread in flight has finished its work (it may not be deleted yet).
    void waitUntilEnded();
    // Keeps the image the thread in flight finished, for the next takeFinished.
    void keepFinished();
    // The image the last collected render finished, once; null when no render left one, so the
    // caller renders the (cached) stack itself.
    SxImageRgbaBytes* takeFinished() noexcept;
    // Waits for the thread in flight, deletes it and clears previewRenderThread. Its completion
    // message, if still queued, finds no render in flight and does nothing.
    void endThread();

    // The component's own copy of the last preview, which the image view shows: a later render
    // or an effect switch may free the layers' caches, never this. Owned here.
    SxImageRgbaBytes* getShownPreview() const noexcept { return shownPreview; }
    // Adopts `image` as the shown copy and frees the old one: show the new one first, so the
    // view never holds a freed picture.
    void setShownPreview (SxImageRgbaBytes* image);

private:
    GenericAppComponent& owner;
    SxImageRgbaBytes* shownPreview = nullptr;
    SxImageRgbaBytes* finished = nullptr;
    JUCE_DECLARE_NON_COPYABLE (PreviewRenderer)
};
