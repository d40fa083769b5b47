#pragma once
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

// A colour swatch button. The frame colour is never drawn as such: its alpha decides whether the
// swatch reacts to the pointer, and opaque black asks for a single black frame at rest.
class SxColorButton : public juce::Button, public SxUpdateComponent
{
public:
    SxColorButton (const juce::String& name, const juce::Colour& fillColour, const juce::Colour& frameColour,
                   bool framed);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // The colour the swatch is filled with while pressed (down) or hovered; for a swatch that
    // draws nothing while pressed (a transparent frame colour) the result is transparent.
    static juce::Colour pointerTint (juce::Colour fill, juce::Colour frame, bool down);

    juce::Colour fillColour, frameColour;
    bool framed;
};

// An image button that tells the application's control receiver when it is pressed and released
// (hold to compare); the receiver reads pressed.
class SxOriginalButton : public juce::ImageButton, public SxUpdateComponent
{
public:
    explicit SxOriginalButton (const juce::String& name);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    bool pressed = false;

private:
    void report();
};

// The three-slice button with a right-pointing arrow at its right end and a gold caption.
class SxRightArrowThreeImageButton : public SxThreeImageButton
{
public:
    SxRightArrowThreeImageButton (const juce::String& name, const juce::String& caption);
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    juce::Image arrowImage, arrowDownImage;
};

// A caption over a divider picture carrying one or two tool buttons.
class SxToolHoldingComponent : public SxComponent
{
public:
    SxToolHoldingComponent (const juce::String& name, const juce::String& caption, juce::Component* firstTool,
                            juce::Component* secondTool);
    virtual void toolHook() {}

    std::vector<juce::Component*> tools;
};

// A strip of equally sized image buttons side by side, each with its index as caption. The tile
// size is half the first button's normal picture (the pictures are drawn at half size).
class SxTiledButtons : public SxComponent, public juce::Button::Listener
{
public:
    explicit SxTiledButtons (int centred);
    ~SxTiledButtons() override;

    virtual void addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                            const juce::String& caption);
    virtual void addImage (const juce::Image& picture);
    // Rebuilds the strip from every button added so far; nothing without buttons.
    virtual void layoutButtons();

    void buttonClicked (juce::Button* b) override;

    int centred;
    juce::Array<juce::ImageButton*> buttons;
    juce::OwnedArray<juce::Component> images;
    juce::StringArray labels;
    SxComponent* strip = nullptr;
    int lastClickedIndex = -1;

private:
    std::vector<juce::Image> normalPictures;
};
