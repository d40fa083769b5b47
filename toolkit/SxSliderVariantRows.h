#pragma once
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>
#include <memory>

class SxColorButton;
class SxImageComponent;
class SxLabel;
class SxRoundRectangleButton;

// Slider rows built around the row's one slider, with a mark, buttons or a rainbow of their own.
// The slider reports to its listeners and writes its bound float once, on release.

// A slider from -1 to 1 that starts at 0, with a mark under its middle; an optional second caption
// at the right end. 44 pixels high.
class SxNegativeToOneLabelSlider : public SxSlider
{
public:
    SxNegativeToOneLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                const juce::String& secondLabelText);
    ~SxNegativeToOneLabelSlider() override;

    SxImageComponent* zeroMark = nullptr; // a child
};

// A slider with a white and a black swatch button at its right end; a click on either is reported
// to the owner with the button as sender. An empty caption builds a bare slider row: no buttons.
class SxBlackAndWhiteButtonSlider : public SxSlider, public juce::Button::Listener
{
public:
    SxBlackAndWhiteButtonSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText);
    ~SxBlackAndWhiteButtonSlider() override;

    void setControlChangedCallback (SxControlChangedCallback* callback) { owner = callback; }
    void buttonClicked (juce::Button* button) override;

    SxColorButton* whiteButton = nullptr;
    SxColorButton* blackButton = nullptr;
    SxControlChangedCallback* owner = nullptr;
};

// Caption, slider and a push button in one 23-pixel line; the button is reported to the owner.
class SxLabelSliderButton : public SxSlider, public juce::Button::Listener
{
public:
    SxLabelSliderButton (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                         const juce::String& buttonText);
    ~SxLabelSliderButton() override;

    void setControlChangedCallback (SxControlChangedCallback* callback) { owner = callback; }
    void buttonClicked (juce::Button* button) override;

    SxLabel* label;
    SxRoundRectangleButton* button;
    SxControlChangedCallback* owner = nullptr;
};

// Draws a horizontal slider as a hue rainbow with a pair of white triangles at the value.
class SxHueSelectSliderLookAndFeel : public SxSliderLookAndFeel
{
public:
    SxHueSelectSliderLookAndFeel();

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 10; }

    // The two markers (downward from the top, upward from the bottom) for this slider position;
    // empty for styles other than horizontal and vertical.
    static juce::Path markerPath (int x, int y, int width, float sliderPos, int sliderHeight, int thumbRadius,
                                  juce::Slider::SliderStyle style);
};

// Further slider drawings a slider look-and-feel may offer (none of the toolkit's installs them).
// Same arguments as the framework's linear-slider drawings.
namespace sxsliderdrawing
{
// The phone thumb picture at a third of its size, centred on the thumb; half opacity when disabled.
void drawSmallImageThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          juce::Slider::SliderStyle, juce::Slider&);
// The large thumb picture at half its size.
void drawLargeImageThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          juce::Slider::SliderStyle, juce::Slider&);
// A grey gradient track with a lighter part up to the thumb (horizontal) or a plain one (vertical).
void drawTrack (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle,
                juce::Slider&);
} // namespace sxsliderdrawing

// A caption over a slider drawn as a hue rainbow; 67 pixels high, 10 pixels in from the parent's
// left. The rainbow stays when the slider is disabled and enabled again.
class SxHueSelectionSlider : public SxSlider, public juce::Button::Listener, public SxControlChangedCallback
{
public:
    SxHueSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText);
    ~SxHueSelectionSlider() override;

    void setControlChangedCallback (SxControlChangedCallback* callback) { owner = callback; }
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component*) override {}

    SxControlChangedCallback* owner = nullptr;

private:
    std::unique_ptr<SxHueSelectSliderLookAndFeel> hueLookAndFeel;
};
