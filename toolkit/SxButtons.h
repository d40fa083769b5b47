#pragma once
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>

// The toolkit's picture-based widgets. Their compiled-in pictures are drawn at half their pixel
// size; the slice-based ones keep their caps at half the cap picture's width and stretch the middle.

// A named image component that a container may register with its other children (it is bound to
// nothing). It paints its image with its own resampling quality, medium unless the owner sets one.
class SxImageComponent : public juce::ImageComponent, public SxUpdateComponent
{
public:
    explicit SxImageComponent (const juce::String& name);
    ~SxImageComponent() override;

    void updateFromModel() override {}

    void setResamplingQuality (juce::Graphics::ResamplingQuality quality);
    juce::Graphics::ResamplingQuality getResamplingQuality() const noexcept { return resamplingQuality; }

    void paint (juce::Graphics& g) override;

private:
    juce::Graphics::ResamplingQuality resamplingQuality = juce::Graphics::mediumResamplingQuality;
};

// A named image button, the base of the toolkit's image buttons. Owners set its pictures with
// setImages (the framework's arguments) and listen to it as to any button.
class SxImageButton : public juce::ImageButton, public SxUpdateComponent
{
public:
    explicit SxImageButton (const juce::String& name);
    ~SxImageButton() override;

    void updateFromModel() override {}

    // The framework's setImages; the settings are also kept here, where subclasses that paint the
    // pictures their own way can read them (the framework keeps its copies private).
    void setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions, const juce::Image& imageWhenNormal, float imageOpacityWhenNormal,
                    juce::Colour overlayColourWhenNormal, const juce::Image& imageWhenOver, float imageOpacityWhenOver,
                    juce::Colour overlayColourWhenOver, const juce::Image& imageWhenDown, float imageOpacityWhenDown,
                    juce::Colour overlayColourWhenDown, float hitTestAlphaThreshold = 0.0f);

protected:
    struct ImageSettings
    {
        bool rescaleWithButton = false;
        bool preserveProportions = true;
        float normalOpacity = 1.0f, overOpacity = 1.0f, downOpacity = 1.0f;
        juce::Colour normalOverlay, overOverlay, downOverlay;
        juce::uint8 alphaThreshold = 0;
    };
    ImageSettings imageSettings;
};

// A text button drawn as a filled rounded rectangle; the colours are packed (bytes alpha, red,
// green, blue in memory). Hovering does not change the drawing.
class SxRoundRectangleButton : public juce::Button, public SxUpdateComponent
{
public:
    SxRoundRectangleButton (const juce::String& name, const juce::String& text, const juce::String& tooltip,
                            int cornerRadius, int outlineColor, int outlineDownColor, int fillColor, int fillDownColor);
    ~SxRoundRectangleButton() override;

    void updateFromModel() override {}
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    juce::Label* label = nullptr; // null when the text is empty
    juce::String text;
    juce::int32 cornerRadius;
    int outlineColor, outlineDownColor, fillColor, fillDownColor;
};

// The framework colour of a packed toolkit colour (bytes alpha, red, green, blue in memory).
juce::Colour sxColourFromPacked (int packed) noexcept;

// A text button drawn from three picture slices (a normal and an active set). With activeLook the
// button shows the active pictures while it is enabled.
class SxThreeImageButton : public juce::Button, public SxUpdateComponent
{
public:
    SxThreeImageButton (const juce::String& name, const juce::String& text, bool activeLook);
    ~SxThreeImageButton() override;

    void updateFromModel() override {}
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    virtual juce::Component* getLabel() { return label; }

    juce::Image leftImage, centerImage, rightImage;
    juce::Image leftActiveImage, centerActiveImage, rightActiveImage;
    bool highlighted = false; // paint the active set at full opacity in every state; set directly
    bool activeLook;
    juce::String text;
    juce::Label* label = nullptr; // null when the text is empty

protected:
    // Enabling goes through the framework (sxSetEnabled), which tells us here; the pictures follow.
    void enablementChanged() override;

private:
    void loadImages();
};

// Draws a horizontal strip from three pictures: caps at half their picture's width, the middle
// stretched between them, all over the full height.
class HorizontalTileComponent : public juce::Component
{
public:
    HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right);
    ~HorizontalTileComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Image leftImage, middleImage, rightImage;
};

// Told of a file dropped on a button that accepts drops: the file's full path.
class SxFileDropReceiver
{
public:
    virtual ~SxFileDropReceiver() = default;
    virtual void fileDropped (const juce::String& fullPath) = 0;
};

// An image button whose picture covers the whole button, centred and cut off where it overhangs
// (preset thumbnails). It can accept image-file drops and hand the path to its receiver.
class SxScaleToFillImageButton : public SxImageButton, public juce::FileDragAndDropTarget
{
public:
    SxScaleToFillImageButton (const juce::String& name, SxFileDropReceiver* dropReceiver, bool acceptDrops);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    bool hitTest (int x, int y) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Where the picture was last drawn (the button's hit-test area for it).
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }

    bool acceptDrops;
    SxFileDropReceiver* dropReceiver; // required when acceptDrops is set; not owned

private:
    juce::Rectangle<int> imageBounds;
};
