#pragma once
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class GenericImageList;

// Slider rows with colour chips: a strength on the slider and one or two colours of the same
// setting on chips at the right end. Each chip is bound to a packed colour of the model; the rows
// show the opaque colour (135, 206, 250) until their first updateFromModel.

// Label, slider and one chip; 44 pixels high (compact too).
class SxColorChipSelectionSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                juce::uint32* colorPointer, bool useDialog, bool compact);
    ~SxColorChipSelectionSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    // Writes the model (always, even when unchanged), tells controlCallback with the row, refreshes.
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void updateFromModel() override;

    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* controlCallback = nullptr;
    juce::Label* label = nullptr;
    juce::uint32* colorPointer = nullptr;
};

// Label, slider and two chips.
class SxTwoColorChipSelectionSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                   const juce::String& labelText, juce::uint32* colorPointer,
                                   juce::uint32* color2Pointer, bool useDialog);
    ~SxTwoColorChipSelectionSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    void setColor2Pointer (juce::uint32* pointer) { color2Pointer = pointer; }
    // The sender's colour is written (none for another sender); the owner is told in every case.
    void colorChanged (juce::Component* sender, juce::uint32 packed) override;
    void updateFromModel() override;

    SxColorPicker* picker = nullptr;
    SxColorPicker* picker2 = nullptr;
    SxControlChangedCallback* controlCallback = nullptr;
    juce::uint32* colorPointer = nullptr;
    juce::uint32* color2Pointer = nullptr;
};

// Label, slider, one chip and a thumbnail list (a texture and its tint); 60 pixels high. Colour
// changes are reported with the chip as sender.
class SxColorChipImageListSlider : public SxSlider, public SxColorPickerCallback
{
public:
    // The list shows the resource pack's list of that name.
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                juce::uint32* colorPointer, const juce::String& listName, const juce::String& listTitle,
                                bool flag);
    // The list shows count images compiled into the program.
    SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                juce::uint32* colorPointer, int count, const void* const* imageData,
                                const char* const* imageNames, const int* imageSizes, const juce::String& listTitle,
                                bool flag);
    ~SxColorChipImageListSlider() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    virtual void selectImageNamed (const juce::String& name);
    // Adds the layer's slider listener to the slider (null adds nothing).
    void addLayerAsListener (juce::Slider::Listener* layer);
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    // The slider and the chip; the list keeps its choice.
    void updateFromModel() override;

    GenericImageList* imageList = nullptr;
    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* controlCallback = nullptr;
    juce::uint32* colorPointer = nullptr;

private:
    void buildRow (const juce::String& name, const juce::String& labelText, bool flag);
    void finishList (const juce::String& name, const juce::String& listTitle);
};
