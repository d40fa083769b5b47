// The framework's display layer is reached through its own X headers, which this file alone
// asks for; they have to come before the framework's header is read for the first time.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <JuceHeader.h>

#include "platform/WindowManagerEchoes.h"

#include <optional>

// The client library's hook for turning wire events into queued events. Declared here rather than
// through its internal header, which defines macros (min, max) that break the standard library.
struct _xEvent;
extern "C" Bool (*XESetWireToEvent (Display*, int, Bool (*) (Display*, XEvent*, _xEvent*))) (Display*, XEvent*,
                                                                                             _xEvent*);

namespace
{
using WireToEvent = Bool (*) (Display*, XEvent*, _xEvent*);

WireToEvent libraryConverter = nullptr;

// The place and size the framework holds for one of its top-level windows, in the display's
// pixels; nothing for any other window.
std::optional<juce::Rectangle<int>> knownBounds (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if (peer != nullptr && peer->getComponent().getParentComponent() == nullptr &&
            (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
            return juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
    }
    return std::nullopt;
}

// Called by the client library, with the display locked, for every configure notice it reads.
Bool convertConfigureNotify (Display* display, XEvent* event, _xEvent* wire)
{
    if (! libraryConverter (display, event, wire))
        return False;
    // The framework's windows are read on the message thread only; anything else is passed on.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return True;
    const XConfigureEvent& c = event->xconfigure;
    const tw::platform::ConfigureNotice notice { c.x, c.y, c.width, c.height, c.send_event != 0 };
    const auto known = knownBounds (c.window);
    // False keeps the event out of the queue.
    return known.has_value() && tw::platform::carriesNoNews (notice, known->getX(), known->getY(), known->getWidth(),
                                                             known->getHeight())
               ? False
               : True;
}
} // namespace

namespace tw::platform
{
bool carriesNoNews (const ConfigureNotice& notice, int knownX, int knownY, int knownWidth, int knownHeight)
{
    return notice.fromWindowManager && notice.x == knownX && notice.y == knownY && notice.width == knownWidth &&
           notice.height == knownHeight;
}

void ignoreWindowManagerNoticesWithoutNews()
{
    if (libraryConverter != nullptr)
        return;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    XLockDisplay (display);
    libraryConverter = XESetWireToEvent (display, ConfigureNotify, convertConfigureNotify);
    XUnlockDisplay (display);
}
} // namespace tw::platform
