#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxNewProjectWizard;
class SxLabel;
class SxColorComponent;

// A flat square button with a caption that stays selected once chosen (one of the new-project
// wizard's four size choices). Deselecting is the owner's task.
class SxNewProjectImageSizeButton : public SxComponent
{
public:
    SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* owner);

    virtual void setSelected (bool selected, bool repaintNow);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool selected = false;
    bool pressed = false;
    SxControlChangedCallback* owner = nullptr;
    juce::Label* label = nullptr;

private:
    bool isInside (const juce::MouseEvent& e) const;
};

// A number box of the new-project wizard: the value shows as a centred label and turns into a
// text field (four characters at most, digits, "+" and "-") when clicked.
class SxNewProjectTextBoxItem : public SxComponent, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    SxNewProjectTextBoxItem (const juce::String& value, SxControlChangedCallback* callback);
    ~SxNewProjectTextBoxItem() override;

    virtual void spare() {}
    virtual void buildInterface();
    void beginEditing();

    void buttonClicked (juce::Button*) override {}
    void mouseUp (const juce::MouseEvent&) override { beginEditing(); }
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    SxNewProjectWizard* wizard = nullptr;
    SxLabel* label = nullptr;
    juce::TextEditor* editor = nullptr;
    SxControlChangedCallback* callback = nullptr;
    SxColorComponent* highlight = nullptr;
    juce::String value;

    juce::String getText() const;
};
