#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// Every test binary points the user folders at a private temporary folder, so that no test
// reads or writes the real settings of the person running it, and brings up JUCE's message
// manager (which works without a display as long as no window is opened).
int main (int argc, char** argv)
{
    // mkdtemp, not a "non-existent child" lookup: CTest starts many of these processes at
    // once, and two of them must never share (and then delete) one home.
    std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tw-home-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return 2;
    const juce::File home { juce::String (pattern) };
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    home.getChildFile (".config").createDirectory();

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
