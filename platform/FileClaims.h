#pragma once
#include <JuceHeader.h>

namespace tw::platform
{
// Gives a complete file a name only when nothing has that name yet, in one step: of several
// processes publishing to the same name at once exactly one wins, and the others learn that the
// name is taken (instead of checking first and then renaming over a file that appeared meanwhile).
// A reader never sees a partly written file under the name.
enum class ClaimResult
{
    claimed, // source now has the target's name
    taken,   // something already has that name; source is unchanged
    failed   // neither (no permission, another volume ...); source is unchanged
};

ClaimResult renameIfAbsent (const juce::File& source, const juce::File& target);

// Writes size bytes as a new file named target, in one step where the file system allows it: the
// bytes go into a file without a name in target's folder, which takes the name only once they are
// all written and only when nothing has it yet. A write cut off at any point leaves nothing behind,
// so no temporary name needs recording. failed also means that the file system cannot do this;
// the caller then writes the file the usual way.
ClaimResult writeNewFile (const juce::File& target, const void* data, size_t size);

// One lock file per application folder, held shared by every running instance for its whole
// life. Start-up work that removes what an earlier, killed instance left behind must run only
// when no other instance is alive: tryBecomeSole() succeeds only then. The lock is released by
// the operating system when a process ends, however it ends.
class InstanceLock
{
public:
    explicit InstanceLock (const juce::File& lockFile);
    ~InstanceLock();

    // True when no other process holds the lock: this one then holds it exclusively until
    // shareAgain(). False when another instance runs (or the lock cannot be taken at all).
    bool tryBecomeSole();
    // Returns to the shared hold that every running instance keeps.
    void shareAgain();

private:
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};
} // namespace tw::platform
