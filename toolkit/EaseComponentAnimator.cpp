/*
 * Moves, resizes and fades JUCE components over time along selectable easing curves. The animator
 * holds one task per component; startTask creates or resets it and makes sure a 10 ms timer runs,
 * and each tick hands the elapsed milliseconds to the tasks. A task turns that time into eased
 * edges and alpha through a table of curves and applies them to the component, or to a snapshot
 * proxy in its place. A task that reports its end has already placed its component, so the tick
 * just removes it, and the timer stops once no task is left.
 */
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxClock.h"
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;

// 2^x in double precision, multiplied by c and brought back to float.
float pow2Times (float x, float c)
{
    return (float) (std::pow (2.0, (double) x) * (double) c);
}
} // namespace

namespace Easing
{
float sineIn (float t, float b, float c, float d)
{
    return c - c * std::cos (t / d * halfPi) + b;
}
float sineOut (float t, float b, float c, float d)
{
    return c * std::sin (t / d * halfPi) + b;
}
float sineInOut (float t, float b, float c, float d)
{
    // The cosine falls from 1 to -1, so the factor on c runs from 0 to 1 and is one half at t = d
    // / 2.
    return b - (std::cos (pi * t / d) - 1.0f) * (c / 2.0f);
}

float quadIn (float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u + b;
}

float quadOut (float t, float b, float c, float d)
{
    const float u = t / d;
    // Same as c * u * (2 - u): halfway through, u = 0.5 already gives b + 0.75c.
    return b - c * u * (u - 2.0f);
}

float quadInOut (float t, float b, float c, float d)
{
    // u runs from 0 to 2. Both branches give b + c/2 at u = 1, so the halves join without a jump.
    const float u = t / (d / 2.0f);
    if (u < 1.0f)
        return (c / 2.0f) * u * u + b;
    return b - (c / 2.0f) * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float circIn (float t, float b, float c, float d)
{
    const float u = t / d;
    // Needs t within 0..d, as a larger u makes the root NaN. At u = 0.6 the root is 0.8, giving b
    // + 0.2c.
    return b - (std::sqrt (1.0f - u * u) - 1.0f) * c;
}

float circOut (float t, float b, float c, float d)
{
    const float u = t / d - 1.0f;
    return c * std::sqrt (1.0f - u * u) + b;
}

float circInOut (float t, float b, float c, float d)
{
    const float u = t / (d / 2.0f);
    if (u < 1.0f)
        return b - (std::sqrt (1.0f - u * u) - 1.0f) * (c / 2.0f);
    // Shifts the second half to -1..0. At t = 0.7d, u is 1.4 and v is -0.6, which gives b + 0.9c.
    const float v = u - 2.0f;
    return (std::sqrt (1.0f - v * v) + 1.0f) * (c / 2.0f) + b;
}

float backIn (float t, float b, float c, float d)
{
    const float u = t / d;
    // The bracket is negative until u is about 0.63, so the value first moves away from the
    // target: u = 0.5 gives about b - 0.088c.
    return c * u * u * (2.70158f * u - 1.70158f) + b;
}

float backOut (float t, float b, float c, float d)
{
    const float u = t / d - 1.0f;
    // Mirror of backIn: halfway through, u = -0.5 gives about b + 1.088c, past the target before
    // it settles back.
    return (u * u * (2.70158f * u + 1.70158f) + 1.0f) * c + b;
}

float backInOut (float t, float b, float c, float d)
{
    const float u = t / (d / 2.0f);
    const float h = c / 2.0f;
    if (u < 1.0f)
        return (3.5949094f * u - 2.5949094f) * u * u * h + b;
    const float v = u - 2.0f;
    return h * ((3.5949094f * v + 2.5949094f) * v * v + 2.0f) + b;
}

float elasticIn (float t, float b, float c, float d)
{
    // At t = 0 the formula would give about b - 0.0005c, so this exit makes the start exact.
    if (t == 0.0f)
        return b;
    if (t / d == 1.0f)
        return b + c;
    const float u = t / d - 1.0f;
    const float p = 0.3f * d;
    const float s = p / 4.0f;
    return b - std::sin ((u * d - s) * twoPi / p) * pow2Times (10.0f * u, c);
}

float elasticOut (float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    // The decay is still 2^-10 at t = d and would leave the value about 0.0005c too far, so the
    // end is returned exactly.
    if (t / d == 1.0f)
        return b + c;
    const float u = t / d;
    const float p = 0.3f * d;
    const float s = p / 4.0f;
    // A sine of period 0.3d under a halving envelope. At t = 0.15d the sine is 1 and the envelope
    // 2^-1.5, so the value peaks near b + 1.354c.
    return std::sin ((u * d - s) * twoPi / p) * pow2Times (-10.0f * u, c) + c + b;
}

float elasticInOut (float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    const float u = t / (d / 2.0f);
    if (u == 2.0f)
        return b + c;
    // v runs from -1 to 1; the envelope grows up to v = 0 and decays after it. Both branches give
    // b + c/2 there, because the sine is -1.
    const float v = u - 1.0f;
    const float p = 0.45f * d;
    const float s = p / 4.0f;
    const float a = (v * d - s) * twoPi / p;
    if (u < 1.0f)
        return b - std::sin (a) * pow2Times (10.0f * v, c) * 0.5f;
    return std::sin (a) * pow2Times (-10.0f * v, c) * 0.5f + c + b;
}

float bounceOut (float t, float b, float c, float d)
{
    // Four parabolas with the same factor 7.5625, which is 2.75 squared. Each later one is shifted
    // and raised so that it meets its neighbour at b + c: at u = 1/2.75 the first gives 1, and the
    // second dips to 0.75 at u = 0.5454 before it returns to 1.
    float u = t / d;
    if (u < 0.36363637f)
        return 7.5625f * u * u * c + b;
    if (u < 0.72727275f)
    {
        u -= 0.54545456f;
        return (7.5625f * u * u + 0.75f) * c + b;
    }
    if ((double) u < 0.9090909090909091)
    {
        u -= 0.8181818f;
        return (7.5625f * u * u + 0.9375f) * c + b;
    }
    u -= 0.95454544f;
    return (7.5625f * u * u + 0.984375f) * c + b;
}

float bounceIn (float t, float b, float c, float d)
{
    // Plays bounceOut backwards. It gets a start value of 0 so that b is added just once; at t = 0
    // this is c - c + b.
    return c - bounceOut (d - t, 0.0f, c, d) + b;
}

float bounceInOut (float t, float b, float c, float d)
{
    // Each half runs a full bounce at double speed over half the change. At t = d/4, bounceOut
    // gives 0.765625c, so the result is about b + 0.117c.
    if (t < d / 2.0f)
        return (c - bounceOut (d - 2.0f * t, 0.0f, c, d)) * 0.5f + b;
    return bounceOut (2.0f * t - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}
} // namespace Easing

float evaluateEasingCurve (int curve, float t, float b, float c, float d)
{
    using Fn = float (*) (float, float, float, float);
    // The order must match the EasingCurve enum, as the index picks the function. The assertion
    // below checks the count, not the order.
    static constexpr Fn curves[] = {
        Easing::sineIn,    Easing::sineOut,   Easing::sineInOut,   Easing::quadIn,     Easing::quadOut,
        Easing::quadInOut, Easing::circIn,    Easing::circOut,     Easing::circInOut,  Easing::backIn,
        Easing::backOut,   Easing::backInOut, Easing::elasticIn,   Easing::elasticOut, Easing::elasticInOut,
        Easing::bounceIn,  Easing::bounceOut, Easing::bounceInOut,
    };
    static_assert (sizeof (curves) / sizeof (curves[0]) == easingCurveCount);
    if (curve < 0 || curve >= easingCurveCount)
        return 0.0f;
    return curves[curve](t, b, c, d);
}

//==============================================================================
EaseComponentAnimatorAnimationTask::EaseComponentAnimatorAnimationTask (juce::Component* c)
    : component (c)
{
}

EaseComponentAnimatorAnimationTask::~EaseComponentAnimatorAnimationTask()
{
    // The task owns its proxy although it holds it weakly: a parent component does not delete its
    // children, so the proxy would otherwise stay on screen.
    proxy.deleteAndZero();
}

// Records the start state from the component itself, so resetting a running task that has no proxy
// continues from the current position.
void EaseComponentAnimatorAnimationTask::reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int ms,
                                                bool useProxy, double, double, int curve)
{
    msElapsed = 0;
    // At least 1 ms, since the progress and the curves divide by it.
    msTotal = juce::jmax (1, ms);
    destination = finalBounds;
    destAlpha = finalAlpha;

    isMoving = finalBounds != component->getBounds();
    isChangingAlpha = finalAlpha != component->getAlpha();

    left = component->getX();
    top = component->getY();
    right = component->getRight();
    bottom = component->getBottom();
    alpha = component->getAlpha();
    easingCurve = curve;

    // A proxy from an earlier run must go before its pointer is overwritten.
    proxy.deleteAndZero();
    if (useProxy)
        proxy = new ProxyComponent (*component);

    // Hides the component behind its proxy; without a proxy this also shows a component that was
    // hidden.
    component->setVisible (! useProxy);
}

float EaseComponentAnimatorAnimationTask::ease (double start, double change) const
{
    return evaluateEasingCurve (easingCurve, (float) msElapsed, (float) start, (float) change, (float) msTotal);
}

bool EaseComponentAnimatorAnimationTask::useTimeslice (int elapsedMs)
{
    return advance (elapsedMs,
                    [this]
                    {
                        // Each edge is eased on its own. Left and top are truncated while right
                        // and bottom are rounded up, so for positive coordinates no eased pixel is
                        // cut off: 10.6 to 110.2 becomes 10 to 111.
                        const int x = (int) ease (left, destination.getX() - left);
                        const int y = (int) ease (top, destination.getY() - top);
                        const int r = (int) std::ceil (ease (right, destination.getRight() - right));
                        const int btm = (int) std::ceil (ease (bottom, destination.getBottom() - bottom));
                        return juce::Rectangle<int> (x, y, r - x, btm - y);
                    });
}

bool EaseComponentAnimatorAnimationTask::advance (int elapsedMs,
                                                  const std::function<juce::Rectangle<int>()>& easedBounds)
{
    // Falls back to the component when there is no proxy. With both gone, the task ends at this
    // slice.
    auto* target = proxy != nullptr ? proxy.getComponent() : component.getComponent();
    if (target != nullptr)
    {
        msElapsed += elapsedMs;
        const double progress = msElapsed / (double) msTotal;
        if (progress >= 0.0 && progress < 1.0)
        {
            bool busy = false;
            if (isMoving)
            {
                const juce::Rectangle<int> bounds = easedBounds();
                // Once the rounded bounds equal the destination, the move counts as done, and a
                // task with no alpha change ends before its full time.
                if (bounds != destination)
                {
                    target->setBounds (bounds);
                    busy = true;
                }
            }
            if (isChangingAlpha)
            {
                // setBounds can run callbacks that delete the target, so it is looked up again
                // here.
                if (auto* t = proxy != nullptr ? proxy.getComponent() : component.getComponent())
                    t->setAlpha (ease (alpha, destAlpha - alpha));
                // A changing alpha keeps the task alive until its time is up, even when the bounds
                // have arrived.
                return true;
            }
            if (busy)
                return true;
        }
    }
    // Virtual, so each kind of task applies its own final placement.
    moveToFinalDestination();
    return false;
}

void EaseComponentAnimatorAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.getComponent())
    {
        c->setAlpha ((float) destAlpha);
        c->setBounds (destination);
        // The component was hidden while the proxy ran, so it is shown again here, unless it faded
        // to 0. It is checked anew because setBounds may have deleted it.
        if (proxy != nullptr && component != nullptr)
            component->setVisible (destAlpha > 0);
    }
}

EaseComponentAnimatorAnimationTask::ProxyComponent::ProxyComponent (juce::Component& c)
{
    setWantsKeyboardFocus (false);
    setBounds (c.getBounds());
    setTransform (c.getTransform());
    setAlpha (c.getAlpha());
    setInterceptsMouseClicks (false, false);

    // The proxy joins the same parent, or becomes a desktop window with the same style flags that
    // ignores key presses.
    if (auto* parent = c.getParentComponent())
        parent->addAndMakeVisible (this);
    else if (c.isOnDesktop() && c.getPeer() != nullptr)
        addToDesktop (c.getPeer()->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);

    image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    setVisible (true);
    // Directly behind the original, so it takes over that place in the stacking order once the
    // original is hidden.
    toBehind (&c);
}

void EaseComponentAnimatorAnimationTask::ProxyComponent::paint (juce::Graphics& g)
{
    // Drawn opaque because the fade comes from the proxy's own alpha. The snapshot is stretched to
    // the current size: 100 pixels wide in a proxy of 150 is scaled by 1.5. The lower limit of 1
    // avoids dividing by zero for an empty image.
    g.setOpacity (1.0f);
    g.drawImageTransformed (
        image,
        juce::AffineTransform::scale ((float) getWidth() / (float) juce::jmax (1, image.getWidth()),
                                      (float) getHeight() / (float) juce::jmax (1, image.getHeight())),
        false);
}

//==============================================================================
EaseComponentAnimator::EaseComponentAnimator()
    : clock ([] { return sxclock::nowMs(); })
{
}

EaseComponentAnimator::~EaseComponentAnimator()
{
    // Deletes the remaining proxies without moving their components to the destination.
    tasks.clear();
}

void EaseComponentAnimator::setClock (Clock newClock)
{
    // An empty function restores the default clock. lastTime is kept, so a change while the timer
    // runs makes the next slice the difference between two clocks.
    clock = newClock ? std::move (newClock) : Clock ([] { return sxclock::nowMs(); });
}

juce::uint32 EaseComponentAnimator::now() const
{
    return clock();
}

void EaseComponentAnimator::startTask (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                       float finalAlpha, int durationMs, bool useProxy, double startSpeed,
                                       double endSpeed, int easingCurve,
                                       std::function<EaseComponentAnimatorAnimationTask*()> makeTask)
{
    // A component that already has a task gets it reset in place: makeTask is not called, the task
    // keeps its kind, and no change message goes out.
    auto* task = findTaskFor (component);
    if (task == nullptr)
    {
        task = makeTask();
        tasks.emplace_back (task);
        // Change messages are delivered asynchronously, so listeners see the task after the reset
        // below.
        sendChangeMessage();
    }
    task->reset (finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, easingCurve);

    // A running timer keeps its lastTime, which the other tasks depend on. A task added 6 ms after
    // a tick therefore counts those 6 ms in its first slice.
    if (! isTimerRunning())
    {
        lastTime = now();
        startTimer (10);
    }
}

void EaseComponentAnimator::animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                              float finalAlpha, int durationMs, bool useProxy, double startSpeed,
                                              double endSpeed, int easingCurve)
{
    if (component == nullptr)
        return;
    // An animated component leaves its bounds expression behind: it no longer follows its parent.
    component->setPositioner (nullptr);
    startTask (component, finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, easingCurve,
               [component] { return new EaseComponentAnimatorAnimationTask (component); });
}

void EaseComponentAnimator::fadeOut (juce::Component* component, int ms)
{
    if (component == nullptr)
        return;
    // The fade runs on a proxy, so the component can be hidden at once below. Asking for its
    // current destination lets a move in progress keep its target.
    if (component->isShowing() && ms > 0)
        animateComponent (component, getComponentDestination (component), 0.0f, ms, true, 1.0, 1.0,
                          EasingCurve::sineOut);
    component->setVisible (false);
}

void EaseComponentAnimator::fadeIn (juce::Component* component, int ms)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;
    // Made transparent before it is shown, so it does not flash at its old alpha. If a fade-out is
    // still running, its task is reset and its proxy dropped.
    component->setAlpha (0.0f);
    component->setVisible (true);
    animateComponent (component, getComponentDestination (component), 1.0f, ms, false, 1.0, 1.0, EasingCurve::sineIn);
}

void EaseComponentAnimator::cancelAnimation (juce::Component* component, bool moveToFinalPosition)
{
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
    {
        if ((*it)->component.getComponent() == component)
        {
            if (moveToFinalPosition)
                (*it)->moveToFinalDestination();
            // Erasing deletes the task and its proxy and invalidates the iterator, hence the
            // return; a component has no second task to look for.
            tasks.erase (it);
            sendChangeMessage();
            return;
        }
    }
}

void EaseComponentAnimator::cancelAllAnimations (bool moveToFinalPositions)
{
    if (tasks.empty())
        return;
    if (moveToFinalPositions)
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
            (*it)->moveToFinalDestination();
    tasks.clear();
    // One message covers the whole batch, and none is sent when the list was already empty.
    sendChangeMessage();
}

juce::Rectangle<int> EaseComponentAnimator::getComponentDestination (juce::Component* component)
{
    if (auto* task = findTaskFor (component))
        return task->destination;
    return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
}

bool EaseComponentAnimator::isAnimating (juce::Component* component) const noexcept
{
    return findTaskFor (component) != nullptr;
}

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::findTaskFor (juce::Component* component) const noexcept
{
    // A task whose component has been deleted holds null, so a null argument matches it.
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        if ((*it)->component.getComponent() == component)
            return it->get();
    return nullptr;
}

void EaseComponentAnimator::timerCallback()
{
    const auto time = now();
    if (lastTime == 0 || lastTime == time)
        lastTime = time;
    // Unsigned subtraction survives the counter's wraparound: from 4294967290 to 4 is 10 ms.
    const int elapsed = (int) (time - lastTime);

    // Walk from the last task to the first; a task may be removed while we go.
    for (int i = (int) tasks.size() - 1; i >= 0; --i)
    {
        // Callbacks run by a slice may have shortened the list below this index.
        if (i >= (int) tasks.size())
            continue;
        auto* task = tasks[(size_t) i].get();
        if (! task->useTimeslice (elapsed))
        {
            // The slice may have run code that changed the list; find the task again.
            for (auto it = tasks.begin(); it != tasks.end(); ++it)
            {
                if (it->get() == task)
                {
                    tasks.erase (it);
                    sendChangeMessage();
                    break;
                }
            }
        }
    }

    // Uses the reading from the start of the tick, so time spent in the slices counts towards the
    // next one.
    lastTime = time;
    if (tasks.empty())
        stopTimer();
}

//==============================================================================
EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* c, juce::Component* linked)
    : EaseComponentAnimatorAnimationTask (c)
    , linkedComponent (linked)
{
}

// Left, top and right are eased, but the bottom is the linked component's top, read anew at each
// slice so that it follows a moving neighbour. Both positions are relative to their parents, so
// the two components should share one. With y = 20 and a linked top of 120 the height is 100.
bool EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::useTimeslice (int elapsedMs)
{
    return advance (elapsedMs,
                    [this]
                    {
                        const int x = (int) ease (left, destination.getX() - left);
                        const int y = (int) ease (top, destination.getY() - top);
                        const int r = (int) ease (right, destination.getRight() - right);
                        const int linkedTop =
                            linkedComponent != nullptr ? linkedComponent->getY() : destination.getBottom();
                        return juce::Rectangle<int> (x, y, r - x, linkedTop - y);
                    });
}

void EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.getComponent())
    {
        c->setAlpha ((float) destAlpha);
        // The destination's height is used only when the neighbour is gone. Otherwise the height
        // ends at the neighbour's top: a destination at y = 20 with height 80 becomes 100 high if
        // that top is at 120.
        const int linkedTop = linkedComponent != nullptr ? linkedComponent->getY() : destination.getBottom();
        c->setBounds (destination.getX(), destination.getY(), destination.getWidth(), linkedTop - destination.getY());
        if (proxy != nullptr && component != nullptr)
            component->setVisible (destAlpha > 0);
    }
}

void EaseComponentAnimatorLinkedBottomToTopComponent::animateLinkedComponent (
    juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs,
    bool useProxy, double startSpeed, double endSpeed, int easingCurve, juce::Component* linked)
{
    linkedComponent = linked;
    if (component == nullptr)
        return;
    startTask (component, finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, easingCurve,
               [component, linked]
               { return new EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (component, linked); });
}
