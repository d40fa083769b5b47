#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

// Pieces shared by the toolkit's multi-part slider rows.

// A caption of a row: 12-pixel plain text in (250, 250, 250), left-aligned unless told otherwise,
// letting clicks through to what lies below. Added to the row, sized w x h at (x, y).
juce::Label* sxMakeRowCaption (juce::Component& row, const juce::String& componentName, const juce::String& text, int x,
                               int y, int w, int h, juce::Justification justification = juce::Justification::left);

// A further slider of a row, with the settings of a row's own slider: 0 to 1 in steps of 0.01 at
// 0.5, no text box, a value bubble, changes reported on release, no mouse wheel. It starts at the
// row's size (its owner places it). Without a pop-up parent the bubble goes where the row's own
// slider's goes: into the popup host's parent.
SxSliderBase* sxMakeRowSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent);

// Names a child so that sibling bounds expressions can refer to it: the expressions resolve
// siblings by component ID, so the ID follows the name.
void sxNameForExpressions (juce::Component& child, const juce::String& name);

class GenericImageList;

// Thumbnails for an image list of a row: either count images compiled into the program (a data
// pointer, a zero-terminated name and a size per entry), or a list of the resource pack by name.
struct SxRowThumbnails
{
    int count = 0;
    const void* const* data = nullptr;
    const char* const* names = nullptr;
    const int* sizes = nullptr;
    juce::String packListName; // used when not empty
};

// Sets a row's image list up as every row does: 65-pixel cells in 3 columns, the panel title, a
// 50 x 50 opener, then rebuilds it. The caller has added it to the row; the caller places it.
void sxConfigureRowImageList (GenericImageList& list, const SxRowThumbnails& thumbnails, const juce::String& title);
