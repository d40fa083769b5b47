/*
 * Builds colour chips and swatch rows that connect packed colours held by the creator to controls
 * on screen. In the bound panels a chip's colorChanged() writes through the stored pointer, tells
 * the owner, then calls updateFromModel() to copy the colours back into the chips, so the pointers
 * must stay valid as long as the panel is in use. The transparent picker instead chooses between a
 * full dialog and a call-out, and a non-null doneButton marks its dialog as open. The seven-swatch
 * row only displays colours and passes clicks on. Panels hold their children as raw pointers and
 * free them with deleteAllChildren().
 */
#include "toolkit_extra/SxColorPickerVariants.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Shown by the chips of a row until updateFromModel() copies in the bound colours.
constexpr juce::uint32 lightSkyBlue = 0xface87ffu;

// The label becomes a child of the row, whose destructor deletes it. It ends at y = 23, above the
// chips at y = 25, and lets mouse clicks through to the row.
juce::Label* makeRowLabel (juce::Component& row, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    row.addAndMakeVisible (label);
    label->setBounds (0, 0, 190, 23);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void drawFrames (juce::Graphics& g, int w, int h, juce::Colour outer)
{
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 1);
    g.setColour (outer);
    g.drawRect (0, 0, w, h, 1);
}

// Lays a translucent veil over what is already painted, so it must run after the fill and before
// the frames, which then keep their pure colours. Pressed wins over hovered.
void pointerTint (juce::Graphics& g, bool over, bool down)
{
    if (down)
        g.fillAll (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
    else if (over)
        g.fillAll (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));
}
} // namespace

//==============================================================================
SxTransparentColorPicker::SxTransparentColorPicker (const juce::String& name, juce::Colour colour,
                                                    juce::Colour outlineColour, bool alphaEditing_, bool dialogMode)
    : SxColorPicker (name, colour, outlineColour, alphaEditing_, dialogMode)
{
    // The alphaEditing_ argument reaches only the base constructor; the alpha slider and the flag
    // below are switched on whatever was passed.
    replaceSelector (SxColourSelectorBase::showAlphaChannel | SxColourSelectorBase::showColourAtTop |
                     SxColourSelectorBase::showSliders | SxColourSelectorBase::showColourspace);
    // The alpha is part of every colour this chip shows and reports.
    alphaEditing = true;
    repaint();
}

void SxTransparentColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    // Alpha is tested first, so a fully transparent colour gives the checkerboard even while
    // colorFlag is off. Otherwise a chip with colorFlag off is plain grey.
    if (color.getAlpha() > 0)
        g.fillAll (colorFlag ? color : juce::Colour (105, 105, 105));
    else
        g.fillCheckerBoard ({ -1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f }, 2.0f, 2.0f, juce::Colours::white,
                            juce::Colours::black);
    pointerTint (g, isMouseOver, isButtonDown);
    drawFrames (g, w, h, frameColor);
}

bool SxTransparentColorPicker::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // Without an open dialog there is nothing for Escape to close.
    if (doneButton != nullptr)
        buttonClicked (doneButton);
    // Escape counts as handled even when no dialog was open; other keys are left to the caller.
    return true;
}

void SxTransparentColorPicker::buttonClicked (juce::Button* button)
{
    if (! colorFlag)
        return;
    // While the dialog is up, its button is the one source acted on; a click on the chip itself is
    // swallowed here, so a second dialog cannot be opened.
    if (doneButton != nullptr)
    {
        if (button == doneButton)
            closeDialog (false);
        return;
    }
    if (button != this || isOpen())
        return;
    auto* host = SxServices::current().popups;
    auto* app = host != nullptr ? host->getPopupParent() : nullptr;
    if (useDialog && app != nullptr)
        openFullDialog (app);
    else
    {
        // The setting is put back after the call, so a later click can still get the full dialog
        // once a popup parent exists.
        const bool dialog = useDialog;
        useDialog = false; // without an application there is only the call-out
        openSelector();
        useDialog = dialog;
    }
}

void SxTransparentColorPicker::openFullDialog (juce::Component* app)
{
    selector->setBounds (0, 0, app->getWidth(), app->getHeight());
    // The flag keeps the chip from registering again each time the dialog opens.
    if (! listening)
    {
        selector->addChangeListener (this);
        listening = true;
    }
    dialogInCallOut = false;
    dialogPanel = new SxDialogPanelComponent();
    app->addAndMakeVisible (dialogPanel);
    dialogPanel->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    dialogPanel->setTitle ("Select Color");
    dialogPanel->buildPanel();
    // The panel gets the selector as a child but not as property: the chip still holds it in a
    // smart pointer, so whatever takes the panel down must leave the selector alive.
    dialogPanel->addAndMakeVisible (selector.get());
    // The strip left at the bottom makes room for the OK button. In a panel 600 high the selector
    // ends at 500 and the button is centred on 540.
    sxSetBoundsExpression (*selector, "0, 0, left + parent.width, top + parent.height - 100");

    const auto normal = sxUiImage ("butn_blu-dialog-r");
    const auto down = sxUiImage ("butn_blu-dialog-r-down");
    doneButton = new SxImageButton (juce::String()); // deletes its label with itself
    dialogPanel->addAndMakeVisible (doneButton);
    // Half the picture's size, which stays because setImages() is told not to resize the button.
    // Size and parent must both be set before setCentreRelative() can place it.
    doneButton->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    doneButton->setName ("sxAlertDoneButton");
    doneButton->setImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f,
                           juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
    doneButton->setCentreRelative (0.5f, 0.9f);
    doneButton->addListener (this);

    auto* ok = new juce::Label ("doneLabel", "OK");
    ok->setFont (juce::Font (12.0f, juce::Font::plain));
    ok->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    doneButton->addAndMakeVisible (ok);
    ok->setSize (190, 23);
    ok->setCentreRelative (0.5f, 0.45f);
    ok->setJustificationType (juce::Justification::centred);
    ok->setInterceptsMouseClicks (false, false);

    // Key presses reach this picker through the panel, so the panel has to accept the focus before
    // it grabs it; otherwise Escape would not arrive.
    dialogPanel->addKeyListener (this);
    dialogPanel->setWantsKeyboardFocus (true);
    dialogPanel->grabKeyboardFocus();
}

void SxTransparentColorPicker::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    SxColorPicker::changeListenerCallback (source);
}

//==============================================================================
SxTransparencyColorButton::SxTransparencyColorButton (const juce::String& name)
    : juce::Button (name)
{
    repaint();
}

void SxTransparencyColorButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    // Halves are rounded down: 23 pixels give squares of 11, and the one pixel left over at the
    // right and bottom edges disappears under the outer frame.
    g.fillCheckerBoard (getLocalBounds().toFloat(), (float) (int) ((float) w * 0.5f), (float) (int) ((float) h * 0.5f),
                        juce::Colours::white, juce::Colours::black);
    pointerTint (g, isMouseOver, isButtonDown);
    drawFrames (g, w, h, juce::Colours::white);
}

//==============================================================================
SxColorPickerStandAlone::SxColorPickerStandAlone (const juce::String& name, const juce::String&, juce::uint32* colour,
                                                  bool dialogMode)
    : SxComponent (juce::String())
    , color (colour)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    chip = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, dialogMode);
    addAndMakeVisible (chip);
    sxSetBoundsExpression (*chip, "0, 0, left + parent.width, top + parent.height");
    chip->callback = this;
    // Reads through the pointer at once, so unlike the rows below this panel needs a non-null
    // colour from the start.
    chip->setColor (*color);
}

SxColorPickerStandAlone::~SxColorPickerStandAlone()
{
    deleteAllChildren();
}

void SxColorPickerStandAlone::colorChanged (juce::Component*, juce::uint32 packed)
{
    if (packed == *color)
        return;
    *color = packed;
    // The new value is stored before the owner hears of it. Refreshing the chip afterwards also
    // picks up any correction the owner makes to the colour during the call.
    if (owner != nullptr)
        owner->controlChanged (this);
    updateFromModel();
}

void SxColorPickerStandAlone::updateFromModel()
{
    chip->setColor (*color);
    chip->repaint();
}

//==============================================================================
template <int N>
SxLabelColorPickersRow<N>::SxLabelColorPickersRow (const juce::String& name, const juce::String& labelText,
                                                   const std::array<juce::uint32*, N>& colours, bool dialogMode)
    : SxComponent (juce::String())
    , colors (colours)
{
    setBounds (
        juce::String (N == 5 ? "0, 0, left + parent.width - 10, top + 50" : "0, 0, left + parent.width - 6, top + 50"));
    makeRowLabel (*this, "SxLabelFiveColorPickersLabel", labelText);
    // All chips of a row get the same name; colorChanged() tells them apart by their address.
    // Bound colours are not read here, so null pointers are allowed.
    for (int k = 0; k < N; ++k)
    {
        auto* chip = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, dialogMode);
        addAndMakeVisible (chip);
        chip->callback = this;
        chip->setColor (lightSkyBlue);
        pickers[(size_t) k] = chip;
    }
    // Places the chips now that they exist; a resize before this point returns early on the null
    // first chip.
    resized();
}

template <int N>
SxLabelColorPickersRow<N>::~SxLabelColorPickersRow()
{
    deleteAllChildren();
}

template <int N>
void SxLabelColorPickersRow<N>::resized()
{
    const int w = getWidth();
    if (pickers[0] == nullptr || w == 0)
        return;
    if (N == 5)
    {
        // A row 325 wide gives a step of 50 and chips at 11, 83, 155, 227 and 299. Pixels lost in
        // the division widen the right margin.
        const int step = (w - 125) / 4;
        for (int k = 0; k < N; ++k)
            pickers[(size_t) k]->setBounds (11 + k * (step + 22), 25, 23, 23);
    }
    else
    {
        // The last chip keeps a fixed distance from the right edge; the others share the rest.
        const int step = (w - 148) / 5;
        // A row 348 wide gives a step of 40: chips at 11, 74, 137, 200 and 263, and the last at
        // 324 instead of the regular 326.
        for (int k = 0; k < N; ++k)
            pickers[(size_t) k]->setBounds (k < 5 ? 11 + k * (step + 23) : 124 + 5 * step, 25, 23, 23);
    }
}

// A chip whose pointer is null keeps the colour it has.
template <int N>
void SxLabelColorPickersRow<N>::updateFromModel()
{
    for (int k = 0; k < N; ++k)
        if (colors[(size_t) k] != nullptr)
        {
            pickers[(size_t) k]->setColor (*colors[(size_t) k]);
            pickers[(size_t) k]->repaint();
        }
}

// An unchanged colour ends the call without a report. A chip with a null pointer matches no entry,
// so nothing is stored, yet the owner is still told.
template <int N>
void SxLabelColorPickersRow<N>::colorChanged (juce::Component* picker, juce::uint32 packed)
{
    for (int k = 0; k < N; ++k)
        if (pickers[(size_t) k] == picker && colors[(size_t) k] != nullptr)
        {
            if (*colors[(size_t) k] == packed)
                return;
            *colors[(size_t) k] = packed;
            break;
        }
    if (owner != nullptr)
        owner->controlChanged (this);
    // Refreshes the whole row, because two entries may point at the same colour.
    updateFromModel();
}

// The member definitions live in this source file, so other files can link only the sizes
// instantiated here; a further N needs its own line.
template class SxLabelColorPickersRow<5>;
template class SxLabelColorPickersRow<6>;

SxLabelFiveColorPickers::SxLabelFiveColorPickers (const juce::String& name, const juce::String& labelText,
                                                  juce::uint32* c1, juce::uint32* c2, juce::uint32* c3,
                                                  juce::uint32* c4, juce::uint32* c5, bool dialogMode)
    : SxLabelColorPickersRow<5> (name, labelText, { c1, c2, c3, c4, c5 }, dialogMode)
{
}

SxLabelSixColorPickers::SxLabelSixColorPickers (const juce::String& name, const juce::String& labelText,
                                                juce::uint32* c1, juce::uint32* c2, juce::uint32* c3, juce::uint32* c4,
                                                juce::uint32* c5, juce::uint32* c6, bool dialogMode)
    : SxLabelColorPickersRow<6> (name, labelText, { c1, c2, c3, c4, c5, c6 }, dialogMode)
{
}

//==============================================================================
SxLabelSevenColorButton::SxLabelSevenColorButton (const juce::String& name, const juce::String& labelText,
                                                  const std::array<juce::uint32, 7>& colours)
    : SxComponent (juce::String())
{
    setBounds (juce::String ("0, 0, left + parent.width - 10, top + 50"));
    // Keeps addresses into the caller's array, not copies, so that array must outlive every use of
    // entries.
    for (int k = 0; k < 7; ++k)
        entries[(size_t) k] = &colours[(size_t) k];
    makeRowLabel (*this, "SxLabelSevenColorButtonsLabel", labelText);
    // Names end in the index, 0 to 6, which lets the owner identify the swatch it is handed. Alpha
    // is forced to 255 so that a colour stored as transparent still shows.
    for (int k = 0; k < 7; ++k)
    {
        auto* swatch = new SxColorButton (name + juce::String (k),
                                          sxUnpackColour (colours[(size_t) k]).withAlpha ((juce::uint8) 255),
                                          juce::Colours::black, true);
        addAndMakeVisible (swatch);
        swatch->addListener (this);
        swatches[(size_t) k] = swatch;
    }
    resized();
}

SxLabelSevenColorButton::~SxLabelSevenColorButton()
{
    deleteAllChildren();
}

void SxLabelSevenColorButton::setTooltip (const juce::String& text)
{
    swatches[0]->setTooltip (text);
}

void SxLabelSevenColorButton::resized()
{
    const int w = getWidth();
    if (swatches[0] == nullptr || w == 0)
        return;
    // A row 360 wide gives a step of 31, so swatches start 54 apart, from 11 to 335.
    const int step = (w - 171) / 6;
    for (int k = 0; k < 7; ++k)
        swatches[(size_t) k]->setBounds (11 + k * (step + 23), 25, 23, 23);
}

// Passes on the swatch, not the row as the chip rows do; no colour is changed.
void SxLabelSevenColorButton::buttonClicked (juce::Button* button)
{
    if (owner != nullptr)
        owner->controlChanged (button);
}
