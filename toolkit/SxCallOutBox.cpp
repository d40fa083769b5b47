/*
 * Places, draws and dismisses a speech-bubble pop-over. A placement runs from updatePosition
 * through placeOnSides to placeAt, which sets the bounds; resized and moved then rebuild the
 * outline that paint fills and hitTest tests. The target and available areas are stored, so a
 * change in the content's size can repeat the placement without the caller. Closing goes through
 * dismiss, which may end with the owner deleting the box, so code that calls it must not touch a
 * member afterwards.
 */
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"

// Tells the box when it stops showing, whether it was hidden itself or one of its parents was.
class SxCallOutBox::ShowingWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatcher (SxCallOutBox& b)
        : juce::ComponentMovementWatcher (&b)
        , box (b)
    {
    }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    // Called when the box starts showing as well as when it stops, hence the isShowing test. The
    // dismissed test keeps the setVisible (false) inside dismiss from dismissing again through
    // here.
    void componentVisibilityChanged() override
    {
        if (! box.isShowing() && ! box.dismissed)
            box.dismiss(); // may delete the box (and this watcher) through the owner: nothing after this
    }

    SxCallOutBox& box;
};

SxCallOutBox::SxCallOutBox (juce::Component* c, const juce::Rectangle<int>& areaToPointTo, juce::Component* parent,
                            bool onlyVertical)
    : SxComponent (juce::String())
    , content (c)
    , verticalOnly (onlyVertical)
{
    if (c != nullptr)
        addAndMakeVisible (c);

    if (parent != nullptr)
    {
        // Added hidden and shown only after placement, so the box does not appear at an unplaced
        // position first.
        parent->addChildComponent (this);
        updatePosition (areaToPointTo, parent->getLocalBounds());
        setVisible (true);
    }
    else
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (areaToPointTo);
        // With no display found, the target grown by 400 pixels on each side stands in as the
        // available area.
        updatePosition (areaToPointTo, display != nullptr ? display->userArea : areaToPointTo.expanded (400));
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
    }

    // Created last, so the visibility changes made above cannot dismiss the box.
    watcher = std::make_unique<ShowingWatcher> (*this);
}

SxCallOutBox::~SxCallOutBox()
{
    // The watcher goes first, so that the rest of the teardown cannot reach dismiss through it.
    // The content pointer read next is null if the content was deleted earlier, and the parent
    // test leaves alone content that has since moved elsewhere.
    watcher.reset();
    // The content belongs to whoever made it.
    if (auto* c = content.getComponent(); c != nullptr && c->getParentComponent() == this)
        removeChildComponent (c);
}

void SxCallOutBox::dismiss()
{
    // Set before anything hides the box, because the watcher reads it during that hide.
    dismissed = true;
    auto* host = SxServices::current().popups;
    if (host != nullptr && host->isClosing())
        return;
    if (host != nullptr)
        host->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
    setVisible (false);

    // Cleared before the call: a second dismiss then finds null, and nothing has to be written to
    // a box the owner may have deleted.
    auto* owner = ownerCallback;
    ownerCallback = nullptr;
    if (owner != nullptr)
        owner->controlChanged (this); // the owner may delete the box: nothing after this
}

bool SxCallOutBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }
    return false;
}

void SxCallOutBox::inputAttemptWhenModal()
{
    dismissAfterBlockedInput();
}

bool SxCallOutBox::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (! passDocumentClicks || target == nullptr)
        return false;
    auto* host = SxServices::current().popups;
    auto* view = host != nullptr ? host->getImageView() : nullptr;
    // Without a host or an image view the event stays blocked; isParentOf also admits deeper
    // descendants of the view.
    return view != nullptr && (target == view || view->isParentOf (target));
}

void SxCallOutBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (fillOpacity));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SxCallOutBox::resized()
{
    // Moving the content calls childBoundsChanged, which places the box again. placeAt then finds
    // the bounds unchanged and only refreshes the outline, which ends the recursion.
    if (auto* c = content.getComponent())
        c->setTopLeftPosition (borderSpace, borderSpace);
    refreshPath();
}

void SxCallOutBox::moved()
{
    // The outline is in the box's coordinates but the target is in the parent's, so a move alone
    // changes the arrow.
    refreshPath();
}

void SxCallOutBox::childBoundsChanged (juce::Component*)
{
    updatePosition (targetArea, availableArea);
}

bool SxCallOutBox::hitTest (int x, int y)
{
    return outline.contains ((float) x, (float) y);
}

void SxCallOutBox::refreshPosition()
{
    updatePosition (targetArea, availableArea);
}

void SxCallOutBox::placeAt (juce::Rectangle<int> bounds, juce::Point<float> target)
{
    // Stored before setBounds, because moved and resized run inside that call and build the arrow
    // from it.
    targetPoint = target;
    if (bounds == getBounds())
        refreshPath(); // the arrow may have moved although the box did not
    else
        setBounds (bounds);
}

void SxCallOutBox::updatePosition (const juce::Rectangle<int>& newAreaToPointTo,
                                   const juce::Rectangle<int>& newAreaToFitIn)
{
    if (verticalOnly)
        placeOnSides (newAreaToPointTo, newAreaToFitIn, { below, above });
    else
        placeOnSides (newAreaToPointTo, newAreaToFitIn, { below, right, left, above });
}

void SxCallOutBox::placeOnSides (const juce::Rectangle<int>& newAreaToPointTo,
                                 const juce::Rectangle<int>& newAreaToFitIn, std::initializer_list<Side> sides)
{
    // Stored before the box is moved, since setBounds can come back through childBoundsChanged,
    // which reuses both areas.
    targetArea = newAreaToPointTo;
    availableArea = newAreaToFitIn;

    auto* c = content.getComponent();
    auto newBounds = juce::Rectangle<int> ((c != nullptr ? c->getWidth() : 0) + borderSpace * 2,
                                           (c != nullptr ? c->getHeight() : 0) + borderSpace * 2);
    const int hw = newBounds.getWidth() / 2, hh = newBounds.getHeight() / 2;
    const auto hwReduced = (float) (hw - borderSpace * 2);
    const auto hhReduced = (float) (hh - borderSpace * 2);
    // The arrow tip lies 20 - 16 = 4 pixels inside the box's edge, so the box overlaps the target
    // by that much.
    const auto arrowIndent = (float) borderSpace - arrowSize;

    const juce::Point<float> targets[4] = { { (float) targetArea.getCentreX(), (float) targetArea.getBottom() },
                                            { (float) targetArea.getRight(), (float) targetArea.getCentreY() },
                                            { (float) targetArea.getX(), (float) targetArea.getCentreY() },
                                            { (float) targetArea.getCentreX(), (float) targetArea.getY() } };

    // Content of 200 by 100 makes a box of 240 by 140, so hw is 120 and hh 70. For a target whose
    // bottom is at y = 50, the line below lies at 50 + 70 - 4 = 116 and runs 80 pixels to either
    // side of the target's centre; the box's top is then at 46.
    const juce::Line<float> lines[4] = { { targets[0].translated (-hwReduced, (float) hh - arrowIndent),
                                           targets[0].translated (hwReduced, (float) hh - arrowIndent) },
                                         { targets[1].translated ((float) hw - arrowIndent, -hhReduced),
                                           targets[1].translated ((float) hw - arrowIndent, hhReduced) },
                                         { targets[2].translated (-((float) hw - arrowIndent), -hhReduced),
                                           targets[2].translated (-((float) hw - arrowIndent), hhReduced) },
                                         { targets[3].translated (-hwReduced, -((float) hh - arrowIndent)),
                                           targets[3].translated (hwReduced, -((float) hh - arrowIndent)) } };

    // Shrunk by half the box's size, this is where the centre may lie with the whole box inside
    // the available area.
    const auto centrePointArea = newAreaToFitIn.reduced (hw, hh).toFloat();
    const auto targetCentre = targetArea.getCentre().toFloat();

    // The first candidate keeps a tie: a later side wins only when strictly nearer.
    float nearest = 1.0e9f;
    juce::Point<float> chosenTarget = targets[sides.size() > 0 ? (int) *sides.begin() : 0];
    for (const auto side : sides)
    {
        const auto i = (size_t) side;
        const juce::Line<float> constrained (centrePointArea.getConstrainedPoint (lines[i].getStart()),
                                             centrePointArea.getConstrainedPoint (lines[i].getEnd()));
        const auto centre = constrained.findNearestPointTo (targetCentre);
        // With room all round, the 200 by 100 content scores 66 below and above and 116 right and
        // left, so below wins. If the line below misses the area, its score passes 1000 and above
        // is taken.
        auto distance = centre.getDistanceFrom (targets[i]);
        if (! centrePointArea.intersects (lines[i]))
            distance += 1000.0f;
        if (distance < nearest)
        {
            nearest = distance;
            chosenTarget = targets[i];
            newBounds.setPosition ((int) (centre.x - (float) hw), (int) (centre.y - (float) hh));
        }
    }
    placeAt (newBounds, chosenTarget);
}

void SxCallOutBox::refreshPath()
{
    repaint();
    outline.clear();
    auto* c = content.getComponent();
    // The outline stays empty without content, so nothing is drawn and no point hits the box.
    if (c == nullptr)
        return;
    // The body reaches 4.5 pixels beyond the content, which leaves 15.5 of the 20-pixel border for
    // the arrow.
    constexpr float gap = 4.5f;
    outline.addBubble (c->getBounds().toFloat().expanded (gap, gap), getLocalBounds().toFloat(),
                       targetPoint - getPosition().toFloat(), cornerSize, arrowSize * 0.7f);
}

//==============================================================================
SxHorizontalCallOutBox::SxHorizontalCallOutBox (juce::Component* c, const juce::Rectangle<int>& areaToPointTo,
                                                juce::Component* parent, bool onlyVertical)
    : SxCallOutBox (c, areaToPointTo, parent, onlyVertical)
{
    // The base placed the box before this class's placement existed; place it again, sideways.
    refreshPosition();
}

// refreshPosition and childBoundsChanged call this virtually, so content that changes size is
// placed sideways again too.
void SxHorizontalCallOutBox::updatePosition (const juce::Rectangle<int>& newAreaToPointTo,
                                             const juce::Rectangle<int>& newAreaToFitIn)
{
    placeOnSides (newAreaToPointTo, newAreaToFitIn, { right, left });
}
