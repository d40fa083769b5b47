#pragma once
#include "imagecore/pixels/FloatBox.h"
#include <JuceHeader.h>

class GenericAppComponent;
class RenderPreviewCompleteMessage;
class SxImageRgbaBytes;

// The one worker that renders the preview: it renders the owner's layer stack for its area and
// then posts its completion message, which does the rest on the message thread. The message
// thread leaves the layer stack alone while it runs (the controls are disabled and every other
// render request returns at once).
class RenderThread : public juce::Thread
{
public:
    RenderThread();
    ~RenderThread() override;

    void run() override;

    // Returns once run has ended. The framework's own wait looks at the thread every 2 ms, which
    // is paid on every slider move (the completion message usually arrives before the thread has
    // quite ended); this one wakes when run signals its last step and then waits out the
    // framework's few instructions after run.
    void waitUntilEnded();

    GenericAppComponent* owner = nullptr;
    // Posted at the end of run; the thread holds a reference to it until then.
    RenderPreviewCompleteMessage* completionMessage = nullptr;
    FloatBox area = FloatBox::empty();
    // The render this thread belongs to (see PreviewRenderer).
    juce::uint32 serial = 0;
    // What run rendered (the top layer's cached output), read after its completion message.
    SxImageRgbaBytes* result = nullptr;

private:
    juce::MessageManager::MessageBase::Ptr messageHold;
    juce::WaitableEvent runEnded { true };
    friend class PreviewRenderer;
};

// Delivered on the message thread when the render thread has finished rendering.
class RenderPreviewCompleteMessage : public juce::CallbackMessage
{
public:
    void messageCallback() override;

    RenderThread* thread = nullptr;
    // A message whose render was already collected (or whose component is gone) does nothing.
    juce::uint32 serial = 0;
    // What run rendered (the top layer's cached output), read after its completion message.
    SxImageRgbaBytes* result = nullptr;
};

// The preview render in flight, process-wide; null when none.
extern RenderThread* previewRenderThread;
