#pragma once
#include <JuceHeader.h>

// Files that a killed process leaves behind. Every file is written to a temporary beside its
// target and renamed over it (PartialFile), so a kill never damages a file, but it can leave the
// temporary, in the application folder or beside a picture or project the user saved; the swap
// files of the opened photo and of paged-out images stay too. Start-up removes them, but only when
// no other instance runs (one of them may be writing right now; see
// tw::platform::InstanceLock), and never a temporary whose recording process still runs.
//
// Only what is ours for certain goes: a temporary that a record in the "Pending writes" folder
// names, and the swap files by their exact names. Nothing is found by a pattern, no folder is
// walked and no symbolic link is followed to the file itself, so a file of the user's (a preset,
// a picture, or anything a link leads to) is never touched, and the work is bounded however the
// folders are made. Inside the application folder the recorded path must be reached through real
// folders only. Beside a file of the user's the recorded folder is reached by its path (links on
// the way included: the user's chosen folder may lie behind one) but must be the very folder the
// save chose, by device and inode; the temporary must lie directly in it.
namespace StaleFiles
{
// True for the names the swap code gives its files in the application folder: the copy of the
// opened photo and the page files of images ("<number>.tmp").
bool isSwapFileName (const juce::String& fileName);

// Removes every recorded temporary that still exists (a regular file, not a link, under the
// reserved prefix and the exact recorded name, in the place its record allows as said above),
// every record read (those that name anything else delete nothing), and the swap files in the
// application folder itself. Records of a process that still runs (this one included) are left
// alone, with their temporaries. Returns the number of files removed.
int removeLeftovers (const juce::File& applicationFolder);
} // namespace StaleFiles
