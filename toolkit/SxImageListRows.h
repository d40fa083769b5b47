#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class GenericImageList;

// A slider row with its text and a thumbnail list at its right end: the texture's strength on the
// slider, the texture itself chosen from the list's sliding panel.
class SxLabelImageListSlider : public SxSlider
{
public:
    // An empty labelText builds a bare slider row: no label and no list.
    SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                            const juce::String& listName, const juce::String& listTitle, bool fullWidth, bool inCallOut,
                            const juce::String& callOutBounds, bool showNumbers, bool showSelectionFrame, bool compact);
    // The not-compact row over images compiled into the program: count entries of each table.
    SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                            int count, const void* const* imageData, const char* const* imageNames,
                            const int* imageSizes, const juce::String& listTitle, bool fullWidth, bool inCallOut,
                            const juce::String& callOutBounds, bool showNumbers, bool showSelectionFrame);
    ~SxLabelImageListSlider() override;

    virtual void selectImageNamed (const juce::String& name);
    // Adds the layer's slider listener to the slider (null adds nothing).
    void addLayerAsListener (juce::Slider::Listener* layer);
    void updateFromModel() override;

    GenericImageList* imageList = nullptr;       // a child
    juce::String* selectedNamePointer = nullptr; // the model's chosen image name; owners set it
    juce::Label* label = nullptr;                // a child

private:
    void makeLabel (const juce::String& labelText, bool compact);
};
