#pragma once
#include <JuceHeader.h>
#include <vector>

// The application's file dialogs. Every chooser is juce::FileChooser with the native dialog, but
// what it offers comes from fixed filter tables chosen by the kind of dialog and by what the
// caller's pattern string mentions, not from the caller's pattern string itself. File names are
// case-sensitive here, so every table lists its patterns in both cases. A save dialog adds a
// default extension to a name typed without one.
namespace tw::platform
{
struct FileDialogFilterEntry
{
    juce::String displayName;
    juce::String patterns; // ";"-separated wildcards
};

struct FileDialogFilter
{
    std::vector<FileDialogFilterEntry> entries;
    int selectedEntry = 1;         // 1-based, as the dialog numbers them
    juce::String defaultExtension; // without the dot

    // Every pattern of every entry, ";"-separated, without duplicates.
    juce::String allPatterns() const;
    const FileDialogFilterEntry& selected() const;
};

// The table, the selected entry and the default extension for a dialog, from its kind, the
// caller's pattern string and the initial file.
FileDialogFilter chooseFileDialogFilter (bool isSaveDialog, const juce::String& callerPatterns,
                                         const juce::File& initialFile);

// The chosen file with the default extension appended when its name has none (save dialogs).
juce::File withDefaultExtension (const juce::File& chosen, const juce::String& defaultExtension);

// The name field of a file dialog's browser (for tests and the window probe); null when it has none.
juce::TextEditor* findFileNameField (juce::FileBrowserComponent& browser);

// Modal, message thread only. Both return the chosen file, or juce::File() when cancelled. The
// dialog opens with the keyboard in its name field; an initial folder (rather than a file) opens
// the dialog there with an empty name.
juce::File browseForFileToOpen (const juce::String& title, const juce::File& initialFile, const juce::String& patterns);
// When a default extension is appended to a typed name and that file exists, the user is asked
// before it is replaced (the dialog itself asked about the name as typed). A non-empty
// defaultExtension (without its dot) replaces the one the filter table chooses.
juce::File browseForFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                                bool warnAboutOverwriting, const juce::String& defaultExtension = {});
} // namespace tw::platform
