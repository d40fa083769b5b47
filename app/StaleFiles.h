#pragma once
#include <JuceHeader.h>

// Files that a killed process leaves behind in the application folder. Every file is written to a
// temporary beside its target and renamed over it (PartialFile), so a kill never damages a file,
// but it can leave the temporary; the swap files of the opened photo and of paged-out images stay
// too. Start-up removes them, but only when no other instance runs (one of them may be writing
// right now; see tw::platform::InstanceLock).
//
// Only what is ours for certain goes: a temporary that a record in the "Pending writes" folder
// names, and the swap files by their exact names. Nothing is found by a pattern, no folder is
// walked and no symbolic link is followed, so a file of the user's (a preset, or anything a link
// in the folder leads to) is never touched, and the work is bounded however the folder is made.
namespace StaleFiles
{
// True for the names the swap code gives its files in the application folder: the copy of the
// opened photo and the page files of images ("<number>.tmp").
bool isSwapFileName (const juce::String& fileName);

// Removes every recorded temporary that still exists inside the application folder (a regular
// file under the reserved prefix, reached without any symbolic link), every record (those that
// name anything else delete nothing), and the swap files in the folder itself. Records of this
// process are left alone. Returns the number of files removed.
int removeLeftovers (const juce::File& applicationFolder);
} // namespace StaleFiles
