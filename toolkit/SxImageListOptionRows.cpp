/*
 * Builds option rows that set one or two image lists beside captions and sliders. The constructors
 * create the parts as raw child pointers, have sxConfigureRowImageList set up each list from its
 * thumbnails and title, and place the parts with bounds expressions in which parent is the row.
 * Selection, refresh and listener calls are then passed on to those parts. Three of the slider
 * rows stop building when their caption text is empty, so their later calls test for null. The
 * destructors delete the children, so nothing else may own them.
 */
#include "toolkit/SxImageListOptionRows.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxSmallComponents.h"

namespace
{
// The slider rows' lists open a panel over their whole parent.
const char* const wholeParent = "0, 0, left + parent.width, top + parent.height";

// Makes a caption as an SxLabel, whose getTextWidth the rows with two captions use to place their
// first list. The 190 by 23 size is only a start, as the callers set a bounds expression next. The
// row frees the caption with its other children.
SxLabel* makeSxCaption (juce::Component& row, const juce::String& text, juce::Justification justification)
{
    auto* caption = new SxLabel ("SxLabelSliderLabel", text);
    caption->setFont (juce::Font (12.0f, juce::Font::plain));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setJustificationType (justification);
    // The caption's box can reach under the first list and across empty row space, so it must not
    // take clicks.
    caption->setInterceptsMouseClicks (false, false);
    row.addAndMakeVisible (caption);
    caption->setSize (190, 23);
    return caption;
}

// Creates, adds and configures a list, but leaves its name and bounds to the caller. The returned
// pointer is for use only: the row's deleteAllChildren frees the list.
GenericImageList* makeList (juce::Component& row, const SxRowThumbnails& thumbnails, const juce::String& title,
                            bool fullWidth, bool inCallOut, const juce::String& panelBounds)
{
    auto* list = new GenericImageList (fullWidth, inCallOut, panelBounds, false);
    row.addAndMakeVisible (list);
    sxConfigureRowImageList (*list, thumbnails, title);
    return list;
}
} // namespace

//==============================================================================
SxLabelImageList::SxLabelImageList (const juce::String& name, const juce::String& labelText,
                                    const SxRowThumbnails& thumbnails, const juce::String& panelTitle, bool fullWidth,
                                    bool inCallOut, const juce::String& panelBounds, bool showNumbers,
                                    bool showSelectionFrame)
{
    // The row follows its parent's width and is 60 high. The numbers given to sxMakeRowCaption are
    // replaced by the expression that follows: in a row 400 wide the caption spans x 180 to 330
    // and y 25 to 48, and the list x 345 to 395.
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 150, 23, juce::Justification::right);
    sxSetBoundsExpression (*label, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    // Takes the same steps as makeList, but sets the name and both display flags before
    // sxConfigureRowImageList runs, so the configuration already finds their final values.
    imageList = new GenericImageList (fullWidth, inCallOut, panelBounds, false);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    imageList->showNumbers = showNumbers;
    imageList->showSelectionFrame = showSelectionFrame;
    sxConfigureRowImageList (*imageList, thumbnails, panelTitle);
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxLabelImageList::~SxLabelImageList()
{
    // Frees the caption and the list. The row's members still hold their addresses afterwards, so
    // nothing may use them past this point.
    deleteAllChildren();
}

void SxLabelImageList::selectImageIndex (int index)
{
    // The constructor makes the list on every path, so no null test is needed here.
    imageList->selectImageIndex (index);
}

void SxLabelImageList::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

//==============================================================================
SxLabelImageListWithColorPickerInImageList::SxLabelImageListWithColorPickerInImageList (
    const juce::String& name, const juce::String& labelText, const juce::String& pickerLabel, int* colour,
    const SxRowThumbnails& thumbnails, const juce::String& panelTitle, bool fullWidth, bool inCallOut,
    const juce::String& panelBounds)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 0, 150, 23, juce::Justification::right);
    sxSetBoundsExpression (*label, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    // The list gets the caller's colour pointer and the row takes no copy, so the int must stay
    // valid for as long as the list uses it.
    imageList = new SxColorPickerImageList (name, pickerLabel, colour, fullWidth, inCallOut, panelBounds);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    sxConfigureRowImageList (*imageList, thumbnails, panelTitle);
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxLabelImageListWithColorPickerInImageList::~SxLabelImageListWithColorPickerInImageList()
{
    deleteAllChildren();
}

void SxLabelImageListWithColorPickerInImageList::setAlphaEditing (bool on)
{
    // A call made while the list has no colorPicker is dropped and not remembered, so it has to be
    // repeated once there is one.
    if (imageList->colorPicker != nullptr)
        imageList->colorPicker->picker->setAlphaEditing (on);
}

void SxLabelImageListWithColorPickerInImageList::selectImageIndex (int index)
{
    imageList->selectImageIndex (index);
}

void SxLabelImageListWithColorPickerInImageList::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

//==============================================================================
SxLabelDualImageList::SxLabelDualImageList (const juce::String& name, const juce::String& labelText,
                                            const SxRowThumbnails& thumbnails, const juce::String& panelTitle,
                                            const juce::String& secondLabelText,
                                            const SxRowThumbnails& secondThumbnails,
                                            const juce::String& secondPanelTitle, bool fullWidth, bool inCallOut,
                                            const juce::String& panelBounds)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = makeSxCaption (*this, labelText, juce::Justification::left);
    sxSetBoundsExpression (*label, "2, (parent.height / 2) - 5, left + 190, top + 23");
    secondLabel = makeSxCaption (*this, secondLabelText, juce::Justification::right);
    // In a row 400 wide this caption spans x 270 to 338, and the second list starts at 349.
    sxSetBoundsExpression (*secondLabel, "parent.width - 50 - 80, (parent.height / 2) - 5, left + 68, top + 23");

    imageList = makeList (*this, thumbnails, panelTitle, fullWidth, inCallOut, panelBounds);
    imageList->setName (name);
    // The first list follows the caption's text rather than its 190 pixel box: a text 80 wide puts
    // the list at x 100 to 150. The width is read once, here, so changing the caption's text or
    // font later does not move the list.
    sxSetBoundsExpression (*imageList, juce::String (label->getTextWidth()) + " + 20, 10, left + 50, top + 50");

    secondImageList = makeList (*this, secondThumbnails, secondPanelTitle, fullWidth, inCallOut, panelBounds);
    secondImageList->setName (panelTitle);
    sxSetBoundsExpression (*secondImageList, "parent.width - 50 - 1, 10, left + 50, top + 50");
}

SxLabelDualImageList::~SxLabelDualImageList()
{
    deleteAllChildren();
}

void SxLabelDualImageList::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

void SxLabelDualImageList::selectSecondImageNamed (const juce::String& name)
{
    secondImageList->selectImageNamed (name);
}

//==============================================================================
SxMobileLabelDualImageListColorPicker::SxMobileLabelDualImageListColorPicker (
    const juce::String& name, const juce::String& labelText, const SxRowThumbnails& thumbnails,
    const juce::String& panelTitle, const juce::String& secondLabelText, const SxRowThumbnails& secondThumbnails,
    const juce::String& secondPanelTitle, const juce::String& pickerLabel, int* colour, bool fullWidth, bool inCallOut,
    const juce::String& panelBounds)
{
    // Lays out the captions and the first list as SxLabelDualImageList does; the second list is of
    // the kind with a colour picker and is therefore built here instead of in makeList.
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = makeSxCaption (*this, labelText, juce::Justification::left);
    sxSetBoundsExpression (*label, "2, (parent.height / 2) - 5, left + 190, top + 23");
    secondLabel = makeSxCaption (*this, secondLabelText, juce::Justification::right);
    sxSetBoundsExpression (*secondLabel, "parent.width - 50 - 80, (parent.height / 2) - 5, left + 68, top + 23");

    imageList = makeList (*this, thumbnails, panelTitle, fullWidth, inCallOut, panelBounds);
    imageList->setName (name);
    sxSetBoundsExpression (*imageList, juce::String (label->getTextWidth()) + " + 20, 10, left + 50, top + 50");

    secondImageList =
        new SxColorPickerImageList (secondPanelTitle, pickerLabel, colour, fullWidth, inCallOut, panelBounds);
    secondImageList->setName (secondPanelTitle);
    addAndMakeVisible (secondImageList);
    sxConfigureRowImageList (*secondImageList, secondThumbnails, secondPanelTitle);
    // Keeps 5 pixels free at the right edge: in a row 400 wide the list spans x 345 to 395, 7
    // pixels after the second caption's end at 338.
    sxSetBoundsExpression (*secondImageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxMobileLabelDualImageListColorPicker::~SxMobileLabelDualImageListColorPicker()
{
    deleteAllChildren();
}

void SxMobileLabelDualImageListColorPicker::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

void SxMobileLabelDualImageListColorPicker::selectSecondImageNamed (const juce::String& name)
{
    secondImageList->selectImageNamed (name);
}

void SxMobileLabelDualImageListColorPicker::updateFromModel()
{
    // Refreshes only the second list, the one that was given the colour pointer.
    secondImageList->updateFromModel();
}

//==============================================================================
SxLabelDualImageListSlider::SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText,
                                                        const SxRowThumbnails& thumbnails,
                                                        const juce::String& panelTitle,
                                                        const SxRowThumbnails& secondThumbnails,
                                                        const juce::String& secondPanelTitle, bool fullWidth)
    : SxSlider (name, popupParent)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = sxMakeRowCaption (*this, "SxLabelSliderLabel", labelText, 0, 10, 190, 23);
    // The slider leaves 132 pixels of the row's width free for the two lists. In a row 400 wide it
    // spans x 5 to 273, the first list 285 to 335 and the second 345 to 395, so a change to one
    // expression has to be checked against the other two.
    sxSetBoundsExpression (*slider, "5, 20, left + parent.width - 10 - 60 - 60 - 2, top + 34");
    // Both lists open over the whole parent and not in a call-out; unlike in the rows without a
    // slider, the caller cannot choose this.
    imageList = makeList (*this, thumbnails, panelTitle, fullWidth, false, wholeParent);
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 65, 10, left + 50, top + 50");
    secondImageList = makeList (*this, secondThumbnails, secondPanelTitle, fullWidth, false, wholeParent);
    sxSetBoundsExpression (*secondImageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

SxLabelDualImageListSlider::~SxLabelDualImageListSlider()
{
    deleteAllChildren();
}

void SxLabelDualImageListSlider::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

void SxLabelDualImageListSlider::selectSecondImageNamed (const juce::String& name)
{
    secondImageList->selectImageNamed (name);
}

void SxLabelDualImageListSlider::addLayerAsListener (juce::Slider::Listener* layer)
{
    // Registers the layer with the row's own slider only; the two lists are not connected here.
    addListener (layer);
}

//==============================================================================
SxLabelMultiSelectionImageListSlider::SxLabelMultiSelectionImageListSlider (
    const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
    const SxRowThumbnails& thumbnails, const juce::String& panelTitle, bool fullWidth, bool inCallOut,
    const juce::String& panelBounds, bool showNumbers, bool showSelectionFrame)
    : SxImageListSliderRow (name, popupParent)
{
    // Without a caption the row stays a plain slider: no bounds, caption or list are set up, and
    // imageList must remain null for the tests in SxImageListSliderRow to work.
    if (labelText.isEmpty())
        return;
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    label = sxMakeRowCaption (*this, "SxLabelImageListSliderLabel", labelText, 0, 5, 190, 23);

    imageList = new MultiSelectionImageList (name, fullWidth, inCallOut, panelBounds);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    imageList->showNumbers = showNumbers;
    imageList->showSelectionFrame = showSelectionFrame;
    sxConfigureRowImageList (*imageList, thumbnails, panelTitle);
    // In a row 400 wide the list spans x 349 to 399 and the slider 5 to 345, which leaves 4 pixels
    // between them.
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 1, 10, left + 50, top + 50");
    sxSetBoundsExpression (*slider, "5, 18, left + parent.width - 50 - 10, top + 34");
}

//==============================================================================
SxLabelImageListSliderWithColorPickerInImageList::SxLabelImageListSliderWithColorPickerInImageList (
    const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
    const juce::String& pickerLabel, int* colour, const SxRowThumbnails& thumbnails, const juce::String& panelTitle,
    bool fullWidth, bool inCallOut, const juce::String& panelBounds)
    : SxImageListSliderRow (name, popupParent)
{
    // As in the multi-selection row, an empty caption leaves just the slider that the base class
    // made.
    if (labelText.isEmpty())
        return;
    // The row is 5 narrower than its parent, and its children measure from that reduced width: in
    // a parent 400 wide the row is 395, the list spans x 340 to 390 and the slider 5 to 335.
    setBounds (juce::String ("0, 0, left + parent.width-5, top + 60"));
    label = sxMakeRowCaption (*this, "SxLabelImageListSliderWithColorPickerInImageListLabel", labelText, 0, 5, 190, 23);

    imageList = new SxColorPickerImageList (panelTitle, pickerLabel, colour, fullWidth, inCallOut, panelBounds);
    imageList->setName (name);
    addAndMakeVisible (imageList);
    sxConfigureRowImageList (*imageList, thumbnails, panelTitle);
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
    sxSetBoundsExpression (*slider, "5, 18, left + parent.width - 50 - 15, top + 34");
}

//==============================================================================
template <class List>
SxImageListSliderRow<List>::~SxImageListSliderRow()
{
    // Serves the rows derived from this template too: the caption and list that their constructors
    // add are children of the same component and are freed here.
    deleteAllChildren();
}

template <class List>
void SxImageListSliderRow<List>::selectImageNamed (const juce::String& name)
{
    // Null when the row was built with an empty caption; the selection is then ignored.
    if (imageList != nullptr)
        imageList->selectImageNamed (name);
}

template <class List>
void SxImageListSliderRow<List>::addLayerAsListener (juce::Slider::Listener* layer)
{
    addListener (layer);
}

template <class List>
void SxImageListSliderRow<List>::updateFromModel()
{
    if (imageList != nullptr)
        imageList->updateFromModel();
    // Needs no test, unlike the list: the derived constructors already rely on slider being there
    // once the base class is built.
    slider->updateFromModel();
}

// The template's members are defined in this source file, so other files can link only against the
// list types instantiated here. A row with a new list type needs its own line, placed after the
// member definitions so that they are included.
template class SxImageListSliderRow<MultiSelectionImageList>;
template class SxImageListSliderRow<SxColorPickerImageList>;

//==============================================================================
SxLabelImageListTwoSliders::SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText,
                                                        const juce::String& secondLabelText,
                                                        const SxRowThumbnails& thumbnails,
                                                        const juce::String& panelTitle, bool fullWidth)
    : SxSlider (name, popupParent)
{
    // An empty first caption skips everything, the second slider included, whatever
    // secondLabelText holds. The row then works as a single slider, and the methods below pass
    // over secondSlider and imageList.
    if (labelText.isEmpty())
        return;
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 60"));
    // The returned pointer is not kept, as this caption stays where it is put; the second one
    // starts at the same place and is moved by its expression.
    sxMakeRowCaption (*this, "SxLabelImageListTwoSlidersLabel", labelText, 0, 5, 190, 23);
    auto* second = sxMakeRowCaption (*this, "SxLabelImageListTwoSlidersLabelSecondary", secondLabelText, 0, 5, 190, 23);
    sxSetBoundsExpression (*second, "(parent.width / 2) - 30 - 5, 5, left + 190, top + 23");
    secondSlider = sxMakeRowSlider (*this, name, popupParent);

    imageList = makeList (*this, thumbnails, panelTitle, fullWidth, false, wholeParent);
    imageList->setName (name);
    sxSetBoundsExpression (*imageList, "parent.width - 50 - 1, 7, left + 50, top + 50");
    sxSetBoundsExpression (*slider, "5, 22, left + (parent.width / 2) - 26 - 5, top + 30");
    // The sliders share the space left of the list. In a row 400 wide the first spans x 5 to 174,
    // the second 174 to 348, and the list starts at 349. The 26 taken from each half makes room
    // for the list, so it must change together with the list's width.
    sxSetBoundsExpression (*secondSlider, "(parent.width / 2) - 26, 22, left + (parent.width/2) - 26, top + 30");
}

SxLabelImageListTwoSliders::~SxLabelImageListTwoSliders()
{
    deleteAllChildren();
}

void SxLabelImageListTwoSliders::selectImageNamed (const juce::String& name)
{
    if (imageList != nullptr)
        imageList->selectImageNamed (name);
}

void SxLabelImageListTwoSliders::setSecondValuePointer (float* pointer)
{
    // Sets the value of the second slider only. Without a second slider the pointer is dropped,
    // not stored for later.
    if (secondSlider != nullptr)
        secondSlider->setValuePointer (pointer);
}

// Registers one layer with both sliders, so its callback has to tell them apart by the slider it
// is handed.
void SxLabelImageListTwoSliders::addLayerAsListener (juce::Slider::Listener* layer)
{
    addListener (layer);
    if (secondSlider != nullptr && layer != nullptr)
        secondSlider->addListener (layer);
}

void SxLabelImageListTwoSliders::setSliderEnabled (bool enabled)
{
    // Both sliders switch together; the image list keeps its state.
    slider->setSliderEnabled (enabled);
    if (secondSlider != nullptr)
        secondSlider->setSliderEnabled (enabled);
}

void SxLabelImageListTwoSliders::updateFromModel()
{
    // Refreshes the two sliders but not the image list, whose selection changes through
    // selectImageNamed.
    slider->updateFromModel();
    if (secondSlider != nullptr)
        secondSlider->updateFromModel();
}
