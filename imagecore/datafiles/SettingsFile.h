#pragma once
#include <JuceHeader.h>

// A settings file in the framework's XML properties-file layout (a "PROPERTIES" element holding
// one "VALUE" element per key, with the value in a "val" attribute or, when it is XML itself, as
// a child element), read and written by our own code instead of juce::PropertiesFile:
// - the text goes through the guarded parser (nesting depth, entity and size limits, no document
//   type subsets), so a hostile file can neither exhaust the stack nor pull in other files;
// - loading and saving take time linear in the number of keys (the framework's own reader and
//   writer are quadratic: 100,000 keys never finish);
// - a file that cannot be read is moved aside to a numbered backup before the defaults take its
//   place, and the backup is reported once through damagedFileBackup().
// Saving writes a temporary file beside the target and renames it over the target.
class SettingsFile : public juce::PropertySet
{
public:
    // saveAtOnce: every change is written at once (otherwise only by save/saveIfNeeded).
    SettingsFile (const juce::File& file, bool saveAtOnce);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Re-reads the file, replacing the values held. Fails when the file exists but cannot be
    // read; the values are then empty and the file has been moved to damagedFileBackup().
    juce::Result reload();

    juce::Result save();
    juce::Result saveIfNeeded();
    bool needsToBeSaved() const;
    void setNeedsToBeSaved (bool needsToBeSaved);

    // The backup a damaged file was moved to by the last reload (none when the file was sound).
    const juce::File& damagedFileBackup() const noexcept { return damagedBackup; }

    // Every backup made since the last call, by any settings file of the process: the start-up
    // tells the user about them once.
    static juce::Array<juce::File> takeDamagedBackups();

    // Files larger than this are treated as damaged: no settings file of ours comes near it.
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    // The numbered backup name used for a damaged file: "<name> (damaged 1).<ext>", then 2, 3 ...
    static juce::File nextDamagedBackupName (const juce::File& file);

protected:
    void propertyChanged() override;

private:
    bool loadFromFile();

    juce::File file;
    juce::File damagedBackup;
    bool saveImmediately;
    bool needsWriting = false;
    bool loading = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
