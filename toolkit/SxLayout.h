#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <map>
#include <memory>
#include <vector>

class SxScroller;

// A wanted visibility of one stacked child, waiting for the next animated relayout.
struct SxLayoutVisibilityChange
{
    juce::Component* component = nullptr;
    bool visible = true;

    // A child counts as shown when it is visible and not fully transparent.
    static bool isShown (const juce::Component* c) { return c != nullptr && c->isVisible() && c->getAlpha() > 0.0f; }
    bool needsVisibilityChange() const { return isShown (component) != visible; }
};

// The row that holds two or three stacked controls side by side.
class SxLayoutControllerCombinedComponent : public SxComponent
{
public:
    SxLayoutControllerCombinedComponent()
        : SxComponent (juce::String())
    {
    }

    bool hasShownChild() const;
    bool containsAnyOf (std::vector<juce::Component*> components) const;
};

// Stacks controls from top to bottom inside a layout container: each gets the full width (or
// keeps its own horizontal placement), a top margin and a gap separate them, extra space can be
// set above and below any one, two or three can share a row, and children can be shown and hidden
// with an animated relayout. The add and insert operations only record the order and the marks;
// layoutChildren (or an animated relayout) places them.
class SxLayoutController : public juce::Component, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        unusedTimer = 100,
        placeBeforeFadeInTimer = 105,
        fadeInTimer = 106,
        placeTimer = 110,
        finishTimer = 120
    };

    explicit SxLayoutController (int gap);
    // Ends every animation at its destination, deletes the child components (and the listed
    // controls never laid out, which nothing else owns) and frees the pending changes.
    ~SxLayoutController() override;

    virtual void addComponent (juce::Component* c);
    virtual void addComponentMarked (juce::Component* c, bool keepOwn);
    // Removes every occurrence; the component stays a child until the next layoutChildren.
    virtual void removeComponent (juce::Component* c);
    virtual void addComponentFullWidth (juce::Component* c, bool keepOwn);
    virtual void addComponentPair (juce::Component* left, juce::Component* right, bool keepOwn);
    virtual void addComponentTriple (juce::Component* a, juce::Component* b, juce::Component* c, bool keepOwn);
    virtual void insertComponentAfter (juce::Component* c, juce::Component* anchor, bool keepOwn);
    // Note: with the anchor at index k >= 1 the new child lands at k - 1, before the anchor's
    // predecessor; with the anchor first, at 0.
    virtual void insertComponentBefore (juce::Component* c, juce::Component* anchor, bool keepOwn);
    virtual void insertComponentFirst (juce::Component* c, bool keepOwn);
    // Forgets the order and the extra spaces; the keep-own-bounds marks stay.
    virtual void clear();
    virtual void setSpaceBefore (juce::Component* c, int pixels);
    virtual void setSpaceAfter (juce::Component* c, int pixels);
    // The first stacked slider row whose name contains text (an empty text matches any).
    virtual juce::Component* findComponentNamed (const juce::String& text);
    virtual juce::Component* findChildNamed (const juce::String& text);
    virtual void layoutChildren();
    // Recomputes contentHeight; with skipPendingHidden the children queued to hide count nothing.
    virtual void updateContentHeight (bool skipPendingHidden);

    void queueVisibilityChange (juce::Component* c, bool visible);
    void animateRelayout (int ms, bool force);

    void paint (juce::Graphics&) override {}
    void timerCallback (int timerID) override;

    int spaceBeforeOf (const juce::Component* c) const { return valueOf (spaceBefore, c); }
    int spaceAfterOf (const juce::Component* c) const { return valueOf (spaceAfter, c); }
    bool keepsOwnBounds (const juce::Component* c) const { return valueOf (keepOwnBounds, c) != 0; }

    // The duration an animated relayout waits between its steps for a given length.
    static int stepDelay (int ms) { return ms < 300 ? ms : ms - 250; }

    juce::int32 topMargin = 0;
    juce::int32 gap;
    juce::int32 contentHeight = 0;
    juce::Array<juce::Component*> children; // the stacking order; not owned through the array
    // Per-child entries; never removed when a child leaves (clear empties the two spaces only).
    std::map<const juce::Component*, int> spaceBefore, spaceAfter, keepOwnBounds;
    EaseComponentAnimator animator;
    std::vector<std::unique_ptr<SxLayoutVisibilityChange>> pendingChanges;
    juce::int32 animationMs = 300;
    std::vector<juce::Component*> fadeInList, fadeOutList, pendingHidden;

private:
    std::vector<juce::Component*> notYetPlaced; // handed over since the last layoutChildren
    static int valueOf (const std::map<const juce::Component*, int>& map, const juce::Component* c);
    void noteAdded (juce::Component* c);
    void fadeOutPending (int ms);
    void fadeInPending (int ms);
    void placeChildrenAnimated (int ms, int easingCurve);
    void finishVisibilityChanges();

    JUCE_DECLARE_NON_COPYABLE (SxLayoutController)
};

// The toolkit's scrolling stack: a scroller filling this component, an inner content component
// and a layout controller on it that stacks the added controls. Children that can re-read the
// model (SxUpdateComponent) are registered as they are added, and updateFromModel refreshes them
// in order of registration.
class SxLayoutComponent : public SxComponent
{
public:
    SxLayoutComponent (int fullWidth, int scrollBarsShown);
    ~SxLayoutComponent() override;

    // Sizes the content and the controller to the controller's content height.
    virtual void updateContentSize();
    // Relayout after queued visibility changes: a growing page grows at once, a shrinking one
    // follows over durationMs + 400 ms.
    virtual void animateLayout (int durationMs, bool force);
    // (Re)builds scroller, content and controller; everything added before is deleted.
    virtual void createLayout (int gap, int topMargin);
    virtual void relayoutFromController();
    virtual void refreshLayout();
    virtual void addComponent (juce::Component* c, bool keepOwnBounds);
    virtual void removeComponent (juce::Component* c);
    virtual void addComponentFullWidth (SxComponent* c, bool keepOwnBounds);
    virtual void addComponentPair (juce::Component* left, juce::Component* right, bool keepOwnBounds);
    virtual void insertComponentAfter (juce::Component* c, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertComponentBefore (juce::Component* c, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertComponentFirst (juce::Component* c, bool keepOwnBounds);
    virtual void clearComponents();
    virtual void setSpaceBefore (juce::Component* c, int pixels);
    virtual void setSpaceAfter (juce::Component* c, int pixels);

    void updateFromModel() override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

    bool fullWidth;
    EaseComponentAnimator animator;
    std::vector<SxUpdateComponent*> registeredChildren; // not owned; may hold an entry twice
    SxLayoutController* layoutController = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* contentComponent = nullptr; // owned by the scroller
    bool scrollBarsShown;

protected:
    // Appends c to the registrations when it can re-read the model.
    void registerChild (juce::Component* c);
    // Children added directly (addAndMakeVisible, addChildComponent) are registered too.
    void childrenChanged() override;

private:
    std::vector<juce::Component*> knownChildren;

    JUCE_DECLARE_NON_COPYABLE (SxLayoutComponent)
};
