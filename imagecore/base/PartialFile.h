#pragma once
#include <JuceHeader.h>
#include <optional>

// A file written under a temporary name beside its target and renamed over the target once it is
// complete, so that a failed or killed write never leaves half a file under the real name.
//
// The temporary name begins with a reserved hidden prefix that no name a user chooses (presets,
// projects, palettes) can begin with, so nothing of the user's can ever be taken for one of ours.
// While a temporary may exist, a record of it lies in the application folder's "Pending writes"
// folder, wherever the temporary itself lies (beside a picture or a project the user saves, or
// inside the application folder): a start after a kill removes what the records name (StaleFiles)
// and nothing else. A temporary outside the application folder is recorded together with the
// identity of the folder it lies in, taken when the write begins, so that only the very folder the
// save chose is ever cleaned, whatever its path leads to later. Nothing is recorded for a write
// outside the application folder while that folder does not exist (tools and builds that never ran
// the application), nor for one whose folder does not exist yet.
//
// The temporary is deleted, and the record removed, when the object dies.
class PartialFile
{
public:
    // Every temporary name begins with this; a name the user types never does (a leading "." is
    // refused for every name the user gives a file).
    static constexpr const char* reservedPrefix = ".~tw-partial-";

    // True for a name that begins with the reserved prefix.
    static bool hasReservedName (const juce::String& fileName);

    // The folder of the records of pending writes, inside the application folder.
    static juce::File pendingWritesFolder (const juce::File& applicationFolder);

    // What a record says: the temporary's full path and, for a temporary outside the application
    // folder, the device and inode numbers of the folder that holds it.
    struct Record
    {
        juce::String path;
        bool besideUserFile = false;
        juce::uint64 folderDevice = 0, folderInode = 0;
    };
    // The record's text read back; nothing when the text is no record.
    static std::optional<Record> parseRecord (const juce::String& text);

    explicit PartialFile (const juce::File& target);
    ~PartialFile();

    // The temporary file to write; it does not exist until the caller writes it.
    const juce::File& getFile() const noexcept { return temporary; }
    const juce::File& getTargetFile() const noexcept { return target; }

    // Renames the temporary over the target. False (target untouched) when the temporary is
    // missing or cannot be renamed.
    bool overwriteTargetFileWithTemporary() const;

private:
    juce::File target, temporary, record;
    JUCE_DECLARE_NON_COPYABLE (PartialFile)
};
