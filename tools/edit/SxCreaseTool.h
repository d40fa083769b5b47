#pragma once
#include "geometry/paper/SxCreaseData.h"
#include "toolkit/SxCallbacks.h"
#include "tools/edit/SxHandleCallout.h"
#include "tools/edit/SxSegmentHandleTool.h"
#include <JuceHeader.h>
#include <vector>

class SxCallOutBox;
class SxLayoutComponent;

// The owner of the creases: a list of segments and a parallel list of records (record i styles
// segment i). The tool reads both lists once, when it is made; the owner keeps them alive.
class SxCreaseToolCallback
{
public:
    virtual std::vector<SxSegment>* getSegments() = 0;
    virtual std::vector<SxCreaseData>* getCreaseData() = 0;
    // The record of a crease the user has just drawn.
    virtual SxCreaseData createCreaseData() = 0;
    // The crease at index, or the list, changed: the owner renders again.
    virtual void creaseChanged (int index) = 0;
    virtual void segmentSelected (int index) = 0;

protected:
    ~SxCreaseToolCallback() = default;
};

// Edits paper creases on the image: the segment editing of SxSegmentHandleTool plus clone and
// edit icons beside the close icon, and a call-out with the selected crease's style, direction,
// depth, crinkle and width. A click on empty space hides every crease until the next one.
//
// The call-out's controls point into the owner's record list, so the tool closes the call-out
// before any change to the lists (add, clone, delete).
class SxCreaseTool : public SxSegmentHandleTool, public SxControlChangedCallback, public juce::Slider::Listener
{
public:
    static constexpr const char* calloutName = "SegmentEditCalloutBox";
    static constexpr int calloutWidth = 250;
    static constexpr int calloutHeight = 220;

    // callback may be null; the tool then ignores every event.
    SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                  SxCreaseToolCallback* callback);
    ~SxCreaseTool() override;

    // Activation shows the creases again and selects the first one (-1 without creases).
    void setActive (bool on) override;

    virtual void selectSegment (int index);
    virtual void notifyCreaseChanged();
    // Appends a crease p1-p2 with the owner's new record and selects it.
    virtual void addSegment (const SxPoint& p1, const SxPoint& p2);
    // Erases crease index and its record; neither the selection nor the owner is told.
    virtual void removeSegment (int index);
    // Opens the call-out of crease index below its midpoint (above it near the bottom of the
    // pop-up parent).
    virtual void showSegmentCallout (int index);
    virtual void refreshCalloutControls();
    // Fills the current content with controls bound to record index: the call-out's rows when the
    // content is at least 150 high, the owner's compact rows otherwise.
    virtual void buildCalloutControls (int index);
    // An owner's component to build the controls into instead of a call-out (not owned; null
    // forgets it).
    virtual void setCalloutContent (SxLayoutComponent* content);
    // Closes an open call-out and frees its box and content.
    void closeCallout();

    void controlChanged (juce::Component* sender) override;
    void sliderValueChanged (juce::Slider*) override { notifyCreaseChanged(); }

    bool isCalloutOpen() const noexcept { return callout.isOpen(); }
    SxCallOutBox* getCalloutBox() const noexcept { return callout.getBox(); }
    SxLayoutComponent* getCalloutContent() const noexcept { return callout.getContent(); }

    // The names the owner uses for the shared flags.
    bool& overlayHidden = hidden;
    bool& showEditIcon = style.editIcon;
    bool& iconsHidden = style.iconsHidden;
    bool& paintWhileBusy = style.paintWhileBusy;

    std::vector<SxSegment>* segments = nullptr;
    std::vector<SxCreaseData>* creaseData = nullptr;
    SxCreaseToolCallback* callback = nullptr;
    SxHandleCallout callout;
    std::vector<juce::Component*>& calloutControls = callout.controls;

protected:
    std::vector<SxSegment>* segmentList() override { return callback != nullptr ? segments : nullptr; }
    void appendDrawnSegment (const SxSegment& segment) override;
    void eraseSegmentAt (int index) override;
    void cloneSegmentAt (int index) override;
    void reportSelection (int index) override { selectSegment (index); }
    void reportChange() override { notifyCreaseChanged(); }
    void openEditorFor (int index) override { showSegmentCallout (index); }
};

// Keeps a record's style, direction and slider values within what the call-out's controls can
// show (two styles, two directions, sliders 0..1). Returns true when anything changed.
bool clampCreaseForControls (SxCreaseData& record) noexcept;
