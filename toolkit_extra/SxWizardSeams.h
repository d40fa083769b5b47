#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <functional>

// The wizards and settings panels hold a few rows that the toolkit builds elsewhere (the labelled
// segment row and the custom-image chooser). They reach them through these factories, which the
// application connects to the real rows at start-up; until something is connected, small
// stand-ins of the same behaviour are made, so the panels can be built, tested and shown alone.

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
using SxSegmentRowFactory = std::function<SxComponent*(const SxSegmentRowRequest&)>;
void sxSetSegmentRowFactory (SxSegmentRowFactory factory);
SxComponent* sxMakeSegmentRow (const SxSegmentRowRequest& request);

// A square that shows a chosen picture and opens a file chooser when clicked. A loaded picture is
// reported with onChosen; a cancelled chooser with onCleared.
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
using SxImageChooserFactory = std::function<SxImageChooserRow*(const SxImageChooserRequest&)>;
void sxSetImageChooserFactory (SxImageChooserFactory factory);
SxImageChooserRow* sxMakeImageChooser (const SxImageChooserRequest& request);

// Asks the user for an image file; tests replace it. Returns an invalid file when cancelled.
using SxImageFileAsker = std::function<juce::File()>;
void sxSetImageFileAsker (SxImageFileAsker asker);
juce::File sxAskForImageFile();
