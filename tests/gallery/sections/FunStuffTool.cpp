/*
 * Builds two still scenes whose state is complete once their constructors have run. In the first,
 * sticker specs become items held by an owner object; the tool reads the items through its
 * callback, and the stage paints the pictures before letting the tool paint its overlay over them.
 * In the second, a speech bubble builds its editor, gets a fixed font and is rendered, and only
 * then are the call-out and the imitation font list placed, since the list takes its position from
 * the editor's combo box.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxComboBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPanels.h"
#include "tools/placement/SxBubbleItem.h"
#include "tools/placement/SxFunItem.h"
#include "tools/placement/SxFunStuffPlacementTool.h"
#include <memory>
#include <vector>

// Placed pictures under the fun-stuff tool: a selected one with its close, edit, clone and reset
// buttons beside a locked one outlined in grey; a locked one selected, greyed, with its lock
// button; the corner-resize variant with its turn handle on an item too short for more than close
// and reset. Then a speech bubble's editor call-out with the font list open, each font drawn in
// itself.
namespace
{
constexpr int funStageWidth = 420, funStageHeight = 300;

// Supplies the tool with its items and ignores every change it reports, so the scene stays as the
// specs describe it.
struct GalleryFunOwner : SxFunStuffPlacementToolCallback
{
    std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) override { return list; }
    void itemChanged (SxFunStuffPlacementTool*, SxFunItem*, SxPlacement, FloatBox*, bool) override {}
    void removeItem (SxFunItem*) override {}
    void addItem (SxFunStuffPlacementTool*, std::unique_ptr<SxFunItem>) override {}
    void itemSelected (SxFunStuffPlacementTool*, SxFunItem*) override {}
    void resetItem (SxFunItem*) override {}
    bool rendersWhileDragging() override { return false; }
    void paintOverlayExtras (SxFunStuffPlacementTool*, juce::Graphics&, SxToolDocument*) override {}

    // Keeps the items alive for the raw pointers in list. Both vectors are filled together; growth
    // of this one moves only the unique_ptrs, so the pointers stay valid.
    std::vector<std::unique_ptr<SxFunItem>> owned;
    std::vector<SxFunItem*> list;
};

// A sticker whose top edge can be read: a coloured card with a darker stripe along its top.
SxImageRgbaBytes* funSticker (juce::Colour colour, const juce::String& label)
{
    juce::Image picture (juce::Image::ARGB, 160, 100, true);
    {
        // The block ends the Graphics before the image is converted, so all drawing has reached
        // the pixels by then.
        juce::Graphics g (picture);
        g.setColour (colour);
        g.fillRoundedRectangle (0.0f, 0.0f, 160.0f, 100.0f, 8.0f);
        g.setColour (colour.darker (0.6f));
        g.fillRect (0, 0, 160, 18);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (26.0f, juce::Font::bold));
        g.drawText (label, 0, 24, 160, 70, juce::Justification::centred);
    }
    return SxImageRgbaBytes::createFromJuceImage (picture);
}

// Filled by position in makeFunStuffTool. The six flags in a row are all bool, so a swapped pair
// still compiles: false, false, true, true, false, true means not selected, not locked, clone,
// edit, no lock button, reset.
struct StickerSpec
{
    juce::Colour colour;
    const char* label;
    SxPoint centre, size;
    double orientation;
    bool selected, locked;
    bool clone, edit, lock, reset;
};

// Stands in for the image view: it turns specs into items, sets up the tool's view, and paints
// pictures and overlay itself.
class FunStuffStage : public SxComponent
{
public:
    FunStuffStage (const std::vector<StickerSpec>& specs, bool centreResize)
        : SxComponent ("funStuffStage")
        , tool ("fun stuff", juce::Image(), juce::Image(), juce::Image())
    {
        for (const auto& s : specs)
        {
            auto item = std::make_unique<SxFunItem>();
            item->setImage (funSticker (s.colour, s.label), true);
            item->centre = s.centre;
            item->size = s.size;
            item->orientation = s.orientation;
            item->isSelected = s.selected;
            item->isCurrentlyLocked = s.locked;
            item->hasCloneButton = s.clone;
            item->hasEditButton = s.edit;
            item->hasLockButton = s.lock;
            item->hasResetButton = s.reset;
            // Called only when centre, size and orientation have their final values.
            item->updateCorners();
            // The raw pointer is taken before the move, after which item is null. List order is
            // also paint order, so later specs cover earlier ones.
            owner.list.push_back (item.get());
            owner.owned.push_back (std::move (item));
        }
        tool.setCallback (&owner);
        tool.centreResize = centreResize;
        // With zoom 1 and an image as large as the stage, the specs' sizes can be read as stage
        // pixels.
        tool.view.zoom = 1.0f;
        tool.view.imageSize = SxPoint ((float) funStageWidth, (float) funStageHeight);
        setSize (funStageWidth, funStageHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff587a6a), 0.0f, 0.0f, juce::Colour (0xffd0b488), 0.0f,
                                                 (float) funStageHeight, false));
        g.fillAll();
        for (auto* item : owner.list)
        {
            auto* shown = item->getDisplayImage();
            if (shown == nullptr)
                continue;
            const auto picture = shown->toJuceImage();
            // Only the centre goes through the view mapping. The size below is not multiplied by
            // the zoom, so the picture fits the tool's overlay only while the zoom stays 1. The
            // picture's middle is first moved to the origin, so that scaling and turning happen
            // about it; a 160 by 100 picture at size 190 by 118 is scaled by 1.1875 and 1.18.
            const SxPoint c = tool.view.imageToView (item->centre);
            // The width axis turns up on screen for a positive orientation.
            const auto onScreen =
                juce::AffineTransform::translation (-picture.getWidth() * 0.5f, -picture.getHeight() * 0.5f)
                    .scaled (item->size.x / (float) picture.getWidth(), item->size.y / (float) picture.getHeight())
                    .rotated ((float) -item->orientation)
                    .translated (c.x, c.y);
            g.drawImageTransformed (picture, onScreen);
        }
        // Painted after all the pictures, so outlines and buttons lie on top. The box ends at 419
        // and 299, one less than the stage's width and height.
        tool.paintOverlay (g, FloatBox (0.0f, 0.0f, (float) funStageWidth - 1.0f, (float) funStageHeight - 1.0f));
    }

    // Declared before the tool, which holds its address, so it is destroyed after the tool.
    GalleryFunOwner owner;
    SxFunStuffPlacementTool tool;
};

void addFunStage (juce::Component& parent, const juce::String& title, std::unique_ptr<FunStuffStage> stage, int column)
{
    // Columns are 432 apart: stages start at x 0, 432 and 864.
    const int x = column * (funStageWidth + 12);
    caption (parent, title, x, 0, funStageWidth);
    stage->setTopLeftPosition (x, 18);
    // Without release the unique_ptr would delete the stage at the end of this function, which
    // would also take it off the parent.
    parent.addAndMakeVisible (stage.release());
}

std::unique_ptr<juce::Component> makeFunStuffTool()
{
    const juce::Colour blue (0xff3a8fb7), red (0xffc0563e), green (0xff5a9a52), plum (0xff8a5a9a);
    auto c = std::make_unique<SxComponent> ("funStuffTool");
    c->setSize (3 * (funStageWidth + 12), funStageHeight + 20);

    addFunStage (*c, "selected: edit, close, clone and reset; the grey one is locked",
                 std::make_unique<FunStuffStage> (
                     std::vector<StickerSpec> {
                         { blue, "One", { 95, 95 }, { 130, 82 }, 0.2, false, false, true, true, false, true },
                         { red, "Two", { 240, 185 }, { 190, 118 }, -0.3, true, false, true, true, false, true },
                         { green, "Three", { 345, 75 }, { 110, 70 }, 0.15, false, true, true, true, false, true } },
                     true),
                 0);
    // The plum item is the one both selected and locked. Its edit flag is off, while clone, lock
    // and reset are on.
    addFunStage (*c, "a locked one selected: grey, with its lock; reset shows but does nothing",
                 std::make_unique<FunStuffStage> (
                     std::vector<StickerSpec> {
                         { blue, "One", { 100, 210 }, { 130, 82 }, -0.15, false, false, true, false, true, true },
                         { plum, "Four", { 235, 125 }, { 200, 124 }, 0.25, true, true, true, false, true, true } },
                     true),
                 1);
    // Edit and clone are asked for here too. The small item size is the point of this stage, so
    // enlarging it may bring more buttons into view.
    addFunStage (*c, "corner resize with a turn handle; too short for more than close and reset",
                 std::make_unique<FunStuffStage> (
                     std::vector<StickerSpec> {
                         { green, "Five", { 200, 120 }, { 104, 76 }, 0.35, true, false, true, true, false, true } },
                     false),
                 2);
    return c;
}
} // namespace

TW_GALLERY_SECTION ("Fun-stuff placement tool: placed pictures with their buttons, one locked", makeFunStuffTool);

namespace
{
// The bubble's editor in its call-out, pointing at the bubble, with the font list open below its
// box as a user sees it after a click (the gallery draws the open list with the bubble's own
// pop-up look, as the framework would in a window of its own).
class OpenFontList : public juce::Component
{
public:
    // Keeps a reference, so the bubble must outlive this list.
    OpenFontList (SxBubbleItem& bubbleToShow, int rows)
        : bubble (bubbleToShow)
        , rowCount (rows)
    {
    }

    void paint (juce::Graphics& g) override
    {
        // Used without a check: the bubble needs its look and feel before the first paint.
        auto& look = *bubble.bubbleLookAndFeel;
        look.drawPopupMenuBackground (g, getWidth(), getHeight());
        // The list starts one row above the selected font, or at the top when there is none above:
        // with font 5 selected and 8 rows it shows fonts 4 to 11, with font 0 it shows 0 to 7. The
        // loop stops early where the fonts run out.
        const int first = juce::jmax (0, bubble.currentSelectedFont - 1);
        for (int row = 0; row < rowCount && first + row < bubble.fontList.size(); ++row)
        {
            const int index = first + row;
            const juce::Rectangle<int> area (0, 4 + row * rowHeight, getWidth(), rowHeight);
            // The selected font gets the tick and the one after it the highlight, as if the
            // pointer were resting there.
            look.drawPopupMenuItem (g, area, false, true, index == bubble.currentSelectedFont + 1,
                                    index == bubble.currentSelectedFont, false,
                                    bubble.fontList.getReference (index).getTypefaceName(), {}, nullptr, nullptr);
        }
    }

    static constexpr int rowHeight = 26;

private:
    SxBubbleItem& bubble;
    int rowCount;
};

SxImageRgbaBytes* calloutBubblePicture()
{
    juce::Image art (juce::Image::ARGB, 220, 150, true);
    {
        juce::Graphics g (art);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (4.0f, 4.0f, 212.0f, 110.0f, 30.0f);
        juce::Path tail;
        // The tail starts at y 100, inside the body that reaches down to 114, so the two white
        // shapes join without a gap.
        tail.addTriangle (50.0f, 100.0f, 95.0f, 100.0f, 34.0f, 146.0f);
        g.fillPath (tail);
    }
    return SxImageRgbaBytes::createFromJuceImage (art);
}

class BubbleCallOutScene : public juce::Component
{
public:
    BubbleCallOutScene()
    {
        bubble.setImage (calloutBubblePicture(), true);
        bubble.textArea = FloatBox { 18.0f, 12.0f, 201.0f, 104.0f };
        bubble.text = "Pick a font";
        bubble.textColor = sxPackColour (juce::Colour (0xff1060c0));
        // Looked up after buildEditor, because filling the editor would replace a font chosen
        // earlier. A negative index means the font is not installed, and the first one is used.
        bubble.buildEditor();
        // The editor draws a font at random as it is filled; show a fixed one.
        const int fixed = bubble.findFontIndex ("DejaVu Sans");
        bubble.currentSelectedFont = fixed >= 0 ? fixed : 0;
        // The index was written straight into the bubble, so the controls are brought into line
        // here, and the picture is rendered last to use the same font.
        bubble.syncEditorControls();
        bubble.selectAlignmentSegment();
        bubble.renderBubble();

        setSize (760, 640);
        if (bubble.editorPanel != nullptr)
        {
            box = std::make_unique<SxCallOutBox> (bubble.editorPanel.get(), bubbleArea, this, false);
            if (bubble.fontComboBox != nullptr)
            {
                // Measured once the call-out exists, because the combo box's place in this scene
                // depends on the parents the panel has by then.
                const auto comboArea = getLocalArea (bubble.fontComboBox.get(), bubble.fontComboBox->getLocalBounds());
                fontList = std::make_unique<OpenFontList> (bubble, 8);
                // The height is 8 rows of 26 plus 4 pixels above and below, 216 in all; the 8 must
                // match the row count passed to the list.
                fontList->setBounds (comboArea.getX(), comboArea.getBottom() + 1, comboArea.getWidth(),
                                     8 + 8 * OpenFontList::rowHeight);
                // Added after the call-out, so it lies in front of it.
                addAndMakeVisible (*fontList);
            }
        }
    }

    ~BubbleCallOutScene() override
    {
        // The list refers to the bubble and the call-out shows the bubble's panel, so both go
        // while the bubble is still there.
        fontList.reset();
        box.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff5a6470));
        // Drawn at the corner of the rectangle the call-out was given, so the arrow and the bubble
        // stay together if that rectangle moves.
        if (auto* shown = bubble.getDisplayImage())
            g.drawImageAt (shown->toJuceImage(), bubbleArea.getX(), bubbleArea.getY());
    }

private:
    const juce::Rectangle<int> bubbleArea { 20, 200, 220, 150 };
    SxBubbleItem bubble;
    std::unique_ptr<SxCallOutBox> box;
    std::unique_ptr<OpenFontList> fontList;
};
} // namespace

TW_GALLERY_SECTION ("Speech bubble editor: call-out with the font list open",
                    [] { return std::make_unique<BubbleCallOutScene>(); });
