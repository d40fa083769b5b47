/*
 * Builds three kinds of settings row that pair a slider with colour chips, one of them also with a
 * thumbnail list. A chip reports a picked colour to its row's colorChanged, which writes it
 * through the row's pointer into the model, tells the owner and then calls updateFromModel to load
 * the slider and chips from the model again. The rows keep plain pointers to the colours, so these
 * must stay valid for as long as the row uses them, or be replaced through the setters.
 */
#include "toolkit/SxColorChipRows.h"
#include "toolkit/GenericImageList.h"

namespace
{
// The chips' colour until the model is read: opaque (135, 206, 250).
constexpr juce::uint32 lightSkyBlue = 0xface87ffu;

juce::Label* makeRowLabel (juce::Component& row, const juce::String& text, int x, int y)
{
    auto* label = new juce::Label ("SxLabelSliderLabel", text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    // The label overlaps the slider in these rows, so clicks on the text have to pass through to
    // it.
    label->setInterceptsMouseClicks (false, false);
    row.addAndMakeVisible (label);
    label->setBounds (x, y, 190, 23);
    return label;
}

SxColorPicker* makeChip (juce::Component& row, SxColorPickerCallback* callback, const juce::String& name,
                         bool useDialog, const juce::String& bounds)
{
    auto* chip = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, useDialog);
    row.addAndMakeVisible (chip);
    sxSetBoundsExpression (*chip, bounds);
    chip->callback = callback;
    // Unpacked with alpha in the low byte: 0xface87ff gives red 0x87, green 0xce, blue 0xfa and
    // alpha 0xff. setColor itself calls no callback, so the model is not written here.
    chip->setColor (lightSkyBlue);
    return chip;
}
} // namespace

//==============================================================================
SxColorChipSelectionSlider::SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText, juce::uint32* pointer,
                                                        bool useDialog, bool compact)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 44"));
    label = makeRowLabel (*this, labelText, 0, 0);
    // In a row 300 wide the slider spans 5 to 250 and the chip 255 to 299.
    sxSetBoundsExpression (*slider, "5, 10, left + parent.width - 5 - 50, top + 34");
    picker = makeChip (*this, this, name + "Color", useDialog, "parent.width - 1 - 44, 16, left + 44, top + 23");
    if (compact)
    {
        // Compact sets the slider beside the text instead of below it: in a row 300 wide it spans
        // 60 to 240, while the chip keeps 255 to 299 and moves up by 10.
        label->setTopLeftPosition (0, 5);
        sxSetBoundsExpression (*slider, "60, 0, parent.width - 5 - 55, top + 34");
        sxSetBoundsExpression (*picker, "parent.width - 1 - 44, 6, left + 44, top + 23");
    }
}

SxColorChipSelectionSlider::~SxColorChipSelectionSlider()
{
    // The label and chip are plain pointers owned through the component tree, so they are freed
    // here as children.
    deleteAllChildren();
}

void SxColorChipSelectionSlider::colorChanged (juce::Component*, juce::uint32 packed)
{
    *colorPointer = packed;
    // The model is already written, so the owner can read the new colour. The refresh comes last
    // and shows whatever the owner may have changed in it.
    if (controlCallback != nullptr)
        controlCallback->controlChanged (this);
    updateFromModel();
}

void SxColorChipSelectionSlider::updateFromModel()
{
    slider->updateFromModel();
    picker->setColor (*colorPointer);
    picker->repaint();
}

//==============================================================================
SxTwoColorChipSelectionSlider::SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent,
                                                              const juce::String& labelText, juce::uint32* pointer,
                                                              juce::uint32* pointer2, bool useDialog)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
    , color2Pointer (pointer2)
{
    setBounds (juce::String ("0, 0, left + parent.width - 5, top + 44"));
    makeRowLabel (*this, labelText, 0, 0);
    // In a row 300 wide the slider ends at 190, the first chip spans 197 to 241 and the second 251
    // to 295.
    sxSetBoundsExpression (*slider, "5, 10, left + parent.width - 5 - 110, top + 34");
    picker = makeChip (*this, this, name + "Color", useDialog, "parent.width - 5 - 98, 12, left + 44, top + 23");
    picker2 = makeChip (*this, this, name + "Color2", useDialog, "parent.width - 5 - 44, 12, left + 44, top + 23");
}

SxTwoColorChipSelectionSlider::~SxTwoColorChipSelectionSlider()
{
    deleteAllChildren();
}

void SxTwoColorChipSelectionSlider::colorChanged (juce::Component* sender, juce::uint32 packed)
{
    // Both chips report to this one method, so the sender decides which colour of the model is
    // written.
    if (sender == picker)
        *colorPointer = packed;
    else if (sender == picker2)
        *color2Pointer = packed;
    if (controlCallback != nullptr)
        controlCallback->controlChanged (this);
    updateFromModel();
}

void SxTwoColorChipSelectionSlider::updateFromModel()
{
    slider->updateFromModel();
    picker->setColor (*colorPointer);
    picker->repaint();
    picker2->setColor (*color2Pointer);
    picker2->repaint();
}

//==============================================================================
SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText, juce::uint32* pointer,
                                                        const juce::String& listName, const juce::String& listTitle,
                                                        bool flag)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
{
    // The constructors differ in how they fill the list between buildRow and finishList. buildRow
    // also creates the chip that updateFromModel relies on.
    buildRow (name, labelText, flag);
    imageList = new GenericImageList (flag, false, "0, 0, left + parent.width, top + parent.height", false);
    addAndMakeVisible (imageList);
    imageList->setImageSource (listName, {});
    finishList (name, listTitle);
}

SxColorChipImageListSlider::SxColorChipImageListSlider (const juce::String& name, juce::Component* popupParent,
                                                        const juce::String& labelText, juce::uint32* pointer, int count,
                                                        const void* const* imageData, const char* const* imageNames,
                                                        const int* imageSizes, const juce::String& listTitle, bool flag)
    : SxSlider (name, popupParent)
    , colorPointer (pointer)
{
    buildRow (name, labelText, flag);
    imageList = new GenericImageList (flag, false, "0, 0, left + parent.width, top + parent.height", false);
    addAndMakeVisible (imageList);
    // A negative count becomes 0, so the loop below adds no names.
    imageList->imageCount = juce::jmax (0, count);
    // The data and size arrays are passed on as pointers and must outlive the list.
    imageList->imageData = imageData;
    imageList->imageSizes = imageSizes;
    // Adds one entry per image, an empty string where the name is missing, so that an index into
    // names stays the index of its image.
    for (int i = 0; i < imageList->imageCount; ++i)
        imageList->names.push_back (imageNames != nullptr && imageNames[i] != nullptr ? juce::String (imageNames[i])
                                                                                      : juce::String());
    finishList (name, listTitle);
}

void SxColorChipImageListSlider::buildRow (const juce::String& name, const juce::String& labelText, bool flag)
{
    setBounds (juce::String ("0, 0, left + parent.width, top + 60"));
    makeRowLabel (*this, labelText, 0, 10);
    // In a row 300 wide the slider ends at 183, the chip spans 195 to 239 and the list 245 to 295.
    sxSetBoundsExpression (*slider, "5, 20, left + parent.width - 10 - 50 - 60 - 2, top + 34");
    // The same flag goes to the image list and, as the dialog choice, to the chip.
    picker = makeChip (*this, this, name + "Color", flag, "parent.width - 50 - 55, 25, left + 44, top + 23");
}

void SxColorChipImageListSlider::finishList (const juce::String& name, const juce::String& listTitle)
{
    imageList->setName (name);
    imageList->columns = 3;
    imageList->thumbSize = 65;
    imageList->hasOpener = true;
    imageList->title = listTitle;
    imageList->setSize (50, 50);
    // Comes after the images, names, columns and thumbnail size have been set, so that the list is
    // built from the finished settings.
    imageList->rebuild();
    imageList->setBounds (juce::String ("parent.width - 50 - 5, 10, left + 50, top + 50"));
}

SxColorChipImageListSlider::~SxColorChipImageListSlider()
{
    deleteAllChildren();
}

void SxColorChipImageListSlider::selectImageNamed (const juce::String& name)
{
    imageList->selectImageNamed (name);
}

void SxColorChipImageListSlider::addLayerAsListener (juce::Slider::Listener* layer)
{
    // The slider keeps a plain pointer, so the layer must outlive it or be removed from it first.
    if (layer != nullptr)
        slider->addListener (layer);
}

void SxColorChipImageListSlider::colorChanged (juce::Component* sender, juce::uint32 packed)
{
    *colorPointer = packed;
    // Passes the chip where the other two rows pass themselves; an owner that compares the sender
    // with the row finds no match here.
    if (controlCallback != nullptr)
        controlCallback->controlChanged (sender);
    updateFromModel();
}

void SxColorChipImageListSlider::updateFromModel()
{
    slider->updateFromModel();
    picker->setColor (*colorPointer);
    picker->repaint();
}
