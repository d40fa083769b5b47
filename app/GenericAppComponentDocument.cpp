// Opening a photo and starting a fresh project on it; the image view's creation; the drop target.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "panels/PresetManager.h"
#include "app/GenericAppDocument.h"
#include "app/ImageFileDialog.h"
#include "app/PhotoDecodeAhead.h"
#include "imagecore/codecs/PhotoFile.h"
#include "app/RenderThread.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/datafiles/SxSwapFiles.h"
#include "imagecore/pixels/UnsharpMask.h"
#include "toolkit/SxComponent.h"
#include <iostream>

namespace
{
bool isPrototype (std::vector<EffectGroup>& groups, Layer* layer)
{
    for (auto& group : groups)
        for (auto* p : group.prototypes)
            if (p == layer)
                return true;
    return false;
}
} // namespace

void GenericAppComponent::createDocumentView()
{
    if (documentView != nullptr)
        return;
    documentView = new GenericAppDocument();
    addAndMakeVisible (documentView, -1);
    sxSetBoundsExpression (*documentView, "30, 34, left+parent.width - 300, top+parent.height - 150");
}

juce::File GenericAppComponent::lastOpenFolder()
{
    auto* props = getUserSettings();
    const auto path = props != nullptr ? props->getValue ("LastOpenFolder") : juce::String();
    if (! juce::File::isAbsolutePath (path))
        return {};
    const juce::File folder (path);
    return folder.isDirectory() ? folder : juce::File();
}

void GenericAppComponent::rememberOpenFolder (const juce::File& openedFile)
{
    if (batchMode)
        return;
    if (auto* props = getUserSettings())
        props->setValue ("LastOpenFolder", openedFile.getParentDirectory().getFullPathName());
}

juce::String GenericAppComponent::choosePhotoToOpen (const juce::File& startFolder)
{
    return chooseImageFile (startFolder);
}

void GenericAppComponent::showOpenImageDialog()
{
    const auto path = choosePhotoToOpen (lastOpenFolder()); // empty when cancelled
    giveKeyboardBack();
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        loadImage (juce::File (path), false);
    if (useImageLocation)
        if (auto* props = getUserSettings())
            props->setValue ("ImagePath", path);
}

void GenericAppComponent::showLoadFailure (const juce::File& file, const juce::String& reason)
{
    const auto text = "\"" + file.getFileName() + "\" could not be opened: " + reason + ".";
    // An unattended run has no one to answer an alert: the one line on standard error, and the
    // run's error code. Its save then finds no picture and says nothing more.
    if (batchMode)
    {
        std::cerr << text << std::endl;
        batchLoadFailed = true;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (1);
        return;
    }
    showAlert (juce::MessageBoxIconType::WarningIcon, "Cannot Open Photo", text);
}

void GenericAppComponent::loadImage (const juce::File& file, bool fitViewLater)
{
    // The look that renders the photo first (the one in the stack, else the group's first, as
    // startFreshProject picks it) reads its textures while the photo is made ready. Only while no
    // other thread renders a layer: the layer's own state is not shared with a render in flight.
    // An unattended run renders the look it draws after the load, so it reads nothing ahead.
    const bool layersIdle = ! isPreviewRenderRunning() && presetPreviewThread == nullptr && fullResolutionJobs == 0;
    if (layersIdle && ! batchMode && ! isLayerMode() && layerManager != nullptr)
    {
        auto* first = layerManager->getFirstEffectLayer();
        if (first == nullptr)
            if (auto* group = getCurrentEffectGroup(); group != nullptr && ! group->prototypes.empty())
                first = group->prototypes.front();
        if (first != nullptr)
            first->prepareFirstRender();
    }

    // Decoded into temporaries first: a file that cannot be opened changes nothing. The photo of
    // the command line may have been decoded while the window was made.
    auto ahead = photoahead::take (file);
    auto photo = ahead.has_value() ? std::move (*ahead) : PhotoFile::decode (file);
    if (! photo.ok())
    {
        showLoadFailure (file, photo.error.isNotEmpty() ? photo.error : juce::String ("it could not be decoded"));
        return;
    }
    // A script is told that its result comes from a damaged photo; the run itself goes on.
    if (batchMode && photo.warning.isNotEmpty())
        std::cerr << "Warning: \"" << file.getFileName() << "\" " << photo.warning << "." << std::endl;

    stopPresetPreviewThread();
    // A preview still rendering the previous photo ends before its images go, and so does the
    // copy of the previous photo (the new one replaces it: one not begun is not written).
    dropOriginalCopy();
    finishPreviewRenderNow();

    if (auto* props = getUserSettings())
    {
        // With "Last Saved Location" chosen the last saved path stays the save chooser's place. A
        // project's path is replaced all the same: saving a project writes back to a ".kvp" path.
        if (useImageLocation || juce::File (props->getValue ("ImagePath")).hasFileExtension (getProjectExtension()))
            props->setValue ("ImagePath", file.getFullPathName());
        props->setValue ("freshProject", true);
        props->removeValue ("freshProjectUndoCount");
        props->setValue ("NeedsToLoadImagePath", juce::String());
    }
    rememberOpenFolder (file);
    imageFile = file;
    imageMetadata = photo.metadata;
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setName (file.getFileName());
    imageDpiX = photo.dpiX;
    imageDpiY = photo.dpiY;

    std::unique_ptr<SxImageRgbaBytes> newSource (photo.image.release());
    if (limitsImageSize())
    {
        const int m = getMaximumImageSide();
        if (newSource->width > m || newSource->height > m)
        {
            const auto fitted = PhotoFile::fitImageBox (newSource->width, newSource->height,
                                                        FloatBox (0.0f, 0.0f, (float) (m - 1), (float) (m - 1)));
            newSource->resize ((int) (fitted.right - fitted.left) + 1, (int) (fitted.bottom - fitted.top) + 1, 4);
        }
    }

    auto oldSource = std::move (sourceImage);
    sourceImage = std::move (newSource);
    startOriginalCopy();
    startFreshProject (false);
    // The photo as opened is what the file holds: nothing to save yet.
    markDocumentKept();
    oldSource.reset();

    if (fitViewLater)
        startTimer (AppTimer::fitViewLater, 1500);
}

void GenericAppComponent::startOriginalCopy()
{
    dropOriginalCopy();
    // An unattended run never goes back to the photo as opened (no crop, no project) and deletes
    // the copy when it ends: writing 48 MB of a 12 MP photo beside its render is work for nothing.
    if (sourceImage == nullptr || batchMode)
        return;
    originalCopyAsked = true;
}

void GenericAppComponent::launchOriginalCopy()
{
    if (! originalCopyAsked || originalCopyWriter.joinable())
        return;
    originalCopyAsked = false;
    if (sourceImage == nullptr)
        return;
    // A scratch copy of the photo as opened; a picture too wide for the file's 16-bit sizes is
    // simply not copied.
    const SxImageRgbaBytes* photo = sourceImage.get();
    const auto file = getSwapFile (originalSwapFileName);
    originalCopyWriter = std::thread ([this, photo, file] { originalCopyResult = photo->writeSwapFileTo (file); });
}

void GenericAppComponent::dropOriginalCopy()
{
    originalCopyAsked = false;
    finishOriginalCopy();
}

void GenericAppComponent::finishOriginalCopy()
{
    launchOriginalCopy();
    if (! originalCopyWriter.joinable())
        return;
    originalCopyWriter.join();
    if (originalCopyResult.failed())
        juce::Logger::writeToLog ("The copy of the opened photo could not be written");
    originalCopyResult = juce::Result::ok();
}

void GenericAppComponent::startFreshProject (bool markFresh)
{
    if (sourceImage == nullptr || layerManager == nullptr)
        return;
    if (markFresh)
        if (auto* props = getUserSettings())
            props->setValue ("freshProject", true);

    auto newWorking = PhotoFile::createWorkingImage (*sourceImage, getPreviewRect(), previewAtFullSize());
    if (newWorking == nullptr)
    {
        showLoadFailure (imageFile, "there is not enough memory for its preview");
        return;
    }
    if (sharpensPreview())
    {
        std::unique_ptr<SxImageRgbaBytes> unsharpened (newWorking->clone());
        if (unsharpened != nullptr)
            UnsharpMask::apply (*newWorking, *unsharpened, 0.65, 0.65);
    }

    auto oldWorking = std::move (workingImage);
    workingImage = std::move (newWorking);
    // The view lets go of every image of the previous document before any is freed.
    setDisplayedImage (workingImage.get());

    if (isLayerMode())
        startFreshLayerStack();
    else
    {
        auto* base = baseLayerOf (layerManager);
        if (base == nullptr)
        {
            base = new StaticImageLayer();
            base->manager = layerManager;
            layerManager->insertLayerAfterIndex (base, -1);
        }
        base->image = workingImage.get();
        base->setDirty (true);

        handWorkingImageToPrototypes (markFresh);

        if (auto* first = layerManager->getFirstEffectLayer())
            first->setDirty (true);
        else
            selectEffect (0, false);
    }

    if (documentView != nullptr)
        documentView->fitInWindow (false);

    oldWorking.reset();

    undoStack.reset();
    pushUndoState();
    rerender();

    if (! controlsRestored)
    {
        restoreControls();
        controlsRestored = true;
    }
    // An unattended run shows neither notifications nor preset pictures: it fetches and renders
    // none.
    if (batchMode)
        return;
    if (auto* props = getUserSettings(); props != nullptr && props->getIntValue ("currentSaveCount_v2", 0) > 5)
        showNotifications();
    // Rendered preset pictures showed the previous photo.
    if (presetBar != nullptr)
        presetBar->clearRenderedThumbnails();
    startTimer (AppTimer::presetPreviews, 100);
}

StaticImageLayer* GenericAppComponent::baseLayerOf (LayerManager* manager)
{
    if (manager == nullptr || manager->layers.empty())
        return nullptr;
    return dynamic_cast<StaticImageLayer*> (manager->layers.front());
}

void GenericAppComponent::handWorkingImageToPrototypes (bool fresh)
{
    for (auto& group : effectGroups)
        for (auto* prototype : group.prototypes)
            if (prototype != nullptr)
            {
                prototype->owner = this;
                prototype->sourceImageChanged (workingImage.get(), fresh);
            }
}

int GenericAppComponent::findPrototypeIndex (const std::function<bool (Layer&)>& matches)
{
    auto* group = getCurrentEffectGroup();
    if (group == nullptr)
        return 0;
    const auto& prototypes = group->prototypes;
    for (size_t i = 0; i < prototypes.size(); ++i)
        if (prototypes[i] != nullptr && matches (*prototypes[i]))
            return (int) i;
    return 0;
}

void GenericAppComponent::releaseDocument()
{
    discardPreviewRender();
    // The document's copy is never read once it goes, so one only asked for is not written.
    dropOriginalCopy();
    if (documentView != nullptr)
        documentView->setDocumentImage (nullptr);
    if (layerManager != nullptr)
    {
        // Prototypes live as long as the process (the effect registry keeps them); the stack must
        // not delete the one it holds.
        for (auto* layer : layerManager->getLayers())
            if (isPrototype (effectGroups, layer))
                layerManager->detachLayer (layer);
        for (auto* layer : layerManager->getLayers())
            if (auto* base = dynamic_cast<StaticImageLayer*> (layer))
                base->image = nullptr;
    }
    renderedImage = nullptr;
    previewRenderer.setShownPreview (nullptr);
    workingImage.reset();
    sourceImage.reset();
}

bool GenericAppComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! isHostMode (0))
        return false;
    const juce::StringArray endings { "kvp", "JPG", "PNG", "JPEG", "TIF", "TIFF", getProjectExtension() };
    for (const auto& path : files)
        for (const auto& ending : endings)
            if (ending.isNotEmpty() && path.endsWithIgnoreCase (ending))
                return true;
    return false;
}

void GenericAppComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // An exclusive-mode handler is told of the drop first once such handlers exist.
    if (! files.isEmpty())
        loadImage (juce::File (files[0]), false);
}
