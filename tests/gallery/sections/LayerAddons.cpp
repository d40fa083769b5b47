#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "effects/RenderContext.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "support/AddonDemoLayer.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxTool.h"
#include "tools/addons/BrushAddon.h"
#include "tools/addons/BrushPointListAddon.h"
#include "tools/addons/EllipseAddon.h"
#include "tools/edit/SxEllipseTool.h"
#include "TwSamplePhoto.h"
#include <memory>
#include <vector>

namespace
{
constexpr int addonViewW = 600, addonViewH = 400, addonPanelW = 500, addonPanelH = 30;

SxEllipse addonGalleryEllipse (float cx, float cy, float rx, float ry, double turn, bool selected)
{
    SxEllipse e (SxPoint (cx, cy), SxPoint (rx, ry), turn);
    e.innerFraction = 0.4;
    e.isSelected = selected;
    e.updateCache();
    return e;
}

// The demonstration layer with every add-on's controls built, as the effect panel would show them:
// each tool's button and, under it, the option panel that tool brings (the detail ellipses; the
// painted mask's brush and eraser; the stroke mask's brush and eraser). Beside them the layer's
// render on an image view: two detail ellipses (inverted, so each greys its inside), the second
// selected with its handles, and a painted mask and an erase stroke that take the grey away again.
class LayerAddonsView : public juce::Component
{
public:
    LayerAddonsView()
    {
        juce::Image photo (juce::Image::ARGB, addonViewW, addonViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        picture.reset (SxImageRgbaBytes::createFromJuceImage (photo));

        layer.buildAddonControls();
        layer.sourceImageChanged (picture.get(), false);
        placeControls();

        auto& addon = *layer.ellipses;
        addon.ellipses = { addonGalleryEllipse (170, 170, 140, 100, 0.3, false),
                           addonGalleryEllipse (430, 230, 130, 110, -0.25, true) };
        addon.setInvert (true);
        addon.publishEllipses();

        // The painted mask: a band cleared across the first ellipse...
        auto* mask = layer.brush->getBrushMask();
        for (int y = 150; y < 190; ++y)
            for (int x = 40; x < 320; ++x)
                mask->pixels[y * mask->width + x] = 0;
        // ...and an erase stroke of the stroke mask through the second.
        auto& strokes = *layer.strokes;
        brushPointListBrushSize = 30.0f;
        SxPointList line;
        for (int i = 0; i <= 40; ++i)
            line.push_back (SxPoint (330.0f + 5.0f * (float) i, 160.0f + 2.5f * (float) i));
        strokes.lineStrokeFinished (strokes.getEraseTool(), line);

        // The soft edge is dithered: a fixed seed draws the same picture on every run.
        seedGlobalRandom (1);
        RenderContext context;
        context.input = picture.get();
        layer.render (&context);

        view.setBounds (addonPanelW + 30, 24, addonViewW, addonViewH);
        addAndMakeVisible (view);
        view.setDocumentImage (layer.outputImage);
        view.zoom = 1.0f;
        view.offsetX = 0.0f;
        view.offsetY = 0.0f;
        captions.emplace_back (caption (*this,
                                        "The layer's render: two detail ellipses (the second selected), a cleared band "
                                        "of the painted mask and an erase stroke",
                                        view.getX(), 4, addonViewW));

        // The layer's own ellipse tool is the view's current tool, as when the user picked it.
        auto* ellipseTool = addon.getTool();
        ellipseTool->document = &view;
        view.currentTool = ellipseTool;
        ellipseTool->setActive (true);
        setSize (addonPanelW + addonViewW + 40, juce::jmax (addonViewH + 34, nextRowY + 10));
    }

    ~LayerAddonsView() override
    {
        view.currentTool = nullptr;
        // The tools own their buttons' pictures and their panels; once out of our rows they go
        // with the tools when the layer deletes them.
        for (auto* tool : layer.tools)
        {
            if (auto* parent = tool->getParentComponent())
                parent->removeChildComponent (tool);
            if (auto* parent = tool->optionPanel != nullptr ? tool->optionPanel->getParentComponent() : nullptr)
                parent->removeChildComponent (tool->optionPanel);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (40, 40, 40));
        g.setColour (juce::Colour (56, 56, 56));
        for (const auto& r : panelFrames)
            g.fillRect (r);
    }

private:
    void placeControls()
    {
        const char* titles[] = { "Detail ellipses: the tool and its options",
                                 "Painted mask (BrushAddon): brush and its options",
                                 "Painted mask: eraser and its options",
                                 "Stroke mask (BrushPointListAddon): brush and its options",
                                 "Stroke mask: eraser and its options" };
        int index = 0;
        for (auto* tool : layer.tools)
        {
            const juce::String title = index < 5 ? titles[index] : tool->getName();
            ++index;
            captions.emplace_back (caption (*this, title, 10, nextRowY, addonPanelW));
            nextRowY += 18;
            // The tool's button at its own size, then its panel in a strip as tall as the panel's row.
            // A tool strip would place the button by its bounds text; here the rows place it.
            sxSetBoundsExpression (*tool, {});
            addAndMakeVisible (tool);
            tool->setBounds (10, nextRowY, 50, 27);
            nextRowY += 31;
            if (tool->optionPanel != nullptr)
            {
                auto* holder = holders.emplace_back (std::make_unique<juce::Component>()).get();
                holder->setBounds (10, nextRowY, addonPanelW, addonPanelH);
                panelFrames.push_back (holder->getBounds());
                addAndMakeVisible (holder);
                holder->addAndMakeVisible (tool->optionPanel);
                tool->optionPanel->setBounds (holder->getLocalBounds());
                nextRowY += addonPanelH + 10;
            }
        }
    }

    std::unique_ptr<SxImageRgbaBytes> picture;
    tw::test::AddonDemoLayer layer;
    GenericAppDocument view;
    std::vector<std::unique_ptr<juce::Component>> holders;
    std::vector<juce::Rectangle<int>> panelFrames;
    // The captions are ours to delete (the framework leaves children to their owner).
    std::vector<std::unique_ptr<juce::Label>> captions;
    int nextRowY = 4;
};
} // namespace

TW_GALLERY_SECTION ("Tools: the demonstration layer's add-ons, their options and masks",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<LayerAddonsView>();
                        return c;
                    });
