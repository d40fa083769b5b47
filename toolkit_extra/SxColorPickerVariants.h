#pragma once
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <array>

// A chip whose selector edits the alpha too; a fully transparent colour shows as a black and white
// checkerboard. Its dialog closes with "OK".
class SxTransparentColorPicker : public SxColorPicker
{
public:
    SxTransparentColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outlineColour,
                              bool alphaEditing, bool dialogMode);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    // Escape acts as the dialog's OK while the dialog is open.
    bool keyPressed (const juce::KeyPress& key) override;
    using SxColorPicker::keyPressed;
    void buttonClicked (juce::Button* button) override;
    // Every change of the open selector is reported with its alpha.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void openFullDialog (juce::Component* app);
};

// A button painted as a two-by-two white and black checkerboard in a frame ("no colour").
class SxTransparencyColorButton : public juce::Button, public SxUpdateComponent
{
public:
    explicit SxTransparencyColorButton (const juce::String& name);
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

// A panel filled by one chip bound to a packed colour of its owner.
class SxColorPickerStandAlone : public SxComponent, public juce::Button::Listener, public SxColorPickerCallback
{
public:
    SxColorPickerStandAlone (const juce::String& name, const juce::String& unused, juce::uint32* color,
                             bool dialogMode);
    ~SxColorPickerStandAlone() override;

    void setColorPointer (juce::uint32* pointer) { color = pointer; }
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void updateFromModel() override;
    void buttonClicked (juce::Button*) override {}

    SxColorPicker* chip = nullptr;
    SxControlChangedCallback* owner = nullptr;
    juce::uint32* color;
};

// A label and N chips spread evenly over the row, each bound to a packed colour of the owner; a
// chip's change is written to its colour and reported with the row.
template <int N>
class SxLabelColorPickersRow : public SxComponent, public juce::Button::Listener, public SxColorPickerCallback
{
public:
    SxLabelColorPickersRow (const juce::String& name, const juce::String& labelText,
                            const std::array<juce::uint32*, N>& colours, bool dialogMode);
    ~SxLabelColorPickersRow() override;

    void setColorPointer (int index, juce::uint32* pointer) { colors[(size_t) index] = pointer; }
    void resized() override;
    void updateFromModel() override;
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void buttonClicked (juce::Button*) override {}

    std::array<SxColorPicker*, N> pickers {};
    SxControlChangedCallback* owner = nullptr;
    std::array<juce::uint32*, N> colors {};
};

// Five chips.
class SxLabelFiveColorPickers : public SxLabelColorPickersRow<5>
{
public:
    SxLabelFiveColorPickers (const juce::String& name, const juce::String& labelText, juce::uint32* c1,
                             juce::uint32* c2, juce::uint32* c3, juce::uint32* c4, juce::uint32* c5, bool dialogMode);
};

// Six chips.
class SxLabelSixColorPickers : public SxLabelColorPickersRow<6>
{
public:
    SxLabelSixColorPickers (const juce::String& name, const juce::String& labelText, juce::uint32* c1, juce::uint32* c2,
                            juce::uint32* c3, juce::uint32* c4, juce::uint32* c5, juce::uint32* c6, bool dialogMode);
};

// Seven swatches showing seven colours of a list (fixed at construction); a click reports the
// clicked swatch to the owner.
class SxLabelSevenColorButton : public SxComponent, public juce::Button::Listener
{
public:
    SxLabelSevenColorButton (const juce::String& name, const juce::String& labelText,
                             const std::array<juce::uint32, 7>& colours);
    ~SxLabelSevenColorButton() override;

    // The first swatch's tool tip.
    void setTooltip (const juce::String& text);
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void updateFromModel() override {}

    std::array<SxColorButton*, 7> swatches {};
    SxControlChangedCallback* owner = nullptr;
    std::array<const juce::uint32*, 7> entries {};
};
