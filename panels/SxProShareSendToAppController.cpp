/*
 * Lists the programs in one folder and hands a rendered picture to one of them as a PNG file. A
 * background thread gathers programs and icons and publishes them together under listLock, which
 * the readers take as well. A send begins on the message thread, which turns the row's id into a
 * program and takes the picture from the owner. The owner's worker then runs saveAndLaunch. The
 * picture and the outcome fields have no lock: the message thread waits until the worker has
 * ended.
 */
#include "panels/SxProShareSendToAppController.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/OwnFiles.h"
#include "platform/ProcessLaunch.h"
#include "platform/SpecialFolders.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <iostream>
#include <unistd.h>

class SxProShareSendToAppController::ScanThread : public juce::Thread
{
public:
    explicit ScanThread (SxProShareSendToAppController& c)
        : juce::Thread ({})
        , controller (c)
    {
    }
    void run() override { controller.scanSiblingApps(); }
    SxProShareSendToAppController& controller;
};

SxProShareSendToAppController::SxProShareSendToAppController (SxProShareSendToOwner* ownerIn, const juce::File& folder)
    : SxComponent (juce::String())
    , owner (ownerIn)
    , appsFolder (folder == juce::File() ? defaultAppsFolder() : folder)
    , picturesFolder (defaultPicturesFolder())
    , ownExecutable (juce::File::getSpecialLocation (juce::File::currentExecutableFile))
{
    restartScan();
}

SxProShareSendToAppController::~SxProShareSendToAppController()
{
    owner = nullptr;
    // The scan works on this object's members, so it has to end before they are destroyed; -1
    // waits without a time limit.
    if (scanThread != nullptr)
        scanThread->stopThread (-1); // the scan is short and never killed
}

juce::File SxProShareSendToAppController::defaultAppsFolder()
{
    return tw::platform::globalApplicationsFolder().getChildFile ("Brivane Software");
}

juce::File SxProShareSendToAppController::defaultPicturesFolder()
{
    return tw::platform::userPicturesFolder().getChildFile ("Brivane");
}

// A scan that found programs is not repeated: the lists are kept, and scanSiblingApps returns at
// once while executables holds anything.
void SxProShareSendToAppController::restartScan()
{
    if (scanThread != nullptr)
        scanThread->stopThread (-1);
    // The pointer is set before the thread starts, because the scan asks scanThread whether it
    // should stop.
    scanThread = std::make_unique<ScanThread> (*this);
    scanThread->startThread();
}

void SxProShareSendToAppController::waitForScan()
{
    if (scanThread != nullptr)
        scanThread->waitForThreadToExit (-1);
}

juce::Image SxProShareSendToAppController::findIconFor (const juce::File& executable)
{
    // Entries and icons are read only when they are regular files: a pipe in their place would
    // hold the scan, and the quit that waits for it, for ever.
    const auto entry = executable.getSiblingFile (executable.getFileNameWithoutExtension() + ".desktop");
    if (const auto text = tw::platform::readRegularTextFile (entry, 64 * 1024 - 1))
    {
        juce::StringArray lines;
        lines.addLines (*text);
        for (const auto& line : lines)
        {
            if (! line.trimStart().startsWith ("Icon="))
                continue;
            const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
            const auto iconFile =
                juce::File::isAbsolutePath (value) ? juce::File (value) : executable.getSiblingFile (value);
            if (tw::platform::isRegularFile (iconFile) && iconFile.getSize() < 8 * 1024 * 1024)
            {
                auto image = tw::loadImageWithinLimits (iconFile, tw::thumbnailDecodeLimits);
                if (image.isValid())
                    return image;
            }
            // The first Icon line decides: when its file cannot be used, later ones are not tried
            // and the default picture is returned.
            break;
        }
    }
    return sxUiImage ("share_unknown_app_icon");
}

void SxProShareSendToAppController::scanSiblingApps()
{
    {
        std::lock_guard<std::mutex> g (listLock);
        if (! executables.empty())
            return;
    }
    // The lists are built without the lock, so that readers do not wait while icons are decoded.
    std::vector<juce::File> found;
    std::vector<juce::String> paths;
    std::vector<juce::Image> pictures;
    if (appsFolder.isDirectory())
    {
        auto files = tw::platform::listRegularFiles (appsFolder);
        // Sorted by name, so that the rows keep their order from one start to the next.
        std::sort (files.begin(), files.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        // Links are resolved on both sides, so a link to this program is left out as well as the
        // program itself.
        const auto own = ownExecutable.getLinkedTarget();
        for (const auto& file : files)
        {
            // Leaving here publishes nothing: the lists stay empty, and a later scan starts
            // afresh.
            if (scanThread != nullptr && scanThread->threadShouldExit())
                return;
            const auto path = file.getFullPathName();
            // Desktop entries and PNG files are the icon material lying beside the programs, so
            // they are skipped even when marked executable.
            if (file.hasFileExtension ("desktop;png") || ::access (path.toRawUTF8(), X_OK) != 0)
                continue;
            if (file == ownExecutable || file.getLinkedTarget() == own)
                continue;
            found.push_back (file);
            if (std::find (paths.begin(), paths.end(), path) == paths.end())
            {
                paths.push_back (path);
                pictures.push_back (findIconFor (file));
            }
        }
    }
    // All three lists change under one lock, so iconPaths[i] and icons[i] stay a pair.
    std::lock_guard<std::mutex> g (listLock);
    executables = std::move (found);
    iconPaths = std::move (paths);
    icons = std::move (pictures);
}

std::vector<juce::File> SxProShareSendToAppController::getExecutables() const
{
    std::lock_guard<std::mutex> g (listLock);
    return executables;
}

juce::Image SxProShareSendToAppController::getAppIcon (const juce::String& fullPath) const
{
    std::lock_guard<std::mutex> g (listLock);
    for (size_t i = 0; i < iconPaths.size(); ++i)
        if (iconPaths[i] == fullPath)
            return icons[i];
    return {};
}

juce::File SxProShareSendToAppController::freePictureFile (const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name + ".png");
    // With cat.png and cat(1).png present, n = 1 gives a taken name and n = 2 gives cat(2).png,
    // which is returned.
    for (int n = 1; file.exists(); ++n)
        file = folder.getChildFile (name + "(" + juce::String (n) + ").png");
    return file;
}

void SxProShareSendToAppController::sendToApp (int id)
{
    if (owner == nullptr)
        return;
    // Id 102 means index 2; an id below 100 gives a negative index and is refused below.
    const int index = id - 100;
    const auto programs = getExecutables();
    if (index < 0 || index >= (int) programs.size())
        return;
    // Cleared only after the id is accepted: an unknown id leaves the previous outcome as it was.
    lastWrittenFile = juce::File();
    lastError.clear();
    lastProcessId = -1;

    auto name = owner->getSendToImageName();
    // The name becomes a file name: no separators, nothing that climbs out of the folder.
    name = juce::File::createLegalFileName (name).replaceCharacters ("/\\", "__");
    if (name.isEmpty() || name == "." || name == "..")
        name = "image";
    // Takes ownership of the render; the worker finds it in this member, since it is passed only
    // the name and the program.
    pictureToSend.reset (owner->renderImageToSend());
    if (pictureToSend == nullptr)
    {
        owner->reportSendToProblem ("There is no picture to send. Open a photo first.");
        return;
    }
    owner->runSendToWorker (*this, name, programs[(size_t) index]);
    pictureToSend.reset();
    if (owner != nullptr && lastError.isNotEmpty())
        owner->reportSendToProblem (lastError);
}

void SxProShareSendToAppController::saveAndLaunch (const juce::String& name, const juce::File& executable)
{
    if (pictureToSend == nullptr)
    {
        lastError = "There is no picture to send.";
        return;
    }
    {
        // Only a program the scan found is ever started.
        std::lock_guard<std::mutex> g (listLock);
        if (std::find (executables.begin(), executables.end(), executable) == executables.end())
        {
            lastError = "\"" + executable.getFileName() + "\" is not one of the programs the picture can be sent to.";
            return;
        }
    }
    if (! picturesFolder.isDirectory() && ! picturesFolder.createDirectory().wasOk())
    {
        lastError = "The folder \"" + picturesFolder.getFullPathName() + "\" could not be made.";
        return;
    }
    const auto target = freePictureFile (picturesFolder, name);
    {
        // Written beside the target and renamed onto it: the other program never sees half a file.
        PartialFile temp (target);
        bool ok = false;
        {
            // The inner block closes the stream before the file is renamed.
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (out.openedOk())
            {
                tw::PNGImageFormat png;
                ok = png.writeImageToStream (pictureToSend->toJuceImage(), out);
                // Up to 16384 bytes wait in the buffer, so a full disk may show only at the flush;
                // the status is read after it.
                out.flush();
                ok = ok && out.getStatus().wasOk();
            }
        }
        if (! ok || ! temp.overwriteTargetFileWithTemporary())
        {
            lastError = "The picture could not be written to \"" + target.getFullPathName() + "\".";
            return;
        }
    }
    // The file counts as written from here on, whether or not the program starts.
    lastWrittenFile = target;
    lastProcessId = launchWithFile (target.getFullPathName(), executable);
    std::cout << (lastProcessId > 0 ? "Yohoo!" : "The process could not be started...") << std::endl;
}

int SxProShareSendToAppController::launchWithFile (const juce::String& pngPath, const juce::File& executable)
{
    return tw::platform::startProcess (executable, juce::StringArray (pngPath));
}
