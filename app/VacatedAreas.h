#pragma once
#include <JuceHeader.h>

namespace tw::app
{
// Asks every window of ours under the screen area to paint it again: at once, and once more a
// moment later. A pop-up window (a tip, a menu) that goes can leave its picture on the display: the
// framework paints the window below when the server reports the area exposed, and that paint can
// reach the display before the server has taken the pop-up away. The area then keeps the pop-up's
// pixels until something else is painted there, also for as long as a dialog the menu opened is up.
void repaintVacatedArea (juce::Rectangle<int> screenArea);

// Repaints the area of a pop-up window on the desktop (see above) when it is hidden or deleted.
// Owns itself: it goes with the window.
void repaintWhenGone (juce::Component& popupWindow);
} // namespace tw::app
