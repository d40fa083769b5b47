#pragma once
#include <JuceHeader.h>
#include <functional>

class SxImageRgbaBytes;

// The frame's file writers. Every writer writes a temporary file beside the target and renames it
// over the target only when everything was written, so a failed save leaves an existing file as it
// was. Each returns a juce::Result whose message, on failure, can be shown to the user as it is.
namespace ImageFileWriters
{
// Opens a temporary file beside the target, hands the writer a buffered stream on it (16384
// bytes), and renames it over the target when the writer returned true and every byte reached the
// disk. A failure otherwise, saying why; the temporary file is removed.
//
// With freeNameWritten, an existing file is never replaced: the finished file takes the first
// free name of target, "<name> (1)<ext>", "<name> (2)<ext>" ..., claimed in one step (see
// tw::platform::renameIfAbsent), so runs writing to one name at once each get their own file;
// the name taken is stored there.
juce::Result writeAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                              juce::File* freeNameWritten = nullptr);

// The largest width and height a JPEG file can hold (libjpeg refuses anything larger).
constexpr int maxJpegSide = 65500;

// Why a width x height picture cannot be written as the JPEG target (one sentence naming the
// limit), or empty when it can. The JPEG writers below refuse such a picture with it.
juce::String jpegSizeProblem (const juce::File& target, juce::int64 width, juce::int64 height);

// PNG or JPEG through the project's own formats (resolution from "resX"/"resY", JPEG markers
// from the image's properties).
juce::Result writePng (const juce::File& target, const juce::Image& image, juce::File* freeNameWritten = nullptr);
// quality: 0..1, or negative for the format's default (0.85).
juce::Result writeJpeg (const juce::File& target, const juce::Image& image, juce::File* freeNameWritten = nullptr,
                        float quality = -1.0f);
// A render as a JPEG, flattened onto background row by row as it is coded, in place: the render
// is used up, and no full-size framework copy is made. properties: the resolution ("resX",
// "resY") and segments to write, as an image carries them.
juce::Result writeJpeg (const juce::File& target, SxImageRgbaBytes& image, juce::uint32 background,
                        const juce::NamedValueSet& properties, juce::File* freeNameWritten = nullptr,
                        float quality = -1.0f);

// Uncompressed 8-bit RGBA TIFF of straight (unassociated) alpha: ExtraSamples = 2, the
// resolutions in XResolution / YResolution.
juce::Result writeTiff (const juce::File& target, const SxImageRgbaBytes& image, double dpiX, double dpiY,
                        juce::File* freeNameWritten = nullptr);

// The numbered names tried for an unattended run's output: n = 0 is the path itself, then
// "<name> (n)<ext>" in the same folder.
juce::File numberedOutputFile (const juce::File& output, int n);

// The next free name for an unattended run's output: the path itself when nothing is there, else
// the first numbered name that does not exist. Only a guess of what a write will take: other
// processes may take it meanwhile, so writers claim names through freeNameWritten instead.
juce::File nextFreeOutputFile (const juce::File& output);

// Test hook standing in for a full disk: while set to n >= 0, each stream opened by
// writeAtomically accepts n bytes and then fails. -1 (the default) switches it off.
void setSimulatedDiskSpace (juce::int64 bytes);
} // namespace ImageFileWriters
