/*
 * Scrolls a viewport by dragging its content, lets it glide on after a quick release and animates
 * it to a given position; a look-and-feel draws the scrollbar thumb as a pill. mouseDown ends any
 * motion and notes the starting point, mouseDrag moves the view and measures the speed, and
 * mouseUp hands a fast enough drag to the momentum timer. scrollToAnimated ends momentum before it
 * starts the animation timer. Either timer is stopped at the start of its step and started again
 * only while motion is left.
 */
#include "toolkit/SxScroller.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxClock.h"
#include <cmath>

//==============================================================================
void SxScrollerLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                           bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    // A bar 16 thick gets an inset of 2 and a thumb 12 thick; one 15 thick gets an inset of 1 and
    // a thumb 13 thick.
    const int indent = juce::jmin (width, height) > 15 ? 1 : 0;
    const int thumbIndent = indent + 1;

    if (thumbSize <= 0)
        return;

    juce::Rectangle<float> thumb;
    if (isScrollbarVertical)
        thumb = { (float) (x + thumbIndent), (float) (thumbStartPosition + thumbIndent),
                  (float) (width - 2 * thumbIndent), (float) (thumbSize - 2 * thumbIndent) };
    else
        thumb = { (float) (thumbStartPosition + thumbIndent), (float) (y + thumbIndent),
                  (float) (thumbSize - 2 * thumbIndent), (float) (height - 2 * thumbIndent) };

    const float thickness = isScrollbarVertical ? thumb.getWidth() : thumb.getHeight();
    juce::Path path;
    path.addRoundedRectangle (thumb, thickness * 0.5f);

    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (path);

    // A faint shade over the far half of the thumb gives it a little roundness.
    {
        // The saved state confines the gradient and the clip to this block, so the outline below
        // still goes round the whole thumb. On a vertical bar 16 wide at x = 0, the clip starts at
        // 8 and the shade fades from 9.6 to nothing at 16.
        juce::Graphics::ScopedSaveState saved (g);
        const juce::Colour shade (0x10000000), clear (0x00000000);
        if (isScrollbarVertical)
        {
            g.setGradientFill (juce::ColourGradient (shade, (float) x + 0.6f * (float) width, 0.0f, clear,
                                                     (float) (x + width), 0.0f, false));
            g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (shade, 0.0f, (float) y + 0.6f * (float) height, clear, 0.0f,
                                                     (float) (y + height), false));
            g.reduceClipRegion (x, y + height / 2, width, height - height / 2);
        }
        g.fillPath (path);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (path, juce::PathStrokeType (0.4f));
}

int SxScrollerLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // A bar 12 wide gets a thumb at least 24 long, which keeps it longer than it is thick however
    // long the content is.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

int SxScrollerLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& bar)
{
    return bar.isVertical() ? bar.getWidth() + 2 : bar.getHeight() + 2;
}

//==============================================================================
SxScroller::SxScroller (const juce::String& name)
{
    setName (name);
    // Dragging is this class's own; the framework's drag-to-scroll would move the view twice.
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    setLookAndFeel (&lookAndFeel);
}

SxScroller::~SxScroller()
{
    stopTimer (momentumTimer);
    stopTimer (animationTimer);
    // The children of the viewed component are deleted here, so nothing else may own them.
    if (auto* content = getViewedComponent())
        content->deleteAllChildren();
    // The look-and-feel is a member, so it must be detached before it is destroyed.
    setLookAndFeel (nullptr);
}

// With content 1000 high and 300 visible, the largest y is 700, so a wanted 900 becomes 700.
// Content smaller than the view gives 0.
juce::Point<int> SxScroller::constrainedViewPosition (juce::Point<int> wanted) const
{
    auto* content = getViewedComponent();
    if (content == nullptr)
        return {};
    const int maxX = juce::jmax (0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = juce::jmax (0, content->getHeight() - getMaximumVisibleHeight());
    return { juce::jlimit (0, maxX, wanted.x), juce::jlimit (0, maxY, wanted.y) };
}

void SxScroller::mouseDown (const juce::MouseEvent& e)
{
    if (! dragEnabled)
        return;

    stopTimer (momentumTimer);
    stopTimer (animationTimer);
    setViewPosition (getViewPosition());

    dragStarted = false;
    // Measured against the scroller, because the event may come from a child that moves along with
    // the content.
    lastDragPosition = e.getEventRelativeTo (this).getPosition();
    lastEventTime = e.eventTime.toMilliseconds();
}

void SxScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragEnabled || ! lastDragPosition.has_value())
        return;

    const auto p = e.getEventRelativeTo (this).getPosition();
    // Last minus current: moving the pointer up by 10 gives 10 and moves the view down by 10, so
    // the content follows the pointer.
    const int dx = lastDragPosition->x - p.x;
    const int dy = lastDragPosition->y - p.y;
    const int d = horizontalDrag ? dx : dy;

    direction = d < 0 ? -1 : 1;

    const juce::int64 time = e.eventTime.toMilliseconds();
    lastInterval = (float) (time - lastEventTime);
    lastEventTime = time;
    lastDelta = (float) d;
    // Two events in the same millisecond count as 1 ms apart, which avoids a division by zero. The
    // speed is unsigned and direction holds the sign: 24 pixels in 16 ms give 1.5.
    if (lastInterval == 0.0f)
        lastInterval = 1.0f;
    velocity = std::abs ((float) d / lastInterval);

    if (horizontalDrag)
    {
        // The threshold gates only the start. Until it is passed lastDragPosition stays at the
        // press, so the first scrolling step covers the whole distance so far; after that each
        // move scrolls, even back near the start.
        if (std::abs (e.getDistanceFromDragStartX()) > dragThreshold || dragStarted)
        {
            setViewPosition (getViewPositionX() + dx, getViewPositionY());
            lastDragPosition->x = p.x;
            dragStarted = true;
        }
    }
    else if (std::abs (e.getDistanceFromDragStartY()) > dragThreshold || dragStarted)
    {
        setViewPosition (getViewPositionX(), getViewPositionY() + dy);
        lastDragPosition->y = p.y;
        dragStarted = true;
    }

    // A drag that scrolled must not end as a click on the control under the pointer: while the
    // scroller takes no clicks, that control no longer counts as under the mouse.
    if (e.eventComponent != this && dragStarted)
        setInterceptsMouseClicks (false, false);
}

void SxScroller::mouseUp (const juce::MouseEvent& e)
{
    if (! dragEnabled)
        return;

    // Undoes the switch made in mouseDrag, which applies only to events that come from a child.
    if (e.eventComponent != this)
        setInterceptsMouseClicks (true, true);

    if (dragStarted)
    {
        lastDragPosition = e.getEventRelativeTo (this).getPosition();
        if (velocity > momentumThreshold)
            startTimer (momentumTimer, tickMs);
    }
}

void SxScroller::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    // JUCE calls this whenever the visible area changes, so the callback hears of drags, momentum
    // and animation alike.
    if (callback != nullptr)
        callback->scrollerMoved (this, newVisibleArea);
}

void SxScroller::timerCallback (int timerID)
{
    if (timerID == momentumTimer)
        momentumStep();
    else if (timerID == animationTimer)
        animationStep();
}

void SxScroller::momentumStep()
{
    stopTimer (momentumTimer);

    // 7 % slower every tick, and at least 0.005 pixels per millisecond slower.
    float decay = velocity * 0.07f;
    // The fixed amount takes over below about 0.071 pixels per millisecond and ends the glide
    // within 15 more ticks; 7 % alone would only keep shrinking the speed.
    if (decay <= 0.005f)
        decay = 0.005f;
    velocity -= decay;
    if (velocity < 0.0f)
        velocity = 0.0f;

    float step = velocity * (float) tickMs;
    if (direction < 0)
        step = -step;

    if (horizontalDrag)
        setViewPosition ((int) ((float) getViewPositionX() + step), getViewPositionY());
    else
        setViewPosition (getViewPositionX(), (int) ((float) getViewPositionY() + step));

    if (velocity > 0.0f)
        startTimer (momentumTimer, tickMs);
}

// keepX and keepY leave an axis with the start and distance of the previous call, not with the
// present view position. Returns false, without starting the timer, when the limited target is
// where the view already is: at y = 700 of at most 700, a target of 900 moves nothing.
bool SxScroller::scrollToAnimated (const juce::Point<int>& target, bool keepX, bool keepY)
{
    stopTimer (momentumTimer);

    const auto view = getViewPosition();
    if (! keepX)
    {
        animStart.x = (float) view.x;
        animDistance.x = (float) (target.x - view.x);
    }
    if (! keepY)
    {
        animStart.y = (float) view.y;
        animDistance.y = (float) (target.y - view.y);
    }

    const juce::Point<int> end ((int) (animStart.x + animDistance.x), (int) (animStart.y + animDistance.y));
    if (constrainedViewPosition (view) == constrainedViewPosition (end))
        return false;

    // Zero means that the clock has not started; the first step sets it, so a late first tick
    // skips none of the glide.
    animStartTime = 0;
    animElapsed = 0;
    animDuration = animationDurationMs;
    startTimer (animationTimer, tickMs);
    return true;
}

void SxScroller::animationStep()
{
    stopTimer (animationTimer);

    // As an int the time turns negative past 2147483647. The subtraction below is unsigned, so
    // from 2147483640 to ten milliseconds later it still gives 10.
    const auto now = (int) sxclock::nowMs();
    if (animStartTime == 0)
        animStartTime = now;

    // The time since the first step is added at every step, so animation time runs ahead of the
    // clock (0, 30, 90, 180, 300 ms ...) and the glide is over after about six ticks.
    animElapsed += (int) ((juce::uint32) now - (juce::uint32) animStartTime);
    // Capped so that the last step evaluates the curve exactly at its end and the test below then
    // stops the timer.
    animElapsed = juce::jmin (animElapsed, animDuration);

    auto eased = [this] (float start, float distance)
    {
        if (distance == 0.0f)
            return (int) start;
        return (int) evaluateEasingCurve (sineOut, (float) animElapsed, start, distance, (float) animDuration);
    };

    setViewPosition (eased (animStart.x, animDistance.x), eased (animStart.y, animDistance.y));
    repaint();

    if (animElapsed < animDuration)
        startTimer (animationTimer, tickMs);
}
