// The frame's side of presets: the preset bar and its owner interface, the choice and application
// of a preset, the save dialog and the preset writer. Preset folders and files are shared with
// whatever else writes there, so a preset is written to a temporary file and moved over the old
// one only when complete, and a failure is told to the user with the old preset left alone.
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFileWriters.h"
#include "app/PresetPreviewThread.h"
#include "app/ProjectFile.h"
#include "app/RenderThread.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerSaveOptions.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/resources/SxResourcePack.h"
#include "panels/PresetBarHost.h"
#include "panels/PresetManager.h"
#include "panels/LayerController.h"
#include "panels/PresetManagerCategory.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxNamingDialog.h"
#include <map>

// Carries a preset from the bar to the picture and from the picture back to disk. PresetBarLink
// hands the bar's calls and the naming dialog's answer to the component. A chosen file becomes
// pendingPresetFile, and applyPendingPreset loads it into the first effect layer, records an undo
// state and asks for a render, at once or after a timer. Saving runs from the dialog through
// presetNameEntered to writePresetFile, which collects the settings, makes the file in memory and
// then replaces the target. The preview thread works from a list of preset files, so it is stopped
// before those files or the look change and restarted by a timer.
class GenericAppComponent::PresetBarLink : public PresetManagerCallback,
                                           public PresetBarHost,
                                           public SxNamingDialogCallback
{
public:
    explicit PresetBarLink (GenericAppComponent& owner)
        : app (owner)
    {
        // The registration lasts exactly as long as this object: the destructor takes it back, so
        // the host registry is not left pointing at a destroyed link.
        PresetBarHost::registerInstance (this);
    }
    ~PresetBarLink() override { PresetBarHost::unregisterInstance (this); }

    // PresetBarHost
    bool hasPreviewImage() override { return app.getPreviewImage() != nullptr; }
    juce::PropertySet* getPresetSettings() override { return app.getUserSettings(); }
    void savePresetSettings() override
    {
        if (auto* settings = app.getUserSettings())
            settings->saveIfNeeded();
    }
    void showSavePresetDialog() override { app.showSavePresetDialog(); }
    // Without a current group the list is empty, so callers need no null check. The pointers still
    // belong to the group's prototypes; only the vector is a copy.
    std::vector<Layer*> getStylePrototypes() override
    {
        auto* group = app.getCurrentEffectGroup();
        return group != nullptr ? group->prototypes : std::vector<Layer*>();
    }
    Layer* getCurrentEffect() override { return app.currentEffectLayer(); }
    juce::Component* getArrowParent() override { return &app; }
    bool isLayerMode() override { return app.isLayerMode(); }
    bool keepsProjectsInCategories() override { return app.presetCategoriesShowProjects(); }
    juce::String getProjectExtension() override { return app.getProjectExtension(); }
    void writeProjectFile (const juce::File& file) override { app.writeProjectFile (file); }
    void readProjectFile (const juce::File& file) override { app.readProjectFile (file); }
    void showBarActivity (const juce::String& text) override { app.showActivity (text, true, true); }
    void hideBarActivity() override { app.hideActivity(); }

    // PresetManagerCallback
    bool isPresetLoadBlocked() override { return app.rendering; }
    void presetChosen (const juce::File& preset) override { app.presetChosen (preset); }
    // The running thread was given its file list when it started, and that list may still name the
    // deleted preset. It is ended here, and the timer starts the previews again a second later.
    void presetDeleted (const juce::File&) override
    {
        app.stopPresetPreviewThread();
        app.startTimer (AppTimer::presetPreviews, 1000);
    }
    void randomizeCurrentEffect() override
    {
        auto* layer = app.currentEffectLayer();
        if (layer == nullptr || app.layerManager == nullptr)
            return;
        // In layer mode exactly one layer must be selected. With none or several the request is
        // dropped before anything is changed, so no undo state is pushed either.
        if (app.isLayerMode() && app.layerManager->getSelectedLayers().size() != 1)
            return;
        // The order matters: the new values go in first, then the stack is invalidated from this
        // layer, and the undo state is taken last so that it records the randomized values.
        layer->randomize();
        app.layerManager->invalidateFrom (layer, true);
        app.pushUndoState();
    }
    void categoryChanged (int index) override
    {
        app.stopPresetPreviewThread();
        app.selectEffect (index, true);
        app.pushUndoState();
        app.startTimer (AppTimer::presetPreviews, 2000);
    }
    std::vector<juce::Image> getCategoryItems() override
    {
        std::vector<juce::Image> icons;
        for (auto& group : app.effectGroups)
            icons.push_back (group.getIcon());
        return icons;
    }
    std::vector<juce::String> getCategoryNames() override
    {
        std::vector<juce::String> names;
        for (auto& group : app.effectGroups)
            names.push_back (group.name);
        return names;
    }
    void setCategoryIndex (int index, int effectIndex, bool render) override
    {
        // The index is compared as given and clamped only afterwards. With three groups an index
        // of 7 becomes 2, and -1 becomes 0. An empty group list must leave here, because the upper
        // limit would otherwise be -1.
        if (app.effectGroups.empty() || index == app.currentEffectGroupIndex)
            return;
        app.currentEffectGroupIndex = juce::jlimit (0, (int) app.effectGroups.size() - 1, index);
        if (auto* settings = app.getUserSettings())
            settings->setValue ("LastCategory", app.currentEffectGroupIndex);
        if (app.presetBar != nullptr)
        {
            // Both calls come after currentEffectGroupIndex has changed, since the title is read
            // from the current group and getStylePrototypes answers from it too.
            app.presetBar->setTitleText (app.getCurrentEffectGroupName());
            app.presetBar->rebuildStyleRow();
        }
        app.selectEffect (effectIndex, render);
    }
    void selectCategoryByName (juce::String name) override
    {
        // The comparison ignores case and the first match wins. An unknown name leaves 0, so the
        // first group is chosen instead of the call being refused.
        int found = 0;
        for (size_t i = 0; i < app.effectGroups.size(); ++i)
            if (app.effectGroups[i].name.equalsIgnoreCase (name))
            {
                found = (int) i;
                break;
            }
        setCategoryIndex (found, 0, true);
    }
    void refreshPresetPreviews() override
    {
        app.stopPresetPreviewThread();
        app.startTimer (AppTimer::presetPreviews, 500);
    }

    // SxNamingDialogCallback
    void nameEntered (juce::String name) override { app.presetNameEntered (name, app.presetDialogId); }

    // A plain reference, not ownership: the component holds this link through presetBarLink and
    // has to outlive it.
    GenericAppComponent& app;
};

//==============================================================================
PresetManager* GenericAppComponent::createPresetBar()
{
    // Repeated calls are harmless: an existing bar is returned as it is, without being set up or
    // shown again.
    if (presetBar != nullptr)
        return presetBar;
    // The save dialogs use the same link and may have made it already, so it is created only when
    // missing.
    if (presetBarLink == nullptr)
        presetBarLink = std::make_shared<PresetBarLink> (*this);
    if (usesPresetCategories())
    {
        auto* categories = new PresetManagerCategory();
        categories->setShowProjects (presetCategoriesShowProjects());
        presetBar = categories;
    }
    else
        presetBar = new PresetManager();
    addAndMakeVisible (presetBar);
    presetBar->setComponentID ("presetControlComponent");
    // The bar gets a raw pointer. Ownership stays with presetBarLink, which must therefore not be
    // reset while the bar can still call its owner.
    presetBar->owner = presetBarLink.get();
    // A docked side panel keeps 256 pixels at the right: in a parent 1280 wide the bar ends at
    // 1024, otherwise at 1280. The top edge sits at parent.height, so in a parent 800 high the bar
    // covers 800 to 940, just below the visible area, until it is shown.
    const juce::String width = sidePanelDocked() ? "left + parent.width - 256" : "left + parent.width";
    sxSetBoundsExpression (*presetBar, "0, parent.height, " + width + ", top + 140");
    presetBar->updatePresetStrip();
    presetBar->setTitleText (getCurrentEffectGroupName());
    if (auto* look = currentEffectLayer())
        presetBar->selectStyleByName (look->getTypeName());
    auto* userSettings = getUserSettings();
    // The bar opens unless the stored setting says otherwise; a missing store or a missing key
    // counts as open.
    if (userSettings == nullptr || userSettings->getBoolValue ("PresetManagerOpened", true))
        presetBar->showBar();
    return presetBar;
}

void GenericAppComponent::presetBarFollowEffect (Layer* look)
{
    if (presetBar != nullptr && look != nullptr)
        presetBar->selectStyleByName (look->getTypeName());
}

//==============================================================================
void GenericAppComponent::presetChosen (const juce::File& preset)
{
    // An earlier choice may still be waiting on this timer. It is cancelled first, so that two
    // quick clicks do not apply a preset twice.
    stopTimer (AppTimer::applyPendingPreset);
    if (isPreviewRenderRunning() || rendering)
        return;
    // Remembered before the image check, so the choice is kept even when there is no picture to
    // apply it to yet.
    pendingPresetFile = preset;
    // Whole KiB, rounded down: 1023 bytes count as 0 and 2047 as 1. The result is compared with
    // largePresetKiB below.
    const auto kib = preset.getSize() / 1024;
    if (getPreviewImage() == nullptr)
        return;
    if (! isLayerMode() && kib < largePresetKiB)
    {
        applyPendingPreset();
        return;
    }
    // Asking also uses up the quiet mark: if quietNextRender was set, no message appears here, and
    // the next render request is free to show one.
    if (takeFirstRenderFlag())
        showActivity ("Loading Preset", true, true);
    // The short delay returns control to the message loop, so the activity display can be painted
    // before loading occupies this thread.
    startTimer (AppTimer::applyPendingPreset, 100);
}

namespace
{
// The settings a preset file holds, in any of its forms; an empty set when it holds none.
// Legacy files (text that is not a property list) give their lines instead.
SxPropertySet readPresetSet (GenericAppComponent& app, const juce::File& file, juce::StringArray& legacyLines)
{
    SxPropertySet set;
    // Presets are small; a huge file in a preset folder is not read into memory.
    if (! PresetImageList::isRegularFile (file) || file.getSize() > 256 * 1024 * 1024)
        return set;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return set;
    char tag[4] = {};
    // A file shorter than four bytes cannot carry a tag and goes on to the text forms below.
    const bool hasTag = in.read (tag, 4) == 4;
    if (hasTag && (std::memcmp (tag, "VER3", 4) == 0 || std::memcmp (tag, "VER2", 4) == 0))
    {
        // A tagged file is settled here. If decoding reports an error the set stays empty, and the
        // bytes are not tried again as text.
        auto contents = ProjectFile::decode (file);
        if (contents.error.isEmpty())
            set = contents.set;
        return set;
    }
    set = app.loadPropertySetFile (file);
    // The lines are read only when the property list gave nothing, so a caller sees either
    // settings or legacy lines, and both are empty for an unusable file.
    if (set.getAllProperties().size() == 0)
        legacyLines = app.loadLegacyValueList (file);
    return set;
}
} // namespace

// Returns true only when settings were loaded and a render was requested. It reads
// pendingPresetFile, which has to be set beforehand, and does nothing while a render is running,
// because the layers are in use then.
bool GenericAppComponent::applyPendingPreset()
{
    stopTimer (AppTimer::applyPendingPreset);
    if (isPreviewRenderRunning() || rendering)
        return false;
    auto* layer = layerManager != nullptr ? layerManager->getFirstEffectLayer() : nullptr;
    if (layer == nullptr || isLayerMode())
        return false;
    juce::StringArray legacy;
    auto set = readPresetSet (*this, pendingPresetFile, legacy);
    LayerStateOptions options;
    if (set.getAllProperties().size() > 0)
        layer->loadState (set, options);
    else if (! legacy.isEmpty())
        layer->loadLegacyValues (legacy);
    else
    {
        // presetChosen may have put up the loading message. No render follows on this path to take
        // it down, so it is removed here.
        hideActivity();
        return false;
    }
    // The layer is marked dirty before the render request, so that its output is made anew, and
    // the undo state is pushed once the loaded values are in place.
    layer->setDirty (true);
    pushUndoState();
    rerender();
    return true;
}

namespace
{
// The settings of preset bytes (a pack item): the tagged container forms, else property-list text.
SxPropertySet readPresetBytes (const juce::MemoryBlock& bytes)
{
    SxPropertySet set;
    const auto* data = static_cast<const char*> (bytes.getData());
    // The size is tested before the bytes are compared, so an empty or very short item is not read
    // past its end.
    if (bytes.getSize() >= 4 && (std::memcmp (data, "VER3", 4) == 0 || std::memcmp (data, "VER2", 4) == 0))
    {
        auto contents = ProjectFile::decode (bytes);
        if (contents.error.isEmpty())
            set = contents.set;
        return set;
    }
    if (auto xml = parsePlistText (bytes.toString()))
        set.loadFromPlist (*xml);
    return set;
}
} // namespace

void GenericAppComponent::applyRandomPreset()
{
    if (! isLayerMode() || layerManager == nullptr)
        return;
    const auto folders = getRandomPresetFolders();
    if (folders.empty())
        return;
    // Scales the random number to an index: 0.73 with five entries gives 3.65, thus 3. The cap
    // covers a result of exactly 1.0, which would give 5. The count must not be zero, since count
    // - 1 would wrap around; both lists are checked for emptiness before use.
    auto pick = [] (size_t count) { return juce::jmin (count - 1, (size_t) (randomFloat() * (float) count)); };
    const auto folder = folders[pick (folders.size())];
    std::vector<juce::String> presets;
    // The ending has to match to the last character, so selected-layer presets, which end in
    // ".prel", are not drawn.
    for (const auto& item : SxResourcePack::getItemNames (folder, true))
        if (item.endsWith (".pre"))
            presets.push_back (item);
    if (presets.empty())
        return;
    const auto item = presets[pick (presets.size())];
    juce::MemoryBlock bytes;
    SxResourcePack::loadData (folder, item, bytes);
    // The item has no file of its own: the pending preset names it beside the pack (only its name
    // is ever read).
    pendingPresetFile = SxResourcePack::getPackFile().getSiblingFile (juce::File::createLegalFileName (item));
    if (bytes.isEmpty())
        return;
    // A preset picked in the bar may still be waiting for its timer; left running, it would act
    // after the random one.
    stopTimer (AppTimer::applyPendingPreset);
    if (isPreviewRenderRunning() || rendering)
        return;

    if (usesPresetCategories())
        if (auto* categories = dynamic_cast<PresetManagerCategory*> (presetBar))
            categories->selectCategoryNamed (folder);
    // The tool and the layers' interfaces are let go before loadLayers works on the stack, so that
    // neither stays attached to a layer that is being replaced. The loop starts at 1 and leaves
    // the bottom layer alone.
    setActiveTool (nullptr);
    const auto layers = layerManager->getLayers();
    for (size_t i = 1; i < layers.size(); ++i)
        layers[i]->releaseUserInterface();
    auto set = readPresetBytes (bytes);
    if (set.getAllProperties().size() > 0)
    {
        layerManager->loadLayers (set, this, LayerStateOptions(), false);
        // Randomizing follows loading, because it works on the layers just read, and comes before
        // everything is marked dirty and rendered.
        if (randomPresetUsesLayers())
            layerManager->randomizeLayersForRandomPreset();
        layerManager->markAllDirty();
        if (layerController != nullptr)
        {
            layerController->updateFromModel();
            layerController->scrollToSelectedLayer();
        }
        auto* selected = layerManager->getSelectedLayer();
        // The selection is announced only for a layer above the bottom one; with no selection or
        // the bottom layer selected this step is skipped.
        if (selected != nullptr && selected != layerManager->getLayers().front())
            layersChanged (selected);
        pushUndoState();
        rerender();
    }
    // The stack may now hold a different number of layers than the add button was set for.
    if (layerController != nullptr)
        layerController->updateAddLayerButton();
}

//==============================================================================
void GenericAppComponent::showSavePresetDialog()
{
    if (presetBarLink == nullptr)
        presetBarLink = std::make_shared<PresetBarLink> (*this);
    presetDialogId = "PresetSaveDialog";
    // The dialog shows itself and deletes itself when it closes.
    offerNameToMend (new SxNamingDialog ("PresetSaveDialog", presetBarLink.get(), "Save Preset"));
}

// Puts a refused name back into a newly opened dialog. The name is cleared afterwards in any case,
// so it is offered once and does not turn up in a later, unrelated save.
void GenericAppComponent::offerNameToMend (SxNamingDialog* dialog)
{
    if (dialog->nameBox != nullptr && presetNameToMend.isNotEmpty())
        dialog->nameBox->setText (presetNameToMend, false);
    presetNameToMend.clear();
}

void GenericAppComponent::saveSelectedLayersAsPreset()
{
    if (presetBarLink == nullptr)
        presetBarLink = std::make_shared<PresetBarLink> (*this);
    // This id is how presetNameEntered later recognises a save of the selected layers, so the text
    // must stay the same in both places.
    presetDialogId = "PresetLayersSaveDialog";
    offerNameToMend (
        new SxNamingDialog ("PresetLayersSaveDialog", presetBarLink.get(), "Save selected Layer(s) as Preset"));
}

bool GenericAppComponent::askToReplacePreset (const juce::String& name)
{
    const bool replace = juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::NoIcon, "Replace Preset?",
        "You already have a preset named \"" + name + "\". Would you like to replace it?", this, nullptr);
    // The message box takes the keyboard focus, so it is handed back whatever the answer was.
    giveKeyboardBack();
    return replace;
}

// The bar's own folder has priority. Without a bar the path is built from the look's style name,
// which must be a plain file name because it becomes one folder below the presets root. An empty
// result means there is no folder, and callers must test for it.
juce::String GenericAppComponent::currentPresetFolder()
{
    if (presetBar != nullptr)
        return presetBar->getEffectPresetsFolder();
    auto* look = currentEffectLayer();
    if (look == nullptr || ! isPlainFileName (look->getStyleName()))
        return {};
    return PresetImageList::getEffectPresetsRootFolder().getChildFile (look->getStyleName()).getFullPathName() +
           juce::File::getSeparatorString();
}

// An empty result means the name can be used; otherwise the text is the reason, worded to follow
// "could not be saved: ".
juce::String GenericAppComponent::presetNameProblem (const juce::String& name)
{
    if (name.length() > SxNamingDialog::maxNameLength)
        return "a preset name has at most " + juce::String (SxNamingDialog::maxNameLength) +
               " characters, and this one has " + juce::String (name.length()) + ".";
    // The longer of the two extensions a preset of the name can have.
    return fileNameProblem (name, ".prel");
}

void GenericAppComponent::presetNameEntered (const juce::String& name, const juce::String& dialogId)
{
    if (name.isEmpty())
        return;
    const bool layers = dialogId == "PresetLayersSaveDialog";
    // A name is kept exactly as typed or refused with the reason, and the dialog comes back with
    // the name in it to be mended.
    if (const auto problem = presetNameProblem (name); problem.isNotEmpty())
    {
        reportFileProblem ("Preset Not Saved", "The preset \"" + name + "\" could not be saved: " + problem);
        presetNameToMend = name;
        startTimer (layers ? AppTimer::askLayerPresetNameAgain : AppTimer::askPresetNameAgain, 400);
        return;
    }
    const auto folderPath = currentPresetFolder();
    if (folderPath.isEmpty())
    {
        reportFileProblem ("Preset Not Saved", "The preset \"" + name +
                                                   "\" could not be saved: there is no preset folder "
                                                   "for the current look.");
        return;
    }
    const juce::File folder (folderPath);
    // Both kinds share one name within a folder, so either counts as existing. Saving "Dusk" as
    // ".pre" also asks when only "Dusk.prel" is there, since writing removes the other kind.
    auto existing = folder.getChildFile (name + ".pre");
    if (! existing.existsAsFile())
        existing = folder.getChildFile (name + ".prel");
    if (existing.existsAsFile())
    {
        if (documentView != nullptr)
            documentView->setMouseCursor (juce::MouseCursor::NormalCursor);
        if (! askToReplacePreset (name))
        {
            // Declining leaves the disk untouched and brings back the dialog the name came from,
            // so another name can be entered.
            startTimer (layers ? AppTimer::askLayerPresetNameAgain : AppTimer::askPresetNameAgain, 400);
            return;
        }
    }
    writePresetFile (name, layers);
}

void GenericAppComponent::writePresetFile (const juce::String& name, bool layers)
{
    // Stays false through every early return below and turns true only after the new file is in
    // place, so it tells a caller how the last write ended.
    lastPresetWriteOk = false;
    // stopPresetPreviewThread waits for the thread to end, so no preview is being read from this
    // folder while files are replaced and deleted.
    stopPresetPreviewThread();
    const auto folderPath = currentPresetFolder();
    auto fail = [this, &name] (const juce::String& why)
    { reportFileProblem ("Preset Not Saved", "The preset \"" + name + "\" could not be saved: " + why); };
    // Checked again here, so the rule also holds for a caller that does not come through
    // presetNameEntered.
    if (const auto problem = presetNameProblem (name); problem.isNotEmpty())
    {
        fail (problem);
        return;
    }
    if (folderPath.isEmpty() || layerManager == nullptr)
    {
        fail ("there is no preset folder for the current look.");
        return;
    }

    // What is saved depends on the request first and the mode second: the selected layers, the
    // whole stack, or the state of the single effect layer.
    SxPropertySet set;
    LayerStateOptions options;
    if (layers)
        layerManager->saveSelectedLayers (set);
    else if (isLayerMode())
        layerManager->saveLayers (set, options);
    else if (auto* look = layerManager->getFirstEffectLayer())
        look->saveState (set, options);

    // The whole file is made in memory first: nothing on disk changes until it is complete.
    juce::MemoryOutputStream bytes;
    // The thumbnail comes from the last render, or from the working image when nothing has been
    // rendered yet.
    const auto* preview = renderedImage != nullptr ? renderedImage : workingImage.get();
    if (! ProjectFile::writeVer3 (bytes, set, preview))
    {
        fail ("its thumbnail could not be made.");
        return;
    }

    const juce::File folder (folderPath);
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        fail ("the folder " + folder.getFullPathName() + " cannot be created.");
        return;
    }
    const auto target = folder.getChildFile (name + (layers ? ".prel" : ".pre"));
    // A folder can bear the very name of the preset file. It is reported rather than replaced.
    if (target.isDirectory())
    {
        fail (target.getFullPathName() + " is a folder.");
        return;
    }
    const auto& block = bytes.getMemoryBlock();
    if (const auto written = ImageFileWriters::writeAtomically (
            target, [&block] (juce::OutputStream& out) { return out.write (block.getData(), block.getSize()); });
        written.failed())
    {
        fail (written.getErrorMessage());
        return;
    }
    // One name once per folder: the other kind and an old separate picture go.
    folder.getChildFile (name + (layers ? ".pre" : ".prel")).deleteFile();
    folder.getChildFile (name + ".jpg").deleteFile();
    lastPresetWriteOk = true;

    startTimer (AppTimer::rebuildPresetStrip, 400);
    if (presetBar != nullptr && presetBar->presetStrip != nullptr)
    {
        // The cached picture shows the preset's former content. It must go, because
        // startPresetPreviewThread passes every cached file on as already rendered. Erasing
        // invalidates the iterator, so the loop ends right there.
        auto& cache = presetBar->presetStrip->renderedCache;
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if ((*it)->preset == target)
            {
                cache.erase (it);
                break;
            }
    }
    // Due well after the 400 ms strip rebuild, so the previews start from a strip that already
    // lists the new file.
    startTimer (AppTimer::presetPreviews, 2000);
}

namespace
{
// The looks whose built-in presets the start-up has just written, per component: the first
// rebuildPresets after it (a product's one-time rebuild) does not write them a second time.
std::map<GenericAppComponent*, std::vector<Layer*>>& installedThisStart()
{
    // Created on first use and shared by all components, with the component's address as the key.
    static std::map<GenericAppComponent*, std::vector<Layer*>> installed;
    return installed;
}
} // namespace

void noteBuiltInPresetsInstalled (GenericAppComponent* app, Layer* look)
{
    installedThisStart()[app].push_back (look);
}

void GenericAppComponent::rebuildPresets()
{
    // The list is taken out and its entry erased at once, so the skipping applies to one rebuild;
    // a later call registers every prototype again. Erasing also keeps the entry from being found
    // by another component created at the same address. If nothing was noted, the lookup makes an
    // empty list and nothing is skipped.
    auto installed = std::move (installedThisStart()[this]);
    installedThisStart().erase (this);
    if (isLayerMode())
        installLayerPresets (true);
    else
        for (auto& group : effectGroups)
            for (auto* prototype : group.prototypes)
                if (prototype != nullptr &&
                    std::find (installed.begin(), installed.end(), prototype) == installed.end())
                    prototype->registerBuiltInPresets();
    if (presetBar != nullptr)
        presetBar->updatePresetStrip();
}

//==============================================================================
void GenericAppComponent::startPresetPreviewThread()
{
    // Ending the old thread first keeps it to one at a time, and it happens even when a missing
    // strip, image or look then prevents a new start.
    stopPresetPreviewThread();
    auto* look = currentEffectLayer();
    if (presetBar == nullptr || presetBar->presetStrip == nullptr || workingImage == nullptr || look == nullptr)
        return;
    auto* strip = presetBar->presetStrip;
    // Lists the presets whose pictures are already cached, so the thread can tell them from those
    // still to be made.
    juce::Array<juce::File> rendered;
    for (const auto& entry : strip->renderedCache)
        rendered.add (entry->preset);
    presetPreviewThread = std::make_shared<RenderPresetImagePreviewsThread> (this, strip->listAllPresets(), rendered,
                                                                             *workingImage, look);
    presetPreviewThread->startThread();
}

void GenericAppComponent::stopPresetPreviewThread()
{
    if (presetPreviewThread == nullptr)
        return;
    presetPreviewThread->signalThreadShouldExit();
    // -1 waits without a time limit, so the caller is held until the thread notices the exit
    // signal. Only then is the reference dropped, because a running thread still works with this
    // component.
    presetPreviewThread->waitForThreadToExit (-1);
    presetPreviewThread.reset();
}
