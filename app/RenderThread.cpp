#include "app/RenderThread.h"
#include "app/GenericAppComponent.h"
#include "effects/LayerManager.h"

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
        owner->layerManager->renderLayers (&area, false, false);
    // Nothing of the owner is touched after this point.
    if (messageHold != nullptr)
        messageHold->post();
}

void RenderPreviewCompleteMessage::messageCallback()
{
    // The thread pointer is only followed while it is still the render in flight; its serial
    // tells it apart from a later thread that happens to live at the same address.
    if (thread == nullptr || previewRenderThread != thread || thread->serial != serial || thread->owner == nullptr)
        return;
    thread->owner->collectPreviewRender();
}
