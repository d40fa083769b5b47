/*
 * Checks the brush size preview: how large its disc is, and how long the call-out holding it stays
 * open. The disc size is tested first as plain arithmetic and then in painted pixels, with
 * ZoomHost supplying the zoom. The call-out test moves a manual clock and calls pollTimers after
 * each move, so the one-second limit is met to the millisecond without waiting.
 */
#include "PopupTestHost.h"
#include "toolkit/SxBrushSizeSlider.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxClock.h"
#include <gtest/gtest.h>

namespace
{
struct ZoomHost : public tw::test::PopupTestHost, public SxDocumentZoom
{
    explicit ZoomHost (bool onDesktop)
        : PopupTestHost (onDesktop)
    {
        // Read after the base class is built, so anything it has installed is kept and only the
        // zoom is replaced.
        auto services = SxServices::current();
        services.zoom = this;
        SxServices::install (services);
    }
    float zoom = 1.0f;
    float getDocumentZoom() override { return zoom; }
};
} // namespace

TEST (BrushPreview, TheDiscFollowsSizeAndZoom)
{
    struct Case
    {
        int size;
        float zoom, diameter;
    };
    // The cases fit 0.9 x size x zoom - 2: 50 at zoom 2 gives 90 - 2 = 88. Size 1 gives -1.1, so
    // the result is not clamped at zero.
    const Case cases[] = { { 50, 1.0f, 43.0f }, { 50, 2.0f, 88.0f }, { 100, 0.5f, 43.0f }, { 1, 1.0f, -1.1f } };
    for (const auto& c : cases)
        EXPECT_NEAR (SxBrushPreviewBox::discDiameter (c.size, c.zoom), c.diameter, 1e-4) << c.size << " at " << c.zoom;

    ZoomHost host (false);
    SxBrushPreviewBox box (50);
    box.setSize (150, 150);
    juce::Image image (juce::Image::ARGB, 150, 150, true);
    juce::Graphics g (image);
    box.paint (g);
    EXPECT_EQ (image.getPixelAt (75, 75), juce::Colours::white);
    // The radius is 21.5 around (75, 75), so 20 pixels up is inside the disc and 23 is outside.
    EXPECT_EQ (image.getPixelAt (75, 75 - 20), juce::Colours::white) << "inside a 43-pixel disc";
    EXPECT_EQ (image.getPixelAt (75, 75 - 23).getAlpha(), 0) << "outside it";
}

TEST (BrushSizeSlider, TheCallOutStaysWhileTheValueMovesAndClosesOneSecondAfter)
{
    SxManualClock clock;
    ZoomHost host (false);
    SxBrushSizeSlider slider ("brushSize");
    // setValue clamps to the range, which therefore has to include the 40 to 45 used below.
    slider.slider->setRange (1.0, 200.0, 1.0);
    host.window.addAndMakeVisible (slider);
    slider.setBounds (20, 300, 200, 30);
    EXPECT_EQ (slider.callOut, nullptr);

    // Synchronous notification runs the listeners before setValue returns, so the call-out can be
    // checked at once.
    slider.slider->setValue (40.0, juce::sendNotificationSync);
    ASSERT_NE (slider.callOut, nullptr);
    auto* firstCallOut = slider.callOut;
    EXPECT_EQ (slider.preview->brushSize, 40);
    EXPECT_EQ (slider.content->getBounds(),
               juce::Rectangle<int> (slider.content->getX(), slider.content->getY(), 150, 150));

    // Moving on within the second reuses the call-out and only updates the disc.
    for (int step = 0; step < 5; ++step)
    {
        // Five waits of 900 ms add up to 4500, so the call-out survives only if each change starts
        // the second anew.
        clock.advance (900);
        slider.pollTimers();
        slider.slider->setValue (41.0 + step, juce::sendNotificationSync);
        EXPECT_EQ (slider.callOut, firstCallOut) << "step " << step;
    }
    EXPECT_EQ (slider.preview->brushSize, 45);
    // Counted from the last change: still open at 999 ms, closed at 1000.
    clock.advance (999);
    slider.pollTimers();
    EXPECT_NE (slider.callOut, nullptr);
    clock.advance (1);
    slider.pollTimers();
    EXPECT_EQ (slider.callOut, nullptr);
    EXPECT_EQ (slider.preview, nullptr);
    host.window.removeChildComponent (&slider);
}
