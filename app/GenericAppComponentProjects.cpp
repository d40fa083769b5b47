// Project files: the whole document (full-size photo, resolution, effect settings, colour history)
// in the "VER3" container; the older "VER2" and XML forms are read.
#include "app/AppSettings.h"
#include "app/GenericAppComponentLayers.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "imagecore/codecs/PhotoFile.h"
#include "app/ProjectFile.h"
#include "app/ThreadedActivityWindow.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"

juce::String GenericAppComponent::getProjectFileSuffix()
{
    return "." + getProjectExtension();
}

void GenericAppComponent::writeProjectDocument (SxPropertySet& document)
{
    if (sourceImage != nullptr)
        sourceImage->saveToPropertySet (document, "ORIG_IMAGE", false);
    document.setValue ("doc_WidthDPI", (double) imageDpiX);
    document.setValue ("doc_HeightDPI", (double) imageDpiY);
}

void GenericAppComponent::readProjectDocument (SxPropertySet& document)
{
    sourceImage = SxImageRgbaBytes::loadFromPropertySet (document, "ORIG_IMAGE", false);
    imageDpiX = (float) (double) document.getValue ("doc_WidthDPI", "72").getDoubleValue();
    imageDpiY = (float) (double) document.getValue ("doc_HeightDPI", "72").getDoubleValue();
}

void GenericAppComponent::writeProjectFile (const juce::File& file)
{
    if (layerManager == nullptr || sourceImage == nullptr)
    {
        lastProjectWrite = juce::Result::fail ("There is no photo to save in a project.");
        return;
    }
    SxPropertySet set;
    const LayerStateOptions options; // every layer's settings as property-list text
    layerManager->saveLayers (set, options);
    writePaletteSet (set);
    writeProjectDocument (set);
    if (! set.containsKey ("ORIG_IMAGE_data"))
    {
        // The packed form keeps sizes in 16 bits; a larger photo would come back as another one.
        lastProjectWrite =
            juce::Result::fail ("The photo is too large to be kept in a project (at most 32767 pixels a side).");
        return;
    }
    // The current preview: the top layer's cached output, rendering only what is dirty.
    auto* preview = layerManager->renderLayers (nullptr, false, false);
    if (preview == nullptr)
        preview = workingImage.get();
    lastProjectWrite = ImageFileWriters::writeAtomically (file, [&] (juce::OutputStream& out)
                                                          { return ProjectFile::writeVer3 (out, set, preview); });
}

juce::Result GenericAppComponent::saveProjectFileInActivityWindow (const juce::File& file)
{
    // Stays a failure when the activity ends without writing.
    lastProjectWrite = juce::Result::fail ("The project could not be written.");
    const SaveInProgress saving (*this);
    {
        FullResolutionJob job (*this); // no preview render runs on the stack meanwhile
        SaveProjectActivityWindow window (dynamic_cast<GenericAppComponentLayers*> (this));
        window.projectFile = file;
        window.runModal (5);
        if (window.owner == nullptr)
        {
            // The frame's own component has no project commands; it writes directly.
            writeProjectFile (file);
        }
    }
    if (lastProjectWrite.failed())
        reportFileProblem ("Save Project", lastProjectWrite.getErrorMessage());
    return lastProjectWrite;
}

int GenericAppComponent::askToSaveChanges()
{
    const int answer = juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon, "Save Image?",
                                                                   "You have unsaved changes. Would you like to save?");
    giveKeyboardBack();
    return answer;
}

void GenericAppComponent::readProjectFile (const juce::File& file)
{
    auto* props = getUserSettings();
    if (hasUnsavedChanges())
    {
        const int answer = askToSaveChanges();
        if (answer == 0) // cancel
            return;
        if (answer == 1) // yes
        {
            const juce::File last (props->getValue ("ImagePath"));
            if (last.getFileExtension() == getProjectFileSuffix())
            {
                saveProject (0);
                if (lastProjectWrite.failed())
                    return; // the changes were not saved: the open document stays
            }
            else
            {
                props->setValue ("NeedsToLoadImagePath", file.getFullPathName());
                saveProject (1);
                return;
            }
        }
    }

    // Everything is decoded and checked before the current document is touched.
    auto contents = ProjectFile::decode (file);
    std::unique_ptr<SxImageRgbaBytes> newSource;
    float newDpiX = imageDpiX, newDpiY = imageDpiY;
    if (contents.error.isEmpty())
    {
        if (contents.form == ProjectFile::Form::xml)
        {
            newSource = std::move (contents.xmlSourceImage);
        }
        else
        {
            // The hook fills the component's members; they are put back until the load is sure.
            auto keptSource = std::move (sourceImage);
            const float keptX = imageDpiX, keptY = imageDpiY;
            readProjectDocument (contents.set);
            newSource = std::move (sourceImage);
            newDpiX = imageDpiX;
            newDpiY = imageDpiY;
            sourceImage = std::move (keptSource);
            imageDpiX = keptX;
            imageDpiY = keptY;
        }
        if (newSource == nullptr)
            contents.error = "the project holds no photo";
        else if (! (newDpiX > 0.0f && newDpiY > 0.0f && newDpiX < 1.0e6f && newDpiY < 1.0e6f))
            newDpiX = newDpiY = 72.0f;
    }
    std::unique_ptr<SxImageRgbaBytes> newWorking;
    if (contents.error.isEmpty())
    {
        newWorking = PhotoFile::createWorkingImage (*newSource, getPreviewRect(), previewAtFullSize());
        if (newWorking == nullptr)
            contents.error = "there is not enough memory for its preview";
    }
    if (contents.error.isNotEmpty())
    {
        reportFileProblem ("Open Project", "\"" + file.getFileName() + "\" could not be opened: " + contents.error +
                                               ". The current document was left as it was.");
        return;
    }

    stopPresetPreviewThread();
    if (props != nullptr)
    {
        props->setValue ("ImagePath", file.getFullPathName());
        settings->saveIfNeeded();
    }
    rememberOpenFolder (file);
    // Per-photo state goes: preview render, images, the prototypes leave the stack.
    releaseDocument();
    imageMetadata.clear(); // a project carries none, so a JPEG saved from it gets no markers
    // The window names the project it shows (the photo opened before may be none, or another).
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setName (file.getFileName());
    imageDpiX = newDpiX;
    imageDpiY = newDpiY;
    dropOriginalCopy(); // the photo it copies may go now, and nothing else writes the copy
    sourceImage = std::move (newSource);
    workingImage = std::move (newWorking);
    if (! sourceImage->writeSwapFile (originalSwapFileName))
        juce::Logger::writeToLog ("The copy of the project's photo could not be written");
    projectLoaded();

    // The stack: a new base layer on the working image.
    const auto layers = layerManager->getLayers();
    for (size_t i = 1; i < layers.size(); ++i)
        layers[i]->releaseUserInterface();
    layerManager->clearLayers (true, true);
    auto* base = new StaticImageLayer();
    base->manager = layerManager;
    base->image = workingImage.get();
    layerManager->appendLayer (base);
    handWorkingImageToPrototypes (false);

    setDisplayedImage (workingImage.get());
    if (documentView != nullptr)
        documentView->fitInWindow (false);
    undoStack.reset();
    if (! controlsRestored)
    {
        restoreControls();
        controlsRestored = true;
    }
    setActiveTool (nullptr);

    if (contents.set.getAllProperties().size() > 0)
    {
        if (isLayerMode())
        {
            layerManager->loadLayers (contents.set, this, LayerStateOptions(), false);
        }
        else
        {
            // The product's effect layer is the prototype itself, so the stored settings go into
            // the prototype of the stored class rather than into a second instance of it.
            const auto className = contents.set.getValue ("ClassName1");
            selectEffect (findPrototypeIndex ([&] (Layer& p) { return p.getClassName() == className; }), false);
            if (auto* layer = layerManager->getFirstEffectLayer(); layer != nullptr && className.isNotEmpty())
            {
                auto layerSettings = LayerManager::readSetFromText (contents.set, "EffectDictionary1");
                layer->loadState (layerSettings, LayerStateOptions());
            }
        }
        readPaletteSet (contents.set);
        pushUndoState();
        rerender();
    }
    else
    {
        selectEffect (0, false);
        pushUndoState();
        rerender();
    }
    // The project as opened is what its file holds.
    markDocumentKept();
    takeUpDefaultTool();
}
