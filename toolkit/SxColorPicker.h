#pragma once
#include "toolkit/SxColourSelectorBase.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxEyedropperView.h"
#include <JuceHeader.h>
#include <memory>

class SxCallOutBox;
class SxDialogPanelComponent;

// Packed colours: bytes alpha, red, green, blue from the lowest (the looks' pixel words).
juce::uint32 sxPackColour (juce::Colour c) noexcept;
juce::Colour sxUnpackColour (juce::uint32 packed) noexcept;

// Told of a colour chosen in a picker; picker is the reporting chip. Not deleted through this
// interface.
class SxColorPickerCallback
{
public:
    virtual void colorChanged (juce::Component* picker, juce::uint32 packed) = 0;

protected:
    ~SxColorPickerCallback() = default;
};

// Told when the user is done with a colour selector (no selector of the toolkit says so yet).
class SxColourSelectorDelegate
{
public:
    virtual ~SxColourSelectorDelegate() = default;
    virtual void colourSelectorDone() {}
};

// The picker's colour selector: the current colour at the top, the colour field with its hue strip,
// and red, green, blue (and, when switched on, alpha) sliders with small editable number boxes.
// Every step of the user's drags is announced, so the picker's owner sees every colour passed.
class SxColorSelector : public SxColourSelectorBase
{
public:
    SxColorSelector (int sectionFlags, int edgeGap, int gapAroundColourSpace);

    // The field and the strip fill the space between the preview and the sliders.
    void resized() override;

    SxColourSelectorDelegate* delegate = nullptr; // not owned
};

// A colour chip. A click opens the colour selector beside it (or in a "Select Color" dialog); while
// the simple call-out is open a release over the image view's picture takes that pixel's colour.
// Each change is written to the bound model colour and reported to the callback.
class SxColorPicker : public GenericAppDocumentMouseInterceptCallback,
                      public juce::Button,
                      public SxUpdateComponent,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public SxControlChangedCallback,
                      public juce::KeyListener
{
public:
    SxColorPicker (const juce::String& name, juce::Colour colour, juce::Colour frameColour, bool extraFlag,
                   bool useDialog);
    ~SxColorPicker() override;

    void interceptMouseUp (const juce::MouseEvent& e) override;
    virtual void setAlphaEditing (bool on);

    // Ignored while the colour flag is off.
    void setColor (juce::uint32 packed);
    // The selector's current colour, packed.
    juce::uint32 getColor() const;
    void setColorFlag (bool on);
    void setNotifyOnChange (bool on) { notifyOnChange = on; }
    void setNotifyOnClose (bool on) { notifyOnClose = on; }

    void updateFromModel() override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    // The dialog's call-out closed.
    void controlChanged (juce::Component* sender) override;
    // Escape on the full-window dialog acts as Done.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Button::keyPressed;

    // The packed form the picker reports: the colour's alpha only while alpha editing is on.
    juce::uint32 packForReport (juce::Colour c) const noexcept;
    SxColorSelector* getSelector() const noexcept { return selector.get(); }
    bool isOpen() const noexcept { return callOutBox != nullptr || dialogPanel != nullptr; }

    SxColorPickerCallback* callback = nullptr;
    SxCallOutBox* callOutBox = nullptr;
    bool colorFlag = true;
    bool useDialog;
    bool notifyOnChange = true;
    bool notifyOnClose = false;
    bool dialogInCallOut = false;
    juce::Colour color;
    juce::Colour frameColor;
    SxDialogPanelComponent* dialogPanel = nullptr;
    juce::ImageButton* doneButton = nullptr;
    juce::uint32* colorPointer = nullptr; // the model colour; not owned
    bool extraFlag;
    bool alphaEditing = false;

protected:
    void openSelector();
    void openDialog (juce::Component* app);
    // Done, Escape, or the dialog's call-out closing: tears the dialog down and reports.
    void closeDialog (bool fromCallOut);
    // The image view of the popup host, when it offers the eyedropper.
    static SxEyedropperView* eyedropperView();
    // The chip's bounds in target's coordinates.
    juce::Rectangle<int> chipAreaIn (juce::Component* target) const;
    // Runs the open call-out's modal loop; false when the picker went away meanwhile.
    bool runCallOutLoop();
    // Puts a colour the user picked into the host's colour history (when there is one).
    static void rememberPicked (juce::uint32 packed);
    // The selector's colour when it opened: closing it on another colour counts as a pick.
    void notePickStart() { colourAtOpen = packForReport (selector->getCurrentColour()); }
    void rememberIfPicked();
    // Replaces the selector (subclasses with other sections); the old one must not be showing.
    void replaceSelector (int sectionFlags);

    std::unique_ptr<SxColorSelector> selector;
    bool listening = false;
    bool inModalLoop = false;
    juce::uint32 colourAtOpen = 0;
};

// A row of a right-aligned text and a chip, bound to one packed colour of a model.
class SxLabelColorPicker : public SxComponent, public juce::Button::Listener, public SxColorPickerCallback
{
public:
    // colorPointer must be set: the row reads it at once.
    SxLabelColorPicker (const juce::String& name, const juce::String& labelText, juce::uint32* colorPointer, bool large,
                        bool useDialog);
    ~SxLabelColorPicker() override;

    void setColorPointer (juce::uint32* pointer) { colorPointer = pointer; }
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void updateFromModel() override;
    void buttonClicked (juce::Button*) override;

    juce::Label* label = nullptr;
    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* controlCallback = nullptr;
    juce::uint32* colorPointer = nullptr;
};
