/*
 * Builds slider rows from a caption, the slider inherited from SxSlider and, depending on the row,
 * an offset pad, colour chips or a second slider. The constructors create the parts, add them to
 * the row and place them by text expressions that follow the parent's width. A picked colour goes
 * from the chip to colorChanged, through the bound pointer into the model, on to the owner and
 * back to the chips by updateFromModel. Setting a colour pointer only stores it, so
 * updateFromModel must be called afterwards before the chip shows the new colour.
 */
#include "toolkit/SxRoundSliderRows.h"
#include "toolkit/SxOffsetControl.h"
#include "toolkit/SxRowParts.h"

namespace
{
// What every chip shows until the model is read: opaque (135, 206, 250).
constexpr juce::uint32 lightSkyBlue = 0xface87ffu;

// The starting colour reads from its lowest byte: ff is alpha 255, 87 red 135, ce green 206 and fa
// blue 250. The chip keeps a plain pointer to its callback, which is the row itself for the rows
// here.
SxColorPicker* makeChip (juce::Component& row, SxColorPickerCallback* callback, const juce::String& name, bool chipFlag)
{
    auto* chip = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, chipFlag);
    chip->setAlphaEditing (false);
    row.addAndMakeVisible (chip);
    chip->callback = callback;
    chip->setColor (lightSkyBlue);
    return chip;
}

SxOffsetControl* makePad (juce::Component& row, const juce::String& name, juce::Component* popupParent)
{
    auto* pad = new SxOffsetControl (name);
    row.addAndMakeVisible (pad);
    // A provisional size; the bounds expression set by the caller replaces it.
    pad->setSize (row.getWidth(), row.getHeight());
    pad->showPopup = true;
    pad->popupParent = popupParent;
    return pad;
}

void showColour (SxColorPicker& chip, const juce::uint32* colour)
{
    if (colour == nullptr)
        return;
    chip.setColor (*colour);
    chip.repaint();
}

void store (juce::uint32* colour, juce::uint32 packed)
{
    if (colour != nullptr)
        *colour = packed;
}
} // namespace

//==============================================================================
SxLabelRoundSlider::SxLabelRoundSlider (const juce::String& name, juce::Component* popupParent,
                                        const juce::String& labelText)
    : SxSlider (name, popupParent)
{
    // The four parts are left, top, right and bottom: in a parent 300 wide the row runs from 0 to
    // 295.
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 37"));
    sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 190, 23);
    slider->setSliderStyle (juce::Slider::Rotary);
    // The track's two colours, as on the toolkit's straight sliders.
    slider->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (79, 195, 212));
    slider->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (168, 173, 176));
    sxSetBoundsExpression (*slider, "5, 0, left + parent.width - 5, top + 40");
}

SxLabelRoundSlider::~SxLabelRoundSlider()
{
    // The children belong to the row, so the raw pointers to them must not be used after this.
    deleteAllChildren();
}

//==============================================================================
SxLabelSliderColorPickerRoundSlider::SxLabelSliderColorPickerRoundSlider (const juce::String& name,
                                                                          juce::Component* popupParent,
                                                                          const juce::String& labelText,
                                                                          juce::uint32* pointer, bool chipFlag)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
{
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 51"));
    sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 190, 23);
    offsetPad = makePad (*this, name + "Blue", popupParent);
    picker = makeChip (*this, this, name + "Color", chipFlag);
    // In a row 300 wide the slider spans 5 to 190, the pad 191 to 245 and the chip 250 to 294;
    // only the slider grows with the row.
    sxSetBoundsExpression (*slider, "5, 21, left + parent.width - 10 - 50 - 55, top + 20");
    sxSetBoundsExpression (*picker, "parent.width - 50, 17, left + 44, top + 23");
    sxSetBoundsExpression (*offsetPad, "parent.width - 54 - 55, 0, left + 54, top + 54");
}

SxLabelSliderColorPickerRoundSlider::~SxLabelSliderColorPickerRoundSlider()
{
    deleteAllChildren();
}

// The model is written before the owner is told, so the owner can already read the new colour
// there. The refresh comes last, so that model changes the owner makes in response show too.
void SxLabelSliderColorPickerRoundSlider::colorChanged (juce::Component*, juce::uint32 packed)
{
    store (colorPointer, packed);
    if (owner != nullptr)
        owner->colorChanged (this, packed);
    updateFromModel();
}

void SxLabelSliderColorPickerRoundSlider::updateFromModel()
{
    slider->updateFromModel();
    showColour (*picker, colorPointer);
    offsetPad->updateFromModel();
}

//==============================================================================
SxLabelSliderDualColorPickerRoundSlider::SxLabelSliderDualColorPickerRoundSlider (
    const juce::String& name, juce::Component* popupParent, const juce::String& labelText, juce::uint32* pointer,
    juce::uint32* secondPointer, bool chipFlag)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
    , secondColorPointer (secondPointer)
{
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 51"));
    sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 190, 23);
    // Slider, pad and chips form a chain with gaps of 5: in a row 300 wide they span 5 to 142, 147
    // to 201, 206 to 250 and 255 to 299.
    sxSetBoundsExpression (*slider, "5, 21, left + parent.width - 163, top + 20");
    sxNameForExpressions (*slider, "slider");

    offsetPad = makePad (*this, name + "Blue", popupParent);
    sxNameForExpressions (*offsetPad, "rotarySlider");
    sxSetBoundsExpression (*offsetPad, "slider.right + 5, 0, left + 54, top + 54");

    picker = makeChip (*this, this, name + "Color", chipFlag);
    // This replaces the name given to makeChip, so the first chip's name no longer depends on the
    // row's. colorChanged needs it to contain "color" but not "color2".
    sxNameForExpressions (*picker, "colorPicker");
    sxSetBoundsExpression (*picker, "rotarySlider.right + 5, 17, left + 44, top + 23");

    secondPicker = makeChip (*this, this, name + "Color2", chipFlag);
    sxSetBoundsExpression (*secondPicker, "colorPicker.right + 5, 17, left + 44, top + 23");
}

SxLabelSliderDualColorPickerRoundSlider::~SxLabelSliderDualColorPickerRoundSlider()
{
    deleteAllChildren();
}

void SxLabelSliderDualColorPickerRoundSlider::colorChanged (juce::Component* chip, juce::uint32 packed)
{
    const auto name = chip != nullptr ? chip->getName() : juce::String();
    // Tested first because "color2" also contains "color". In a row named Glow the second chip is
    // GlowColor2 and stores here, while colorPicker falls to the next test; a null chip gives an
    // empty name, which matches neither.
    if (name.containsIgnoreCase ("color2"))
        store (secondColorPointer, packed);
    else if (name.containsIgnoreCase ("color"))
        store (colorPointer, packed);
    // The sender is the row for either chip, so this call does not tell the owner which of the two
    // colours changed.
    if (owner != nullptr)
        owner->colorChanged (this, packed);
    updateFromModel();
}

void SxLabelSliderDualColorPickerRoundSlider::updateFromModel()
{
    slider->updateFromModel();
    showColour (*picker, colorPointer);
    showColour (*secondPicker, secondColorPointer);
    offsetPad->updateFromModel();
}

//==============================================================================
SxColorChipDualSelectionSlider::SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                                                const juce::String& labelText,
                                                                const juce::String& secondLabelText,
                                                                juce::uint32* pointer, bool chipFlag)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 44"));
    sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 190, 23);
    secondLabel = sxMakeRowCaption (*this, "SxLabelTwoSlidersLabelSecondary", secondLabelText, 0, 0, 190, 23);
    sxSetBoundsExpression (*secondLabel, "((parent.width - 5 - 45) / 2), 0, left + 190, top + 23");
    secondSlider = sxMakeRowSlider (*this, name, popupParent);
    // In a row 300 wide the half is (300 - 5 - 45) / 2 = 125: the first slider spans 5 to 125, the
    // second 130 to 245 and the chip 250 to 294.
    sxSetBoundsExpression (*slider, "5, 10, left + ((parent.width - 5 - 45) / 2) - 5, top + 34");
    sxSetBoundsExpression (
        *secondSlider, "((parent.width - 5 - 45) / 2) + 5, 10, left + ((parent.width - 5 - 45) / 2) - 10, top + 34");
    picker = makeChip (*this, this, name + "Color", chipFlag);
    sxSetBoundsExpression (*picker, "parent.width - 5 - 45, 16, left + 44, top + 23");
}

SxColorChipDualSelectionSlider::~SxColorChipDualSelectionSlider()
{
    deleteAllChildren();
}

// One listener hears both sliders and should tell them apart by the slider pointer JUCE passes,
// since the second was made with the row's own name.
void SxColorChipDualSelectionSlider::addLayerAsListener (juce::Slider::Listener* layer)
{
    if (layer == nullptr)
        return;
    slider->addListener (layer);
    secondSlider->addListener (layer);
}

// Switches the two sliders only; the chip is not touched.
void SxColorChipDualSelectionSlider::setSliderEnabled (bool enabled)
{
    slider->setSliderEnabled (enabled);
    secondSlider->setSliderEnabled (enabled);
}

void SxColorChipDualSelectionSlider::colorChanged (juce::Component*, juce::uint32 packed)
{
    store (colorPointer, packed);
    if (owner != nullptr)
        owner->colorChanged (this, packed);
    updateFromModel();
}

void SxColorChipDualSelectionSlider::updateFromModel()
{
    slider->updateFromModel();
    secondSlider->updateFromModel();
    showColour (*picker, colorPointer);
}
