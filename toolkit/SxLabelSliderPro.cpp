/*
 * Builds a slider row with a title and an editable number, and keeps number and slider in step.
 * Slider movement arrives in sliderValueChanged, which rewrites the number, while the owner's
 * listener is called from sliderDragEnded and numberFocusLost. A typed number goes the other way,
 * through numberEntered into the slider. The brush-size variant overrides the movement callback to
 * open a preview on the first change, update it on later ones and restart the timer that closes
 * it.
 */
#include "toolkit/SxLabelSliderPro.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"

namespace
{
const juce::Colour restingTitle (250, 250, 250), hoveredTitle (87, 195, 211);
}

SxLabelSliderPro::SxLabelSliderPro (const juce::String& name, juce::Component* popupParent,
                                    const juce::String& labelText, bool)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width, top + 34");
    titleLabel = new SxLabel ("SxLabelSliderProLabel", labelText);
    titleLabel->setFont (juce::Font (12.0f));
    titleLabel->setColour (juce::Label::textColourId, restingTitle);
    titleLabel->setBounds (0, 0, 80, 23);
    titleLabel->setJustificationType (juce::Justification::right);
    titleLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);
    titleLabel->addMouseListener (this, true);

    // The third term is the right edge. In a row 300 wide the slider runs from 80 to 259 and the
    // number field from 263 to 299, so a change to one expression needs a matching change in the
    // other.
    sxSetBoundsExpression (*slider, "80, -4, parent.width - 41, top + 34");

    numberField = new EditableNumber ("+0", this);
    addAndMakeVisible (numberField);
    numberField->setBounds ("parent.width - 1 - 36, 2, left + 36, top + 18");
    numberField->backing->setVisible (false);
    // The number field and the slider cover part of the row, so their mouse events are passed on
    // here; without that, mouseMove and mouseExit would miss the pointer over them.
    numberField->editor->addMouseListener (this, true);
    numberField->label->addMouseListener (this, true);
    slider->addMouseListener (this, true);
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setPopupDisplayEnabled (false, false, nullptr);
}

SxLabelSliderPro::~SxLabelSliderPro() = default;

void SxLabelSliderPro::addListener (juce::Slider::Listener* listener)
{
    changeListener = listener;
}

void SxLabelSliderPro::setValue (double value, juce::NotificationType notification)
{
    slider->setValue (value, notification);
    refreshNumber();
}

void SxLabelSliderPro::setSliderRange (double minimum, double maximum, double interval)
{
    slider->setRange (minimum, maximum, interval);
    // A maximum of 1 or less selects percent mode: 0 to 1 gives a field range of 0 to 100, while 1
    // to 500 is passed to the field as it is.
    setRangeAndMode (minimum, maximum, maximum <= 1.0);
    refreshNumber();
}

void SxLabelSliderPro::setRangeAndMode (double minimum, double maximum, bool percent)
{
    percentMode = percent;
    slider->setRange (minimum, maximum, 0.0);
    if (percent)
        numberField->setRange ((double) juce::roundToInt (minimum * 100.0),
                               (double) juce::roundToInt (maximum * 100.0));
    else
        numberField->setRange (minimum, maximum);
}

juce::String SxLabelSliderPro::numberText (double value, bool percent)
{
    // Rounding matters because 0.29 * 100 is slightly below 29 in binary and the cast below would
    // show 28. Outside percent mode the cast drops the fraction, so 12.7 shows as 12.
    const double shown = percent ? (double) juce::roundToInt (value * 100.0) : value;
    return juce::String::formatted ("%d", (int) shown);
}

void SxLabelSliderPro::refreshNumber()
{
    if (slider == nullptr || numberField == nullptr)
        return;
    const auto text = numberText (slider->getValue(), percentMode);
    numberField->label->setText (text, juce::dontSendNotification);
    numberField->editor->setText (text, false);
}

void SxLabelSliderPro::updateFromModel()
{
    SxSlider::updateFromModel();
    refreshNumber();
}

void SxLabelSliderPro::sliderValueChanged (juce::Slider*)
{
    refreshNumber();
}

void SxLabelSliderPro::sliderDragEnded (juce::Slider* s)
{
    if (changeListener != nullptr)
        changeListener->sliderValueChanged (s);
}

void SxLabelSliderPro::numberEntered (juce::String, int value)
{
    // In percent mode a typed 45 becomes 0.45. The slider holds the new value at once; its
    // listeners hear of it later, from the message loop.
    slider->setValue (percentMode ? value / 100.0 : (double) value, juce::sendNotificationAsync);
    updateFromModel();
}

void SxLabelSliderPro::numberFocusLost (juce::String text, int value)
{
    numberEntered (text, value);
    if (changeListener != nullptr)
        changeListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::mouseMove (const juce::MouseEvent&)
{
    titleLabel->setColour (juce::Label::textColourId, hoveredTitle);
    numberField->backing->setVisible (true);
}

void SxLabelSliderPro::mouseExit (const juce::MouseEvent&)
{
    numberField->backing->setVisible (false);
    titleLabel->setColour (juce::Label::textColourId, restingTitle);
}

//==============================================================================
SxProBrushSizeSlider::SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent,
                                            const juce::String& labelText, bool unused)
    : SxLabelSliderPro (name, popupParent, labelText, unused)
{
}

SxProBrushSizeSlider::~SxProBrushSizeSlider()
{
    stopTimer (1000);
    closePreview();
}

void SxProBrushSizeSlider::sliderValueChanged (juce::Slider*)
{
    const int size = (int) slider->getValue();
    // A null callOut means no preview is open. While one is open, further changes skip this block
    // and just resize the disc.
    if (callOut == nullptr)
    {
        previewBackground = new SxColorComponent();
        previewBackground->setColor ((int) 0x000000ffu);
        previewBackground->setBounds ("0,0, 150, 150");
        if (brushPreview == nullptr)
            brushPreview = new SxBrushSizeComponent (size);
        brushPreview->setBounds (0, 0, 150, 150);
        previewBackground->addAndMakeVisible (brushPreview);
        auto* host = SxServices::current().popups;
        auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
        // The call-out needs the row's area in the popup parent's coordinates; without a popup
        // parent or a parent of its own, the row's plain bounds are used.
        const auto target = parent != nullptr && getParentComponent() != nullptr
                                ? parent->getLocalArea (getParentComponent(), getBounds())
                                : getBounds();
        callOut = new SxHorizontalCallOutBox (previewBackground, target, parent, false);
        callOut->refreshPosition();
    }
    brushPreview->setBrushSize (size);
    brushPreview->repaint();
    startTimer (1000, 1000);
    refreshNumber();
}

void SxProBrushSizeSlider::closePreview()
{
    if (callOut == nullptr)
        return;
    // The background goes before the call-out that shows it, and the cleared pointers let the next
    // change build a new preview.
    callOut->dismiss();
    delete previewBackground;
    delete callOut;
    previewBackground = nullptr;
    brushPreview = nullptr;
    callOut = nullptr;
}

void SxProBrushSizeSlider::timerCallback (int timerId)
{
    stopTimer (timerId);
    if (timerId == 1000)
        closePreview();
}
