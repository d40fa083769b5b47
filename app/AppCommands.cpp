// The main component's command table and its menu bar: every command names a frame hook, and the
// menus, the default keys and the top bar all end in the same hooks.
#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"

namespace AppCommand
{
// Built once, on first use, and handed out by reference. A new command has to be added here to be
// registered, and needs its own case in getCommandInfo, which gives it a name and state, and in
// perform, which otherwise returns false for it.
const juce::Array<juce::CommandID>& allCommands()
{
    static const juce::Array<juce::CommandID> ids {
        getPhoto,
        openProject,
        savePreset,
        savePhoto,
        saveProject,
        newProject,
        preferences,
        undo,
        redo,
        cut,
        copy,
        paste,
        pasteAndMatchStyle,
        deleteSelection,
        selectAll,
        zoomIn,
        zoomOut,
        fitInWindow,
        actualSize,
        hidePanels,
        about,
        productInfo,
        productTips,
        productTipsPage,
        products,
        checkForUpdates,
        revealPresetFolder,
        defineDefaultSettings,
        resetDefaultSettings,
        penGesture,
    };
    return ids;
}

void addMenuItem (juce::PopupMenu& menu, juce::ApplicationCommandManager& commands, juce::CommandID id)
{
    const auto* registered = commands.getCommandForID (id);
    if (registered == nullptr)
        return;
    // A copy, because getTargetForCommand has the target refill it through getCommandInfo: the
    // name and flags then belong to this moment and not to registration. If no target is found,
    // the copy keeps the registered name and the item is greyed.
    juce::ApplicationCommandInfo info (*registered);
    const auto* target = commands.getTargetForCommand (id, info);

    juce::PopupMenu::Item item (info.shortName);
    item.itemID = (int) id;
    // With the manager set, the popup menu invokes the command itself when the item is chosen,
    // which is why menuItemSelected has nothing to do.
    item.commandManager = &commands;
    item.isEnabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    // Left empty for a command without keys; the menu then looks the keys up and finds none.
    const auto keys = commands.getKeyMappings()->getKeyPressesAssignedToCommand (id);
    // zoomIn, for example, has five default keys; with those mappings unchanged, the item names
    // just the first, the command modifier with "=".
    if (! keys.isEmpty())
        item.shortcutKeyDescription = keys.getReference (0).getTextDescriptionWithIcons();
    menu.addItem (std::move (item));
}
} // namespace AppCommand

void GenericAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (AppCommand::allCommands());
}

// The tests run in turn and the first match returns. A mode without a test of its own gets the
// general text; mode 1 is such a case, although getCommandInfo titles the command "Apply to
// Photo..." there.
juce::String GenericAppComponent::getSavePhotoDescription()
{
    if (isHostMode (2) || isHostMode (9) || isHostMode (10))
        return "Save your changes and go back to Host.";
    if (isHostMode (4))
        return "Save your changes and go back to Lightroom.";
    if (isHostMode (3))
        return "Save your changes and go back to Aperture.";
    if (isHostMode (8))
        return "Save your changes and go back to Photos.";
    return "Saves your current photo";
}

// The framework calls this again when it needs a command's current state, so the flags follow
// controlsEnabled, exclusiveMode and the host mode without being stored. It also refuses to invoke
// an inactive command, which is why perform repeats none of these tests. Default keys are added
// whether or not the command is active, since they are taken from the info given at registration.
void GenericAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    // Both pointers are tested because the view may be missing, or present without an image. With
    // no image openAllowed is true whatever controlsEnabled says; it is false just when an image
    // is shown and controlsEnabled is false.
    const bool imageShown = documentView != nullptr && documentView->image != nullptr;
    // Blocked only while a pop-up is over a loaded photo; before the first photo it is the way in.
    const bool openAllowed = ! (imageShown && ! controlsEnabled);
    // exclusiveMode keeps the zoom commands available even while controlsEnabled is false.
    const bool zoomAllowed = controlsEnabled || exclusiveMode;
    const auto set = [&result] (const juce::String& name, const juce::String& description, bool active)
    {
        // setInfo overwrites the flags with 0, so setActive has to follow it. In the other order
        // the disabled flag would be wiped and every command would appear active.
        result.setInfo (name, description, "General", 0);
        result.setActive (active);
    };

    switch (commandID)
    {
    case AppCommand::savePreset:
        set ("Save Preset", "Saves your current effect into a preset", controlsEnabled);
        result.addDefaultKeypress ('s', command | shift);
        break;
    case AppCommand::savePhoto:
        set (isHostMode (1) ? "Apply to Photo..." : "Save Photo...", getSavePhotoDescription(), controlsEnabled);
        result.addDefaultKeypress ('s', command);
        break;
    case AppCommand::undo:
        set ("Undo", "This will revert your last change", controlsEnabled);
        result.addDefaultKeypress ('z', command);
        break;
    case AppCommand::redo:
        set ("Redo", "This will Apply your last change back", controlsEnabled);
        result.addDefaultKeypress ('z', command | shift);
        break;
    case AppCommand::cut:
        set ("Cut", {}, controlsEnabled);
        result.addDefaultKeypress ('x', command);
        break;
    case AppCommand::copy:
        set ("Copy", {}, controlsEnabled);
        result.addDefaultKeypress ('c', command);
        break;
    case AppCommand::paste:
        set ("Paste", {}, controlsEnabled);
        result.addDefaultKeypress ('v', command);
        break;
    case AppCommand::pasteAndMatchStyle:
        set ("Past and Match Style", {}, controlsEnabled);
        result.addDefaultKeypress ('v', command | shift | alt);
        break;
    case AppCommand::deleteSelection:
        set ("Delete", {}, controlsEnabled);
        break;
    case AppCommand::selectAll:
        set ("Select All", "Selects All", controlsEnabled);
        result.addDefaultKeypress ('a', command);
        break;
    case AppCommand::preferences:
        set ("Preferences", "Preferences", true);
        break;
    case AppCommand::getPhoto:
        // Host mode 1 rules this out whatever openAllowed says. openProject and newProject are
        // ruled out there too, but they do not depend on controlsEnabled.
        set ("Get Photo...", {}, openAllowed && ! isHostMode (1));
        result.addDefaultKeypress ('o', command);
        break;
    case AppCommand::zoomIn:
        set ("Zoom In", {}, zoomAllowed);
        result.addDefaultKeypress ('=', command);
        // The keys the zoom buttons' tips name: "+" typed with or without shift, and the keypad's.
        result.addDefaultKeypress ('+', shift);
        result.addDefaultKeypress ('+', 0);
        result.addDefaultKeypress ('=', 0);
        result.addDefaultKeypress (juce::KeyPress::numberPadAdd, 0);
        break;
    case AppCommand::zoomOut:
        set ("Zoom Out", {}, zoomAllowed);
        result.addDefaultKeypress ('-', command);
        result.addDefaultKeypress ('-', 0);
        result.addDefaultKeypress (juce::KeyPress::numberPadSubtract, 0);
        break;
    case AppCommand::fitInWindow:
        set ("Fit In Window", {}, zoomAllowed);
        result.addDefaultKeypress ('0', command);
        break;
    case AppCommand::actualSize:
        set ("Actual Size", {}, zoomAllowed);
        result.addDefaultKeypress ('1', command);
        break;
    case AppCommand::hidePanels:
        set ("Hide Panels", {}, true);
        // The mapping gives the menu item its key text; perform ignores a Tab press that arrives
        // through it.
        result.addDefaultKeypress (juce::KeyPress::tabKey, juce::ModifierKeys::noModifiers);
        break;
    case AppCommand::productInfo:
        set ("Brivane Info", {}, true);
        break;
    case AppCommand::products:
        set ("Brivane Products", {}, true);
        break;
    case AppCommand::productTips:
        set ("Product Tips", {}, controlsEnabled);
        break;
    case AppCommand::checkForUpdates:
        set ("Check for Updates", {}, true);
        break;
    case AppCommand::revealPresetFolder:
        set ("Reveal Preset Folder", {}, true);
        break;
    case AppCommand::productTipsPage:
        // The same text as productTips under a different id. The Help menu adds each on its own
        // condition, so both entries appear when hasProductTips and hasProductTipsPage are both
        // true.
        set ("Product Tips", {}, controlsEnabled);
        break;
    case AppCommand::about:
        set ("About " + getAppName(), {}, true);
        break;
    case AppCommand::defineDefaultSettings:
        set ("Define Current Settings as Defaults", {}, controlsEnabled);
        break;
    case AppCommand::resetDefaultSettings:
        set ("Reset Default Settings", {}, controlsEnabled);
        break;
    case AppCommand::openProject:
        set ("Open Project", "Opens a Project File", ! isHostMode (1));
        break;
    case AppCommand::saveProject:
        // Saving needs the controls as well as a host mode other than 1, while opening a project
        // needs only the latter.
        set ("Save Project", "Saves your current effect into a project", controlsEnabled && ! isHostMode (1));
        break;
    case AppCommand::newProject:
        set ("New Project", "Start a new workspace", ! isHostMode (1));
        result.addDefaultKeypress ('n', command);
        break;
    case AppCommand::penGesture:
        set ("Pen Gesture", {}, openAllowed);
        break;
    // An id outside the table leaves result exactly as it came in.
    default:
        break;
    }
}

// The return value tells whether the id is known, not whether anything happened: a zoom without a
// document view, or a pen gesture without a selected layer, still returns true. Only ids outside
// the table return false.
bool GenericAppComponent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
    case AppCommand::savePreset:
        showSavePresetDialog();
        return true;
    case AppCommand::savePhoto:
        saveImage();
        return true;
    case AppCommand::undo:
        undoLastChange();
        return true;
    case AppCommand::redo:
        redoLastChange();
        return true;
    case AppCommand::cut:
    case AppCommand::copy:
    case AppCommand::paste:
    case AppCommand::pasteAndMatchStyle:
    case AppCommand::deleteSelection:
    case AppCommand::checkForUpdates:
        return true;
    case AppCommand::selectAll:
        this->selectAll();
        return true;
    case AppCommand::preferences:
        showPreferences();
        return true;
    case AppCommand::getPhoto:
        showOpenImageDialog();
        return true;
    case AppCommand::zoomIn:
        // zoomAllowed does not look at documentView, so a zoom command may arrive while there is
        // no view. The null check turns it into a no-op, here and in the three cases that follow.
        if (documentView != nullptr)
            documentView->zoomIn();
        return true;
    case AppCommand::zoomOut:
        if (documentView != nullptr)
            documentView->zoomOut();
        return true;
    case AppCommand::fitInWindow:
        if (documentView != nullptr)
            documentView->fitInWindow (false);
        return true;
    case AppCommand::actualSize:
        if (documentView != nullptr)
            documentView->actualSize();
        return true;
    // Only a Tab key press is skipped. The menu entry, or another key mapped to this command,
    // still slides the panels.
    case AppCommand::hidePanels:
        // The Tab key has already slid the panels in keyStateChanged; its key mapping reaching
        // here too would slide them straight back.
        if (! (info.invocationMethod == InvocationInfo::fromKeyPress &&
               info.keyPress.getKeyCode() == juce::KeyPress::tabKey))
            hideOrShowPanels();
        return true;
    case AppCommand::productInfo:
        openProductInfoPage();
        return true;
    case AppCommand::products:
        openProductsPage();
        return true;
    case AppCommand::productTips:
        showProductTips();
        return true;
    case AppCommand::revealPresetFolder:
        revealPresetFolderInFileBrowser();
        return true;
    case AppCommand::productTipsPage:
        showProductTipsPage();
        return true;
    case AppCommand::about:
        showAboutBox();
        return true;
    case AppCommand::defineDefaultSettings:
        defineCurrentSettingsAsDefault();
        return true;
    case AppCommand::resetDefaultSettings:
        if (settings != nullptr)
        {
            // Only the stored value is removed, and the file is then saved if that changed it.
            // Nothing here touches the layers currently open.
            settings->getUserSettings()->removeValue ("startupLayerSettings");
            settings->saveIfNeeded();
        }
        return true;
    case AppCommand::openProject:
        showOpenProjectDialog();
        return true;
    case AppCommand::saveProject:
        this->saveProject (0);
        return true;
    case AppCommand::newProject:
        startNewProject();
        return true;
    case AppCommand::penGesture:
        if (layerManager != nullptr)
        {
            auto* selected = layerManager->getSelectedLayer();
            // The outcome rests on selected being non-null, because the bracketed part is then
            // false whatever the count. With three layers selected and a non-null result, the
            // gesture runs on that one layer; with a null result nothing runs.
            if (! (layerManager->getSelectedLayers().size() == 1 && selected == nullptr) && selected != nullptr)
                selected->penGesture();
        }
        return true;
    default:
        return false;
    }
}

// The position in this list is the index passed to getMenuForIndex: File is 0, Edit 1, Window 2
// and Help 3. Inserting or moving a name means renumbering the cases there.
juce::StringArray GenericAppComponent::getMenuBarNames()
{
    return { "File", "Edit", "Window", "Help" };
}

// The menu is built afresh on each call, so its entries and their greying reflect the mode and
// command state at that time. Without a command manager, or for an index outside 0 to 3, it comes
// back empty.
juce::PopupMenu GenericAppComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    auto* commands = commandManager.get();
    if (commands == nullptr)
        return menu;
    const auto add = [&menu, commands] (juce::CommandID id) { AppCommand::addMenuItem (menu, *commands, id); };

    switch (topLevelMenuIndex)
    {
    case 0:
        add (AppCommand::getPhoto);
        add (AppCommand::savePhoto);
        menu.addSeparator();
        if (supportsProjects())
        {
            add (AppCommand::openProject);
            add (AppCommand::saveProject);
        }
        // This condition hides only the menu entry. The command stays registered, so its default
        // key with "n" still works wherever getCommandInfo leaves it active.
        if (supportsNewProject())
            add (AppCommand::newProject);
        // JUCE drops a separator that would directly follow another, so when neither project group
        // is added, this one and the one after savePhoto show as a single line.
        menu.addSeparator();
        add (AppCommand::savePreset);
        menu.addSeparator();
        add (AppCommand::preferences);
        menu.addSeparator();
        add (juce::StandardApplicationCommandIDs::quit);
        break;
    case 1:
        add (AppCommand::undo);
        add (AppCommand::redo);
        menu.addSeparator();
        // These are the framework's ids, not the AppCommand ones of the same names, so choosing
        // them does not run the cut, copy and paste cases in perform. addMenuItem leaves out any
        // that no target has registered.
        add (juce::StandardApplicationCommandIDs::cut);
        add (juce::StandardApplicationCommandIDs::copy);
        add (juce::StandardApplicationCommandIDs::paste);
        // As with New Project, only the entry depends on the mode: the selectAll command and its
        // key stay registered outside layer mode.
        if (isLayerMode())
            add (AppCommand::selectAll);
        add (juce::StandardApplicationCommandIDs::deselectAll);
        break;
    case 2:
        add (AppCommand::zoomIn);
        add (AppCommand::zoomOut);
        add (AppCommand::fitInWindow);
        add (AppCommand::actualSize);
        menu.addSeparator();
        add (AppCommand::hidePanels);
        break;
    case 3:
        add (AppCommand::about);
        menu.addSeparator();
        // Each optional group adds its own closing separator inside the condition, so a group left
        // out takes its line with it.
        if (isLayerMode() || showsPresetFolderItem())
        {
            add (AppCommand::revealPresetFolder);
            menu.addSeparator();
        }
        if (supportsDefaultSettings())
        {
            add (AppCommand::defineDefaultSettings);
            add (AppCommand::resetDefaultSettings);
            menu.addSeparator();
        }
        add (AppCommand::productInfo);
        if (hasProductTips())
            add (AppCommand::productTips);
        if (hasProductTipsPage())
            add (AppCommand::productTipsPage);
        add (AppCommand::products);
        break;
    default:
        break;
    }
    return menu;
}

// MenuBarModel requires this method, but each item made by addMenuItem carries the command manager
// and is performed through it. Acting here as well would run a command twice.
void GenericAppComponent::menuItemSelected (int, int) {}
