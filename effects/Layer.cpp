/*
 * Base behaviour of an effect layer: its cached images, tools, add-ons, tab pages, sub-layers and
 * saved state. getOutput is the way into rendering; it reuses the output image until the layer is
 * dirty, the image is gone or the input's size differs, and otherwise calls render. Changes travel
 * the other way, through setDirty, sourceImageChanged and invalidateAndRender. Add-ons are called
 * along at most of these steps, in the order they were attached. The layer owns what its lists
 * hold and destroys it in its destructor, while the remove methods only take an entry out.
 */
#include "effects/Layer.h"
#include "effects/AddonCallback.h"
#include "effects/EffectRegistry.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "imagecore/base/AppUtilities.h"
#include "effects/EffectHost.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "platform/FileClaims.h"
#include "toolkit/SxTabs.h"
#include <algorithm>
#include <cmath>

namespace
{
// One set of tool functions for all layers, built on first use, so it can be set during start-up
// whatever the order of static initialisation.
Layer::ToolAccess& toolAccess()
{
    static Layer::ToolAccess access;
    return access;
}

// Until setToolAccess has supplied a function for the test, every tool counts as inactive.
bool isToolActive (SxTool* tool)
{
    auto& access = toolAccess();
    return tool != nullptr && access.isActive != nullptr && access.isActive (tool);
}

void destroyTool (SxTool* tool)
{
    auto& access = toolAccess();
    if (tool != nullptr && access.destroy != nullptr)
        access.destroy (tool);
}

// The tab pages with everything on them.
void deletePages (std::vector<juce::Component*>& pages)
{
    for (auto* page : pages)
    {
        // A JUCE component does not delete its children when it is destroyed, so they must go
        // first.
        page->deleteAllChildren();
        delete page;
    }
    pages.clear();
}

// The stem, "Sub" and the index: "SubLayerClassName" with 0 gives "SubLayerClassNameSub0".
// copyFrom reads its sub-layers back under these keys, so they must match what storeSubLayers
// writes.
juce::String subLayerKey (const char* stem, int j)
{
    return juce::String (stem) + "Sub" + juce::String (j);
}
} // namespace

namespace
{
Layer::LayerItemMaker& layerItemMaker()
{
    static Layer::LayerItemMaker maker = nullptr;
    return maker;
}
} // namespace

void Layer::setLayerItemMaker (LayerItemMaker maker)
{
    layerItemMaker() = maker;
}

// Gives null until a maker has been set, so callers have to allow for a layer without an item.
LayerItem* Layer::createLayerItem()
{
    auto maker = layerItemMaker();
    return maker != nullptr ? maker (this) : nullptr;
}

void Layer::setToolAccess (ToolAccess access)
{
    toolAccess() = access;
}

Layer::Layer() = default;

Layer::~Layer()
{
    delete outputImage;
    delete secondPassImage;
    delete auxImage;
    outputImage = secondPassImage = auxImage = nullptr;

    // Each add-on detaches itself from this layer while it is destroyed, so take it out of the
    // list first and destroy the add-ons in the order they were attached.
    while (! addons.empty())
    {
        auto* addon = addons.front();
        addons.erase (addons.begin());
        delete addon;
    }

    // Runs after the add-ons are gone and before the pages and sub-layers are destroyed.
    deleteTools();

    deletePages (tabs);

    for (auto* sub : subLayers)
        delete sub;
    subLayers.clear();
}

//==============================================================================
void Layer::deleteTools()
{
    auto& app = EffectHost::getInstance();

    for (auto* tool : tools)
    {
        // The application has to let go of its current tool while the pointer is still valid;
        // afterwards it would point at a destroyed object.
        if (tool != nullptr && app.getCurrentTool() == tool)
            app.forgetTool (tool);
        destroyTool (tool);
    }

    tools.clear();
    activeTool = nullptr;
}

Layer* Layer::createInstance()
{
    return new Layer();
}

// Copies by saving the other layer into a temporary property set and loading that here, so a
// setting that saveState leaves out is not carried over. The copied sub-layers are appended to
// those already in the list. Copying from null or from itself does nothing.
void Layer::copyFrom (Layer* other)
{
    if (other == nullptr || other == this)
        return;

    LayerSaveOptions options;
    options.forCopy = true;

    SxPropertySet temp;
    other->saveState (temp, options);
    LayerManager::storeSubLayers (temp, *other, {}, options);

    selected = false;
    setDirty (true);
    // Taken over before loadState, so an override of it already finds the manager and owner in
    // place.
    manager = other->manager;
    owner = other->owner;

    loadState (temp, options);

    // Bounded by the number of keys actually present, so a damaged count cannot spin.
    const int count = juce::jmin (temp.getIntValue ("SubLayerCount", 0), temp.getAllProperties().size());

    for (int j = 0; j < count; ++j)
    {
        std::unique_ptr<Layer> sub (
            EffectRegistry::createByClassName (temp.getValue (subLayerKey ("SubLayerClassName", j))));
        if (sub == nullptr)
            continue;

        // From here the unique pointer still owns the new layer, so leaving this round early
        // destroys it.
        sub->parent = this;
        const auto dictionaryKey = subLayerKey ("SubLayerEffectDictionary", j);

        if (! temp.containsKey (dictionaryKey))
            continue; // a sub-layer without its settings is dropped

        auto subSet = temp.getChildPlist (dictionaryKey);
        sub->loadState (subSet, options);
        sub->manager = manager;
        sub->selected = false;
        sub->setDirty (true);
        // Ownership passes to the list, whose entries the destructor deletes.
        subLayers.push_back (sub.release());
    }
}

// Takes down the tab pages but leaves the tools in their list. The add-ons note their active tool
// first, because the owner's tool may be cleared right after.
void Layer::releaseUserInterface()
{
    for (auto* addon : addons)
        addon->rememberActiveTool();

    if (EffectHost::getInstance().showsLayerTools() && owner != nullptr)
    {
        auto* current = EffectHost::getInstance().getCurrentTool();

        for (auto* tool : tools)
            if (tool != nullptr && tool == current)
                owner->setActiveTool (nullptr);
    }

    deletePages (tabs);
}

//==============================================================================
void Layer::addTool (SxTool* tool)
{
    // The first tool added stays the active one: adding A and then B leaves A active.
    tools.push_back (tool);
    activeTool = tools.front();
}

void Layer::removeTool (SxTool* tool)
{
    if (tools.empty())
        return;

    // Only takes the tool out of the list; destroying it is left to the caller. The first
    // remaining tool becomes active, even when the removed one was not the active tool.
    tools.erase (std::remove (tools.begin(), tools.end(), tool), tools.end());
    activeTool = tools.empty() ? nullptr : tools.front();
}

// Each add-on builds its own controls, so there is no component to hand back.
juce::Component* Layer::buildAddonControls()
{
    for (auto* addon : addons)
        addon->buildOptionUi (this);
    return nullptr;
}

void Layer::setActiveTool (SxTool* tool)
{
    // A tool that is already active is only recorded, without telling the owner again. Null skips
    // this branch and so clears the tool in the owner as well.
    if (tool != nullptr && isToolActive (tool))
    {
        activeTool = tool;
        return;
    }

    if (owner != nullptr)
        owner->setActiveTool (tool);
    activeTool = tool;
}

// The layer takes ownership: an add-on still in the list is deleted by the destructor.
void Layer::addAddon (AddonCallback* addon)
{
    if (addon != nullptr)
        addons.push_back (addon);
}

// Does nothing for an add-on not in the list, as happens when one detaches itself after the
// destructor has already taken it out.
void Layer::removeAddon (AddonCallback* addon)
{
    auto it = std::find (addons.begin(), addons.end(), addon);
    if (it != addons.end())
        addons.erase (it);
}

//==============================================================================
void Layer::buildControls()
{
    tools.clear();
    buildTabs();
}

void Layer::buildTabs()
{
    // A look that reports 0 tabs still gets one page. Only the first page starts visible.
    const int count = juce::jmax (1, getTabCount());
    for (int i = 0; i < count; ++i)
    {
        auto* page = new SxMainTabComponent (0, hasScrollingTabs() ? 1 : 0);
        page->setName (juce::String (i));
        tabs.push_back (page);
        page->setBounds (0, 0, 256, 1000);
        page->setVisible (i == 0);
    }
}

void Layer::refreshControls()
{
    // Pages without the update interface are passed over.
    for (auto* page : tabs)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (page))
            updatable->updateFromModel();

    for (auto* addon : addons)
        addon->refreshTools();
}

void Layer::pushUndoState()
{
    if (owner != nullptr)
        owner->pushUndoState();
}

SxPanTool* Layer::getPanTool()
{
    return EffectHost::getInstance().getPanTool();
}

//==============================================================================
juce::File Layer::getPresetsRoot()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("EffectPresets");
}

juce::File Layer::getPresetFolder (const juce::String& styleName)
{
    return getPresetsRoot().getChildFile (styleName);
}

bool Layer::hasUserPresets()
{
    const auto style = getStyleName();
    // The style name becomes a folder name, so one that is not a plain file name is refused before
    // any path is built from it.
    if (! isPlainFileName (style))
        return false;

    const auto folder = getPresetFolder (style);
    if (! folder.isDirectory())
        return false;

    // A single file is not enough: one gives false, two give true. Hidden files and subfolders are
    // not counted.
    return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*") > 1;
}

// Writes one preset into the folder of the given subfolder or, when that is empty, of the style
// name. Failures return silently, so a caller cannot tell whether the preset was installed. Null
// data or a size of 0 or less gives an empty file.
void Layer::installPresetFile (const juce::String& fileName, const void* data, int size, const juce::String& subfolder)
{
    const auto style = subfolder.isNotEmpty() ? subfolder : getStyleName();
    if (! isPlainFileName (style) || ! isPlainFileName (fileName))
        return;

    const auto folder = getPresetFolder (style);
    if (! folder.createDirectory())
        return;

    const auto target = folder.getChildFile (fileName);
    // A preset not there yet (as at a first start) is written in one step; one there (a refresh,
    // a rebuild) is replaced through a temporary file, without first writing a copy to throw away.
    const size_t bytes = data != nullptr && size > 0 ? (size_t) size : 0;
    if (! target.exists() && tw::platform::writeNewFile (target, data, bytes) == tw::platform::ClaimResult::claimed)
        return;
    // A folder of that name is left alone.
    if (target.isDirectory())
        return;

    // Written beside the target and moved over it, so a failed write never leaves half a preset.
    // The bytes go out in one unbuffered write whose result is checked, without the framework
    // stream's flush: that flush forces every file to disk and waits for it, and a refresh
    // installs some three hundred of them before the window shows.
    PartialFile temp (target);
    {
        // A buffer of exactly the data's size makes the write go straight to the file.
        juce::FileOutputStream out (temp.getFile(), bytes);
        // Leaving here skips the move below, so the existing preset stays as it was.
        if (! out.openedOk() || (bytes > 0 && ! out.write (data, bytes)))
            return;
    }
    // The block above has ended, so the stream is closed before the file is moved; Windows would
    // refuse to move a file that is still open for writing.
    temp.overwriteTargetFileWithTemporary();
}

// Sub-layers are not written here; copyFrom stores them separately through the manager.
void Layer::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    for (auto* addon : addons)
        addon->saveSettings (set, options);

    set.setString ("layerName", name);
    set.setFloat ("layerOpacity", opacity);
    set.setBool ("visible", visible);
}

void Layer::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    // The aux image may hold work made with the old settings, so it is dropped before new ones are
    // read.
    delete auxImage;
    auxImage = nullptr;

    for (auto* addon : addons)
        addon->loadSettings (set, options);

    name = set.getValue ("layerName", {});
    // The opacity row's range; a value that is no number at all is taken as missing.
    const double storedOpacity = set.getDoubleValue ("layerOpacity", 1.0);
    // The test for NaN must come before the clamp: comparisons with NaN are false, so jlimit would
    // let it through. A stored 1.7 becomes 1.0 and -0.2 becomes 0.
    opacity = std::isnan (storedOpacity) ? 1.0f : (float) juce::jlimit (0.0, 1.0, storedOpacity);
    // A set without this key gives a visible layer.
    visible = set.getIntValue ("visible", 1) != 0;
    setDirty (true);
}

//==============================================================================
void Layer::sourceImageChanged (SxImageRgbaBytes* source, bool flag)
{
    delete auxImage;
    auxImage = nullptr;

    for (auto* addon : addons)
        addon->refreshFromStrokes (source, flag);

    // With no output image left, getOutput has to render again even if the layer is not marked
    // dirty.
    deleteOutputImage();
}

void Layer::releaseCachedImages()
{
    delete auxImage;
    auxImage = nullptr;
    deleteOutputImage();
}

void Layer::rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* addon : addons)
        addon->rescaleStrokes (from, to);
}

void Layer::renderAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage)
{
    for (auto* addon : addons)
        addon->renderMask (workingImage, baseImage);
}

void Layer::invalidateAndRender (FloatBox* area)
{
    if (manager == nullptr)
        return;

    // Without an area the invalidation alone is asked for, with its flag set. With one, the flag
    // is off and a render of that area is requested afterwards, once the layers are already
    // invalidated.
    if (area == nullptr)
    {
        manager->invalidateFrom (this, true);
    }
    else
    {
        manager->invalidateFrom (this, false);
        manager->requestRender (area);
    }
}

// Reaches down through all nested sub-layers, but does not mark the parent.
void Layer::setDirty (bool shouldBeDirty)
{
    dirty = shouldBeDirty;
    for (auto* sub : subLayers)
        sub->setDirty (shouldBeDirty);
}

// The base step draws nothing: it runs the add-on hooks and makes sure an output image of the
// input's size exists.
void Layer::render (RenderContext* context)
{
    for (auto* addon : addons)
        addon->addonHook (context);
    ensureOutputImage (context);
}

SxImageRgbaBytes* Layer::getOutput (RenderContext* context)
{
    const auto* input = context != nullptr ? context->input : nullptr;

    // Only the sizes are compared, not the pixels. A new picture of the same 800 by 600 would get
    // the old output back, so it has to be announced through sourceImageChanged or setDirty.
    if (! dirty && outputImage != nullptr && input != nullptr && outputImage->width == input->width &&
        outputImage->height == input->height)
        return outputImage;

    render (context);
    dirty = false;
    // Null when there was no input to size an image from, or no memory for one.
    return outputImage;
}

// Takes the pointer by reference, so the member itself is replaced. An image that already fits is
// kept with its old pixels, so a render that does not cover every pixel must clear it first.
// Without an input the image stays as it is.
void Layer::ensureImage (SxImageRgbaBytes*& image, const RenderContext* context)
{
    const auto* input = context != nullptr ? context->input : nullptr;
    if (input == nullptr)
        return;

    if (image != nullptr && image->width == input->width && image->height == input->height)
        return;

    // Freed before the new one is made, so the two large buffers are never held together.
    delete image;
    // A new buffer starts transparent black. Null when it cannot be allocated.
    image = SxImageRgbaBytes::create (input->width, input->height);
}

void Layer::ensureOutputImage (RenderContext* context)
{
    ensureImage (outputImage, context);
}

void Layer::ensureAuxImage (RenderContext* context)
{
    ensureImage (auxImage, context);
}

void Layer::ensureSecondPassImage (RenderContext* context)
{
    ensureImage (secondPassImage, context);
}

void Layer::deleteOutputImage()
{
    delete outputImage;
    outputImage = nullptr;
}

void Layer::deleteSecondPassImage()
{
    delete secondPassImage;
    secondPassImage = nullptr;
}

void Layer::requestAreaRender (const FloatBox& area, bool flag)
{
    EffectHost::getInstance().renderArea (area, flag);
}

void Layer::requestFullRender (bool flag)
{
    if (outputImage == nullptr)
        return;

    // The far corner is the last column and row: an 800 by 600 image passes 799 and 599.
    requestAreaRender (FloatBox (0.0f, 0.0f, (float) (outputImage->width - 1), (float) (outputImage->height - 1)),
                       flag);
}

//==============================================================================
void Layer::addSubLayer (Layer* layer)
{
    if (layer != nullptr)
        subLayers.push_back (layer);
}

void Layer::insertSubLayerAfter (Layer* layer, int index)
{
    if (layer == nullptr)
        return;

    // Index -1 inserts at the front. With three sub-layers, index 1 gives position 2, and an index
    // past the end is clamped to 3, which appends.
    const auto position = (size_t) juce::jlimit (0, (int) subLayers.size(), index + 1);
    subLayers.insert (subLayers.begin() + (std::ptrdiff_t) position, layer);
}

void Layer::insertSubLayerBefore (Layer* layer, Layer* before)
{
    if (layer == nullptr)
        return;
    // When the reference layer is not in the list, find gives the end, so the new layer is
    // appended.
    auto it = std::find (subLayers.begin(), subLayers.end(), before);
    subLayers.insert (it, layer);
}

// The layer is not deleted; from here on the caller owns it.
void Layer::removeSubLayer (Layer* layer)
{
    auto it = std::find (subLayers.begin(), subLayers.end(), layer);
    if (it != subLayers.end())
        subLayers.erase (it);
}

void Layer::rescaleSubLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* sub : subLayers)
        sub->rescaleToImage (from, to);
}

void Layer::renderSubLayerAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage)
{
    for (auto* sub : subLayers)
        sub->renderAddonMasks (workingImage, baseImage);
}

//==============================================================================
void Layer::controlChanged (juce::Component* sender)
{
    for (auto* addon : addons)
        addon->controlChangedByName (sender);
}
