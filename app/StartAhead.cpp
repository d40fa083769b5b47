#include "app/StartAhead.h"
#include "imagecore/resources/SxResourcePack.h"

#include <JuceHeader.h>
#include <system_error>

void StartAhead::start()
{
    if (thread.joinable())
        return;
    try
    {
        thread = std::thread (
            []
            {
                juce::Font::findAllTypefaceNames();
                SxResourcePack::getEntries();
            });
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the window reads both as it is made, as without this.
    }
}

void StartAhead::finish()
{
    if (thread.joinable())
        thread.join();
}
