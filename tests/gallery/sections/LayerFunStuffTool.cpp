/*
 * Builds its whole scene in the stage's constructor: sticker layers go into a layer stack, a panel
 * is built on the same stack, and the tool is given the stack together with a link to that panel.
 * Items are then selected through the tool, so the one call has to reach both the overlay and the
 * panel. The picture is rendered once into an image which paint reuses, while the tool's overlay
 * is painted afresh on top. The scene is registered twice and differs only in the constructor's
 * flag.
 */
#include "Gallery.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/LayerController.h"
#include "panels/LayerItem.h"
#include "support/FunItemLayer.h"
#include "support/ItemLayerStage.h"
#include "toolkit/SxComponent.h"
#include "tools/placement/SxFunItem.h"
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include <memory>
#include <vector>

// The layer fun-stuff tool over three item layers, each holding one sticker, with the real layer
// panel beside the picture: one item selected with its buttons (its layer selected in the panel),
// then all three selected, each in a faint frame inside one group frame and without buttons.
namespace
{
constexpr int layerPictureWidth = 440, layerPictureHeight = 320, layerPanelWidth = 256;

SxImageRgbaBytes* layerSticker (juce::Colour colour, const juce::String& label)
{
    juce::Image picture (juce::Image::ARGB, 160, 100, true);
    {
        // The inner scope ends the drawing context before the picture is converted, so that all
        // drawing is finished by then.
        juce::Graphics g (picture);
        g.setColour (colour);
        g.fillRoundedRectangle (0.0f, 0.0f, 160.0f, 100.0f, 8.0f);
        g.setColour (colour.darker (0.6f));
        // The plain rectangle also fills the two upper rounded corners (radius 8 against a stripe
        // 18 high), so only the bottom corners stay round.
        g.fillRect (0, 0, 160, 18);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (26.0f, juce::Font::bold));
        g.drawText (label, 0, 24, 160, 70, juce::Justification::centred);
    }
    // The result is a raw pointer that somebody has to own; the backdrop further down puts its own
    // into a unique_ptr.
    return SxImageRgbaBytes::createFromJuceImage (picture);
}

class LayerFunStuffStage : public SxComponent
{
public:
    explicit LayerFunStuffStage (bool selectAll)
        : SxComponent ("layerFunStuffStage")
        , tool ("layer fun stuff", juce::Image(), juce::Image(), juce::Image())
    {
        // A static setting for layers in general, not for this stack, so it is made before any
        // layer or panel row exists.
        Layer::setLayerItemMaker (&LayerController::makeLayerRow);
        // This bottom layer is not recorded in layers, so layers[1] below is the second sticker,
        // Brick, although Brick is the third layer in the stack.
        stack.appendLayer (new StaticImageLayer());
        struct Sticker
        {
            juce::Colour colour;
            const char* label;
            SxPoint centre, size;
            double orientation;
        } stickers[] = {
            { juce::Colour (0xff3b78b0), "Sky", { 120.0f, 110.0f }, { 160.0f, 100.0f }, 0.12 },
            { juce::Colour (0xffc0563a), "Brick", { 300.0f, 130.0f }, { 170.0f, 106.0f }, -0.2 },
            { juce::Colour (0xff4f9a55), "Moss", { 220.0f, 240.0f }, { 150.0f, 94.0f }, 0.0 },
        };
        for (const auto& s : stickers)
        {
            auto* layer = new tw::test::FunItemLayer();
            layer->name = s.label;
            auto item = std::make_unique<SxFunItem>();
            item->setImage (layerSticker (s.colour, s.label), true);
            // The size comes from the table and not from the picture: Brick's 160 by 100 card is
            // given 170 by 106.
            item->centre = s.centre;
            item->size = s.size;
            item->orientation = s.orientation;
            item->hasCloneButton = true;
            item->hasEditButton = true;
            item->hasResetButton = true;
            layer->add (std::move (item));
            layers.push_back (layer);
            stack.appendLayer (layer);
        }

        panel = std::make_unique<LayerController>();
        panel->layerManager = &stack;
        addAndMakeVisible (*panel);
        panel->setBounds (layerPictureWidth, 0, layerPanelWidth, layerPictureHeight);
        // The rows are made from the stack, so the layers must be in it and layerManager set
        // before this call.
        panel->updateFromModel();
        link = std::make_unique<tw::test::LayerPanelLink> (*panel);
        tool.view.zoom = 1.0f;
        tool.view.imageSize = SxPoint ((float) layerPictureWidth, (float) layerPictureHeight);
        tool.setLayers (&stack, link.get());

        // The flag passed on says whether to add to the selection: with true the three calls build
        // up one group, with false Brick is selected alone.
        if (selectAll)
            for (auto* layer : layers)
                tool.selectItemLayer (layer->items.front(), true);
        else
            tool.selectItemLayer (layers[1]->items.front(), false);
        // Runs after the selection, which may set things moving; true puts components at their
        // final positions, so the first paint shows the settled panel.
        panel->animator.cancelAllAnimations (true);
        for (auto* row : panel->rows)
            row->animator.cancelAllAnimations (true);

        picture = std::make_unique<SxImageRgbaBytes> (layerPictureWidth, layerPictureHeight);
        juce::Image backdrop (juce::Image::ARGB, layerPictureWidth, layerPictureHeight, true);
        {
            juce::Graphics g (backdrop);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff587a6a), 0.0f, 0.0f, juce::Colour (0xffd0b488),
                                                     0.0f, (float) layerPictureHeight, false));
            g.fillAll();
        }
        std::unique_ptr<SxImageRgbaBytes> base (SxImageRgbaBytes::createFromJuceImage (backdrop));
        picture->copyFrom (*base);
        // Layers are drawn in the order they were appended, so a later sticker would cover an
        // earlier one where they overlap.
        for (auto* layer : layers)
            layer->drawItemsOnto (*picture);
        // A snapshot: items changed after this keep their old look in the picture until it is
        // rendered again.
        shown = picture->toJuceImage();
        setSize (layerPictureWidth + layerPanelWidth, layerPictureHeight);
    }

    ~LayerFunStuffStage() override
    {
        // The tool lets go of the stack and the link while both still exist, because the panel the
        // link was made with is deleted next.
        tool.setLayers (nullptr, nullptr);
        removeChildComponent (panel.get());
        panel.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (shown, 0, 0);
        // The box ends on the last pixel, not at the size: 440 by 320 gives 439 and 319.
        tool.paintOverlay (g,
                           FloatBox (0.0f, 0.0f, (float) layerPictureWidth - 1.0f, (float) layerPictureHeight - 1.0f));
    }

    // Declared first and so destroyed last: the tool and the pointers in layers refer to it or to
    // what it owns.
    LayerManager stack;
    std::vector<tw::test::FunItemLayer*> layers; // owned by the stack
    std::unique_ptr<LayerController> panel;
    std::unique_ptr<tw::test::LayerPanelLink> link;
    SxLayerFunStuffPlacementTool tool;
    std::unique_ptr<SxImageRgbaBytes> picture;
    juce::Image shown;
};
} // namespace

TW_GALLERY_SECTION ("Layer fun-stuff tool: one item selected with its buttons, its layer selected in the panel",
                    [] { return std::make_unique<LayerFunStuffStage> (false); });
TW_GALLERY_SECTION ("Layer fun-stuff tool: three items selected inside a group frame",
                    [] { return std::make_unique<LayerFunStuffStage> (true); });
