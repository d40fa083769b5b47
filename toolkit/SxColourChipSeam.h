#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <functional>

// Packs colour bytes into the toolkit's packed form (alpha in the lowest byte, then
// red, green and blue).
constexpr juce::uint32 sxPackColour (juce::uint8 r, juce::uint8 g, juce::uint8 b, juce::uint8 a = 255) noexcept
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// Where panels get the colour chip that edits a bound packed colour (bytes alpha, red, green, blue
// from the lowest). The application connects the toolkit's labelled colour picker here once at
// start-up; until something is connected, a chip that only shows the colour stands in, so panels
// that hold a chip can be built, tested and shown on their own.
struct SxColourChipRequest
{
    juce::String name;                         // the chip's component name
    juce::String text;                         // its caption (empty: none)
    juce::uint32* colour = nullptr;            // the bound colour, read and written by the chip
    bool editAlpha = false;                    // whether the alpha byte can be edited
    SxControlChangedCallback* owner = nullptr; // told after every change
};

using SxColourChipFactory = std::function<SxComponent*(const SxColourChipRequest&)>;

// Replaces the factory (an empty function restores the stand-in).
void sxSetColourChipFactory (SxColourChipFactory factory);
// A new chip, owned by the caller; it shows the bound colour at once.
SxComponent* sxMakeColourChip (const SxColourChipRequest& request);

// The stand-in: a framed square of the colour over a chequerboard (so transparency shows), the
// caption beside it.
class SxColourChipStandIn : public SxComponent
{
public:
    explicit SxColourChipStandIn (const SxColourChipRequest& request);

    void updateFromModel() override { repaint(); }
    void paint (juce::Graphics& g) override;

    SxColourChipRequest request;
};
