/*
 * Shows the layer panel on a stack assembled by hand. Two small subclasses supply a type name, and
 * for layers a fixed-position answer, in place of real effects. The stage finishes the stack and
 * its selection first, then builds the panel from it and settles the animations; on the way out
 * the panel goes before the stack it points to.
 */
#include "Gallery.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "effects/SubLayer.h"
#include "panels/LayerController.h"
#include "panels/LayerItem.h"
#include <memory>

namespace
{
class GalleryLayer : public Layer
{
public:
    GalleryLayer (juce::String typeIn, bool fixedIn, bool opacityIn)
        : type (typeIn)
        , fixed (fixedIn)
    {
        // An inherited field, so it is assigned in the body; an initialiser list can only name the
        // class's own members and bases.
        showsOpacitySlider = opacityIn;
    }
    juce::String getTypeName() override { return type; }
    bool isFixedPosition() override { return fixed; }
    juce::String type;
    bool fixed;
};

class GallerySubLayer : public SubLayer
{
public:
    explicit GallerySubLayer (juce::String typeIn)
        : type (typeIn)
    {
    }
    juce::String getTypeName() override { return type; }
    juce::String type;
};

// The layer panel over a stack of four layers: a pinned layer at the bottom, one layer with its
// two sub-layers shown, one hidden, and the top layer selected.
class LayersStage : public SxComponent
{
public:
    LayersStage()
        : SxComponent ("layersStage")
    {
        setSize (256, 420);
        // Lies beneath the four layers the title counts, so the stack holds five.
        stack.appendLayer (new StaticImageLayer());
        auto* pinned = new GalleryLayer ("Paper", true, false);
        auto* worn = new GalleryLayer ("Worn", false, true);
        worn->name = "Worn edges";
        worn->opacity = 0.8f;
        for (const char* fx : { "Scratches", "Dust" })
        {
            auto* sub = new GallerySubLayer (fx);
            // Pushing straight into the list does not set the parent, so both directions of the
            // link are made by hand.
            sub->parent = worn;
            worn->subLayers.push_back (sub);
        }
        // Index 1 is Dust; Scratches keeps its default state.
        worn->subLayers[1]->setSelected (false);
        auto* hidden = new GalleryLayer ("Bleach", false, false);
        hidden->setVisible (false);
        auto* top = new GalleryLayer ("Pop Grunge", false, true);
        top->name = "Pop colours";
        // The order here is the stacking order, from the bottom up.
        for (auto* layer : std::initializer_list<Layer*> { pinned, worn, hidden, top })
            stack.appendLayer (layer);
        stack.selectLayer (top, true);

        panel = std::make_unique<LayerController>();
        panel->layerManager = &stack;
        addAndMakeVisible (*panel);
        panel->setBounds (getLocalBounds());
        panel->updateFromModel();
        // True moves the components to their final places, so the panel is drawn at rest.
        panel->animator.cancelAllAnimations (true);
        for (auto* row : panel->rows)
            row->animator.cancelAllAnimations (true);
    }
    ~LayersStage() override
    {
        removeChildComponent (panel.get());
        panel.reset();
    }

    LayerManager stack;
    std::unique_ptr<LayerController> panel;
};
} // namespace

TW_GALLERY_SECTION ("Layers panel: four layers, one with its sub-layers shown",
                    [] { return std::make_unique<LayersStage>(); });
