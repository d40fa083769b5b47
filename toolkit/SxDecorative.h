#pragma once
#include "toolkit/SxComponent.h"

// Leaf components that only paint. The owner decides whether they take mouse clicks.

// A rectangle filled with one colour: the body or backdrop of panels and image lists. Unlike
// SxColorComponent (a packed colour, opaque white at first) the colour starts fully transparent
// and the owner assigns it directly; assigning does not repaint.
class ColorComponent : public SxComponent
{
public:
    ColorComponent();
    ~ColorComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Colour colour { 0x00000000u };
};

// The outline of an item in an image list: a white line along the edge and a turquoise one just
// inside it, one pixel each. The interior is left unpainted.
class WhiteTurquoiseBorderComponent : public SxComponent
{
public:
    explicit WhiteTurquoiseBorderComponent (juce::String name);
    ~WhiteTurquoiseBorderComponent() override;

    void paint (juce::Graphics& g) override;
};

// The same double frame with two-pixel lines.
class WhiteTurquoiseThickBorderComponent : public SxComponent
{
public:
    explicit WhiteTurquoiseThickBorderComponent (juce::String name);
    ~WhiteTurquoiseThickBorderComponent() override;

    void paint (juce::Graphics& g) override;
};
