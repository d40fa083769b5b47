/*
 * Builds and runs the preset bar: a row of style segments, a strip of preset thumbnails beneath
 * it, and buttons to save, delete, randomize and hide. Construction is deferred:
 * updatePresetStrip, selectStyle and selectStyleByName call build() when the bar is not built yet,
 * and build() picks a layout variant before making any widget. Clicks come back through the
 * listener and callback methods, which pass choices on to the owner, at once or through a timer
 * when a row has to scroll first. Showing and hiding slide the whole bar, and timerCallback
 * finishes the slide, fixes the final layout and stores the opened state.
 */
#include "panels/PresetManager.h"
#include "panels/PresetBarHost.h"
#include "effects/Layer.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The frame around the style scroller, which reports each of its size changes through onResize.
// The destructor of the bar clears the function first, because it captures the bar.
struct StyleFrame : public SxComponent
{
    StyleFrame()
        : SxComponent (juce::String())
    {
    }
    void resized() override
    {
        if (onResize)
            onResize();
    }
    std::function<void()> onResize;
};

juce::String num (int value)
{
    return juce::String (value);
}

// One static pointer serves the whole process, so it holds the show arrow of the bar that was
// built last. It turns null by itself when that arrow is deleted by its parent.
juce::Component::SafePointer<juce::ImageButton>& showButtonGuard()
{
    // The show arrow lives on the application component, which may delete it before the bar.
    static juce::Component::SafePointer<juce::ImageButton> guard;
    return guard;
}
} // namespace

PresetManager::PresetManager() = default;

// The order matters: animations stop first, then the callbacks into the bar are cut, then the
// separately owned pieces are detached, and the child tree goes last.
PresetManager::~PresetManager()
{
    animator.cancelAllAnimations (false);
    // The arrow is deleted only while the guard still points at this bar's own one. If its parent
    // deleted it already, the guard is null and showButton must not be dereferenced, so it is just
    // cleared below.
    if (auto* arrow = showButtonGuard().getComponent(); arrow != nullptr && arrow == showButton)
    {
        if (auto* parent = arrow->getParentComponent())
            parent->removeChildComponent (arrow);
        delete arrow;
    }
    showButton = nullptr;
    // Children re-place one another while they are deleted: nothing may call back into the bar.
    if (auto* frame = dynamic_cast<StyleFrame*> (scrollerParent))
        frame->onResize = nullptr;
    if (styleScroller != nullptr)
        styleScroller->callback = nullptr;
    if (appSelectionScroller != nullptr)
    {
        appSelectionScroller->callback = nullptr;
        // The row is the scroller's viewed component itself, whose children the scroller would
        // delete on its way out under the row's feet: the row goes first, through the scroller.
        appSelectionScroller->setViewedComponent (nullptr, false);
        appSelectionRow = nullptr;
    }
    // The arrows are deleted here whether or not a variant showed them.
    for (auto* arrow : { leftArrowButton, rightArrowButton })
        if (arrow != nullptr && arrow->getParentComponent() != nullptr)
            arrow->getParentComponent()->removeChildComponent (arrow);
    // With both arrows taken off their parents above, deleting the tree cannot reach them, so the
    // two deletes that follow are the only ones whatever the variant.
    deleteAllChildren();
    delete leftArrowButton;
    delete rightArrowButton;
}

// Makes a button that reports to this bar; the caller still has to give it a parent. The name is
// more than a label, since buttonClicked decides what to do by comparing it, so a renamed button
// stops working until the name is changed there too. The first picture serves for both the normal
// and the hovered state.
juce::ImageButton* PresetManager::makeButton (const juce::String& name, const juce::String& normal,
                                              const juce::String& down, bool keepProportions)
{
    auto* button = new juce::ImageButton (name);
    button->setComponentID (name);
    auto a = sxUiImage (normal), b = sxUiImage (down);
    // The app row layout swaps the normal and pressed pictures, so variant has to be settled
    // before the first button is made.
    if (variant == Variant::appRow)
        std::swap (a, b);
    button->setImages (false, true, keepProportions, a, 1.0f, {}, a, 1.0f, {}, b, 1.0f, {});
    button->addListener (this);
    return button;
}

// The row needs an owner with at least two categories, and it is ruled out in host modes 2, 7, 9
// and 10. Without a tools service every mode test is false, and the number of categories alone
// decides.
bool PresetManager::showsAppSelectionRow()
{
    auto* popupHost = SxServices::current().tools;
    auto hostMode = [popupHost] (int kind) { return popupHost != nullptr && popupHost->isHostMode (kind); };
    if (hostMode (7) || owner == nullptr || owner->getCategoryNames().size() < 2)
        return false;
    return ! hostMode (2) && ! hostMode (9) && ! hostMode (10);
}

// Creates the whole widget tree. The steps depend on one another: the variant steers pictures and
// bounds, the frame must exist before the scroller inside it, and the style row must be filled
// before its width is compared with the frame. Most widgets are raw pointers handed to a parent
// component, which deletes them.
void PresetManager::build()
{
    auto* popupHost = SxServices::current().tools;
    if (popupHost != nullptr && popupHost->isHostMode (7))
        variant = Variant::host;
    else if (showsAppSelectionRow())
        variant = Variant::appRow;
    else
        variant = Variant::standard;
    const bool appRow = variant == Variant::appRow;

    auto* back = new SxColorComponent();
    // Packed colours keep alpha in the lowest byte: opaque greys.
    const int level = variant == Variant::host ? 52 : 77;
    back->color = sxpixel::makeWord (255, level, level, level);
    addAndMakeVisible (back);
    // The four terms are left, top, right and bottom, so "left + 44" as the third term means a
    // width of 44. Being expressions, they follow the parent when it is resized.
    sxSetBoundsExpression (*back, "0, 0, left + parent.width, top + parent.height");
    background = back;
    if (appRow)
    {
        auto* band = new SxColorComponent();
        band->color = sxpixel::makeWord (255, 65, 65, 65);
        back->addAndMakeVisible (band);
        sxSetBoundsExpression (*band, "0, 0, left + parent.width, top + 30");
    }

    auto* mainInside = new SxComponent (juce::String());
    mainInside->setComponentID ("mainInsideComponent");
    addAndMakeVisible (mainInside);
    // With the app row, the top 30 pixels belong to the category tabs and everything else moves
    // down by that much.
    sxSetBoundsExpression (*mainInside, appRow ? "0, 30, left + parent.width, top + parent.height"
                                               : "0, 0, left + parent.width, top + parent.height");

    // The style row is placed again whenever its frame changes size (the frame follows the bar
    // after the bar's own resized has run).
    auto* frame = new StyleFrame();
    frame->onResize = [this] { placeStyleScroller(); };
    scrollerParent = frame;
    scrollerParent->setComponentID ("scrollerParent");
    mainInside->addAndMakeVisible (scrollerParent);
    sxSetBoundsExpression (*scrollerParent, scrollerParentBounds (appRow));

    styleScroller = new SxScroller ("PresetScroller");
    styleScroller->setComponentID ("PresetScrollerComponent");
    styleScroller->setInterceptsMouseClicks (true, true);
    scrollerParent->addAndMakeVisible (styleScroller);
    sxSetBoundsExpression (*styleScroller, "0, 0, left + parent.width, top + " + num (styleRowHeight));
    styleScroller->setScrollBarsShown (false, true, false, true);
    styleScroller->horizontalDrag = true;
    styleScroller->callback = this;

    styleScrollerContent = new juce::Component();
    // The width of 32 is only a start value; buildStyleRow sets the real one from the number of
    // styles.
    styleScrollerContent->setBounds (0, 0, 32, styleRowHeight);
    styleScrollerContent->setVisible (true);

    const char* stretch = variant == Variant::standard ? "butn-style-bar-stretch_mac"
                          : appRow                     ? "butn-style-bar-stretch_mac_multiApps"
                                                       : "butn-style-bar-stretch";
    auto* band = new SxImageComponent (juce::String());
    band->setImage (sxUiImage (stretch), juce::RectanglePlacement::stretchToFit);
    // The band covers the full width of the style row as its backdrop, so it lets the mouse
    // through to whatever lies below it.
    band->setInterceptsMouseClicks (false, false);
    mainInside->addAndMakeVisible (band);
    sxSetBoundsExpression (*band, "0, 0, left + parent.width, top + " + num (styleRowHeight));

    // The plain bar makes its scroll arrows and keeps them up to date but does not show them:
    // beside its style frame they would lie under the save button, and the row scrolls by
    // dragging. A variant with room for them shows them on either side of the frame.
    leftArrowButton = makeButton ("leftArrowButton", "tool_arrowL", "tool_arrowL-down", true);
    rightArrowButton = makeButton ("rightArrowButton", "tool_arrowR", "tool_arrowR-down", true);
    for (auto* arrow : { leftArrowButton, rightArrowButton })
    {
        const bool left = arrow == leftArrowButton;
        // Every layout draws the arrows the same way (unlike the save and delete buttons).
        arrow->setImages (false, true, true, sxUiImage (left ? "tool_arrowL" : "tool_arrowR"), 1.0f, {},
                          sxUiImage (arrowOverImage (left)), 1.0f, {},
                          sxUiImage (left ? "tool_arrowL-down" : "tool_arrowR-down"), 1.0f, {});
        // The row starts at its left end, where there is nothing to scroll back to, so only the
        // right arrow starts out visible.
        arrow->setVisible (! left);
        if (showsScrollArrows())
        {
            // addChildComponent keeps the visibility set just above; addAndMakeVisible would bring
            // up the left arrow as well.
            mainInside->addChildComponent (arrow);
            sxSetBoundsExpression (*arrow, (left ? "scrollerParent.left - 30" : juce::String ("scrollerParent.right")) +
                                               ", 0, left + 30, top + " + num (styleRowHeight));
            arrow->setAlwaysOnTop (true);
        }
    }

    presetStrip = createPresetStrip();
    mainInside->addAndMakeVisible (presetStrip);
    // The callback is set before the first rebuild, so the strip never lists presets without
    // someone to report to.
    presetStrip->callback = this;
    presetStrip->setOpaque (true);
    sxSetBoundsExpression (*presetStrip,
                           "0, " + num (styleRowHeight) + ", left + parent.width, top + " + num (stripHeight));
    presetStrip->rebuild();

    buildStyleRow();
    // When all styles fit inside the frame there is nothing to scroll, so neither arrow is wanted.
    // The content has its final width only after buildStyleRow, hence the position of this test.
    if (styleScrollerContent->getWidth() < scrollerParent->getWidth())
    {
        leftArrowButton->setVisible (false);
        rightArrowButton->setVisible (false);
    }

    // Passing true hands the content over to the scroller, which deletes it together with the
    // style row inside.
    styleScroller->setViewedComponent (styleScrollerContent, true);
    styleScroller->setAlwaysOnTop (true);
    scrollerParent->setAlwaysOnTop (true);
    styleScroller->setScrollBarThickness (0);
    // The segments cover the content and would keep the mouse events for themselves. Listening to
    // the content and its nested children lets the scroller follow a drag that begins on a
    // segment.
    styleScrollerContent->addMouseListener (styleScroller, true);

    auto* layerHost = PresetBarHost::getInstance();
    if (titlesLayerMode() && layerHost != nullptr && layerHost->isLayerMode())
    {
        // Layer mode has no looks to choose between: a title stands where the style row was.
        scrollerParent->setVisible (false);
        auto* title = new SxLabel ({}, "PRESETS");
        title->setFont (juce::Font (15.0f));
        title->setJustificationType (juce::Justification::centred);
        // Light grey: the title sits on the style band, which our artwork draws dark (a dark grey
        // title would vanish there).
        title->setColour (juce::Label::textColourId, juce::Colour (200, 200, 200));
        title->setInterceptsMouseClicks (false, false);
        mainInside->addAndMakeVisible (title);
        sxSetBoundsExpression (*title, "parent.width / 2 - 40, 0, left + 80, 30");
        layerModeTitle = title;
    }

    auto* hideArrow = makeButton ("presetArrowDownButton", appRow ? "ui_arrow-down" : "ui_arrow_down_grey",
                                  appRow ? "ui_arrow-down" : "ui_arrow_down_grey", true);
    const auto hideImage = sxUiImage (appRow ? "ui_arrow-down" : "ui_arrow_down_grey");
    hideArrow->setImages (true, false, true, hideImage, 1.0f, {}, hideImage, 1.0f, {}, hideImage, 1.0f, {});
    addAndMakeVisible (hideArrow);
    sxSetBoundsExpression (*hideArrow, appRow ? "0, 0, left + 41, top + 30" : "0, -1, left + 41, top + 30");
    hideArrow->setTooltip ("Click to hide the Style Browser.");

    if (appRow && owner != nullptr)
        buildAppSelection (*back);

    showButton = makeButton ("upArrowButton", "ui_arrow-up", "ui_arrow-up", true);
    const auto upImage = sxUiImage ("ui_arrow-up");
    showButton->setImages (true, false, true, upImage, 1.0f, {}, upImage, 1.0f, {}, upImage, 1.0f, {});
    showButton->setAlpha (1.0f);
    showButton->setTooltip ("Click to show the Style Browser.");
    // The guard is set before placeShowButton hands the arrow to a component outside the bar,
    // since from then on that component may delete it.
    showButtonGuard() = showButton;
    placeShowButton();

    savePresetButton = makeButton ("addPresetButton", "tool_save-preset", "tool_save-preset-down", false);
    addAndMakeVisible (savePresetButton);
    sxSetBoundsExpression (*savePresetButton, "parent.width - 103, -8, left + 44, top + 44");
    savePresetButton->setTooltip ("Save Preset. This saves the current settings to a file located in the 'Style "
                                  "Browser' and allows you to apply the settings to future projects.");

    deletePresetsButton = makeButton ("removePresetButton", "tool_delete-preset", "tool_delete-preset-down", true);
    addAndMakeVisible (deletePresetsButton);
    sxSetBoundsExpression (*deletePresetsButton, "parent.width - 55, -8, left + 44, top + 44");
    deletePresetsButton->setTooltip (
        "Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use them to delete. If "
        "you delete a default preset (one that came with the app), go to the File menu in Preferences and choose "
        "'Rebuild Default Presets'.");

    // Its area runs from 150 to 106 pixels before the right edge, next to the save button, which
    // starts at 103. In the plain layout that covers the last 40 pixels of the style frame, and
    // the button starts hidden.
    randomizeButton = makeButton ("randomizeEffectButton", "tool_random-style", "tool_random-style-down", true);
    addAndMakeVisible (randomizeButton);
    sxSetBoundsExpression (*randomizeButton, "parent.width - 150, -8, left + 44, top + 44");
    randomizeButton->setTooltip (
        "Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    randomizeButton->setAlwaysOnTop (true);
    randomizeButton->setVisible (false);
}

// In the plain layout the frame also starts at 60, clear of the hide arrow. On a bar 800 wide it
// runs from 60 to 690, the save button from 697 to 741 and the delete button from 745 to 789. With
// the app row those buttons sit in the band above, so the frame takes the full width.
juce::String PresetManager::scrollerParentBounds (bool appRowLayout)
{
    // 110 pixels on the right leave room for the save and delete buttons.
    return (appRowLayout ? "0, 0, left + parent.width, top + " : "60, 0, left + parent.width-60-110, top + ") +
           num (styleRowHeight);
}

// Builds the row of category tabs in the top band. The owner must not be null here; build() checks
// that before calling. The tabs are the scroller's viewed component themselves, without a content
// component between them as in the style row.
void PresetManager::buildAppSelection (juce::Component& back)
{
    appSelectionScrollerParent = new SxColorComponent();
    appSelectionScrollerParent->color = sxpixel::makeWord (255, 77, 77, 77);
    appSelectionScrollerParent->setComponentID ("appSelectionScrollerParent");
    back.addAndMakeVisible (appSelectionScrollerParent);
    sxSetBoundsExpression (*appSelectionScrollerParent, "60, 0, left + parent.width-60-110, top + 30");
    appSelectionScroller = new SxScroller ("appSelectionScroller");
    appSelectionScroller->setComponentID ("appSelectionScroller");
    appSelectionScrollerParent->addAndMakeVisible (appSelectionScroller);
    sxSetBoundsExpression (*appSelectionScroller, "0, 0, left + parent.width, top + 30");
    appSelectionScroller->setScrollBarsShown (false, true, false, true);
    appSelectionScroller->callback = this;
    const auto names = owner->getCategoryNames();
    appSelectionRow = new PresetSegmentController (true);
    appSelectionRow->setName ("appSelectionSegmentController");
    appSelectionRow->normalTextColour = juce::Colours::white;
    appSelectionRow->selectedTextColour = juce::Colour (72, 72, 72);
    // Each tab gets 89 pixels, so three categories make a row 267 wide. resized() compares this
    // width with the frame to choose between centring and scrolling.
    appSelectionRow->setSize (89 * (int) names.size(), 30);
    appSelectionRow->callback = this;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The last tab uses the "-r" pictures and all others the "-l" ones.
        const bool last = i + 1 == names.size();
        const auto normal = sxUiImage (last ? "tab-app-name-r" : "tab-app-name-l");
        const auto active = sxUiImage (last ? "tab-app-name-r-active" : "tab-app-name-l-active");
        appSelectionRow->addSegment (normal, normal, active, names[i]);
    }
    appSelectionRow->layoutSegments();
    appSelectionRow->setAlwaysOnTop (true);
    // The scroller owns the row from here on, which is why the destructor lets the scroller delete
    // it and then clears the pointer.
    appSelectionScroller->setViewedComponent (appSelectionRow, true);
    appSelectionScroller->setAlwaysOnTop (true);
    appSelectionScrollerParent->setAlwaysOnTop (true);
    appSelectionScroller->setScrollBarThickness (0);
    appSelectionRow->addMouseListener (appSelectionScroller, true);
}

// Puts the show arrow into the parent named by the host, outside the bar, so that it stays
// reachable while the bar is hidden. Without a host or such a parent the arrow is left as it is.
void PresetManager::placeShowButton()
{
    auto* host = PresetBarHost::getInstance();
    auto* parent = host != nullptr ? host->getArrowParent() : nullptr;
    if (showButton == nullptr || parent == nullptr)
        return;
    // Removing the arrow first makes the add below a fresh one, which puts it in front of its
    // ordinary siblings even when the parent has not changed.
    if (showButton->getParentComponent() != nullptr)
        showButton->getParentComponent()->removeChildComponent (showButton);
    parent->addAndMakeVisible (showButton);
    sxSetBoundsExpression (*showButton, "0, parent.height - 33, left + 41, top + 30");
}

// These are the texts on the segments, taken from getTypeName. The preset folders go by
// getStyleName instead, which styleNameAt returns, so the two must not be mixed up.
std::vector<juce::String> PresetManager::getStyleNames()
{
    std::vector<juce::String> names;
    if (auto* host = PresetBarHost::getInstance())
        for (auto* prototype : host->getStylePrototypes())
            if (prototype != nullptr)
                names.push_back (prototype->getTypeName());
    return names;
}

// An index that is negative or too large, a null prototype or a missing host all give an empty
// name.
juce::String PresetManager::styleNameAt (int index)
{
    if (auto* host = PresetBarHost::getInstance())
    {
        const auto prototypes = host->getStylePrototypes();
        if (juce::isPositiveAndBelow (index, (int) prototypes.size()) && prototypes[(size_t) index] != nullptr)
            return prototypes[(size_t) index]->getStyleName();
    }
    return {};
}

// Adds one segment for each style name and sizes the scrolled content to match. Any earlier row
// must be gone already, as styleRow is simply overwritten; rebuildStyleRow sees to that.
void PresetManager::buildStyleRow()
{
    styleRow = new PresetSegmentController (true);
    styleRow->setName ("presetSegmentController");
    styleScrollerContent->addAndMakeVisible (styleRow);
    sxSetBoundsExpression (*styleRow, "0, 0, left + parent.width, top + parent.height");
    styleRow->callback = this;

    const bool standard = variant == Variant::standard, appRow = variant == Variant::appRow;
    const juce::String suffix = standard ? "_mac" : appRow ? "_mac_multi" : "";
    const auto names = getStyleNames();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const bool last = i + 1 == names.size();
        // For three styles in the standard layout the pictures are "butn-style-bar-l_mac" twice
        // and then "butn-style-bar_mac"; the active ones have "-active" before the suffix.
        const auto normal = sxUiImage ((last ? "butn-style-bar" : "butn-style-bar-l") + suffix);
        const auto active = sxUiImage ((last ? "butn-style-bar-active" : "butn-style-bar-l-active") + suffix);
        styleRow->addSegment (normal, normal, active, names[i]);
    }
    if (! names.empty())
        styleRow->layoutSegments();
    styleRow->setAlwaysOnTop (true);
    // The row fills its content by expression, so this size sets the row's size too. With no
    // styles the content is still one pixel wide.
    styleScrollerContent->setSize (juce::jmax (1, styleRow->segmentWidth * (int) names.size()), styleRowHeight);
    placeStyleScroller();
}

// Centres a short row and lets a long one fill the frame and scroll. With a frame of 630 and
// content of 400, the scroller is 400 wide and starts at 115; with content of 700 it is 630 wide
// and starts at 0.
void PresetManager::placeStyleScroller()
{
    // Setting the frame's bounds in build() can call this through onResize before the scroller and
    // its content exist, so the null tests are part of normal running.
    if (styleScroller == nullptr || styleScrollerContent == nullptr || scrollerParent == nullptr)
        return;
    const int h = styleScroller->getHeight() > 0 ? styleScroller->getHeight() : styleRowHeight;
    if (styleScrollerContent->getWidth() < scrollerParent->getWidth())
        sxSetBoundsExpression (*styleScroller, "(parent.width / 2) - (width / 2), 0, left + " +
                                                   num (styleScrollerContent->getWidth()) + ", top + " + num (h));
    else
        sxSetBoundsExpression (*styleScroller, "0, 0, left + parent.width, top + " + num (h));
}

// Replaces the segments with the host's present styles, then lists the presets again, because the
// new row's selection decides which folder the strip shows. Before the first build there is no row
// to replace, and updatePresetStrip builds the whole bar instead.
void PresetManager::rebuildStyleRow()
{
    if (styleScrollerContent == nullptr)
    {
        updatePresetStrip();
        return;
    }
    if (styleRow != nullptr)
    {
        styleScrollerContent->removeChildComponent (styleRow);
        delete styleRow;
        styleRow = nullptr;
    }
    buildStyleRow();
    updatePresetStrip();
}

// On the first call build() has already filled the strip, so there is nothing more to do.
void PresetManager::updatePresetStrip()
{
    if (! isBuilt())
    {
        build();
        return;
    }
    const int index = styleRow->getSelectedIndex();
    // A negative index is raised to 0, so the strip then falls back to the first style.
    presetStrip->listName = styleNameAt (juce::jmax (0, index));
    presetStrip->rebuild();
}

void PresetManager::selectStyle (int index)
{
    if (! isBuilt())
        build();
    styleRow->selectSegment (index);
    presetStrip->listName = styleNameAt (index);
    presetStrip->rebuild();
}

// Compares with the segment texts, not the folder names. An unknown name leaves the selection
// alone. The search runs on after a hit, so of two equal texts the later one ends up selected.
void PresetManager::selectStyleByName (juce::String name)
{
    if (! isBuilt())
        build();
    for (int i = 0; i < styleRow->labels.size(); ++i)
        if (styleRow->labels[i] == name)
            selectStyle (i);
}

// Selects the tab, updates the title and builds the style row again before scrolling the tab into
// the middle. It does nothing in layouts without category tabs.
void PresetManager::selectAppCategory (int index)
{
    if (appSelectionRow == nullptr || owner == nullptr)
        return;
    appSelectionRow->selectSegment (index);
    const auto names = owner->getCategoryNames();
    if (juce::isPositiveAndBelow (index, (int) names.size()))
        setTitleText (names[(size_t) index]);
    rebuildStyleRow();
    if (auto* segment = appSelectionRow->segmentButtons[index])
        centreSegment (appSelectionScroller, segment);
}

juce::String PresetManager::getEffectPresetsRoot()
{
    return PresetImageList::getEffectPresetsRootFolder().getFullPathName() + juce::File::getSeparatorString();
}

// The folder of the current effect's style, with a separator at the end: a style called "Oil"
// gives the "Oil" folder inside the presets root. In layer mode it is the root itself.
juce::String PresetManager::getEffectPresetsFolder()
{
    auto* host = PresetBarHost::getInstance();
    if (host != nullptr && host->isLayerMode())
        return getEffectPresetsRoot();
    auto* currentEffect = host != nullptr ? host->getCurrentEffect() : nullptr;
    const auto style = currentEffect != nullptr ? currentEffect->getStyleName() : juce::String();
    // A style name that could leave the presets root gives no folder at all.
    if (! isPlainFileName (style))
        return {};
    return PresetImageList::getEffectPresetsRootFolder().getChildFile (style).getFullPathName() +
           juce::File::getSeparatorString();
}

// Layer presets live in "Layer_Presets", a folder beside the effect presets root and not inside
// it. Outside layer mode the result is empty.
juce::String PresetManager::getLayerPresetsFolder()
{
    auto* host = PresetBarHost::getInstance();
    if (host == nullptr || ! host->isLayerMode())
        return {};
    return PresetImageList::getEffectPresetsRootFolder().getSiblingFile ("Layer_Presets").getFullPathName() +
           juce::File::getSeparatorString();
}

void PresetManager::setRenderedImage (juce::String presetPath, SxImageRgbaBytes* image)
{
    // A relative path is ignored, because juce::File expects an absolute one and the strip finds
    // its pictures by file.
    if (presetStrip != nullptr && juce::File::isAbsolutePath (presetPath))
        presetStrip->setRenderedImage (juce::File (presetPath), image);
}

// Takes effect only when the background is a panel that has a title label; otherwise the text is
// dropped.
void PresetManager::setTitleText (const juce::String& text)
{
    if (auto* panel = dynamic_cast<SxPanelComponent*> (background))
        if (panel->titleLabel != nullptr)
            panel->titleLabel->setText (text, juce::dontSendNotification);
}

void PresetManager::clearRenderedThumbnails()
{
    if (presetStrip != nullptr)
        presetStrip->clearRenderedThumbnails();
}

// Before the strip exists the answer is false, so callers can ask at any time without triggering a
// build.
bool PresetManager::isEditModeShowing()
{
    return presetStrip != nullptr && presetStrip->isEditModeShowing();
}

bool PresetManager::isSelectionFrameShowing()
{
    return presetStrip != nullptr && presetStrip->isSelectionFrameShowing();
}

void PresetManager::hideSelectionFrame()
{
    if (presetStrip != nullptr)
        presetStrip->hideSelectionFrame();
}

void PresetManager::toggleStripEditMode()
{
    if (presetStrip != nullptr)
        presetStrip->toggleEditMode();
}

// Leaves the thumbnail strip untouched, unlike setControlsAndStripEnabled. Controls that the
// current layout did not create are null and skipped.
void PresetManager::setEnabled (bool enabled)
{
    if (styleRow != nullptr)
        sxSetEnabled (*styleRow, enabled);
    for (auto* control :
         { (juce::Component*) savePresetButton, (juce::Component*) deletePresetsButton,
           (juce::Component*) randomizeButton, (juce::Component*) changeAppButton, (juce::Component*) appSelectionRow })
        if (control != nullptr)
            sxSetEnabled (*control, enabled);
    // segmentChosen tests this flag as well, so a choice that still arrives from a row while
    // disabled is ignored.
    controlsEnabled = enabled;
}

void PresetManager::setControlsAndStripEnabled (bool enabled)
{
    if (styleRow != nullptr)
        sxSetEnabled (*styleRow, enabled);
    if (presetStrip != nullptr)
        sxSetEnabled (*presetStrip, enabled);
    for (auto* control :
         { (juce::Component*) savePresetButton, (juce::Component*) deletePresetsButton,
           (juce::Component*) randomizeButton, (juce::Component*) changeAppButton, (juce::Component*) appSelectionRow })
        if (control != nullptr)
            sxSetEnabled (*control, enabled);
    controlsEnabled = enabled;
}

// A new width can turn a row that fitted into one that has to scroll, or the reverse, so the
// choice between centred and full width is made again for both rows.
void PresetManager::resized()
{
    if (styleScrollerContent != nullptr && styleScroller != nullptr)
        placeStyleScroller();
    if (appSelectionRow != nullptr && appSelectionScroller != nullptr && appSelectionScrollerParent != nullptr)
    {
        const int h = appSelectionScroller->getHeight();
        if (appSelectionRow->getWidth() < appSelectionScrollerParent->getWidth())
            sxSetBoundsExpression (*appSelectionScroller, "(parent.width / 2) - (width / 2), 0, left + " +
                                                              num (appSelectionRow->getWidth()) + ", top + " + num (h));
        else
            sxSetBoundsExpression (*appSelectionScroller, "0, 0, left + parent.width, top + " + num (h));
    }
}

// Scrolls so that the middle of the segment meets the middle of the view. A segment 89 wide at 267
// in a view of 300 gives 44.5 + 267 - 150, cut to 161. The result is what scrollToAnimated
// returns, and segmentChosen uses it to decide whether to wait.
bool PresetManager::centreSegment (SxScroller* scroller, juce::Component* segment)
{
    if (scroller == nullptr || segment == nullptr || scroller->getViewedComponent() == nullptr)
        return false;
    // The segment's bounds are relative to its own parent, so they are converted to the
    // coordinates of the viewed component, in which scroll positions are measured.
    const auto area =
        scroller->getViewedComponent()->getLocalArea (segment->getParentComponent(), segment->getBounds());
    const int x =
        (int) ((double) area.getWidth() * 0.5 + (double) area.getX() - (double) scroller->getViewWidth() * 0.5);
    return scroller->scrollToAnimated ({ x, scroller->getViewPositionY() }, false, true);
}

// Handles a click in either row: first centre the segment, then tell the owner, who may do heavier
// work. Each row has its own timer and pending index, so a choice in one does not cancel a waiting
// choice in the other.
void PresetManager::segmentChosen (int index, juce::Component* row, juce::Button* segment)
{
    if (! controlsEnabled)
        return;
    const bool isStyleRow = row != nullptr && row == styleRow;
    const bool isAppRow = row != nullptr && row == appSelectionRow;
    if (! isStyleRow && ! isAppRow)
        return;
    const bool scrolled = centreSegment (isStyleRow ? styleScroller : appSelectionScroller, segment);
    const int timerId = isStyleRow ? styleTimer : appTimer;
    // A notice still waiting from an earlier click must not arrive after this one and undo it. Of
    // several quick clicks in a row, only the last is reported.
    stopTimer (timerId);
    if (! scrolled)
    {
        if (owner != nullptr)
        {
            if (isStyleRow)
                owner->categoryChanged (index);
            else
                owner->setCategoryIndex (index, 0, true);
        }
        return;
    }
    (isStyleRow ? pendingStyleIndex : pendingAppIndex) = index;
    // The owner hears of the choice from timerCallback, once the delay for the scroll has passed.
    startTimer (timerId, notifyDelayMs);
}

void PresetManager::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == "changeAppButton")
    {
        if (owner == nullptr)
            return;
        // The menu is asynchronous, so its result comes back after this method has returned.
        juce::Component::SafePointer<PresetManager> self (this);
        auto menu = makeChangeAppMenu();
        // Drawn as the main window's menus are.
        menu.setLookAndFeel (&getTopLevelComponent()->getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                            [self] (int result)
                            {
                                // The bar may be gone by the time the menu closes.
                                if (self != nullptr)
                                    self->changeAppChosen (result);
                            });
    }
    else if (name == "presetArrowDownButton")
        hideBar();
    else if (name == "upArrowButton")
        showBar();
    else if (name == "addPresetButton")
    {
        if (auto* host = PresetBarHost::getInstance())
            host->showSavePresetDialog();
    }
    else if (name == "removePresetButton")
    {
        if (presetStrip != nullptr)
        {
            // Delete mode is set before edit mode is toggled, because it decides whether the strip
            // offers favourite stars beside the delete badges.
            presetStrip->deleteMode = true;
            presetStrip->toggleEditMode();
        }
    }
    else if (name == "randomizeEffectButton")
    {
        if (owner != nullptr)
            owner->randomizeCurrentEffect();
    }
    else if (name == "leftArrowButton")
    {
        if (styleScroller != nullptr)
            styleScroller->scrollToAnimated ({ 0, styleScroller->getViewPositionY() }, false, true);
    }
    else if (name == "rightArrowButton")
    {
        if (styleScroller != nullptr && styleScrollerContent != nullptr)
            styleScroller->scrollToAnimated ({ styleScrollerContent->getWidth(), styleScroller->getViewPositionY() },
                                             false, true);
    }
}

juce::PopupMenu PresetManager::makeChangeAppMenu()
{
    juce::PopupMenu menu;
    if (owner == nullptr)
        return menu;
    const auto names = owner->getCategoryNames();
    // Item ids start at 1 because a popup menu reports 0 when it is closed without a choice.
    // Category 0 is therefore item 1, and changeAppChosen takes the one off again.
    for (size_t i = 0; i < names.size(); ++i)
        menu.addItem ((int) i + 1, names[i]);
    return menu;
}

void PresetManager::changeAppChosen (int itemId)
{
    if (itemId > 0 && owner != nullptr)
        owner->setCategoryIndex (itemId - 1, 0, true);
}

// Gives the bar's resting place at the bottom of its parent. For a bar 200 high, shown means a top
// of "parent.height - 200" and hidden means "parent.height", just below the visible area. If the
// present expression does not split into four terms at its commas, the full parent width is used.
juce::String PresetManager::placeExpression (bool shown) const
{
    // The owner's width term is kept (a docked side panel narrows the bar).
    const auto parts = juce::StringArray::fromTokens (sxGetBoundsExpression (*this), ",", {});
    const juce::String width = parts.size() == 4 ? parts[2].trim() : juce::String ("left + parent.width");
    const auto h = num (getHeight());
    return "0, parent.height" + (shown ? " - " + h : juce::String()) + ", " + width + ", top + " + h;
}

void PresetManager::slideTo (bool shown)
{
    const auto from = getBounds();
    // Used as it stands only when there is no parent to work out an expression against: the bar
    // then moves by its own height plus one pixel.
    auto to = from.withY (shown ? from.getY() - from.getHeight() - 1 : from.getY() + from.getHeight() + 1);
    if (getParentComponent() != nullptr)
    {
        // The final place is known from the start, so a resize during the slide can land the bar
        // where the new size puts it; the slide itself starts from where the bar is now.
        sxSetBoundsExpression (*this, placeExpression (shown));
        to = getBounds();
        setBounds (from);
    }
    animator.animateComponent (this, to, 1.0f, slideMs, false, 0.5, 0.5, shown ? 1 : 0);
}

void PresetManager::parentSizeChanged()
{
    // A slide under way would carry the bar towards a place worked out for the old size (and the
    // animator has taken the layout off the bar): the slide ends here, at the new final place.
    if (! animator.isAnimating (this))
        return;
    animator.cancelAnimation (this, false);
    // Setting the same expression again works it out against the new parent size. The show or hide
    // timer keeps running, so the opened state is still stored and the arrow still handled at its
    // usual time.
    sxSetBoundsExpression (*this, sxGetBoundsExpression (*this));
}

// A click during a slide is ignored, since slideTo would otherwise start from a half-way position.
// The timer lasts as long as the slide and does the closing steps.
void PresetManager::showBar()
{
    if (animator.isAnimating (this))
        return;
    setBufferedToImage (false);
    slideTo (true);
    startTimer (showTimer, slideMs);
    if (showButton != nullptr)
    {
        // The arrow is only made transparent here; it is faded in again when a later hide has
        // finished.
        showButton->setAlpha (0.0f);
        placeShowButton();
    }
    if (variant == Variant::host)
        if (auto* popupHost = SxServices::current().popups)
            popupHost->showModalPopup (this, 1);
}

void PresetManager::hideBar()
{
    if (animator.isAnimating (this))
        return;
    setBufferedToImage (false);
    slideTo (false);
    startTimer (hideTimer, slideMs);
    if (variant == Variant::host)
        if (auto* popupHost = SxServices::current().popups)
            popupHost->hideModalPopup (this);
}

// Each timer is used as a single shot, so it is stopped before its work is done. The slide timers
// finish a show or hide, and the other two deliver the choice that segmentChosen put off.
void PresetManager::timerCallback (int timerId)
{
    stopTimer (timerId);
    auto* host = PresetBarHost::getInstance();
    auto writeOpened = [host] (bool opened)
    {
        if (host == nullptr)
            return;
        if (auto* settings = host->getPresetSettings())
        {
            // Hidden is stored as an empty value, which reads back as false.
            if (opened)
                settings->setValue ("PresetManagerOpened", true);
            else
                settings->setValue ("PresetManagerOpened", juce::String());
            host->savePresetSettings();
        }
    };
    switch (timerId)
    {
    case hideTimer:
        // The timer can fire just before the animator's last step, so the slide is ended at its
        // target first and the expression then takes over the layout.
        animator.cancelAnimation (this, true);
        sxSetBoundsExpression (*this, placeExpression (false));
        writeOpened (false);
        if (showButton != nullptr)
        {
            placeShowButton();
            animator.fadeIn (showButton, 300);
        }
        break;
    case showTimer:
        animator.cancelAnimation (this, true);
        sxSetBoundsExpression (*this, placeExpression (true));
        writeOpened (true);
        break;
    case styleTimer:
        if (owner != nullptr)
            owner->categoryChanged (pendingStyleIndex);
        break;
    case appTimer:
        if (owner != nullptr)
            owner->setCategoryIndex (pendingAppIndex, 0, true);
        break;
    default:
        break;
    }
}

// Each arrow shows only while there is more to see on its side. With content of 800 and a view of
// 630, the right arrow shows at position 100, since 730 is less than 800, and goes at 170.
// Movements of the category scroller, which reports here too, are ignored.
void PresetManager::scrollerMoved (SxScroller* scroller, const juce::Rectangle<int>& visibleArea)
{
    if (scroller != styleScroller || styleScrollerContent == nullptr)
        return;
    if (rightArrowButton != nullptr)
        rightArrowButton->setVisible (visibleArea.getX() + visibleArea.getWidth() < styleScrollerContent->getWidth());
    if (leftArrowButton != nullptr)
        leftArrowButton->setVisible (visibleArea.getX() != 0);
}

// A pick counts only while the host has a preview image. Deleting a preset, handled below, does
// not depend on one.
void PresetManager::presetChosen (const juce::File& preset)
{
    auto* host = PresetBarHost::getInstance();
    if (owner != nullptr && host != nullptr && host->hasPreviewImage())
        owner->presetChosen (preset);
}

void PresetManager::presetDeleted (const juce::File& preset)
{
    if (owner != nullptr)
        owner->presetDeleted (preset);
}
