#include "app/RenderThread.h"
#include "app/GenericAppComponent.h"
#include "effects/LayerManager.h"
#include <thread>

RenderThread* previewRenderThread = nullptr;

RenderThread::RenderThread()
    : juce::Thread ("Rendering...")
{
}

RenderThread::~RenderThread()
{
    // Never destroyed while running: the owner waits for the end before deleting it.
    jassert (! isThreadRunning());
}

void RenderThread::run()
{
    if (owner != nullptr && owner->layerManager != nullptr)
        result = owner->layerManager->renderLayers (&area, false, false);
    // Nothing of the owner is touched after this point.
    if (messageHold != nullptr)
        messageHold->post();
    runEnded.signal();
}

void RenderThread::waitUntilEnded()
{
    // The event wakes this at once; the time-out only guards a thread that never got to run.
    while (isThreadRunning() && ! runEnded.wait (1))
    {
    }
    while (isThreadRunning())
        std::this_thread::yield();
}

void RenderPreviewCompleteMessage::messageCallback()
{
    // The thread pointer is only followed while it is still the render in flight; its serial
    // tells it apart from a later thread that happens to live at the same address.
    if (thread == nullptr || previewRenderThread != thread || thread->serial != serial || thread->owner == nullptr)
        return;
    thread->owner->collectPreviewRender();
}
