#include "app/ThreadedActivityWindow.h"
#include "platform/ThreadChecks.h"
#include "app/GenericAppComponentLayers.h"
#include "app/GenericAppDocument.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxActivityContainer.h"

namespace
{
// JUCE 7's Linux run loop keeps the list of callbacks it is dispatching in one shared vector; a
// modal loop run from inside one of those callbacks empties it, and the outer dispatch then
// believes it dispatched nothing and sleeps in poll without looking at the quit flag again (an
// unattended run would never end). One more event dispatched here leaves the list non-empty.
void settleOuterDispatch()
{
    juce::MessageManager::callAsync ([] {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

// The overlay's modal loop, ended as soon as the overlay leaves its modal state. The framework's
// own loop (Component::runModalLoop) looks at that only between 20 ms slices of message
// dispatching, so a job that ends just after a slice began (a full-resolution render, a save)
// waited up to 20 ms more for nothing; this one looks every 2 ms. Keyboard focus goes back where
// it was, as after the framework's loop. Returns the value the modal state ended with (0 when the
// overlay was not modal, or the application quits first).
int runPromptModalLoop (juce::Component& overlay)
{
    if (! overlay.isCurrentlyModal (false))
        return 0; // the framework would never call back
    juce::Component::SafePointer<juce::Component> lastFocus (juce::Component::getCurrentlyFocusedComponent());
    // Shared with the callback, which may run after this returns when the application quits.
    struct Ending
    {
        bool done = false;
        int value = 0;
    };
    auto ending = std::make_shared<Ending>();
    juce::ModalComponentManager::getInstance()->attachCallback (&overlay, juce::ModalCallbackFunction::create (
                                                                              [ending] (int r)
                                                                              {
                                                                                  ending->value = r;
                                                                                  ending->done = true;
                                                                              }));
    while (! ending->done)
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (2))
            break; // the application is quitting
    if (lastFocus != nullptr && lastFocus->isShowing() && ! lastFocus->isCurrentlyBlockedByAnotherModalComponent())
        lastFocus->grabKeyboardFocus();
    return ending->value;
}

// The image view when it exists, else the main component itself.
juce::Component* overlayParent (GenericAppComponent& app)
{
    if (app.documentView != nullptr)
        return app.documentView;
    return &app;
}
} // namespace

ThreadedActivityWindow::ThreadedActivityWindow (const juce::String& status, int timeoutMs)
    : juce::Thread ("Activity Window")
    , stopTimeoutMs (timeoutMs)
    , aliveToken (std::make_shared<ThreadedActivityWindow*> (this))
{
    TW_ASSERT_MESSAGE_THREAD();
    activityOverlay = std::make_unique<SxActivityContainer>();
    auto* app = GenericAppComponent::getInstance();
    if (app != nullptr)
    {
        app->hideActivity();
        auto* parent = overlayParent (*app);
        parent->addAndMakeVisible (activityOverlay.get(), -1);
        activityOverlay->setCentreRelative (0.5f, 0.5f);
    }
    statusText = status;
    activityOverlay->setTitle (statusText);
    if (app != nullptr)
        app->showModalPopup (activityOverlay.get(), 1);
    else
        activityOverlay->enterModalState (false);
}

ThreadedActivityWindow::~ThreadedActivityWindow()
{
    *aliveToken = nullptr;
    stopTimer();
    stopWorker();
    if (activityOverlay != nullptr && activityOverlay->isCurrentlyModal (false))
        leaveModalState();
    activityOverlay.reset(); // also takes it off its parent
}

void ThreadedActivityWindow::stopWorker()
{
    // Never killed: a worker stopped mid-write would leave files and the layer stack half done.
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }
}

void ThreadedActivityWindow::startActivityThread (int workerPriority)
{
    startThread (workerPriority >= 7   ? juce::Thread::Priority::high
                 : workerPriority <= 3 ? juce::Thread::Priority::low
                                       : juce::Thread::Priority::normal);
}

void ThreadedActivityWindow::startActivityThread()
{
    startThread();
}

bool ThreadedActivityWindow::runModal (int workerPriority)
{
    TW_ASSERT_MESSAGE_THREAD();
    startActivityThread (workerPriority);
    startTimer (50);
    activityOverlay->startActivity();
    {
        const juce::ScopedLock sl (statusLock);
        activityOverlay->setTitle (statusText);
    }
    if (! activityOverlay->isCurrentlyModal (false))
        activityOverlay->enterModalState (false);
    // Jobs are often started from a timer's callback (the post-start work, the save pop-over);
    // while one runs, the framework holds back every other timer, the one that paints included,
    // for 300 ms. The overlay would appear only then, as often as not just when the job ends, whose
    // end would then wait for a whole window's paint. It is painted now, while the job starts.
    if (auto* peer = activityOverlay->getPeer())
        peer->performAnyPendingRepaintsNow();
    const int result = runPromptModalLoop (*activityOverlay);
    settleOuterDispatch();
    stopWorker();
    stopTimer();
    activityOverlay->stopActivity();
    activityOverlay->setVisible (false);
    leaveModalState();
    return result != 0;
}

void ThreadedActivityWindow::leaveModalState()
{
    if (auto* app = GenericAppComponent::getInstance())
        app->hideModalPopup (activityOverlay.get());
    else
        activityOverlay->exitModalState (1);
}

void ThreadedActivityWindow::setStatus (juce::String text)
{
    TW_ASSERT_MESSAGE_THREAD();
    statusText = text;
    activityOverlay->setTitle (statusText);
}

void ThreadedActivityWindow::setStatusLocked (const juce::String& text)
{
    const juce::ScopedLock sl (statusLock);
    statusText = text;
}

void ThreadedActivityWindow::timerCallback()
{
    if (isThreadRunning())
    {
        const juce::ScopedLock sl (statusLock);
        activityOverlay->setTitle (statusText);
        return;
    }
    endWhenWorkerDone();
}

void ThreadedActivityWindow::endWhenWorkerDone()
{
    if (isThreadRunning())
        return;
    stopTimer();
    if (! activityOverlay->isCurrentlyModal (false))
        return;
    activityOverlay->stopActivity();
    leaveModalState();
    activityOverlay->setVisible (false);
}

void ThreadedActivityWindow::announceWorkDone()
{
    std::shared_ptr<ThreadedActivityWindow*> token = aliveToken;
    juce::MessageManager::callAsync (
        [token]
        {
            if (auto* window = *token)
            {
                // Posted as the job's last step: the worker is returning from run() now.
                window->waitForThreadToExit (-1);
                window->endWhenWorkerDone();
            }
        });
}

//==============================================================================
void RenderHiResActivityThread::run()
{
    renderJob();
    announceWorkDone();
}

void RenderHiResActivityThread::renderJob()
{
    if (layerManager == nullptr || owner == nullptr)
        return;
    // An exception must not leave a worker thread (that ends the process); a render that runs out
    // of memory leaves no result, which the caller reports.
    try
    {
        owner->fullResolutionImage = layerManager->renderLayers (nullptr, false, true);
    }
    catch (const std::bad_alloc&)
    {
        owner->fullResolutionImage = nullptr;
    }
    auto* base = GenericAppComponent::baseLayerOf (layerManager);
    try
    {
        layerManager->renderLayerAddonMasks (owner->workingImage.get(), base != nullptr ? base->image : nullptr);
        if (! refreshPreview)
            return;
        layerManager->economy = false;
        if (base != nullptr)
        {
            // Size-dependent state goes back to the working size before the preview is rendered.
            layerManager->rescaleLayers (base->image, owner->workingImage.get());
            base->image = owner->workingImage.get();
            base->setDirty (true);
        }
        layerManager->markAllDirty();
        owner->renderedImage = layerManager->renderLayers (nullptr, false, false);
    }
    catch (const std::bad_alloc&)
    {
        owner->renderedImage = nullptr;
    }
}

void SavePresetActivityWindow::run()
{
    if (owner != nullptr)
        owner->writePresetFile (presetName, saveSelectedLayers);
}

void SaveProjectActivityWindow::run()
{
    if (owner == nullptr)
        return;
    try
    {
        owner->writeProjectFile (projectFile);
    }
    catch (const std::bad_alloc&)
    {
        owner->lastProjectWrite = juce::Result::fail ("There was not enough memory to write the project.");
    }
}
