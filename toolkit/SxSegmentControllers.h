#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include <JuceHeader.h>
#include <vector>

// One segment of a row of joined buttons. It paints itself from three compiled-in picture slices
// (left cap, stretched middle, right cap); the end segments have rounded outer caps. "selected"
// keeps the active pictures on after the press. enabledSource is the controller whose framework
// enablement (its parents' included) dims the segment; it is set right after construction.
class SxSegmentButton : public juce::Button
{
public:
    explicit SxSegmentButton (const juce::String& name);
    // Deletes the title label.
    ~SxSegmentButton() override;

    // The pictures a segment of this height uses: at least 27 px high the tall ("phone") set, the
    // small set below that.
    static bool usesTallImages (int height) noexcept { return height >= 27; }

    bool selected = false;
    juce::Component* enabledSource = nullptr;

protected:
    // Draws the three slices named by the prefix set (normal or active) at the given opacity.
    void paintSlices (juce::Graphics& g, const char* const names[3], float opacity);
    // 1.0, or 0.4 while the enabling controller is disabled through the framework.
    float baseOpacity() const;
    bool showsActive() const { return isDown() || selected; }
};

class SxSegmentLeftButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

class SxSegmentCenterButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

class SxSegmentRightButton : public SxSegmentButton
{
public:
    using SxSegmentButton::SxSegmentButton;
    // A selected right end is drawn at full opacity even inside a disabled parent.
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

// A fixed row of segments sharing the row's width (less 10 px unless fullWidth); exactly one is
// selected. A click on another segment selects it and tells the callback; a click on the selected
// one reports nothing. setEnabled only stores the flag: a disabled row ignores clicks but looks
// enabled.
class SegmentController : public juce::Component, public juce::Button::Listener, public SxEnablement
{
public:
    explicit SegmentController (bool fullWidth);
    ~SegmentController() override;

    // Appends count titles; an empty text appends numbers (the count of titles so far plus one).
    void addSegment (const juce::String& text, int count);
    void addSegmentTooltip (const juce::String& tooltip);
    // Replaces one title and builds the row again.
    void setSegmentTitle (int index, const juce::String& text);
    // Forgets the titles and takes the buttons out of the row (the row stays).
    void clearSegments();
    void buildSegments();
    // An index past either end selects the last segment; no buttons: nothing.
    void setSelectedSegment (int index);
    // The first selected segment, -1 when none.
    int getSelectedSegment() const;
    void setEnabled (bool shouldBeEnabled) override { enabled = shouldBeEnabled; }

    void resized() override {}
    void buttonClicked (juce::Button* button) override;

    juce::Component* row = nullptr;
    bool fullWidth;
    std::vector<SxSegmentButton*> buttons;
    juce::StringArray titles;
    juce::StringArray tooltips;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::String commonTooltip;
    int fontHeight = 12;
    bool enabled = true;

private:
    // Buttons taken out of the row by clearSegments or a rebuild; nothing refers to them, but
    // they are kept until the controller goes.
    juce::OwnedArray<juce::Component> retired;

    JUCE_DECLARE_NON_COPYABLE (SegmentController)
};

// A strip of equal-width segments: centred when it fits, otherwise scrolled sideways between two
// arrow buttons (an arrow click glides the strip by one visible width). Every click reports,
// including one on the selected segment.
class SxScrollingSegmentController : public juce::Component,
                                     public juce::Button::Listener,
                                     public SxScrollerCallback,
                                     public SxEnablement
{
public:
    explicit SxScrollingSegmentController (bool centred);
    ~SxScrollingSegmentController() override;

    void addSegment (const juce::String& text);
    // Forgets titles and buttons; the components stay until the next build.
    void clearSegments();
    void buildSegments();
    // An index outside the buttons changes nothing.
    void setSelectedSegment (int index);
    int getSelectedSegment() const;
    // Shows the arrows that lead somewhere for this visible area of the content.
    void updateArrowButtons (const juce::Rectangle<int>& visibleArea);
    void setEnabled (bool shouldBeEnabled) override { enabled = shouldBeEnabled; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void scrollerMoved (SxScroller*, const juce::Rectangle<int>& visibleArea) override;

    bool centred;
    int segmentWidth = 50;
    std::vector<SxSegmentButton*> buttons;
    juce::StringArray titles;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::Component* content = nullptr;
    juce::Component* row = nullptr;
    SxScroller* scroller = nullptr;
    juce::ImageButton* leftArrow = nullptr;
    juce::ImageButton* rightArrow = nullptr;
    bool enabled = true;

private:
    JUCE_DECLARE_NON_COPYABLE (SxScrollingSegmentController)
};
