#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

// A dark rounded panel with an optional 25-pixel title bar, bottom strip and drop shadow.
class SxRoundedComponent : public SxComponent
{
public:
    SxRoundedComponent (const juce::String& name, float cornerSetting, bool showTitleBar, bool squareBottomCorners,
                        bool dropShadow, bool showBottomStrip);

    virtual void buildPaths();
    void paint (juce::Graphics& g) override;
    void resized() override { buildPaths(); }

    float outlineThickness = 3.0f;
    juce::int32 bottomStripHeight = 30;
    juce::int32 cornerSetting = 0; // stored only; the shapes use corner size 10
    bool showTitleBar = false;
    bool squareBottomCorners = false;
    bool showBottomStrip = false;
    bool plainRectangle = false;
    bool dropShadow = false;
    juce::Path shapePath, titleBarPath, bottomStripPath;
    juce::Image shadowImage; // made once, at the first size above zero
};

// A pop-up that is modal from its construction on and closes and deletes itself when a mouse
// release lands outside it (through SxComponent's dismissal).
class SxInputCloseComponent : public SxComponent
{
public:
    explicit SxInputCloseComponent (const juce::String& name);

    // Ends the modal state, tells the delegate, then deletes this component (and its children).
    void dismiss() override;
    void updateFromModel() override {}
    // Escape closes the pop-up as a click outside it does. While it is modal, the keys of the
    // blocked window come here.
    bool keyPressed (const juce::KeyPress& key) override;
};

// The toolkit's label; it can measure its text.
class SxLabel : public juce::Label
{
public:
    SxLabel (const juce::String& name, const juce::String& text);
    ~SxLabel() override;

    virtual void labelHook() {}
    // The width of the text in the label's font on one line (white space included), truncated,
    // plus the label's left border.
    virtual int getTextWidth();
};

// A component filled with one packed colour: bytes alpha, red, green, blue from the lowest.
class SxColorComponent : public SxComponent
{
public:
    SxColorComponent() = default;

    // Stores the colour; the owner repaints.
    virtual void setColor (int packed) { color = (juce::uint32) packed; }
    void paint (juce::Graphics& g) override;

    juce::uint32 color = 0xffffffffu; // opaque white
};

// A framework bubble message over the application component, pointing at the target (its bounds
// moved by the offset), white text, shown for durationMs; removed by a click and deleted after use.
// Nothing happens while no popup host is registered.
void showBubbleMessage (juce::Component* target, juce::AttributedString text, const float offset[2], int durationMs);
