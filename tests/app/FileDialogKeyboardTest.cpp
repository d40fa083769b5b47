// The file dialogs come up with the keyboard in their name field, in the folder they are given.
// Here rather than beside the filter tables: like the application, this program sets the display
// server's error handling up as a standalone program does, which a window with a title needs
// where no window manager runs.
#include "platform/NativeFileDialog.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tw::platform;

namespace
{
juce::FileChooserDialogBox* dialogOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
            box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

juce::FileBrowserComponent* browserIn (juce::Component& c)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        return browser;
    for (auto* child : c.getChildren())
        if (auto* browser = browserIn (*child))
            return browser;
    return nullptr;
}

// What the dialog looked like when it came up, before the test typed into it.
struct Seen
{
    bool dialog = false, nameFieldFocused = false;
    juce::File folder;
    juce::String nameBefore;
};

// Once the dialog is up: notes what it shows, then types the name through the dialog's window as
// the keyboard would (to whatever has the keyboard) and presses Return; it is cancelled when the
// keyboard is elsewhere.
void typeIntoDialogWhenUp (Seen& seen, const juce::String& name, int triesLeft = 200)
{
    juce::MessageManager::callAsync (
        [&seen, name, triesLeft]
        {
            auto* box = dialogOnDesktop();
            auto* browser = box != nullptr ? browserIn (*box) : nullptr;
            if (browser == nullptr || box->getPeer() == nullptr)
            {
                if (triesLeft > 0)
                    typeIntoDialogWhenUp (seen, name, triesLeft - 1);
                return;
            }
            seen.dialog = true;
            auto* field = findFileNameField (*browser);
            seen.nameFieldFocused = field != nullptr && field->hasKeyboardFocus (false);
            seen.folder = browser->getRoot();
            seen.nameBefore = field != nullptr ? field->getText() : juce::String();
            auto* peer = box->getPeer();
            if (! seen.nameFieldFocused)
            {
                box->exitModalState (0); // cancelled: the keys would go astray
                return;
            }
            for (auto c : name)
                peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        });
}
} // namespace

// Both dialogs come up in the folder they are given with the keyboard in their name field: a name
// typed at once (replacing a proposed one) and Return choose that file in that folder.
TEST (NativeFileDialogWindow, TypingAtOnceGoesIntoTheNameFieldOfTheFolderGiven)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog program is used here";
    tw::test::TempFolder tmp;
    const auto folder = tmp.get().getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("typed.png").replaceWithText ("x"));

    struct Case
    {
        const char* what;
        bool save;
        juce::File initial;
        const char* proposed;
        const char* typed;
        juce::File expected;
    };
    const Case cases[] = {
        { "open, in a folder", false, folder, "", "typed.png", folder.getChildFile ("typed.png") },
        { "save, a proposed name replaced", true, folder.getChildFile ("proposed.jpg"), "proposed.jpg", "mine",
          folder.getChildFile ("mine.jpg") },
        { "save, in a folder", true, folder, "", "other.tif", folder.getChildFile ("other.tif") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Seen seen;
        typeIntoDialogWhenUp (seen, c.typed);
        const auto chosen =
            c.save ? browseForFileToSave ("Save Image Location", c.initial, "*.jpg;*.jpeg;*.png;*.tif", true, "jpg")
                   : browseForFileToOpen ("Image Selection", c.initial, "*.jpg;*.jpeg;*.png;*.tiff;*.tif");
        EXPECT_TRUE (seen.dialog);
        EXPECT_TRUE (seen.nameFieldFocused);
        EXPECT_EQ (seen.folder, folder);
        EXPECT_EQ (seen.nameBefore, c.proposed);
        EXPECT_EQ (chosen, c.expected);
        EXPECT_EQ (dialogOnDesktop(), nullptr);
    }
}
