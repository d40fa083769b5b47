#include "app/Tarnishworks.h"
#include "imagecore/pixels/SxImage.h"

// The process entry: hands the framework the application factory and runs its main loop.
int main (int argc, char* argv[])
{
    sxConfigurePixelAllocator();
    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
