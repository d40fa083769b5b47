// Layer mode of the frame: the layer panel, the settings of the selected layer under a splitter
// bar, the panel's delegate and the layer stack of a fresh project. This product leaves layer
// mode off; products (and tests) that switch it on get all of it.
#include "app/AppSettings.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "panels/LayerItem.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxTabs.h"

namespace
{
// The splitter between the layer list and the settings: a drag lays the side panel out again.
class LayerSplitterBar : public juce::StretchableLayoutResizerBar
{
public:
    // The 1 is this bar's item number in the layout manager, so it has to match the item of fixed
    // size set up in buildLayerModePanel. The false makes it a horizontal bar, dragged up and
    // down.
    LayerSplitterBar (juce::StretchableLayoutManager* manager, GenericAppComponent& ownerIn)
        : juce::StretchableLayoutResizerBar (manager, 1, false)
        , owner (ownerIn)
    {
    }
    // Replaces the toolkit's default, which calls resized() on the bar's parent. The parent is the
    // side panel, but the layout is done by the owner, whose resized() also stores the new sizes.
    void hasBeenMoved() override { owner.resized(); }

private:
    GenericAppComponent& owner;
};

// Level must lie in 0 to 255, because a larger value would spill into the neighbouring component.
// For example, 0x4d gives 0x4d4d4dff, an opaque dark grey.
juce::uint32 packedGreyLevel (int level)
{
    // Packed as the toolkit's colour components take it: alpha in the lowest byte.
    return 0xffu | ((juce::uint32) level << 8) | ((juce::uint32) level << 16) | ((juce::uint32) level << 24);
}
} // namespace

void GenericAppComponent::buildLayerModePanel (juce::Component* panel)
{
    if (panel == nullptr)
        return;
    // Lets componentMovedOrResized lay the splitter out again when the panel changes size without
    // the frame doing so.
    panel->addComponentListener (this);

    auto* layers = new LayerController();
    layers->delegate = this;
    layers->layerManager = layerManager;
    layers->setComponentID ("layerContainer");
    panel->addAndMakeVisible (layers);
    // The half-and-half expressions here and below are a starting arrangement. They hold until
    // layoutLayerSplitter empties them and sets pixel bounds.
    sxSetBoundsExpression (*layers, "0, 0, parent.width, parent.height/2 - 4");
    layerController = layers;
    layers->updateFromModel();

    auto* area = new SxComponent();
    area->setComponentID ("effectControlComponent");
    panel->addAndMakeVisible (area);
    sxSetBoundsExpression (*area, "0, parent.height/2 + 4, left + parent.width, parent.height");
    layerSettingsArea = area;

    // The title strip the builder made for the whole panel belongs to the settings area here.
    if (effectTitleStrip != nullptr)
    {
        panel->removeChildComponent (effectTitleStrip);
        effectTitleStrip->setComponentID ("effectTabSegmentTitleBar");
        area->addAndMakeVisible (effectTitleStrip);
        sxSetBoundsExpression (*effectTitleStrip, "0,0,parent.width,30");
        if (auto* strip = dynamic_cast<SxColorComponent*> (effectTitleStrip))
            strip->color = packedGreyLevel (0x4d);
    }

    auto* tabs = new SxTabSegmentController();
    tabs->centred = false;
    area->addAndMakeVisible (tabs);
    sxSetBoundsExpression (*tabs, "62, 0, left + parent.width - 62, 30");
    effectTabRow = tabs;

    auto* title = new SxLabel ({}, {});
    title->setText ("ADJUST", juce::dontSendNotification);
    title->setFont (juce::Font (14.0f));
    title->setJustificationType (juce::Justification::left);
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label reaches to x = 300 while the tab row starts at x = 62, so clicks must pass through
    // it to reach the tabs beneath.
    title->setInterceptsMouseClicks (false, false);
    area->addAndMakeVisible (title);
    sxSetBoundsExpression (*title, "2,3, 300, top + 23");
    effectTitleLabel = title;

    auto* pages = new SxMainTabController();
    area->addAndMakeVisible (pages);
    sxSetBoundsExpression (*pages, "0, 35, left + parent.width, parent.height");
    pages->tabRow = tabs;
    tabs->pageController = pages;
    effectPageSwitcher = pages;

    auto* props = getUserSettings();
    // Negative sizes are proportions of the total height to the layout manager, so -0.25 means a
    // quarter. The defaults apply when there are no settings or nothing has been stored.
    const double listSize = props != nullptr ? props->getDoubleValue ("layerSplitterBarSize", -0.25) : -0.25;
    const double settingsSize = props != nullptr ? props->getDoubleValue ("controlSplitterBarSize", -0.75) : -0.75;
    // Item 0 is the layer list, 1 the bar and 2 the settings area. The arguments are minimum,
    // maximum and preferred size: in a panel 800 pixels high the list may take 200 to 640.
    layerSplitterLayout.setItemLayout (0, -0.25, -0.8, listSize);
    layerSplitterLayout.setItemLayout (2, -0.25, -0.8, settingsSize);
    // Positive sizes are pixels, and equal limits keep the bar at 8 however the rest is divided.
    layerSplitterLayout.setItemLayout (1, 8, 8, 8);

    auto* bar = new LayerSplitterBar (&layerSplitterLayout, *this);
    panel->addAndMakeVisible (bar);
    sxSetBoundsExpression (*bar, "0, parent.height / 2 -4, parent.width, top + 8");
    layerSplitterBar = bar;
}

// Divides the panel's height between list, bar and settings. It does nothing until all the parts
// exist, so resize callbacks that arrive during construction are harmless.
void GenericAppComponent::layoutLayerSplitter (bool storeSizes)
{
    if (! isLayerMode() || effectControlPanel == nullptr || layerController == nullptr ||
        layerSettingsArea == nullptr || layerSplitterBar == nullptr)
        return;
    sxSetBoundsExpression (*layerSplitterBar, {});
    sxSetBoundsExpression (*layerSettingsArea, {});
    sxSetBoundsExpression (*layerController, {});
    const int width = effectControlPanel->getWidth();
    // The layout call below is told not to touch the other dimension, so it sets vertical
    // positions and heights but leaves widths alone. They have to be set here.
    for (auto* c : { (juce::Component*) layerController, layerSplitterBar, layerSettingsArea })
        c->setSize (width, c->getHeight());
    // The order must match the item numbers given to setItemLayout.
    juce::Component* parts[] = { layerController, layerSplitterBar, layerSettingsArea };
    layerSplitterLayout.layOutComponents (parts, 3, 0, 0, width, effectControlPanel->getHeight(), true, false);
    // The sizes come back as negative proportions, the form buildLayerModePanel reads: a list 200
    // pixels high in a panel of 800 is stored as -0.25.
    if (storeSizes)
        if (auto* props = getUserSettings())
        {
            props->setValue ("layerSplitterBarSize", layerSplitterLayout.getItemCurrentRelativeSize (0));
            props->setValue ("controlSplitterBarSize", layerSplitterLayout.getItemCurrentRelativeSize (2));
        }
}

void GenericAppComponent::resized()
{
    juce::ImageComponent::resized();
    layoutLayerSplitter (true);
}

// Pure moves are ignored. The pointer comparison matters because the settings area inside the
// panel carries the same component ID. Sizes are not stored here, so the settings are written on a
// frame resize or a splitter drag.
void GenericAppComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && component.getComponentID() == "effectControlComponent" && &component == effectControlPanel)
        layoutLayerSplitter (false);
}

//==============================================================================
Layer* GenericAppComponent::createLayer (Layer* prototype)
{
    // Returns null for a missing prototype or a failed createInstance, so callers must check. The
    // new layer is not in the stack yet; adding it is the caller's job.
    if (prototype == nullptr)
        return nullptr;
    auto* layer = prototype->createInstance();
    if (layer == nullptr)
        return nullptr;
    layer->randomize();
    layer->manager = layerManager;
    layer->owner = this;
    layer->sourceImageChanged (workingImage.get(), false);
    layer->setDirty (true);
    return layer;
}

void GenericAppComponent::layersChanged (Layer* selected)
{
    // The active tool is dropped before the panel is rebuilt, and a default one is taken up once
    // the panel shows the new selection.
    setActiveTool (nullptr);
    rebuildEffectPanel (selected);
    if (selected == nullptr && effectTitleLabel != nullptr)
        effectTitleLabel->setText ("ADJUST", juce::dontSendNotification);
    takeUpDefaultTool();
}

void GenericAppComponent::fillEffectMenu (SxPopoverComboBox* menu)
{
    if (menu == nullptr || effectGroups.empty())
        return;
    for (auto* prototype : effectGroups.front().prototypes)
        if (prototype != nullptr)
            menu->addItem (prototype->getTypeName());
}

void GenericAppComponent::addSubLayer (SxPopoverComboBox*, int index)
{
    if (effectGroups.empty() || layerController == nullptr)
        return;
    const auto& prototypes = effectGroups.front().prototypes;
    if (index < 0 || index >= (int) prototypes.size())
        return;
    // The panel refuses a layer past the limit; so does this entry point.
    if (layerController->isFull())
        return;
    // Created after the index and limit checks, so a refused request leaves no layer without a
    // place in the stack.
    auto* layer = createLayer (prototypes[(size_t) index]);
    if (layer == nullptr)
        return;
    layerController->addLayerItem (layer, -1);
    layer->invalidateAndRender (nullptr);
    grabKeyboardFocus();
}

//==============================================================================
void GenericAppComponent::startFreshLayerStack()
{
    if (layerManager == nullptr)
        return;
    setActiveTool (nullptr);
    const auto layers = layerManager->getLayers();
    // Starts at 1 to pass over the bottom layer. The others let go of their interface, and the
    // panel is rebuilt for no layer, before the stack is emptied.
    for (size_t i = 1; i < layers.size(); ++i)
        layers[i]->releaseUserInterface();
    rebuildEffectPanel (nullptr);
    layerManager->clearLayers (true, true);
    auto* base = new StaticImageLayer();
    base->manager = layerManager;
    base->image = workingImage.get();
    base->setDirty (true);
    // The photo goes in first and so sits at index 0. The size test and the comparison with
    // front() below depend on this.
    layerManager->appendLayer (base);
    for (auto& group : effectGroups)
        for (auto* prototype : group.prototypes)
            if (prototype != nullptr)
                prototype->owner = this;

    bool loaded = false;
    if (supportsDefaultSettings())
        if (auto* props = getUserSettings())
            if (auto xml = props->getXmlValue ("startupLayerSettings"))
            {
                SxPropertySet set;
                set.loadFromPlist (*xml);
                LayerStateOptions options;
                layerManager->loadLayers (set, this, options, false);
                // The photo layer alone counts as 1, so a stored stack that yields no layers falls
                // through to the default effect, while one that yields two gives 3 and is kept.
                loaded = layerManager->getLayers().size() > 1;
            }
    if (! loaded && ! effectGroups.empty() && ! effectGroups.front().prototypes.empty())
    {
        // One layer of the first effect, selected.
        if (auto* layer = createLayer (effectGroups.front().prototypes.front()))
        {
            layerManager->appendLayer (layer);
            layerManager->selectLayer (layer, true);
        }
    }
    layerManager->markAllDirty();
    if (layerController != nullptr)
    {
        // The list is rebuilt from the manager before scrolling, so that the selected layer has
        // its item by then.
        layerController->updateFromModel();
        layerController->scrollToSelectedLayer();
    }
    auto* selected = layerManager->getSelectedLayer();
    // A selected photo layer is passed on as no selection, which puts the title back to "ADJUST".
    layersChanged (selected != nullptr && selected != layerManager->getLayers().front() ? selected : nullptr);
}
