#include "support/TestSupport.h"
#include <cstdlib>
#include <string>

namespace tw::test
{
TempFolder::TempFolder()
{
    std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tw-test-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    if (mkdtemp (pattern.data()) != nullptr)
        folder = juce::File { juce::String (pattern) };
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::File testDataFolder()
{
    if (auto* env = std::getenv ("TW_TEST_DATA"))
        return juce::File (juce::String (env));
    return juce::File::getCurrentWorkingDirectory().getChildFile ("tests/data");
}
} // namespace tw::test
