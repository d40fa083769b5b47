#pragma once
#include "panels/PresetImageList.h"
#include "panels/PresetSegmentController.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include <JuceHeader.h>
#include <vector>

class SxImageRgbaBytes;

// The preset bar's owner (the application component): what the bar reports and asks. The
// defaults do nothing and answer false or an empty list.
class PresetManagerCallback
{
public:
    virtual bool isPresetLoadBlocked() { return false; }
    virtual void presetChosen (const juce::File&) {}
    virtual void presetDeleted (const juce::File&) {}
    virtual void randomizeCurrentEffect() {}
    virtual void categoryChanged (int) {}
    virtual std::vector<juce::Image> getCategoryItems() { return {}; }
    virtual std::vector<juce::String> getCategoryNames() { return {}; }
    virtual void setCategoryIndex (int, int, bool) {}
    virtual void selectCategoryByName (juce::String) {}
    virtual void refreshPresetPreviews() {}

protected:
    ~PresetManagerCallback() = default;
};

// The "Style Browser" along the bottom of the main window: the style row (one segment per look of
// the current effect group), the thumbnail strip of the selected style's presets, the save and
// delete buttons, and a hide arrow; a show arrow on the application component brings it back.
// It slides in and out in 150 ms and keeps "PresetManagerOpened" in the settings. Built on the
// first updatePresetStrip; the frame creates it hidden below its visible area.
class PresetManager : public juce::Component,
                      public PresetImageListCallback,
                      public PresetSegmentControllerCallback,
                      public juce::Button::Listener,
                      public SxClockedTimers,
                      public SxScrollerCallback,
                      public SxEnablement
{
public:
    PresetManager();
    ~PresetManager() override;

    void setEnabled (bool enabled) override;
    void resized() override;
    void parentSizeChanged() override;
    virtual void dismiss() { hideBar(); }

    virtual void selectAppCategory (int index);
    virtual void selectStyleByName (juce::String name);
    virtual juce::String getEffectPresetsRoot();
    virtual juce::String getEffectPresetsFolder();
    virtual juce::String getLayerPresetsFolder();
    virtual void setRenderedImage (juce::String presetPath, SxImageRgbaBytes* image);
    virtual std::vector<juce::String> getStyleNames();
    virtual void rebuildStyleRow();
    virtual void updatePresetStrip();
    virtual void selectStyle (int index);

    void presetChosen (const juce::File& preset) override;
    void presetDeleted (const juce::File& preset) override;
    void segmentChosen (int index, juce::Component* row, juce::Button* segment) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void scrollerMoved (SxScroller* scroller, const juce::Rectangle<int>& visibleArea) override;

    void showBar();
    void hideBar();
    bool showsAppSelectionRow();
    void setTitleText (const juce::String& text);
    void clearRenderedThumbnails();
    bool isEditModeShowing();
    bool isSelectionFrameShowing();
    void hideSelectionFrame();
    void setControlsAndStripEnabled (bool enabled);
    void toggleStripEditMode();
    // The "Change App" menu: one entry per name of the owner's getCategoryNames, ids from 1; a
    // chosen id k makes application k - 1 current (0, a dismissed menu, does nothing).
    juce::PopupMenu makeChangeAppMenu();
    void changeAppChosen (int itemId);
    // Makes the thumbnail strip when the bar is built; a variant with its own folders (the
    // category bar) returns its own strip.
    virtual PresetImageList* createPresetStrip() { return new PresetImageList ("presetImageList", 0); }
    bool isBuilt() const noexcept { return presetStrip != nullptr && styleRow != nullptr; }

    juce::Component* background = nullptr;
    SxComponent* scrollerParent = nullptr;
    SxScroller* styleScroller = nullptr;
    juce::Component* styleScrollerContent = nullptr;
    juce::ImageButton* leftArrowButton = nullptr;
    juce::ImageButton* rightArrowButton = nullptr;
    PresetManagerCallback* owner = nullptr; // not owned
    PresetImageList* presetStrip = nullptr;
    PresetSegmentController* styleRow = nullptr;
    PresetSegmentController* appSelectionRow = nullptr;
    SxColorComponent* appSelectionScrollerParent = nullptr;
    SxScroller* appSelectionScroller = nullptr;
    juce::Button* changeAppButton = nullptr;
    juce::ImageButton* showButton = nullptr;
    juce::ImageButton* savePresetButton = nullptr;
    juce::ImageButton* deletePresetsButton = nullptr;
    juce::ImageButton* randomizeButton = nullptr;
    EaseComponentAnimator animator;
    bool controlsEnabled = true;
    // The "PRESETS" title that stands in for the style row in layer mode (null otherwise).
    juce::Label* layerModeTitle = nullptr;

    // Pending delayed notifications of the two rows (one bar per process).
    static inline int pendingStyleIndex = 0;
    static inline int pendingAppIndex = 0;

    static constexpr int hideTimer = 200;
    static constexpr int showTimer = 201;
    static constexpr int styleTimer = 350;
    static constexpr int appTimer = 351;
    static constexpr int slideMs = 150;
    static constexpr int notifyDelayMs = 400;
    static constexpr int barHeight = 140;
    static constexpr int styleRowHeight = 28;
    static constexpr int stripHeight = 113;

protected:
    // What a variant of the bar lays out differently; the answers here are the plain bar's.
    // Bounds of the style row's frame in mainInsideComponent; appRowLayout: the bar has the
    // application row's layout (a 30-pixel band along its top).
    virtual juce::String scrollerParentBounds (bool appRowLayout);
    // The scroll arrows' image under the mouse (the plain bar keeps its normal image).
    virtual juce::String arrowOverImage (bool left) { return left ? "tool_arrowL" : "tool_arrowR"; }
    // Whether the scroll arrows are shown beside the style row's frame.
    virtual bool showsScrollArrows() { return false; }
    // Whether layer mode shows the "PRESETS" title in place of the style row.
    virtual bool titlesLayerMode() { return true; }
    // Builds what the band of the application row's layout holds (the plain bar: the row of
    // applications, on background).
    virtual void buildAppSelection (juce::Component& back);

private:
    enum class Variant
    {
        standard,
        appRow,
        host
    };
    Variant variant = Variant::standard;
    void build();
    void buildStyleRow();
    // The bar's place in its parent, shown or hidden below the bottom edge.
    juce::String placeExpression (bool shown) const;
    void slideTo (bool shown);
    void placeStyleScroller();
    void placeShowButton();
    juce::String styleNameAt (int index);
    // Starts the animated centring of a segment; true when the row had to scroll.
    bool centreSegment (SxScroller* scroller, juce::Component* segment);
    juce::ImageButton* makeButton (const juce::String& name, const juce::String& normal, const juce::String& down,
                                   bool keepProportions);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
