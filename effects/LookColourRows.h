#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class GenericImageListCallback;
class SxControlChangedCallback;

// What a look's page asks of a row that carries colour chips: the row's kind, its texts, the
// settings it is bound to and who hears of its changes. The looks describe their rows with it and
// createLookColourRow makes the row; that function is the one place that decides which control
// class draws such a row.
struct LookColourRowRecipe
{
    enum class Kind
    {
        chipSlider,    // one colour chip and a strength slider ("Tone", "Paper Tint")
        twoChipSlider, // a dark and a light chip and a strength slider ("Color")
        chipImageList  // a colour chip, a strength slider and a texture list ("Grunge 1 Strength")
    };

    Kind kind = Kind::chipSlider;
    juce::String name, label;
    juce::Component* popupParent = nullptr;
    juce::uint32* colour = nullptr;       // pixel word: alpha in the lowest byte, then red, green, blue
    juce::uint32* secondColour = nullptr; // the light chip of a two-chip row
    float* strength = nullptr;
    juce::String sliderTooltip, chipTooltip;
    // The texture list of a chipImageList row: the pack entry of its thumbnails, the title of its
    // panel and the tooltip of its button.
    juce::String listName, listTitle, listTooltip;
    juce::Slider::Listener* sliderListener = nullptr;
    GenericImageListCallback* listCallback = nullptr;
    // Told after a chip's colour changed (the look re-renders and pushes an undo step).
    SxControlChangedCallback* colourChanged = nullptr;
};

// A new row made to the recipe, owned by the caller (the page it is added to): one of the toolkit's
// chip rows (SxColorChipSelectionSlider, SxTwoColorChipSelectionSlider, SxColorChipImageListSlider).
// The row's slider is bound to recipe.strength and listened to by recipe.sliderListener, each chip to
// its colour (picked colours are opaque); a chipImageList row holds its GenericImageList as a child.
SxSlider* createLookColourRow (const LookColourRowRecipe& recipe);

// Chooses a colour on chip index (0 or 1) of a row made by createLookColourRow as the chip's selector
// does while the user drags in it: the bound colour takes it and the row reports. False when the
// row has no such chip.
bool chooseLookRowColour (juce::Component* row, int chip, juce::uint32 colour);
