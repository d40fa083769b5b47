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
    //
    // The child of a death test ("threadsafe" style starts this program again) keeps the home its
    // parent made and passed down: it ends through exit or a signal, past the clean-up at the end,
    // and a home of its own would be left behind.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::string (argv[i]).rfind ("--gtest_internal_run_death_test", 0) == 0;
    juce::File home;
    if (! deathTestChild || std::getenv ("HOME") == nullptr)
    {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tw-home-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            return 2;
        home = juce::File (juce::String (pattern));
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        home.getChildFile (".config").createDirectory();
    }

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        // A test may end with an asynchronous alert still open. Left to the framework's shut-down,
        // it is deleted after the window machinery it unregisters from, so it is closed here.
        if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        {
            modal->cancelAllModalComponents();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
    }
    if (home != juce::File())
        home.deleteRecursively();
    return result;
}
