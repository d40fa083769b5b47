#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SxImageRgbaBytes;
class SxProShareSendToAppController;

// What "Send To..." needs from the application: the name of the open image, the full-resolution
// render, a worker that runs the save while the window waits modally, and an alert.
class SxProShareSendToOwner
{
public:
    virtual ~SxProShareSendToOwner() = default;
    // The file name, without extension, of the open image; empty when none is open.
    virtual juce::String getSendToImageName() = 0;
    // The picture at full resolution; the caller owns it. Null when there is nothing to send.
    virtual SxImageRgbaBytes* renderImageToSend() = 0;
    // Runs controller.saveAndLaunch (name, executable) on a worker thread while the message
    // thread waits in a modal "Saving..." activity; returns when the worker has ended.
    virtual void runSendToWorker (SxProShareSendToAppController& controller, const juce::String& name,
                                  const juce::File& executable) = 0;
    virtual void reportSendToProblem (const juce::String& message) = 0;
};

// Finds the maker's other programs once, in a background scan, and sends the rendered picture to
// one of them: a numbered PNG under the Pictures folder, then the program started with that
// file's path as its one argument. Only programs the scan found can be started, and never this
// program itself.
class SxProShareSendToAppController : public SxComponent
{
public:
    // Scans appsFolder (by default the maker's folder under the global applications folder) on a
    // thread of its own, started at once.
    explicit SxProShareSendToAppController (SxProShareSendToOwner* owner, const juce::File& appsFolder = {});
    ~SxProShareSendToAppController() override;

    // The maker's folder under the global applications folder.
    static juce::File defaultAppsFolder();
    // The Pictures folder joined with the maker's folder, where sent pictures are written.
    static juce::File defaultPicturesFolder();

    // Scan thread: fills the lists when they are empty. The lists become visible to the message
    // thread only complete.
    void scanSiblingApps();
    // Waits for the scan to end (tests, and readers that need the final lists).
    void waitForScan();
    // Message thread: a copy of the found programs, in listing order; empty while the scan runs.
    std::vector<juce::File> getExecutables() const;
    juce::Image getAppIcon (const juce::String& fullPath) const;
    juce::String getPlatformSuffix() const { return {}; }

    // Message thread. Id 100 + index into the found programs; others do nothing.
    void sendToApp (int id);
    // Worker thread: writes the picture under a free numbered name and, when that worked,
    // starts the program with it. The outcome is read on the message thread afterwards.
    void saveAndLaunch (const juce::String& name, const juce::File& executable);
    // Starts the program with the picture's path as its one argument; the process id or -1.
    virtual int launchWithFile (const juce::String& pngPath, const juce::File& executable);
    void restartScan();

    // The numbered file for a picture named name: name.png, then name(1).png, name(2).png ...,
    // the first that does not exist in folder.
    static juce::File freePictureFile (const juce::File& folder, const juce::String& name);
    // The icon of a found program: the PNG that a desktop entry beside it names ("<name>.desktop",
    // key Icon), else the default picture for unknown programs.
    static juce::Image findIconFor (const juce::File& executable);

    SxProShareSendToOwner* owner = nullptr;
    juce::File appsFolder;
    juce::File picturesFolder; // defaultPicturesFolder() unless set
    // The running program's own file, never listed (settable for tests).
    juce::File ownExecutable;

    // Outcome of the last send (message thread after the worker).
    juce::File lastWrittenFile;
    juce::String lastError;
    int lastProcessId = -1;

private:
    class ScanThread;
    std::unique_ptr<ScanThread> scanThread;
    mutable std::mutex listLock;
    std::vector<juce::File> executables;
    std::vector<juce::String> iconPaths;
    std::vector<juce::Image> icons;
    std::unique_ptr<SxImageRgbaBytes> pictureToSend;

    JUCE_DECLARE_NON_COPYABLE (SxProShareSendToAppController)
};
