/*
 * Finds new crash reports, asks once about them and sends the first on a worker thread. The list
 * behind uploads() owns each worker and is touched only on the message thread: a finished worker
 * just posts its serial there, and collectUpload then joins it, removes the record and delivers
 * the result. finishCrashReportUploads takes the same path without waiting for the message. Names
 * already offered are kept in the crash settings, so later checks pass over them.
 */
#include "app/CrashReports.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "imagecore/base/GenericAppServices.h"
#include "platform/CrashHandler.h"
#include "platform/OwnFiles.h"
#include "platform/SpecialFolders.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr const char* seenKey = "crashDumpNames";

// An upload in flight, removed (after its worker has ended) by the message that reports it.
struct Upload
{
    int serial = 0;
    // Held by pointer because the running worker uses its own address; when the list grows, only
    // the pointer moves.
    std::unique_ptr<SxEmailCrashesThread> thread;
    std::function<void (const tw::platform::HttpsResult&)> uploadEnded;
};

std::vector<Upload>& uploads()
{
    static std::vector<Upload> list;
    return list;
}

void collectUpload (int serial)
{
    auto& list = uploads();
    auto it = std::find_if (list.begin(), list.end(), [serial] (const Upload& u) { return u.serial == serial; });
    // A record may already have been collected by finishCrashReportUploads before the worker's
    // message arrives; the late message then ends here.
    if (it == list.end())
        return;
    // Taken out of the list before the callback runs, so code called from it no longer finds this
    // upload. The local keeps the thread object alive until its result has been delivered.
    auto upload = std::move (*it);
    list.erase (it);
    upload.thread->stopThread (-1); // it is ending: this message is its last act
    if (upload.uploadEnded)
        upload.uploadEnded (upload.thread->result);
}

void showUploadOutcome (const tw::platform::HttpsResult& result)
{
    if (result.succeeded())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Crash Report",
                                                "The crash report was sent. Thank you.");
    else
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Crash Report",
            "The crash report could not be sent: " + tw::platform::describe (result.status) + ".");
}

bool askWithNativeBox()
{
    return juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Send Crash Report?",
        "We detected that a Brivane App crashed the last time it ran. Would you like to send the crash report?");
}
} // namespace

juce::PropertiesFile::Options crashSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Crashes";
    options.filenameSuffix = "plist";
    options.folderName = "BrivaneCommon";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    return options;
}

juce::File crashSettingsFile()
{
    return tw::platform::userApplicationDataFolder().getChildFile ("BrivaneCommon").getChildFile ("Crashes.plist");
}

// "a.dmp/b.dmp/" yields two names and an empty last token, which is dropped. Passing false keeps a
// name made only of spaces, and with no quote characters given, a quote in a name is an ordinary
// character.
juce::StringArray parseSeenCrashDumpNames (const juce::String& stored)
{
    juce::StringArray names;
    names.addTokens (stored, "/", {});
    names.removeEmptyStrings (false);
    return names;
}

juce::String joinSeenCrashDumpNames (const juce::StringArray& names)
{
    juce::String text;
    for (const auto& name : names)
        text << name << "/";
    return text;
}

//==============================================================================
SxEmailCrashesThread::SxEmailCrashesThread (juce::String path)
    : juce::Thread ("SxEmailCrashesThread")
    , dumpPath (std::move (path))
{
}

// The wait has to happen in this destructor: run uses dumpPath, result and whenDone, which are
// gone by the time the base class destructor runs.
SxEmailCrashesThread::~SxEmailCrashesThread()
{
    stopThread (-1);
}

juce::String SxEmailCrashesThread::systemDescription()
{
    using S = juce::SystemStats;
    juce::StringArray lines;
    lines.add ("App Architecture : x64");
    lines.add ("CPU Vendor : " + S::getCpuVendor());
    lines.add ("CPU Speed : " + juce::String (S::getCpuSpeedInMegahertz()) + " mhz");
    lines.add ("CPU Num of Cores/Threads : " + juce::String (S::getNumCpus()));
    lines.add ("Memory Size : " + juce::String (S::getMemorySizeInMegabytes()) + " mbs");
    lines.add ("OS Name : " + S::getOperatingSystemName());
    lines.add ("OS Architecture : " + juce::String (S::isOperatingSystem64Bit() ? "x64" : "x32"));
    lines.add ("OS Type : " + juce::String ((int) S::getOperatingSystemType()));
    return lines.joinIntoString ("\r\n");
}

void SxEmailCrashesThread::run()
{
    const juce::File dump (dumpPath);
    tw::platform::HttpsRequest request;
    request.url = tw::platform::makerUrl ("/style/js/emailcrashvtwo.php");
    request.post = true;
    request.formFields = { { "message", GenericAppServices::getInstance().getAppName() },
                           { "filename", dump.getFileName() },
                           { "sysinfo", systemDescription() } };
    request.uploadFile = dump;
    request.uploadFieldName = "crashdump";
    request.uploadMimeType = "text/plain";
    request.maxResponseBytes = 64 * 1024;
    // stopThread raises the flag this callback reports, which lets the fetch learn that it should
    // give up. The result must be stored before whenDone, as the message that call posts leads to
    // its being read.
    result = tw::platform::fetchNow (request, [this] { return threadShouldExit(); });
    if (whenDone)
        whenDone();
}

//==============================================================================
bool checkForCrashReports (CrashReportPrompts prompts)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Read through the guarded settings reader like every other XML file the application reads.
    SettingsFile settings (crashSettingsFile(), false);
    auto seen = parseSeenCrashDumpNames (settings.getValue (seenKey, {}));

    // Regular files only (a pipe would hold the start, and its upload the quit), without
    // following linked folders and within bounds: the handler writes its reports flat.
    tw::platform::FolderScan scan;
    scan.maxDepth = 4;
    scan.maxFiles = 1000;
    auto found = tw::platform::listRegularFiles (tw::platform::crashDumpFolder(), scan);
    // A stable order, so that "the first new report" is the same on every machine.
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    // Names are added to seen inside the loop, so two reports with the same file name in different
    // sub-folders count once, and the first in path order is kept. With a, b and c all new, all
    // three are recorded but only a is uploaded; b and c are not offered again.
    juce::Array<juce::File> fresh;
    for (const auto& file : found)
    {
        const auto name = file.getFileName();
        if (seen.contains (name))
            continue;
        fresh.add (file);
        seen.add (name);
    }

    bool started = false;
    if (! fresh.isEmpty())
    {
        const bool send = prompts.askToSend ? prompts.askToSend() : askWithNativeBox();
        if (send)
        {
            static int nextSerial = 0;
            // A number identifies the upload because it stays valid as a lookup key after the
            // record is gone, where a pointer would dangle.
            const int serial = ++nextSerial;
            auto thread = std::make_unique<SxEmailCrashesThread> (fresh.getFirst().getFullPathName());
            thread->whenDone = [serial] { juce::MessageManager::callAsync ([serial] { collectUpload (serial); }); };
            // Fetched before the move below empties the unique_ptr. It stays valid through the
            // start, since the worker's message cannot be handled until this function gives the
            // message thread back.
            auto* worker = thread.get();
            uploads().push_back (
                { serial, std::move (thread), prompts.uploadEnded ? prompts.uploadEnded : showUploadOutcome });
            started = worker->startThread();
            // A thread that did not start never calls whenDone, so the record is collected here.
            // uploadEnded is then told the untouched default result before this function returns
            // false.
            if (! started)
                collectUpload (serial);
        }
    }

    // Saved after the question, whichever way it was answered. If the program ends while the box
    // is open, nothing has been recorded and the same reports are offered at the next start.
    settings.setValue (seenKey, joinSeenCrashDumpNames (seen));
    settings.saveIfNeeded();
    return started;
}

// collectUpload signals the worker to exit and then waits without a time limit, so an upload still
// in flight may be cut short and its outcome is whatever the fetch returned. Each pass removes the
// front record, which is what ends the loop.
void finishCrashReportUploads()
{
    while (! uploads().empty())
        collectUpload (uploads().front().serial);
}
