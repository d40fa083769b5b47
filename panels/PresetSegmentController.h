#pragma once
#include "toolkit/SxComponent.h"
#include "toolkit/SxDecorative.h"
#include <JuceHeader.h>

// Told when the user picks an unselected segment of a row (never when code selects one).
class PresetSegmentControllerCallback
{
public:
    virtual void segmentChosen (int index, juce::Component* row, juce::Button* segment) = 0;

protected:
    ~PresetSegmentControllerCallback() = default;
};

// A row of equally wide picture segments with a label on each, exactly one of them selected (it
// shows its down picture in every state and ignores clicks). The preset bar's style row and its
// application row are ones. Segments are drawn at half their picture's pixel size.
class PresetSegmentController : public juce::Component, public juce::Button::Listener, public SxEnablement
{
public:
    explicit PresetSegmentController (bool centred);
    ~PresetSegmentController() override;

    void addSegment (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                     const juce::String& label);
    // Creates the container, places the segments with their labels and selects segment 0.
    void layoutSegments();
    // Selects without telling the callback; an index outside the row selects nothing.
    void selectSegment (int index);
    // The index of the selected segment; -1 before the first layout.
    int getSelectedIndex() const;

    void buttonClicked (juce::Button* button) override;
    // Stores the flag (clicks are ignored while false) after the framework's own enabling.
    void setEnabled (bool enabled) override;
    void paint (juce::Graphics&) override {}

    bool centred;
    int segmentWidth = 0;
    int segmentHeight = 0;
    juce::Colour selectedTextColour { juce::Colours::white };
    juce::Colour normalTextColour { juce::Colour (72, 72, 72) };
    juce::Array<juce::ImageButton*> segmentButtons;
    juce::StringArray labels;
    PresetSegmentControllerCallback* callback = nullptr; // not owned
    juce::ImageButton* selectedButton = nullptr;
    juce::Image savedNormalImage, savedOverImage, savedDownImage;
    ColorComponent* container = nullptr;
    bool clicksEnabled = true;

private:
    // Segments keep their own pictures here, so a deselected one gets them back.
    struct SegmentImages
    {
        juce::Image normal, over, down;
    };
    std::vector<SegmentImages> segmentImages;
    static void applyImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over,
                             const juce::Image& down);
    static juce::Label* labelOf (juce::ImageButton& button);

    JUCE_DECLARE_NON_COPYABLE (PresetSegmentController)
};
