// The main window's interface: the top bar, the place of the preset bar, the side panel with the
// current look's pages, the arrows that slide it, the image view; the effect groups; the side
// panel's rebuild when a look becomes current; and the activity overlay over the image view.
#include "app/GenericAppComponent.h"
#include "app/AppSettings.h"
#include "app/GenericAppDocument.h"
#include "app/SxMainLookAndFeel.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"
#include "panels/PresetManager.h"
#include "panels/SxPanTool.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxTabs.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The bounds strings of the arrows and of the top bar itself spell this height out as 33, so a
// change here has to be carried into them too.
constexpr int topBarHeight = 33;
// Bounds strings list left, top, right and bottom. In a window 1024 wide the shown panel runs from
// x = 768 to 1024.
constexpr const char* effectPanelShown = "parent.width - 256, topBar.height, left + 256, presetControlComponent.top";
// At a width of 1024 the arrow spans x = 735 to 776, so it overlaps the first 8 pixels of the
// shown panel, which begins at 768.
constexpr const char* arrowRightBounds = "parent.width - 256 - 33, 33, left + 41, top + 30";
// At a width of 1024 this gives x = 989 to 1030: the last 6 pixels lie beyond the window's right
// edge.
constexpr const char* leftArrowBounds = "parent.width - 35, 33, left + 41, top + 30";

// Packed colours of the toolkit: bytes alpha, red, green, blue from the lowest.
constexpr juce::uint32 packedGrey (juce::uint32 level)
{
    // Level 0x41 gives 0x414141ff, an opaque grey. A level above 0xff would spill into the next
    // channel, as nothing masks it.
    return 0xffu | (level << 8) | (level << 16) | (level << 24);
}

SxColorComponent* colourPanel (juce::uint32 packed)
{
    auto* c = new SxColorComponent();
    c->color = packed;
    return c;
}

// One picture serves the normal, hover and pressed states, so the button looks the same in all
// three. Its size first follows the picture; the bounds expression the caller sets afterwards
// replaces that size.
juce::ImageButton* arrowButton (const juce::String& name, const juce::String& image, const juce::String& tooltip)
{
    auto* b = new juce::ImageButton (name);
    const auto img = sxUiImage (image);
    b->setImages (true, true, true, img, 1.0f, {}, img, 1.0f, {}, img, 1.0f, {});
    b->setTooltip (tooltip);
    return b;
}
} // namespace

//==============================================================================
void GenericAppComponent::buildInterface()
{
    setSize (1024, 768);
    if (auto* props = getUserSettings())
    {
        // Written to disk at once by saveIfNeeded, so the flag does not depend on a later save of
        // the settings.
        props->setValue ("freshProject", true);
        props->saveIfNeeded();
    }
    // Tooltips are on unless the settings say otherwise: a missing settings object and a missing
    // key both count as yes.
    if (auto* props = getUserSettings(); props == nullptr || props->getBoolValue ("showToolTips", true))
        showTooltips();
    else
        hideTooltips();

    // The top bar.
    auto* bar = colourPanel (packedGrey (0x41));
    // Other components' bounds expressions reach the bar through this ID ("topBar.height",
    // "topBar.bottom"). Renaming it means changing those strings as well.
    bar->setComponentID ("topBar");
    addAndMakeVisible (bar);
    sxSetBoundsExpression (*bar, "0, 0, left+parent.width, top+33");
    topBar = bar;

    auto* shadow = new juce::ImageComponent ("topBarShadow");
    shadow->setComponentID ("topBarShadow");
    shadow->setImage (sxUiImage ("bar_top-shadow"), juce::RectanglePlacement::stretchToFit);
    // The shadow only decorates: clicks on it must reach whatever lies underneath, because it is
    // brought to the front further down.
    shadow->setEnabled (false);
    shadow->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (shadow);
    shadow->toBehind (bar);
    sxSetBoundsExpression (*shadow, "0, " + juce::String (topBarHeight) + ", topBar.width, top+8");
    topBarShadow = shadow;

    // Builds one top bar button and returns it, so that a call can go on to set an ID, the enabled
    // state or the hold mode. The listener is a parameter because the zoom buttons report to the
    // image view and the others to this component.
    auto addButton = [this] (const char* name, const char* icon, const char* firstTip, const char* tip,
                             const juce::String& bounds, juce::Button::Listener* listener) -> SxMainMenuButton*
    {
        auto* b = new SxMainMenuButton (name, sxUiImage (icon), firstTip);
        b->setTooltip (tip);
        b->addListener (listener);
        addAndMakeVisible (b);
        sxSetBoundsExpression (*b, bounds);
        return b;
    };
    // The base x of the middle buttons, after setting aside the side panel's 256 pixels. At a
    // width of 1024 it is (1024 - 256 - 130) / 2 = 319; undo then lands at 319 - 146 + 165 + 20 =
    // 358 and zoom in at 420. The buttons follow each other every 62 pixels, 50 wide with a gap of
    // 12.
    const juce::String middle = "(parent.width - 256 - 130)/2 ";
    // Completes a rectangle whose left edge the caller has written: each button is 50 by 30 and
    // starts one pixel below the window's top.
    const juce::String buttonSize = ", 1, left + 50, top + 30";

    if (isHostMode (0) || isHostMode (7))
        addButton ("getPhotoButton", "tool_get-photo", "Click to get your photo!",
                   "Load a photo from your hard drive. ", "16, 1, left + 50, top + 30", this);
    addButton ("savePhotoButton", "tool_save", "Click to save your photo!", "Save your image to your hard drive.",
               "82, 1, left + 50, top + 30", this)
        ->setComponentID ("savePhotoButton");
    if ((isHostMode (0) || isHostMode (7)) && showsCropButton())
        addButton ("cropButton", "tool_crop", "Click to Crop your Image!", "Cut off unwanted areas around the image.",
                   middle + "- 188 + 165" + buttonSize, this)
            ->setEnabled (false);
    addButton ("undoButton", "tool_undo", "Click to undo your last change!", "Undo the last edit",
               middle + "- 146 + 165 + 20" + buttonSize, this);
    addButton ("zoomInButton", "tool_zoom-in", "Click to zoom in!", "Zoom in to examine small details.",
               middle + "- 104 + 165 + 40" + buttonSize, documentView);
    // At a width of 1024 this button starts at 544, two steps after zoom in at 420. The free place
    // at 482 is for the pan tool, which is created near the end of this method.
    addButton ("zoomOutButton", "tool_zoom-out", "Click to zoom out!",
               "Zoom Out to view a larger proportion of your image.", middle + "- 20 + 165 + 80" + buttonSize,
               documentView);
    addButton ("redoButton", "tool_redo", "Click to redo your last change!", "Redo the last edit that was undone.",
               middle + "+ 22 + 165 + 100" + buttonSize, this);
    if (showsOriginalButton())
        addButton ("originalButton", "tool_original", "Click to go to the website!",
                   "Hold down to view the original image for a quick comparison.",
                   middle + "+ 64 + 165 + 120" + buttonSize, this)
            ->holdMode = true;
    addButton ("infoButton", "tool_info", "Click to go to the website!",
               "Opens the Info Page for this product. Internet connection required to view Info Page using web "
               "browser.",
               "parent.width - 180" + buttonSize, this);
    addButton ("productsButton", "tool_products", "Click to go to the website!", "Takes you to our website.",
               "parent.width - 126" + buttonSize, this);
    // Made in layer mode too and only hidden there, so a search by name through findControl still
    // finds it.
    auto* randomizeButton =
        addButton ("randomizeButton", "tool_randomize", "",
                   "Randomizes the Styles. This feature creates thousands of variations by switching 'Styles' and "
                   "adjusting their settings.",
                   "parent.width - 68" + buttonSize, this);
    if (isLayerMode() && ! showRandomizeInLayerMode())
        randomizeButton->setVisible (false);

    // The preset bar: below the bottom edge until it slides in.
    presetBarPlace = createPresetBar();

    // The side panel: beyond the right edge until it slides in.
    auto* panel = colourPanel (packedGrey (0x34));
    // The name and the ID are both set: bounds expressions refer to the panel by its ID, while
    // findControl accepts either.
    panel->setName ("effectControlComponent");
    panel->setComponentID ("effectControlComponent");
    addAndMakeVisible (panel);
    // The left edge sits on the window's right edge, so the panel is fully out of view.
    // restorePanelsAtStart recognises this state by comparing the panel's x with the window's
    // width.
    sxSetBoundsExpression (*panel, sidePanelDocked()
                                       ? "parent.width, topBar.height, left + 256, parent.height"
                                       : "parent.width, topBar.height, left + 256, presetControlComponent.top");
    effectControlPanel = panel;

    auto* strip = colourPanel (packedGrey (0x4d));
    panel->addAndMakeVisible (strip);
    sxSetBoundsExpression (*strip, "0,0,parent.width, 30");
    effectTitleStrip = strip;

    if (! isLayerMode())
    {
        auto* title = new SxLabel ({}, {});
        title->setFont (juce::Font (13.0f));
        title->setJustificationType (juce::Justification::centred);
        title->setColour (juce::Label::textColourId, juce::Colours::white);
        title->setInterceptsMouseClicks (false, false);
        strip->addAndMakeVisible (title);
        sxSetBoundsExpression (*title, "0,5, parent.width, top + 23");
        effectTitleLabel = title;

        auto* tabs = new SxTabSegmentController();
        tabs->centred = false;
        strip->addAndMakeVisible (tabs);
        sxSetBoundsExpression (*tabs, "40, 0, parent.width, parent.height");
        effectTabRow = tabs;

        auto* pages = new SxMainTabController();
        panel->addAndMakeVisible (pages);
        sxSetBoundsExpression (*pages, "0, 30, left + parent.width, parent.height");
        // The tab row and the page controller each hold a pointer to the other, so both links have
        // to be set together whenever either one is replaced.
        pages->tabRow = tabs;
        tabs->pageController = pages;
        effectPageSwitcher = pages;
    }
    else
        buildLayerModePanel (panel);

    // The two arrows share one job and start in the state for a hidden panel: this one
    // transparent, the other one opaque. placeEffectPanelInView swaps them.
    auto* hideArrow = arrowButton ("arrowRightButton", "ui_arrow-right", "Click to hide the Adjust Tab.");
    hideArrow->setAlpha (0.0f);
    hideArrow->addListener (this);
    addAndMakeVisible (hideArrow);
    sxSetBoundsExpression (*hideArrow, arrowRightBounds);
    arrowRightButton = hideArrow;

    auto* showArrow = arrowButton ("leftArrowButton", "ui_arrow-left", "Click to show the Adjust Tab.");
    showArrow->setAlpha (1.0f);
    showArrow->setEnabled (true);
    showArrow->addListener (this);
    addAndMakeVisible (showArrow);
    sxSetBoundsExpression (*showArrow, leftArrowBounds);
    effectPanelButton = showArrow;

    // Raised above the side panel and the arrows added since it was made; false keeps it from
    // taking the keyboard focus.
    presetBarPlace->toFront (false);

    auto* subBar = colourPanel (packedGrey (0x4d));
    subBar->setComponentID ("subToolBarComp");
    addAndMakeVisible (subBar);
    // At this point the strip covers y = 0 to 30, entirely behind the 33 pixel top bar.
    // rebuildEffectPanel moves it below the bar when a look brings addon controls.
    subBar->toBehind (bar);
    sxSetBoundsExpression (*subBar, "0, 0, effectControlComponent.left, top+30");
    subToolBarComp = subBar;

    auto* subInside = new juce::Component ("subToolInsideControlComponent");
    addAndMakeVisible (subInside);
    // Placed directly behind the top bar after the strip was, so it lies above the strip and its
    // controls are not covered by it.
    subInside->toBehind (bar);
    sxSetBoundsExpression (*subInside, "0, 1+" + juce::String (topBarHeight) +
                                           ", left + effectControlComponent.left - left, top+29");
    subToolInsideControlComponent = subInside;

    createDocumentView();
    // Replaces the bounds createDocumentView gave the view. The top edge is tied to the strip's
    // bottom, so the view moves down when the strip appears: from 33 to 63. The extra 1 on the
    // right and bottom makes the view reach one pixel under its neighbours, leaving no gap.
    sxSetBoundsExpression (*documentView, "0, subToolBarComp.height + subToolBarComp.top, left + "
                                          "effectControlComponent.left - left + 1, top + presetControlComponent.top - "
                                          "top + 1");
    // The image view was added on top of the shadow, so the shadow has to be raised again to fall
    // across the picture.
    shadow->toFront (false);

    createNotificationsBanner();

    // The tool enters the tools list only when it is created, so it cannot be registered twice.
    if (panTool == nullptr)
    {
        panTool = new SxPanTool ("panTool", sxUiImage ("tool_pan-clear"), sxUiImage ("tool_pan-hover"),
                                 sxUiImage ("tool_pan-down"));
        panTool->setTooltip ("Use this to move the image within the app.");
        panTool->addListener (this);
        // With layer tools shown the pan tool is not added to the window here, but it is still
        // created, positioned and listed, so it can be made active below.
        if (! showsLayerTools())
            addAndMakeVisible (panTool);
        sxSetBoundsExpression (*panTool, middle + "- 62 + 165 + 60" + buttonSize);
        tools.push_back (panTool);
    }

    // A look that became current before the panel existed shows its pages now.
    if (! isLayerMode() && layerManager != nullptr)
        if (auto* layer = layerManager->getFirstEffectLayer())
        {
            // Set before the rebuild, so that a page choice reported during it goes to this layer.
            // The callback keeps a bare pointer, which relies on the layer outliving the page
            // switcher's use of it.
            effectPageSwitcher->storeChosenPage = [layer] (int page) { layer->layerNumber = page; };
            rebuildEffectPanel (layer);
        }

    addCropButtonIfMissing();
    setActiveTool (panTool);
    disableControls();
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    if (documentView != nullptr)
        documentView->grabKeyboardFocus();
    // A component can take the keyboard focus only while it is showing on screen, which need not
    // be so yet; hence a timer 600 ms later in addition to the direct calls.
    startTimer (AppTimer::focusImageView, 600);
}

// Brings the panel in by exchanging its bounds expression, without any animation of its own. The
// image view and the strip have their right edges tied to effectControlComponent.left, so they
// give up the same 256 pixels.
void GenericAppComponent::placeEffectPanelInView()
{
    if (effectControlPanel == nullptr)
        return;
    sxSetBoundsExpression (*effectControlPanel, effectPanelShown);
    if (arrowRightButton != nullptr)
    {
        sxSetBoundsExpression (*arrowRightButton, arrowRightBounds);
        arrowRightButton->setAlpha (1.0f);
        arrowRightButton->setEnabled (true);
    }
    if (effectPanelButton != nullptr)
    {
        // Transparency alone would leave the button clickable, so it is disabled as well.
        effectPanelButton->setAlpha (0.0f);
        effectPanelButton->setEnabled (false);
        sxSetBoundsExpression (*effectPanelButton, leftArrowBounds);
    }
}

void GenericAppComponent::restorePanelsAtStart()
{
    auto* props = getUserSettings();
    // Acts only while the panel is still outside the window, so a panel already in view is left
    // alone. With no settings, or none stored for the panel, it opens.
    if (effectControlPanel != nullptr && effectControlPanel->getX() >= getWidth() &&
        (props == nullptr || props->getBoolValue ("effectControlComponentOpened", true)))
        placeEffectPanelInView();
}

// Searches depth first and returns the first match by ID or name, or null. Everything inside an
// earlier child is searched before a later sibling is looked at, so with duplicate names the order
// of the children decides.
juce::Component* GenericAppComponent::findControl (const juce::String& nameOrId)
{
    // Many components have no ID or no name, so an empty text would match the first of them.
    if (nameOrId.isEmpty())
        return nullptr;
    // A std::function, since the lambda has to call itself by name for the nested children.
    std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component*
    {
        for (auto* child : c.getChildren())
        {
            if (child->getComponentID() == nameOrId || child->getName() == nameOrId)
                return child;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    return find (*this);
}

//==============================================================================
// Effect groups.
void GenericAppComponent::addEffectGroup (const juce::String& groupName, const juce::Image& icon)
{
    EffectGroup group;
    group.name = groupName;
    group.icon = icon;
    effectGroups.push_back (group);
    // The new group becomes the current one, so effects added next through addEffectToGroup go
    // into it.
    currentEffectGroupIndex = (int) effectGroups.size() - 1;
}

// A null prototype is stored too and takes up an index, so code that walks the prototypes has to
// test for null, as selectEffect does.
void GenericAppComponent::addEffectToGroup (Layer* effectPrototype)
{
    if (effectPrototype != nullptr)
        effectPrototype->owner = this;
    // The first effect added before any group exists creates a group named after the application.
    // This also guarantees that the index below has something to point to.
    if (effectGroups.empty())
    {
        addEffectGroup (getAppName(), {});
        // Only the recipe is stored: the icon is decoded and scaled when makeIcon is called. If
        // the resource is absent or unreadable the caller gets an invalid image.
        effectGroups.back().makeIcon = []
        {
            int size = 0;
            juce::Image icon;
            if (const char* data = NamedResources::getNamedResource ("icon_png", size); data != nullptr && size > 0)
                icon = tw::loadImageFrom (data, (size_t) size);
            if (icon.isValid())
                icon = icon.rescaled (128, 128, juce::Graphics::mediumResamplingQuality);
            return icon;
        };
    }
    // The current index is clamped to the existing groups: with two groups an index of 5 selects
    // the second, and -1 the first.
    effectGroups[(size_t) juce::jlimit (0, (int) effectGroups.size() - 1, currentEffectGroupIndex)]
        .prototypes.push_back (effectPrototype);
}

// Puts a prototype of the current group into the stack as its effect layer, then rebuilds the side
// panel and preset bar for it. The prototype itself is used, not a copy, so its settings persist
// between selections. An unusable index leaves everything as it was.
void GenericAppComponent::selectEffect (int index, bool render)
{
    // This also covers a missing layer manager, for which baseLayerOf returns null; the code below
    // uses the manager without testing it again.
    if (baseLayerOf (layerManager) == nullptr)
        return;
    auto* group = getCurrentEffectGroup();
    if (group == nullptr)
        return;
    auto& prototypes = group->prototypes;
    if (index < 0 || index >= (int) prototypes.size() || prototypes[(size_t) index] == nullptr)
        return;
    auto* layer = prototypes[(size_t) index];
    if (isLayerMode())
        return; // the layers edition adds instances through its own panel
    // Choosing the current look again does nothing, so its controls and chosen page stay as they
    // are.
    if (layerManager->getFirstEffectLayer() == layer)
        return;
    if (auto* current = layerManager->getFirstEffectLayer())
        current->releaseUserInterface();
    // The view shows the component's own copy, so freeing the layers' caches is safe.
    for (auto& effectGroup : effectGroups)
        for (auto* p : effectGroup.prototypes)
            if (p != nullptr)
                p->releaseCachedImages();
    // No tool stays active across the change of look; takeUpDefaultTool picks one at the end, when
    // the new layer and its controls are in place.
    setActiveTool (nullptr);
    layer->owner = this;
    layerManager->replaceEffectLayer (layer, false);
    layerManager->selectLayer (layer, true);
    layer->setDirty (true);
    // The caller's render wish is passed on only here. startFreshProject passes false because it
    // calls rerender itself once the undo state is set up.
    layerManager->invalidateFrom (layer, render);
    // An unattended run shows no page: the look's settings are drawn without its controls, and
    // building them would decode every thumbnail of its lists for nothing.
    if (hostImageFlag == 0 && effectControlPanel != nullptr && ! batchMode)
    {
        // Covers a panel that was built without a page switcher; the tab row may be missing as
        // well, so the link back is set only if there is one.
        if (effectPageSwitcher == nullptr)
        {
            auto* pages = new SxMainTabController();
            effectControlPanel->setComponentID ("effectControlComponent");
            effectControlPanel->addAndMakeVisible (pages);
            sxSetBoundsExpression (*pages, "0, 30, left + parent.width, top + parent.height");
            pages->tabRow = effectTabRow;
            if (effectTabRow != nullptr)
                effectTabRow->pageController = pages;
            effectPageSwitcher = pages;
        }
        effectPageSwitcher->storeChosenPage = [layer] (int page) { layer->layerNumber = page; };
        rebuildEffectPanel (layer);
    }
    // Nor does it offer the look's presets: listing them would read and decode every picture of
    // the strip, twice in a run (the fresh project's look, then the drawn one), for nobody.
    if (! batchMode)
        presetBarFollowEffect (layer);
    takeUpDefaultTool();
}

// Tears down the old controls before building new ones: first those of the other layers, then the
// layer's own, then the pages. A null layer stops after the teardown and leaves the panel without
// pages.
void GenericAppComponent::rebuildEffectPanel (Layer* layer)
{
    if (effectPageSwitcher == nullptr)
        return;
    if (layerManager != nullptr)
        for (size_t i = 1; i < layerManager->layers.size(); ++i)
            if (layerManager->layers[i] != layer)
                layerManager->layers[i]->releaseUserInterface();
    if (layer != nullptr)
        layer->releaseUserInterface();
    effectPageSwitcher->clearPages();
    if (layer == nullptr)
        return;

    if (effectTitleLabel != nullptr)
        effectTitleLabel->setText (isLayerMode() ? "ADJUST : " + layer->getTypeName() : layer->getTypeName(),
                                   juce::dontSendNotification);
    // Has to come before getTabs, whose tabs are read right after it. Tabs that are not
    // SxMainTabComponent are passed over.
    layer->buildControls();
    for (auto* tab : layer->getTabs())
        if (auto* page = dynamic_cast<SxMainTabComponent*> (tab))
            effectPageSwitcher->addPage (page);
    effectPageSwitcher->layoutTabs();
    // Reopens the page the user last chose for this look: storeChosenPage keeps it in the layer's
    // number.
    effectPageSwitcher->selectPage (layer->getLayerNumber(), false);
    effectPageSwitcher->storeChosenPage = [layer] (int page) { layer->layerNumber = page; };

    // Deletes the addon controls of the previous look. This must happen before the new ones are
    // built and added, or the two sets would share the strip.
    if (subToolInsideControlComponent != nullptr)
        subToolInsideControlComponent->deleteAllChildren();
    auto* addon = layer->buildAddonControls();
    if (subToolBarComp != nullptr && subToolInsideControlComponent != nullptr)
    {
        if (addon != nullptr)
        {
            // Moves the strip out from behind the top bar, to y = 33 to 63.
            sxSetBoundsExpression (*subToolBarComp,
                                   "0, " + juce::String (topBarHeight) + ", effectControlComponent.left, top+30");
            subToolBarComp->setVisible (true);
            subToolInsideControlComponent->addAndMakeVisible (addon);
            // Centres the controls at the width they already have, so buildAddonControls must have
            // sized them. In a strip 768 wide, controls 200 wide run from 384 - 100 = 284 to 484.
            sxSetBoundsExpression (*addon, "((parent.width / 2) - " + juce::String (addon->getWidth() / 2) +
                                               "), 0, left + " + juce::String (addon->getWidth()) +
                                               ", top+parent.height");
            subToolInsideControlComponent->setVisible (true);
        }
        else
        {
            // Puts the strip back behind the top bar, at y = 3 to 33, so the image view begins
            // right at the bar's lower edge.
            sxSetBoundsExpression (*subToolBarComp, "0, topBar.bottom - 30, effectControlComponent.left, top+30");
            subToolBarComp->setVisible (false);
            subToolInsideControlComponent->setVisible (false);
        }
    }
}

//==============================================================================
// The activity overlay over the image view.
void GenericAppComponent::showActivity (const juce::String& text, bool animated, bool show)
{
    if (activityOverlay == nullptr)
    {
        auto overlay = std::make_unique<SxActivityContainer>();
        activityOverlay = std::move (overlay);
        if (! show)
            return;
        if (documentView != nullptr)
            documentView->addAndMakeVisible (activityOverlay.get());
    }
    // A call with show false does not take a visible overlay away; hideActivity does that.
    if (! show)
        return;
    // The cast holds because the overlay is created above as this type. Centre and title are set
    // again on each showing, so a repeated call updates the same overlay; the centre is not
    // recalculated here if the view is resized later.
    auto* overlay = dynamic_cast<SxActivityContainer*> (activityOverlay.get());
    if (documentView != nullptr)
        overlay->setCentrePosition (documentView->getWidth() / 2, documentView->getHeight() / 2);
    overlay->setTitle (text);
    if (animated)
    {
        overlay->setIndicatorStill (false);
        overlay->startActivity();
    }
    else
    {
        overlay->setIndicatorStill (true);
    }
}

// Detaches the overlay from the view before destroying it. The pointer is null afterwards, so the
// next showActivity builds a new one; without an overlay the call does nothing.
void GenericAppComponent::hideActivity()
{
    if (activityOverlay != nullptr)
    {
        if (auto* parent = activityOverlay->getParentComponent())
            parent->removeChildComponent (activityOverlay.get());
        activityOverlay.reset();
    }
}
