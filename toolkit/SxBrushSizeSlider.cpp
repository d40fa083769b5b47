/*
 * Previews a brush's size in a call-out while its slider moves. The first value change builds the
 * call-out and its disc; later changes only resize the disc, and each one restarts the closing
 * timer. When that timer fires or the slider is destroyed, closeCallOut takes everything down.
 * callOut, content and preview are set and cleared together, so a null callOut means that nothing
 * is open.
 */
#include "toolkit/SxBrushSizeSlider.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"

SxBrushPreviewBox::SxBrushPreviewBox (int size)
    : SxComponent (juce::String())
    , brushSize (size)
{
    setInterceptsMouseClicks (false, false);
}

float SxBrushPreviewBox::discDiameter (int size, float zoom)
{
    return (float) size * zoom * 0.9f - 2.0f;
}

void SxBrushPreviewBox::paint (juce::Graphics& g)
{
    auto* host = SxServices::current().zoom;
    const float d = discDiameter (brushSize, host != nullptr ? host->getDocumentZoom() : 1.0f);
    // Small brushes draw nothing: size 2 at zoom 1 gives 2 x 0.9 - 2 = -0.2.
    if (d <= 0.0f)
        return;
    g.setColour (juce::Colours::white);
    g.fillEllipse ((float) getWidth() * 0.5f - d * 0.5f, (float) getHeight() * 0.5f - d * 0.5f, d, d);
}

//==============================================================================
SxBrushSizeSlider::SxBrushSizeSlider (const juce::String& name)
    : SxSlider (name, nullptr)
{
    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->addListener (this);
}

SxBrushSizeSlider::~SxBrushSizeSlider()
{
    stopTimer (1000);
    closeCallOut();
    slider->removeListener (this);
}

void SxBrushSizeSlider::sliderValueChanged (juce::Slider*)
{
    const int size = (int) slider->getValue();
    if (callOut == nullptr)
    {
        content = new SxColorComponent();
        content->setColor ((int) 0x000000ffu);
        content->setBounds (0, 0, 150, 150);
        preview = new SxBrushPreviewBox (size);
        preview->setBounds (0, 0, 150, 150);
        content->addAndMakeVisible (preview);
        auto* host = SxServices::current().popups;
        auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
        // The slider's bounds are relative to its own parent, so they are converted to the popup
        // parent's coordinates; without one they stay as they are.
        const auto target = parent != nullptr ? parent->getLocalArea (getParentComponent(), getBounds()) : getBounds();
        callOut = new SxHorizontalCallOutBox (content, target, parent, false);
    }
    preview->setBrushSize (size);
    preview->repaint();
    startTimer (1000, closeAfterMs);
}

void SxBrushSizeSlider::closeCallOut()
{
    if (callOut == nullptr)
        return;
    callOut->dismiss();
    delete content;
    delete callOut;
    callOut = nullptr;
    content = nullptr;
    preview = nullptr;
}

void SxBrushSizeSlider::timerCallback (int timerId)
{
    // Stopping the timer here makes it fire once per burst of changes.
    stopTimer (timerId);
    if (timerId == 1000)
        closeCallOut();
}
