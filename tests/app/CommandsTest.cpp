/*
 * Checks the frame's commands from both ends: what it tells the command manager about them, and
 * which hook runs when one is invoked. One table holds the expected name, keys, active states and
 * hook of every command, and the tests compare it with a CommandFrame, whose overridden hooks
 * write to a log instead of opening dialogs. Menus and key presses are checked against their own
 * expected lists. Tests that invoke commands first show a photo and enable the controls, because
 * many commands are inactive without both.
 */
#include "CommandFixtures.h"
#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "platform/DesktopOpener.h"
#include <gtest/gtest.h>
#include <map>

using tw::test::CommandFrame;
using tw::test::HookLog;

namespace
{
// The framework's command modifier is Ctrl except on Apple systems, which is why the menu texts
// expected below read "ctrl + O" and the like.
const auto cmd = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;

// What a command's item shows in the four states that matter: before a photo (controls off, no
// image), working (photo, controls on), under a pop-up (photo, controls off) and in exclusive mode.
struct CommandRow
{
    juce::CommandID id;
    const char* name;
    const char* description;
    // Order matters for the reader: the first key is the one the menu shows, and the others work
    // without being named.
    std::vector<juce::KeyPress> keys;
    // Whether the command is active in each state. The test of active states picks one of these
    // columns through a member pointer.
    bool beforePhoto, working, underPopup, exclusive;
    const char* hook; // what perform calls; "" for the commands that do nothing
};

// The rows stand in the order in which the frame lists its commands, since one test compares the
// two sequences item by item. A new command therefore needs its row at the same position as in the
// frame's list. The static vector is built on the first call and shared by all tests.
const std::vector<CommandRow>& commandTable()
{
    using namespace AppCommand;
    static const std::vector<CommandRow> rows {
        { getPhoto, "Get Photo...", "", { { 'o', cmd, 0 } }, true, true, false, false, "showOpenImageDialog" },
        { openProject, "Open Project", "Opens a Project File", {}, true, true, true, true, "showOpenProjectDialog" },
        { savePreset,
          "Save Preset",
          "Saves your current effect into a preset",
          { { 's', cmd | shift, 0 } },
          false,
          true,
          false,
          false,
          "showSavePresetDialog" },
        { savePhoto,
          "Save Photo...",
          "Saves your current photo",
          { { 's', cmd, 0 } },
          false,
          true,
          false,
          false,
          "saveImage" },
        { saveProject,
          "Save Project",
          "Saves your current effect into a project",
          {},
          false,
          true,
          false,
          false,
          "saveProject" },
        { newProject,
          "New Project",
          "Start a new workspace",
          { { 'n', cmd, 0 } },
          true,
          true,
          true,
          true,
          "startNewProject" },
        { preferences, "Preferences", "Preferences", {}, true, true, true, true, "showPreferences" },
        { undo,
          "Undo",
          "This will revert your last change",
          { { 'z', cmd, 0 } },
          false,
          true,
          false,
          false,
          "undoLastChange" },
        { redo,
          "Redo",
          "This will Apply your last change back",
          { { 'z', cmd | shift, 0 } },
          false,
          true,
          false,
          false,
          "redoLastChange" },
        { cut, "Cut", "", { { 'x', cmd, 0 } }, false, true, false, false, "" },
        { copy, "Copy", "", { { 'c', cmd, 0 } }, false, true, false, false, "" },
        { paste, "Paste", "", { { 'v', cmd, 0 } }, false, true, false, false, "" },
        { pasteAndMatchStyle,
          "Past and Match Style",
          "",
          { { 'v', cmd | shift | alt, 0 } },
          false,
          true,
          false,
          false,
          "" },
        { deleteSelection, "Delete", "", {}, false, true, false, false, "" },
        { selectAll, "Select All", "Selects All", { { 'a', cmd, 0 } }, false, true, false, false, "selectAll" },
        // The zoom buttons' tips name "+" and "-": those keys zoom too, typed or on the keypad.
        { zoomIn,
          "Zoom In",
          "",
          { { '=', cmd, 0 },
            { '+', juce::ModifierKeys::shiftModifier, 0 },
            { '+', 0, 0 },
            { '=', 0, 0 },
            { juce::KeyPress::numberPadAdd, 0, 0 } },
          false,
          true,
          false,
          true,
          "" },
        { zoomOut,
          "Zoom Out",
          "",
          { { '-', cmd, 0 }, { '-', 0, 0 }, { juce::KeyPress::numberPadSubtract, 0, 0 } },
          false,
          true,
          false,
          true,
          "" },
        { fitInWindow, "Fit In Window", "", { { '0', cmd, 0 } }, false, true, false, true, "" },
        { actualSize, "Actual Size", "", { { '1', cmd, 0 } }, false, true, false, true, "" },
        { hidePanels, "Hide Panels", "", { { juce::KeyPress::tabKey, 0, 0 } }, true, true, true, true, "" },
        { about, "About Tarnishworks", "", {}, true, true, true, true, "showAboutBox" },
        { productInfo, "Brivane Info", "", {}, true, true, true, true, "openProductInfoPage" },
        { productTips, "Product Tips", "", {}, false, true, false, false, "showProductTips" },
        { productTipsPage, "Product Tips", "", {}, false, true, false, false, "showProductTipsPage" },
        { products, "Brivane Products", "", {}, true, true, true, true, "openProductsPage" },
        { checkForUpdates, "Check for Updates", "", {}, true, true, true, true, "" },
        { revealPresetFolder, "Reveal Preset Folder", "", {}, true, true, true, true, "" },
        { defineDefaultSettings,
          "Define Current Settings as Defaults",
          "",
          {},
          false,
          true,
          false,
          false,
          "defineCurrentSettingsAsDefault" },
        { resetDefaultSettings, "Reset Default Settings", "", {}, false, true, false, false, "" },
        { penGesture, "Pen Gesture", "", {}, true, true, false, false, "" },
    };
    return rows;
}

// Asks the manager for the command's target, which also makes the frame fill in the info with its
// present flags. The answer is thus the state at this moment, not the one stored at registration.
// A command with another target, or none, fails the test but still returns a value.
bool isActive (CommandFrame& frame, juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    auto* target = frame.getCommandManager()->getTargetForCommand (id, info);
    EXPECT_EQ (target, &frame) << id;
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

struct CommandsTest : ::testing::Test
{
    // Declared before the frame, so the folder exists when the frame is built and goes only after
    // the frame is destroyed.
    tw::test::TempFolder home;
    CommandFrame frame;
};
} // namespace

TEST_F (CommandsTest, TheTableIsRegisteredInOrderWithNamesKeysAndCategory)
{
    juce::Array<juce::CommandID> ids;
    frame.getAllCommands (ids);
    std::vector<juce::CommandID> expected;
    for (const auto& row : commandTable())
        expected.push_back (row.id);
    // Compares whole sequences, so a missing, extra or moved command fails here before the details
    // are looked at.
    EXPECT_EQ (std::vector<juce::CommandID> (ids.begin(), ids.end()), expected);

    auto* manager = frame.getCommandManager();
    auto* mappings = manager->getKeyMappings();
    for (const auto& row : commandTable())
    {
        SCOPED_TRACE (row.name);
        // The manager's stored copy from registration. Category and default keys are read from it,
        // while the texts come from the live query below.
        const auto* info = manager->getCommandForID (row.id);
        ASSERT_NE (info, nullptr);
        // Names are asked again each time a menu is built: the about item's carries the product's
        // name, which the frame's constructor does not know yet when it registers the commands.
        juce::ApplicationCommandInfo live (row.id);
        EXPECT_EQ (manager->getTargetForCommand (row.id, live), &frame);
        EXPECT_EQ (live.shortName, row.name);
        EXPECT_EQ (live.description, row.description);
        EXPECT_EQ (info->categoryName, "General");
        // The count together with the lookups below shows that the keys are the same set: no key
        // is missing and none is left over.
        EXPECT_EQ (info->defaultKeypresses.size(), (int) row.keys.size());
        for (const auto& key : row.keys)
        {
            EXPECT_TRUE (info->defaultKeypresses.contains (key)) << key.getTextDescription();
            // Looking the key up in the other direction catches a key that two commands claim, as
            // the lookup returns a single command.
            EXPECT_EQ (mappings->findCommandForKeyPress (key), row.id) << key.getTextDescription();
        }
    }
    // An id outside the table is left alone and not performed.
    juce::ApplicationCommandInfo unknown (0x2020);
    // The info keeps its empty name because the frame does not fill it in for an unknown id, and
    // perform returns false to say that nothing was done.
    frame.getCommandInfo (0x2020, unknown);
    EXPECT_TRUE (unknown.shortName.isEmpty());
    EXPECT_FALSE (frame.perform (juce::ApplicationCommandTarget::InvocationInfo (0x2020)));
}

TEST_F (CommandsTest, ActiveStatesFollowTheControlsThePhotoAndExclusiveMode)
{
    // Checks one column of the table against the frame's present state. The trace adds the state's
    // name to a failure, since the same rows are checked four times.
    const auto check = [this] (const char* state, bool CommandRow::*column)
    {
        SCOPED_TRACE (state);
        for (const auto& row : commandTable())
            EXPECT_EQ (isActive (frame, row.id), row.*column) << row.name;
    };
    // The order of the steps matters: this first state needs a frame without an image, and the
    // later ones keep the photo once it is shown.
    frame.disableControls();
    check ("before a photo", &CommandRow::beforePhoto);
    frame.showPhoto();
    frame.enableControls();
    check ("working", &CommandRow::working);
    // The controls are off as in the first state, but now there is a photo. That difference alone
    // turns "Get Photo..." and "Pen Gesture" from active to inactive.
    frame.disableControls();
    check ("under a pop-up", &CommandRow::underPopup);
    frame.enableControls();
    // The controls are enabled just before, so whatever is off now is off because of the exclusive
    // mode. The four zoom and size commands stay active, unlike under a pop-up.
    frame.enterExclusiveMode (&frame);
    check ("exclusive mode", &CommandRow::exclusive);
    frame.leaveExclusiveMode();
    // Leaving the exclusive mode must give the controls back, or the frame would stay locked.
    EXPECT_TRUE (frame.controlsEnabled);
}

TEST_F (CommandsTest, UnderAHostTheSaveItemAppliesAndTheFileCommandsAreOff)
{
    struct Case
    {
        juce::uint32 host;
        const char* description;
    };
    // Host types 2, 9 and 10 share the general wording, while 3, 4 and 8 each have a name of their
    // own.
    const Case cases[] = {
        { 2, "Save your changes and go back to Host." },     { 9, "Save your changes and go back to Host." },
        { 10, "Save your changes and go back to Host." },    { 4, "Save your changes and go back to Lightroom." },
        { 3, "Save your changes and go back to Aperture." }, { 8, "Save your changes and go back to Photos." },
    };
    frame.showPhoto();
    frame.enableControls();
    for (const auto& c : cases)
    {
        // The host type is read again at each query, so one frame can go through all the cases
        // without being rebuilt.
        frame.hostType = c.host;
        juce::ApplicationCommandInfo info (AppCommand::savePhoto);
        frame.getCommandInfo (AppCommand::savePhoto, info);
        EXPECT_EQ (info.shortName, "Apply to Photo...") << c.host;
        EXPECT_EQ (info.description, c.description) << c.host;
        // These four would be active with a photo and enabled controls, as the "working" column
        // says, so the host is what turns them off.
        for (auto id :
             { AppCommand::getPhoto, AppCommand::openProject, AppCommand::saveProject, AppCommand::newProject })
            EXPECT_FALSE (isActive (frame, id)) << c.host << " " << id;
    }
}

TEST_F (CommandsTest, EveryCommandCallsItsHookThroughTheManager)
{
    // The framework performs active commands only, so without these two calls most rows would
    // never reach their hook.
    frame.showPhoto();
    frame.enableControls();
    // The folder command would start the desktop's opener; the test only counts it.
    int openerStarts = 0;
    // The launcher is replaced for the whole process, and its lambda refers to a local counter. It
    // must be reset before this test returns.
    tw::platform::setDesktopLauncher (
        [&openerStarts] (const juce::StringArray&)
        {
            ++openerStarts;
            return true;
        });
    // Made beforehand so that the reveal command finds a folder to open.
    frame.getApplicationDataFolder().getChildFile ("EffectPresets").createDirectory();
    for (const auto& row : commandTable())
    {
        SCOPED_TRACE (row.name);
        // Cleared for each row, so that a hook called by one command is not counted for the next.
        frame.log.clear();
        // With false the command runs before the call returns, so the log is complete when it is
        // compared.
        EXPECT_TRUE (frame.getCommandManager()->invokeDirectly (row.id, false));
        // An empty hook name means an empty log: such a command must not call any of the recorded
        // hooks. The tips and project rows are called although their product flags are off, as
        // those flags decide about menu items and not about performing.
        const HookLog expected = *row.hook != 0 ? HookLog { row.hook } : HookLog {};
        EXPECT_EQ (frame.log, expected);
    }
    tw::platform::setDesktopLauncher ({});
    // Exactly one command in the table may start the opener; a second start would mean that
    // another row does so too.
    EXPECT_EQ (openerStarts, 1);
}

TEST_F (CommandsTest, ResetDefaultSettingsForgetsTheStoredOnes)
{
    frame.showPhoto();
    frame.enableControls();
    auto* props = frame.getUserSettings();
    // Stored first, so that its absence afterwards is the work of the command.
    props->setValue ("startupLayerSettings", "<plist/>");
    frame.getCommandManager()->invokeDirectly (AppCommand::resetDefaultSettings, false);
    EXPECT_FALSE (props->containsKey ("startupLayerSettings"));
    // No pending change is left, so the removal has already been saved and the old defaults cannot
    // come back at the next start.
    EXPECT_FALSE (props->needsToBeSaved());
}

TEST_F (CommandsTest, ZoomCommandsDriveTheImageView)
{
    frame.showPhoto();
    frame.enableControls();
    auto* view = frame.documentView;
    // The fitted zoom depends on the view's size, so it is fixed here. Both directions give the
    // same ratio, 600 / 60 = 400 / 40 = 10; the test asks only that fitting enlarges the photo.
    view->setBounds (0, 0, 600, 400);
    auto* manager = frame.getCommandManager();
    manager->invokeDirectly (AppCommand::actualSize, false);
    EXPECT_FLOAT_EQ (view->zoom, 1.0f);
    manager->invokeDirectly (AppCommand::fitInWindow, false);
    const float fitted = view->zoom;
    EXPECT_GT (fitted, 1.0f); // a 60 x 40 photo in a 600 x 400 view
    // The view may have started at 1, so the first check alone would not prove much. Coming back
    // from the fitted zoom shows that the command really sets it.
    manager->invokeDirectly (AppCommand::actualSize, false);
    EXPECT_FLOAT_EQ (view->zoom, 1.0f);
}

TEST_F (CommandsTest, MenusListTheirCommandsAsTheProductsHooksAllow)
{
    // Turns a menu into plain strings: "-" for a separator, and " (off)" after the text of a
    // disabled item. The menu is fetched anew on each call, so changes to the frame between calls
    // show up.
    const auto itemsOf = [this] (int index)
    {
        std::vector<std::string> items;
        const auto menu = frame.getMenuForIndex (index, {});
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back (item.isSeparator ? "-" : item.text.toStdString() + (item.isEnabled ? "" : " (off)"));
        }
        return items;
    };
    using Items = std::vector<std::string>;
    EXPECT_EQ (frame.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Window", "Help" }));

    // No photo and no controls, with all product flags still false: the optional items are absent,
    // while the ones that need a photo are listed but disabled.
    frame.disableControls();
    // The test has no application object, so the quit item is not registered and not listed.
    EXPECT_EQ (itemsOf (0),
               (Items { "Get Photo...", "Save Photo... (off)", "-", "Save Preset (off)", "-", "Preferences", "-" }));
    EXPECT_EQ (itemsOf (1), (Items { "Undo (off)", "Redo (off)", "-" }));
    EXPECT_EQ (itemsOf (2), (Items { "Zoom In (off)", "Zoom Out (off)", "Fit In Window (off)", "Actual Size (off)", "-",
                                     "Hide Panels" }));
    EXPECT_EQ (itemsOf (3), (Items { "About Tarnishworks", "-", "Brivane Info", "Brivane Products" }));
    // There are four menus, 0 to 3; an index past them gives an empty menu, not a failure.
    EXPECT_TRUE (itemsOf (4).empty());

    frame.showPhoto();
    frame.enableControls();
    // These flags add whole items, such as the project commands and the two tips, where the photo
    // and the controls only enable those already listed.
    frame.projects = frame.newProject = frame.defaults = frame.presetFolderItem = frame.tips = frame.tipsPage = true;
    // Layer mode is set along with them, and "Select All" now appears in the Edit menu.
    frame.layerMode = true;
    EXPECT_EQ (itemsOf (0), (Items { "Get Photo...", "Save Photo...", "-", "Open Project", "Save Project",
                                     "New Project", "-", "Save Preset", "-", "Preferences", "-" }));
    EXPECT_EQ (itemsOf (1), (Items { "Undo", "Redo", "-", "Select All" }));
    EXPECT_EQ (itemsOf (3), (Items { "About Tarnishworks", "-", "Reveal Preset Folder", "-",
                                     "Define Current Settings as Defaults", "Reset Default Settings", "-",
                                     "Brivane Info", "Product Tips", "Product Tips", "Brivane Products" }));
}

// Each item shows one key, written as the framework writes a key press, even for the commands
// with several (zoom in and out also take the plain and keypad keys): the framework's own command
// items join them all into one text wider than the menu. Every item is still performed through
// the command manager, and items of commands without keys show none.
TEST_F (CommandsTest, MenuItemsShowTheFirstKeyOfTheirCommandOnly)
{
    frame.showPhoto();
    frame.enableControls();
    frame.projects = frame.newProject = frame.defaults = frame.presetFolderItem = frame.tips = frame.tipsPage = true;
    frame.layerMode = true;
    auto* manager = frame.getCommandManager();
    // Keyed by text, so the two "Product Tips" items fall into one entry, and the expected map has
    // one line for both.
    std::map<std::string, std::string> shown;
    for (int index = 0; index < 4; ++index)
    {
        const auto menu = frame.getMenuForIndex (index, {});
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators have no text, key or command, so the checks below do not apply to them.
            if (item.isSeparator)
                continue;
            SCOPED_TRACE (item.text);
            EXPECT_EQ (item.commandManager, manager);
            EXPECT_TRUE (item.isEnabled);
            shown[item.text.toStdString()] = item.shortcutKeyDescription.toStdString();
        }
    }
    // An empty string means that the item shows no key. "Zoom In" has five keys in the table, and
    // only its first, "ctrl + =", may appear here.
    const std::map<std::string, std::string> expected {
        { "Get Photo...", "ctrl + O" },
        { "Save Photo...", "ctrl + S" },
        { "Open Project", "" },
        { "Save Project", "" },
        { "New Project", "ctrl + N" },
        { "Save Preset", "ctrl + shift + S" },
        { "Preferences", "" },
        { "Undo", "ctrl + Z" },
        { "Redo", "ctrl + shift + Z" },
        { "Select All", "ctrl + A" },
        { "Zoom In", "ctrl + =" },
        { "Zoom Out", "ctrl + -" },
        { "Fit In Window", "ctrl + 0" },
        { "Actual Size", "ctrl + 1" },
        { "Hide Panels", "tab" },
        { "About Tarnishworks", "" },
        { "Reveal Preset Folder", "" },
        { "Define Current Settings as Defaults", "" },
        { "Reset Default Settings", "" },
        { "Brivane Info", "" },
        { "Product Tips", "" },
        { "Brivane Products", "" },
    };
    EXPECT_EQ (shown, expected);

    // The keys the menu no longer names still zoom.
    const juce::KeyPress zoomKeys[] = {
        { '=', cmd, 0 }, { '+', shift, 0 }, { '+', 0, 0 }, { '=', 0, 0 }, { juce::KeyPress::numberPadAdd, 0, 0 }
    };
    // Looks the keys up in the mappings, not in the menu, as a key that is missing from the menu
    // text must still be registered.
    for (const auto& key : zoomKeys)
        EXPECT_EQ (manager->getKeyMappings()->findCommandForKeyPress (key), AppCommand::zoomIn)
            << key.getTextDescription();
}

// The keys of the table reach the frame's hooks; keys the frame itself does not take go on to the
// key mappings.
TEST_F (CommandsTest, KeysInvokeTheirCommands)
{
    frame.showPhoto();
    frame.enableControls();
    struct Case
    {
        juce::KeyPress key;
        // The hooks expected for the key; an empty list for cut, copy and paste, which have keys
        // but call no recorded hook.
        HookLog hooks;
    };
    const Case cases[] = {
        { { 'z', cmd, 0 }, { "undoLastChange" } },
        { { 'z', cmd | shift, 0 }, { "redoLastChange" } },
        { { 'x', cmd, 0 }, {} },
        { { 'c', cmd, 0 }, {} },
        { { 'v', cmd, 0 }, {} },
        { { 'n', cmd, 0 }, { "startNewProject" } },
        { { 's', cmd, 0 }, { "saveImage" } },
        { { 's', cmd | shift, 0 }, { "showSavePresetDialog" } },
        { { 'o', cmd, 0 }, { "showOpenImageDialog" } },
    };
    auto* manager = frame.getCommandManager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        frame.log.clear();
        // False means that the frame has not used the key up. If it returned true, the framework
        // would stop there and the key mappings would never see it.
        EXPECT_FALSE (frame.keyPressed (c.key));
        const auto id = manager->getKeyMappings()->findCommandForKeyPress (c.key);
        // The lookup gives 0 for a key without a command, and there would be nothing to invoke.
        ASSERT_NE (id, 0);
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        // Fills in the call by hand as a key press, the way the key mappings would pass it on,
        // since the test sends no real keyboard events.
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
        info.keyPress = c.key;
        // True only if the frame performed the command, so the keys without a hook are also shown
        // to arrive.
        EXPECT_TRUE (manager->invoke (info, false));
        EXPECT_EQ (frame.log, c.hooks);
    }
}
