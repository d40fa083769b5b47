// The frame's preference hooks: the preferences panel, rebuilding the built-in presets, and the
// (dormant) reset of the application's data folder.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "effects/Layer.h"
#include "platform/SpecialFolders.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPreferenceComponent.h"

void GenericAppComponent::showPreferences()
{
    if (preferencePanel != nullptr)
        return; // one panel at a time; the open one is still sliding or showing
    preferencePanel = new SxPreferenceComponent();
    preferencePanel->setName ("preferenceDialog");
    addAndMakeVisible (preferencePanel, -1);
    // Applied once to find the start, then dropped so that the slide can move the panel.
    sxSetBoundsExpression (*preferencePanel, "(parent.width / 2) - (width / 2), -236, left+450, top+235");
    sxSetBoundsExpression (*preferencePanel, {});
    const auto start = preferencePanel->getBounds();
    animator.animateComponent (preferencePanel, start.withY (start.getY() + start.getHeight() - 25), 1.0f, 300, false,
                               0.5, 0.5, 10);
    showModalPopup (preferencePanel, 1);
}

void GenericAppComponent::slidePreferencesOut()
{
    if (preferencePanel == nullptr || animator.isAnimating (preferencePanel))
        return;
    sxSetBoundsExpression (*preferencePanel, {});
    const auto b = preferencePanel->getBounds();
    animator.animateComponent (preferencePanel, b.withY (b.getY() - b.getHeight() - 47), 1.0f, 300, false, 0.5, 0.5, 9);
    startTimer (AppTimer::endPreferences, 300);
}

void GenericAppComponent::endPreferences()
{
    if (preferencePanel == nullptr)
        return;
    animator.cancelAnimation (preferencePanel, true);
    auto* panel = preferencePanel;
    preferencePanel = nullptr;
    hideModalPopup (panel);
    removeChildComponent (panel);
    delete panel;
}

juce::PropertySet* GenericAppComponent::getSettingsStore()
{
    return getUserSettings();
}

void GenericAppComponent::saveSettingsStore()
{
    if (settings != nullptr)
        settings->saveIfNeeded();
}

juce::File GenericAppComponent::applicationDataFolderToClear() const
{
    // The product's name becomes one folder below the user folder, never the user folder itself or
    // anything beside it: an empty name, separators, "." and ".." and hidden names are refused.
    const auto name = getAppName();
    if (name.trim().isEmpty() || name != name.trim() || name.containsAnyOf ("/\\") || name.startsWithChar ('.') ||
        name.containsChar (0))
        return {};
    const auto userFolder = tw::platform::userApplicationDataFolder();
    const auto folder = userFolder.getChildFile (name);
    if (folder.getParentDirectory() != userFolder || folder == userFolder)
        return {};
    return folder;
}

void GenericAppComponent::clearApplicationData()
{
    const auto folder = applicationDataFolderToClear();
    if (folder == juce::File() || ! folder.isDirectory() || folder.isSymbolicLink())
        return;

    // Every visible file below the folder (hidden folders are not entered, links not followed),
    // then every visible sub-folder with what is left in it. Hidden entries of the folder itself
    // and the folder stay.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                                   juce::File::FollowSymlinks::no))
        file.deleteFile();
    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false,
                                                  "*", juce::File::FollowSymlinks::no))
        sub.isSymbolicLink() ? sub.deleteFile() : sub.deleteRecursively (false);
}
