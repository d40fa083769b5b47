#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxComboBox.h"
#include "tools/placement/SxFunItem.h"
#include <JuceHeader.h>
#include <functional>
#include <memory>

class SxImageRgbaBytes;
class SxThreeImageButton;
class SegmentController;

// The pop-up look of the bubble's font list: striped background, and every entry drawn in the
// typeface its text names, so the list previews the fonts it offers.
class SxBubbleLookAndFeel : public SxComboBoxLookAndFeel
{
public:
    SxBubbleLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
};

// A speech bubble: a placed picture with a line of text drawn into a copy of it, at the largest
// height that fits its text area, in a font of the system, a colour and an alignment. The editor
// call-out has a text field, the font list, a colour chip, a date button and alignment segments;
// every edit renders the bubble again.
class SxBubbleItem : public SxFunItem,
                     public juce::ComboBox::Listener,
                     public SxColorPickerCallback,
                     public juce::Button::Listener,
                     public SegmentControllerCallback,
                     public juce::TextEditor::Listener
{
public:
    SxBubbleItem();
    ~SxBubbleItem() override;

    // Copies the geometry, alignment, text area and the other's rendered picture; the text, font
    // and colour stay this bubble's own.
    void copyFrom (const SxFunItem& other) override;
    std::unique_ptr<SxFunItem> newInstance() const override;
    void buildEditor() override;
    SxPoint getEditorSize() override;
    void fillEditor (SxComponent* content) override;
    SxPoint getDefaultSize() override;
    // The date button inserts today's date (month-day-year) at the field's caret.
    void editorButtonClicked (juce::Component* button) override;
    void showEditor() override;
    using SxFunItem::loadFromSettings;
    using SxFunItem::saveToSettings;
    void loadFromSettings (const SxPropertySet& set, const SxPoint& currentImageSize) override;
    void saveToSettings (SxPropertySet& set, const SxPoint& currentImageSize) override;
    juce::String getTypeName() const override;
    static juce::String staticTypeName();
    SxImageRgbaBytes* getDisplayImage() override;

    virtual void customHook3();
    virtual void selectAlignmentSegment();
    // Draws the text into a copy of the picture (renderedImage) and asks for the item's area to
    // be rendered again.
    virtual void renderBubble();
    virtual void closeEditor();

    // Sets the controls that exist from the model.
    void syncEditorControls();

    void comboBoxChanged (juce::ComboBox* box) override;
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void buttonClicked (juce::Button* button) override;
    void segmentChanged (int index, juce::Component* sender) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    // The font the text is drawn in: the list's entry, or the default font for an index outside
    // the list.
    juce::Font bubbleFont() const;
    // The index in fontList of the first font with that typeface name; -1 when none.
    int findFontIndex (const juce::String& typefaceName) const;

    // The button name that closes the editor when the bubble hears its click.
    static constexpr const char* closeButtonName = "FunStuff-close";

    std::unique_ptr<SxBubbleLookAndFeel> bubbleLookAndFeel;
    SxImageRgbaBytes* renderedImage = nullptr; // owned
    int currentSelectedFont = 0;
    int alignmentMode = 1;
    // Packed as the colour pickers report it: alpha in the lowest byte, then red, green, blue.
    juce::uint32 textColor = 0x000000ffu;
    juce::String text;
    SxPoint bubblePoint1, bubblePoint2;
    FloatBox textArea { FloatBox::emptyEdge, FloatBox::emptyEdge, -FloatBox::emptyEdge, -FloatBox::emptyEdge };

    // The editor's controls; the editor panel owns all but the font list.
    juce::TextEditor* textEditor = nullptr;
    std::unique_ptr<SxComboBox> fontComboBox;
    SxColorPicker* colorPicker = nullptr;
    SxThreeImageButton* dateButton = nullptr;
    SegmentController* alignmentControl = nullptr;

    juce::int64 reserved = 0;
    juce::Array<juce::Font> fontList;

    // Today's date for the date button; tests fix it.
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };

private:
    void showAllTextInFont();
    void drawRandomFont();
};
