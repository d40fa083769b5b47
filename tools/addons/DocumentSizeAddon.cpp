/*
 * Shows a document's size as text in a bar and lets the user type a new one in a pop-over. A click
 * on the text leads to showSizeEditor, which asks the owner for permission, fills the pop-over and
 * waits in a modal loop. Apply is handled inside that loop: buttonClicked checks both fields,
 * dismisses the box and passes the size to the owner. The add-on does not take over the typed size
 * itself; the bar changes when setDocumentSize is called. As the owner may delete the add-on
 * during the loop, the waiting code checks the shared alive flag before it touches a member again.
 */
#include "tools/addons/DocumentSizeAddon.h"
#include "imagecore/pixels/PlistText.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include <limits>

namespace
{
const juce::Colour sizeTextColour (250, 250, 250);

SxLabel* makeSizeLabel (juce::Component& into, const juce::String& text, const juce::String& bounds, float fontHeight)
{
    auto* label = new SxLabel (juce::String(), text);
    // The label becomes a child before it gets its bounds, since a bounds expression can refer to
    // the parent. A rebuild frees it through the parent's deleteAllChildren.
    into.addAndMakeVisible (label);
    sxSetBoundsExpression (*label, bounds);
    label->setColour (juce::Label::textColourId, sizeTextColour);
    label->setFont (juce::Font (fontHeight));
    label->setJustificationType (juce::Justification::centredLeft);
    return label;
}

void addDivider (juce::Component& into, const juce::String& bounds)
{
    auto* divider = new SxImageComponent (juce::String());
    into.addAndMakeVisible (divider);
    divider->setImage (sxUiImage ("icon_vert_divider"), juce::RectanglePlacement::stretchToFit);
    sxSetBoundsExpression (*divider, bounds);
}
} // namespace

DocumentSizeAddon::DocumentSizeAddon (DocumentSizeAddonCallback* owner)
    : callback (owner)
{
}

// The alive flag is turned off first, because showSizeEditor may still be waiting further down the
// call stack and must see it when its loop returns.
DocumentSizeAddon::~DocumentSizeAddon()
{
    *alive = false;
    discardCallOut();
    if (sizeLabel != nullptr)
        sizeLabel->removeMouseListener (this);
    // The bar lives in its parent, but its label reports to this add-on: it goes with it.
    if (container != nullptr)
        delete container.getComponent();
}

// Null before the first build and after something else has deleted the bar.
SxComponent* DocumentSizeAddon::getSizeBar() const noexcept
{
    return container.getComponent();
}

SxLabel* DocumentSizeAddon::getSizeLabel() const noexcept
{
    return sizeLabel.getComponent();
}

juce::String DocumentSizeAddon::formatSizeNumber (float value)
{
    return formatPlistNumber ((double) value);
}

juce::String DocumentSizeAddon::sizeBarText (const DocumentSize& s)
{
    return "Doc Size: " + formatSizeNumber (s.width) + " x " + formatSizeNumber (s.height);
}

int DocumentSizeAddon::parseSizeField (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    // One sign is taken at most: "-12" gives -12, "12-3" gives 12, and "+-5" gives 0 because the
    // second sign already ends the number.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // The limit is applied at each digit, so a long run of digits cannot overflow. From
        // 2147483647 the next step is at most 21474836479, which fits 64 bits and is cut back to
        // 2147483647.
        value = juce::jmin<juce::int64> (value * 10 + (*p++ - '0'), std::numeric_limits<int>::max());
    }
    return (int) (negative ? -value : value);
}

void DocumentSizeAddon::buildSizeBar (juce::Component* newParent)
{
    parent = newParent;
    // newParent matters only when a bar has to be made. An existing bar stays where it is and just
    // gets new contents.
    if (container != nullptr)
    {
        if (sizeLabel != nullptr)
            sizeLabel->removeMouseListener (this);
        container->deleteAllChildren();
    }
    else
    {
        container = new SxComponent ("DocumentSizeAddonContainer");
        container->setComponentID (container->getName());
        if (newParent != nullptr)
            newParent->addAndMakeVisible (container.getComponent());
        container->toFront (false);
        // A provisional width; the real one is set at the end, once the text has been measured.
        container->setBounds ("parent.width - 200, 0, left + 200, top + parent.height");
    }

    addDivider (*container, "0, 4, left + 2, top + 23");
    sizeLabel = makeSizeLabel (*container, sizeBarText (size), "5, 3, left + 150, top + 22", 15.0f);
    sizeLabel->addMouseListener (this, true);

    // For a text 120 pixels wide and the label at x 5, the second divider covers 132 to 134 and
    // the bar is 5 + 120 + 14 = 139 wide. In a parent of 1000 pixels it then runs from 841 to 980.
    const int textWidth = sizeLabel->getTextWidth();
    addDivider (*container, juce::String (textWidth + 12) + ", 4, left + 2, top + 23");

    const int w = sizeLabel->getX() + textWidth + 14;
    container->setBounds ("parent.width - " + juce::String (w) + " - 20, 0, left + " + juce::String (w) +
                          ", top + parent.height");
}

void DocumentSizeAddon::setDocumentSize (const DocumentSize& newSize)
{
    // The owner is not called, so it can hand a size back from within documentSizeChosen without
    // starting a loop.
    size = newSize;
    buildSizeBar (parent.getComponent());
}

void DocumentSizeAddon::mouseUp (const juce::MouseEvent& e)
{
    // The label's children report here too; a release dragged off the text opens nothing.
    auto* label = sizeLabel.getComponent();
    if (label == nullptr || e.originalComponent == nullptr)
        return;
    // The event may come from a child of the label, so its position is converted to the label's
    // own coordinates before the test.
    const auto at = e.getEventRelativeTo (label).getPosition();
    if (! label->getLocalBounds().contains (at))
        return;
    showSizeEditor();
}

void DocumentSizeAddon::addTextEditor (juce::TextEditor*& editor, const juce::String& name, const juce::String& bounds,
                                       float value)
{
    // editor refers to a member, so this assignment also replaces the pointer left from an earlier
    // opening, whose field has been deleted.
    editor = new juce::TextEditor (name);
    editor->setComponentID (name);
    popover->addAndMakeVisible (editor);
    sxSetBoundsExpression (*editor, bounds);
    editor->setMultiLine (false);
    editor->setFont (juce::Font (12.0f));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setSelectAllWhenFocused (true);
    // Both fields use the one filter, so neither may own it; false leaves it with the add-on.
    editor->setInputFilter (sizeFilter.get(), false);
    // False sends no change message, so filling the field does not count as typing.
    editor->setText (formatSizeNumber (value), false);
    // The lambda needs its own copy of the pointer, since the member behind the reference changes
    // at the next opening. Typing in a refused field clears its mark.
    auto* self = editor;
    editor->onTextChange = [this, self] { markField (*self, false); };
    // The field holds the keyboard while the box is open and would keep Escape from the box.
    editor->onEscapeKey = [this]
    {
        if (calloutBox != nullptr && ! calloutBox->dismissed)
            calloutBox->dismiss();
    };
}

void DocumentSizeAddon::markField (juce::TextEditor& editor, bool refused)
{
    // The state is kept as a property beside the colour, so it can be read without comparing
    // colours.
    editor.getProperties().set ("refused", refused);
    if (refused)
        editor.setColour (juce::TextEditor::backgroundColourId, refusedFieldColour());
    else
        editor.removeColour (juce::TextEditor::backgroundColourId);
    editor.repaint();
}

void DocumentSizeAddon::discardCallOut()
{
    if (calloutBox == nullptr)
        return;
    // An open box is dismissed before it is deleted. Without a box the call does nothing.
    if (! calloutBox->dismissed)
        calloutBox->dismiss();
    calloutBox.reset();
}

void DocumentSizeAddon::showSizeEditor()
{
    if (callback == nullptr || ! callback->canEditDocumentSize (this))
        return;
    // A box from an earlier opening has done its work by now.
    discardCallOut();

    // The pop-over is kept between openings, but its fields are made anew, so refused marks and
    // unapplied text do not carry over.
    if (popover != nullptr)
        popover->deleteAllChildren();
    else
    {
        popover = std::make_unique<SxComponent> ("DocumentSizeAddonPopOverComp");
        popover->setComponentID (popover->getName());
        popover->setBounds ("0, 0, left + 230, top + 80");
    }
    // Four characters allow at most 9999, or 999 with a sign.
    if (sizeFilter == nullptr)
        sizeFilter = std::make_unique<juce::TextEditor::LengthAndCharacterRestriction> (4, "0123456789+-");

    makeSizeLabel (*popover, "Width : ", "5, 5, left + 150, top + 22", 12.0f);
    addTextEditor (widthEditor, "DocumentSizeAddonWidthTextEditor", "55, 5, left + 50, top + 23", size.width);
    makeSizeLabel (*popover, "Height : ", "115, 5, left + 150, top + 22", 12.0f);
    addTextEditor (heightEditor, "DocumentSizeAddonHeightTextEditor", "168, 5, left + 50, top + 23", size.height);

    auto* apply = new SxThreeImageButton ("applyButton", "Apply", false);
    apply->setComponentID ("applyButton");
    popover->addAndMakeVisible (apply);
    // In the pop-over of 230 by 80 this puts the button at 128, 47, which leaves 10 pixels to the
    // right edge and 10 to the bottom.
    sxSetBoundsExpression (*apply, "parent.width - 102, parent.height - 23 - 10, left + 92, top + 23");
    apply->addListener (this);
    applyButton = apply;

    auto* host = SxServices::current().popups;
    auto* app = host != nullptr ? host->getPopupParent() : nullptr;
    auto* mainWindow = app != nullptr ? app->getTopLevelComponent() : nullptr;
    juce::Rectangle<int> area;
    if (container != nullptr)
    {
        // The bar's bounds are relative to its parent, while the box needs the area in the main
        // window's coordinates.
        area = container->getBounds();
        if (mainWindow != nullptr && container->getParentComponent() != nullptr)
            area = mainWindow->getLocalArea (container->getParentComponent(), area);
    }
    calloutBox = std::make_unique<SxCallOutBox> (popover.get(), area, mainWindow, false);
    if (host != nullptr)
        host->showModalPopup (calloutBox.get(), 0);
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (widthEditor->isShowing())
        widthEditor->grabKeyboardFocus();

    // A local copy, because the member cannot be read once the add-on is gone.
    const std::shared_ptr<bool> stillAlive = alive;
    if (! calloutBox->dismissed)
        runCallOutLoop (*calloutBox);
    if (! *stillAlive)
        return;
    // If the loop returned without waiting, the box is still open and stays until the next opening
    // or the destructor.
    if (calloutBox != nullptr && calloutBox->dismissed)
        calloutBox.reset();
}

void DocumentSizeAddon::runCallOutLoop (SxCallOutBox& box)
{
    // After the loop the box may no longer exist, so only the safe pointer is asked about it.
    // Releasing a box that something else deleted keeps calloutBox from deleting it twice.
    juce::Component::SafePointer<juce::Component> watch (&box);
    const std::shared_ptr<bool> stillAlive = alive;
    box.runModalLoop();
    if (*stillAlive && watch == nullptr)
        (void) calloutBox.release(); // something else deleted it while the loop ran
}

void DocumentSizeAddon::buttonClicked (juce::Button* button)
{
    if (button != applyButton || widthEditor == nullptr || heightEditor == nullptr)
        return;
    const int width = parseSizeField (widthEditor->getText());
    const int height = parseSizeField (heightEditor->getText());
    // A document needs at least one pixel a side; the owner would otherwise be asked to make an
    // empty or negative picture.
    markField (*widthEditor, width <= 0);
    // Both fields are marked before the return, so 0 by 0 shows both as refused; the focus then
    // goes to the width.
    markField (*heightEditor, height <= 0);
    if (width <= 0 || height <= 0)
    {
        (width <= 0 ? widthEditor : heightEditor)->grabKeyboardFocus();
        return;
    }

    // The box is only dismissed here, not deleted: this click comes from a button inside it, and
    // showSizeEditor deletes it once its loop has ended.
    if (calloutBox != nullptr)
        calloutBox->dismiss();
    // Only width and height come from the user; the other values keep their defaults and are not
    // copied from the current size.
    DocumentSize chosen;
    chosen.width = (float) width;
    chosen.height = (float) height;
    // The owner is called last, since it may delete this add-on in the call.
    if (callback != nullptr)
        callback->documentSizeChosen (this, chosen);
}
