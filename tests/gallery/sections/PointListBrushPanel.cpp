#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "effects/LayerCallback.h"
#include "effects/RenderContext.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include "support/PointListPanelDemoLayer.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxTool.h"
#include "tools/addons/BrushPointListAddonEffectUI.h"
#include "TwSamplePhoto.h"
#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr int pointPanelW = 256, pointViewW = 420, pointViewH = 280;

// Switches the panel's tools on and off as the application does, so that the chosen one shows its
// down picture.
struct PointPanelDocument : LayerCallback
{
    SxImageRgbaBytes* getPreviewImage() override { return nullptr; }
    SxImageRgbaBytes* getSourceImage() override { return nullptr; }
    void repaintDocument() override {}
    void pushUndoState() override {}
    void setActiveTool (SxTool* tool) override
    {
        if (current != nullptr && current != tool)
            current->setActive (false);
        current = tool;
        if (tool != nullptr)
            tool->setActive (true);
    }
    SxTool* current = nullptr;
};

// The stroke mask's own brush panel, built into an effect page's layout at the page's width: once
// with the paint tool saved as the chosen tool, once with the erase tool. Beside them the
// demonstration layer's render of the first panel's strokes: two paint strokes grey the picture,
// an erase stroke across them gives the colour back.
class PointListPanelView : public juce::Component
{
public:
    PointListPanelView()
    {
        brushPointListBrushSize = 120.0f;
        brushPointListStrokeOpacity = 1.0f;
        int x = 10;
        for (int i = 0; i < 2; ++i)
        {
            auto& layer = layers[(size_t) i];
            layer.owner = &documents[(size_t) i];
            layer.brushes->selectedTool = i;
            auto& page = pages[(size_t) i];
            page = std::make_unique<SxLayoutComponent> (0, 0);
            page->setBounds (x, 24, pointPanelW, 200);
            page->createLayout (5, 3);
            layer.brushes->buildPanel (page.get());
            page->relayoutFromController();
            page->setSize (pointPanelW, page->layoutController->contentHeight + 8);
            addAndMakeVisible (*page);
            captions.emplace_back (caption (
                *this, i == 0 ? "Saved tool: paint (its button shows it on)" : "Saved tool: erase", x, 4, pointPanelW));
            x += pointPanelW + 20;
        }

        juce::Image photo (juce::Image::ARGB, pointViewW, pointViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        picture.reset (SxImageRgbaBytes::createFromJuceImage (photo));
        auto& layer = layers[0];
        layer.sourceImageChanged (picture.get(), false);
        auto& brushes = *layer.brushes;
        const auto line = [] (float x0, float y0, float x1, float y1)
        {
            SxPointList points;
            for (int i = 0; i <= 30; ++i)
            {
                const float t = (float) i / 30.0f;
                points.push_back (SxPoint (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t));
            }
            return points;
        };
        brushPointListBrushSize = 60.0f;
        brushes.lineStrokeFinished (brushes.getPaintTool(), line (40, 90, 380, 110));
        brushes.lineStrokeFinished (brushes.getPaintTool(), line (60, 200, 360, 180));
        brushPointListBrushSize = 30.0f;
        brushes.lineStrokeFinished (brushes.getEraseTool(), line (200, 40, 220, 250));
        brushPointListBrushSize = 120.0f;
        RenderContext context;
        context.input = picture.get();
        layer.render (&context);

        view.setBounds (x, 24, pointViewW, pointViewH);
        addAndMakeVisible (view);
        view.setDocumentImage (layer.outputImage);
        view.zoom = 1.0f;
        view.offsetX = 0.0f;
        view.offsetY = 0.0f;
        captions.emplace_back (
            caption (*this, "The render: two paint strokes, one erase stroke across them", x, 4, pointViewW));
        setSize (x + pointViewW + 10, 24 + pointViewH + 10);
    }

    ~PointListPanelView() override
    {
        // The add-ons let go of their tools before the pages that show them go.
        for (auto& layer : layers)
            layer.releaseUserInterface();
        for (auto& page : pages)
            page.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (40, 40, 40));
        g.setColour (juce::Colour (0xff3a3a3a));
        for (auto& page : pages)
            g.fillRect (page->getBounds());
    }

private:
    std::array<PointPanelDocument, 2> documents;
    std::array<tw::test::PointListPanelDemoLayer, 2> layers;
    std::array<std::unique_ptr<SxLayoutComponent>, 2> pages;
    std::unique_ptr<SxImageRgbaBytes> picture;
    GenericAppDocument view;
    // The captions are ours to delete (the framework leaves children to their owner).
    std::vector<std::unique_ptr<juce::Label>> captions;
};
} // namespace

TW_GALLERY_SECTION ("Tools: the point-list add-on's own brush panel",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<PointListPanelView>();
                        return c;
                    });
