#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxPanels.h"
#include <JuceHeader.h>

class SxSlideInDialog;

// Carries the text of a slide-in dialog on a later pass of the message loop: gives the image view
// the keyboard focus back, hands the text on (deliver), then deletes the dialog. Does nothing when
// the dialog has already gone (its window was torn down meanwhile).
class SxSlideInDialogPassMessage : public juce::CallbackMessage
{
public:
    SxSlideInDialogPassMessage (SxSlideInDialog* dialog, const juce::String& text);
    void messageCallback() override;

    juce::Component::SafePointer<SxSlideInDialog> dialog;
    juce::String text;

protected:
    virtual void deliver (SxSlideInDialog& dialog) = 0;
};

// The frame of the modal dialogs that drop from the top edge of the application window and ask for
// one line of text: a dialog panel with a field, Ok and Cancel. Return acts as Ok, Escape as
// Cancel; clicks and keys are ignored while the dialog slides. Ok hands the text on through the
// subclass's pass message after the dialog has slid out; Cancel hands nothing on and the dialog
// deletes itself. A subclass's constructor adds its prompt and calls addTextField, addOkAndCancel
// and slideIn in that order; the caller allocates the dialog with new and keeps no pointer.
class SxSlideInDialog : public SxDialogPanelComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    ~SxSlideInDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    EaseComponentAnimator animator;
    juce::TextEditor* nameBox = nullptr;
    SxRoundRectangleButton* doneButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

protected:
    // Named (and identified) by name, width x height, centred on the pop-up parent with its bottom
    // edge just above the parent's top (at (0, -height - 1) without a parent), its panel built.
    SxSlideInDialog (const juce::String& name, int width, int height);

    // The one-line field ("presetNameBox"), 150 x 25, centred at y; it takes the keyboard focus
    // when showing, and leaves Escape and Return to the dialog.
    juce::TextEditor& addTextField (int y);
    // Ok ("savePresetDoneButton") and Cancel ("cancelPresetDoneButton"), 12 pixels below the field.
    void addOkAndCancel();
    // Starts the drop and shows the dialog modally through the pop-up host.
    void slideIn();

    // Posts the subclass's pass message with Ok's text.
    virtual void postEnteredText (const juce::String& text) = 0;

private:
    bool finished = false;
};
