/*
 * Asks the user for an image file and loads the chosen one, with the asking passed in as a
 * function so that the loading works without a dialog.
 */
#include "app/ImageFileDialog.h"
#include "imagecore/codecs/ImageFileLoad.h"
#include "platform/NativeFileDialog.h"
#include "platform/ThreadChecks.h"

juce::String chooseImageFile (const juce::File& startFolder)
{
    TW_ASSERT_MESSAGE_THREAD();
    // The platform dialog offers the patterns in both cases, so "IMG_0001.JPG" shows too.
    const auto chosen = tw::platform::browseForFileToOpen (
        "Image Selection", startFolder.isDirectory() ? startFolder : juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif");
    return chosen == juce::File() ? juce::String() : chosen.getFullPathName();
}

std::unique_ptr<SxImageRgbaBytes> chooseAndLoadRgbaImage (const std::function<juce::String()>& chooser)
{
    const auto path = chooser != nullptr ? chooser() : juce::String();
    // juce::File expects an absolute path, so a relative one from a chooser counts as no choice.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    return loadRgbaImageFile (juce::File (path));
}
