#pragma once
#include "imagecore/codecs/PhotoFile.h"
#include "imagecore/pixels/SxImage.h"

#include <JuceHeader.h>
#include <optional>

// The photo named on the command line, decoded on a thread of its own from the program's start
// while the window and its panels are built (the two take about as long), so that the window's
// first load of it finds the pixels ready.
namespace photoahead
{
// Starts decoding file (nothing when it is not a file); a decode started before is dropped, unless
// it is of that very file and not taken yet: that one goes on.
void start (const juce::File& file);
// The decoded photo of file, once, when the decode started was for that very file; else nothing
// (the caller decodes it then).
std::optional<DecodedPhoto> take (const juce::File& file);
// Drops a decode nobody took (the file was a project), waiting for its thread.
void drop();
} // namespace photoahead
