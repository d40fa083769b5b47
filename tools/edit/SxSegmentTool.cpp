/*
 * Connects the shared segment editing to an owner, whose list is edited in place and who hears of
 * selections and changes through callback. segmentList returns null without an owner, which stops
 * the base gestures before they reach the append and erase hooks; those use callback unchecked.
 */
#include "tools/edit/SxSegmentTool.h"

SxSegmentTool::SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                              const juce::Image& down, SxSegmentToolCallback* owner)
    : SxSegmentHandleTool (name, normal, over, down)
    , callback (owner)
{
    style.cloneIcon = false;
    style.editIcon = false;
    style.closeAboveWithoutEdit = true;
    style.hideOverlayWhenHidden = false;
    style.paintWhileBusy = false;
}

std::vector<SxSegment>* SxSegmentTool::segmentList()
{
    return callback != nullptr ? &callback->getSegments() : nullptr;
}

void SxSegmentTool::setActive (bool on)
{
    SxTool::setActive (on);
    if (! on)
        return;
    if (auto* list = segmentList(); list != nullptr && ! hasSelection())
        selectedIndex = (int) list->size() - 1;
    hidden = false;
}

bool SxSegmentTool::toolKeyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        removeSelected();
    return false;
}

void SxSegmentTool::setSelectedIndex (int index)
{
    selectedIndex = index;
    if (callback != nullptr)
        callback->segmentSelected (index);
}

void SxSegmentTool::notifySegmentChanged()
{
    if (callback != nullptr)
        callback->segmentChanged (selectedIndex);
}

void SxSegmentTool::addSegment (const SxPoint& p1, const SxPoint& p2)
{
    if (callback == nullptr)
        return;
    auto& list = callback->getSegments();
    list.emplace_back (p1, p2);
    // Set before the report, because notifySegmentChanged sends selectedIndex to the owner.
    selectedIndex = (int) list.size() - 1;
    notifySegmentChanged();
    repaintDocument();
}

// Without a valid selection nothing is erased, yet the last segment is still selected and a change
// reported. Unlike removeSelected, this does not call segmentSelected.
void SxSegmentTool::deleteSelectedSegment()
{
    if (callback == nullptr)
        return;
    auto& list = callback->getSegments();
    if (! list.empty() && hasSelection())
        list.erase (list.begin() + selectedIndex);
    selectedIndex = (int) list.size() - 1;
    notifySegmentChanged();
    repaintDocument();
}

void SxSegmentTool::appendDrawnSegment (const SxSegment& segment)
{
    callback->getSegments().push_back (segment);
}

void SxSegmentTool::eraseSegmentAt (int index)
{
    auto& list = callback->getSegments();
    list.erase (list.begin() + index);
}
