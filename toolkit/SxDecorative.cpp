#include "toolkit/SxDecorative.h"

namespace
{
const juce::Colour frameWhite (255, 255, 255);
const juce::Colour frameTurquoise (78, 191, 208);

// A white ring of the given line width along the edge and a turquoise one just inside it; the
// caller's graphics state (its colour) is left as it was.
void paintDoubleFrame (juce::Graphics& g, int w, int h, int line)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (frameWhite);
    g.drawRect (0, 0, w, h, line);
    g.setColour (frameTurquoise);
    g.drawRect (line, line, w - 2 * line, h - 2 * line, line);
}
} // namespace

ColorComponent::ColorComponent()
    : SxComponent (juce::String())
{
}

ColorComponent::~ColorComponent() = default;

void ColorComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillAll();
}

WhiteTurquoiseBorderComponent::WhiteTurquoiseBorderComponent (juce::String name)
    : SxComponent (name)
{
}

WhiteTurquoiseBorderComponent::~WhiteTurquoiseBorderComponent() = default;

void WhiteTurquoiseBorderComponent::paint (juce::Graphics& g)
{
    paintDoubleFrame (g, getWidth(), getHeight(), 1);
}

WhiteTurquoiseThickBorderComponent::WhiteTurquoiseThickBorderComponent (juce::String name)
    : SxComponent (name)
{
}

WhiteTurquoiseThickBorderComponent::~WhiteTurquoiseThickBorderComponent() = default;

void WhiteTurquoiseThickBorderComponent::paint (juce::Graphics& g)
{
    paintDoubleFrame (g, getWidth(), getHeight(), 2);
}
