/*
 * Builds a gallery section that sets the hand-tint add-ons' brush panels, option strips and sample
 * renders side by side at fixed pixel positions. The view's constructor drives everything:
 * addPanel makes a fresh demo layer and builds its panel under a temporary frame, and addRender
 * sends two strokes through the newest layer and shows the result. Brush size and selected tool
 * are globals that both helpers overwrite, so the constructor saves them first and puts them back
 * at the end. Because addRender takes the last layer, it must follow the addPanel call that made
 * it.
 */
#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "effects/EffectHost.h"
#include "effects/RenderContext.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/SxTabController.h"
#include "support/HandTintDemoLayer.h"
#include "toolkit/SxColourHistoryStore.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"
#include "tools/addons/HandTintBrushPointListAddon.h"
#include "TwSamplePhoto.h"
#include <memory>
#include <vector>

namespace
{
// Alpha sits in the lowest byte and is fixed at 255, with red, green and blue above it: (214, 120,
// 40) gives 0x2878d6ff. The arguments are not masked, so a value outside 0 to 255 would spill into
// other channels.
juce::uint32 handTintPack (int r, int g, int b)
{
    return 0xffu | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// A few colours in the history, so that the picker's swatches show something.
struct HandTintGalleryHistory : SxColourHistoryStore
{
    HandTintGalleryHistory()
        : colours ({ handTintPack (214, 120, 40), handTintPack (40, 150, 200), handTintPack (90, 190, 90),
                     handTintPack (230, 80, 60), handTintPack (150, 80, 200) })
    {
        // Pads the five colours with 22 zero entries, whose alpha is 0 in this packing.
        colours.resize (27, 0u);
    }
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback* c) override { callback = c; }
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return callback; }
    // Adding, removing and resetting are ignored, so the shared swatches stay the same from panel
    // to panel; only setColors replaces them.
    void addColor (const juce::uint32*) override {}
    void removeColor (const juce::uint32*) override {}
    void setColors (std::vector<juce::uint32> list) override { colours = std::move (list); }
    void reset() override {}
    void writePaletteSet (SxPropertySet&) override {}

    std::vector<juce::uint32> colours;
    ColorHistoryChangedCallback* callback = nullptr;
};

HandTintGalleryHistory& handTintGalleryHistory()
{
    // Built on the first call and kept until the program ends, so the pointer a frame puts into
    // the services outlives that frame.
    static HandTintGalleryHistory history;
    return history;
}

// While it lives, the frame answers that it shows (or does not show) the layer tools, and the
// colour pickers find the gallery's history.
struct HandTintFrame : EffectHost
{
    // The current host and services are captured before the body replaces them. Nested frames must
    // end in reverse order, since each one restores what it found.
    explicit HandTintFrame (bool layerTools)
        : previousHost (EffectHost::getInstance())
        , previousServices (SxServices::current())
        , shows (layerTools)
    {
        // Starts from a copy of the current services, so that only the colour history differs
        // while the frame lives.
        SxServices s = previousServices;
        s.colourHistory = &handTintGalleryHistory();
        SxServices::install (s);
        EffectHost::registerInstance (this);
    }
    ~HandTintFrame() override
    {
        EffectHost::registerInstance (&previousHost);
        SxServices::install (previousServices);
    }
    bool showsLayerTools() const override { return shows; }

    // Held by reference, so the earlier host must outlive this frame; the services are kept as a
    // value.
    EffectHost& previousHost;
    SxServices previousServices;
    bool shows;
};

constexpr int tintPanelW = 256, tintStripW = 400, tintViewW = 360, tintViewH = 240;

// Both hand-tint add-ons as an effect panel shows them. Left: the "Brushes" panel of each add-on
// once for each tool (the tab page follows the tool); then, as when the frame shows the layer
// tools, each brush's own option strip and the effect panel that keeps only the pages; right, the
// layers' renders of a few strokes (a tint in the chosen colour, the picture's own colour over grey).
class HandTintPanelsView : public juce::Component
{
public:
    HandTintPanelsView()
    {
        juce::Image photo (juce::Image::ARGB, tintViewW, tintViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        // The renders read this one picture through a raw pointer, so it has to exist before the
        // first addRender call.
        picture.reset (SxImageRgbaBytes::createFromJuceImage (photo));

        const float savedSize = handTintBrushSize;
        const int savedTool = handTintSelectedTool;
        handTintBrushSize = 40.0f;
        int y = 4;
        for (bool colorize : { false, true })
        {
            const juce::String kind (colorize ? "Colorize add-on (HandTintColorizeBrushPointListAddon)"
                                              : "Plain add-on (HandTintBrushPointListAddon)");
            // Panels step by 256 + 14 pixels and so start at x = 10, 280 and 550; x ends at 820,
            // which puts the render at 830.
            int x = 10, rowHeight = 0;
            const char* pages[] = { "paint brush", "erase brush", "colour selection" };
            for (int page = 0; page < 3; ++page)
            {
                auto* panel = addPanel (colorize, false, page);
                captions.emplace_back (
                    caption (*this, kind.upToFirstOccurrenceOf (" (", false, false) + ": " + pages[page] + " page", x,
                             y, tintPanelW));
                panel->setTopLeftPosition (x, y + 18);
                frames.push_back (panel->getBounds());
                rowHeight = juce::jmax (rowHeight, panel->getHeight());
                x += tintPanelW + 14;
            }
            // The newest layer here is the one built for the colour selection page, so the strokes
            // go into that one.
            addRender (colorize, x + 10, y);
            y += rowHeight + 30;
        }

        // The layer-tools presentation: each brush brings its own strip; the panel keeps the pages.
        for (bool colorize : { false, true })
        {
            auto* panel = addPanel (colorize, true, 0);
            auto& layer = *layers.back();
            const juce::String kind (colorize ? "Colorize" : "Plain");
            captions.emplace_back (caption (*this, kind + " add-on with the layer tools shown: the brushes' strips", 10,
                                            y, tintStripW + 60));
            int stripY = y + 18;
            for (SxTool* tool : { (SxTool*) layer.tint->getPaintTool(), (SxTool*) layer.tint->getEraseTool() })
            {
                sxSetBoundsExpression (*tool, {});
                // Adding the tool here takes it out of any parent it had. It becomes a child of
                // this view, but its layer still deletes it.
                addAndMakeVisible (tool);
                tool->setBounds (10, stripY, 50, 27);
                // The raw pointer stays good when the vector grows, because only the unique_ptr
                // moves, not the component.
                auto* holder = holders.emplace_back (std::make_unique<juce::Component>()).get();
                holder->setBounds (66, stripY, tintStripW, 30);
                frames.push_back (holder->getBounds());
                addAndMakeVisible (holder);
                holder->addAndMakeVisible (tool->optionPanel);
                tool->optionPanel->setBounds (holder->getLocalBounds());
                stripY += 36;
            }
            captions.emplace_back (caption (*this,
                                            kind + (colorize ? ": the effect panel keeps the pages only (all empty)"
                                                             : ": the effect panel keeps the pages only"),
                                            tintStripW + 90, y, tintPanelW + 60));
            panel->setTopLeftPosition (tintStripW + 90, y + 18);
            frames.push_back (panel->getBounds());
            // Two strips take 18 + 2 * 36 = 90 pixels including the caption; the row is as tall as
            // the larger of that and the captioned panel, plus a gap of 16.
            y += juce::jmax (stripY - y, panel->getHeight() + 18) + 16;
        }
        handTintBrushSize = savedSize;
        handTintSelectedTool = savedTool;
        // The size comes last because y is only now the full height. The width is 3 * 270 + 360 +
        // 40 = 1210, which leaves 20 pixels to the right of the renders.
        setSize (3 * (tintPanelW + 14) + tintViewW + 40, y);
    }

    ~HandTintPanelsView() override
    {
        // Option panels are taken out of whatever parent they ended up in before the layers go.
        // This happens in the destructor's body, while the holders still exist.
        for (auto& layer : layers)
            for (auto* tool : layer->tools)
                if (tool->optionPanel != nullptr)
                    if (auto* parent = tool->optionPanel->getParentComponent())
                        parent->removeChildComponent (tool->optionPanel);
        // Each layer lets its add-on delete the tools, then its panel.
        layers.clear();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (40, 40, 40));
        g.setColour (juce::Colour (56, 56, 56));
        for (const auto& r : frames)
            g.fillRect (r);
    }

private:
    // One layer's "Brushes" panel built with that tool saved, shown with that tool's page.
    juce::Component* addPanel (bool colorize, bool layerTools, int tool)
    {
        // Lives until the return, so the layer is created and its panel built and laid out under
        // this host and history; the earlier ones are back before the caller goes on.
        HandTintFrame frame (layerTools);
        handTintSelectedTool = tool;
        // Set again for each panel, since addRender leaves the size at 20.
        handTintBrushSize = 40.0f;
        auto& layer = *layers.emplace_back (std::make_unique<tw::test::HandTintDemoLayer> (colorize));
        auto* panel = layer.buildPanel();
        if (auto* tabs = layer.tint->getTabController())
        {
            // The page fades in after a short delay; the picture shows where the fade ends.
            tabs->stopTimer (SxTabController::fadeInTimer);
            tabs->shownIndex = tool;
            for (size_t i = 0; i < tabs->pages.size(); ++i)
                tabs->pages[i]->setAlpha ((int) i == tool ? 1.0f : 0.0f);
        }
        if (! layerTools)
            if (auto* active = layer.activeTool)
                active->setActive (true);
        // The caller reads the panel's height for its row, so the final size must be set before
        // returning. The returned panel still belongs to the layer.
        panel->setSize (tintPanelW, panel->layoutController->contentHeight + 10);
        panel->refreshLayout();
        addAndMakeVisible (panel);
        return panel;
    }

    void addRender (bool colorize, int x, int y)
    {
        auto& layer = *layers.back();
        auto& tint = *layer.tint;
        tint.color = handTintPack (230, 60, 40);
        handTintBrushSize = 44.0f;
        SxPointList across, down;
        for (int i = 0; i <= 30; ++i)
        {
            // The painted wave runs from x = 40 to 310 and stays between y = 80 and 140. The
            // erasing line falls at x = 250 from y = 20 to 215, so it cuts the wave at about y =
            // 130.
            across.push_back (SxPoint (40.0f + 9.0f * (float) i, 110.0f + 30.0f * std::sin ((float) i * 0.3f)));
            down.push_back (SxPoint (250.0f, 20.0f + 6.5f * (float) i));
        }
        // Plays a line as a drag would: each point is passed as both ends of a step, then the
        // finished call gets the whole line.
        auto record = [&] (SxTool* tool, const SxPointList& line)
        {
            for (const auto& p : line)
                tint.lineStrokePoint (tool, p, p, nullptr, false);
            tint.lineStrokeFinished (tool, line);
        };
        record (tint.getPaintTool(), across);
        // The size is a global and not an argument of record, so it is changed between the
        // strokes. Painting comes first, so that the eraser has something to remove.
        handTintBrushSize = 20.0f;
        record (tint.getEraseTool(), down);

        RenderContext context;
        context.input = picture.get();
        layer.render (&context);
        auto& view = *views.emplace_back (std::make_unique<GenericAppDocument>());
        view.setBounds (x, y + 18, tintViewW, tintViewH);
        addAndMakeVisible (view);
        view.setDocumentImage (layer.outputImage);
        // With zoom 1 and no offset, the 360 x 240 render fills the view pixel for pixel. These
        // are set after the image, so they hold whatever that call leaves behind.
        view.zoom = 1.0f;
        view.offsetX = 0.0f;
        view.offsetY = 0.0f;
        captions.emplace_back (caption (*this,
                                        colorize ? "Render: the picture's own colour painted over grey, then erased"
                                                 : "Render: a red tint painted over grey, then erased",
                                        x, y, tintViewW));
    }

    std::unique_ptr<SxImageRgbaBytes> picture;
    // Holds eight layers in the end: three pages for each add-on, then one for each with the layer
    // tools shown.
    std::vector<std::unique_ptr<tw::test::HandTintDemoLayer>> layers;
    std::vector<std::unique_ptr<GenericAppDocument>> views;
    std::vector<std::unique_ptr<juce::Component>> holders;
    std::vector<juce::Rectangle<int>> frames;
    std::vector<std::unique_ptr<juce::Label>> captions;
};
} // namespace

TW_GALLERY_SECTION ("Tools: the hand-tint add-ons' brush panels, each tab page, in both presentations",
                    []
                    {
                        // Typed as the base class so that the lambda's deduced return type is a
                        // pointer to a plain component.
                        std::unique_ptr<juce::Component> c = std::make_unique<HandTintPanelsView>();
                        return c;
                    });
