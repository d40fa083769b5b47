#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

// The easing curves by index. Every curve takes the start value b, the change c (end - start),
// the elapsed time t and the duration d (milliseconds), all in single precision.
enum EasingCurve
{
    sineIn = 0,
    sineOut,
    sineInOut,
    quadIn,
    quadOut,
    quadInOut,
    circIn,
    circOut,
    circInOut,
    backIn,
    backOut,
    backInOut,
    elasticIn,
    elasticOut,
    elasticInOut,
    bounceIn,
    bounceOut,
    bounceInOut,
    easingCurveCount
};

namespace Easing
{
float sineIn (float t, float b, float c, float d);
float sineOut (float t, float b, float c, float d);
float sineInOut (float t, float b, float c, float d);
float quadIn (float t, float b, float c, float d);
float quadOut (float t, float b, float c, float d);
float quadInOut (float t, float b, float c, float d);
float circIn (float t, float b, float c, float d);
float circOut (float t, float b, float c, float d);
float circInOut (float t, float b, float c, float d);
float backIn (float t, float b, float c, float d);
float backOut (float t, float b, float c, float d);
float backInOut (float t, float b, float c, float d);
float elasticIn (float t, float b, float c, float d);
float elasticOut (float t, float b, float c, float d);
float elasticInOut (float t, float b, float c, float d);
float bounceIn (float t, float b, float c, float d);
float bounceOut (float t, float b, float c, float d);
float bounceInOut (float t, float b, float c, float d);
} // namespace Easing

// The curve of that index at time t; 0 for an index outside 0..17.
float evaluateEasingCurve (int curve, float t, float b, float c, float d);

// One animated component: its start state, its destination and its curve.
class EaseComponentAnimatorAnimationTask
{
public:
    explicit EaseComponentAnimatorAnimationTask (juce::Component* c);
    virtual ~EaseComponentAnimatorAnimationTask();

    virtual void reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int ms, bool useProxy,
                        double startSpeed, double endSpeed, int easingCurve);
    // Advances by the elapsed milliseconds; false once the task has finished.
    virtual bool useTimeslice (int elapsedMs);
    virtual void moveToFinalDestination();

    // A snapshot of the animated component that stands in for it while it fades.
    class ProxyComponent : public juce::Component
    {
    public:
        explicit ProxyComponent (juce::Component& c);
        void paint (juce::Graphics& g) override;

    private:
        juce::Image image;
    };

    juce::Component::SafePointer<juce::Component> component;
    juce::Component::SafePointer<juce::Component> proxy;
    juce::Rectangle<int> destination;
    double destAlpha = 1.0;
    int msElapsed = 0, msTotal = 1;
    double left = 0, top = 0, right = 0, bottom = 0, alpha = 1.0;
    bool isMoving = false, isChangingAlpha = false;
    int easingCurve = 0;

protected:
    float ease (double start, double change) const;

    // One step of the animation, shared by the task kinds that differ only in where the moving
    // target goes: advances the clock, places the target at easedBounds() (asked only while it
    // moves) and eases the alpha; false, after the final placement, once the animation is over.
    bool advance (int elapsedMs, const std::function<juce::Rectangle<int>()>& easedBounds);
};

class EaseComponentAnimator : public juce::ChangeBroadcaster, public juce::Timer
{
public:
    // The source of the millisecond counter; tests inject their own so that no test waits.
    using Clock = std::function<juce::uint32()>;

    EaseComponentAnimator();
    ~EaseComponentAnimator() override;

    virtual void animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                   float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed,
                                   int easingCurve);

    void fadeOut (juce::Component* component, int ms);
    void fadeIn (juce::Component* component, int ms);
    void cancelAnimation (juce::Component* component, bool moveToFinalPosition);
    void cancelAllAnimations (bool moveToFinalPositions);

    juce::Rectangle<int> getComponentDestination (juce::Component* component);
    bool isAnimating (juce::Component* component) const noexcept;
    bool hasAnimations() const noexcept { return ! tasks.empty(); }
    EaseComponentAnimatorAnimationTask* findTaskFor (juce::Component* component) const noexcept;

    void timerCallback() override;

    void setClock (Clock newClock);

protected:
    // Shared by animateComponent and the linked variant: linked tasks are made by makeTask.
    void startTask (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha,
                    int durationMs, bool useProxy, double startSpeed, double endSpeed, int easingCurve,
                    std::function<EaseComponentAnimatorAnimationTask*()> makeTask);
    juce::uint32 now() const;

    std::vector<std::unique_ptr<EaseComponentAnimatorAnimationTask>> tasks;
    juce::uint32 lastTime = 0;
    Clock clock;
};

// Keeps the bottom edge of the animated component glued to the top edge of a second component.
class EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask : public EaseComponentAnimatorAnimationTask
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* c, juce::Component* linked);
    bool useTimeslice (int elapsedMs) override;
    void moveToFinalDestination() override;

    // Not owned; held weakly so that a deleted neighbour cannot be read.
    juce::Component::SafePointer<juce::Component> linkedComponent;
};

class EaseComponentAnimatorLinkedBottomToTopComponent : public EaseComponentAnimator
{
public:
    virtual void animateLinkedComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                         float finalAlpha, int durationMs, bool useProxy, double startSpeed,
                                         double endSpeed, int easingCurve, juce::Component* linked);

    juce::Component* linkedComponent = nullptr;
};
