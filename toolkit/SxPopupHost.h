#pragma once
#include <JuceHeader.h>

// The application component as the toolkit sees it: what makes a pop-up modal (and disables the
// frame's controls meanwhile), what releases it, and the component that pop-ups and bubbles are
// added to. The main component implements it and registers itself at construction.
class SxPopupHost
{
public:
    virtual ~SxPopupHost() = default;

    virtual void showModalPopup (juce::Component* popup, int mode) = 0;
    virtual void hideModalPopup (juce::Component* popup) = 0;
    virtual juce::Component* getPopupParent() = 0;

    // The registered host, or null (tests, tools).
    static SxPopupHost* getInstance() noexcept;
    static void registerInstance (SxPopupHost* host) noexcept;
    // Clears the registration when host is the registered one.
    static void unregisterInstance (SxPopupHost* host) noexcept;
};
