#pragma once
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>
#include <memory>

// Keeps a bounds expression ("left, top, right, bottom" in the relative-rectangle syntax) on any
// component and applies it; the text can be read back and rewritten later. An empty text clears it.
void sxSetBoundsExpression (juce::Component& component, const juce::String& expression);
juce::String sxGetBoundsExpression (const juce::Component& component);

// Fades a component in with the framework animator; with keepAlpha the fade starts from the
// component's current alpha instead of from 0.
void sxFadeIn (juce::ComponentAnimator& animator, juce::Component* component, int ms, bool keepAlpha);

// A component whose enabling is its own: a control that only stores its flag (and so stays
// clickable), or one that lays a blocker over itself. SxComponent is one; a control built on
// another framework class derives from this too and declares its own setEnabled.
class SxEnablement
{
public:
    virtual ~SxEnablement() = default;
    virtual void setEnabled (bool shouldBeEnabled) = 0;
};

// Enables or disables any component. Every caller goes through here: for a component with its
// own enabling (SxEnablement) it calls that; any other component gets the framework's.
void sxSetEnabled (juce::Component& component, bool shouldBeEnabled);

// Base of every toolkit control and container: a named component that can be refreshed from the
// model values it is bound to, that closes itself when dismissed, and that owns its children.
class SxComponent : public juce::Component, public SxUpdateComponent, public SxModelInputCallback, public SxEnablement
{
public:
    explicit SxComponent (const juce::String& name = {});
    // Deletes every child, including ones that other code added.
    ~SxComponent() override;

    // Closing on request. The base only tells the delegate; it does not hide or delete anything.
    virtual void dismiss();

    void updateFromModel() override {}

    // The framework's enabling, overridable; call it through sxSetEnabled.
    void setEnabled (bool shouldBeEnabled) override { juce::Component::setEnabled (shouldBeEnabled); }

    using juce::Component::setBounds;
    void setBounds (const juce::String& expression) { sxSetBoundsExpression (*this, expression); }
    juce::String getBoundsExpression() const { return sxGetBoundsExpression (*this); }

    // While this component is modal, a press outside it is an input attempt (stock behaviour:
    // bring the modal components to the front and beep); the release that follows dismisses it.
    // An attempt with no mouse button down is a drop of files or text on a blocked component that
    // accepts them: that dismisses at once, so that the drop reaches its target when the dismissal
    // ended the modal state.
    void inputAttemptWhenModal() override;

    // Dismisses this component when it is modal and a press that it blocked has been released;
    // returns whether it did. The release watcher calls it; it does nothing while the button is down.
    bool dismissIfBlockedPressEnded();

    SxDismissDelegate* dismissDelegate = nullptr;

protected:
    // The toolkit's part of inputAttemptWhenModal: a blocked press is remembered so that its release
    // dismisses this component; a blocked drop dismisses it at once. inputAttemptWhenModal calls it
    // after the stock behaviour; a pop-up that wants no beep and no bringing to front overrides
    // inputAttemptWhenModal and calls only this.
    void dismissAfterBlockedInput();

private:
    class ReleaseWatcher;
    std::unique_ptr<ReleaseWatcher> releaseWatcher;
    bool blockedPressPending = false;

    JUCE_DECLARE_NON_COPYABLE (SxComponent)
};
