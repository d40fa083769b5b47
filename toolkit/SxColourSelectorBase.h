#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

// The toolkit's own hue-saturation-value colour selector: a square saturation/value field, a
// vertical hue strip, a preview of the colour, red/green/blue/alpha sliders with decimal values and
// optional swatches. Owners register as change listeners and read getCurrentColour when told.
//
// What is announced: a change made with announce set, the end of a drag in the field, the strip or
// a slider, and, while notifyContinuously is set, every change. A subclass that wants every step of
// the user's drags announced (but not the colours its owner sets quietly) sets announceUserSteps.
class SxColourSelectorBase : public juce::Component, public juce::ChangeBroadcaster, public juce::Slider::Listener
{
public:
    enum SectionFlags
    {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        showSliders = 4,
        showColourspace = 8
    };

    SxColourSelectorBase (int sectionFlags = showColourAtTop | showSliders | showColourspace, int edgeGap = 4,
                          int gapAroundColourSpace = 7);
    ~SxColourSelectorBase() override;

    // The colour; its alpha is 255 unless the alpha section is shown.
    juce::Colour getCurrentColour() const;
    // Nothing when the colour is the current one.
    void setCurrentColour (juce::Colour newColour, bool announce);
    // Clamped to 0..1; nothing when nothing changes.
    void setHue (float newHue, bool announce);
    void setSV (float newSaturation, float newValue, bool announce);
    float getHue() const noexcept { return h; }
    float getSaturation() const noexcept { return s; }
    float getValue() const noexcept { return v; }

    // Refreshes sliders, field, strip and preview from the colour; sends a change message when
    // announce or notifyContinuously is set.
    void update (bool announce);

    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour (int) const { return juce::Colours::black; }
    virtual void setSwatchColour (int, const juce::Colour&) {}

    int getSectionFlags() const noexcept { return flags; }
    // Switches the alpha section (its slider and the alpha of the colour) after construction.
    void setAlphaChannelShown (bool shown);

    // The sliders in the order red, green, blue, alpha; null without the slider section.
    juce::Slider* getSlider (int index) const;
    juce::Component* getColourSpace() const noexcept;
    juce::Component* getHueStrip() const noexcept;
    juce::Component* getSwatch (int index) const;
    int getNumSwatchComponents() const noexcept { return (int) swatchComponents.size(); }
    juce::Rectangle<int> getPreviewArea() const noexcept { return previewArea; }
    // The marker of the field and of the strip (children of those).
    juce::Component* getColourSpaceMarker() const noexcept;
    juce::Component* getHueMarker() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Exact conversions between 8-bit colours and hue, saturation and value (each 0..1): a colour
    // turned into hue, saturation and value and back is the same colour.
    static void colourToHsv (juce::Colour c, float& hue, float& saturation, float& value) noexcept;
    static juce::Colour hsvToColour (float hue, float saturation, float value, juce::uint8 alpha) noexcept;

    bool notifyContinuously = false;

    class ColourComponentSlider;
    class ColourSpaceView;
    class ColourSpaceMarker;
    class HueSelectorComp;
    class HueSelectorMarker;
    class SwatchComponent;

protected:
    // A user's step (a drag in the field or the strip, a slider move): announced only when
    // announceUserSteps is set (or notifyContinuously).
    void userStep();
    // Lays out the sliders from y on and the swatches after them (shared by subclasses that place
    // the field and the strip their own way).
    void layoutSlidersAndSwatches (int y, int sliderSpace);
    // The slider section's height and the swatch section's height for the current size.
    int sliderSpaceFor() const;
    int swatchSpaceFor() const;
    int topSpaceFor() const;

    bool announceUserSteps = false;
    juce::Rectangle<int> previewArea;
    int edgeGap;
    std::unique_ptr<ColourSpaceView> colourSpace;
    std::unique_ptr<HueSelectorComp> hueSelector;

private:
    friend class ColourSpaceView;
    friend class HueSelectorComp;
    friend class SwatchComponent;

    juce::Colour colourFromSliders() const;
    int numSliders() const noexcept { return (flags & showAlphaChannel) != 0 ? 4 : 3; }

    juce::Colour colour { juce::Colours::white };
    float h = 0.0f, s = 0.0f, v = 1.0f;
    std::unique_ptr<ColourComponentSlider> sliders[4];
    std::vector<std::unique_ptr<SwatchComponent>> swatchComponents;
    int flags;

    JUCE_DECLARE_NON_COPYABLE (SxColourSelectorBase)
};

// A slider of one channel: 0 to 255 in whole steps, shown and typed as a decimal number.
class SxColourSelectorBase::ColourComponentSlider : public juce::Slider
{
public:
    explicit ColourComponentSlider (const juce::String& name);
    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
};

class SxColourSelectorBase::ColourSpaceMarker : public juce::Component
{
public:
    ColourSpaceMarker();
    void paint (juce::Graphics& g) override;
};

// The saturation (across) and value (down) field at the current hue.
class SxColourSelectorBase::ColourSpaceView : public juce::Component
{
public:
    ColourSpaceView (SxColourSelectorBase& owner, int edgeSize);
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    // Re-renders when the hue moved, then places the marker.
    void updateIfNeeded();
    void updateMarker();

    ColourSpaceMarker marker;
    float lastHue = 0.0f;
    int edge;
    juce::Image cachedImage;

private:
    SxColourSelectorBase& owner;
};

class SxColourSelectorBase::HueSelectorMarker : public juce::Component
{
public:
    HueSelectorMarker();
    void paint (juce::Graphics& g) override;
};

// The vertical hue strip.
class SxColourSelectorBase::HueSelectorComp : public juce::Component
{
public:
    HueSelectorComp (SxColourSelectorBase& owner, int edgeSize);
    void paint (juce::Graphics& g) override;
    void resized() override { updateMarker(); }
    void mouseDown (const juce::MouseEvent& e) override { mouseDrag (e); }
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void updateMarker();

    HueSelectorMarker marker;
    int edge;

private:
    SxColourSelectorBase& owner;
};

// One swatch: a click offers to take its colour or to store the current colour in it.
class SxColourSelectorBase::SwatchComponent : public juce::Component
{
public:
    SwatchComponent (SxColourSelectorBase& owner, int index);
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    // The menu's result: 1 takes the swatch's colour, 2 stores the current colour in the swatch.
    void menuChosen (int result);

    int index;

private:
    SxColourSelectorBase& owner;
};
