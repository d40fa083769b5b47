#include "support/TestSupport.h"

namespace tw::test
{
TempFolder::TempFolder()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("tw-test", "", false);
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

juce::File testDataFolder()
{
    if (auto* env = std::getenv ("TW_TEST_DATA"))
        return juce::File (juce::String (env));
    return juce::File::getCurrentWorkingDirectory().getChildFile ("tests/data");
}
}
