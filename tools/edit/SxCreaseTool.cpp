/*
 * Edits creases that the owner holds as two parallel vectors, segments and creaseData, where one
 * index names a line and its record. Adding, drawing and cloning append to both, and removing
 * erases from both. A callout shows controls that are given the addresses of the fields in one
 * record, so each method that changes the vectors closes the callout first. Control changes arrive
 * in controlChanged and go on to the owner as the selected index.
 */
#include "tools/edit/SxCreaseTool.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxMultiSliderRows.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"

namespace
{
// Clones land this far right and down of their source, in image pixels.
constexpr float creaseCloneOffset = 50.0f;

// The row gets the address of the caller's int, which must outlive it. It has two segments, which
// is why clampCreaseForControls limits both choices to 0 and 1.
SxLabelSegmentController* makeCreaseChoice (const juce::String& name, const juce::String& label, int* value,
                                            bool beside, int width, int height, const juce::String& first,
                                            const juce::String& second, SxControlChangedCallback* receiver)
{
    auto* row = new SxLabelSegmentController (name, label, value, beside, false);
    row->setSize (width, height);
    row->addSegment (first, 1);
    row->addSegment (second, 1);
    row->buildSegments();
    row->controlChangedCallback = receiver;
    return row;
}

SxLabelSlider* makeCreaseSlider (const juce::String& name, const juce::String& label, float* value,
                                 const juce::String& tooltip, juce::Slider::Listener* listener)
{
    auto* row = new SxLabelSlider (name, nullptr, label, false);
    row->setValuePointer (value);
    row->slider->setTooltip (tooltip);
    row->addListener (listener);
    return row;
}
} // namespace

bool clampCreaseForControls (SxCreaseData& record) noexcept
{
    const SxCreaseData before = record;
    record.mCreaseType = juce::jlimit (0, 1, record.mCreaseType);
    record.mWayup = juce::jlimit (0, 1, record.mWayup);
    record.mDepth = juce::jlimit (0.0f, 1.0f, record.mDepth);
    record.mUneven = juce::jlimit (0.0f, 1.0f, record.mUneven);
    record.mWidth = juce::jlimit (0.0f, 1.0f, record.mWidth);
    return before.mCreaseType != record.mCreaseType || before.mWayup != record.mWayup ||
           before.mDepth != record.mDepth || before.mUneven != record.mUneven || before.mWidth != record.mWidth;
}

SxCreaseTool::SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                            const juce::Image& down, SxCreaseToolCallback* owner)
    : SxSegmentHandleTool (name, normal, over, down)
    , callback (owner)
{
    style.cloneIcon = true;
    style.editIcon = true;
    style.closeAboveWithoutEdit = false;
    style.hideOverlayWhenHidden = true;
    style.paintWhileBusy = true;
    hitPart = nothing;
    if (callback != nullptr)
    {
        // Both pointers are fetched here and kept, so the owner has to keep the same two vectors
        // alive while the tool uses them.
        segments = callback->getSegments();
        creaseData = callback->getCreaseData();
    }
    active = false;
}

SxCreaseTool::~SxCreaseTool()
{
    // The callout's controls and its box report to this tool, so they must go before it does.
    callout.free();
}

void SxCreaseTool::setActive (bool on)
{
    if (on)
        hidden = false;
    SxTool::setActive (on);
    if (on)
        selectSegment (segments != nullptr && ! segments->empty() ? 0 : -1);
}

void SxCreaseTool::selectSegment (int index)
{
    selectedIndex = index;
    if (callback != nullptr)
        callback->segmentSelected (index);
}

void SxCreaseTool::notifyCreaseChanged()
{
    // The index sent is the selected one, not the one the callout was opened for, so a caller of
    // showSegmentCallout needs to have that segment selected.
    if (callback != nullptr)
        callback->creaseChanged (selectedIndex);
}

void SxCreaseTool::addSegment (const SxPoint& p1, const SxPoint& p2)
{
    if (callback == nullptr || segments == nullptr || creaseData == nullptr)
        return;
    // The push_back below may move the records in memory, which would leave the controls of an
    // open callout pointing at freed storage.
    closeCallout();
    segments->emplace_back (p1, p2);
    creaseData->push_back (callback->createCreaseData());
    selectSegment ((int) segments->size() - 1);
}

void SxCreaseTool::removeSegment (int index)
{
    if (segments == nullptr || creaseData == nullptr || index < 0 || index >= (int) segments->size())
        return;
    closeCallout();
    segments->erase (segments->begin() + index);
    // The record list may be the shorter one: with three lines and two records, removing index 2
    // erases only the line.
    if (index < (int) creaseData->size())
        creaseData->erase (creaseData->begin() + index);
    repaintDocument();
}

// Unlike addSegment it makes no null checks and selects nothing: callback and both vectors must be
// set.
void SxCreaseTool::appendDrawnSegment (const SxSegment& segment)
{
    closeCallout();
    segments->push_back (segment);
    creaseData->push_back (callback->createCreaseData());
}

void SxCreaseTool::eraseSegmentAt (int index)
{
    removeSegment (index);
}

void SxCreaseTool::cloneSegmentAt (int index)
{
    closeCallout();
    // Copied first: the pushes below may move the storage the source lives in.
    SxSegment copy = (*segments)[(size_t) index];
    // Both ends move alike, so length and angle are kept: (100, 100) to (200, 100) becomes (150,
    // 150) to (250, 150).
    copy.mPt1.x += creaseCloneOffset;
    copy.mPt1.y += creaseCloneOffset;
    copy.mPt2.x += creaseCloneOffset;
    copy.mPt2.y += creaseCloneOffset;
    // Taken by value for the same reason as the line; a source without a record gets a fresh one
    // from the owner.
    const SxCreaseData record =
        index < (int) creaseData->size() ? (*creaseData)[(size_t) index] : callback->createCreaseData();
    segments->push_back (copy);
    creaseData->push_back (record);
}

//==============================================================================
void SxCreaseTool::showSegmentCallout (int index)
{
    if (segments == nullptr || index < 0 || index >= (int) segments->size())
        return;
    closeCallout();

    auto* host = SxServices::current().popups;
    juce::Component* parent = host != nullptr ? host->getPopupParent() : nullptr;
    auto* view = getHandleView();
    const auto& s = (*segments)[(size_t) index];
    SxPoint m = midPoint (s.mPt1, s.mPt2);
    if (view != nullptr)
        m = view->imagePointToView (m);
    const auto at = SxHandleCallout::pointInParent (view, parent, { (int) m.x, (int) m.y });

    auto& content = callout.makeContent();
    content.createLayout (-5, -10);
    // The height must be set before buildCalloutControls runs, because that picks its layout from
    // it.
    content.setBounds (0, 0, calloutWidth, calloutHeight);
    buildCalloutControls (index);

    // The anchor sits 20 below the midpoint, or 20 above it when the content would reach the
    // parent's bottom edge: at 500, with content 160 high and a parent of 650, 520 + 160 = 680, so
    // y becomes 480.
    int y = at.y + 20;
    if (parent != nullptr && y + content.getHeight() >= parent->getHeight())
        y = at.y - 20;
    callout.open (juce::Rectangle<int> (at.x - 1, y, 5, 5), parent, host, calloutName, this);
}

void SxCreaseTool::buildCalloutControls (int index)
{
    if (callout.getContent() == nullptr)
        return;
    calloutControls.clear();
    if (creaseData == nullptr || index < 0 || index >= (int) creaseData->size())
        return;

    // A reference, not a copy: the controls below get the addresses of its fields and edit the
    // owner's data in place.
    auto& record = (*creaseData)[(size_t) index];
    // A record may hold a style or value these controls cannot show (another writer, an older
    // file): it is brought into their range first and the owner renders what the controls show.
    if (clampCreaseForControls (record))
        notifyCreaseChanged();

    auto& content = *callout.getContent();
    // The sliders' tooltips say what each slider changes (the texts they were first given spoke of
    // another effect's vignette).
    if (content.getHeight() >= 150)
    {
        content.createLayout (-5, 0);
        const int width = content.layoutController->getWidth() - 10;
        auto* styleRow = makeCreaseChoice ("bulbStyleSegment", "Crease Style", &record.mCreaseType, false, width, 50,
                                           "Crease", "Fold", this);
        auto* direction =
            makeCreaseChoice ("foldDirection", "Direction", &record.mWayup, false, width, 50, "Down", "Up", this);
        content.addComponent (styleRow, false);
        content.addComponent (direction, false);
        auto* depth =
            makeCreaseSlider ("depthSlider", "Depth", &record.mDepth, "Change the depth of the crease.", this);
        auto* crinkle =
            makeCreaseSlider ("crinkleSlider", "Crinkle", &record.mUneven, "Change how crinkled the crease is.", this);
        auto* width3 =
            makeCreaseSlider ("widthSlider", "Width", &record.mWidth, "Change the width of the crease.", this);
        content.addComponentFullWidth (depth, false);
        content.addComponentFullWidth (crinkle, false);
        content.addComponentFullWidth (width3, false);
        calloutControls = { styleRow, direction, depth, crinkle, width3 };
    }
    else
    {
        content.createLayout (0, 15);
        sxSetBoundsExpression (*content.layoutController, "10, 4, left + parent.width - 20, top + parent.height");
        // The two choices share one line and leave 10 pixels over: a layout 310 wide gives each of
        // them 150.
        const int half = (content.layoutController->getWidth() - 10) / 2;
        auto* styleRow =
            makeCreaseChoice ("bulbStyleSegment", {}, &record.mCreaseType, true, half, 33, "Crease", "Fold", this);
        auto* direction = makeCreaseChoice ("foldDirection", {}, &record.mWayup, true, half, 33, "Down", "Up", this);
        content.addComponentPair (styleRow, direction, false);
        auto* sliders =
            new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width");
        // The order of the three pointers must match the labels given above: Depth, Crinkle,
        // Width.
        sliders->setValuePointer (&record.mDepth);
        sliders->setSecondValuePointer (&record.mUneven);
        sliders->setThirdValuePointer (&record.mWidth);
        sliders->addLayerAsListener (this);
        content.addComponentFullWidth (sliders, false);
        calloutControls = { styleRow, direction, sliders };
    }
    content.relayoutFromController();
    refreshCalloutControls();
}

void SxCreaseTool::refreshCalloutControls()
{
    callout.refreshControls();
}

void SxCreaseTool::setCalloutContent (SxLayoutComponent* content)
{
    callout.useContent (content);
}

void SxCreaseTool::controlChanged (juce::Component* sender)
{
    // The callout box reports here as well as the controls, because open was given this tool. Its
    // message is not an edit of the crease, so it must not reach the owner.
    if (callout.isBox (sender))
    {
        callout.free();
        return;
    }
    notifyCreaseChanged();
}

void SxCreaseTool::closeCallout()
{
    callout.close();
}
