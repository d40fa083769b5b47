#pragma once
#include <JuceHeader.h>
#include <memory>

class SxActivityContainer;
class GenericAppComponent;
class GenericAppComponentLayers;
class LayerManager;

// One long job on a worker thread while the message thread waits in a modal loop: a spinning
// overlay with a status text sits on the image view and the frame's controls are disabled until
// the worker ends. Each job is a subclass that supplies run().
//
// A worker is never killed: when the loop ends early or the window is destroyed while the worker
// runs, the worker is asked to exit and waited for until it has (jobs may poll threadShouldExit).
class ThreadedActivityWindow : public juce::Thread, public juce::Timer
{
public:
    // Message thread only. Shows the overlay modally over the image view with the status text.
    ThreadedActivityWindow (const juce::String& status, int stopTimeoutMs);
    ~ThreadedActivityWindow() override;

    void run() override = 0;
    virtual void startActivityThread (int priority);
    virtual void startActivityThread();

    // Starts the worker and waits in the overlay's modal loop until the worker has ended; true
    // when the loop ended normally. Message thread only.
    bool runModal (int priority);
    // Message thread, before the worker starts: shows the text at once.
    void setStatus (juce::String text);
    // Worker thread: the overlay shows the text at the next 50 ms tick.
    void setStatusLocked (const juce::String& text);

    void timerCallback() override;

    SxActivityContainer* getOverlay() const noexcept { return activityOverlay.get(); }

protected:
    // Asks the worker to exit and waits however long it takes.
    void stopWorker();
    // Worker thread, as the job's very last step: the loop ends as soon as the message thread
    // sees it, instead of at the next tick. A job that does not call it ends at a tick.
    void announceWorkDone();

    std::unique_ptr<SxActivityContainer> activityOverlay;
    juce::String statusText;
    juce::CriticalSection statusLock;
    int stopTimeoutMs = 10000;

private:
    void leaveModalState();
    // Ends the modal loop when the worker has ended (once: a loop already left stays left).
    void endWhenWorkerDone();

    // Cleared when the window goes, so a message the worker posted late finds no window.
    std::shared_ptr<ThreadedActivityWindow*> aliveToken;

    JUCE_DECLARE_NON_COPYABLE (ThreadedActivityWindow)
};

// The full-resolution render: the caller has put the full-size source into the base layer and
// turned economy mode on. Leaves the result (owned by the owner) in the owner's
// fullResolutionImage and, with refreshPreview, renders the preview again into renderedImage.
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    RenderHiResActivityThread()
        : ThreadedActivityWindow ("Rendering...", 10000)
    {
    }
    ~RenderHiResActivityThread() override { stopWorker(); }
    void run() override;

    LayerManager* layerManager = nullptr;
    GenericAppComponent* owner = nullptr;
    bool refreshPreview = false;

private:
    // The render and, with refreshPreview, the preview after it.
    void renderJob();
};

// Writes a preset through the owner's writePresetFile.
class SavePresetActivityWindow : public ThreadedActivityWindow
{
public:
    SavePresetActivityWindow()
        : ThreadedActivityWindow ("Saving Preset...", 10000)
    {
    }
    ~SavePresetActivityWindow() override { stopWorker(); }
    void run() override;

    bool saveSelectedLayers = false;
    juce::String presetName;
    GenericAppComponent* owner = nullptr;
};

// Writes a project through the owner's writeProjectFile; without an owner it does nothing.
class SaveProjectActivityWindow : public ThreadedActivityWindow
{
public:
    explicit SaveProjectActivityWindow (GenericAppComponentLayers* writer)
        : ThreadedActivityWindow ("Saving Project...", 10000)
        , owner (writer)
    {
    }
    ~SaveProjectActivityWindow() override { stopWorker(); }
    void run() override;

    juce::File projectFile;
    GenericAppComponentLayers* owner = nullptr;
};
