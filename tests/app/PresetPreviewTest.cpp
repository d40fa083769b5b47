/*
 * Runs the worker thread that renders preset previews and checks what reaches the preset strip.
 * The worker puts images into a shared results object and posts messages; these run on the message
 * thread and fill the strip's cache, so the tests must dispatch messages before they look there.
 * Stopping in mid-render and messages that outlive the worker or the application are covered too.
 * A worker uses the application's image and look, so it must end before they are destroyed.
 */
#include "app/PresetPreviewThread.h"
#include "app/SaveFixtures.h"
#include "panels/PresetManager.h"
#include "support/LoopbackHttpsServer.h"
#include <atomic>
#include <gtest/gtest.h>

namespace
{
struct PreviewFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<tw::test::SaveTestComponent>();
        app->setSize (1200, 800);
        app->openPhoto (60, 40);
        app->createPresetBar();
        folder = juce::File (app->currentPresetFolder());
        folder.createDirectory();
    }
    // Writes the file directly, without the name dialog. The amount stays on the look, so after
    // several calls it holds the last one.
    juce::File preset (const juce::String& name, float amount)
    {
        app->worn.amount = amount;
        app->writePresetFile (name, false);
        return folder.getChildFile (name + ".pre");
    }
    void TearDown() override
    {
        // One test destroys the application itself, hence the null check. Otherwise the worker is
        // stopped first, since it uses objects the application owns.
        if (app != nullptr)
            app->stopPresetPreviewThread();
        app.reset();
    }
    tw::test::ScopedUserFolders folders;
    std::unique_ptr<tw::test::SaveTestComponent> app;
    juce::File folder;
};
} // namespace

TEST_F (PreviewFixture, RendersEachEffectPresetOnceAndHandsItToTheStrip)
{
    const auto dark = preset ("Dark", 0.1f), light = preset ("Light", 0.9f);
    folder.getChildFile ("Layers.prel").replaceWithText ("layer preset");
    app->presetBar->updatePresetStrip();
    auto* strip = app->presetBar->presetStrip;
    ASSERT_EQ (strip->buttons.size(), 3u);

    RenderPresetImagePreviewsThread thread (app.get(), strip->listAllPresets(), {}, *app->workingImage, &app->worn);
    thread.startThread();
    // Both conditions are needed: the thread may have finished while its messages are still
    // queued, and the cache fills only as they are dispatched.
    ASSERT_TRUE (
        tw::test::dispatchUntil ([&] { return ! thread.isThreadRunning() && strip->renderedCache.size() == 2; }));
    // Two messages for three listed presets: the .prel file gets no preview.
    EXPECT_EQ (thread.postedMessages, 2);
    // The previews are the look's renders of each preset's own settings (the look's tint follows
    // "amount").
    const auto centre = [&] (const juce::File& f) { return strip->findRenderedImage (f).getPixelAt (150, 150); };
    EXPECT_EQ (strip->findRenderedImage (dark).getWidth(), 300);
    EXPECT_NE (centre (dark).getARGB(), centre (light).getARGB());
    EXPECT_FALSE (strip->findRenderedImage (folder.getChildFile ("Layers.prel")).isValid());

    // A second worker renders only what is missing.
    juce::Array<juce::File> rendered;
    for (auto& entry : strip->renderedCache)
        rendered.add (entry->preset);
    // The third argument names the presets that already have an image. With both .pre files in it,
    // only the layer preset remains, and that posts nothing.
    RenderPresetImagePreviewsThread again (app.get(), strip->listAllPresets(), rendered, *app->workingImage,
                                           &app->worn);
    again.startThread();
    ASSERT_TRUE (tw::test::dispatchUntil ([&] { return ! again.isThreadRunning(); }));
    EXPECT_EQ (again.postedMessages, 0);
}

TEST_F (PreviewFixture, AStopDuringARenderPostsNothingForItAndLateMessagesAreHarmless)
{
    const auto a = preset ("A", 0.2f);
    preset ("B", 0.4f);
    app->presetBar->updatePresetStrip();
    auto* strip = app->presetBar->presetStrip;
    // Atomic because the worker thread increments it while the test runs on another thread.
    std::atomic<int> started { 0 };
    juce::WaitableEvent inRender, release;
    {
        RenderPresetImagePreviewsThread thread (app.get(), strip->listAllPresets(), {}, *app->workingImage, &app->worn);
        // Holds the worker inside its first render until the test lets go, so the stop request is
        // certain to arrive in mid-render.
        thread.renderer = [&] (const juce::File&, const SxImageRgbaBytes& source, float) -> SxImageRgbaBytes*
        {
            ++started;
            inRender.signal();
            release.wait (-1);
            return source.clone();
        };
        thread.startThread();
        ASSERT_TRUE (inRender.wait (20000));
        // The exit request must come before the release; the other way round, the worker could
        // finish the render and post it before seeing the request.
        thread.signalThreadShouldExit();
        release.signal();
        // The renderer refers to the events and the counter by reference, so the thread has to end
        // before this block does. One start in total shows that the second preset was not begun.
        thread.waitForThreadToExit (-1);
        EXPECT_EQ (started.load(), 1);
        EXPECT_EQ (thread.postedMessages, 0);
    }
    // A message still queued after its worker is gone only reads the shared hand-over.
    auto results = std::make_shared<PresetPreviewResults>();
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (4, 4));
    results->add (a, std::move (image));
    {
        // This worker is never started. The message takes its results and owner, and is dispatched
        // only after the worker has been destroyed.
        RenderPresetImagePreviewsThread gone (app.get(), {}, {}, *app->workingImage, &app->worn);
        (new RenderPresetImagePreviewsCallbackMessage (gone.results, gone.owner))->post();
    }
    (new RenderPresetImagePreviewsCallbackMessage (results, juce::Component::SafePointer<juce::Component> (app.get())))
        ->post();
    ASSERT_TRUE (tw::test::dispatchUntil ([&] { return strip->findRenderedImage (a).isValid(); }));
    // After the application has gone, a late message does nothing.
    auto late = std::make_shared<PresetPreviewResults>();
    late->add (a, std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::create (4, 4)));
    // Taken while the application still exists; a SafePointer becomes null once its component is
    // deleted, and that is the state the late message has to cope with.
    juce::Component::SafePointer<juce::Component> owner (app.get());
    app->stopPresetPreviewThread();
    // The strip pointer belongs to the application and must not be used from here on.
    app.reset();
    RenderPresetImagePreviewsCallbackMessage message (late, owner);
    // Called directly on a local message, without the queue. The test passes if this returns
    // without crashing.
    message.messageCallback();
    SUCCEED();
}

TEST_F (PreviewFixture, TheProductNeverStartsTheWorker)
{
    EXPECT_FALSE (app->rendersPresetPreviews());
    // Fires the preview timer by hand; even then no worker may be created while
    // rendersPresetPreviews returns false.
    app->timerCallback (AppTimer::presetPreviews);
    EXPECT_EQ (app->presetPreviewThread, nullptr);
}
