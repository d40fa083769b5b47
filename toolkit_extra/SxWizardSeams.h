#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <functional>

// The wizards and settings panels build two of the toolkit's rows from a short request: the
// labelled segment row and the custom image chooser. The request carries what the panels need
// (the model, the owner and the answers) so that they do not depend on the rows' own interfaces.

// A caption over a row of segments, bound to the index of the chosen one. A click stores the
// index in the bound int and tells the owner with the row as sender; updateFromModel shows the
// bound index.
struct SxSegmentRowRequest
{
    juce::String name;
    juce::String caption;
    int* selected = nullptr;
    juce::StringArray segments;
    SxControlChangedCallback* owner = nullptr;
};
// An SxLabelSegmentController with the caption above the segments.
SxComponent* sxMakeSegmentRow (const SxSegmentRowRequest& request);

// A square that shows a chosen picture and opens a file chooser when clicked (the toolkit's
// SxCustomImageComponent), or takes a dropped one. A loaded picture is reported with onChosen; a
// cancelled chooser, or the close button, with onCleared. A file that cannot be used changes
// nothing and reports nothing (the chooser shows why).
struct SxImageChooserRequest
{
    juce::String name;
    std::function<void (const juce::Image&, const juce::File&)> onChosen;
    std::function<void()> onCleared;
};
class SxImageChooserRow : public SxComponent
{
public:
    using SxComponent::SxComponent;
    virtual bool hasImage() const = 0;
    // Opens the chooser (as a click on the square does).
    virtual void openChooser() = 0;
};
SxImageChooserRow* sxMakeImageChooser (const SxImageChooserRequest& request);

// Asks the user for an image file; tests replace it. Returns an invalid file when cancelled. While
// an asker is set, the chooser asks it (at once) instead of opening its own file window.
using SxImageFileAsker = std::function<juce::File()>;
void sxSetImageFileAsker (SxImageFileAsker asker);
juce::File sxAskForImageFile();
