#pragma once
#include <JuceHeader.h>
#include <memory>

class DocumentSizeAddon;
class SxCallOutBox;
class SxComponent;
class SxLabel;

// A document's size as the size bar shows and reports it. The last two values are carried for the
// owner and never read here.
struct DocumentSize
{
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    float reserved = 0.0f;
    juce::int64 reservedData = 0;
};

// The owner of a size bar: it decides whether the size may be edited now and resizes the
// document when the user applied a new size (then hands the new size back with setDocumentSize).
class DocumentSizeAddonCallback
{
public:
    virtual ~DocumentSizeAddonCallback() = default;
    virtual void documentSizeChosen (DocumentSizeAddon* addon, const DocumentSize& size) = 0;
    virtual bool canEditDocumentSize (DocumentSizeAddon* addon) = 0;
};

// "Doc Size: W x H" at the right end of a tool bar; a click on the text opens a pop-over where a
// new width and height are typed and applied. Only sizes of at least one pixel a side reach the
// owner: a field that holds anything else is marked and the pop-over stays open.
//
// The bar lives in the parent it was built in, the pop-over and its call-out box here; deleting the
// add-on takes its bar away too, so that no label keeps reporting to a listener that has gone.
class DocumentSizeAddon : public juce::MouseListener, public juce::Button::Listener
{
public:
    explicit DocumentSizeAddon (DocumentSizeAddonCallback* owner);
    ~DocumentSizeAddon() override;

    // Builds the bar in parent (or empties and fills the existing one): it hugs its text and ends
    // 20 pixels before the parent's right edge.
    void buildSizeBar (juce::Component* parent);
    // Shows a new size (the bar is rebuilt in the parent it was last built in).
    void setDocumentSize (const DocumentSize& newSize);
    const DocumentSize& getDocumentSize() const noexcept { return size; }

    // A release over the size text opens the editor.
    void mouseUp (const juce::MouseEvent& e) override;
    // Opens the pop-over when the owner allows it; returns once the pop-over has closed (at once
    // when runCallOutLoop does not wait).
    void showSizeEditor();
    // Apply.
    void buttonClicked (juce::Button* button) override;

    // The text the bar shows, and a size as the bar and the editors write it.
    static juce::String sizeBarText (const DocumentSize& size);
    static juce::String formatSizeNumber (float value);
    // A typed field as a whole number the way the owner reads it: an optional sign, then digits up
    // to the first other character; no digit gives 0.
    static int parseSizeField (const juce::String& text);
    // The background of a field whose value was refused.
    static juce::Colour refusedFieldColour() { return juce::Colour (0xff8a2a2a); }

    SxComponent* getSizeBar() const noexcept;
    SxLabel* getSizeLabel() const noexcept;
    SxComponent* getPopover() const noexcept { return popover.get(); }
    juce::TextEditor* getWidthEditor() const noexcept { return widthEditor; }
    juce::TextEditor* getHeightEditor() const noexcept { return heightEditor; }
    juce::Button* getApplyButton() const noexcept { return applyButton; }
    SxCallOutBox* getCallOutBox() const noexcept { return calloutBox.get(); }

protected:
    // Waits while the call-out is open (a modal loop); tests replace it to return at once.
    virtual void runCallOutLoop (SxCallOutBox& box);

private:
    void addTextEditor (juce::TextEditor*& editor, const juce::String& name, const juce::String& bounds, float value);
    void markField (juce::TextEditor& editor, bool refused);
    void discardCallOut();

    DocumentSizeAddonCallback* callback;
    DocumentSize size;
    juce::Component::SafePointer<SxComponent> container;
    juce::Component::SafePointer<SxLabel> sizeLabel;
    juce::Component::SafePointer<juce::Component> parent;
    // Shared by both fields of the pop-over; declared first so that it outlives them.
    std::unique_ptr<juce::TextEditor::InputFilter> sizeFilter;
    std::unique_ptr<SxComponent> popover;
    juce::TextEditor* widthEditor = nullptr;  // children of the pop-over
    juce::TextEditor* heightEditor = nullptr; //
    juce::Button* applyButton = nullptr;      //
    std::unique_ptr<SxCallOutBox> calloutBox;
    // Lets showSizeEditor notice that the owner deleted the add-on while the pop-over was open.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (DocumentSizeAddon)
};
