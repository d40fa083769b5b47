#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

namespace
{
constexpr int rowGap = 3;
}

SxPopoverComboBox::SxPopoverComboBox (const juce::String& name, int width, int maxHeight, bool onlyVertical)
    : SxComponent (juce::String())
    , popoverWidth (width)
    , maxPopoverHeight (maxHeight)
    , verticalOnly (onlyVertical)
{
    setName (name);
    setComponentID (name);
}

SxPopoverComboBox::~SxPopoverComboBox()
{
    closeCallOut();
    // The list deletes whatever its content holds; the rows are ours and are taken out first.
    clearRows();
    delete scroller;
    scroller = nullptr;
    content = nullptr;
    for (auto& item : items)
        delete item.button;
    items.clear();
}

void SxPopoverComboBox::setItemHeight (int height)
{
    itemHeight = height;
}

SxImageButton* SxPopoverComboBox::makeRowButton (int index)
{
    auto* button = new SxImageButton (juce::String (index));
    button->setComponentID (juce::String (index));
    button->addListener (this);
    return button;
}

void SxPopoverComboBox::addItem (const juce::String& text)
{
    auto* button = makeRowButton ((int) items.size());
    const auto highlight = sxUiImage ("ShareTableButton_Down");
    // Invisible at rest; the highlight shows under the pointer and while pressed.
    button->setImages (false, true, false, highlight, 0.0f, juce::Colours::transparentBlack, highlight, 1.0f,
                       juce::Colours::transparentBlack, highlight, 1.0f, juce::Colours::transparentBlack, 0.0f);
    items.push_back ({ text, button });
}

void SxPopoverComboBox::addImageItem (const juce::String& text, const juce::Image& image)
{
    auto* button = makeRowButton ((int) items.size());
    button->setImages (false, true, false, image, 0.9f, juce::Colours::transparentBlack, image, 1.0f,
                       juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack, 0.0f);
    items.push_back ({ text, button });
}

void SxPopoverComboBox::setItemEnabled (const juce::String& text, bool enabled)
{
    for (auto& item : items)
        if (item.text == text)
            sxSetEnabled (*item.button, enabled);
}

int SxPopoverComboBox::getVisibleListHeight() const
{
    return juce::jmin ((int) items.size() * (itemHeight + rowGap), (int) maxPopoverHeight);
}

void SxPopoverComboBox::clearRows()
{
    if (content == nullptr)
        return;
    for (auto& item : items)
    {
        if (item.button->getParentComponent() == content)
            content->removeChildComponent (item.button);
        item.button->deleteAllChildren(); // its label; a new one is made at the next opening
    }
    content->deleteAllChildren(); // the separators
}

void SxPopoverComboBox::showPopover (juce::Component* target)
{
    auto* host = SxServices::current().popups;
    auto* mainWindow = host != nullptr ? host->getPopupParent() : nullptr;
    if (target == nullptr || mainWindow == nullptr || callOut != nullptr)
        return;

    const int listHeight = (int) items.size() * (itemHeight + rowGap);
    if (scroller == nullptr)
    {
        scroller = new SxScroller ("SxPopoverComponentScroller");
        scroller->setInterceptsMouseClicks (true, true);
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        scroller->horizontalDrag = false;
        content = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (content, true);
        // Dragging anywhere in the list, rows included, scrolls it.
        content->addMouseListener (scroller, true);
    }
    else
        clearRows();
    scroller->setBounds (0, 0, popoverWidth, getVisibleListHeight());
    content->setSize (popoverWidth, listHeight);

    const auto separator = sxUiImage ("breaker-bar_share");
    int y = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        auto* button = items[i].button;
        content->addAndMakeVisible (button);
        button->setBounds (0, y, content->getWidth(), itemHeight);

        auto* label = new juce::Label ("popovercomboBoxLabel" + juce::String ((int) i), items[i].text);
        label->setFont (juce::Font (14.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        button->addAndMakeVisible (label);
        sxSetBoundsExpression (*label, "0, 0, left + parent.width, top + parent.height");

        auto* line = new SxImageComponent ({});
        line->setImage (separator, juce::RectanglePlacement::stretchToFit);
        line->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (line);
        line->setBounds (3, y + itemHeight + 1, content->getWidth() - 6, separator.getHeight() / 2);

        y += itemHeight + rowGap;
    }

    const auto area = mainWindow->getLocalArea (target->getParentComponent(), target->getBounds());
    callOut = new SxCallOutBox (scroller, area, mainWindow, verticalOnly);
    callOut->ownerCallback = this;
    host->showModalPopup (callOut, 0);
}

void SxPopoverComboBox::closeCallOut()
{
    if (callOut == nullptr)
        return;
    if (callOut->isCurrentlyModal (false))
    {
        if (auto* host = SxServices::current().popups)
            host->hideModalPopup (callOut);
        else
            callOut->exitModalState (0);
    }
    delete callOut; // takes the list out of the box without deleting it
    callOut = nullptr;
}

void SxPopoverComboBox::buttonClicked (juce::Button* button)
{
    const int index = button->getName().getIntValue();
    const juce::Component::SafePointer<SxPopoverComboBox> self (this);
    if (callback != nullptr)
        callback->popoverItemChosen (this, index);
    if (self == nullptr)
        return; // the owner deleted this combo box (and its call-out) when told
    closeCallOut();
}

void SxPopoverComboBox::controlChanged (juce::Component* sender)
{
    // The user dismissed the call-out (Escape, a release outside): it has left the modal state and
    // hidden itself, and is ours to delete. Kept, it would make every later showPopover think the
    // list is still open, and the button that opens it would do nothing from then on.
    if (sender != nullptr && sender == callOut)
    {
        callOut = nullptr;
        delete sender; // takes the list out of the box without deleting it
    }
    if (callback != nullptr)
        callback->popoverControlChanged (this);
}
