#pragma once
#include "app/GenericAppDocument.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxViewTool.h"
#include <JuceHeader.h>
#include <memory>

namespace tw::test
{
// Plays several fingers on a framework that offers one pointer source: while it exists, an
// event's finger is the number carried in its orientation field.
struct Fingers
{
    Fingers()
    {
        sxtouch::setIndexer ([] (const juce::MouseEvent& e) { return (int) e.orientation; });
    }
    ~Fingers() { sxtouch::setIndexer ({}); }
};

inline juce::MouseEvent pointerEvent (juce::Component& target, int finger, juce::Point<float> position,
                                      juce::Point<float> pressedAt, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, {}, 1.0f, (float) finger, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             pressedAt, now, clicks, position != pressedAt);
}

// An image view of the given size showing a plain image of the given size.
struct ViewWithImage
{
    ViewWithImage (int viewW, int viewH, int imageW, int imageH)
        : image (SxImageRgbaBytes::create (imageW, imageH))
    {
        image->fill (0xff808080u);
        view.setSize (viewW, viewH);
        view.setDocumentImage (image.get());
        view.clock = [this] { return now += 30; };
    }

    // Runs the zoom animation to its end, one timer tick after the other.
    void finishAnimation()
    {
        for (int i = 0; i < 50 && view.isTimerRunning (GenericAppDocument::zoomTimerId); ++i)
            view.timerCallback (GenericAppDocument::zoomTimerId);
    }

    std::unique_ptr<SxImageRgbaBytes> image;
    GenericAppDocument view;
    juce::uint32 now = 1000;
};
} // namespace tw::test
