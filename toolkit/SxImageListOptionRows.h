#pragma once
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxRowParts.h"
#include "toolkit/SxSlider.h"
#include <JuceHeader.h>

class GenericImageList;
class MultiSelectionImageList;
class SxColorPickerImageList;
class SxLabel;

// Rows that put 50 x 50 thumbnail openers beside a caption or a slider; each opener slides out a
// panel of thumbnails (65-pixel cells, 3 columns) to choose a texture or pattern from. A choice goes
// to the image list's own callback, not to the row. The thumbnails come from the program or from
// a resource-pack list (SxRowThumbnails).

// A caption, right-aligned, beside one opener at the right end; 60 pixels high.
class SxLabelImageList : public SxComponent
{
public:
    SxLabelImageList (const juce::String& name, const juce::String& labelText, const SxRowThumbnails& thumbnails,
                      const juce::String& panelTitle, bool fullWidth, bool inCallOut, const juce::String& panelBounds,
                      bool showNumbers, bool showSelectionFrame);
    ~SxLabelImageList() override;

    virtual void selectImageIndex (int index);
    virtual void selectImageNamed (const juce::String& name);

    GenericImageList* imageList;
    juce::Label* label;
};

// As SxLabelImageList, but the opener's panel also holds a colour chip bound to a packed colour of
// the model (colour must outlive the row). The chip exists only while the panel is built.
class SxLabelImageListWithColorPickerInImageList : public SxComponent
{
public:
    SxLabelImageListWithColorPickerInImageList (const juce::String& name, const juce::String& labelText,
                                                const juce::String& pickerLabel, int* colour,
                                                const SxRowThumbnails& thumbnails, const juce::String& panelTitle,
                                                bool fullWidth, bool inCallOut, const juce::String& panelBounds);
    ~SxLabelImageListWithColorPickerInImageList() override;

    // The panel's chip; nothing while the list has no built panel. A rebuilt panel starts without.
    virtual void setAlphaEditing (bool on);
    virtual void selectImageIndex (int index);
    virtual void selectImageNamed (const juce::String& name);

    SxColorPickerImageList* imageList;
    juce::Label* label;
};

// Two captions and two openers: the first just after the first caption's text, the second at the
// right end; 60 pixels high.
class SxLabelDualImageList : public SxComponent
{
public:
    SxLabelDualImageList (const juce::String& name, const juce::String& labelText, const SxRowThumbnails& thumbnails,
                          const juce::String& panelTitle, const juce::String& secondLabelText,
                          const SxRowThumbnails& secondThumbnails, const juce::String& secondPanelTitle, bool fullWidth,
                          bool inCallOut, const juce::String& panelBounds);
    ~SxLabelDualImageList() override;

    virtual void selectImageNamed (const juce::String& name);
    virtual void selectSecondImageNamed (const juce::String& name);

    GenericImageList* imageList;
    GenericImageList* secondImageList;
    SxLabel* label;
    SxLabel* secondLabel;
};

// As SxLabelDualImageList, but the second opener (5 pixels from the right edge) has a colour chip
// bound to a packed colour of the model in its panel; refreshing the row refreshes that chip.
class SxMobileLabelDualImageListColorPicker : public SxComponent
{
public:
    SxMobileLabelDualImageListColorPicker (const juce::String& name, const juce::String& labelText,
                                           const SxRowThumbnails& thumbnails, const juce::String& panelTitle,
                                           const juce::String& secondLabelText, const SxRowThumbnails& secondThumbnails,
                                           const juce::String& secondPanelTitle, const juce::String& pickerLabel,
                                           int* colour, bool fullWidth, bool inCallOut,
                                           const juce::String& panelBounds);
    ~SxMobileLabelDualImageListColorPicker() override;

    virtual void selectImageNamed (const juce::String& name);
    virtual void selectSecondImageNamed (const juce::String& name);
    void updateFromModel() override;

    GenericImageList* imageList;
    SxColorPickerImageList* secondImageList;
    SxLabel* label;
    SxLabel* secondLabel;
};

// Caption, slider and two openers at the right end (the second 5 pixels from the edge, the first
// 60 further left); 60 pixels high.
class SxLabelDualImageListSlider : public SxSlider, public SxColorPickerCallback
{
public:
    SxLabelDualImageListSlider (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                const SxRowThumbnails& thumbnails, const juce::String& panelTitle,
                                const SxRowThumbnails& secondThumbnails, const juce::String& secondPanelTitle,
                                bool fullWidth);
    ~SxLabelDualImageListSlider() override;

    virtual void selectImageNamed (const juce::String& name);
    virtual void selectSecondImageNamed (const juce::String& name);
    void addLayerAsListener (juce::Slider::Listener* layer);
    void colorChanged (juce::Component*, juce::uint32) override {}

    GenericImageList* imageList;
    GenericImageList* secondImageList;
    juce::Label* label;
};

// What the slider rows with one opener share: the opener's list (a child; none in a bare row, whose
// caption was empty), selection by name, the layer as the slider's listener, and the refresh from
// the model, list first, then the slider.
template <class List>
class SxImageListSliderRow : public SxSlider
{
public:
    using SxSlider::SxSlider;
    ~SxImageListSliderRow() override;

    virtual void selectImageNamed (const juce::String& name);
    void addLayerAsListener (juce::Slider::Listener* layer);
    void updateFromModel() override;

    List* imageList = nullptr;
    juce::Label* label = nullptr;
};
extern template class SxImageListSliderRow<MultiSelectionImageList>;
extern template class SxImageListSliderRow<SxColorPickerImageList>;

// Caption, slider and an opener whose panel lets several thumbnails be chosen; 60 pixels high. An
// empty caption builds a bare slider row without a list (selectImageNamed then does nothing).
class SxLabelMultiSelectionImageListSlider : public SxImageListSliderRow<MultiSelectionImageList>
{
public:
    SxLabelMultiSelectionImageListSlider (const juce::String& name, juce::Component* popupParent,
                                          const juce::String& labelText, const SxRowThumbnails& thumbnails,
                                          const juce::String& panelTitle, bool fullWidth, bool inCallOut,
                                          const juce::String& panelBounds, bool showNumbers, bool showSelectionFrame);
};

// Caption, slider and an opener whose panel also holds a colour chip bound to a packed colour of
// the model; 60 pixels high, 5 narrower than the parent. An empty caption builds a bare slider
// row without a list (selectImageNamed then does nothing); the refresh reads the chip's colour.
class SxLabelImageListSliderWithColorPickerInImageList : public SxImageListSliderRow<SxColorPickerImageList>
{
public:
    SxLabelImageListSliderWithColorPickerInImageList (const juce::String& name, juce::Component* popupParent,
                                                      const juce::String& labelText, const juce::String& pickerLabel,
                                                      int* colour, const SxRowThumbnails& thumbnails,
                                                      const juce::String& panelTitle, bool fullWidth, bool inCallOut,
                                                      const juce::String& panelBounds);
};

// Two captions, two sliders and one opener; 60 pixels high, 5 narrower than the parent. An empty
// caption builds a bare slider row (no list, no second slider).
class SxLabelImageListTwoSliders : public SxSlider
{
public:
    SxLabelImageListTwoSliders (const juce::String& name, juce::Component* popupParent, const juce::String& labelText,
                                const juce::String& secondLabelText, const SxRowThumbnails& thumbnails,
                                const juce::String& panelTitle, bool fullWidth);
    ~SxLabelImageListTwoSliders() override;

    virtual void selectImageNamed (const juce::String& name);
    void setSecondValuePointer (float* pointer);
    void addLayerAsListener (juce::Slider::Listener* layer);
    void setSliderEnabled (bool enabled) override;
    // Both sliders re-read; the list keeps its choice.
    void updateFromModel() override;

    GenericImageList* imageList = nullptr;
    SxSliderBase* secondSlider = nullptr;
};
