#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SegmentController;
class SxLabel;

// A caption over (or beside) a row of segments, bound to the index of the chosen one. A click
// writes the index to the bound int and then tells the owner with this row as sender; showing a
// segment from code or from the model tells nobody.
class SxLabelSegmentController : public SxComponent, public SegmentControllerCallback, private juce::ComponentListener
{
public:
    SxLabelSegmentController (const juce::String& name, const juce::String& labelText, int* valuePointer,
                              bool labelBeside, bool compact);
    ~SxLabelSegmentController() override;

    void addSegment (const juce::String& title, int count);
    void addSegmentTooltip (const juce::String& text);
    void clearSegments();
    // Makes the buttons; follows the last addSegment.
    void buildSegments();
    void setSelectedSegment (int index);
    void setTooltip (const juce::String& text);
    void setFontHeight (int height);
    void setValuePointer (int* pointer) { valuePointer = pointer; }

    // Rebuilds the row from a comma-separated list; fewer than two titles are padded with two
    // single-blank titles.
    void setSegmentTitles (const juce::String& commaList);
    juce::String getSegmentTitles() const;
    // The titles of a comma-separated list: runs of commas between titles count as one; a comma at
    // the very start gives an empty first title.
    static juce::StringArray parseSegmentTitles (const juce::String& commaList);

    void segmentChanged (int index, juce::Component* sender) override;
    void updateFromModel() override;

private:
    // The segment buttons are laid out when built; a row built before its owner sized it (or
    // resized later) builds them again at the new width, keeping the chosen one.
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

public:
    SegmentController* segments;
    SxControlChangedCallback* controlChangedCallback = nullptr; // set directly by the owner
    bool labelBeside;
    int* valuePointer;
    int selectedIndex = 0;
    SxLabel* label;
};
