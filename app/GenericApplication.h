#pragma once
#include "app/StartAhead.h"
#include "platform/ProductInfo.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class BrivMainWindow;
class GenericAppComponent;
namespace tw::platform
{
class SingleInstance;
}

// The frame's application object. Its constructor installs the crash handler before anything
// else runs; start-up keeps to one instance per user (a second one hands over its command line
// and ends), creates the main window and forwards the framework's events to the main component.
class GenericApplication : public juce::JUCEApplication
{
public:
    GenericApplication();
    ~GenericApplication() override;

    // The running application object (null before construction and after destruction).
    static GenericApplication* getGenericInstance() noexcept;

    const juce::String getApplicationName() override { return "GenericApp"; }
    const juce::String getApplicationVersion() override { return tw::platform::versionText; }
    bool moreThanOneInstanceAllowed() override { return false; }
    void initialise (const juce::String& commandLineParameters) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLineParameters) override;
    virtual void receiveStringList (std::vector<juce::String> files);
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    virtual void setSuspendedFlag (bool isSuspended) { suspendedFlag = isSuspended; }
    virtual bool isSuspendedFlag() { return suspendedFlag; }
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    virtual void applicationEvent();
    // Takes the single-instance decision (the framework's own mechanism does not work on this
    // platform), then initialises.
    bool initialiseApp() override;
    virtual GenericAppComponent* createAppComponent();
    // The argument with which the crash handler starts this program to show its notice.
    static constexpr const char* crashNoticeArgument = "--crash-notice";
    // The crash notice in a window ("Exception"); returns when the user has answered it.
    virtual void showCrashNotice();

    // True for a start with a valid unattended run ("-r in,out" with an input there): the main
    // component knows it is one before it starts anything a window would need.
    bool isUnattendedStart() const noexcept { return unattendedStart; }

    juce::String commandLine;
    // The default look-and-feel, whose alerts lie inside the window (AlertPlacement.h); it
    // outlives the window.
    std::unique_ptr<juce::LookAndFeel> defaultLookAndFeel;
    std::unique_ptr<BrivMainWindow> mainWindow;
    GenericAppComponent* appComponent = nullptr; // owned by the main window

private:
    bool suspendedFlag = false;
    bool unattendedStart = false;
    bool onScreen = true; // false for an unattended run without a display: no window is shown
    std::unique_ptr<tw::platform::SingleInstance> instanceGuard;
    StartAhead startAhead;
};
