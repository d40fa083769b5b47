/*
 * Lays out rows of two or three captioned sliders and makes each row act as one control. The
 * slider inherited from SxSlider serves as the first (red in the colour row), sxMakeRowSlider
 * supplies the others, and bounds expressions place them as fractions of the row's width.
 * Listening, enabling and refreshing from the model are then passed on to each slider in turn. The
 * destructors delete the child components, so the raw pointers in the classes must not be deleted
 * elsewhere.
 */
#include "toolkit/SxMultiSliderRows.h"
#include "toolkit/SxRowParts.h"

namespace
{
// Registers one listener with each slider given. The null test sits here so that the rows can pass
// on a missing layer without checking it themselves.
void addToAll (std::initializer_list<SxSliderBase*> sliders, juce::Slider::Listener* layer)
{
    if (layer == nullptr)
        return;
    for (auto* s : sliders)
        s->addListener (layer);
}
} // namespace

//==============================================================================
SxLabelTwoSliders::SxLabelTwoSliders (const juce::String& name, juce::Component* popupParent,
                                      const juce::String& labelText, const juce::String& secondLabelText)
    : SxSlider (name, popupParent)
{
    // The height of 44 is the sliders' top offset of 10 plus their height of 34.
    setBounds (juce::String ("0, 0, left + parent.width, top + 44"));
    secondSlider = sxMakeRowSlider (*this, name, popupParent);
    label = sxMakeRowCaption (*this, "SxLabelTwoSlidersLabel", labelText, 0, 0, 190, 23);
    secondLabel = sxMakeRowCaption (*this, "SxLabelTwoSlidersLabelSecondary", secondLabelText, 0, 0, 190, 23);
    // Starts 5 to the left of the second slider, just as the first caption at 0 starts 5 to the
    // left of the first slider at 5.
    sxSetBoundsExpression (*secondLabel, "(parent.width / 2) - 5, 0, left + 190, top + 23");
    // "left + n" gives a right edge, so n is the width. In a row 400 wide this slider runs from 5
    // to 200 and the second from 200 to 400, so they meet without overlapping.
    sxSetBoundsExpression (*slider, "5, 10, left + (parent.width / 2) - 5, top + 34");
    sxSetBoundsExpression (*secondSlider, "(parent.width / 2), 10, left + (parent.width / 2), top + 34");
}

SxLabelTwoSliders::~SxLabelTwoSliders()
{
    deleteAllChildren();
}

// One listener hears both sliders and has to tell them apart by the slider pointer it is given.
void SxLabelTwoSliders::addLayerAsListener (juce::Slider::Listener* layer)
{
    addToAll ({ slider, secondSlider }, layer);
}

// Replaces the base version without calling it, so each slider of the row must be named here; one
// left out would keep its old state.
void SxLabelTwoSliders::setSliderEnabled (bool enabled)
{
    slider->setSliderEnabled (enabled);
    secondSlider->setSliderEnabled (enabled);
}

// Each slider reads the float it was bound to, so the row itself holds no values that could go
// stale.
void SxLabelTwoSliders::updateFromModel()
{
    slider->updateFromModel();
    secondSlider->updateFromModel();
}

//==============================================================================
SxLabelThreeSliders::SxLabelThreeSliders (const juce::String& name, juce::Component* popupParent,
                                          const juce::String& labelText, const juce::String& secondLabelText,
                                          const juce::String& thirdLabelText)
    : SxSlider (name, popupParent)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 44"));
    label = sxMakeRowCaption (*this, "buttonLabel", labelText, 0, 0, 80, 23);
    secondLabel = sxMakeRowCaption (*this, "secondaryButtonLabel", secondLabelText, 0, 0, 190, 23);
    thirdLabel = sxMakeRowCaption (*this, "thirdButtonLabel", thirdLabelText, 0, 0, 190, 23);
    secondSlider = sxMakeRowSlider (*this, name, popupParent);
    thirdSlider = sxMakeRowSlider (*this, name, popupParent);
    // The caption expressions below refer to the sliders by these names, so the strings must match
    // exactly.
    sxNameForExpressions (*slider, "firstSlider");
    sxNameForExpressions (*secondSlider, "secondSlider");
    sxNameForExpressions (*thirdSlider, "thirdSlider");

    // In a row 300 wide the sliders run from 5 to 105, 105 to 200 and 200 to 300. The second gives
    // up 5 of its width because the first is shifted right by 5.
    sxSetBoundsExpression (*slider, "5, 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    sxSetBoundsExpression (*secondSlider,
                           "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top + 34");
    sxSetBoundsExpression (*thirdSlider,
                           "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    // Each caption sits just above its slider.
    sxSetBoundsExpression (*label, "firstSlider.left-5, 0, left + 190, top + 23");
    // Following the slider's left edge keeps the caption in place when the row is resized: in a
    // row 300 wide the captions start at 0, 100 and 195.
    sxSetBoundsExpression (*secondLabel, "secondSlider.left-5, 0, left + 190, top + 23");
    sxSetBoundsExpression (*thirdLabel, "thirdSlider.left-5, 0, left + 190, top + 23");
}

SxLabelThreeSliders::~SxLabelThreeSliders()
{
    deleteAllChildren();
}

void SxLabelThreeSliders::addLayerAsListener (juce::Slider::Listener* layer)
{
    addToAll ({ slider, secondSlider, thirdSlider }, layer);
}

void SxLabelThreeSliders::setSliderEnabled (bool enabled)
{
    // Like the two-slider row, this bypasses the base version, so the list must hold all the
    // sliders.
    for (auto* s : { slider, secondSlider, thirdSlider })
        s->setSliderEnabled (enabled);
}

void SxLabelThreeSliders::updateFromModel()
{
    for (auto* s : { slider, secondSlider, thirdSlider })
        s->updateFromModel();
}

//==============================================================================
SxRGBSlider::SxRGBSlider (const juce::String& name, juce::Component*, const juce::String&, bool shortCaptions)
    : SxSlider (name, nullptr)
{
    // The row's own slider is the red one and keeps the plain name; only the two made here get a
    // colour added to theirs.
    blueSlider = sxMakeRowSlider (*this, name + "Blue", nullptr);
    greenSlider = sxMakeRowSlider (*this, name + "Green", nullptr);
    sxNameForExpressions (*slider, "SxRGBSliderRedSlider");
    sxNameForExpressions (*greenSlider, "SxRGBSliderGreenSlider");
    sxNameForExpressions (*blueSlider, "SxRGBSliderBlueSlider");
    slider->setTooltip ("Red Filter Strength.");
    greenSlider->setTooltip ("Green Filter Strength.");
    blueSlider->setTooltip ("Blue Filter Strength.");

    // Only the starting width of the captions: the expressions below give them 20 or 190.
    const int size = shortCaptions ? 23 : 190;
    auto* red = sxMakeRowCaption (*this, "SxRGBSliderRedLabel", shortCaptions ? "R" : "Red", 0, 0, size, 23,
                                  juce::Justification::centred);
    auto* green = sxMakeRowCaption (*this, "SxRGBSliderGreenLabel", shortCaptions ? "G" : "Green", 0, 0, size, 23,
                                    juce::Justification::centred);
    auto* blue = sxMakeRowCaption (*this, "SxRGBSliderBlueLabel", shortCaptions ? "B" : "Blue", 0, 0, size, 23,
                                   juce::Justification::centred);

    if (shortCaptions)
    {
        // Each slider is a third of the row less 25, and green and blue each start 30 after the
        // slider before. In a row 300 wide that gives 15 to 90, 120 to 195 and 225 to 300. The
        // offsets cancel out (15 + 2 * 30 - 3 * 25 = 0), so the last slider ends at the row's edge
        // at any width above 75.
        sxSetBoundsExpression (*slider, "15, 0, left + (parent.width / 3 - 25), top + 34");
        sxSetBoundsExpression (*greenSlider,
                               "SxRGBSliderRedSlider.right + 30, 0, left + (parent.width / 3) - 25, top + 34");
        sxSetBoundsExpression (*blueSlider,
                               "SxRGBSliderGreenSlider.right + 30, 0, left + (parent.width / 3) - 25, top + 34");
        // The letter takes the 15 left free before the slider and reaches 5 into it. From 5 to 28
        // it is roughly centred on the slider's height of 34.
        sxSetBoundsExpression (*red, "SxRGBSliderRedSlider.left - 15, 5, left + 20, top + 23");
        sxSetBoundsExpression (*green, "SxRGBSliderGreenSlider.left - 15, 5, left + 20, top + 23");
        sxSetBoundsExpression (*blue, "SxRGBSliderBlueSlider.left - 15, 5, left + 20, top + 23");
    }
    else
    {
        // The same division into thirds as in SxLabelThreeSliders.
        sxSetBoundsExpression (*slider, "5, 10, left + parent.width - (parent.width / 3 * 2), top + 34");
        sxSetBoundsExpression (
            *greenSlider, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top + 34");
        sxSetBoundsExpression (*blueSlider,
                               "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
        // 95 is half the caption's width of 190, which puts its centre over the slider's. For a
        // slider from 5 to 105 the caption runs from -40 to 150, centred at 55; the negative left
        // edge does no harm to a short centred text.
        sxSetBoundsExpression (
            *red, "(SxRGBSliderRedSlider.width / 2) + SxRGBSliderRedSlider.left - 95, 0, left + 190, top + 23");
        sxSetBoundsExpression (
            *green, "(SxRGBSliderGreenSlider.width / 2) + SxRGBSliderGreenSlider.left - 95, 0, left + 190, top + 23");
        sxSetBoundsExpression (
            *blue, "(SxRGBSliderBlueSlider.width / 2) + SxRGBSliderBlueSlider.left - 95, 0, left + 190, top + 23");
    }
}

SxRGBSlider::~SxRGBSlider()
{
    deleteAllChildren();
}

void SxRGBSlider::addLayerAsListener (juce::Slider::Listener* layer)
{
    // The order has no effect here, as each slider gets the same listener.
    addToAll ({ slider, greenSlider, blueSlider }, layer);
}

void SxRGBSlider::setSliderEnabled (bool enabled)
{
    for (auto* s : { slider, greenSlider, blueSlider })
        s->setSliderEnabled (enabled);
}

void SxRGBSlider::updateFromModel()
{
    // Must cover all three, or a colour would go on showing its old strength after the model
    // changed.
    for (auto* s : { slider, greenSlider, blueSlider })
        s->updateFromModel();
}
