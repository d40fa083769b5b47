#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <memory>

// The toolkit's speech-bubble pop-over: a box with curved corners and an arrow pointing at an
// area, drawn in the toolkit's dark style. It is made modal through the popup host, closes on
// Escape, on a mouse release outside it or when it stops showing, and tells its owner once.
// It does not own its content: deleting the box takes the content out without deleting it.
//
// Use: construct it with the popup parent and the target's bounds in that parent's coordinates,
// set ownerCallback (and passDocumentClicks where needed), then the host's showModalPopup (box).
class SxCallOutBox : public SxComponent, public SxControlChangedCallback
{
public:
    // Adds the content, adds itself to the parent (null: a window of its own on the desktop),
    // places itself next to areaToPointTo (in the parent's coordinates) and becomes visible.
    // verticalOnly: only below or above the target.
    SxCallOutBox (juce::Component* content, const juce::Rectangle<int>& areaToPointTo, juce::Component* parent,
                  bool verticalOnly);
    ~SxCallOutBox() override;

    void controlChanged (juce::Component*) override {}

    // Marks the box dismissed; unless the application is closing, ends its modal state, hides it
    // and tells the owner (at most once over the box's life). The owner deletes the box.
    void dismiss() override;

    bool keyPressed (const juce::KeyPress& key) override;
    // A press outside neither closes the box nor reaches anything; its release dismisses it.
    void inputAttemptWhenModal() override;
    // With passDocumentClicks, the frame's image view still gets mouse events.
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component*) override;
    bool hitTest (int x, int y) override;

    // Places the box again for the stored target and available areas.
    virtual void refreshPosition();
    // Picks the side: below, right, left or above the target (only below and above when
    // verticalOnly), the candidate whose constrained centre lies nearest to the target winning.
    virtual void updatePosition (const juce::Rectangle<int>& areaToPointTo, const juce::Rectangle<int>& areaToFitIn);

    // Where the arrow points, in the parent's coordinates.
    juce::Point<float> getArrowTarget() const noexcept { return targetPoint; }
    juce::Component* getContent() const noexcept { return content.getComponent(); }
    const juce::Path& getOutline() const noexcept { return outline; }

    SxControlChangedCallback* ownerCallback = nullptr;
    float fillOpacity = 1.0f;
    bool dismissed = false;
    bool passDocumentClicks = false;

    static constexpr int borderSpace = 20;
    static constexpr float arrowSize = 16.0f;
    static constexpr float cornerSize = 9.0f;

    // The sides a box can open on, as candidates of placeOnSides.
    enum Side
    {
        below = 0,
        right = 1,
        left = 2,
        above = 3
    };

protected:
    // The one nearest-side search of every call-out: stores both areas, tries the given sides in
    // order (each a line on which the box centre may lie, constrained into the available area;
    // the side whose constrained centre lies nearest its arrow tip wins, with 1000 added when the
    // unconstrained line misses the area) and places the box there.
    void placeOnSides (const juce::Rectangle<int>& areaToPointTo, const juce::Rectangle<int>& areaToFitIn,
                       std::initializer_list<Side> sides);

    // Sets the bounds for a placement whose arrow points at target.
    void placeAt (juce::Rectangle<int> bounds, juce::Point<float> target);

    juce::Component::SafePointer<juce::Component> content;
    juce::Rectangle<int> targetArea, availableArea;
    juce::Point<float> targetPoint;
    juce::Path outline;
    bool verticalOnly = false;

private:
    void refreshPath();

    class ShowingWatcher;
    std::unique_ptr<ShowingWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE (SxCallOutBox)
};

// A call-out that only opens to the right or the left of its target (the right on a tie).
class SxHorizontalCallOutBox : public SxCallOutBox
{
public:
    SxHorizontalCallOutBox (juce::Component* content, const juce::Rectangle<int>& areaToPointTo,
                            juce::Component* parent, bool verticalOnly);

    void updatePosition (const juce::Rectangle<int>& areaToPointTo, const juce::Rectangle<int>& areaToFitIn) override;
};
