/*
 * Two functions each build a component tree for one section: offset pads with a brush size slider
 * and its preview, and three pro slider rows. Pads and rows are bound by pointer to the arrays
 * below and then told to read them, so range and pointers have to be set before updateFromModel.
 */
#include "Gallery.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxBrushSizeSlider.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxOffsetControl.h"

namespace
{
// Kept at file level because the controls hold pointers to these values, which must outlive the
// functions that build the controls.
float padAngles[2] = { -0.6f, 2.4f };
float padDistances[2] = { 0.6f, 1.0f };
float proValues[3] = { 0.42f, 0.8f, 35.0f };

} // namespace

static std::unique_ptr<juce::Component> makeOffsetPads()
{
    auto c = std::make_unique<SxComponent> ("offsetPads");
    c->setSize (560, 180);
    const char* titles[] = { "offset pad", "ring mode" };
    for (int i = 0; i < 2; ++i)
    {
        caption (*c, titles[i], i * 120, 0, 110);
        auto* pad = new SxOffsetControl ("offset" + juce::String (i));
        pad->setBounds (10 + i * 120, 20, 54, 54);
        pad->ringMode = i == 1;
        pad->setAnglePointer (&padAngles[i]);
        pad->setDistancePointer (&padDistances[i]);
        pad->updateFromModel();
        c->addAndMakeVisible (pad);
    }
    caption (*c, "brush size slider", 260, 0, 200);
    auto* brush = new SxBrushSizeSlider ("brushSize");
    // The range comes before the value: a JUCE slider starts with 0 to 10 and would clamp 60 to
    // 10.
    brush->slider->setRange (1.0, 200.0, 1.0);
    brush->slider->setValue (60.0, juce::dontSendNotification);
    brush->setBounds (260, 24, 200, 30);
    c->addAndMakeVisible (brush);

    caption (*c, "its preview (size 60 at zoom 1)", 260, 60, 220);
    auto* back = new SxColorComponent();
    back->setColor ((int) 0x000000ffu);
    back->setBounds (260, 80, 100, 100);
    c->addAndMakeVisible (back);
    // The 60 repeats the slider's value by hand; nothing here links the two, so change both
    // together, and the caption with them.
    auto* preview = new SxBrushPreviewBox (60);
    preview->setBounds (0, 0, 100, 100);
    back->addAndMakeVisible (preview);
    return c;
}

TW_GALLERY_SECTION ("Further: offset pad and brush size", makeOffsetPads);

static std::unique_ptr<juce::Component> makeProRows()
{
    auto c = std::make_unique<SxComponent> ("proRows");
    c->setSize (280, 130);
    auto* holder = new SxComponent ("proHolder");
    holder->setBounds (0, 0, 260, 130);
    c->addAndMakeVisible (holder);
    const char* labels[] = { "Red", "Brush Opacity", "Brush Size" };
    for (int i = 0; i < 3; ++i)
    {
        // Both branches must yield one pointer type, so the brush size row is handled as an
        // SxLabelSliderPro from here on.
        auto* row = i == 2 ? new SxProBrushSizeSlider ("manualBrushSizeSlider01", nullptr, labels[i], false)
                           : new SxLabelSliderPro ("row" + juce::String (i), nullptr, labels[i], false);
        auto* rowHolder = new SxComponent ("rowHolder" + juce::String (i));
        rowHolder->setBounds (0, i * 40, 260, 34);
        holder->addAndMakeVisible (rowHolder);
        rowHolder->addAndMakeVisible (row);
        // Only the brush size needs its own range, since its value of 35 is on another scale than
        // the 0.42 and 0.8 of the other rows.
        if (i == 2)
            row->setSliderRange (5, 250, 1);
        row->setValuePointer (&proValues[i]);
        row->updateFromModel();
    }
    return c;
}

TW_GALLERY_SECTION ("Further: pro slider rows", makeProRows);
