#pragma once
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

// The image button of the check box: drawn like the framework's image button, except that a
// picture scaled to fit with its proportions kept sits at the left edge, centred vertically.
class SxCheckboxImageButton : public SxImageButton
{
public:
    explicit SxCheckboxImageButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    bool hitTest (int x, int y) override;

    // Where the picture was last drawn.
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }
    // Where a picture of iw x ih goes in a w x h button under the current settings.
    juce::Rectangle<int> placeImage (int iw, int ih, int w, int h) const;

private:
    juce::Rectangle<int> imageBounds;
};

// The toolkit's check box: a square that toggles between empty and ticked, with a line of text
// beside it. Each click toggles it first and then tells the callback, so the receiver reads the new
// state with isChecked. The state is the button's picture: ticked exactly when its normal picture
// is the ticked one. Pressing previews the state a click would give.
class SxCheckbox : public SxComponent, public juce::Button::Listener
{
public:
    SxCheckbox (const juce::String& name, const juce::String& text, SxControlChangedCallback* callback);
    ~SxCheckbox() override;

    bool isChecked() const;
    // Shows the state without telling the callback.
    void setChecked (bool ticked);
    void buttonClicked (juce::Button*) override;
    // Makes the check box just wide enough for the square and its text; the height stays.
    void changeWidthToFitText();

    juce::Image untickedImage;
    juce::Image tickedImage;
    SxCheckboxImageButton* button = nullptr;
    SxControlChangedCallback* callback = nullptr;
    juce::Label* label = nullptr;
};
