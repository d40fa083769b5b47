#pragma once
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <functional>
#include <memory>

// Shows the open dialog for one image file, in startFolder when that is a folder (else where the
// framework starts); the full path, or an empty string when cancelled. Message thread only.
juce::String chooseImageFile (const juce::File& startFolder = {});

// Lets the user choose an image through chooseImageFile and loads it as loadRgbaImageFile does
// (upright, checked); null when the dialog is cancelled or the file does not load. Tests pass their
// own chooser in place of the dialog.
std::unique_ptr<SxImageRgbaBytes> chooseAndLoadRgbaImage (const std::function<juce::String()>& chooser = []
                                                          { return chooseImageFile(); });
