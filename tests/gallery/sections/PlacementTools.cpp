/*
 * Puts three stages side by side, each pairing a placement tool with its own list of items. The
 * items live in a callback object, from which the tool gets pointers to them; paint draws a
 * sticker picture for each item and then lets the tool draw its frames, handles and buttons on
 * top. States that would come from the mouse, such as a hover or a marquee, are written straight
 * into the tool's fields once the stage exists and before it is handed to the parent.
 */
#include "Gallery.h"
#include "tools/placement/SxCenterResizePlacementTool.h"
#include "tools/placement/SxPlacementTool.h"
#include "toolkit/SxComponent.h"
#include <memory>
#include <vector>

// The placement tools' overlay over a picture with three placed items: one selected, with its
// corner, centre and edge handles and its close, edit and clone buttons; a group of two inside its
// frame with a marquee being dragged; and the centre-resize variant, which has no edge handles.
namespace
{
constexpr int stageWidth = 420, stageHeight = 300;

// The least an owner can be: it hands out its items and a minimum size, and ignores every
// notification, so the delete, edit, close and clone callbacks change nothing in the list.
struct GalleryPlacementOwner : SxPlacementToolCallback
{
    void placementChanged (SxPlacementTool*, SxPlacement*, SxPlacement, bool) override {}
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        // These pointers lead into the items vector itself and hold only while it is neither
        // resized nor replaced.
        std::vector<SxPlacement*> all;
        for (auto& p : items)
            all.push_back (&p);
        return all;
    }
    void selectionChanged (SxPlacementTool*, SxPlacement*) override {}
    bool rendersDuringDrag (SxPlacementTool*) override { return false; }
    void paintOverlayExtras (SxPlacementTool*, juce::Graphics&, SxToolDocument*) override {}
    void deleteSelected (SxPlacementTool*) override {}
    void editPlacement (SxPlacementTool*, SxPlacement*) override {}
    void closePlacement (SxPlacementTool*, SxPlacement*) override {}
    void clonePlacement (SxPlacementTool*, SxPlacement*) override {}
    SxPoint getMinimumSize() override { return { 50.0f, 50.0f }; }

    std::vector<SxPlacement> items;
};

// A sticker whose top edge can be read: a coloured card with a stripe along its top.
juce::Image stickerPicture (juce::Colour colour, const juce::String& label)
{
    juce::Image picture (juce::Image::ARGB, 160, 100, true);
    juce::Graphics g (picture);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, 160.0f, 100.0f, 8.0f);
    g.setColour (colour.darker (0.6f));
    g.fillRect (0, 0, 160, 18);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (26.0f, juce::Font::bold));
    g.drawText (label, 0, 24, 160, 70, juce::Justification::centred);
    return picture;
}

class PlacementStage : public SxComponent
{
public:
    // Takes over both the tool and the placements. The tool may be a subclass, as in the
    // centre-resize stage.
    PlacementStage (std::unique_ptr<SxPlacementTool> placementTool, std::vector<SxPlacement> placements)
        : SxComponent ("placementStage")
        , tool (std::move (placementTool))
    {
        // The items have to be in place, and the owner connected, before rebuildSelectionFrame
        // below, since the owner is the tool's only way to them.
        owner.items = std::move (placements);
        tool->owner = &owner;
        // Zoom 1 and no offset make picture and stage coordinates the same, so an item centred on
        // (230, 180) appears at that pixel.
        tool->view.zoom = 1.0f;
        tool->view.offset = SxPoint (0.0f, 0.0f);
        tool->view.imageSize = SxPoint ((float) stageWidth, (float) stageHeight);
        tool->closeButtonEnabled = tool->editButtonEnabled = tool->cloneButtonEnabled = true;
        tool->rebuildSelectionFrame();
        const juce::Colour colours[] = { juce::Colour (0xff3a8fb7), juce::Colour (0xffc0563e),
                                         juce::Colour (0xff5a9a52) };
        const char* labels[] = { "One", "Two", "Three" };
        // Three pictures are made however many items there are; the centre-resize stage has one
        // item and uses only the first.
        for (int i = 0; i < 3; ++i)
            stickers.push_back (stickerPicture (colours[i], labels[i]));
        setSize (stageWidth, stageHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6f8fa8), 0.0f, 0.0f, juce::Colour (0xffc9b48a), 0.0f,
                                                 (float) stageHeight, false));
        g.fillAll();
        for (size_t i = 0; i < owner.items.size(); ++i)
        {
            const auto& p = owner.items[i];
            // The index wraps round, so a fourth item would get the first picture again instead of
            // reading past the end.
            const auto& picture = stickers[i % stickers.size()];
            // The picture's middle ends up on this point. The steps below depend on their order:
            // the middle is moved to the origin first, because scaling and turning work about the
            // origin, and the move to c comes last. At zoom 1, an item of 170 by 105 scales the
            // 160 by 100 picture by 1.0625 across and 1.05 down.
            const SxPoint c = tool->view.imageToView (p.centre);
            // The width axis turns up on screen for a positive orientation.
            const auto onScreen =
                juce::AffineTransform::translation (-picture.getWidth() * 0.5f, -picture.getHeight() * 0.5f)
                    .scaled (p.size.x * tool->view.zoom / (float) picture.getWidth(),
                             p.size.y * tool->view.zoom / (float) picture.getHeight())
                    .rotated ((float) -p.orientation)
                    .translated (c.x, c.y);
            g.drawImageTransformed (picture, onScreen);
        }
        tool->paintOverlay (g, FloatBox (0.0f, 0.0f, (float) stageWidth - 1.0f, (float) stageHeight - 1.0f));
    }

    // Declared before the tool, so it is destroyed after it; the tool keeps a pointer to the
    // owner.
    GalleryPlacementOwner owner;
    std::unique_ptr<SxPlacementTool> tool;
    std::vector<juce::Image> stickers;
};

SxPlacement galleryPlacement (SxPoint centre, SxPoint size, double orientation, bool selected)
{
    SxPlacement p (centre, size, orientation);
    p.isSelected = selected;
    // Called once the geometry is known, so that the corners match it before a tool sees the
    // placement.
    p.updateCorners();
    return p;
}

void addStage (juce::Component& parent, const juce::String& title, std::unique_ptr<PlacementStage> stage, int column)
{
    // Columns are 432 apart, so they start at 0, 432 and 864; the 18 pixels above each stage hold
    // its title.
    const int x = column * (stageWidth + 12);
    caption (parent, title, x, 0, stageWidth);
    stage->setTopLeftPosition (x, 18);
    // The unique_ptr lets go here so that the stage lives on in the parent's tree; callers must
    // finish setting up a stage before passing it in.
    parent.addAndMakeVisible (stage.release());
}

std::unique_ptr<juce::Component> makePlacementTools()
{
    auto c = std::make_unique<SxComponent> ("placementTools");
    c->setSize (3 * (stageWidth + 12), stageHeight + 20);

    auto single = std::make_unique<PlacementStage> (
        std::make_unique<SxPlacementTool> ("placement", juce::Image(), juce::Image(), juce::Image()),
        std::vector<SxPlacement> { galleryPlacement ({ 95, 90 }, { 130, 80 }, 0.15, false),
                                   galleryPlacement ({ 230, 180 }, { 170, 105 }, 0.35, true),
                                   galleryPlacement ({ 350, 70 }, { 100, 64 }, -0.2, false) });
    single->tool->hoverHighlightEnabled = true;
    // Points into the stage's own list. Moving the unique_ptr afterwards does not move the stage,
    // so the pointer stays good.
    single->tool->hoveredPlacement = &single->owner.items[0];
    addStage (*c, "one selected, buttons and handles; the left one hovered", std::move (single), 0);

    auto group = std::make_unique<PlacementStage> (
        std::make_unique<SxPlacementTool> ("placement", juce::Image(), juce::Image(), juce::Image()),
        std::vector<SxPlacement> { galleryPlacement ({ 100, 100 }, { 120, 76 }, 0.25, true),
                                   galleryPlacement ({ 230, 190 }, { 130, 80 }, -0.3, true),
                                   galleryPlacement ({ 345, 95 }, { 96, 60 }, 0.1, false) });
    group->tool->rebuildSelectionFrame();
    group->tool->mode = SxPlacementTool::modeMarquee;
    // The marquee spans 290 to 405 across and 40 to 150 down, which encloses the third item around
    // (345, 95); that item is still unselected, as the drag has not ended.
    group->tool->marqueeAnchor = SxPoint (290, 40);
    group->tool->marqueeCurrent = SxPoint (405, 150);
    addStage (*c, "a group of two in its frame, a marquee being dragged", std::move (group), 1);

    auto centred = std::make_unique<PlacementStage> (
        std::make_unique<SxCenterResizePlacementTool> ("placement", juce::Image(), juce::Image(), juce::Image()),
        std::vector<SxPlacement> { galleryPlacement ({ 210, 150 }, { 200, 124 }, -0.25, true) });
    // The stage's constructor switched on all three buttons; turning two off again leaves the
    // close button.
    centred->tool->editButtonEnabled = centred->tool->cloneButtonEnabled = false;
    addStage (*c, "centre-resize variant: corners only, a lone close button", std::move (centred), 2);
    return c;
}
} // namespace

TW_GALLERY_SECTION ("Placement tools", makePlacementTools);
