#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <memory>

// The combo box's drawing: dark box with two small arrows, dark pop-up list; in font-list mode
// every entry is drawn in the installed font of its name.
class SxComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxComboBoxLookAndFeel();

    void drawComboBox (juce::Graphics&, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    // The colour the closed box draws its text in.
    virtual juce::Colour getComboBoxTextColour (juce::ComboBox& box);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // The font an entry is drawn in: in font-list mode the installed font of that name (the
    // default font when there is none), never taller than the item height / 1.3.
    juce::Font entryFont (const juce::String& text, int itemHeight) const;

    bool fontList = false;
};

// The toolkit's drop-down list. The first selection made while nothing is selected is silent; a
// later one notifies. In font mode the chosen entry is shown in the font of its name.
class SxComboBox : public juce::ComboBox, public SxUpdateComponent
{
public:
    // maxListHeight: the most the opened list may take (-1: the screen area less 24).
    SxComboBox (const juce::String& name, int maxListHeight, bool fontMode);
    ~SxComboBox() override;

    void updateFromModel() override {}
    virtual void setSelectedId (int itemId, juce::NotificationType notification = juce::sendNotificationAsync);

    juce::Label* getTextLabel() const;

    bool fontMode;
    int maxListHeight;
    std::unique_ptr<SxComboBoxLookAndFeel> lookAndFeel;
};

// A caption with a combo box beside it; the box's changes reach the owner with the box as sender.
class SxLabelComboBox : public SxComponent, public juce::ComboBox::Listener
{
public:
    SxLabelComboBox (const juce::String& name, const juce::String& labelText, SxComboBoxCallback* comboCallback,
                     int listHeight);

    virtual void addItem (const juce::String& text, int itemId);
    virtual void setSelectedId (int itemId);
    virtual int getSelectedItemIndex();

    void comboBoxChanged (juce::ComboBox* box) override;

    SxComboBox* comboBox = nullptr;
    SxComboBoxCallback* comboCallback; // required, not owned
};
