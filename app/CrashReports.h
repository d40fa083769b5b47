#pragma once
#include "platform/HttpsFetch.h"
#include <JuceHeader.h>
#include <functional>

// Crash reports: after a crash the crash handler leaves a report in the shared dump folder; the
// check offers reports it has not seen before, once each, and uploads one to the maker over
// HTTPS on a worker thread. The window runs the check once it is up at each start.

// The crash settings, a properties file shared by the maker's applications:
// "BrivaneCommon/Crashes.plist" under the user application data folder.
juce::PropertiesFile::Options crashSettingsOptions();
juce::File crashSettingsFile();

// The names of every report already offered, as stored under "crashDumpNames": one name after
// the other, each followed by "/" (which no file name contains), so that a name is seen only
// when exactly that name was recorded.
juce::StringArray parseSeenCrashDumpNames (const juce::String& stored);
juce::String joinSeenCrashDumpNames (const juce::StringArray& names);

// Uploads one report: a multipart POST to "/style/js/emailcrashvtwo.php" on the maker's server
// with the fields "message" (the application's name), "filename" (the report's file name),
// "sysinfo" (systemDescription()) and the report itself as "crashdump" ("text/plain").
class SxEmailCrashesThread : public juce::Thread
{
public:
    explicit SxEmailCrashesThread (juce::String dumpPath);
    ~SxEmailCrashesThread() override;
    void run() override;

    // Eight lines joined by CR LF: architecture, processor vendor, speed and count, memory,
    // operating system name, its width and its type code.
    static juce::String systemDescription();

    juce::String dumpPath;
    // The upload's outcome once run has returned.
    tw::platform::HttpsResult result;
    // Called on the worker as the last step of run.
    std::function<void()> whenDone;
};

// What the check asks and tells; tests replace both.
struct CrashReportPrompts
{
    // Asks whether to send ("Send Crash Report?"); true for OK. Default: a native OK/Cancel box.
    std::function<bool()> askToSend;
    // Told on the message thread how the upload ended. Default: an alert saying whether the
    // report was sent, and why not.
    std::function<void (const tw::platform::HttpsResult&)> uploadEnded;
};

// Message thread. Lists the dump folder (with its sub-folders), records every report not seen
// before, and when there is one, asks once and, on OK, uploads the first new one on a worker
// thread (the outcome arrives later through uploadEnded). The list of seen names is saved in
// every case. Returns whether an upload was started.
bool checkForCrashReports (CrashReportPrompts prompts = {});

// Waits for an upload started by checkForCrashReports to end and delivers its outcome now
// (the application's shutdown, tests).
void finishCrashReportUploads();
