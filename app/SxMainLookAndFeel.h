#pragma once
#include <JuceHeader.h>

class GenericAppComponent;

// The main component's look-and-feel: bold dark tooltips of balanced lines up to 300 pixels wide,
// menu items drawn with the framework's colour ids, and an alert sound that stays silent while
// the frame has switched it off (a modal pop-up shown without the alert flag).
class SxMainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void playAlertSound() override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    // Alerts that name the main component lie inside its window (AlertPlacement.h).
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The tooltip's size for a text: its balanced layout's width and height, plus 8 each.
    static juce::Point<int> tooltipSize (const juce::String& text);
    // Counts the beeps that were let through (tests read it; the system beep itself cannot be heard there).
    static int beepsPlayed;
};

// The main window's look-and-feel: a dark menu bar and dark menus with light text, dark bubbles.
class SxMainWindowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
};

// The bar between the layer list and the settings of the side panel in layer mode: a gradient
// with a grip dot; moving it lays the main component out again.
class GenericAppComponentStretchableLayoutResizerBar : public juce::StretchableLayoutResizerBar
{
public:
    GenericAppComponentStretchableLayoutResizerBar (juce::StretchableLayoutManager* layoutToUse, int itemIndexInLayout,
                                                    bool vertical)
        : juce::StretchableLayoutResizerBar (layoutToUse, itemIndexInLayout, vertical)
    {
    }

    void paint (juce::Graphics& g) override;
    void hasBeenMoved() override;

    GenericAppComponent* owner = nullptr; // not owned
};
