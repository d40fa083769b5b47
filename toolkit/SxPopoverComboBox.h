#pragma once
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxCallOutBox;
class SxScroller;
class SxPopoverComboBox;

// The owner of a pop-over list: told which row was chosen, or that the list was dismissed. Owners
// tell lists apart by the sender's component name. Never deleted through this interface.
class SxPopoverComboBoxCallback
{
public:
    virtual void popoverItemChosen (SxPopoverComboBox* sender, int index) {}
    virtual void popoverControlChanged (SxPopoverComboBox* sender) {}

protected:
    ~SxPopoverComboBoxCallback() = default;
};

// One entry: its text and the row button, whose component name is the entry's index ("0", "1", ...).
struct SxPopoverComboBoxItem
{
    juce::String text;
    SxImageButton* button = nullptr; // owned by the combo box
};

// A short list of choices shown in a call-out as a vertically scrolling column of rows. The owner
// adds entries, may disable some, sets callback and opens it pointing at a component; a click on a
// row reports the row's index and closes the pop-over, Escape or a release outside dismisses it.
// The combo box itself need not be shown; it owns its entries, the list and an open call-out.
class SxPopoverComboBox : public SxComponent, public juce::Button::Listener, public SxControlChangedCallback
{
public:
    SxPopoverComboBox (const juce::String& name, int popoverWidth, int maxPopoverHeight, bool verticalOnly);
    ~SxPopoverComboBox() override;

    virtual void setItemHeight (int height);
    virtual void addItem (const juce::String& text);
    virtual void addImageItem (const juce::String& text, const juce::Image& image);
    // Builds the rows and opens the pop-over at target, modal through the popup host.
    virtual void showPopover (juce::Component* target);
    // Enables or disables every entry with this text.
    virtual void setItemEnabled (const juce::String& text, bool enabled);

    void buttonClicked (juce::Button* button) override;
    // From the call-out when the user dismissed it: the call-out is deleted (the next showPopover
    // opens a new one) and the owner is told.
    void controlChanged (juce::Component* sender) override;

    // Height of the visible list for the current entries.
    int getVisibleListHeight() const;

    juce::int32 popoverWidth;
    juce::int32 maxPopoverHeight;
    bool verticalOnly;
    std::vector<SxPopoverComboBoxItem> items;
    SxCallOutBox* callOut = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* content = nullptr;
    SxPopoverComboBoxCallback* callback = nullptr;
    juce::int32 itemHeight = 32;

private:
    SxImageButton* makeRowButton (int index);
    void closeCallOut();
    // Takes the rows out of the list (they stay alive) and drops the rest of the list's children.
    void clearRows();
};
