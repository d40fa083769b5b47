/*
 * Fills a preset bar from folders on disk: the sub-folders of the effect-presets root become the
 * segments of the style row, and the strip shows the files of the chosen one. The strip's listName
 * links the parts: updatePresetStrip and selectStyle set it, and the folder getters and the saving
 * of projects work from it. Categories are listed afresh on each query, so an index means
 * something only in the order listCategories gives. Opening or saving a project first sets
 * pendingProject and starts a timer; timerCallback then has the host do the file work.
 */
#include "panels/PresetManagerCategory.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "panels/PresetBarHost.h"
#include "panels/PresetSegmentController.h"
#include "platform/OwnFiles.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxScroller.h"
#include <algorithm>

namespace
{
// Compared exactly, case included: a folder called "projects" is an ordinary category.
const juce::String projectsName ("Projects");

juce::File presetsRoot()
{
    return PresetImageList::getEffectPresetsRootFolder();
}

juce::Array<juce::File> filesMatching (const juce::File& folder, const juce::String& pattern)
{
    // Regular files only: a pipe named as a preset or project would hold whoever opens it.
    tw::platform::FolderScan scan;
    scan.pattern = pattern;
    auto result = tw::platform::listRegularFiles (folder, scan);
    // Puts "Look 2.pre" before "Look 10.pre"; names that compare equal keep the order of the scan.
    std::stable_sort (result.begin(), result.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return result;
}
} // namespace

//==============================================================================
juce::String PresetImageListCategory::getEffectPresetsFolder (const juce::String& subFolder)
{
    // Category names come from folder names, but a list name that could leave the root lists nothing.
    if (! isPlainFileName (listName))
        return {};
    auto folder = presetsRoot().getChildFile (listName);
    if (subFolder.isNotEmpty())
    {
        // Checked on its own, because the test of listName says nothing about the sub-folder.
        if (! isPlainFileName (subFolder))
            return {};
        folder = folder.getChildFile (subFolder);
    }
    return folder.getFullPathName() + juce::File::getSeparatorString();
}

juce::Array<juce::File> PresetImageListCategory::listEffectPresets (const juce::String& subFolder)
{
    const auto path = getEffectPresetsFolder (subFolder);
    // An empty path is the refusal of getEffectPresetsFolder, not a folder to scan.
    if (path.isEmpty())
        return {};
    // juce::File drops the trailing separator, so getFileName below gives the last folder's name.
    const juce::File folder (path);
    auto files = filesMatching (folder, "*.pre*");
    auto* barHost = PresetBarHost::getInstance();
    if (barHost != nullptr && barHost->keepsProjectsInCategories() && folder.getFileName() == projectsName)
    {
        // Replaces the list instead of adding to it, so that projects lead and each group keeps
        // its own order: with extension "kvp", b.kvp comes before a.pre.
        files = filesMatching (folder, "*." + barHost->getProjectExtension() + "*");
        files.addArray (filesMatching (folder, "*.pre*"));
    }
    return files;
}

//==============================================================================
juce::Array<juce::File> PresetManagerCategory::listCategories()
{
    juce::Array<juce::File> folders;
    const auto root = presetsRoot();
    if (root.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
            folders.add (entry.getFile());
    // Natural order: runs of digits compare by value, letters ignoring case.
    std::stable_sort (folders.begin(), folders.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    if (showProjects)
    {
        const auto projects = root.getChildFile (projectsName);
        // Taken from its sorted place before it goes to the front, so an existing folder is not
        // listed twice: Art, Projects, Zoo becomes Projects, Art, Zoo.
        folders.removeAllInstancesOf (projects);
        projects.createDirectory();
        folders.insert (0, projects);
    }
    return folders;
}

// With a parent 1000 wide, the band layout gives x 30 and width 940, leaving 30 on the right; the
// other gives x 60 and width 790, leaving 150.
juce::String PresetManagerCategory::scrollerParentBounds (bool appRowLayout)
{
    // 30 pixels on either side for the arrows; without the band on top the save and delete
    // buttons share the row, so 150 pixels stay free on the right.
    return (appRowLayout ? "30, 0, left + parent.width-60, top + " : "60, 0, left + parent.width-60-150, top + ") +
           juce::String (styleRowHeight);
}

void PresetManagerCategory::buildAppSelection (juce::Component&)
{
    auto packed = [] (int r, int g, int b) { return (int) sxpixel::makeWord (255, r, g, b); };
    auto* button = new SxRoundRectangleButton (
        "changeAppButton", "Change App", "Choose which application you would like to use.", 0, packed (79, 195, 212),
        packed (129, 129, 129), packed (49, 49, 49), packed (59, 59, 59));
    // A child of the bar itself; the background component passed in is not used here.
    addAndMakeVisible (button);
    sxSetBoundsExpression (*button, "50, 3, left + 120, top + 22");
    // Its clicks arrive in buttonClicked, which hands them on to the base class.
    button->addListener (this);
    // Off until the frame enables the bar (around its modal pop-ups and at start-up).
    sxSetEnabled (*button, false);
    changeAppButton = button;
}

// Reads the disk on each call and, with projects shown, creates their folder through
// listCategories. Unlike getStyleNames, it can return an empty list.
std::vector<juce::String> PresetManagerCategory::categoryNames()
{
    std::vector<juce::String> names;
    for (const auto& folder : listCategories())
        names.push_back (folder.getFileName());
    return names;
}

std::vector<juce::String> PresetManagerCategory::getStyleNames()
{
    auto names = categoryNames();
    // Without any category the row still shows one segment; its folder is not made.
    if (names.empty())
        names.push_back ("User Presets");
    return names;
}

juce::String PresetManagerCategory::getEffectPresetsFolder()
{
    const auto name = presetStrip != nullptr ? presetStrip->listName : juce::String();
    if (! isPlainFileName (name))
        return {};
    return presetsRoot().getChildFile (name).getFullPathName() + juce::File::getSeparatorString();
}

void PresetManagerCategory::updatePresetStrip()
{
    if (isBuilt())
    {
        // Once the bar exists only the strip is listed again; the chosen category stays.
        presetStrip->rebuild();
        return;
    }
    PresetManager::updatePresetStrip(); // builds the bar, with this variant's strip and names
    if (! isBuilt())
        return;
    const auto names = getStyleNames();
    // front() is valid because getStyleNames returns at least one name. The strip needs its
    // listName before rebuild, which lists the folder of that name.
    presetStrip->listName = names.front();
    presetStrip->rebuild();

    auto* barHost = PresetBarHost::getInstance();
    if (barHost != nullptr && barHost->isLayerMode())
    {
        auto* settings = barHost->getPresetSettings();
        const int index = settings != nullptr ? settings->getIntValue ("LastPresetCategory", 0) : 0;
        // The first segment needs no centring. A stored index beyond the list, say 5 with three
        // folders left, is not centred either, and selectStyle ignores it, so the first category
        // stays listed.
        if (index > 0 && index < (int) names.size())
            centreOnSegment (styleRow->segmentButtons[index]);
        selectStyle (index);
    }
}

void PresetManagerCategory::selectStyle (int index)
{
    // Calls the base version directly: this class's override would also list the first category
    // and, in layer mode, call back into selectStyle.
    if (! isBuilt())
        PresetManager::updatePresetStrip();
    const auto names = categoryNames();
    if (! isBuilt() || ! juce::isPositiveAndBelow (index, (int) names.size()))
        return;
    styleRow->selectSegment (index);
    presetStrip->listName = names[(size_t) index];
    presetStrip->rebuild();
}

void PresetManagerCategory::centreOnSegment (juce::Button* segment)
{
    if (styleScroller == nullptr || segment == nullptr || styleScroller->getViewedComponent() == nullptr)
        return;
    // The segment's bounds are relative to its parent, while scrolling works in the coordinates of
    // the viewed content.
    const auto area =
        styleScroller->getViewedComponent()->getLocalArea (segment->getParentComponent(), segment->getBounds());
    // Puts the segment's middle at the middle of the view: x 300, width 100 and a view 200 wide
    // give 300 + 50 - 100 = 250.
    const int x =
        (int) ((double) area.getX() + (double) area.getWidth() * 0.5 - (double) styleScroller->getViewWidth() * 0.5);
    styleScroller->scrollToAnimated ({ x, styleScroller->getViewPositionY() }, false, true);
}

void PresetManagerCategory::selectCategoryNamed (const juce::String& name)
{
    const auto names = categoryNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
        {
            // Takes the same path as a click, so the choice is centred and stored, and is ignored
            // while the controls are disabled. Before the bar is built the row is null and
            // segmentChosen does nothing.
            segmentChosen ((int) i, styleRow, styleRow != nullptr ? styleRow->segmentButtons[(int) i] : nullptr);
            return;
        }
}

void PresetManagerCategory::segmentChosen (int index, juce::Component* row, juce::Button* segment)
{
    if (! controlsEnabled)
        return;
    // The null test keeps a missing row from matching a styleRow that is not built yet.
    if (row != nullptr && row == styleRow)
    {
        centreOnSegment (segment);
        if (auto* barHost = PresetBarHost::getInstance())
            if (auto* settings = barHost->getPresetSettings())
            {
                // Holds a position in the list, not a name; updatePresetStrip reads it back in
                // layer mode.
                settings->setValue ("LastPresetCategory", index);
                barHost->savePresetSettings();
            }
        selectStyle (index);
        // Comes after selectStyle, so the strip already holds the new category when the owner
        // refreshes.
        if (owner != nullptr)
            owner->refreshPresetPreviews();
        return;
    }
    if (row != nullptr && row == appSelectionRow && owner != nullptr)
        owner->setCategoryIndex (index, 0, true);
}

void PresetManagerCategory::presetChosen (const juce::File& preset)
{
    if (preset.getParentDirectory().getFileName() == projectsName)
    {
        // Set even while the timer runs: a second choice within the 100 ms replaces the first, and
        // only the later project is opened.
        pendingProject = preset;
        if (! isTimerRunning (openProjectTimer))
        {
            if (auto* barHost = PresetBarHost::getInstance())
                barHost->showBarActivity ("Laoding Project...");
            startTimer (openProjectTimer, 100);
        }
        return;
    }
    PresetManager::presetChosen (preset);
}

void PresetManagerCategory::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getName() != "addPresetButton")
    {
        PresetManager::buttonClicked (button);
        return;
    }
    // Without the "Projects" category the add button does nothing, as the variant is specified.
    if (isTimerRunning (saveProjectTimer) || ! showProjects)
        return;
    const juce::File folder (presetStrip != nullptr ? presetStrip->getEffectPresetsFolder ({}) : juce::String());
    // The dialog answers through nameEntered, which calls saveProjectNamed. In other categories
    // the host's own dialog saves a preset.
    if (folder.getFileName() == projectsName)
        new SxNamingDialog ("PresetSaveDialog", this, "Save Project"); // deletes itself when closed
    else if (auto* barHost = PresetBarHost::getInstance())
        barHost->showSavePresetDialog();
}

bool PresetManagerCategory::askToReplaceProject (const juce::String& name)
{
    // With no callback given, JUCE runs the box modally and returns true for OK, so the caller can
    // use the answer directly.
    return juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::NoIcon, "Replace Project?",
        "You already have a project named \"" + name + "\". Would you like to replace it?", nullptr, nullptr);
}

void PresetManagerCategory::tellProjectNotSaved (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Project Not Saved", message);
}

void PresetManagerCategory::saveProjectNamed (const juce::String& name)
{
    if (presetStrip == nullptr || name.isEmpty())
        return;
    auto* barHost = PresetBarHost::getInstance();
    const auto extension = barHost != nullptr ? barHost->getProjectExtension() : juce::String ("kvp");
    // The typed name is kept as it is, or refused with the reason: never shortened or changed.
    auto problem = name.length() > SxNamingDialog::maxNameLength
                       ? "a project name has at most " + juce::String (SxNamingDialog::maxNameLength) +
                             " characters, and this one has " + juce::String (name.length()) + "."
                       : fileNameProblem (name, "." + extension);
    // Length is tested first; fileNameProblem sees only names within the limit, together with the
    // extension they will get.
    if (problem.isNotEmpty())
    {
        tellProjectNotSaved ("The project \"" + name + "\" could not be saved: " + problem);
        return;
    }
    const juce::File folder (presetStrip->getEffectPresetsFolder ({}));
    const auto project = folder.getChildFile (name + "." + extension);
    if (project.exists() && ! askToReplaceProject (name))
        return;
    // Set only after the name is accepted and any replacement agreed, so a refused save leaves the
    // pending project alone.
    pendingProject = project;
    if (barHost != nullptr)
        barHost->showBarActivity ("Saving Project...");
    startTimer (saveProjectTimer, 100);
}

void PresetManagerCategory::timerCallback (int timerId)
{
    auto* barHost = PresetBarHost::getInstance();
    if (timerId == saveProjectTimer)
    {
        if (barHost != nullptr)
            barHost->writeProjectFile (pendingProject);
        // Runs after the write, so that the listing can include the new project.
        updatePresetStrip();
        stopTimer (saveProjectTimer);
        if (barHost != nullptr)
            barHost->hideBarActivity();
        return;
    }
    if (timerId == openProjectTimer)
    {
        // Stopped before the read, so that a project chosen from then on can start the timer
        // again.
        stopTimer (openProjectTimer);
        if (barHost != nullptr)
            barHost->readProjectFile (pendingProject);
        return;
    }
    // Other ids, such as those of the slide and the delayed notifications, belong to the base
    // class.
    PresetManager::timerCallback (timerId);
}
