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
    // own interrupt handler.
    if (CommandLine::isBatchRunCommandLine (argc, (const char**) argv))
    {
        tw::platform::installStopNotice (juce::String (tw::platform::productName) + CommandLine::stopNoticeText);
        tw::platform::holdStopSignals();
    }
    sxConfigurePixelAllocator();
    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
