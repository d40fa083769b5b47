/*
 * Creates the chips through which panels show and edit a bound packed colour. The connected
 * factory is asked first, and a display-only chip takes over when it is empty or yields null.
 * Whichever chip results gets the request's name as both component name and ID, so lookups work
 * the same for both.
 */
#include "toolkit/SxColourChipSeam.h"
#include "toolkit/SxButtons.h"

namespace
{
SxColourChipFactory& chipFactory()
{
    // Built on first use, so a factory may be set even during another file's static
    // initialisation.
    static SxColourChipFactory factory;
    return factory;
}
} // namespace

void sxSetColourChipFactory (SxColourChipFactory factory)
{
    chipFactory() = std::move (factory);
}

SxComponent* sxMakeColourChip (const SxColourChipRequest& request)
{
    SxComponent* chip = chipFactory() ? chipFactory() (request) : nullptr;
    if (chip == nullptr)
        chip = new SxColourChipStandIn (request);
    chip->setName (request.name);
    chip->setComponentID (request.name);
    return chip;
}

SxColourChipStandIn::SxColourChipStandIn (const SxColourChipRequest& r)
    : SxComponent (r.name)
    , request (r)
{
}

void SxColourChipStandIn::paint (juce::Graphics& g)
{
    const int side = juce::jmin (getHeight(), 32);
    // At height 40 the side is 32, giving a 28-pixel square at (2, 6).
    const auto chip = juce::Rectangle<int> (0, (getHeight() - side) / 2, side, side).reduced (2);
    g.setColour (juce::Colours::white);
    g.fillRect (chip);
    g.setColour (juce::Colour (200, 200, 200));
    const int cell = 5;
    // Odd rows start one cell in, which makes the pattern alternate.
    for (int y = 0; y < chip.getHeight(); y += cell)
        for (int x = (y / cell) % 2 == 0 ? 0 : cell; x < chip.getWidth(); x += cell * 2)
            g.fillRect (juce::Rectangle<int> (chip.getX() + x, chip.getY() + y, cell, cell).getIntersection (chip));
    // A null pointer leaves the bare chequerboard.
    if (request.colour != nullptr)
    {
        g.setColour (sxColourFromPacked ((int) *request.colour));
        g.fillRect (chip);
    }
    g.setColour (juce::Colours::white);
    g.drawRect (chip, 2);
    if (request.text.isNotEmpty())
    {
        g.setColour (juce::Colour (250, 250, 250));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (request.text, chip.getRight() + 8, 0, getWidth() - chip.getRight() - 8, getHeight(),
                          juce::Justification::centredLeft, 2);
    }
}
