#include "app/PreviewRenderer.h"
#include "app/GenericAppComponent.h"
#include "app/RenderThread.h"
#include "imagecore/pixels/SxImage.h"
#include <utility>

namespace
{
// Process-wide, so that a thread of one component is never mistaken for another's.
juce::uint32 lastRenderSerial = 0; // message thread only
} // namespace

PreviewRenderer::PreviewRenderer (GenericAppComponent& c)
    : owner (c)
{
}

PreviewRenderer::~PreviewRenderer()
{
    jassert (! isRunning());
    delete shownPreview;
}

bool PreviewRenderer::start (const FloatBox& area)
{
    if (previewRenderThread != nullptr)
        return false;
    auto* thread = new RenderThread();
    previewRenderThread = thread;
    thread->owner = &owner;
    thread->area = area;
    thread->serial = ++lastRenderSerial;
    auto* message = new RenderPreviewCompleteMessage();
    message->thread = thread;
    message->serial = thread->serial;
    thread->completionMessage = message;
    thread->messageHold = message;
    thread->startThread();
    return true;
}

bool PreviewRenderer::isRunning() const noexcept
{
    return previewRenderThread != nullptr && previewRenderThread->owner == &owner;
}

void PreviewRenderer::waitUntilEnded()
{
    if (isRunning())
        previewRenderThread->waitUntilEnded();
}

void PreviewRenderer::keepFinished()
{
    if (! isRunning())
        return;
    // Called from the thread's completion message, which the thread posts after storing its
    // result, or after waiting for the thread: either way the result is there to read.
    finished = previewRenderThread->result;
}

SxImageRgbaBytes* PreviewRenderer::takeFinished() noexcept
{
    return std::exchange (finished, nullptr);
}

void PreviewRenderer::endThread()
{
    if (! isRunning())
        return;
    auto* thread = previewRenderThread;
    thread->waitUntilEnded();
    thread->messageHold = nullptr;
    delete thread;
    previewRenderThread = nullptr;
}

void PreviewRenderer::setShownPreview (SxImageRgbaBytes* image)
{
    if (image == shownPreview)
        return;
    delete shownPreview;
    shownPreview = image;
}
