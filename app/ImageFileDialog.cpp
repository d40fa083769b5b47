#include "app/ImageFileDialog.h"
#include "platform/NativeFileDialog.h"
#include "platform/ThreadChecks.h"

juce::String chooseImageFile()
{
    TW_ASSERT_MESSAGE_THREAD();
    // The platform dialog offers the patterns in both cases, so "IMG_0001.JPG" shows too.
    const auto chosen =
        tw::platform::browseForFileToOpen ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif");
    return chosen == juce::File() ? juce::String() : chosen.getFullPathName();
}
