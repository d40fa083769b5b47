#include "app/CommandLine.h"
#include "app/Tarnishworks.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/CrashHandler.h"
#include "platform/ProductInfo.h"

// The process entry: hands the framework the application factory and runs its main loop.
int main (int argc, char* argv[])
{
    // Before anything else: an unattended run stopped in its first milliseconds still says so.
    // The signals are held until the application has put the notice back over the framework's
    // own interrupt handler. Held before the notice is set up, so that one coming between the
    // handlers of the three signals waits for the notice instead of ending the run unsaid.
    if (CommandLine::isBatchRunCommandLine (argc, (const char**) argv))
    {
        tw::platform::holdStopSignals();
        tw::platform::installStopNotice (juce::String (tw::platform::productName) + CommandLine::stopNoticeText);
    }
    sxConfigurePixelAllocator();
    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
