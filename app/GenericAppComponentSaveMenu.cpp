// The save and share menu, the open and save pop-overs, the project save flow and sending the
// picture to another of the maker's programs.
#include "app/AppSettings.h"
#include "app/GenericAppComponentLayers.h"
#include "app/SaveFileActivityWindow.h"
#include "app/SxEmailSignupDialog.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/HttpsFetch.h"
#include "platform/NativeFileDialog.h"
#include "platform/WebLinks.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The maker's host without scheme and "www.", for the support address.
juce::String makerMailDomain()
{
    // An address without "://" gives an empty string here, and with it an empty domain; a missing
    // slash in the last step does no harm, as the whole rest is then kept.
    auto host = tw::platform::makerWebServer().fromFirstOccurrenceOf ("://", false, false);
    if (host.startsWith ("www."))
        host = host.substring (4);
    return host.upToFirstOccurrenceOf ("/", false, false);
}
} // namespace

// The share box is recognised by its address, the buttons by their component names. A button whose
// extra condition fails, such as the photo button where projects are not supported, falls through
// to the base class and keeps its plain behaviour there.
void GenericAppComponentLayers::controlChanged (juce::Component* sender)
{
    // The null test matters: with no box open shareCallOut is null too, and a null sender would
    // pass for the box.
    if (sender != nullptr && sender == shareCallOut)
    {
        // The user dismissed the menu (Escape, a release outside): the box told us and is ours
        // to delete; the panel is emptied so that the next opening fills it afresh.
        shareCallOut = nullptr;
        if (sharePanel != nullptr)
            sharePanel->clearShareItems();
        delete sender; // takes the panel out without deleting it
        return;
    }
    const auto name = sender != nullptr ? sender->getName() : juce::String();
    if (name == "getPhotoButton" && supportsProjects() && isHostMode (0))
    {
        if (openPopover == nullptr)
        {
            // Built on the first press and kept. The order of the items is a contract with
            // popoverItemChosen, which gets only the index: 0 opens an image, 1 a project.
            openPopover = std::make_unique<SxPopoverComboBox> ("openProjectImageComboBox", 100, 150, true);
            openPopover->callback = this;
            openPopover->addItem ("Open Image");
            openPopover->addItem ("Open Project");
        }
        openPopover->showPopover (sender);
        return;
    }
    if (name == "savePhotoButton" && isHostMode (0))
    {
        showShareMenu (sender);
        return;
    }
    if (name == "infoButton" && hasProductTips())
    {
        showProductTips();
        return;
    }
    GenericAppComponent::controlChanged (sender);
}

void GenericAppComponentLayers::popoverItemChosen (SxPopoverComboBox* sender, int index)
{
    if (sender == nullptr)
        return;
    if (sender->getName() == "openProjectImageComboBox")
    {
        // Later, so that the pop-over is gone before the file dialog opens: it would stay drawn,
        // and modal, under the dialog and under the questions that follow it.
        juce::Component::SafePointer<GenericAppComponentLayers> self (this);
        // The message may run after this component has been deleted; the safe pointer is then null
        // and the choice is dropped. The index is copied, since the sender may not outlive the
        // call.
        juce::MessageManager::callAsync (
            [self, index]
            {
                if (self == nullptr)
                    return;
                if (index == 0)
                    self->showOpenImageDialog();
                else
                    self->showOpenProjectDialog();
            });
    }
    else if (sender->getName() == "saveProjectImageComboBox")
    {
        // Later, so that the pop-over is gone before the save starts.
        startTimer (index == 0 ? AppTimer::saveImageLater : AppTimer::saveProjectLater, 100);
    }
}

// Fills the panel if needed, fits its height and puts it in a call-out box at the anchor. The ids
// given to the items here are the ones shareItemChosen switches on, so the two must change
// together.
void GenericAppComponentLayers::showShareMenu (juce::Component* anchor)
{
    // One box at a time: a second press while the menu is open must not put the same panel into
    // another box.
    if (sharePanel == nullptr || shareCallOut != nullptr)
        return;
    if (! sharePanel->scrollerBuilt)
    {
        sharePanel->setSize (280, 1640);
        sharePanel->buildScroller();
        sharePanel->addSectionHeader ("Save");
        sharePanel->addShareItem ("Save", sxUiImage ("share_save"), 0);
        if (supportsProjects())
            sharePanel->addShareItem ("Save Project", sxUiImage ("share_save"), 1);
        sharePanel->addShareItem ("Save Preset", sxUiImage ("share_preset"), 2);
        sharePanel->addSectionHeader ("Social");
        sharePanel->addShareItem ("Follow Us", sxUiImage ("share_fb"), 8);
        sharePanel->addShareItem ("Newsletter Signup", sxUiImage ("share_newsletter"), 9);
        sharePanel->addShareItem ("Email Support", sxUiImage ("share_contact"), 10);
        if (sendToController != nullptr)
        {
            // Each program's id is 100 plus its index, so the third gets 102. shareItemChosen
            // passes ids from 100 to 199 on to sendToApp, which keeps them apart from the fixed
            // entries.
            const auto programs = sendToController->getExecutables();
            if (! programs.empty())
            {
                sharePanel->addSectionHeader ("Send To...");
                for (size_t i = 0; i < programs.size(); ++i)
                    sharePanel->addShareItem (programs[i].getFileNameWithoutExtension(),
                                              sendToController->getAppIcon (programs[i].getFullPathName()),
                                              100 + (int) i);
            }
        }
    }
    // The tall size set while filling is replaced by the real one: content of 300 pixels gives a
    // panel of 300, content of 700 is held at 450 and scrolls.
    sharePanel->setSize (280, juce::jmin (450, sharePanel->getContentHeight()));
    if (sharePanel->scroller != nullptr)
    {
        sharePanel->scroller->setBounds (sharePanel->getLocalBounds());
        if (sharePanel->content != nullptr)
            sharePanel->content->setSize (sharePanel->scroller->getWidth(), sharePanel->content->getHeight());
    }

    auto* parent = getPopupParent();
    juce::Rectangle<int> area;
    // The anchor's bounds are relative to its own parent, so they are converted from there into
    // the pop-up parent's coordinates. Without an anchor the area stays empty.
    if (anchor != nullptr && anchor->getParentComponent() != nullptr)
        area = parent->getLocalArea (anchor->getParentComponent(), anchor->getBounds());
    // Held by a plain pointer and deleted in one of two places: controlChanged when the user
    // dismisses it, closeShareDialog when the program does.
    shareCallOut = new SxCallOutBox (sharePanel, area, parent, false);
    shareCallOut->ownerCallback = this;
    showModalPopup (shareCallOut, 0);
    sharePanel->grabKeyboardFocus();
}

// Closes the menu from the program's side; calling it with no box open is harmless.
void GenericAppComponentLayers::closeShareDialog()
{
    if (sharePanel != nullptr)
        sharePanel->clearShareItems();
    if (shareCallOut != nullptr)
    {
        auto* box = shareCallOut;
        // Cleared before the box is dismissed, so that code running during the dismissal finds no
        // open menu and cannot delete the box a second time.
        shareCallOut = nullptr;
        box->ownerCallback = nullptr; // closed here: no report back
        box->dismiss();
        delete box; // takes the panel out without deleting it
    }
    else if (sharePanel != nullptr)
    {
        removeChildComponent (sharePanel);
    }
}

void GenericAppComponentLayers::shareItemChosen (int id)
{
    // The menu goes first, because most entries open a dialog or a window that would otherwise
    // compete with the modal box.
    closeShareDialog();
    switch (id)
    {
    case 0:
        saveImage();
        return;
    case 1:
        saveProject (0);
        return;
    case 2:
        showSavePresetDialog();
        return;
    case 3:
        shareToService();
        return;
    case 4:
        openProductInfoPage();
        return;
    case 5:
        openProductsPage();
        return;
    case 8:
        openUrl (tw::platform::makerUrl ("/social"));
        return;
    case 9:
        openUrl (tw::platform::makerUrl ("/newsletter"));
        return;
    case 10:
    {
        // The subject holds spaces and colons, so it is escaped as a parameter before it goes into
        // the mail link. The platform suffix is left empty without a send-to controller.
        const auto subject = "Request For Service : " + getAppName() +
                             "  Platform : " + juce::SystemStats::getOperatingSystemName() + " " +
                             (sendToController != nullptr ? sendToController->getPlatformSuffix() : juce::String());
        openUrl ("mailto:support@" + makerMailDomain() + "?Subject=" + juce::URL::addEscapeChars (subject, true) +
                 "&Body=%20");
        return;
    }
    case 11:
        new SxEmailSignupDialog (this); // shows itself and goes when done
        return;
    default:
        if (id >= 100 && id <= 199 && sendToController != nullptr)
            sendToController->sendToApp (id);
        return;
    }
}

//==============================================================================
void GenericAppComponentLayers::showOpenProjectDialog()
{
    const auto file = chooseProjectFileToOpen();
    // A cancelled dialog returns an empty file, and the current document stays as it is.
    if (file != juce::File())
        readProjectFile (file);
}

juce::File GenericAppComponentLayers::chooseProjectFileToOpen()
{
    // Titled for what it opens: the photo chooser is the one called "Image Selection".
    const auto chosen =
        tw::platform::browseForFileToOpen ("Open Project", lastOpenFolder(), "*" + getProjectExtension() + ";");
    giveKeyboardBack();
    return chosen;
}

juce::File GenericAppComponentLayers::chooseProjectSaveFile()
{
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("project" + getProjectFileSuffix());
    const auto chosen =
        tw::platform::browseForFileToSave ("Save Project Location", proposed, "*." + getProjectExtension() + ";", true);
    giveKeyboardBack();
    return chosen;
}

// Makes the name end in the project suffix: "photo" gets it appended, "photo.png" has its
// extension replaced. The comparison is case-sensitive, so a suffix typed in capitals is rewritten
// as well.
juce::File GenericAppComponentLayers::withProjectExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().isEmpty())
        return juce::File (chosen.getFullPathName() + getProjectFileSuffix());
    if (chosen.getFileExtension() != getProjectFileSuffix())
        return chosen.withFileExtension (getProjectFileSuffix());
    return chosen;
}

// A mode other than 0 opens the file named in "NeedsToLoadImagePath" after a successful write. If
// the document came from a project, the write is finished on return and lastProjectWrite holds its
// result. Otherwise a dialog and a timer come first, so callers must not read lastProjectWrite
// then; they pass mode 1 and leave the next file waiting.
void GenericAppComponentLayers::saveProject (int mode)
{
    auto* props = getUserSettings();
    const juce::File current (props != nullptr ? props->getValue ("ImagePath") : juce::String());
    // Reset first, so that a cancelled dialog leaves no request from an earlier call behind.
    openWaitingFileAfterWrite = false;
    if (current.getFileExtension() == getProjectFileSuffix() && juce::File::isAbsolutePath (current.getFullPathName()))
    {
        // The document came from a project: it is written back there at once.
        pendingProjectFile = current;
        // Must be set before the call below, which reads and clears it.
        openWaitingFileAfterWrite = mode != 0;
        writePendingProject();
        return;
    }
    const auto chosen = chooseProjectSaveFile();
    if (chosen == juce::File())
    {
        // Cancelled: nothing was saved, so the document stays unsaved and nothing waiting opens.
        if (props != nullptr)
            props->setValue ("NeedsToLoadImagePath", juce::String());
        return;
    }
    // This file and the flag below carry the request over to the timer; both must be set before it
    // starts.
    pendingProjectFile = withProjectExtension (chosen);
    openWaitingFileAfterWrite = mode != 0;
    startTimer (AppTimer::writeProject, 75);
}

void GenericAppComponentLayers::writePendingProject()
{
    // Taken and cleared before the write, so the request counts for one write only, whether that
    // succeeds or fails.
    const bool openAfterwards = openWaitingFileAfterWrite;
    openWaitingFileAfterWrite = false;
    auto* props = getUserSettings();
    if (! saveProjectFileInActivityWindow (pendingProjectFile))
    {
        // The failure was reported; the document keeps its unsaved changes and nothing replaces it.
        if (props != nullptr)
            props->setValue ("NeedsToLoadImagePath", juce::String());
        return;
    }
    // Comes before the waiting file is opened: readProjectFile asks about unsaved changes and
    // would otherwise put the question again for a document just written.
    markDocumentKept();
    if (props != nullptr)
    {
        props->removeValue ("freshProjectUndoCount");
        settings->saveIfNeeded();
    }
    if (openAfterwards)
        openFileWaitingForSave();
}

void GenericAppComponentLayers::openFileWaitingForSave()
{
    auto* props = getUserSettings();
    if (props == nullptr)
        return;
    const auto waiting = props->getValue ("NeedsToLoadImagePath");
    // Cleared before anything is opened, so a path is used once, even if it turns out to be empty
    // or its file is gone.
    props->setValue ("NeedsToLoadImagePath", juce::String());
    if (waiting.isEmpty())
        return;
    // A marker in place of a path: the save was asked for ahead of a new project, not of a file.
    if (waiting == "newProject")
    {
        startNewProject();
        return;
    }
    const juce::File file (waiting);
    if (! file.existsAsFile())
        return;
    // The photo branch calls the base class directly, since this class's loadImage would first ask
    // about saving.
    if (waiting.endsWith (getProjectExtension()))
        readProjectFile (file);
    else
        GenericAppComponent::loadImage (file, false);
}

// Puts the question about unsaved changes in front of the base class's load. Answering no goes
// straight on to the load, and the changes are given up.
void GenericAppComponentLayers::loadImage (const juce::File& file, bool fitViewLater)
{
    auto* props = getUserSettings();
    if (props != nullptr && hasUnsavedChanges() && promptsToSaveOnLoad())
    {
        const int answer = askToSaveChanges();
        if (answer == 0) // cancel
            return;
        if (answer == 1) // yes
        {
            // With no project file on record, saveProject returns before anything is written, so
            // the photo's path is left waiting and writePendingProject opens it later.
            if (juce::File (props->getValue ("ImagePath")).getFileExtension() != getProjectFileSuffix())
            {
                // The file opens only once the chosen project has been written.
                props->setValue ("NeedsToLoadImagePath", file.getFullPathName());
                settings->saveIfNeeded();
                saveProject (1);
                return;
            }
            // Here the document has a project file, so the write is over when this returns and its
            // result can be tested at once.
            saveProject (0);
            if (lastProjectWrite.failed())
                return; // the document keeps its changes; the failure was reported
        }
    }
    GenericAppComponent::loadImage (file, fitViewLater);
}

void GenericAppComponentLayers::selectAll()
{
    // The layer panel's select-all arrives with the layer panel; until then the frame's.
    GenericAppComponent::selectAll();
}

//==============================================================================
juce::String GenericAppComponentLayers::getSendToImageName()
{
    auto* props = getUserSettings();
    // The opened photo's name is preferred; the last recorded path stands in when there is none.
    // "trip.jpeg" gives "trip".
    const juce::File open (imageFile != juce::File()
                               ? imageFile.getFullPathName()
                               : (props != nullptr ? props->getValue ("ImagePath") : juce::String()));
    return open.getFileNameWithoutExtension();
}

SxImageRgbaBytes* GenericAppComponentLayers::renderImageToSend()
{
    auto* result = renderFullResolution (false);
    // Without this the next full-size render would delete an image the caller already owns. The
    // result may be null, when there is no photo or the render failed.
    fullResolutionImage = nullptr; // the caller owns it
    return result;
}

void GenericAppComponentLayers::runSendToWorker (SxProShareSendToAppController& controller, const juce::String& name,
                                                 const juce::File& executable)
{
    SaveFileActivityWindow window (&controller, name, executable);
    window.runModal (5);
}

void GenericAppComponentLayers::reportSendToProblem (const juce::String& message)
{
    // In an unattended run this goes to the error stream and sets the exit code to 1 instead of
    // showing an alert.
    reportFileProblem ("Send To", message);
}
