/*
 * Draws and drives two small controls of the new-project wizard: a choice button that stays
 * selected and a number box that switches between label and editor. Both report through
 * controlChanged on the callback given to them, once a choice or an edit is finished. The button
 * changes colour with the press but chooses on release; the box copies typed text into its label,
 * which getText reads. buildInterface has to run before a box can be edited.
 */
#include "toolkit_extra/SxNewProjectControls.h"
#include "toolkit/SxColourChipSeam.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit_extra/SxNewProjectWizard.h"

SxNewProjectImageSizeButton::SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* o)
    : SxComponent (juce::String())
    , owner (o)
{
    label = new juce::Label ("sxNewProjectImageSizeButtonLabel", caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    sxSetBoundsExpression (*label, "0, 0, left + parent.width, top + parent.height");
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
}

// Sends no callback, so the owner can set or clear buttons from within controlChanged without
// being called again.
void SxNewProjectImageSizeButton::setSelected (bool isSelected, bool repaintNow)
{
    selected = isSelected;
    if (repaintNow)
        repaint();
}

void SxNewProjectImageSizeButton::paint (juce::Graphics& g)
{
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    if (pressed)
    {
        g.setColour (juce::Colour (80, 80, 80));
        g.fillPath (path);
    }
    if (selected)
    {
        g.setColour (juce::Colour (81, 196, 212));
        g.fillPath (path);
    }
    g.setColour (juce::Colour (81, 196, 212));
    g.strokePath (path, juce::PathStrokeType (3.0f));
}

bool SxNewProjectImageSizeButton::isInside (const juce::MouseEvent& e) const
{
    return e.x >= 0 && e.x <= getWidth() && e.y >= 0 && e.y <= getHeight();
}

void SxNewProjectImageSizeButton::mouseDown (const juce::MouseEvent&)
{
    if (selected)
        return;
    pressed = true;
    repaint();
}

void SxNewProjectImageSizeButton::mouseDrag (const juce::MouseEvent& e)
{
    if (selected)
        return;
    // Dragging off the button ends the pressed look and dragging back restores it, so the position
    // at release decides.
    pressed = isInside (e);
    repaint();
}

void SxNewProjectImageSizeButton::mouseUp (const juce::MouseEvent& e)
{
    if (selected || ! pressed || ! isInside (e))
    {
        // A release outside ends the press without choosing.
        if (pressed && ! selected)
        {
            pressed = false;
            repaint();
        }
        return;
    }
    // State is settled before the owner is called, because the owner may change this button in
    // turn. The repaint is left to the call below, which covers both flags.
    setSelected (true, false);
    pressed = false;
    repaint();
    if (owner != nullptr)
        owner->controlChanged (this);
}

//==============================================================================
SxNewProjectTextBoxItem::SxNewProjectTextBoxItem (const juce::String& v, SxControlChangedCallback* cb)
    : SxComponent (juce::String())
    , callback (cb)
    , value (v)
{
}

SxNewProjectTextBoxItem::~SxNewProjectTextBoxItem()
{
    if (editor != nullptr)
        editor->removeListener (this);
}

void SxNewProjectTextBoxItem::buildInterface()
{
    const juce::String fill = "0, 0, left + parent.width, top + parent.height";
    // Children added later lie on top: background, highlight, label, then the editor.
    auto* background = new SxColorComponent();
    background->setColor ((int) sxPackColour (77, 77, 77));
    addAndMakeVisible (background);
    sxSetBoundsExpression (*background, fill);

    highlight = new SxColorComponent();
    highlight->setColor ((int) sxPackColour (255, 255, 255));
    addChildComponent (highlight);
    sxSetBoundsExpression (*highlight, fill);

    label = new SxLabel ({}, {});
    label->setText (value, juce::dontSendNotification);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label covers the box and would keep the clicks; listening to it brings them to mouseUp,
    // which starts the edit.
    label->addMouseListener (this, true);
    addAndMakeVisible (label);
    sxSetBoundsExpression (*label, fill);

    editor = new juce::TextEditor ("SxNewProjectTextBoxItemTextEditor", 0);
    editor->setMultiLine (false);
    editor->addListener (this);
    editor->setIndents (0, 0);
    editor->setBorder ({ 0, 0, 0, 0 });
    editor->setText (value, true);
    addChildComponent (editor);
    sxSetBoundsExpression (*editor, fill);
    editor->setSelectAllWhenFocused (true);
    // The editor owns the filter and deletes it. Typing 12000 leaves 1200, the first four
    // characters.
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (4, "0123456789+-"), true);
    editor->applyFontToAllText (editor->getFont().withHeight (12.0f));
}

// Before buildInterface there is no label, so the value given to the constructor is returned.
juce::String SxNewProjectTextBoxItem::getText() const
{
    return label != nullptr ? label->getText() : value;
}

void SxNewProjectTextBoxItem::beginEditing()
{
    if (editor == nullptr)
        return;
    highlight->setVisible (true);
    editor->setText (label->getText(), true);
    editor->setVisible (true);
    // The editor has to be visible before it can take the focus.
    editor->grabKeyboardFocus();
}

void SxNewProjectTextBoxItem::textEditorTextChanged (juce::TextEditor&)
{
    // The label follows the typing without a callback; the owner hears of the value when the edit
    // ends.
    label->setText (editor->getText(), juce::dontSendNotification);
    highlight->setVisible (false);
}

void SxNewProjectTextBoxItem::textEditorReturnKeyPressed (juce::TextEditor&)
{
    label->setText (editor->getText(), juce::dontSendNotification);
    editor->setVisible (false); // the focus leaves it; textEditorFocusLost sees it hidden and stays quiet
    highlight->setVisible (false);
    if (callback != nullptr)
        callback->controlChanged (this);
}

void SxNewProjectTextBoxItem::textEditorFocusLost (juce::TextEditor&)
{
    if (! editor->isVisible())
        return; // Return already ended this edit and reported it
    label->setText (editor->getText(), juce::dontSendNotification);
    editor->setVisible (false);
    // Choosing a preset size can end an edit. Reporting that edit would make the wizard switch to
    // Custom and undo the preset, so the flag holds the report back and is then cleared.
    const bool presetJustChosen = wizard != nullptr && wizard->presetSizeJustChosen;
    if (! presetJustChosen && callback != nullptr)
        callback->controlChanged (this);
    if (wizard != nullptr)
        wizard->presetSizeJustChosen = false;
    highlight->setVisible (false);
}
