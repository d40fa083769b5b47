#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxPanelComponent;

// Small containers and marks of the toolkit for panels and wizards.

// A container whose refresh reaches its direct children that can be refreshed (not grandchildren).
class SxUIComponent : public SxComponent
{
public:
    explicit SxUIComponent (const juce::String& name);
    void updateFromModel() override;
};

// Paints a component on behalf of it.
class SxPaintComponentCallback
{
public:
    virtual ~SxPaintComponentCallback() = default;
    virtual void paintComponent (juce::Component* component, juce::Graphics& g) = 0;
};

// A component painted by its owner.
class SxPaintComponent : public SxComponent
{
public:
    SxPaintComponent (const juce::String& name, SxPaintComponentCallback* painter);
    void paint (juce::Graphics& g) override;

    SxPaintComponentCallback* painter; // not owned; required
};

// A coloured one-pixel frame with a black one-pixel frame inside it.
class SxBorderComponent : public SxComponent
{
public:
    explicit SxBorderComponent (juce::Colour frameColour);
    void paint (juce::Graphics& g) override;

    juce::Colour frameColour;
};

// A vertical line one pixel wide at the left edge, in a packed colour (bytes alpha, red, green,
// blue from the lowest).
class ScColorVerticalBar : public SxComponent
{
public:
    ScColorVerticalBar();
    // Stores the colour; the owner repaints.
    virtual void setColor (int packed) { colour = (juce::uint32) packed; }
    void paint (juce::Graphics& g) override;

    juce::uint32 colour = 0xffffffffu;
};

// A red disc reading "13+" over a background of a packed colour.
class SxNotificationCircleComponent : public SxComponent
{
public:
    SxNotificationCircleComponent();
    virtual void setColor (int packed) { colour = (juce::uint32) packed; }
    void paint (juce::Graphics& g) override;

    juce::uint32 colour = 0xffffffffu;
};

class SxSlideInComponent;

// Told when a slide-in panel is closed by its button or dismissed; both before it slides out.
class SxSlideInComponentDelegate
{
public:
    virtual ~SxSlideInComponentDelegate() = default;
    virtual void slideInCloseRequested (SxSlideInComponent*) {}
    virtual void slideInDismissed (SxSlideInComponent*) {}
};

// A panel that slides in from the right over the effect controls, modal while shown, and slides out
// and deletes itself when closed. Timers run on the toolkit clock: 50 slides in, 51 pins the
// bounds to the effect-control panel, 200 deletes.
class SxSlideInComponent : public SxComponent, public juce::Button::Listener, public SxClockedTimers
{
public:
    SxSlideInComponent (const juce::String& name, SxSlideInComponentDelegate* delegate);
    ~SxSlideInComponent() override;

    virtual void showPanel (const juce::String& title, juce::Component* content, const juce::String& closeText);
    virtual void closePanel();
    void dismiss() override;

    void buttonClicked (juce::Button* b) override;
    void timerCallback (int timerId) override;

    SxSlideInComponentDelegate* delegate;
    EaseComponentAnimator animator;
    SxPanelComponent* panel = nullptr;
    SxComponent* insideComponent = nullptr;

protected:
    void slideOut (bool closeRequested);
};

// A slide-in that lets events through to the application's image view while it is modal.
class SxSlideInComponentDocumentActive : public SxSlideInComponent
{
public:
    using SxSlideInComponent::SxSlideInComponent;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
};

// Pictures by name for image components and image buttons, from a development folder that the
// application configures (none by default: the setters then find nothing and change nothing).
namespace sxdevimages
{
void setFolder (const juce::File& folder);
juce::File getFolder();
// The picture called name in the folder (registry, compiled-in, then the file); null when none.
juce::Image load (const juce::String& name);
} // namespace sxdevimages

class SxImageComponent;
class SxImageButton;
// Names the image component and shows the development picture of that name when there is one.
void sxSetImageName (SxImageComponent& component, const juce::String& name);
// The two names of an image button; once both are set and both pictures exist, normal shows the
// first and over and down the second.
struct SxNamedButtonImages
{
    juce::String normalName, overName;
};
void sxSetNormalImageName (SxImageButton& button, SxNamedButtonImages& names, const juce::String& name);
void sxSetOverImageName (SxImageButton& button, SxNamedButtonImages& names, const juce::String& name);
bool sxRefreshNamedImages (SxImageButton& button, const SxNamedButtonImages& names);
