#include "app/GenericAppComponent.h"
#include "app/PhotoDecodeAhead.h"
#include "app/CompositionRoot.h"
#include "app/CrashReports.h"
#include "imagecore/pixels/PlistText.h"
#include "app/AppSettings.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/PhotoFile.h"
#include "app/SxMainLookAndFeel.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerSaveOptions.h"
#include "effects/StaticImageLayer.h"
#include "panels/PresetImageList.h"
#include "panels/PresetManager.h"
#include "panels/SxAdvertisementClass.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/datafiles/SxSwapFiles.h"
#include "imagecore/resources/SxResourcePack.h"
#include "panels/SxPanTool.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxTool.h"
#include "platform/SpecialFolders.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "platform/FileClaims.h"
#include "platform/OwnFiles.h"
#include "app/StaleFiles.h"
#include <iostream>

// GenericAppComponentPresets.cpp: the looks whose built-in presets this start-up wrote.
void noteBuiltInPresetsInstalled (GenericAppComponent* app, Layer* look);

namespace
{
GenericAppComponent* mainComponent = nullptr;

// major << 16 | minor << 8 | patch of the running version.
constexpr int runningVersionNumber = tw::platform::versionNumber;
} // namespace

GenericAppComponent::GenericAppComponent()
    : juce::ImageComponent (juce::String())
{
    mainComponent = this;
    ColorHistoryAddon::init();
    tw::app::wireApplication (*this);

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (this);
    if (auto* app = juce::JUCEApplication::getInstance())
        commandManager->registerAllCommandsForTarget (app);
    addKeyListener (commandManager->getKeyMappings());
    setApplicationCommandManagerToWatch (commandManager.get());

    mainLookAndFeel = std::make_unique<SxMainLookAndFeel>();
    setLookAndFeel (mainLookAndFeel.get());

    addMouseListener (this, true);
}

GenericAppComponent::~GenericAppComponent()
{
    stopPresetPreviewThread();
    closeCropCallOut();
    // The overlay sits on the image view, which deletes its children with it.
    hideActivity();
    releaseDocument();
    hostMask.reset();
    hostMask2.reset();
    removeMouseListener (this);
    deleteAllChildren();
    setApplicationCommandManagerToWatch (nullptr);
    if (commandManager != nullptr)
        removeKeyListener (commandManager->getKeyMappings());
    commandManager.reset();
    setLookAndFeel (nullptr);
    delete layerManager;
    layerManager = nullptr;
    // A pointer to a component that is gone would only ever crash its caller.
    if (mainComponent == this)
        mainComponent = nullptr;
    tw::app::unwireApplication (*this);
}

GenericAppComponent* GenericAppComponent::getInstance() noexcept
{
    return mainComponent;
}

SettingsFile* GenericAppComponent::getUserSettings() noexcept
{
    return settings != nullptr ? settings->getUserSettings() : nullptr;
}

//==============================================================================
void GenericAppComponent::applicationShutdown()
{
    stopPresetPreviewThread();
    // The render thread ends while the whole component still exists.
    discardPreviewRender();
}

// Presets, defaults and exchanged settings are small; a file larger than this is not one of them.
static constexpr juce::int64 maxPropertySetFileBytes = 256 * 1024 * 1024;

SxPropertySet GenericAppComponent::loadPropertySetFile (const juce::File& file)
{
    SxPropertySet set;
    if (const auto text = tw::platform::readRegularTextFile (file, maxPropertySetFileBytes))
        if (auto xml = parsePlistText (*text))
            set.loadFromPlist (*xml);
    return set;
}

juce::StringArray GenericAppComponent::loadLegacyValueList (const juce::File& file)
{
    const auto text = tw::platform::readRegularTextFile (file, maxPropertySetFileBytes).value_or (juce::String());
    if (text.isEmpty() || parsePlistText (text) != nullptr)
        return {};
    juce::StringArray lines;
    lines.addLines (text);
    return lines;
}

int GenericAppComponent::randomEffectIndex()
{
    auto* group = getCurrentEffectGroup();
    if (group == nullptr)
        return 0;
    const int n = (int) group->prototypes.size();
    if (n <= 0)
        return 0;
    juce::Random random; // seeded from the clock
    return random.nextInt (n);
}

void GenericAppComponent::randomize()
{
    if (isLayerMode())
    {
        applyRandomPreset();
        return;
    }
    selectEffect (randomEffectIndex(), false);
    if (layerManager != nullptr)
    {
        layerManager->randomizeAllLayers();
        layerManager->markAllDirty();
    }
    rerender();
    pushUndoState();
    startTimer (AppTimer::presetPreviews, 2000);
}

// A first start writes some three hundred preset files (a refresh replaces them, each through a
// temporary file and a rename) before the window shows: the looks' folders are written side by
// side on several threads. The folders they share are made first, so that no two threads race to
// make one.
void GenericAppComponent::installBuiltInPresetsSideBySide (const std::vector<Layer*>& looks)
{
    if (looks.empty())
        return;
    const auto applicationFolder = GenericAppServices::getInstance().getApplicationDataFolder();
    PartialFile::pendingWritesFolder (applicationFolder).createDirectory();
    Layer::getPresetsRoot().createDirectory();
    sxparallel::forRowBands ((int) looks.size(), (juce::int64) 1 << 20,
                             [&looks] (int first, int end)
                             {
                                 for (int i = first; i < end; ++i)
                                     looks[(size_t) i]->registerBuiltInPresets();
                             },
                             1);
}

void GenericAppComponent::runBatch()
{
    previewsDisabled = true;
    loadImage (juce::File (batchInputPath), false);
    photoahead::drop(); // a decode ahead the load did not take
    if (! isLayerMode())
    {
        // Opening the photo started its fresh project: its working image is made once.
        restoreControls();
        randomize();
        if (layerManager != nullptr)
        {
            // Rendered once, at full size: each layer may drop the output below it when done.
            layerManager->economy = true;
            if (auto* base = baseLayerOf (layerManager))
                base->image = sourceImage.get();
            if (auto* first = layerManager->getFirstEffectLayer())
                first->rescaleToImage (workingImage.get(), sourceImage.get());
            // Nothing reads the photo after its one full-size render: the look may render over
            // it rather than beside it.
            layerManager->baseImageDisposable = true;
        }
    }
    saveImage();
}

void GenericAppComponent::defineCurrentSettingsAsDefault()
{
    stopPresetPreviewThread();
    SxPropertySet set;
    LayerStateOptions options;
    if (layerManager != nullptr)
    {
        if (isLayerMode())
            layerManager->saveLayers (set, options);
        else if (auto* first = layerManager->getFirstEffectLayer())
            first->saveState (set, options);
    }
    if (settings != nullptr)
    {
        const auto xml = set.createPlistXml();
        settings->getUserSettings()->setValue ("startupLayerSettings", xml.get());
        settings->saveIfNeeded();
    }
    startTimer (AppTimer::defaultSettingsNotice, 200);
}

LayerManager* GenericAppComponent::createLayerManager()
{
    return new LayerManager();
}

void GenericAppComponent::initialiseApp()
{
    // detectHostProcess is false in every product built here; the host probe is not run.

    const auto folder = getApplicationDataFolder();
    folder.createDirectory();
    instanceLock = std::make_unique<tw::platform::InstanceLock> (folder.getChildFile (".instances.lock"));
    if (instanceLock->tryBecomeSole())
    {
        StaleFiles::removeLeftovers (folder);
        instanceLock->shareAgain();
    }

    settings = std::make_unique<AppSettings> (folder, getAppName());
    auto* props = settings->getUserSettings();
    useImageLocation = props->getBoolValue ("useImageLocation", true);
    storedVersionNumber = props->getIntValue ("lastVersionNumber", 0);
    currentVersionNumber = runningVersionNumber;

    layerManager = createLayerManager();
    layerManager->callback = this;
    registerEffects();
    createDocumentView();
    ColorHistoryAddon::load();

    if (dataResetVersion() != -1 && storedVersionNumber < dataResetVersion())
        clearApplicationData();

    // An update from a version older than the refresh version re-installs the built-in presets;
    // a look whose preset folder is empty gets them in any case (first start).
    const int refreshVersion = presetRefreshVersion();
    const bool refresh =
        refreshVersion != -1 && storedVersionNumber < refreshVersion && storedVersionNumber < currentVersionNumber;
    if (isLayerMode())
    {
        installLayerPresets (refresh);
    }
    else
    {
        std::vector<Layer*> looks;
        for (auto& group : effectGroups)
            for (auto* prototype : group.prototypes)
                if (prototype != nullptr && (refresh || ! prototype->hasUserPresets()))
                    looks.push_back (prototype);
        installBuiltInPresetsSideBySide (looks);
        for (auto* look : looks)
            noteBuiltInPresetsInstalled (this, look);
    }

    // Stored only now: a start killed while the presets were being installed must leave the
    // old version behind, so that the next start installs them again.
    props->setValue ("lastVersionNumber", currentVersionNumber);

    // The preset strip lists the first style of the group as the interface is built: its pictures
    // are read on a worker in the meantime. An unattended run shows no strip.
    if (! isLayerMode() && ! batchMode)
        if (auto* group = getCurrentEffectGroup(); group != nullptr && ! group->prototypes.empty())
            if (auto* first = group->prototypes.front())
                PresetImageList::preloadStylePictures (first->getStyleName());

    const auto damaged = SettingsFile::takeDamagedBackups();
    for (const auto& backup : damaged)
        startupNotice << "\"" << backup.getFileName().upToLastOccurrenceOf (" (damaged", false, false)
                      << backup.getFileExtension() << "\" could not be read, so the defaults are used. "
                      << "The damaged file was kept as \"" << backup.getFullPathName() << "\".\n";

    setupExchangeFilePaths();
    readHostExchangeFlags();
}

void GenericAppComponent::setupExchangeFilePaths() {}
void GenericAppComponent::readHostExchangeFlags() {}
void GenericAppComponent::reloadHostExchangeImage() {}

void GenericAppComponent::postInitialise()
{
    runPostStartWork();
}

void GenericAppComponent::runPostStartWork()
{
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    if (auto* top = getTopLevelComponent())
        top->toFront (true);

    // Restoring the preset bar ("PresetManagerOpened") happens here once the bar exists.
    restorePanelsAtStart();

    if (startupNotice.isNotEmpty())
    {
        const auto notice = startupNotice.trimEnd();
        startupNotice.clear();
        if (batchMode)
            std::cerr << notice << std::endl;
        else
            showAlert (juce::MessageBoxIconType::WarningIcon, "Settings", notice);
    }

    // A report left by a crash of an earlier run is offered once, as soon as the window is up.
    if (! batchMode && isHostMode (0))
        juce::MessageManager::callAsync (
            [self = juce::Component::SafePointer<GenericAppComponent> (this)]
            {
                if (self == nullptr || self->closing)
                    return;
                checkForCrashReports (self->crashReportPrompts());
                // Answered without a window manager, the question's window took the keyboard
                // with it: the window takes it back, so that the keys work without a click.
                if (self != nullptr)
                    self->afterModalClosed();
            });

    if (batchMode)
    {
        if (SxResourcePack::getEntries().empty())
            std::cerr << "Warning: the texture pack \"" << SxResourcePack::getPackFile().getFullPathName()
                      << "\" is missing or damaged; the looks are rendered without their textures." << std::endl;
        runBatch();
        // The run ends here rather than through the close request, which would remove the copy
        // of the opened photo. The run wrote no such copy, so it removes none: the one there
        // belongs to a window open beside it.
        finishOriginalCopy();
        // Out of sight at once: a window still showing would first be painted again (the
        // overlay gone, the controls enabled) before the quit message is reached.
        if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
            top->setVisible (false);
        juce::JUCEApplicationBase::quit();
        return;
    }
}

bool GenericAppComponent::closeRequested()
{
    if (isHostMode (0) && ! batchMode)
    {
        // A save in progress finishes first (or is cancelled by the user): the quit is asked for
        // again when it has ended, and the question below sees whether it kept the edits.
        if (savesInProgress > 0)
        {
            quitAfterSave = true;
            return false;
        }
        if (hasUnsavedChanges())
        {
            const int answer = askToSaveBeforeQuit();
            if (answer == 0)
                return false;
            if (answer == 1)
            {
                saveImage();
                if (lastSavedImageFile == juce::File())
                    return false; // cancelled or failed (and reported): the edits stay open
            }
        }
    }
    closing = true;
    if (isHostMode (0))
    {
        dropOriginalCopy();
        deleteSwapFile (originalSwapFileName);
        return true;
    }
    // Under a host the user is asked whether to quit or apply; nothing here runs under a host.
    return false;
}

bool GenericAppComponent::isHostMode (int kind)
{
    switch (kind)
    {
    case 1:
        return hostType == 1 || hostType == 2 || hostType == 3 || hostType == 4 || hostType == 8 || hostType == 9 ||
               hostType == 10;
    case 7:
        return hostType == 5 || hostType == 6 || hostType == 7;
    default:
        return hostType == (juce::uint32) kind;
    }
}

// Rendering, opening, saving, undo, panels, presets, projects and the host exchange are completed
// by their own parts of the frame; until then these hooks are the seams they fill.
void GenericAppComponent::addHostApplyButton()
{
    hostType = 8;
}
void GenericAppComponent::resetToFirstEffect()
{
    selectEffect (0, false);
    rerender();
}
void GenericAppComponent::requestQuit()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::Component* GenericAppComponent::getImageView()
{
    return documentView;
}

void GenericAppComponent::selectAll()
{
    // With layers, "Select All" means the layers, not the pixels under the tool.
    if (isLayerMode() && layerController != nullptr)
    {
        layerController->selectAllItems();
        return;
    }
    if (documentView == nullptr || documentView->image == nullptr || activeTool == nullptr ||
        ! activeTool->isActive() || rendering || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    activeTool->toolKeyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
}

EffectGroup* GenericAppComponent::getCurrentEffectGroup()
{
    if (currentEffectGroupIndex < 0 || currentEffectGroupIndex >= (int) effectGroups.size())
        return nullptr;
    return &effectGroups[(size_t) currentEffectGroupIndex];
}

juce::String GenericAppComponent::getCurrentEffectGroupName()
{
    auto* group = getCurrentEffectGroup();
    return group != nullptr ? group->name : juce::String();
}

juce::Image GenericAppComponent::getCurrentEffectGroupIcon()
{
    auto* group = getCurrentEffectGroup();
    return group != nullptr ? group->getIcon() : juce::Image();
}

void GenericAppComponent::addEffectLayer (Layer*) {}

//==============================================================================
void GenericAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (120, 120, 120));
}

void GenericAppComponent::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
    case AppTimer::presetPreviews:
        if (rendersPresetPreviews())
        {
            if (workingImage == nullptr || ! controlsEnabled || rendering)
                startTimer (AppTimer::presetPreviews, 100);
            else
                startPresetPreviewThread();
        }
        break;
    case AppTimer::defaultSettingsNotice:
        juce::NativeMessageBox::showMessageBox (
            juce::MessageBoxIconType::InfoIcon, "Default Settings",
            "Your current layers and effects have been saved as a default setting. The next time you open an "
            "image these settings will be applied automatically");
        break;
    case AppTimer::reloadHostImage:
        reloadHostExchangeImage();
        break;
    case AppTimer::askPresetNameAgain:
    case AppTimer::askLayerPresetNameAgain:
        // The dialog comes back only once the alert that said why is gone: over the alert it
        // would take its clicks and keys, and Return would refuse the name again.
        if (juce::Component::getNumCurrentlyModalComponents() > 0)
            startTimer (timerId, 100);
        else if (timerId == AppTimer::askPresetNameAgain)
            showSavePresetDialog();
        else
            saveSelectedLayersAsPreset();
        break;
    case AppTimer::endPreferences:
        endPreferences();
        break;
    case AppTimer::applyPendingPreset:
        applyPendingPreset();
        break;
    case AppTimer::rebuildPresetStrip:
        if (presetBar != nullptr)
            presetBar->updatePresetStrip();
        break;
    case AppTimer::closeEffectPanel:
    case AppTimer::openEffectPanel:
        finishSidePanelSlide (timerId);
        break;
    case AppTimer::fitViewLater:
        if (documentView != nullptr)
            documentView->fitInWindow (false);
        break;
    // Preset application, project writing, the preset strip and the image view's focus act
    // here once those parts exist.
    default:
        break;
    }
}

juce::ApplicationCommandTarget* GenericAppComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void GenericAppComponent::repaintDocument() {}
void GenericAppComponent::setActiveTool (SxTool* tool)
{
    if (tool == activeTool)
        return;
    if (auto* layer = currentEffectLayer(); layer != nullptr && ! layer->allowsToolChange (tool))
        return;

    if (auto* old = activeTool)
    {
        old->setActive (false);
        activeTool = nullptr;
        if (documentView != nullptr && documentView->currentTool == old)
            documentView->currentTool = nullptr;
    }
    if (tool != nullptr)
    {
        activeTool = tool;
        tool->document = documentView;
        if (documentView != nullptr)
            documentView->currentTool = tool;
        tool->setActive (true);
    }
    else if (documentView != nullptr)
    {
        documentView->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    if (documentView != nullptr)
        documentView->repaint();
}

void GenericAppComponent::forgetTool (SxTool* tool)
{
    if (activeTool == tool)
        activeTool = nullptr;
    if (toolBeforeSpace == tool)
        toolBeforeSpace = nullptr;
    if (documentView != nullptr && tool != nullptr && documentView->currentTool == tool)
        documentView->currentTool = nullptr;
}

SxTool* GenericAppComponent::getApplicationPanTool()
{
    return panTool;
}

bool GenericAppComponent::getSelectedLayerTools (std::vector<SxTool*>& layerTools, SxTool*& layerActiveTool)
{
    auto* stack = layerManager;
    if (stack == nullptr || stack->getSelectedLayers().size() != 1)
        return false;
    auto* layer = stack->getSelectedLayer();
    if (layer == nullptr)
        return false;
    layerTools = layer->tools;
    layerActiveTool = layer->activeTool;
    return true;
}

Layer* GenericAppComponent::currentEffectLayer()
{
    if (layerManager == nullptr)
        return nullptr;
    if (isLayerMode())
        return layerManager->getSelectedLayers().size() == 1 ? layerManager->getSelectedLayer() : nullptr;
    return layerManager->getFirstEffectLayer();
}

void GenericAppComponent::takeUpDefaultTool()
{
    if (activeTool == nullptr && panTool != nullptr && ! showsLayerTools())
        setActiveTool (panTool);
}

bool GenericAppComponent::isKeyDown (int keyCode) const
{
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

bool GenericAppComponent::keyPressed (const juce::KeyPress& key)
{
    if (documentView == nullptr || documentView->image == nullptr)
        return false;
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (! modal->canModalEventBeSentToComponent (documentView))
            return false;
    // The space bar acts on its state (keyStateChanged), never as a key press.
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
        return true;
    auto* layer = currentEffectLayer();
    if (layer == nullptr)
        return false;
    if (layer->keyPressed (key))
        return true;
    if (activeTool != nullptr && activeTool->isActive() && ! rendering)
        return activeTool->toolKeyPressed (key);
    return false;
}

bool GenericAppComponent::keyStateChanged (bool keyIsDown)
{
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;
    if (isKeyDown (juce::KeyPress::tabKey))
    {
        if (! controlsEnabled)
            return false;
        hideOrShowPanels();
    }
    if (documentView == nullptr || documentView->image == nullptr || (! controlsEnabled && ! exclusiveMode))
        return true;

    const bool textEditorFocused = dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()) != nullptr;
    if (panTool != nullptr && isKeyDown (juce::KeyPress::spaceKey) && ! textEditorFocused)
    {
        if (panTool->isActive())
            return true;
        toolBeforeSpace = activeTool;
        setActiveTool (panTool);
        spaceHeldPanTool = true;
        return true;
    }
    if (spaceHeldPanTool && toolBeforeSpace != nullptr)
    {
        auto* previous = toolBeforeSpace;
        toolBeforeSpace = nullptr;
        spaceHeldPanTool = false;
        setActiveTool (previous);
        return true;
    }

    auto* layer = currentEffectLayer();
    if (layer == nullptr)
        return false;
    if (layer->keyStateChanged (keyIsDown))
        return true;
    if (activeTool != nullptr && activeTool->isActive() && ! rendering)
        activeTool->toolKeyStateChanged (keyIsDown);
    return true;
}
