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

juce::MouseEvent eventAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y },
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { x, y }, now, 1, false);
}

void playLater (std::vector<std::function<void()>> steps)
{
    if (steps.empty())
        return;
    auto first = steps.front();
    steps.erase (steps.begin());
    juce::MessageManager::callAsync (
        [first, rest = std::move (steps)]() mutable
        {
            first();
            playLater (std::move (rest));
        });
}
} // namespace tw::test
