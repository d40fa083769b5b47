#pragma once
#include "imagecore/pixels/FloatBox.h"
#include <JuceHeader.h>
#include <memory>

class SxImageRgbaBytes;

// A photograph decoded from a file, upright, with its resolution and metadata. Made by
// PhotoFile::decode; nothing outside it changes while a photo is decoded, so a failed decode
// leaves the document as it was.
struct DecodedPhoto
{
    std::unique_ptr<SxImageRgbaBytes> image;
    float dpiX = 72.0f, dpiY = 72.0f;
    juce::NamedValueSet metadata;
    int orientation = 1; // as the file stated it (1 when it says nothing); the image is upright
    juce::String error;  // why the file could not be opened; empty on success
    // Said of a photo that opened all the same, but not whole (a PNG, JPEG, GIF or TIFF whose
    // data is damaged or ends early: what could not be read is filled in); empty for a sound file.
    juce::String warning;

    bool ok() const noexcept { return image != nullptr && error.isEmpty(); }
};

namespace PhotoFile
{
// What the warning of a damaged photo says after its name: intactRows rows read before the first
// damage and rowsRead rows that the data gave at all (each -1 when not known), of storedRows.
juce::String describeDamage (int intactRows, int rowsRead, int storedRows, juce::int64 fileBytes);

// Names ending with "tif" or "tiff", ignoring case.
bool isTiffName (const juce::File& file);

// Decodes the file: TIFF through libtiff, colour and grey JPEGs straight into the upright picture
// (tw::decodeJpegUpright), everything else through the project's own format list; JPEG Exif
// orientation and resolution are applied. Any thread: the process-wide Exif record is held locked
// while it is read and used.
DecodedPhoto decode (const juce::File& file);

// Makes decode the loader behind every checked image-file load of the lower libraries (the custom
// image chooser's among them), so that a picture chosen there is read as an opened photo is:
// upright, TIFF included. The application does it once at start-up.
void installAsImageFileLoader();

// The general road's steps on their own, which decode takes for every file the straight JPEG
// decoder leaves (the benchmark times them one by one; tests compare the two roads).
DecodedPhoto decodePixels (const juce::File& file);
void applyJpegExif (const juce::File& file, DecodedPhoto& photo);

// A new upright image for the Exif orientation 2..8 (mirrors and quarter turns); null for 1 or
// any value outside 1..8, which leave the image as it is.
std::unique_ptr<SxImageRgbaBytes> createUpright (const SxImageRgbaBytes& stored, int orientation);

// The box of a w x h image (inclusive edges (0, 0, w - 1, h - 1)) fitted into the target box
// (0, 0, W, H) with the aspect ratio kept and centred, in integer arithmetic; a source one pixel
// wide or high is left unchanged. The pixel size of the result is (right - left + 1) x
// (bottom - top + 1).
FloatBox fitImageBox (int width, int height, const FloatBox& target);

// The working image: the whole source resampled into the fitted size of the preview box
// (bilinear, or area average when areaAverage is set). Null when it cannot be allocated.
std::unique_ptr<SxImageRgbaBytes> createWorkingImage (const SxImageRgbaBytes& source, const FloatBox& previewBox,
                                                      bool areaAverage);
} // namespace PhotoFile
