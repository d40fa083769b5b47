#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxColourHistoryStore.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxSlider.h"
#include "toolkit_extra/SxColorPalettes.h"
#include <JuceHeader.h>
#include <memory>

class SxImageComponent;
class SxLabel;
class SxSliderLookAndFeel;

// A painting colour with the application's colour history: a labelled chip that opens the colour
// selector, and under it 27 swatches of the history with buttons to add the chosen colour, erase
// it, load a saved palette into the history, save the history as a named palette and reset it.
// The chosen colour lives in a packed colour of the owner, who is told after each change.
class SxLabelColorPickerWithColorHistory : public SxComponent,
                                           public juce::Button::Listener,
                                           public SxColorPickerCallback,
                                           public ColorHistoryChangedCallback,
                                           public SxNamingDialogCallback,
                                           public SxColorPaletteListCallback,
                                           public SxColourSelectorDelegate
{
public:
    // history must outlive the row; the row becomes its listener.
    SxLabelColorPickerWithColorHistory (const juce::String& name, const juce::String& labelText,
                                        SxColourHistoryStore* history, juce::uint32* color, bool unused,
                                        bool dialogMode);
    ~SxLabelColorPickerWithColorHistory() override;

    virtual void openPaletteList();
    // Writes the history as the palette of that name; false, after telling the user why, when it
    // was not written (no usable name, the user kept the existing palette, or a write failed).
    virtual bool savePalette (juce::String name);

    void setColorPointer (juce::uint32* pointer) { color = pointer; }
    void updateFromModel() override;
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void buttonClicked (juce::Button* button) override;
    void nameEntered (juce::String name) override;
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;
    void colorHistoryChanged (std::vector<juce::uint32> colours, bool userAction) override;
    void colourSelectorDone() override;

    SxColorPicker* chip = nullptr;
    SxControlChangedCallback* owner = nullptr;
    EaseComponentAnimator animator;
    SxColourHistoryStore* history;
    juce::Array<SxColorButton*> colorButtons;
    juce::ImageButton* removeButton = nullptr;
    SxImageComponent* selectionFrame = nullptr;
    SxComponent* buttonContainer = nullptr;
    SxLabel* paletteLabel = nullptr;
    juce::uint32* color;

protected:
    // The questions and the report the row puts to the user; tests answer them.
    virtual bool confirmOverwrite();
    virtual bool confirmReset();
    virtual void reportSaveFailure (const juce::String& reason);
};

// The application colour history's swatches, with the add, erase and palette buttons; what the
// buttons mean is left to the owner.
class ColorHistoryComponentOwner
{
public:
    virtual ~ColorHistoryComponentOwner() = default;
    virtual void addCurrentColor() {}
    virtual void removeCurrentColor() {}
    virtual void historyColorChosen (juce::uint32 packed) {}
};

// A full colour selector for a packed colour of its owner: the toolkit's selector on top, 14
// history swatches, red, green and blue rows from 0 to 255, and buttons to add the colour to the
// history, erase it from there, and load or name a palette.
class SxColorSelectorPro : public SxComponent,
                           public juce::ChangeListener,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public ColorHistoryChangedCallback,
                           public SxPopoverComboBoxCallback,
                           public SxNamingDialogCallback,
                           public SxColorPaletteListCallback
{
public:
    SxColorSelectorPro (const juce::String& name, SxColourHistoryStore* history, SxControlChangedCallback* owner,
                        juce::uint32* color, int sectionFlags, int edgeGap, int gapAroundColourSpace);
    ~SxColorSelectorPro() override;

    virtual void setHistoryColors (std::vector<juce::uint32> colours);

    void updateFromModel() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button* button) override;
    void popoverItemChosen (SxPopoverComboBox* sender, int index) override;
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;
    void nameEntered (juce::String) override {}
    void colorHistoryChanged (std::vector<juce::uint32>, bool) override {}

    SxColourHistoryStore* history;
    SxColourSelectorBase* selector = nullptr;
    SxControlChangedCallback* owner;
    juce::uint32* color;
    juce::Array<SxColorButton*> colorButtons;
    SxLabelSliderPro* redSlider = nullptr;
    SxLabelSliderPro* greenSlider = nullptr;
    SxLabelSliderPro* blueSlider = nullptr;
    juce::ImageButton* loadButton = nullptr;
    juce::ImageButton* removeButton = nullptr;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    bool fromHistory = false;
    std::unique_ptr<SxPopoverComboBox> popover;

private:
    std::unique_ptr<SxSliderLookAndFeel> selectorLook;
};

// The history strip alone: 14 swatches and the add, erase and palette buttons, reporting to its
// owner.
class ColorHistoryComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxPopoverComboBoxCallback,
                              public SxNamingDialogCallback,
                              public ColorHistoryChangedCallback,
                              public SxColorPaletteListCallback
{
public:
    // Registers itself as the history's listener (until it goes).
    ColorHistoryComponent (const juce::String& name, SxColourHistoryStore* history, ColorHistoryComponentOwner* owner);
    ~ColorHistoryComponent() override;

    virtual void setHistoryColors (std::vector<juce::uint32> colours);
    virtual void openPaletteList();
    virtual void savePalette (juce::String) {}

    void updateFromModel() override;
    void buttonClicked (juce::Button* button) override;
    void popoverItemChosen (SxPopoverComboBox* sender, int index) override;
    void nameEntered (juce::String name) override { savePalette (name); }
    void colorHistoryChanged (std::vector<juce::uint32>, bool) override {}
    void paletteChosen (juce::String name, std::vector<juce::uint32> colours) override;

    SxColourHistoryStore* history;
    ColorHistoryComponentOwner* owner;
    juce::Array<SxColorButton*> colorButtons;
    juce::ImageButton* loadButton = nullptr;
    juce::ImageButton* removeButton = nullptr;
    std::unique_ptr<SxPopoverComboBox> popover;
};

// The swatch colours of a history entry: its colour and a black frame, or, for an empty entry
// (alpha 0), its colour unframed (the frame made fully transparent).
juce::Colour sxHistorySwatchFrame (juce::uint32 entry);
