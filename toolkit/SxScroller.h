#pragma once
#include <JuceHeader.h>
#include <optional>

class SxScroller;

// Told whenever the visible area of a scroller changes (by dragging, momentum, an animated
// scroll, the wheel or the scroll bars). Never deleted through this interface.
class SxScrollerCallback
{
public:
    virtual void scrollerMoved (SxScroller* sender, const juce::Rectangle<int>& visibleArea) {}

protected:
    ~SxScrollerCallback() = default;
};

// Thin scroll bars: a rounded thumb with a faint shade on its far half and a hairline outline,
// no track and no buttons. Unless the owner sets a thickness, bars are 0 pixels wide.
class SxScrollerLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) override {}
    int getMinimumScrollbarThumbSize (juce::ScrollBar& bar) override;
    int getDefaultScrollbarWidth() override { return 0; }
    int getScrollbarButtonSize (juce::ScrollBar& bar) override;
};

// The toolkit's touch-like viewport. Besides the scroll bars and the wheel it scrolls by dragging
// anywhere on its content (the owner makes it listen to the content's mouse events), keeps going
// with decaying speed after a quick drag, and can glide to a position with an eased animation.
// Motion runs on two timers of 30 ms (momentum and animated scroll); tests call timerCallback
// directly and move the toolkit clock by hand.
class SxScroller : public juce::Viewport, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        momentumTimer = 100,
        animationTimer = 1000
    };
    static constexpr int tickMs = 30;
    // Pointer travel from the press point before a drag starts to scroll.
    static constexpr int dragThreshold = 8;
    // Slowest release speed (pixels per millisecond) that still leaves momentum.
    static constexpr float momentumThreshold = 0.07f;
    static constexpr int animationDurationMs = 400;

    explicit SxScroller (const juce::String& name);
    // Deletes every child of the viewed component first, then the viewport (which deletes the
    // viewed component when it was given to it to delete).
    ~SxScroller() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback (int timerID) override;

    // Glides to the view position target over 400 ms of animation time (sine-out); an axis whose
    // keep flag is set is left where its last animation put it. False, and nothing started, when
    // the view would not move.
    bool scrollToAnimated (const juce::Point<int>& target, bool keepX, bool keepY);

    SxScrollerCallback* callback = nullptr; // not owned
    bool horizontalDrag = true;             // false: drag and momentum move the view along y
    bool dragStarted = false;               // the current press has moved the view
    bool dragEnabled = true;                // false: the mouse handlers do nothing
    float velocity = 0.0f;                  // pixels per millisecond of the last drag step
    float lastDelta = 0.0f;
    float lastInterval = 0.0f;
    juce::int64 lastEventTime = 0;
    int direction = 0;                                // sign of the last drag step's movement of the view
    std::optional<juce::Point<int>> lastDragPosition; // absent until the first press
    juce::Point<float> animStart, animDistance;
    int animStartTime = 0;
    int animElapsed = 0;
    int animDuration = 0;

private:
    // The view position the framework would keep for a wanted one (inside the content).
    juce::Point<int> constrainedViewPosition (juce::Point<int> wanted) const;
    void momentumStep();
    void animationStep();

    SxScrollerLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (SxScroller)
};
