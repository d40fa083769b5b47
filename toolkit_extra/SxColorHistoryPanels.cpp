/*
 * Shows the application's colour history as rows of swatches, in three panels that let the user
 * pick, add and erase colours and exchange the whole history for a saved palette. The swatches are
 * views of a shared history store: each carries its entry's index in its name, and a refresh
 * copies the store's entries back into them. A click is dispatched by button name, changes the
 * store or a packed colour belonging to the owner, and the owner is then told. Naming dialogs and
 * palette lists answer later through callbacks, so a panel must still exist when they do. Pointers
 * to the store and the colour are not owned and are used without a null check.
 */
#include "toolkit_extra/SxColorHistoryPanels.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
const juce::String paletteLabelText ("Color Palette : ");

// Packed colours keep alpha in the lowest byte, so only that byte decides: 0x0080ff00 counts as
// empty although its other bytes are set, while 0x000000ff is opaque black and counts as used.
bool isEmptyEntry (juce::uint32 entry) noexcept
{
    return (entry & 0xffu) == 0;
}

// Allocates the label and leaves it as a child of the parent. JUCE parents do not delete their
// children by themselves, so the panels here end with deleteAllChildren, and callers may ignore
// the returned pointer. The label lets mouse clicks through to whatever lies beneath it.
juce::Label* makeLabel (juce::Component& parent, const juce::String& name, const juce::String& text,
                        const juce::String& bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
    sxSetBoundsExpression (*label, bounds);
    return label;
}

// Builds a button from two pictures, the named one and the same name with "_down" for the pressed
// state; hovering shows the normal picture. The flags given to setImages keep the button's size
// and stretch the picture to fill it without preserving proportions. The button joins its parent
// before its bounds are set, because those expressions may refer to parent.width. As with
// makeLabel, deletion is left to the parent's deleteAllChildren.
juce::ImageButton* makeImageButton (juce::Component& parent, juce::Button::Listener* listener, const juce::String& name,
                                    const juce::String& image, const juce::String& bounds, const juce::String& tip)
{
    auto* button = new juce::ImageButton (name);
    parent.addAndMakeVisible (button);
    const auto normal = sxUiImage (image), down = sxUiImage (image + "_down");
    button->setImages (false, true, false, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                       juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
    sxSetBoundsExpression (*button, bounds);
    button->setTooltip (tip);
    button->addListener (listener);
    return button;
}

// The index at the end of a swatch's name ("colorButton12" is 12).
int swatchIndex (const juce::Button& button)
{
    return button.getName().substring (juce::String ("colorButton").length()).getIntValue();
}

// The order of the addItem calls is a contract with the popoverItemChosen methods, which take
// index 0 as load and index 1 as save. The caller owns the returned menu.
SxPopoverComboBox* makePaletteMenu (SxPopoverComboBoxCallback* callback)
{
    auto* box = new SxPopoverComboBox ("popoverBox", 125, 200, true);
    box->callback = callback;
    box->addItem ("Load Palette");
    box->addItem ("Save Palette");
    return box;
}

// The two colours are set as fields, so the repaint has to be requested here for them to be seen.
void setSwatch (SxColorButton& swatch, juce::Colour fill, juce::Colour frame)
{
    swatch.fillColour = fill;
    swatch.frameColour = frame;
    swatch.repaint();
}
} // namespace

juce::Colour sxHistorySwatchFrame (juce::uint32 entry)
{
    return isEmptyEntry (entry) ? juce::Colours::transparentBlack : juce::Colours::black;
}

//==============================================================================
SxLabelColorPickerWithColorHistory::SxLabelColorPickerWithColorHistory (const juce::String& name,
                                                                        const juce::String& labelText,
                                                                        SxColourHistoryStore* store,
                                                                        juce::uint32* colour, bool, bool dialogMode)
    : SxComponent (name)
    , history (store)
    , color (colour)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 200"));
    // The store reports to one callback at a time, so the panel registered last is the one that
    // hears of changes.
    history->setChangeCallback (this);

    // The palette label and the swatches sit in a container of their own so that paletteChosen can
    // fade them in together while the chip and the buttons stay visible.
    buttonContainer = new SxComponent ("colorButtonContainerComp");
    addAndMakeVisible (buttonContainer);
    buttonContainer->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    // The container covers the whole row but does not take clicks itself; only its children do.
    buttonContainer->setInterceptsMouseClicks (false, true);

    makeLabel (*this, "SxLabelColorPickerWithColorHistoryLabel", labelText, "0, 0, left + 150, top + 23");
    makeLabel (*this, "SxLabelColorPickerWithColorHistoryPaletteLabel", "Color Palettes",
               "100, 0, left + 150, top + 23");

    chip = new SxColorPicker (name + "Color", juce::Colours::black, juce::Colours::black, false, dialogMode);
    addAndMakeVisible (chip);
    sxSetBoundsExpression (*chip, "10, 23, left + 35, top + 35");
    chip->callback = this;
    chip->setColor (*color);
    // Makes the selector report its end to colourSelectorDone, which closes the call-out box.
    chip->getSelector()->delegate = this;

    paletteLabel = new SxLabel ("brushSize", paletteLabelText);
    paletteLabel->setFont (juce::Font (12.0f));
    paletteLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    buttonContainer->addAndMakeVisible (paletteLabel);
    paletteLabel->setSize (190, 23);
    sxSetBoundsExpression (*paletteLabel, "0, 64, left + 190, top + 23");
    paletteLabel->setJustificationType (juce::Justification::left);

    // Lays out three rows of nine. Swatch 12 falls in column 3 of row 1, so x is 10 + 24 * 3 = 82
    // and y is 90 + 28 * 1 = 118.
    for (int i = 0; i < 27; ++i)
    {
        const int x = 10 + 24 * (i % 9), y = 90 + 28 * (i / 9);
        const auto entry = history->entry (i);
        auto* swatch = new SxColorButton ("colorButton" + juce::String (i), sxUnpackColour (entry),
                                          sxHistorySwatchFrame (entry), true);
        buttonContainer->addAndMakeVisible (swatch);
        sxSetBoundsExpression (*swatch, juce::String (x) + ", " + juce::String (y) + ", left + 20, top + 20");
        swatch->addListener (this);
        // The position in this array must equal both the history index and the number in the
        // swatch's name, since updateFromModel uses the first and swatchIndex the second.
        colorButtons.add (swatch);
    }

    makeImageButton (*this, this, "addColorButton", "tool_M_add_lessSpace", "55, 17, left + 22, top + 28",
                     "Add the chosen color to the color palette");
    removeButton = makeImageButton (*this, this, "removeColorButton", "tool_M_delete_lessSpace",
                                    "55, 40, left + 22, top + 22", "Erase the selected color from the palette");
    // Erasing is possible only while a swatch is marked as selected, and nothing is selected at
    // the start.
    sxSetEnabled (*removeButton, false);

    auto* load = new SxThreeImageButton ("loadButton", "Load", false);
    addAndMakeVisible (load);
    sxSetBoundsExpression (*load, "90, 29, left + 50, top + 23");
    load->setTooltip ("Load in a color palette");
    load->addListener (this);

    auto* save = new SxThreeImageButton ("saveButton", "Save", false);
    addAndMakeVisible (save);
    sxSetBoundsExpression (*save, "150, 29, left + 50, top + 23");
    save->setTooltip ("Save a color palette to use later");
    save->addListener (this);

    auto* reset = new SxImageButton ("resetToolButton");
    const auto resetImage = sxUiImage ("icon_Mtab_reset"), resetDown = sxUiImage ("icon_Mtab_reset_active");
    reset->setImages (false, true, true, resetImage, 1.0f, juce::Colours::transparentBlack, resetImage, 1.0f,
                      juce::Colours::transparentBlack, resetDown, 1.0f, juce::Colours::transparentBlack);
    addAndMakeVisible (reset);
    sxSetBoundsExpression (*reset, "210, 27, left + 24, top + 24");
    reset->setTooltip ("Reset the color palette. This removes the palette to allow for a new one to be created.");
    reset->addListener (this);

    // The frame is one pixel larger than a 20 pixel swatch on every side. It is added last so that
    // it is drawn above the swatches, and it ignores the mouse so that the swatch under it stays
    // clickable. It is shown and hidden through its alpha.
    selectionFrame = new SxImageComponent (juce::String());
    selectionFrame->setBounds (0, 0, 22, 22);
    selectionFrame->setImage (sxUiImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
    selectionFrame->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (selectionFrame);
    selectionFrame->setAlpha (0.0f);
}

SxLabelColorPickerWithColorHistory::~SxLabelColorPickerWithColorHistory()
{
    // Another panel may have registered with the store since, and clearing its callback would cut
    // it off, so only this panel's own registration is withdrawn. The cast gives the address of
    // the callback base, which can differ from this in a class with several bases.
    if (history->getChangeCallback() == static_cast<ColorHistoryChangedCallback*> (this))
        history->setChangeCallback (nullptr);
    // Stops a running fade before the container it works on is deleted.
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxLabelColorPickerWithColorHistory::updateFromModel()
{
    // Without swatches the row is still being built and the chip may not exist yet. The
    // constructor makes the chip and the palette label before the first swatch, so past this check
    // both can be used.
    if (colorButtons.isEmpty())
        return;
    chip->setColor (*color);
    chip->repaint();
    bool anyColour = false;
    for (int i = 0; i < colorButtons.size(); ++i)
    {
        const auto entry = history->entry (i);
        setSwatch (*colorButtons[i], sxUnpackColour (entry), sxHistorySwatchFrame (entry));
        anyColour = anyColour || ! isEmptyEntry (entry);
    }
    // The palette label is hidden when every swatch stands for an empty entry, as there is then no
    // palette to name.
    paletteLabel->setVisible (anyColour);
    repaint();
}

void SxLabelColorPickerWithColorHistory::colorChanged (juce::Component*, juce::uint32 packed)
{
    // A report of the colour already held must not clear the selection. This matters after a
    // swatch click, which stores the colour first and then sets it on the chip.
    if (packed == *color)
        return;
    *color = packed;
    // A colour picked in the selector does not belong to a swatch, so the frame and the erase
    // button are switched off together.
    selectionFrame->setAlpha (0.0f);
    sxSetEnabled (*removeButton, false);
    if (owner != nullptr)
        owner->controlChanged (this);
    updateFromModel();
}

// Tells buttons apart by name alone, so a renamed button stops working without any compile error.
// The frame's alpha and the erase button's enabled state are changed in pairs in each branch that
// touches them.
void SxLabelColorPickerWithColorHistory::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    // The test is on the beginning of the name and respects case, so "addColorButton" and
    // "removeColorButton" do not match it.
    if (name.startsWith ("colorButton"))
    {
        const auto entry = history->entry (swatchIndex (*button));
        if (isEmptyEntry (entry))
            return;
        *color = entry;
        // Centres the 22 pixel frame on the 20 pixel swatch: swatch 12 at 82, 118 puts it at 81,
        // 117. The swatch's position is relative to the container and the frame's to this row;
        // they agree only because the container starts at 0, 0.
        selectionFrame->setTopLeftPosition (button->getX() - 1, button->getY() - 1);
        selectionFrame->setAlpha (1.0f);
        updateFromModel();
        if (owner != nullptr)
            owner->controlChanged (this);
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "addColorButton")
    {
        history->addColor (color);
        // Marks the first swatch, which relies on the store putting an added colour at index 0.
        selectionFrame->setTopLeftPosition (colorButtons[0]->getX() - 1, colorButtons[0]->getY() - 1);
        selectionFrame->setAlpha (1.0f);
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "removeColorButton")
    {
        history->removeColor (color);
        selectionFrame->setAlpha (0.0f);
        sxSetEnabled (*removeButton, false);
    }
    else if (name == "loadButton")
        openPaletteList();
    else if (name == "saveButton")
        new SxNamingDialog ("saveDialog", this, "Save Color Palette");
    else if (name == "resetToolButton")
    {
        if (confirmReset())
        {
            // The frame goes first, as the swatch it marks is about to lose its colour.
            selectionFrame->setAlpha (0.0f);
            history->reset();
        }
    }
}

void SxLabelColorPickerWithColorHistory::openPaletteList()
{
    (new SxColorPaletteList())->show (this);
}

// Turns the typed name into a file stem, asks before replacing an existing palette, then writes
// the history. The return value tells nameEntered whether the name may be shown as the current
// palette.
bool SxLabelColorPickerWithColorHistory::savePalette (juce::String name)
{
    const auto stem = sxpalettes::stemFor (name);
    if (stem.isEmpty())
    {
        reportSaveFailure ("\"" + name + "\" cannot name a palette: use letters or digits.");
        return false;
    }
    // Different names can share a stem, for example "a/b" and "a:b" both give "a_b", so the
    // question is asked for the file and not for the typed name. Declining ends the save without a
    // failure message.
    if (sxpalettes::paletteFile (stem).exists() && ! confirmOverwrite())
        return false;
    SxPropertySet set;
    history->writePaletteSet (set);
    if (const auto written = sxpalettes::writePalette (stem, set, history->getColors()); written.failed())
    {
        reportSaveFailure (written.getErrorMessage());
        return false;
    }
    return true;
}

void SxLabelColorPickerWithColorHistory::nameEntered (juce::String name)
{
    // A palette that was not written is not named as the current one.
    if (! savePalette (name))
        return;
    // Shows the name as typed, which may differ from the file's: "a/b" appears here while the file
    // is called a_b.kvl.
    paletteLabel->setText (paletteLabelText + name, juce::dontSendNotification);
    if (owner != nullptr)
        owner->controlChanged (this);
}

// Replaces the history with the chosen palette. The owner's chosen colour is left as it is, but
// the selection is dropped because the swatches now stand for other colours.
void SxLabelColorPickerWithColorHistory::paletteChosen (juce::String name, std::vector<juce::uint32> colours)
{
    selectionFrame->setAlpha (0.0f);
    // The container is made invisible first so that the 600 ms fade starts from nothing.
    buttonContainer->setAlpha (0.0f);
    animator.fadeIn (buttonContainer, 600);
    paletteLabel->setText (paletteLabelText + name, juce::dontSendNotification);
    history->setColors (std::move (colours));
    // Must follow setColors, since the swatches are read from the store; the colours parameter has
    // been moved from and is no longer usable.
    updateFromModel();
    if (owner != nullptr)
        owner->controlChanged (this);
}

void SxLabelColorPickerWithColorHistory::colorHistoryChanged (std::vector<juce::uint32>, bool userAction)
{
    // Once the user edits the history it no longer matches the palette that was loaded or saved,
    // so the palette's name is removed from the label. For other changes the name stays, and in
    // both cases the swatches are read again from the store rather than from the list passed in.
    if (userAction)
    {
        paletteLabel->setText (paletteLabelText, juce::dontSendNotification);
        if (owner != nullptr)
            owner->controlChanged (this);
    }
    updateFromModel();
}

void SxLabelColorPickerWithColorHistory::colourSelectorDone()
{
    // The box pointer is null when no call-out is open, for instance when the selector is shown in
    // another way.
    if (chip->callOutBox != nullptr)
        chip->callOutBox->dismiss();
}

bool SxLabelColorPickerWithColorHistory::confirmOverwrite()
{
    // Called without a callback, the JUCE box runs modally and returns only when the user has
    // answered, so savePalette can use the result directly.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Overwrite Color Palette?",
                                               "This palette already exists. Do you want to replace it?");
}

bool SxLabelColorPickerWithColorHistory::confirmReset()
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Color Palettes?",
                                               "This will clear your current color palette selection");
}

void SxLabelColorPickerWithColorHistory::reportSaveFailure (const juce::String& reason)
{
    // Unlike the two questions, this message does not wait; the caller carries on while it is
    // still on the screen.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save Color Palette",
                                            "The color palette was not saved. " + reason);
}

//==============================================================================
SxColorSelectorPro::SxColorSelectorPro (const juce::String& name, SxColourHistoryStore* store,
                                        SxControlChangedCallback* ownerCallback, juce::uint32* colour, int sectionFlags,
                                        int edgeGap, int gapAroundColourSpace)
    : SxComponent (name)
    , history (store)
    , owner (ownerCallback)
    , color (colour)
{
    // The channel floats are filled from the owner's colour further down, before the slider rows
    // are given pointers to them.
    setBounds (juce::String ("0, 0, parent.width, top + 298"));

    selector = new SxColourSelectorBase (sectionFlags, edgeGap, gapAroundColourSpace);
    addAndMakeVisible (selector);
    // The look is owned by this panel and the selector only refers to it, so it has to outlive
    // that use; the destructor detaches it explicitly.
    selectorLook = std::make_unique<SxSliderLookAndFeel>();
    selector->setLookAndFeel (selectorLook.get());
    sxSetBoundsExpression (*selector, "10, 0, parent.width, top + 200");
    selector->addChangeListener (this);
    selector->notifyContinuously = true;

    const auto c = sxUnpackColour (*color);
    red = (float) c.getRed();
    green = (float) c.getGreen();
    blue = (float) c.getBlue();

    // Two rows of seven: swatch 9 is in column 2 of row 1, at x = 10 + 26 * 2 = 62 and y = 160 +
    // 28 = 188.
    for (int i = 0; i < 14; ++i)
    {
        const int x = 10 + 26 * (i % 7), y = 160 + 28 * (i / 7);
        const auto entry = history->entry (i);
        auto* swatch =
            new SxColorButton ("colorButton" + juce::String (i), sxUnpackColour (entry), juce::Colours::black, true);
        addAndMakeVisible (swatch);
        sxSetBoundsExpression (*swatch, juce::String (x) + ", " + juce::String (y) + ", left + 23, top + 23");
        swatch->addListener (this);
        colorButtons.add (swatch);
    }

    // Describes one channel row. The first member is a reference to the panel's own pointer, so
    // assigning through it in the loop fills redSlider, greenSlider and blueSlider themselves.
    struct Row
    {
        SxLabelSliderPro*& row;
        const char* name;
        const char* label;
        float* value;
        const char* bounds;
    };
    Row rows[] = { { redSlider, "redSlider", "Red", &red, "0, 220, parent.width, top + 23" },
                   { greenSlider, "greenSlider", "Green", &green, "0, 248, parent.width, top + 23" },
                   { blueSlider, "blueSlider", "Blue", &blue, "0, 276, parent.width, top + 23" } };
    for (auto& r : rows)
    {
        r.row = new SxLabelSliderPro (r.name, nullptr, r.label, false);
        // The row works on the panel's float by address, so the float must stay in place as long
        // as the row lives.
        r.row->setValuePointer (r.value);
        r.row->addListener (this);
        r.row->slider->setTooltip ({});
        addAndMakeVisible (r.row);
        sxSetBoundsExpression (*r.row, r.bounds);
        r.row->setSliderRange (0.0, 255.0, 0.0);
    }

    makeImageButton (*this, this, "addColorButton", "tool_M_add", "parent.width - 50, 149, left + 35, top + 44", {});
    removeButton = makeImageButton (*this, this, "removeColorButton", "tool_M_delete",
                                    "parent.width - 27, 147, left + 35, top + 44", {});
    sxSetEnabled (*removeButton, false);
    loadButton = makeImageButton (*this, this, "loadColorButton", "tool_M_layer_duplicate",
                                  "parent.width - 35, 176, left + 35, top + 44", {});
    updateFromModel();
}

SxColorSelectorPro::~SxColorSelectorPro()
{
    // The menu goes first because it calls back to this panel and was opened on loadButton, a
    // child that is deleted below. The selector's listener and look are detached while the
    // selector still exists; selectorLook itself is destroyed after this body.
    popover.reset();
    selector->removeChangeListener (this);
    selector->setLookAndFeel (nullptr);
    deleteAllChildren();
}

void SxColorSelectorPro::setHistoryColors (std::vector<juce::uint32> colours)
{
    // The swatches are refreshed explicitly because this panel does not register with the store
    // for change reports.
    history->setColors (std::move (colours));
    updateFromModel();
}

// Feeds the selector from the packed colour but the slider rows from the red, green and blue
// floats. Code that changes the colour therefore has to bring both forms into step.
void SxColorSelectorPro::updateFromModel()
{
    if (selector != nullptr)
        selector->setCurrentColour (sxUnpackColour (*color), false);
    for (auto* row : { redSlider, greenSlider, blueSlider })
        if (row != nullptr)
            row->updateFromModel();
    // Frames are black for empty entries too, unlike in the 27 swatch row, so the grid stays
    // visible when the history is empty.
    for (int i = 0; i < colorButtons.size(); ++i)
        setSwatch (*colorButtons[i], sxUnpackColour (history->entry (i)), juce::Colours::black);
    repaint();
}

// Takes a change in the selector over into the packed colour and the three floats. Both are
// written before updateFromModel, which would otherwise put the old values back on the controls.
void SxColorSelectorPro::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto c = selector->getCurrentColour();
    *color = sxPackColour (c);
    red = (float) c.getRed();
    green = (float) c.getGreen();
    blue = (float) c.getBlue();
    updateFromModel();
    // fromHistory is set by a swatch click. It keeps the erase button enabled for the selector
    // change that the click causes and is cleared below, so the next change made in the selector
    // disables the button again.
    if (! fromHistory)
        sxSetEnabled (*removeButton, false);
    if (owner != nullptr)
        owner->controlChanged (this);
    fromHistory = false;
}

void SxColorSelectorPro::sliderValueChanged (juce::Slider*)
{
    // All three sliders are read whichever one moved, so the packed colour is rebuilt from a
    // complete set.
    red = (float) redSlider->slider->getValue();
    green = (float) greenSlider->slider->getValue();
    blue = (float) blueSlider->slider->getValue();
    // The sliders have no alpha, so the low byte of the old colour is carried over. With alpha
    // 255, red 255, green 128 and blue 0 the result is 0x0080ffff; a fraction is cut off, so 127.9
    // counts as 127.
    const auto alpha = (juce::uint8) *color;
    *color = (juce::uint32) alpha | ((juce::uint32) (juce::uint8) red << 8) |
             ((juce::uint32) (juce::uint8) green << 16) | ((juce::uint32) (juce::uint8) blue << 24);
    sxSetEnabled (*removeButton, false);
    selector->setCurrentColour (sxUnpackColour (*color), false);
}

void SxColorSelectorPro::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name.startsWith ("colorButton"))
    {
        // Must be set before the selector is given the new colour, so that the resulting change
        // report finds it.
        fromHistory = true;
        *color = history->entry (swatchIndex (*button));
        updateFromModel();
        if (owner != nullptr)
            owner->controlChanged (this);
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "addColorButton")
    {
        history->addColor (color);
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "removeColorButton")
    {
        history->removeColor (color);
        sxSetEnabled (*removeButton, false);
    }
    else if (name == "loadColorButton")
    {
        // Assigning the new menu deletes the one from an earlier click.
        popover.reset (makePaletteMenu (this));
        popover->showPopover (loadButton);
    }
}

void SxColorSelectorPro::popoverItemChosen (SxPopoverComboBox*, int index)
{
    if (index == 0)
        (new SxColorPaletteList())->show (this);
    else if (index == 1)
        new SxNamingDialog ("saveDialog", this, "Save Color Palette");
}

void SxColorSelectorPro::paletteChosen (juce::String, std::vector<juce::uint32> colours)
{
    setHistoryColors (std::move (colours));
}

//==============================================================================
ColorHistoryComponent::ColorHistoryComponent (const juce::String& name, SxColourHistoryStore* store,
                                              ColorHistoryComponentOwner* ownerCallback)
    : SxComponent (name)
    , history (store)
    , owner (ownerCallback)
{
    setBounds (juce::String ("0, 0, parent.width, top + 198"));
    // From here on the store's change reports come to this panel, until another one registers or
    // the destructor withdraws it.
    history->setChangeCallback (this);
    // Uses the same 26 by 28 pixel grid of seven columns as the full selector but starts at the
    // panel's corner: swatch 9 is at x = 52, y = 28.
    for (int i = 0; i < 14; ++i)
    {
        const int x = 26 * (i % 7), y = 28 * (i / 7);
        const auto entry = history->entry (i);
        auto* swatch =
            new SxColorButton ("colorButton" + juce::String (i), sxUnpackColour (entry), juce::Colours::black, true);
        addAndMakeVisible (swatch);
        sxSetBoundsExpression (*swatch, juce::String (x) + ", " + juce::String (y) + ", left + 23, top + 23");
        swatch->addListener (this);
        colorButtons.add (swatch);
    }
    makeImageButton (*this, this, "addColorButton", "tool_M_add", "parent.width - 55, -10, left + 35, top + 44", {});
    removeButton = makeImageButton (*this, this, "removeColorButton", "tool_M_delete",
                                    "parent.width - 27, -10, left + 35, top + 44", {});
    sxSetEnabled (*removeButton, false);
    loadButton = makeImageButton (*this, this, "loadColorButton", "tool_M_layer_duplicate",
                                  "parent.width - 37, 19, left + 35, top + 44", {});
    updateFromModel();
}

ColorHistoryComponent::~ColorHistoryComponent()
{
    // Withdraws only its own registration, so that a panel which took over the store's callback in
    // the meantime keeps it.
    if (history->getChangeCallback() == static_cast<ColorHistoryChangedCallback*> (this))
        history->setChangeCallback (nullptr);
    popover.reset();
    deleteAllChildren();
}

void ColorHistoryComponent::setHistoryColors (std::vector<juce::uint32> colours)
{
    // The store takes over the moved list first, and the swatches are then read back from it by
    // index.
    history->setColors (std::move (colours));
    updateFromModel();
}

void ColorHistoryComponent::openPaletteList()
{
    (new SxColorPaletteList())->show (this);
}

void ColorHistoryComponent::updateFromModel()
{
    for (int i = 0; i < colorButtons.size(); ++i)
        setSwatch (*colorButtons[i], sxUnpackColour (history->entry (i)), juce::Colours::black);
    repaint();
}

// This panel holds no chosen colour, so a swatch click passes the packed entry to the owner, and
// adding or erasing is also left to the owner. Without an owner only the erase button's state
// changes.
void ColorHistoryComponent::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name.startsWith ("colorButton"))
    {
        const auto entry = history->entry (swatchIndex (*button));
        updateFromModel();
        if (owner != nullptr)
            owner->historyColorChosen (entry);
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "addColorButton")
    {
        if (owner != nullptr)
            owner->addCurrentColor();
        sxSetEnabled (*removeButton, true);
    }
    else if (name == "removeColorButton")
    {
        if (owner != nullptr)
            owner->removeCurrentColor();
        sxSetEnabled (*removeButton, false);
    }
    else if (name == "loadColorButton")
    {
        popover.reset (makePaletteMenu (this));
        popover->showPopover (loadButton);
    }
}

void ColorHistoryComponent::popoverItemChosen (SxPopoverComboBox*, int index)
{
    // The indexes follow the order in which makePaletteMenu adds its items.
    if (index == 0)
        openPaletteList();
    else if (index == 1)
        new SxNamingDialog ("saveDialog", this, "Save Color Palette");
}

void ColorHistoryComponent::paletteChosen (juce::String, std::vector<juce::uint32> colours)
{
    setHistoryColors (std::move (colours));
}
