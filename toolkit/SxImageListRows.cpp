/*
 * Lays out a slider row with a caption at the left and a 50 x 50 thumbnail opener at the right
 * end. Both constructors take the same path: caption, list settings, the list's rebuild, then the
 * bounds; they differ in where the thumbnails come from. An empty caption ends a constructor early
 * and leaves imageList and label null, which selection by name has to allow for. A refresh goes to
 * the slider first, then to the list.
 */
#include "toolkit/SxImageListRows.h"
#include "toolkit/GenericImageList.h"

SxLabelImageListSlider::SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent,
                                                const juce::String& labelText, const juce::String& listName,
                                                const juce::String& listTitle, bool fullWidth, bool inCallOut,
                                                const juce::String& callOutBounds, bool showNumbers,
                                                bool showSelectionFrame, bool compact)
    : SxSlider (name, popupParent)
{
    if (labelText.isEmpty())
        return;
    makeLabel (labelText, compact);

    imageList = new GenericImageList (fullWidth, inCallOut, callOutBounds, false);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    imageList->imageCount = 0;
    imageList->imageSizes = nullptr;
    imageList->setImageSource (listName, {});
    imageList->columns = 3;
    imageList->thumbSize = 65;
    imageList->hasOpener = true;
    imageList->showNumbers = showNumbers;
    imageList->showSelectionFrame = showSelectionFrame;
    imageList->title = listTitle;
    imageList->setSize (50, 50);
    // The rebuild comes after the source, the columns, the flags and the size, so that it works
    // from the finished settings.
    imageList->rebuild();

    if (compact)
    {
        imageList->setBounds (juce::String ("parent.width - 50 - 1, 0, left + 50, top + 50"));
        // The third term is a right edge, not a width. In a row 300 wide the slider runs from 100,
        // clear of the 95-pixel caption, to 240, and the opener from 249 to 299.
        sxSetBoundsExpression (*slider, "100, 8, parent.width - 50 - 10, top + 34");
    }
    else
    {
        imageList->setBounds (juce::String ("parent.width - 50 - 1, 10, left + 50, top + 50"));
        // Here the right edge counts from left: in a row 300 wide it is 5 + 240 = 245, which stops
        // 4 pixels short of the opener at 249.
        sxSetBoundsExpression (*slider, "5, 18, left + parent.width - 50 - 10, top + 34");
    }
}

SxLabelImageListSlider::SxLabelImageListSlider (const juce::String& name, juce::Component* popupParent,
                                                const juce::String& labelText, int count, const void* const* imageData,
                                                const char* const* imageNames, const int* imageSizes,
                                                const juce::String& listTitle, bool fullWidth, bool inCallOut,
                                                const juce::String& callOutBounds, bool showNumbers,
                                                bool showSelectionFrame)
    : SxSlider (name, popupParent)
{
    if (labelText.isEmpty())
        return;
    makeLabel (labelText, false);

    imageList = new GenericImageList (fullWidth, inCallOut, callOutBounds, false);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    imageList->imageCount = juce::jmax (0, count);
    imageList->imageData = imageData;
    imageList->imageSizes = imageSizes;
    // names gets one entry per image, an empty one where the table or the entry is null, so that
    // an index means the same image in names and in the data tables.
    for (int i = 0; i < imageList->imageCount; ++i)
        imageList->names.push_back (imageNames != nullptr && imageNames[i] != nullptr ? juce::String (imageNames[i])
                                                                                      : juce::String());
    imageList->columns = 3;
    imageList->thumbSize = 65;
    imageList->hasOpener = true;
    imageList->showNumbers = showNumbers;
    imageList->showSelectionFrame = showSelectionFrame;
    imageList->title = listTitle;
    imageList->setSize (50, 50);
    imageList->rebuild();
    imageList->setBounds (juce::String ("parent.width - 50 - 1, 10, left + 50, top + 50"));
    sxSetBoundsExpression (*slider, "5, 18, left + parent.width - 50 - 10, top + 34");
}

SxLabelImageListSlider::~SxLabelImageListSlider()
{
    deleteAllChildren();
}

void SxLabelImageListSlider::makeLabel (const juce::String& labelText, bool compact)
{
    setBounds (juce::String (compact ? "0, 3, left + parent.width, top + 50" : "0, 0, left + parent.width, top + 60"));
    label = new juce::Label ("SxLabelImageListSliderLabel", labelText);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    // The caption lies over part of the slider: in the tall row it covers y 5 to 28 and the slider
    // starts at 18. Letting clicks through keeps that strip of the slider usable.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    if (compact)
        label->setBounds (0, 10, 95, 23);
    else
        label->setBounds (0, 5, 190, 23);
}

void SxLabelImageListSlider::selectImageNamed (const juce::String& name)
{
    if (imageList != nullptr)
        imageList->selectImageNamed (name);
}

void SxLabelImageListSlider::addLayerAsListener (juce::Slider::Listener* layer)
{
    if (layer != nullptr)
        slider->addListener (layer);
}

// Does nothing to the list until an owner has set selectedNamePointer. In a bare row the null
// check in selectImageNamed covers the missing list.
void SxLabelImageListSlider::updateFromModel()
{
    slider->updateFromModel();
    if (selectedNamePointer != nullptr)
        selectImageNamed (juce::String (*selectedNamePointer));
}
