/*
 * Creates and sets up the parts that multi-part slider rows have in common. Captions and sliders
 * are made with new and added to the row as children; the row has to delete them, and the returned
 * pointers are only for further setup.
 */
#include "toolkit/SxRowParts.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxServices.h"

juce::Label* sxMakeRowCaption (juce::Component& row, const juce::String& componentName, const juce::String& text, int x,
                               int y, int w, int h, juce::Justification justification)
{
    auto* caption = new juce::Label (componentName, text);
    caption->setFont (juce::Font (12.0f, juce::Font::plain));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setJustificationType (justification);
    // A caption may overlap a slider: in SxColorChipDualSelectionSlider it covers 0 to 23 while
    // the sliders start at 10, and a click in between must reach the slider.
    caption->setInterceptsMouseClicks (false, false);
    row.addAndMakeVisible (caption);
    caption->setBounds (x, y, w, h);
    return caption;
}

SxSliderBase* sxMakeRowSlider (juce::Component& row, const juce::String& name, juce::Component* popupParent)
{
    // If there is no popup host either, null is passed on and JUCE shows the bubble in a desktop
    // window of its own.
    if (popupParent == nullptr)
        if (auto* host = SxServices::current().popups)
            popupParent = host->getPopupParent();

    auto* s = new SxSliderBase (name);
    row.addAndMakeVisible (s);
    s->setSize (row.getWidth(), row.getHeight());
    s->setRange (0.0, 1.0, 0.01);
    s->setValue (0.5, juce::dontSendNotification);
    s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s->setPopupDisplayEnabled (true, false, popupParent);
    s->setChangeNotificationOnlyOnRelease (true);
    // JUCE then hands wheel moves to the parent, so a viewport around the row can scroll.
    s->setScrollWheelEnabled (false);
    return s;
}

void sxNameForExpressions (juce::Component& child, const juce::String& name)
{
    child.setName (name);
    child.setComponentID (name);
}

void sxConfigureRowImageList (GenericImageList& list, const SxRowThumbnails& thumbnails, const juce::String& title)
{
    if (thumbnails.packListName.isNotEmpty())
    {
        list.imageCount = 0;
        list.imageData = nullptr;
        list.imageSizes = nullptr;
        list.setImageSource (thumbnails.packListName, {});
    }
    else
    {
        list.imageCount = juce::jmax (0, thumbnails.count);
        // Only the pointers are kept, so both arrays must outlive the list's use of them. The
        // names are copied, and a missing one becomes an empty string to keep the indices in step.
        list.imageData = thumbnails.data;
        list.imageSizes = thumbnails.sizes;
        for (int i = 0; i < list.imageCount; ++i)
            list.names.push_back (thumbnails.names != nullptr && thumbnails.names[i] != nullptr
                                      ? juce::String (thumbnails.names[i])
                                      : juce::String());
    }
    list.thumbSize = 65;
    list.columns = 3;
    list.hasOpener = true;
    list.title = title;
    list.setSize (50, 50);
    list.rebuild();
}
