#include "platform/NativeFileDialog.h"
#include "platform/ThreadChecks.h"

namespace tw::platform
{
namespace
{
const char* const jpgPatterns = "*.jpg;*.JPG;*.JPEG;*.jpeg";
const char* const pngPatterns = "*.png;*.PNG";
const char* const tiffPatterns = "*.tiff;*.tif;*.TIFF";
// Opening reads GIF pictures and TIFFs named in either case too, so the open dialog lists them.
const char* const openTiffPatterns = "*.tiff;*.tif;*.TIFF;*.TIF";
const char* const gifPatterns = "*.gif;*.GIF";

std::vector<FileDialogFilterEntry> openImagesTable()
{
    return { { "All", "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF;*.TIF;*.gif;*.GIF" },
             { "JPG", jpgPatterns },
             { "PNG", pngPatterns },
             { "TIFF", openTiffPatterns },
             { "GIF", gifPatterns } };
}

std::vector<FileDialogFilterEntry> saveImagesTable()
{
    return { { "JPG", jpgPatterns }, { "PNG", pngPatterns }, { "TIFF", tiffPatterns } };
}

// "kvp" counts only where it is not the start of "kvpp".
bool mentionsKvp (const juce::String& text)
{
    for (int i = text.indexOf ("kvp"); i >= 0; i = text.indexOf (i + 1, "kvp"))
        if (text[i + 3] != 'p')
            return true;
    return false;
}

int saveEntryForExtension (const juce::File& initialFile)
{
    const auto ext = initialFile.getFileExtension().toLowerCase();
    if (ext == ".jpg" || ext == ".jpeg")
        return 1;
    if (ext == ".tiff" || ext == ".tif")
        return 3;
    return 2;
}
} // namespace

juce::String FileDialogFilter::allPatterns() const
{
    juce::StringArray all;
    for (const auto& e : entries)
    {
        juce::StringArray parts;
        parts.addTokens (e.patterns, ";", {});
        for (const auto& p : parts)
            all.addIfNotAlreadyThere (p.trim());
    }
    all.removeEmptyStrings();
    return all.joinIntoString (";");
}

const FileDialogFilterEntry& FileDialogFilter::selected() const
{
    jassert (! entries.empty());
    return entries[(size_t) juce::jlimit (0, (int) entries.size() - 1, selectedEntry - 1)];
}

FileDialogFilter chooseFileDialogFilter (bool isSaveDialog, const juce::String& callerPatterns,
                                         const juce::File& initialFile)
{
    FileDialogFilter f;
    if (isSaveDialog)
    {
        f.entries = saveImagesTable();
        f.selectedEntry = saveEntryForExtension (initialFile);
    }
    else
    {
        f.entries = openImagesTable();
        f.selectedEntry = 1;
    }

    const auto replace = [&f] (const char* name, const char* patterns)
    {
        f.entries = { { name, patterns } };
        f.selectedEntry = 1;
    };
    if (mentionsKvp (callerPatterns))
        replace ("Project", "*.kvp");
    else if (callerPatterns.contains ("kxp"))
        replace ("Project", "*.kxp");
    else if (callerPatterns.contains ("kvl"))
        replace ("Color Palette", "*.kvl");
    else if (callerPatterns.contains ("kvpp"))
        replace ("Project", "*.kvpp");
    else if (callerPatterns.contains ("binproj"))
        replace ("Bin Project", "*.binproj");
    else if (callerPatterns.contains ("*.*"))
        replace ("Anything", "*.*");

    f.defaultExtension = "png";
    if (isSaveDialog)
    {
        juce::StringArray tokens;
        tokens.addTokens (callerPatterns, ";,", "\"'");
        tokens.trim();
        tokens.removeEmptyStrings();
        if (tokens.size() == 1)
        {
            const auto token = tokens[0].unquoted();
            if (token.removeCharacters ("*.").isNotEmpty() && token.containsChar ('.'))
                f.defaultExtension = token.fromFirstOccurrenceOf (".", false, false);
        }
    }
    return f;
}

juce::File withDefaultExtension (const juce::File& chosen, const juce::String& defaultExtension)
{
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty() || defaultExtension.isEmpty())
        return chosen;
    return chosen.withFileExtension (defaultExtension);
}

juce::TextEditor* findFileNameField (juce::FileBrowserComponent& browser)
{
    // The browser's one text field of its own is the name field; the folder box is a combo box.
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;
    return nullptr;
}

namespace
{
// The framework's chooser dialog, passing the keyboard it is given on to its name field. The
// window takes the keyboard itself whenever the display server hands it over, which may be after
// it is shown, so the name field is asked for then too, not only once.
class NameFieldDialog : public juce::FileChooserDialogBox, private juce::KeyListener
{
public:
    NameFieldDialog (const juce::String& title, juce::FileBrowserComponent& browser, bool warn)
        : juce::FileChooserDialogBox (title, {}, browser, warn,
                                      browser.findColour (juce::AlertWindow::backgroundColourId))
        , field (findFileNameField (browser))
    {
        if (field != nullptr)
            field->addKeyListener (this);
    }
    ~NameFieldDialog() override
    {
        if (field != nullptr)
            field->removeKeyListener (this);
    }
    void focusGained (FocusChangeType) override { focusNameField(); }
    void focusNameField()
    {
        if (field != nullptr && field->isShowing() && ! field->hasKeyboardFocus (false))
            field->grabKeyboardFocus();
    }

private:
    // The name field keeps Escape to itself; with the keyboard there, Escape still cancels the
    // dialog, as its Cancel button's shortcut does everywhere else in it.
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::escapeKey) || ! isCurrentlyModal())
            return false;
        exitModalState (0);
        return true;
    }

    juce::Component::SafePointer<juce::TextEditor> field;
};

// What juce::FileChooser shows where the desktop offers no dialog program, run modally with the
// keyboard in its name field, so that a name typed at once goes there; the framework's dialog
// keeps the keyboard on its window. The keyboard goes back to where it was. The chosen file, or
// juce::File() when cancelled.
juce::File runFrameworkDialog (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                               int flags)
{
    juce::Component::SafePointer<juce::Component> focusedBefore (juce::Component::getCurrentlyFocusedComponent());
    juce::WildcardFileFilter filter (patterns, {}, {});
    juce::FileBrowserComponent browser (flags, initialFile, &filter, nullptr);
    NameFieldDialog box (title, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);
    box.centreWithDefaultSize (nullptr);
    box.enterModalState (true);
    box.focusNameField();
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible (false);
    if (focusedBefore != nullptr && focusedBefore->isShowing())
        focusedBefore->grabKeyboardFocus();
    return chosen && browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
}
} // namespace

juce::File browseForFileToOpen (const juce::String& title, const juce::File& initialFile, const juce::String& patterns)
{
    TW_ASSERT_MESSAGE_THREAD();
    const auto filter = chooseFileDialogFilter (false, patterns, initialFile);
    if (! juce::FileChooser::isPlatformDialogAvailable())
        return runFrameworkDialog (title, initialFile, filter.selected().patterns,
                                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    juce::FileChooser chooser (title, initialFile, filter.selected().patterns, true);
    if (chooser.browseForFileToOpen())
        return chooser.getResult();
    return {};
}

juce::File browseForFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                                bool warnAboutOverwriting, const juce::String& defaultExtension)
{
    TW_ASSERT_MESSAGE_THREAD();
    auto filter = chooseFileDialogFilter (true, patterns, initialFile);
    if (defaultExtension.isNotEmpty())
        filter.defaultExtension = defaultExtension;
    // One list for the whole table, so files of every offered kind stay visible whichever kind
    // the initial name has.
    juce::File typed;
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        typed = runFrameworkDialog (title, initialFile, filter.allPatterns(),
                                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                        (warnAboutOverwriting ? juce::FileBrowserComponent::warnAboutOverwriting : 0));
    }
    else
    {
        juce::FileChooser chooser (title, initialFile, filter.allPatterns(), true);
        if (chooser.browseForFileToSave (warnAboutOverwriting))
            typed = chooser.getResult();
    }
    if (typed == juce::File())
        return {};
    const auto result = withDefaultExtension (typed, filter.defaultExtension);
    if (result != typed && warnAboutOverwriting && result.existsAsFile())
    {
        if (! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title,
                                                  "A file named \"" + result.getFileName() +
                                                      "\" already exists. Do you want to replace it?",
                                                  "Replace", "Cancel", nullptr, nullptr))
            return {};
    }
    return result;
}
} // namespace tw::platform
