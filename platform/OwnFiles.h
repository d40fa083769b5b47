#pragma once
#include <JuceHeader.h>
#include <optional>

namespace tw::platform
{
// Reading what lies in our own folders (settings, presets, reminders, colour history, crash
// reports, the send-to folder and its icons) without trusting what is there. Anyone can leave a
// named pipe, a device, a socket or a link loop where a file is expected: opening a pipe for
// reading waits for a writer forever, and a recursive walk through "ln -s . a" never ends. So:
// - a file is read only when it is a regular file (links to one are followed); it is opened
//   without blocking and checked again on the open handle, so nothing swapped in between the
//   look and the open can block either;
// - a file is read only up to a bound given by the caller, and a larger one is refused whole;
// - a folder walk lists regular files only, never enters a linked folder and stops at a depth
//   and a count.

// True when the path names a regular file (after following links), checked without opening it.
bool isRegularFile (const juce::File& file);

// The whole file when it is a regular file of at most maxBytes; nothing otherwise (missing,
// unreadable, not a regular file, larger than maxBytes).
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

// The same as text, decoded as juce::File::loadFileAsString decodes (UTF-8, or UTF-16 with a
// byte-order mark).
std::optional<juce::String> readRegularTextFile (const juce::File& file, juce::int64 maxBytes);

struct FolderScan
{
    // Wildcards separated by ';' ("*.pre*;*.jpg"), matched against file names as the file system
    // compares names.
    juce::String pattern = "*";
    // 0 lists the folder itself only; n also lists n levels of sub-folders below it.
    int maxDepth = 0;
    // The walk stops after this many files (and after ten times as many entries looked at).
    int maxFiles = 10000;
    bool includeHidden = true;
};

// The regular files (links to regular files included) in folder and, within scan.maxDepth, in its
// real sub-folders, in no particular order. A folder reached through a link is never entered, so
// a link back into the tree cannot make the walk loop.
juce::Array<juce::File> listRegularFiles (const juce::File& folder, const FolderScan& scan = {});

} // namespace tw::platform
