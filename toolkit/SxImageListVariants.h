#pragma once
#include "toolkit/GenericImageList.h"
#include <vector>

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
