#pragma once
#include <JuceHeader.h>

// Temporary files that a killed process leaves behind. Every file is written to a temporary
// file beside its target and renamed over it, so a kill never damages a file, but it can leave
// the temporary: in the application folder (settings, presets, swap files) and in the folder the
// user saves pictures to. Start-up removes them, but only when no other instance runs (one of
// them may be writing right now; see tw::platform::InstanceLock).
namespace StaleFiles
{
// True for the names our temporary files get: the framework's "<name>_temp<hex><ext>", hidden
// or not.
bool isTemporaryName (const juce::String& fileName);

// A temporary file written outside the application folder is recorded in the application folder
// for as long as it may exist, so that a later start can find it after a kill. The record is
// removed when the object dies.
class PendingWrite
{
public:
    explicit PendingWrite (const juce::File& temporaryFile);
    ~PendingWrite();

private:
    juce::File record;
    JUCE_DECLARE_NON_COPYABLE (PendingWrite)
};

// Removes from the application folder (and its subfolders) every file with a temporary name,
// the swap files ("*.tmp" in the folder itself), and every recorded temporary file elsewhere
// that still exists under a temporary name, with its record. Returns the number of files removed.
int removeLeftovers (const juce::File& applicationFolder);

// The folder of the records of pending writes, inside the application folder.
juce::File pendingWritesFolder (const juce::File& applicationFolder);
} // namespace StaleFiles
