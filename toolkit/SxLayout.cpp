/*
 * Stacks controls vertically on a scrolling page and animates the stack when some of them are
 * shown or hidden. SxLayoutComponent passes added controls to its SxLayoutController, whose
 * children list sets the order. Adding records a control without placing it, so
 * relayoutFromController or animateLayout has to follow. For an animated change,
 * queueVisibilityChange comes first; animateRelayout then sorts the queued changes and timers run
 * the remaining steps: move, fade in, clear the queue. contentHeight carries the resulting height
 * back to the page.
 */
#include "toolkit/SxLayout.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSlider.h"
#include <algorithm>
#include <set>

namespace
{
bool listHas (const std::vector<juce::Component*>& list, const juce::Component* c)
{
    return std::find (list.begin(), list.end(), c) != list.end();
}

bool isSliderRow (juce::Component* c)
{
    return dynamic_cast<SxSlider*> (c) != nullptr;
}

constexpr int defaultRowHeight = 45;
} // namespace

//==============================================================================
bool SxLayoutControllerCombinedComponent::hasShownChild() const
{
    for (auto* child : getChildren())
        if (SxLayoutVisibilityChange::isShown (child))
            return true;
    return false;
}

bool SxLayoutControllerCombinedComponent::containsAnyOf (std::vector<juce::Component*> components) const
{
    for (auto* child : getChildren())
        if (listHas (components, child))
            return true;
    return false;
}

//==============================================================================
SxLayoutController::SxLayoutController (int gapToUse)
    : gap (gapToUse)
{
}

SxLayoutController::~SxLayoutController()
{
    // Timers stop first so that no step of a relayout starts during teardown, and animations end
    // while the controls they move still exist.
    for (int id : { unusedTimer, placeBeforeFadeInTimer, fadeInTimer, placeTimer, finishTimer })
        stopTimer (id);
    animator.cancelAllAnimations (true);

    // Controls handed over since the last layout pass have no parent yet and nobody else to
    // delete them. Only those are looked at: a control laid out earlier is a child (deleted below)
    // or was taken out, and may no longer exist.
    std::set<juce::Component*> orphans;
    // The membership test comes before the dereference because clear leaves its controls in
    // notYetPlaced and they may be gone by now. The set keeps a control added twice from being
    // deleted twice.
    for (auto* c : notYetPlaced)
        if (children.contains (c) && c->getParentComponent() == nullptr)
            orphans.insert (c);
    for (auto* c : orphans)
        delete c;

    deleteAllChildren();
}

int SxLayoutController::valueOf (const std::map<const juce::Component*, int>& map, const juce::Component* c)
{
    auto it = map.find (c);
    return it != map.end() ? it->second : 0;
}

void SxLayoutController::noteAdded (juce::Component* c)
{
    if (c != nullptr)
        notYetPlaced.push_back (c);
}

void SxLayoutController::addComponent (juce::Component* c)
{
    children.add (c);
    noteAdded (c);
}

void SxLayoutController::addComponentMarked (juce::Component* c, bool keepOwn)
{
    children.add (c);
    noteAdded (c);
    // Passing false does not withdraw a mark set earlier for the same control.
    if (keepOwn)
        keepOwnBounds[c] = 1;
}

void SxLayoutController::removeComponent (juce::Component* c)
{
    // Nothing is deleted: a control not yet laid out goes back to the caller, while one already
    // placed is still a child and dies with the controller unless layoutChildren runs first.
    children.removeAllInstancesOf (c);
    notYetPlaced.erase (std::remove (notYetPlaced.begin(), notYetPlaced.end(), c), notYetPlaced.end());
}

void SxLayoutController::addComponentFullWidth (juce::Component* c, bool keepOwn)
{
    if (c == nullptr)
        return;
    c->setPositioner (nullptr);
    if (c->getHeight() == 0)
        c->setSize (getWidth(), defaultRowHeight);
    c->setSize (getWidth(), c->getHeight());
    children.add (c);
    noteAdded (c);
    if (keepOwn)
        keepOwnBounds[c] = 1;
}

void SxLayoutController::addComponentPair (juce::Component* left, juce::Component* right, bool keepOwn)
{
    // With heights 30 and 40 the row is 40 high and each control keeps its own height. In a row
    // 300 wide the left one spans 0 to 145 and the right one 155 to 300.
    const int hl = left->getHeight();
    const int hr = right->getHeight();
    auto* row = new SxLayoutControllerCombinedComponent();
    row->setSize (253, juce::jmax (hl, hr));
    row->addAndMakeVisible (left);
    sxSetBoundsExpression (*left, juce::String::formatted ("0, 0, left + (parent.width/2) - 5, top + %d", hl));
    row->addAndMakeVisible (right);
    sxSetBoundsExpression (
        *right, juce::String::formatted ("(parent.width/2) + 5, 0, left + parent.width - left, top + %d", hr));
    // The list holds the row, not its two controls, so removal, extra space and use as an anchor
    // need the row's pointer.
    addComponentMarked (row, keepOwn);
}

void SxLayoutController::addComponentTriple (juce::Component* a, juce::Component* b, juce::Component* c, bool keepOwn)
{
    auto* row = new SxLayoutControllerCombinedComponent();
    // The heights are read before the expressions below make each control 34 high. At width 300
    // the three span 0 to 105, 105 to 200 and 200 to 300, each starting 10 pixels down.
    row->setSize (253, juce::jmax (a->getHeight(), b->getHeight(), c->getHeight()));
    row->addAndMakeVisible (a);
    sxSetBoundsExpression (*a, "0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34");
    row->addAndMakeVisible (b);
    // The middle term keeps its tab character; the expression reader treats it as a blank.
    sxSetBoundsExpression (*b,
                           "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    row->addAndMakeVisible (c);
    sxSetBoundsExpression (*c, "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    addComponentMarked (row, keepOwn);
}

void SxLayoutController::insertComponentAfter (juce::Component* c, juce::Component* anchor, bool keepOwn)
{
    if (keepOwn)
        keepOwnBounds[c] = 1;
    // An anchor at index 2 puts the new control at 3; an anchor not in the list, such as a control
    // inside a shared row, puts it at the end.
    const int k = children.indexOf (anchor);
    if (k >= 0)
        children.insert (k + 1, c);
    else
        children.add (c);
    noteAdded (c);
}

void SxLayoutController::insertComponentBefore (juce::Component* c, juce::Component* anchor, bool keepOwn)
{
    if (keepOwn)
        keepOwnBounds[c] = 1;
    const int k = children.indexOf (anchor);
    if (k >= 0)
        children.insert (k == 0 ? 0 : k - 1, c);
    else
        children.add (c);
    noteAdded (c);
}

void SxLayoutController::insertComponentFirst (juce::Component* c, bool keepOwn)
{
    if (keepOwn)
        keepOwnBounds[c] = 1;
    children.insert (0, c);
    noteAdded (c);
}

void SxLayoutController::clear()
{
    // Controls already placed stay children until the next layoutChildren, which detaches them
    // without deleting them; after that the controller no longer deletes them.
    children.clearQuick();
    children.minimiseStorageOverheads();
    spaceBefore.clear();
    spaceAfter.clear();
}

void SxLayoutController::setSpaceBefore (juce::Component* c, int pixels)
{
    spaceBefore[c] = pixels;
}

void SxLayoutController::setSpaceAfter (juce::Component* c, int pixels)
{
    spaceAfter[c] = pixels;
}

juce::Component* SxLayoutController::findComponentNamed (const juce::String& text)
{
    for (auto* c : children)
        if (c != nullptr && c->getName().contains (text) && isSliderRow (c))
            return c;
    return nullptr;
}

juce::Component* SxLayoutController::findChildNamed (const juce::String& text)
{
    for (auto* c : children)
        if (c != nullptr && c->getName().contains (text))
            return c;
    return nullptr;
}

// Adds up the heights without moving this stack's children. With top margin 10, gap 10 and
// children of 30 and 40 the result is 10 + 30 + 10 + 40 = 90; the last child's gap and space after
// are left out.
void SxLayoutController::updateContentHeight (bool skipPendingHidden)
{
    int h = topMargin;
    contentHeight = 0;
    const int n = children.size();
    if (n == 0)
        return; // an empty stack has no height, margin or not

    for (int i = 0; i < n; ++i)
    {
        auto* child = children.getUnchecked (i);
        if (skipPendingHidden && listHas (pendingHidden, child))
            continue;

        h += spaceBeforeOf (child);

        if (auto* nested = dynamic_cast<SxLayoutComponent*> (child))
        {
            if (nested->layoutController != nullptr && ! nested->layoutController->children.isEmpty())
            {
                // A nested stack counts with the height of its content rather than of its frame,
                // so it has to be brought up to date before contentHeight is read.
                nested->refreshLayout();
                h += nested->layoutController->contentHeight;
            }
            else
            {
                h += child->getHeight();
            }
        }
        else if (auto* controller = dynamic_cast<SxLayoutController*> (child))
        {
            controller->updateContentHeight (true);
            h += controller->contentHeight;
        }
        else
        {
            h += child->getHeight();
        }

        if (i < n - 1)
            h += spaceAfterOf (child) + gap;
    }

    contentHeight = h;
}

void SxLayoutController::layoutChildren()
{
    notYetPlaced.clear(); // every listed control becomes a child below
    // Detaches without deleting. Removed controls leave the page here, and adding the rest again
    // makes the drawing order follow the list.
    removeAllChildren();
    contentHeight = 0;
    // The total is replaced at the end of this method, but the call also refreshes the nested
    // stacks.
    updateContentHeight (true);

    int y = topMargin;
    const int n = children.size();

    for (int i = 0; i < n; ++i)
    {
        auto* child = children.getUnchecked (i);
        const int y0 = y;

        addAndMakeVisible (child);
        y += spaceBeforeOf (child);
        child->setTopLeftPosition (0, y);

        const auto kept = sxGetBoundsExpression (*child);
        if (! keepsOwnBounds (child) || kept.isEmpty())
        {
            child->setPositioner (nullptr);
            if (child->getHeight() == 0)
                child->setSize (child->getWidth(), defaultRowHeight);
            // The top is a fixed number until the next pass, while the width follows the
            // controller: a control 40 high at y 50 gets "0, 50, left + parent.width, top + 40".
            sxSetBoundsExpression (
                *child, juce::String::formatted ("0, %d, left + parent.width, top + %d", y, child->getHeight()));
        }
        else
        {
            // Only the top term is the stack's; the others stay exactly as written, blanks included.
            juce::StringArray terms;
            terms.addTokens (kept, ",", juce::StringRef());
            // At y 50 a kept "5, 0, left + 100, top + 20" has its second term replaced by 50. Its
            // last term must be relative to top, or the height would change with the position. An
            // expression that does not split into four terms stays as it is.
            if (terms.size() == 4)
                sxSetBoundsExpression (*child, terms[0] + ", " + juce::String (y) + ", " + terms[2] + ", " + terms[3]);
        }

        y += child->getHeight();
        if (i < n - 1)
            y += gap + spaceAfterOf (child);

        // Visibility cannot be tested here, because addAndMakeVisible has just switched it on; a
        // faded-out child is known by its alpha. Going back to y0 also takes back its gap and
        // extra space.
        if (child->getAlpha() == 0.0f)
            y = y0; // an invisible child takes no room
    }

    contentHeight = y;
}

void SxLayoutController::queueVisibilityChange (juce::Component* c, bool visible)
{
    // Recorded even when the control is hidden already, since updateContentHeight can leave out
    // whatever is in this list.
    if (! visible)
        pendingHidden.push_back (c);
    auto change = std::make_unique<SxLayoutVisibilityChange>();
    change->component = c;
    change->visible = visible;
    if (change->needsVisibilityChange())
        pendingChanges.push_back (std::move (change));
}

void SxLayoutController::animateRelayout (int ms, bool force)
{
    // A new call replaces a run still waiting on its timers. Changes that run had not cleared stay
    // queued and are handled again with the new ones.
    for (int id : { unusedTimer, placeBeforeFadeInTimer, fadeInTimer, placeTimer, finishTimer })
        stopTimer (id);
    animationMs = ms;
    // 300 ms gives a step of 50, 500 gives 250, and anything below 300 is used whole.
    const int t = stepDelay (ms);

    if (pendingChanges.empty())
    {
        if (force)
            startTimer (placeTimer, t);
        return;
    }

    fadeInList.clear();
    fadeOutList.clear();
    for (auto& change : pendingChanges)
    {
        auto* c = change->component;
        const bool shown = SxLayoutVisibilityChange::isShown (c);
        if (change->visible && ! shown)
        {
            fadeInList.push_back (c);
            c->setAlpha (0.0f);
        }
        else if (! change->visible && shown)
        {
            fadeOutList.push_back (c);
        }
    }

    if (ms <= 5)
    {
        for (auto& change : pendingChanges)
        {
            change->component->setAlpha (change->visible ? 1.0f : 0.0f);
            // A child hidden earlier by a fade-out is invisible as well as transparent; shown at
            // once it must come back, or it would take room and stay blank.
            if (change->visible)
                change->component->setVisible (true);
        }
        placeChildrenAnimated (0, backIn);
        return;
    }

    if (! fadeOutList.empty())
        fadeOutPending (ms);

    // With both kinds of change, moving waits until the fade-out is nearly over: for 300 ms the
    // fade-out starts at 0, the move at 250, the fade-in at 300, and the queue is cleared at 350.
    // Without fade-ins the move starts after 55 ms, during the fade-out.
    if (! fadeInList.empty())
        startTimer (placeBeforeFadeInTimer, fadeOutList.empty() ? 1 : ms - 50);
    else
        startTimer (placeTimer, t + 5);
}

void SxLayoutController::timerCallback (int timerID)
{
    // JUCE timers repeat, so each one is stopped to make its step run once.
    stopTimer (timerID);
    const int t = stepDelay (animationMs);

    switch (timerID)
    {
    case placeBeforeFadeInTimer:
        placeChildrenAnimated (animationMs, backOut);
        startTimer (fadeInTimer, t);
        break;
    case fadeInTimer:
        fadeInPending (animationMs);
        startTimer (finishTimer, t);
        break;
    case placeTimer:
        placeChildrenAnimated (animationMs, backIn);
        startTimer (finishTimer, t);
        break;
    case finishTimer:
        finishVisibilityChanges();
        break;
    default:
        break;
    }
}

void SxLayoutController::fadeOutPending (int ms)
{
    for (auto& change : pendingChanges)
        if (! change->visible)
            animator.fadeOut (change->component, ms);
}

void SxLayoutController::fadeInPending (int ms)
{
    for (auto& change : pendingChanges)
    {
        if (! change->visible)
            continue;
        if (ms <= 0)
            change->component->setAlpha (1.0f);
        else
            animator.fadeIn (change->component, ms);
    }
}

void SxLayoutController::placeChildrenAnimated (int ms, int easingCurve)
{
    contentHeight = 0;
    updateContentHeight (true);
    int y = topMargin;

    for (auto* child : children)
    {
        // A shared row takes part when one of its controls is fading in, or when one is shown and
        // none is fading out. One control fading out therefore leaves the whole row out of the
        // placing, unless another is fading in.
        if (auto* row = dynamic_cast<SxLayoutControllerCombinedComponent*> (child))
            if (! ((row->hasShownChild() && ! row->containsAnyOf (fadeOutList)) || row->containsAnyOf (fadeInList)))
                continue;

        // A control about to fade in has alpha 0 and does not count as shown, so the list is what
        // gives it its place.
        if (! ((SxLayoutVisibilityChange::isShown (child) && ! listHas (fadeOutList, child)) ||
               listHas (fadeInList, child)))
            continue;

        y += spaceBeforeOf (child);

        juce::Rectangle<int> target;
        if (keepsOwnBounds (child) && sxGetBoundsExpression (*child).isNotEmpty())
        {
            target = { child->getX(), y, child->getWidth(), child->getHeight() };
        }
        else
        {
            // The expression from layoutChildren would bring back the old top when the parent is
            // resized. Until layoutChildren runs again the width no longer follows the parent.
            child->setPositioner (nullptr);
            if (child->getHeight() == 0)
                child->setSize (child->getWidth(), defaultRowHeight);
            target = { 0, y, getWidth(), child->getHeight() };
        }

        // The child's present alpha is passed as the target, so a control waiting to fade in stays
        // transparent while it moves.
        if (ms <= 5)
            child->setBounds (target);
        else
            animator.animateComponent (child, target, child->getAlpha(), ms, false, 0.5, 0.5, easingCurve);

        y += child->getHeight() + spaceAfterOf (child) + gap;
    }

    contentHeight = y;
}

void SxLayoutController::finishVisibilityChanges()
{
    pendingChanges.clear();
    pendingHidden.clear();
}

//==============================================================================
SxLayoutComponent::SxLayoutComponent (int fullWidthToUse, int scrollBarsShownToUse)
    : SxComponent (juce::String())
    , fullWidth (fullWidthToUse != 0)
    , scrollBarsShown (scrollBarsShownToUse != 0)
{
    // Runs this class's version even in a subclass, as virtual calls in a constructor do. Calling
    // createLayout again later for other margins deletes the controls placed so far.
    createLayout (10, 10);
}

SxLayoutComponent::~SxLayoutComponent()
{
    animator.cancelAllAnimations (false);
}

void SxLayoutComponent::registerChild (juce::Component* c)
{
    if (auto* updatable = dynamic_cast<SxUpdateComponent*> (c))
        registeredChildren.push_back (updatable);
}

void SxLayoutComponent::childrenChanged()
{
    std::vector<juce::Component*> now (getChildren().begin(), getChildren().end());
    // Controls in the stack are the controller's children and do not arrive here; the add methods
    // register those.
    for (auto* child : now)
        if (! listHas (knownChildren, child))
            registerChild (child);
    knownChildren = std::move (now);
}

void SxLayoutComponent::createLayout (int gap, int topMargin)
{
    if (layoutController != nullptr)
    {
        // The controller goes before the scroller, so it is detached from a content component that
        // still exists.
        delete layoutController;
        layoutController = nullptr;
    }
    if (scroller != nullptr)
    {
        delete scroller; // deletes the content component with it
        scroller = nullptr;
        contentComponent = nullptr;
    }

    registeredChildren.clear();

    scroller = new SxScroller ("SxLayoutComponentScroller");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    sxSetBoundsExpression (*scroller, "0, 0, left + parent.width, top +parent.height");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontalDrag = false;

    if (! scrollBarsShown)
    {
        scroller->setScrollBarsShown (false, false);
        scroller->horizontalDrag = false;
        scroller->dragEnabled = false;
    }

    contentComponent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
    scroller->setViewedComponent (contentComponent, true);
    // Lets a drag that starts on any control scroll the page.
    contentComponent->addMouseListener (scroller, true);

    layoutController = new SxLayoutController (gap);
    layoutController->topMargin = topMargin;
    contentComponent->addAndMakeVisible (layoutController);

    refreshLayout();
}

void SxLayoutComponent::relayoutFromController()
{
    layoutController->layoutChildren();
    refreshLayout();
}

void SxLayoutComponent::refreshLayout()
{
    layoutController->updateContentHeight (true);
    updateContentSize();
}

void SxLayoutComponent::updateContentSize()
{
    if (scroller == nullptr)
        return;

    contentComponent->setPositioner (nullptr);
    layoutController->setPositioner (nullptr);

    const int h = layoutController->contentHeight + 5;
    if (fullWidth)
    {
        contentComponent->setSize (scroller->getWidth(), h);
        layoutController->setBounds (0, 0, contentComponent->getWidth(), contentComponent->getHeight());
    }
    else
    {
        // With a scroller 400 wide the content is 392 wide and the controller runs from 5 to 384,
        // which leaves a strip free on the right.
        contentComponent->setSize (scroller->getWidth() - 8, h);
        layoutController->setBounds (5, 0, contentComponent->getWidth() - 13, contentComponent->getHeight());
    }
}

void SxLayoutComponent::animateLayout (int durationMs, bool force)
{
    animator.cancelAllAnimations (true);
    layoutController->animateRelayout (durationMs, force);

    if (scroller == nullptr)
        return;

    // The controller may not have moved anything yet, as its steps wait for timers. The height
    // worked out here already leaves out the controls queued to hide.
    layoutController->updateContentHeight (true);
    contentComponent->setPositioner (nullptr);
    layoutController->setPositioner (nullptr);

    const int needed = layoutController->contentHeight + 5;
    if (contentComponent->getHeight() < needed || durationMs == 0)
    {
        refreshLayout(); // a growing page grows at once
        return;
    }

    // The page shrinks more slowly than the stack closes up: for 300 ms with hides alone the moves
    // end at about 355 ms and the page at 700, so controls on their way up are not cut off.
    const int duration = durationMs + 400;
    const int contentHeightNow = contentComponent->getHeight();
    if (fullWidth)
    {
        contentComponent->setSize (scroller->getWidth(), contentHeightNow);
        layoutController->setBounds (0, 0, contentComponent->getWidth(), contentHeightNow);
    }
    else
    {
        contentComponent->setSize (scroller->getWidth() - 8, contentHeightNow);
        layoutController->setBounds (5, 0, contentComponent->getWidth() - 13, contentHeightNow);
    }

    for (auto* c : { (juce::Component*) contentComponent, (juce::Component*) layoutController })
    {
        const juce::Rectangle<int> target (c->getX(), c->getY(), c->getWidth(), needed);
        if (duration <= 5)
            c->setBounds (target);
        else
            animator.animateComponent (c, target, 1.0f, duration, false, 0.5, 0.5, backIn);
    }
}

void SxLayoutComponent::addComponent (juce::Component* c, bool keepOwnBounds)
{
    registerChild (c);
    layoutController->addComponentMarked (c, keepOwnBounds);
}

void SxLayoutComponent::removeComponent (juce::Component* c)
{
    // Erases every registration of the control, so a double one goes too. The cast reads the
    // object, so removal has to come before its deletion.
    registeredChildren.erase (
        std::remove (registeredChildren.begin(), registeredChildren.end(), dynamic_cast<SxUpdateComponent*> (c)),
        registeredChildren.end());
    layoutController->removeComponent (c);
}

void SxLayoutComponent::addComponentFullWidth (SxComponent* c, bool keepOwnBounds)
{
    if (c != nullptr)
        registerChild (c);
    layoutController->addComponentFullWidth (c, keepOwnBounds);
}

void SxLayoutComponent::addComponentPair (juce::Component* left, juce::Component* right, bool keepOwnBounds)
{
    // The row made for the pair is not registered, so each control must be for updateFromModel to
    // reach it.
    registerChild (left);
    registerChild (right);
    layoutController->addComponentPair (left, right, keepOwnBounds);
}

void SxLayoutComponent::insertComponentAfter (juce::Component* c, juce::Component* anchor, bool keepOwnBounds)
{
    registerChild (c);
    layoutController->insertComponentAfter (c, anchor, keepOwnBounds);
}

void SxLayoutComponent::insertComponentBefore (juce::Component* c, juce::Component* anchor, bool keepOwnBounds)
{
    registerChild (c);
    layoutController->insertComponentBefore (c, anchor, keepOwnBounds);
}

void SxLayoutComponent::insertComponentFirst (juce::Component* c, bool keepOwnBounds)
{
    registerChild (c);
    layoutController->insertComponentFirst (c, keepOwnBounds);
}

void SxLayoutComponent::clearComponents()
{
    layoutController->clear();
}

void SxLayoutComponent::setSpaceBefore (juce::Component* c, int pixels)
{
    layoutController->setSpaceBefore (c, pixels);
}

void SxLayoutComponent::setSpaceAfter (juce::Component* c, int pixels)
{
    layoutController->setSpaceAfter (c, pixels);
}

void SxLayoutComponent::updateFromModel()
{
    // A copy: a refresh may add or remove controls.
    const auto children = registeredChildren;
    for (auto* child : children)
        child->updateFromModel();
}
