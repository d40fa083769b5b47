#pragma once
#include <JuceHeader.h>

// The main component's commands. The menus also list the framework's standard ids for quit,
// cut, copy, paste and deselect all (juce::StandardApplicationCommandIDs).
namespace AppCommand
{
enum : juce::CommandID
{
    savePreset = 0x2000,
    savePhoto = 0x2001,
    undo = 0x2002,
    redo = 0x2003,
    cut = 0x2004,
    copy = 0x2005,
    paste = 0x2006,
    pasteAndMatchStyle = 0x2007,
    deleteSelection = 0x2008,
    selectAll = 0x2009,
    preferences = 0x2010,
    getPhoto = 0x2011,
    zoomIn = 0x3001,
    zoomOut = 0x3002,
    fitInWindow = 0x3003,
    actualSize = 0x3004,
    hidePanels = 0x3005,
    productInfo = 0x4001,
    products = 0x4002,
    productTips = 0x4004,
    checkForUpdates = 0x4005,
    revealPresetFolder = 0x4006,
    productTipsPage = 0x4007,
    about = 0x4008,
    defineDefaultSettings = 0x4101,
    resetDefaultSettings = 0x4102,
    openProject = 0x5000,
    saveProject = 0x5001,
    newProject = 0x5002,
    penGesture = 0x11101,
};

// Every command of the main component, in the order it registers them.
const juce::Array<juce::CommandID>& allCommands();

// A menu item for a registered command, as juce::PopupMenu::addCommandItem makes it (the
// command's name and active flag, performed through the manager), but showing only the first key
// of the command: the framework would join every key of it into one text too wide for the menu.
// Every key still invokes the command. Nothing is added for an id no target registered.
void addMenuItem (juce::PopupMenu& menu, juce::ApplicationCommandManager& commands, juce::CommandID id);
} // namespace AppCommand
