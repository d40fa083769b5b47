#pragma once
#include "tools/edit/SxSegmentHandleTool.h"

// The owner of the segments the segment tool edits.
class SxSegmentToolCallback
{
public:
    // The owner's list; the tool appends, erases and edits in place.
    virtual std::vector<SxSegment>& getSegments() = 0;
    // The segment at index was added, moved or removed (after a removal: the new last index).
    virtual void segmentChanged (int index) = 0;
    virtual void segmentSelected (int index) = 0;

protected:
    ~SxSegmentToolCallback() = default;
};

// Edits an owner's list of line segments on the image: draw by dragging on empty space, pick,
// drag an end or the whole segment, and remove the selected one with the close icon above its
// middle or with Delete or Backspace. While hidden (a click on empty space) the segments take no
// edits; the overlay stays unless hideOverlayWhenHidden is set.
class SxSegmentTool : public SxSegmentHandleTool
{
public:
    // callback may be null; the tool then ignores every pointer and key event.
    SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                   const juce::Image& down, SxSegmentToolCallback* callback);

    // Activation keeps a valid selection, else selects the last segment (-1 on an empty list),
    // and shows the segments again.
    void setActive (bool on) override;
    // Delete and Backspace remove the selected segment; the key is never reported as used.
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool) override { return false; }

    virtual void setSelectedIndex (int index);
    virtual void notifySegmentChanged();
    // Appends p1-p2 and selects it (without segmentSelected), then reports the change.
    virtual void addSegment (const SxPoint& p1, const SxPoint& p2);
    virtual void deleteSelectedSegment();

    bool& hideOverlayWhenHidden = style.hideOverlayWhenHidden;
    bool& paintDuringFullRender = style.paintWhileBusy;
    SxSegmentToolCallback* callback = nullptr;

protected:
    std::vector<SxSegment>* segmentList() override;
    void appendDrawnSegment (const SxSegment& segment) override;
    void eraseSegmentAt (int index) override;
    void reportSelection (int index) override { setSelectedIndex (index); }
    void reportChange() override { notifySegmentChanged(); }
};
