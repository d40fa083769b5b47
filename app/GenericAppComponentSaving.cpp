// Saving the image: the full-resolution render in an activity window, the output name and the
// PNG, TIFF and JPEG writers.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/ThreadedActivityWindow.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "platform/NativeFileDialog.h"
#include "toolkit/SxUserSettings.h"
#include <iostream>

namespace
{
// The image types a save writes, as juce::File::hasFileExtension takes a list.
constexpr const char* writtenImageTypes = "jpg;jpeg;png;tif;tiff";
} // namespace

SxImageRgbaBytes* GenericAppComponent::renderFullResolution (bool)
{
    if (layerManager == nullptr || sourceImage == nullptr || workingImage == nullptr)
        return nullptr;

    // No preview render may touch the stack while the worker renders it.
    FullResolutionJob job (*this);
    // Busy, as during a preview render; but here no tool paints at all, whatever its own flag says:
    // the worker scales the layers' geometry to full size, so a tool would draw at the wrong scale,
    // and the placement tools' overlays would write item corners the worker writes too.
    rendering = true;
    if (documentView != nullptr)
    {
        documentView->suppressToolPainting = true;
        documentView->repaint();
    }
    // The view paints the component's own copy of the last preview (PreviewRenderer), so the worker
    // may rebuild the layers' preview caches while the view keeps painting.

    layerManager->economy = true;
    auto* first = layerManager->getFirstEffectLayer();
    auto* start = first != nullptr ? first->getHiResSourceImage (sourceImage.get()) : sourceImage.get();
    auto* base = baseLayerOf (layerManager);
    if (base != nullptr)
    {
        base->image = start;
        base->setDirty (true);
    }
    layerManager->markAllDirty();
    layerManager->rescaleLayers (workingImage.get(), start);

    delete fullResolutionImage;
    fullResolutionImage = nullptr;
    // An unattended run ends once the image is written: no preview will be shown again.
    const bool refresh = ! batchMode && (keepFullResolutionRender() || isLayerMode());
    {
        RenderHiResActivityThread window;
        window.layerManager = layerManager;
        window.owner = this;
        window.refreshPreview = refresh;
        window.setStatus ("Saving...");
        window.runModal (5);

        auto* result = fullResolutionImage;

        if (! refresh)
        {
            // The worker left the stack at full size: back to the working state.
            layerManager->economy = false;
            layerManager->rescaleLayers (start, workingImage.get());
            if (base != nullptr)
                base->image = workingImage.get();
            layerManager->markAllDirty();
        }
        if (start != sourceImage.get())
            delete start;
        if (documentView != nullptr)
            documentView->suppressToolPainting = false;
        renderedImage = nullptr;
        rendering = false;
        // The stack's preview output (rendered again by the worker, or on the next request) is
        // what the view shows from here on.
        if (refresh)
            renderFinished();
        renderComplete();
        return result;
    }
}

void GenericAppComponent::reportFileProblem (const juce::String& title, const juce::String& message)
{
    if (batchMode)
    {
        std::cerr << title << ": " << message << std::endl;
        juce::JUCEApplicationBase::getInstance() != nullptr
            ? juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (1)
            : (void) 0;
        return;
    }
    showAlert (juce::MessageBoxIconType::WarningIcon, title, message);
}

juce::File GenericAppComponent::proposedImageSaveFile()
{
    auto* props = getUserSettings();
    const auto lastPath = props != nullptr ? props->getValue ("ImagePath") : juce::String();
    if (! juce::File::isAbsolutePath (lastPath))
        return {};
    auto proposed = juce::File (lastPath);
    if (imageFile.getFullPathName().isNotEmpty())
        proposed = proposed.withFileExtension (imageFile.getFileExtension());
    if (! proposed.hasFileExtension (writtenImageTypes))
        proposed = juce::File (lastPath).withFileExtension (".png");

    // The folder stays where the last path points, but the name is a new one: the opened photo is
    // never one confirmation away from being replaced by its effect, nor is an earlier result.
    const auto stem = (imageFile.getFullPathName().isNotEmpty() ? imageFile : proposed).getFileNameWithoutExtension();
    const auto folder = proposed.getParentDirectory();
    const auto extension = proposed.getFileExtension();
    for (int n = 1;; ++n)
    {
        const auto candidate =
            folder.getChildFile (stem + savedNameSuffix + (n > 1 ? "-" + juce::String (n) : "") + extension);
        if (! candidate.exists() || n >= 10000)
            return candidate;
    }
}

juce::File GenericAppComponent::lastSavedPath()
{
    // With the photo's own location chosen, "ImagePath" names the opened photo rather than the
    // last picture saved; the picture this run wrote last is then the one to follow.
    if (lastWrittenImageFile != juce::File())
        return lastWrittenImageFile;
    auto* props = getUserSettings();
    return juce::File (props != nullptr ? props->getValue ("ImagePath") : juce::String());
}

juce::String GenericAppComponent::defaultImageSaveExtension()
{
    // A name typed without an extension takes the one of the last saved path, as a writer knows it.
    const auto last = lastSavedPath();
    return last.hasFileExtension (writtenImageTypes) ? last.getFileExtension().toLowerCase().substring (1)
                                                     : juce::String ("png");
}

juce::File GenericAppComponent::chooseImageSaveFile()
{
    if (batchMode)
        return juce::File (batchOutputPath); // the writer claims the first free numbered name

    // The application's own save dialog: its filters list both cases of each extension.
    const auto chosen = tw::platform::browseForFileToSave (
        "Save Image Location", proposedImageSaveFile(), "*.jpg;*.jpeg;*.png;*.tif", true, defaultImageSaveExtension());
    giveKeyboardBack();
    return chosen;
}

bool GenericAppComponent::hasUnsavedChanges()
{
    return sourceImage != nullptr && undoStack.currentStamp() != keptStamp;
}

void GenericAppComponent::markDocumentKept()
{
    keptStamp = undoStack.currentStamp();
    noteDocumentState();
}

void GenericAppComponent::noteDocumentState()
{
    if (auto* props = getUserSettings())
        props->setValue ("freshProject", ! hasUnsavedChanges());
}

int GenericAppComponent::askToSaveBeforeQuit()
{
    // Return answers Save, Escape Cancel (the framework's keys for the first and last button).
    const int answer = juce::AlertWindow::showYesNoCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Quit " + getAppName() + "?",
        "The picture has changes that were not saved. Save the picture before quitting?", "Save...", "Don't Save",
        "Cancel", this, nullptr);
    giveKeyboardBack();
    return answer;
}

void GenericAppComponent::saveEnded()
{
    if (--savesInProgress > 0 || ! quitAfterSave)
        return;
    quitAfterSave = false;
    // Asked again from the message loop, once the save's modal loops have unwound.
    juce::MessageManager::callAsync (
        []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
}

void GenericAppComponent::saveImage()
{
    const SaveInProgress saving (*this);

    beforeSaveImage();
    lastSavedImageFile = juce::File();
    if (isHostMode (1) && saveImageForHost())
        return;

    // An unattended run knows its output before it renders: a picture too large for a JPEG is
    // refused for that reason, not after a render of minutes fails for another.
    if (batchMode && sourceImage != nullptr)
    {
        const auto planned = chooseImageSaveFile();
        if (planned.hasFileExtension ("jpg;jpeg"))
            if (const auto tooLarge =
                    ImageFileWriters::jpegSizeProblem (planned, sourceImage->width, sourceImage->height);
                tooLarge.isNotEmpty())
            {
                reportFileProblem ("Save Image", tooLarge);
                return;
            }
    }

    std::unique_ptr<SxImageRgbaBytes> result (renderFullResolution (false));
    fullResolutionImage = nullptr; // owned here from now on

    auto output = chooseImageSaveFile();
    if (output == juce::File())
        return;
    if (result == nullptr)
    {
        if (batchMode && sourceImage == nullptr && batchLoadFailed)
            return; // the load said why, once
        reportFileProblem ("Save Image", sourceImage == nullptr
                                             ? juce::String ("There is no image to save. Open a photo first.")
                                             : juce::String ("The picture could not be rendered at full size "
                                                             "(there is not enough memory)."));
        return;
    }

    auto* props = getUserSettings();
    if (output.getFileExtension().isEmpty())
    {
        const auto lastExtension = lastSavedPath().getFileExtension();
        if (lastExtension.isNotEmpty())
            output = juce::File (output.getFullPathName() + lastExtension);
    }

    const bool jpeg = output.hasFileExtension ("jpg") || output.hasFileExtension ("jpeg");
    const bool png = output.hasFileExtension ("png");
    const bool tiff = output.hasFileExtension ("tiff") || output.hasFileExtension ("tif");

    if (! useImageLocation && props != nullptr)
    {
        props->setValue ("ImagePath", output.getFullPathName());
        settings->saveIfNeeded();
    }

    if (! jpeg && ! png && ! tiff)
    {
        reportFileProblem ("Save Image",
                           "\"" + output.getFileName() +
                               "\" has no image type that can be written. Use .jpg, .jpeg, .png, .tif or .tiff.");
        return;
    }

    // An unattended run never replaces a file: it takes the first free numbered name, claimed in
    // the same step as the finished file appears, so parallel runs to one name keep every result.
    juce::File batchName;
    juce::File* const claimed = batchMode ? &batchName : nullptr;
    const auto written = writeRenderedImage (output, *result, claimed);

    if (written.wasOk())
    {
        lastSavedImageFile = batchMode ? batchName : output;
        lastWrittenImageFile = lastSavedImageFile;
        // The name taken may be a numbered one (the asked one was there already): a script reads
        // it here.
        if (batchMode)
            std::cout << lastSavedImageFile.getFullPathName() << std::endl;
        // The edits are kept in the picture: quitting no longer asks about them (the next edit
        // marks the document changed again).
        markDocumentKept();
    }
    else
        reportFileProblem ("Save Image", written.getErrorMessage());
}

juce::Result GenericAppComponent::writeRenderedImage (const juce::File& output, SxImageRgbaBytes& result,
                                                      juce::File* claimed)
{
    const bool jpeg = output.hasFileExtension ("jpg") || output.hasFileExtension ("jpeg");
    const bool tiff = output.hasFileExtension ("tiff") || output.hasFileExtension ("tif");
    if (! jpeg && ! tiff && ! output.hasFileExtension ("png"))
        return juce::Result::fail ("\"" + output.getFileName() +
                                   "\" has no image type that can be written. Use .jpg, .jpeg, .png, .tif or .tiff.");
    if (tiff)
        return ImageFileWriters::writeTiff (output, result, imageDpiX, imageDpiY, claimed);

    auto fileProperties = imageMetadata;
    fileProperties.set ("resX", (double) imageDpiX);
    fileProperties.set ("resY", (double) imageDpiY);
    // The render is not needed afterwards: a JPEG is coded straight from it, each row flattened
    // onto white as it is coded, and a PNG's framework image is made over its own memory; neither
    // makes a second full-size copy.
    if (jpeg)
    {
        // The pixels were turned upright when the photo was opened.
        tw::setCarriedExifOrientationNormal (fileProperties);
        // The quality chosen in the settings panel.
        auto* props = getUserSettings();
        const float quality = sxJpegQualityForChoice (props != nullptr ? props->getIntValue (sxImageQualityKey, 2) : 2);
        return ImageFileWriters::writeJpeg (output, result, 0xffffffff, fileProperties, claimed, quality);
    }
    auto framework = result.convertToJuceImageInPlace();
    *framework.getProperties() = fileProperties;
    return ImageFileWriters::writePng (output, framework, claimed);
}
