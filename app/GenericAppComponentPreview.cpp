// The preview road of the main component: render requests, the render thread's completion, the
// synchronous area render and the preview scale.
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/RenderThread.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/base/DebugLog.h"
#include "imagecore/pixels/SxImage.h"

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
    previewRenderer.start (clipped);
}

void GenericAppComponent::collectPreviewRender()
{
    if (! isPreviewRenderRunning())
        return;
    previewRenderer.keepFinished();
    renderFinished();
    // The preview of a photo just opened is shown: its copy as opened is written from now on.
    launchOriginalCopy();
    // An override that did not take it leaves nothing behind for a later redraw.
    previewRenderer.takeFinished();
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
    previewRenderer.endThread();
}

bool GenericAppComponent::isPreviewRenderRunning() const noexcept
{
    return previewRenderer.isRunning();
}

void GenericAppComponent::finishPreviewRenderNow()
{
    if (! isPreviewRenderRunning())
        return;
    previewRenderer.waitUntilEnded();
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
    // The render thread's result when this completes its render; otherwise (a redraw asked
    // for by hand) the stack's render of the whole image, which returns the top layer's
    // cached output without rendering it again.
    renderedImage = previewRenderer.takeFinished();
    if (renderedImage == nullptr)
        renderedImage = layerManager->renderLayers (nullptr, false, false);
    // Host kinds 2, 9 and 10 would composite the working image through the host mask here;
    // this product never runs under a host.
    if (renderedImage == nullptr)
        return;
    auto* shownPreview = previewRenderer.getShownPreview();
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
    auto* shownPreview = previewRenderer.getShownPreview();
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
    previewRenderer.setShownPreview (fresh);
}

void GenericAppComponent::renderComplete()
{
    // The stopwatch puts "Total : " straight after the label, so the label brings its own blank.
    logDebugTimer2 ("Render Complete ");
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
