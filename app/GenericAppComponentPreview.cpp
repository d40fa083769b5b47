// The preview road of the main component: render requests, the render thread's completion, the
// synchronous area render and the preview scale.
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/RenderThread.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/AppUtilities.h"
#include "imagecore/SxImage.h"

namespace
{
juce::uint32 nextRenderSerial = 0; // message thread only
}

FloatBox GenericAppComponent::clipRenderArea (const FloatBox* area, int width, int height)
{
    const FloatBox whole (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    if (area == nullptr)
        return whole;
    FloatBox clipped (juce::jmax (area->left, whole.left), juce::jmax (area->top, whole.top),
                      juce::jmin (area->right, whole.right), juce::jmin (area->bottom, whole.bottom));
    // Nothing of the image inside: the empty box.
    if (clipped.right < clipped.left || clipped.bottom < clipped.top)
        return FloatBox::empty();
    return clipped;
}

void GenericAppComponent::requestPreviewRender (bool showActivityFlag, const FloatBox* area)
{
    startDebugTimer2();
    stopTimer (AppTimer::applyPendingPreset);
    if (workingImage == nullptr || layerManager == nullptr)
        return;
    const FloatBox clipped = clipRenderArea (area, workingImage->width, workingImage->height);

    // Dropped, not queued: the layers it concerns stay dirty, so the next request renders them.
    if (previewsDisabled || previewRenderThread != nullptr || fullResolutionJobs > 0)
        return;

    rendering = true;
    if (documentView != nullptr)
        documentView->repaint();

    const bool show = takeFirstRenderFlag() && showActivityFlag;
    showActivity ("Rendering...", true, show);
    if (activityOverlay != nullptr)
    {
        if (! activityOverlay->isCurrentlyModal())
            showModalPopup (activityOverlay.get(), 1);
    }
    else
    {
        // Without an activity display the controls are still kept away from the stack.
        disableControls();
    }

    layerManager->economy = false;

    auto* thread = new RenderThread();
    previewRenderThread = thread;
    thread->owner = this;
    thread->area = clipped;
    thread->serial = ++nextRenderSerial;
    auto* message = new RenderPreviewCompleteMessage();
    message->thread = thread;
    message->serial = thread->serial;
    thread->completionMessage = message;
    thread->messageHold = message;
    thread->startThread();
}

void GenericAppComponent::collectPreviewRender()
{
    if (! isPreviewRenderRunning())
        return;
    renderFinished();
    if (activityOverlay != nullptr)
        hideModalPopup (activityOverlay.get());
    hideActivity();
    if (activityOverlay == nullptr)
        enableControls();
    rendering = false;
    deleteRenderThread();
    renderComplete();
    // The new preview goes to the screen now, not at the window's next refresh tick (up to a
    // frame later): this is the end of every slider move.
    if (documentView != nullptr)
        if (auto* peer = documentView->getPeer())
            peer->performAnyPendingRepaintsNow();
}

void GenericAppComponent::deleteRenderThread()
{
    auto* thread = previewRenderThread;
    thread->waitUntilEnded();
    // Its completion message, if still queued, finds no render in flight and does nothing.
    thread->messageHold = nullptr;
    delete thread;
    previewRenderThread = nullptr;
}

bool GenericAppComponent::isPreviewRenderRunning() const noexcept
{
    return previewRenderThread != nullptr && previewRenderThread->owner == this;
}

void GenericAppComponent::finishPreviewRenderNow()
{
    if (! isPreviewRenderRunning())
        return;
    previewRenderThread->waitUntilEnded();
    // The posted completion message finds the render collected and does nothing.
    collectPreviewRender();
}

void GenericAppComponent::discardPreviewRender()
{
    if (! isPreviewRenderRunning())
        return;
    deleteRenderThread();
    rendering = false;
}

void GenericAppComponent::layersChanged (bool showActivityFlag, const FloatBox* area)
{
    auto* props = getUserSettings();
    const bool manual = props != nullptr && props->getBoolValue ("manualRedraw", false);
    if (manual && supportsManualRender() && showsLayerTools())
        return;
    requestPreviewRender (showActivityFlag, area);
}

float GenericAppComponent::getPreviewScale()
{
    auto* base = sourceImage != nullptr ? baseLayerOf (layerManager) : nullptr;
    if (base == nullptr || base->image == nullptr)
        return 1.0f;
    return (float) juce::jmax (base->image->width, base->image->height) / 1024.0f;
}

void GenericAppComponent::rerender()
{
    requestPreviewRender (true, nullptr);
}

bool GenericAppComponent::takeFirstRenderFlag()
{
    if (quietNextRender)
    {
        quietNextRender = false;
        return false;
    }
    return true;
}

void GenericAppComponent::renderFinished()
{
    if (layerManager == nullptr)
        return;
    layerManager->economy = false;
    // The top layer's cached output: nothing is rendered again.
    renderedImage = layerManager->renderLayers (nullptr, false, false);
    // Host kinds 2, 9 and 10 would composite the working image through the host mask here;
    // this product never runs under a host.
    if (renderedImage == nullptr)
        return;
    if (shownPreview != nullptr && shownPreview->width == renderedImage->width &&
        shownPreview->height == renderedImage->height)
    {
        shownPreview->copyFrom (*renderedImage);
        setDisplayedImage (shownPreview);
        return;
    }
    showCopyOfRender();
}

void GenericAppComponent::renderArea (FloatBox area, bool flag)
{
    if (previewRenderThread != nullptr || fullResolutionJobs > 0 || layerManager == nullptr)
        return;
    layerManager->economy = false;
    renderedImage = layerManager->renderLayers (&area, flag, false);
    if (documentView == nullptr || renderedImage == nullptr)
        return;
    if (shownPreview != nullptr && shownPreview->width == renderedImage->width &&
        shownPreview->height == renderedImage->height && documentView->image == shownPreview)
    {
        const FloatBox box = clipRenderArea (&area, renderedImage->width, renderedImage->height);
        if (box == FloatBox::empty())
            return;
        shownPreview->copyRegionFrom (*renderedImage, box, SxPoint (box.left, box.top));
        documentView->repaintImageArea (box);
        return;
    }
    showCopyOfRender();
}

void GenericAppComponent::showCopyOfRender()
{
    auto* fresh = renderedImage->clone();
    if (fresh == nullptr)
        return;
    setDisplayedImage (fresh);
    delete shownPreview;
    shownPreview = fresh;
}

void GenericAppComponent::renderComplete()
{
    logDebugTimer2 ("Render Complete");
}

void GenericAppComponent::setDisplayedImage (SxImageRgbaBytes* shown)
{
    if (documentView != nullptr)
        documentView->setDocumentImage (shown);
}

GenericAppComponent::FullResolutionJob::FullResolutionJob (GenericAppComponent& c)
    : component (c)
{
    // A preview in flight finishes first; none starts until the job ends.
    component.finishPreviewRenderNow();
    ++component.fullResolutionJobs;
}

GenericAppComponent::FullResolutionJob::~FullResolutionJob()
{
    --component.fullResolutionJobs;
}
