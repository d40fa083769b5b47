#include "app/GenericAppComponent.h"
#include "imagecore/SxImage.h"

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
    juce::String error;
    if (! readHostExchangeFile (file, headerOnly, in, error))
    {
        juce::Logger::writeToLog ("The host's picture could not be read: " + error);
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
    hostImageRecord = in.record;
    hostMask = std::move (mask);
    hostMask2.reset();
    auto* oldSource = sourceImage;
    sourceImage = picture.release();
    startFreshProject (false);
    delete oldSource;
    file.deleteFile();

    SxPropertySet actionData;
    if (hostImageFlag != 0)
        actionData = loadPropertySetFile (exchangeFile (hostActionDataPath));
    applyHostActionData (actionData);
    return true;
}

bool GenericAppComponent::writeHostExchangeImage (const SxImageRgbaBytes& result)
{
    if (! isHostMode (1))
        return false;
    hostOutputBlock = convertToHostPicture (hostImageRecord, result, hostMask.get());
    return ! hostOutputBlock.isEmpty();
}
