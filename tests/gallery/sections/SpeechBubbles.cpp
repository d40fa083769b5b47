#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPanels.h"
#include "tools/placement/SxBubbleItem.h"
#include <memory>
#include <vector>

// Speech bubbles in each alignment, their text drawn at the largest height that fits, and the
// bubble's editor panel beside them (text field, font list, colour chip, date button and the
// alignment segments).
namespace
{
constexpr int bubbleWidth = 260, bubbleHeight = 180;

// A white rounded bubble with a tail, on transparency.
SxImageRgbaBytes* drawBubblePicture()
{
    juce::Image art (juce::Image::ARGB, bubbleWidth, bubbleHeight, true);
    {
        juce::Graphics g (art);
        juce::Path body;
        body.addRoundedRectangle (6.0f, 6.0f, (float) bubbleWidth - 12.0f, (float) bubbleHeight - 52.0f, 40.0f);
        juce::Path tail;
        tail.addTriangle (60.0f, (float) bubbleHeight - 60.0f, 110.0f, (float) bubbleHeight - 60.0f, 40.0f,
                          (float) bubbleHeight - 6.0f);
        // Stroking each part draws the body's edge across the tail's root and the tail's base
        // inside the body. The outline of the joined shape is what shows instead: both parts
        // stroked twice as wide, then both filled over the inner half of every stroke.
        const juce::PathStrokeType outline (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colour (0xff303030));
        g.strokePath (body, outline);
        g.strokePath (tail, outline);
        g.setColour (juce::Colours::white);
        g.fillPath (body);
        g.fillPath (tail);
    }
    return SxImageRgbaBytes::createFromJuceImage (art);
}

class SpeechBubbleStage : public juce::Component
{
public:
    SpeechBubbleStage()
    {
        const char* const words[] = { "Left aligned words", "Hey", "Right aligned here" };
        const juce::uint32 inkColours[] = { sxPackColour (juce::Colour (0xff202020)),
                                            sxPackColour (juce::Colour (0xff1060c0)),
                                            sxPackColour (juce::Colour (0xffc03020)) };
        for (int mode = 0; mode < 3; ++mode)
        {
            auto bubble = std::make_unique<SxBubbleItem>();
            bubble->setImage (drawBubblePicture(), true);
            bubble->textArea = FloatBox { 20.0f, 14.0f, (float) bubbleWidth - 21.0f, (float) bubbleHeight - 62.0f };
            const int fixed = bubble->findFontIndex ("DejaVu Sans");
            bubble->currentSelectedFont = fixed >= 0 ? fixed : 0;
            bubble->text = words[mode];
            bubble->alignmentMode = mode;
            bubble->textColor = inkColours[mode];
            bubble->renderBubble();
            bubbles.push_back (std::move (bubble));
        }
        auto& edited = *bubbles[1];
        edited.buildEditor();
        // The editor draws a font at random as it is filled; show the one the bubble is drawn in.
        edited.currentSelectedFont = edited.findFontIndex ("DejaVu Sans");
        edited.syncEditorControls();
        edited.selectAlignmentSegment();
        if (edited.editorPanel != nullptr)
        {
            edited.editorPanel->setTopLeftPosition (3 * (bubbleWidth + 10) + 10, 20);
            addAndMakeVisible (edited.editorPanel.get());
        }
        for (int mode = 0; mode < 3; ++mode)
            captions.emplace_back (caption (*this,
                                            mode == 0   ? "left"
                                            : mode == 1 ? "centred"
                                                        : "right",
                                            10 + mode * (bubbleWidth + 10), 0, bubbleWidth));
        captions.emplace_back (caption (*this, "editor", 3 * (bubbleWidth + 10) + 10, 0, 200));
        setSize (3 * (bubbleWidth + 10) + 360, 360);
    }

    ~SpeechBubbleStage() override
    {
        for (auto& b : bubbles)
            if (b->editorPanel != nullptr)
                removeChildComponent (b->editorPanel.get());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff5a6470));
        for (size_t i = 0; i < bubbles.size(); ++i)
            if (auto* shown = bubbles[i]->getDisplayImage())
                g.drawImageAt (shown->toJuceImage(), 10 + (int) i * (bubbleWidth + 10), 20);
    }

private:
    // The captions are ours to delete (the framework leaves children to their owner).
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<SxBubbleItem>> bubbles;
};
} // namespace

TW_GALLERY_SECTION ("Speech bubbles", [] { return std::make_unique<SpeechBubbleStage>(); });
