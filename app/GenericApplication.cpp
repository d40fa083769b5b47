#include "app/GenericApplication.h"
#include "app/AlertPlacement.h"
#include "app/BrivMainWindow.h"
#include "app/CommandLine.h"
#include "app/GenericAppComponent.h"
#include "platform/CrashHandler.h"
#include "platform/DisplayAccess.h"
#include "platform/SingleInstance.h"
#include <iostream>

namespace
{
GenericApplication* runningApplication = nullptr;
}

GenericApplication::GenericApplication()
{
    // The folder's creation may fail (read-only home); the handler is installed all the same.
    const auto dumps = tw::platform::crashDumpFolder();
    dumps.createDirectory();
    tw::platform::installCrashHandler (dumps);
    runningApplication = this;
}

GenericApplication::~GenericApplication()
{
    mainWindow.reset();
    if (defaultLookAndFeel != nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    defaultLookAndFeel.reset();
    instanceGuard.reset();
    if (runningApplication == this)
        runningApplication = nullptr;
}

GenericApplication* GenericApplication::getGenericInstance() noexcept
{
    return runningApplication;
}

bool GenericApplication::initialiseApp()
{
    const auto parameters = getCommandLineParameters();
    // Started by the crash handler of a copy that crashed: the notice in a window, then the end.
    if (parameters.trim() == crashNoticeArgument)
    {
        showCrashNotice();
        return false;
    }
    // An unattended run works on its own files and quits: it neither hands its line to a running
    // instance (which would take it for a file name and drop it) nor takes over as the primary one.
    const auto batch = CommandLine::parseBatchRun (parameters);
    const bool unattended = batch.requested;
    // Before any thread starts: the run reaches no display it was not given, and a stop from
    // outside says so instead of ending it without a word.
    if (unattended)
    {
        if (! tw::platform::displayNamed())
            tw::platform::refuseUnnamedDisplay();
        tw::platform::installStopNotice (getApplicationName() + CommandLine::stopNoticeText);
        // Held since the first lines of main: one that came meanwhile is said now.
        tw::platform::releaseStopSignals();
    }
    // A script calling the program must never hang: an unattended run that cannot do its job
    // says why in one line and ends with an error code, without opening the window.
    if (const auto problem = CommandLine::batchRunProblem (batch, juce::File::getCurrentWorkingDirectory());
        problem.isNotEmpty())
    {
        std::cerr << getApplicationName() << ": " << problem << " " << CommandLine::batchRunUsage (getApplicationName())
                  << std::endl;
        setApplicationReturnValue (2);
        return false;
    }
    unattendedStart = unattended;
    // The framework's desktop object starts a settings program to learn the theme when it is
    // made. An unattended run makes it here, while it is still one thread: a process forked
    // beside the decode below would copy a process whose other threads are mid-work.
    if (unattended)
        juce::Desktop::getInstance();
    // The photo on the line is decoded from here on, beside the framework's own start (the display,
    // its settings probe) and the window's making; an unattended run's input too. A start that
    // hands its line to a running copy or finds no screen waits for that decode as it ends.
    BrivMainWindow::startDecodingCommandLinePhoto (parameters);
    startAhead.start();
    // Without a screen only an unattended run can do its work (it shows nothing); anything else
    // says why it cannot start instead of failing inside the framework.
    onScreen = tw::platform::displayNamed() && BrivMainWindow::screenAvailable();
    if (! onScreen && ! unattended)
    {
        std::cerr << getApplicationName()
                  << ": no display to open the window on (DISPLAY is not set or cannot be reached); "
                     "an unattended run (-r input,output) works without one."
                  << std::endl;
        setApplicationReturnValue (1);
        return false;
    }
    if (! moreThanOneInstanceAllowed() && ! unattended)
    {
        const auto name = getApplicationName();
        instanceGuard =
            std::make_unique<tw::platform::SingleInstance> (tw::platform::SingleInstance::defaultSocketFile (name));
        const auto outcome = instanceGuard->start (name + "/" + parameters,
                                                   [name] (const juce::String& message)
                                                   {
                                                       if (! message.startsWith (name + "/"))
                                                           return;
                                                       const auto handedOver = message.substring (name.length() + 1);
                                                       juce::MessageManager::callAsync (
                                                           [handedOver]
                                                           {
                                                               if (auto* app = GenericApplication::getGenericInstance())
                                                                   app->anotherInstanceStarted (handedOver);
                                                           });
                                                   });
        if (outcome == tw::platform::SingleInstance::Outcome::handedOver)
            return false;
        // Ended from outside (Ctrl+C, a kill), the socket goes as it does at a normal end.
        instanceGuard->removeSocketWhenStopped();
    }

    // A crash from here on is shown in a window of its own (this program again, as the notice).
    if (! unattended)
        tw::platform::setCrashNoticeProgram (
            { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
              crashNoticeArgument });
    initialise (parameters);
    return ! juce::MessageManager::getInstance()->hasStopMessageBeenSent();
}

void GenericApplication::showCrashNotice()
{
    // The report offer follows at the next start, which lists the new report.
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Exception",
                                       juce::String (tw::platform::crashNotice) +
                                           "\n\nA report of the error was kept. When " + getApplicationName() +
                                           " starts again, it offers to send it.");
}

void GenericApplication::initialise (const juce::String& commandLineParameters)
{
    commandLine = commandLineParameters;
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::upright);

    mainWindow.reset();
    if (defaultLookAndFeel == nullptr)
    {
        defaultLookAndFeel = std::make_unique<tw::app::AlertsInsideWindowLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel.get());
    }
    startAhead.finish();
    mainWindow = std::make_unique<BrivMainWindow> (onScreen);
    if (appComponent != nullptr)
        mainWindow->setName (appComponent->getAppName());
    mainWindow->handleCommandLine (commandLine);
    (new InitializeCompleteMessage())->post();
}

void GenericApplication::shutdown()
{
    if (appComponent != nullptr)
        appComponent->applicationShutdown();
}

void GenericApplication::anotherInstanceStarted (const juce::String& commandLineParameters)
{
    if (mainWindow != nullptr)
        mainWindow->openFileFromAnotherInstance (commandLineParameters);
}

void GenericApplication::receiveStringList (std::vector<juce::String> files)
{
    if (mainWindow != nullptr)
        mainWindow->forwardFileList (files);
}

void GenericApplication::systemRequestedQuit()
{
    if (appComponent == nullptr || appComponent->closeRequested())
        quit();
}

void GenericApplication::suspended()
{
    setSuspendedFlag (true);
}

void GenericApplication::resumed()
{
    if (appComponent != nullptr)
        appComponent->applicationResumed();
    setSuspendedFlag (false);
}

void GenericApplication::applicationEvent()
{
    if (appComponent != nullptr)
        appComponent->applicationEvent();
}

GenericAppComponent* GenericApplication::createAppComponent()
{
    if (appComponent != nullptr)
        return appComponent;
    return new GenericAppComponent();
}
