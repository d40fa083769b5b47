#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxLabel;
class SxColorComponent;

// Told of a number typed into a number field. numberEntered comes on Return and is normally
// followed by numberFocusLost for the same edit (hiding the editor takes its focus): owners treat
// the second as a repeat.
class EditableNumberCallback
{
public:
    virtual ~EditableNumberCallback() = default;
    virtual void numberEntered (juce::String /*text*/, int /*value*/) {}
    virtual void numberFocusLost (juce::String /*text*/, int /*value*/) {}
    virtual void numberEditStarted() {}
    virtual void numberEditEnded() {}
};

// A small whole number shown as text; a click turns it into a one-line box (at most 4 of the
// characters "0123456789+-"); Return or leaving the box reports the typed value, clamped to the
// range (-100..100 unless set).
class EditableNumber : public SxComponent, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    EditableNumber (const juce::String& text, EditableNumberCallback* callback);
    ~EditableNumber() override;

    // Truncated toward zero.
    virtual void setRange (double minimum, double maximum);
    virtual void buttonPressed (juce::Button*) {}
    // The editor's text as a decimal integer (0 when it holds no digits), clamped to the range.
    virtual int getValue();

    // The value that text reads as, clamped to the range (the rule of getValue).
    static int parseClamped (const juce::String& text, int minimum, int maximum);

    void buttonClicked (juce::Button* b) override { buttonPressed (b); }
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override;

    SxLabel* label = nullptr;
    juce::TextEditor* editor = nullptr;
    EditableNumberCallback* callback; // required, not owned
    SxColorComponent* backing = nullptr;
    SxColorComponent* editBacking = nullptr;
    juce::String text;
    int minimum = -100;
    int maximum = 100;

protected:
    void startEditing();

private:
    void commit (bool byReturn);
    bool committing = false;
};

// The same display without click-to-edit.
class NonEditableNumber : public EditableNumber
{
public:
    using EditableNumber::EditableNumber;
    void mouseUp (const juce::MouseEvent&) override {}
};
