#include "app/GenericAppDocument.h"
#include "app/SaveFixtures.h"
#include "app/ThreadedActivityWindow.h"
#include "toolkit/SxActivityContainer.h"
#include <gtest/gtest.h>
#include <atomic>

namespace
{
// A job that runs until told, optionally checking the exit request, and that records status.
struct Job : public ThreadedActivityWindow
{
    explicit Job (std::function<void (Job&)> bodyIn)
        : ThreadedActivityWindow ("Working...", 10000)
        , body (std::move (bodyIn))
    {
    }
    ~Job() override { stopWorker(); }
    void run() override
    {
        body (*this);
        ran = true;
    }
    std::function<void (Job&)> body;
    std::atomic<bool> ran { false };
};

struct ActivityFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<tw::test::SaveTestComponent>();
        // A photo is open, as whenever a job runs: without one the controls stay off anyway.
        app->openPhoto (30, 20);
    }
    tw::test::ScopedUserFolders folders;
    std::unique_ptr<tw::test::SaveTestComponent> app;
};
} // namespace

TEST_F (ActivityFixture, OverlayIsModalOverTheViewWhileTheJobRuns)
{
    bool sawModal = false, sawDisabled = false;
    {
        Job job ([] (Job&) {});
        auto* overlay = job.getOverlay();
        ASSERT_NE (overlay, nullptr);
        EXPECT_TRUE (overlay->isCurrentlyModal (false));
        EXPECT_EQ (overlay->getParentComponent(), static_cast<juce::Component*> (app->documentView));
        EXPECT_EQ (overlay->titleLabel->getText(), "Working...");
        sawModal = overlay->isCurrentlyModal (false);
        sawDisabled = ! app->controlsEnabled;
        job.setStatus ("Saving...");
        EXPECT_EQ (overlay->titleLabel->getText(), "Saving...");
        EXPECT_TRUE (job.runModal (5)); // a job done before the first tick still ends the loop
        EXPECT_TRUE (job.ran);
        EXPECT_FALSE (overlay->isCurrentlyModal (false));
        EXPECT_FALSE (overlay->isVisible());
    }
    EXPECT_TRUE (sawModal);
    EXPECT_TRUE (sawDisabled);
    EXPECT_TRUE (app->controlsEnabled);
    for (auto* child : app->documentView->getChildren())
        EXPECT_EQ (dynamic_cast<SxActivityContainer*> (child), nullptr);
}

TEST_F (ActivityFixture, WorkerStatusReachesTheOverlayAtATick)
{
    juce::WaitableEvent statusSet, release;
    Job job (
        [&] (Job& self)
        {
            self.setStatusLocked ("Half way");
            statusSet.signal();
            release.wait (-1);
        });
    job.startActivityThread (5);
    statusSet.wait (-1);
    EXPECT_EQ (job.getOverlay()->titleLabel->getText(), "Working..."); // not before a tick
    job.timerCallback();
    EXPECT_EQ (job.getOverlay()->titleLabel->getText(), "Half way");
    release.signal();
}

TEST_F (ActivityFixture, DestroyingAWindowWaitsForItsWorkerToFinish)
{
    std::atomic<int> stepsDone { 0 };
    {
        Job job (
            [&] (Job& self)
            {
                // A worker that does not poll the exit request: it must still run to its end.
                juce::ignoreUnused (self);
                for (int i = 0; i < 200; ++i)
                {
                    stepsDone = i + 1;
                    juce::Thread::yield();
                }
            });
        job.startActivityThread (5);
    }
    EXPECT_EQ (stepsDone.load(), 200);
}

TEST_F (ActivityFixture, ProjectWindowWithoutOwnerDoesNothing)
{
    SaveProjectActivityWindow window (nullptr);
    window.projectFile =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tw-never-written.kvp");
    EXPECT_TRUE (window.runModal (5));
    EXPECT_FALSE (window.projectFile.exists());
}

namespace
{
// A job that announces its end, on a window whose ticks never end the loop (unless the
// announcement is lost: then the ticks end it after a long while, and say so).
struct AnnouncingJob : public ThreadedActivityWindow
{
    AnnouncingJob()
        : ThreadedActivityWindow ("Working...", 10000)
    {
    }
    ~AnnouncingJob() override { stopWorker(); }
    void run() override
    {
        ran = true;
        announceWorkDone();
    }
    void timerCallback() override
    {
        if (! isThreadRunning() && ++ticksAfterTheEnd > 100)
        {
            endedByTicks = true;
            ThreadedActivityWindow::timerCallback();
        }
    }
    std::atomic<bool> ran { false };
    int ticksAfterTheEnd = 0;
    bool endedByTicks = false;
};
} // namespace

TEST_F (ActivityFixture, AJobThatAnnouncesItsEndEndsTheLoopWithoutWaitingForATick)
{
    AnnouncingJob job;
    EXPECT_TRUE (job.runModal (5));
    EXPECT_TRUE (job.ran);
    EXPECT_FALSE (job.endedByTicks);
    EXPECT_FALSE (job.getOverlay()->isCurrentlyModal (false));
    EXPECT_FALSE (job.getOverlay()->isVisible());
    EXPECT_TRUE (app->controlsEnabled);
    // A second run announces again after the loop of the first has long ended.
    EXPECT_TRUE (job.runModal (5));
    EXPECT_FALSE (job.endedByTicks);
}

namespace
{
// Counts the timer's ticks; a callback of a one-shot timer; a child that notes its first paint.
struct Ticker : public juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

struct OneShot : public juce::Timer
{
    void timerCallback() override
    {
        stopTimer();
        body();
    }
    std::function<void()> body;
};

struct PaintProbe : public juce::Component
{
    void paint (juce::Graphics&) override
    {
        if (! painted)
            ticksAtFirstPaint = ticker != nullptr ? ticker->ticks : -1;
        painted = true;
    }
    const Ticker* ticker = nullptr;
    std::atomic<bool> painted { false };
    int ticksAtFirstPaint = -1;
};
} // namespace

// Saves start their job from a timer's callback (the post-start work, the save pop-over), during
// which the framework holds back every other timer, the one that paints included. The overlay is
// painted as the job starts all the same, before any other timer has run again.
TEST_F (ActivityFixture, AJobStartedFromATimersCallbackShowsItsOverlayAtOnce)
{
    app->setSize (400, 300);
    app->addToDesktop (0);
    app->setVisible (true);
    Ticker ticker;
    ticker.startTimer (2);
    PaintProbe probe;
    probe.ticker = &ticker;
    int ticksAtStart = -1;
    bool done = false, probeSawItsPaint = false;
    OneShot start;
    start.body = [&]
    {
        Job job (
            [&] (Job&)
            {
                // The overlay's first paint ends the job (or, should it never come, a long wait).
                for (int i = 0; i < 5000 && ! probe.painted; ++i)
                    juce::Thread::sleep (1);
                probeSawItsPaint = probe.painted;
            });
        job.getOverlay()->addAndMakeVisible (probe);
        probe.setBounds (job.getOverlay()->getLocalBounds());
        ticksAtStart = ticker.ticks;
        job.runModal (5);
        job.getOverlay()->removeChildComponent (&probe);
        done = true;
    };
    start.startTimer (1);
    for (int i = 0; i < 1000 && ! done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ticker.stopTimer();
    app->removeFromDesktop();

    ASSERT_TRUE (done);
    EXPECT_TRUE (probeSawItsPaint);
    EXPECT_EQ (probe.ticksAtFirstPaint, ticksAtStart);
}
