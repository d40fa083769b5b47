#include "app/GenericAppComponent.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"

namespace
{
// Exchange paths are stored in the host's form (".\\.BrivImg.dat"); relative ones are taken
// from the working folder.
juce::File exchangeFile (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path).replaceCharacter ('\\', '/'));
}
} // namespace

bool GenericAppComponent::readHostExchangeImage (const std::string& path, bool headerOnly)
{
    if (! isHostMode (1))
        return false;
    const auto file = exchangeFile (path);
    HostExchangeImage in;
    if (const auto read = readHostExchangeFile (file, headerOnly, in); read.failed())
    {
        juce::Logger::writeToLog ("The host's picture could not be read: " + read.getErrorMessage());
        return false;
    }
    hostEffectName = in.effectName;
    hostImageFlag = in.imageFlag;
    if (headerOnly)
        return true;

    // Converted into temporaries first: a picture that cannot be held changes nothing.
    std::unique_ptr<SxImageRgbaBytes> picture;
    std::unique_ptr<SxImageAlphaByte> mask;
    if (! convertHostPicture (in, picture, mask))
        return false;

    stopPresetPreviewThread();
    finishPreviewRenderNow();
    finishOriginalCopy();
    hostImageRecord = in.record;
    hostMask = std::move (mask);
    hostMask2.reset();
    auto oldSource = std::move (sourceImage);
    sourceImage = std::move (picture);
    file.deleteFile();

    SxPropertySet actionData;
    if (hostImageFlag != 0)
        actionData = loadPropertySetFile (exchangeFile (hostActionDataPath));
    // Starts the fresh project on the new picture; only then may the old one go.
    applyHostActionData (actionData);
    oldSource.reset();
    return true;
}

bool GenericAppComponent::writeHostExchangeImage (const SxImageRgbaBytes& result)
{
    if (! isHostMode (1))
        return false;
    hostOutputBlock = convertToHostPicture (hostImageRecord, result, hostMask.get());
    return ! hostOutputBlock.isEmpty();
}

bool GenericAppComponent::applyHostMask (SxImageRgbaBytes* result, SxImageRgbaBytes* source, SxImageAlphaByte* mask)
{
    if (! isHostMode (1) || result == nullptr || source == nullptr || mask == nullptr)
        return false;
    if (result->width != source->width || result->height != source->height || mask->width != source->width ||
        mask->height != source->height)
        return false;
    result->compositeOverThroughMask (*source, *mask, nullptr);
    result->multiplyAlphaByImageAlpha (*source, nullptr);
    return true;
}

void GenericAppComponent::applyHostActionData (const SxPropertySet& hostEffectState)
{
    if (hostImageFlag == 0)
    {
        // No action data: the user works on the host's picture in the window.
        startFreshProject (false);
        restoreControls();
        return;
    }

    // A repeat run: the host's last effect goes onto the picture and the result straight back.
    previewsDisabled = true;
    startFreshProject (false);
    if (layerManager == nullptr || sourceImage == nullptr || workingImage == nullptr)
        return;
    auto state = hostEffectState;
    if (isLayerMode())
    {
        setActiveTool (nullptr);
        layerManager->loadLayers (state, this, LayerStateOptions(), false);
    }
    else
    {
        restoreControls();
        for (size_t i = 0; i < effectGroups.size(); ++i)
            if (effectGroups[i].name == hostEffectName)
                currentEffectGroupIndex = (int) i;
        // An effect the current group does not have leaves the group's first.
        const auto effectName = state.getValue ("EffectName");
        const int index = findPrototypeIndex ([&] (Layer& p) { return p.getTypeName() == effectName; });
        selectEffect (juce::jmax (0, index), false);
        if (auto* first = layerManager->getFirstEffectLayer())
        {
            first->loadState (state, LayerStateOptions());
            first->rescaleToImage (workingImage.get(), sourceImage.get());
        }
    }
    layerManager->economy = true;
    if (auto* base = baseLayerOf (layerManager))
        base->image = sourceImage.get();
    layerManager->markAllDirty();
    saveImage();
}

juce::String GenericAppComponent::createHostActionData()
{
    SxPropertySet state;
    auto* first = layerManager != nullptr ? layerManager->getFirstEffectLayer() : nullptr;
    if (isLayerMode() && layerManager != nullptr)
        layerManager->saveLayers (state, LayerStateOptions());
    else if (first != nullptr)
        first->saveState (state, LayerStateOptions());
    state.setValue ("EffectName", first != nullptr ? first->getTypeName() : juce::String());
    const auto root = state.createPlistXml();
    return root != nullptr ? createPlistDocumentText (*root) : juce::String();
}

bool GenericAppComponent::saveImageForHost()
{
    stopPresetPreviewThread();
    const bool exchangeHost = isHostMode (2) || isHostMode (9) || isHostMode (10);
    const bool fileHost = isHostMode (3) || isHostMode (4) || isHostMode (8);
    if (! exchangeHost && ! fileHost)
        return false;

    std::unique_ptr<SxImageRgbaBytes> result (renderFullResolution (false));
    fullResolutionImage = nullptr; // owned here from now on
    if (result == nullptr)
    {
        reportFileProblem ("Save Image", "The picture could not be rendered at full size.");
        return true;
    }

    if (exchangeHost)
    {
        // The host takes ".BrivData.dat" as the sign that the picture is ready, so it is written only
        // after the picture was written completely; a failed write leaves the host waiting rather
        // than reading half a file.
        const auto pictureFile = exchangeFile (hostImagePath);
        const auto readyFile = exchangeFile (hostDataPath);
        readyFile.deleteFile();
        if (hostMask != nullptr && sourceImage != nullptr)
        {
            // What the host protects keeps the photo's own pixels.
            std::unique_ptr<SxImageAlphaByte> mask (hostMask->clone());
            if (mask != nullptr)
            {
                mask->resize (sourceImage->width, sourceImage->height, 1);
                applyHostMask (result.get(), sourceImage.get(), mask.get());
            }
        }
        const auto handedBack =
            writeHostExchangeImage (*result)
                ? writeHostResultFile (pictureFile, getAppName(), createHostActionData(), hostOutputBlock)
                : juce::Result::fail ("the result does not fit the host's picture");
        if (handedBack.failed())
        {
            reportFileProblem ("Save Image", "The result could not be handed back to the host application: " +
                                                 handedBack.getErrorMessage() + ".");
            return true;
        }
        StateFileStream ready;
        const bool signalled = ready.open (readyFile, "w+b") && (ready.writeInt32 (32), ready.ok());
        ready.close();
        if (! signalled)
        {
            reportFileProblem ("Save Image", "The host application could not be told that the result is ready.");
            return true;
        }
    }
    else
    {
        // The host hands the photo's own file over and reads it back.
        if (const auto written = writeRenderedImage (imageFile, *result, nullptr); written.failed())
        {
            reportFileProblem ("Save Image", written.getErrorMessage());
            return true;
        }
        lastSavedImageFile = imageFile;
    }
    result.reset();
    // The host waits for the window to go; nothing is left to ask the user.
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
    return true;
}
