#include "toolkit/SxComponent.h"

namespace
{
const juce::Identifier boundsExpressionKey ("sxBoundsExpression");
}

void sxSetBoundsExpression (juce::Component& component, const juce::String& expression)
{
    if (expression.isEmpty())
    {
        component.getProperties().remove (boundsExpressionKey);
        component.setPositioner (nullptr);
        return;
    }
    component.getProperties().set (boundsExpressionKey, expression);
    juce::RelativeRectangle (expression).applyToComponent (component);
}

juce::String sxGetBoundsExpression (const juce::Component& component)
{
    return component.getProperties()[boundsExpressionKey].toString();
}

void sxSetEnabled (juce::Component& component, bool shouldBeEnabled)
{
    if (auto* own = dynamic_cast<SxEnablement*> (&component))
        own->setEnabled (shouldBeEnabled);
    else
        component.setEnabled (shouldBeEnabled);
}

void sxFadeIn (juce::ComponentAnimator& animator, juce::Component* component, int ms, bool keepAlpha)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;
    if (! keepAlpha)
        component->setAlpha (0.0f);
    component->setVisible (true);
    animator.animateComponent (component, component->getBounds(), 1.0f, ms, false, 1.0, 1.0);
}

// Watches for the end of a press that a modal component blocked. The framework swallows that
// release, so it is noticed by polling the button state, and then the modal component is dismissed.
class SxComponent::ReleaseWatcher : private juce::Timer
{
public:
    explicit ReleaseWatcher (SxComponent& c)
        : owner (c)
    {
    }
    void arm() { startTimer (15); }
    void disarm() { stopTimer(); }

private:
    void timerCallback() override
    {
        if (juce::Desktop::getInstance().getMainMouseSource().isDragging())
            return;
        stopTimer();
        owner.dismissIfBlockedPressEnded(); // may delete the owner (and this watcher): nothing after this
    }

    SxComponent& owner;
};

SxComponent::SxComponent (const juce::String& name)
    : juce::Component (name)
{
}

SxComponent::~SxComponent()
{
    releaseWatcher.reset();
    deleteAllChildren();
}

void SxComponent::dismiss()
{
    if (dismissDelegate != nullptr)
        dismissDelegate->componentDismissed (this);
}

bool SxComponent::dismissIfBlockedPressEnded()
{
    if (! blockedPressPending || juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return false;
    blockedPressPending = false;
    if (releaseWatcher != nullptr)
        releaseWatcher->disarm();
    if (! isCurrentlyModal (false))
        return false;
    dismiss();
    return true;
}

void SxComponent::inputAttemptWhenModal()
{
    juce::Component::inputAttemptWhenModal();
    dismissAfterBlockedInput();
}

void SxComponent::dismissAfterBlockedInput()
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
    {
        // Not a press: a drop on a blocked target (the framework asks before delivering it).
        blockedPressPending = false;
        if (releaseWatcher != nullptr)
            releaseWatcher->disarm();
        dismiss(); // may delete this component: nothing after this
        return;
    }
    blockedPressPending = true;
    if (releaseWatcher == nullptr)
        releaseWatcher = std::make_unique<ReleaseWatcher> (*this);
    releaseWatcher->arm();
}
