/*
 * Moves a newly built alert into a window already on screen and calls one process-wide handler
 * after an alert is gone. The look-and-feel override passes to createAlertInsideWindow, which has
 * the stock V2 code build the alert, then placeAlertInsideWindow attaches a watcher and picks a
 * host. The fallback window and the handler are function-local statics, written by the two setters
 * and read when an alert is placed or has gone.
 */
#include "app/AlertPlacement.h"

namespace tw::app
{
namespace
{
// A SafePointer turns null by itself when its component is deleted, so chooseHost gets no dangling
// window even if nobody clears this one.
juce::Component::SafePointer<juce::Component>& fallbackWindow()
{
    static juce::Component::SafePointer<juce::Component> window;
    return window;
}

std::function<void()>& alertClosedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Tells the handler once the alert it watches is gone (after its modal state has ended).
class AlertWatcher : private juce::ComponentListener
{
public:
    // The watcher owns itself: it lives until componentBeingDeleted frees it, so it must be made
    // with new and held by no smart pointer.
    explicit AlertWatcher (juce::Component& alert) { alert.addComponentListener (this); }

private:
    void componentBeingDeleted (juce::Component& alert) override
    {
        alert.removeComponentListener (this);
        // The alert is still being destroyed here, so the call is queued. The lambda captures
        // nothing and reads the handler when it runs, so one cleared in the meantime is not
        // called.
        juce::MessageManager::callAsync (
            []
            {
                if (auto& handler = alertClosedHandler())
                    handler();
            });
        delete this;
    }
};

bool usableHost (juce::Component* c)
{
    return c != nullptr && c->isShowing() && c->isOnDesktop() && dynamic_cast<juce::AlertWindow*> (c) == nullptr;
}

juce::Component* chooseHost (juce::Component* associated)
{
    if (associated != nullptr)
        if (auto* top = associated->getTopLevelComponent(); usableHost (top))
            return top;
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        if (auto* top = active->getTopLevelComponent(); usableHost (top))
            return top;
    if (auto* main = fallbackWindow().getComponent(); usableHost (main))
        return main;
    return nullptr;
}
} // namespace

bool placeAlertInsideWindow (juce::AlertWindow& alert, juce::Component* associatedComponent)
{
    // Attached before the early returns, so that an alert left on the desktop is reported as well.
    new AlertWatcher (alert);
    auto* host = chooseHost (associatedComponent);
    if (host == nullptr)
        return false;
    // The margin is 12 on each side: a 400 by 300 host leaves 376 by 276, so an alert 380 wide
    // stays on the desktop.
    const auto room = host->getLocalBounds().reduced (12);
    if (alert.getWidth() > room.getWidth() || alert.getHeight() > room.getHeight())
        return false;
    // Drawn as it was as a window of its own (the framework's default look), not in the look of
    // the window it now lies in.
    alert.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    host->addChildComponent (alert); // leaves the desktop
    alert.centreAroundComponent (host, alert.getWidth(), alert.getHeight());
    return true;
}

juce::AlertWindow* createAlertInsideWindow (juce::LookAndFeel_V2& lookAndFeel, const juce::String& title,
                                            const juce::String& message, const juce::String& button1,
                                            const juce::String& button2, const juce::String& button3,
                                            juce::MessageBoxIconType iconType, int numButtons,
                                            juce::Component* associatedComponent)
{
    // The qualified name switches off virtual dispatch. A plain call on an
    // AlertsInsideWindowLookAndFeel would reach its override, which calls this function again
    // without end.
    auto* alert = lookAndFeel.LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                                 numButtons, associatedComponent);
    if (alert == nullptr)
        return nullptr;
    if (numButtons == 3)
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == button1)
            {
                button->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            }
    placeAlertInsideWindow (*alert, associatedComponent);
    return alert;
}

void setFallbackAlertWindow (juce::Component* window)
{
    fallbackWindow() = window;
}

void setAlertClosedHandler (std::function<void()> handler)
{
    alertClosedHandler() = std::move (handler);
}

juce::AlertWindow*
AlertsInsideWindowLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                  const juce::String& button1, const juce::String& button2,
                                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                                  int numButtons, juce::Component* associatedComponent)
{
    return createAlertInsideWindow (*this, title, message, button1, button2, button3, iconType, numButtons,
                                    associatedComponent);
}
} // namespace tw::app
