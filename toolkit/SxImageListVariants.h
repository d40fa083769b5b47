#pragma once
#include "toolkit/GenericImageList.h"
#include <vector>

class SxLabelColorPicker;

// A thumbnail list whose clicks toggle items in and out of a set of chosen names instead of
// choosing one; its panel has no auto-close check box and stays open.
class MultiSelectionImageList : public GenericImageList
{
public:
    // The name is not applied: the list keeps its own component name.
    MultiSelectionImageList (const juce::String& name, bool fullWidth, bool inCallOut, juce::String callOutBounds);

    void buildPanel (bool frameOnly) override;
    void buttonClicked (juce::Button* button) override;

    std::vector<juce::String> selectedNames; // in the order they were chosen
};

// One horizontal row of compiled-in thumbnails, each drawn once with its shadow and number into a
// single picture; with an opener the row shows as a strip along the bottom of the main component,
// without animation.
class SxHorizontalMobileImageList : public GenericImageList
{
public:
    // The name is not applied: the list keeps its own component name.
    explicit SxHorizontalMobileImageList (const juce::String& name);

    void slidePanelOut() override;
    void buildPanel (bool frameOnly) override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int stripHeight = 120;
    static constexpr int gap = 15;
};

// A thumbnail list whose panel also holds a labelled colour chip bound to a packed colour of the
// model (bytes alpha, red, green, blue). The chip exists only while the panel is built, and goes
// with it. Closing or cancelling the panel reports the current choice, so that the owner takes up
// a colour edited meanwhile even when the thumbnail stayed the same.
class SxColorPickerImageList : public GenericImageList
{
public:
    // The name is not applied: the list keeps its own component name. boundColour is not owned and
    // must outlive the list; without it the panel has no chip.
    SxColorPickerImageList (const juce::String& name, const juce::String& pickerLabel, int* boundColour, bool fullWidth,
                            bool inCallOut, juce::String callOutBounds);
    ~SxColorPickerImageList() override;

    void closePanel() override;
    void buildPanel (bool frameOnly) override;
    void clearPanel() override;
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* sender) override;
    // The chip re-reads the bound colour (when the panel is built).
    void updateFromModel() override;

    int* boundColour;
    juce::String pickerLabel;
    SxLabelColorPicker* colorPicker = nullptr; // a child of the panel, the call-out content or the list

private:
    // Takes the chip off whatever holds it and deletes it.
    void deletePicker();
};
