/*
 * Builds a gallery section with three labelled slider rows and one bar, bound to floats at file
 * scope. The controls are given the addresses of those floats, so the values have to outlive the
 * component the section returns. For each control the pointer is set before updateFromModel, which
 * brings the model's value into the control.
 */
#include "Gallery.h"
#include "toolkit/SxSlider.h"

namespace
{
// The gallery's model values: the sliders edit these as they would an effect's.
float galleryAmount = 0.35f, gallerySize = 0.8f, galleryDisabled = 0.6f, galleryOpacity = 0.5f;
} // namespace

static std::unique_ptr<juce::Component> makeSliders()
{
    auto c = std::make_unique<SxComponent> ("sliders");
    c->setSize (300, 190);
    auto* holder = new SxComponent ("rows");
    holder->setBounds (0, 0, 300, 190);
    c->addAndMakeVisible (holder);

    auto* amount = new SxLabelSlider ("amount", holder, "Amount", false);
    holder->addAndMakeVisible (amount);
    amount->setValuePointer (&galleryAmount);
    amount->updateFromModel();

    auto* size = new SxLabelSlider ("size", holder, "Size", true);
    holder->addAndMakeVisible (size);
    // The string gives left, top, right and bottom, with parent.width taken from the holder the
    // row was just added to: at 300 wide this is 300 by 34 pixels from y 50, ending 6 above the
    // next row at 90.
    size->setBounds (juce::String ("0, 50, left + parent.width, top + 34"));
    size->setValuePointer (&gallerySize);
    size->updateFromModel();

    auto* off = new SxLabelSlider ("disabled", holder, "Disabled", false);
    holder->addAndMakeVisible (off);
    off->setBounds (juce::String ("0, 90, left + parent.width, top + 44"));
    off->setValuePointer (&galleryDisabled);
    off->updateFromModel();
    off->setSliderEnabled (false);

    auto* bar = new SxSliderBase ("opacity");
    bar->setSliderStyle (juce::Slider::LinearBar);
    bar->setRange (0.0, 1.0, 0.01);
    bar->setTextValueSuffix ("%");
    bar->setColour (juce::Slider::thumbColourId, juce::Colour (0xff4fc3d4));
    bar->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    bar->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));
    bar->setValuePointer (&galleryOpacity);
    bar->updateFromModel();
    bar->setBounds (5, 150, 200, 22);
    holder->addAndMakeVisible (bar);
    return c;
}

TW_GALLERY_SECTION ("Sliders: rows, compact, disabled, bar", makeSliders);
