#pragma once
#include "effects/AddonCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "tools/addons/BrushMaskControls.h"
#include "tools/addons/PublishedCopy.h"
#include "tools/brushes/SxBrushTool.h"
#include <JuceHeader.h>
#include <memory>

class SxSlider;
struct RenderContext;

// The diameter of both brushes of every BrushAddon in the process; not saved.
inline float brushAddonBrushSize = 120.0f;

// A mask painted on the picture with two brushes, one that paints and one that erases, limiting
// where the owning layer's effect shows (applyMaskedEffect). Fill, Clear and Invert set the whole
// mask to 255, to 0, or to 255 - v. The mask has the source picture's size and is started afresh,
// at 255 or 0 (fillMask), by every new source picture; nothing painted is saved. Its sliders and
// buttons are known by pointer, not by name: the point-list add-on on the same layer names its own
// alike, and by name each would move the other's size and mask.
//
// The add-on protocol's operations are named by the host (AddonCallback):
//   refreshFromStrokes - a new source picture: a fresh mask of its size
//   rememberActiveTool - the host takes its controls down: tools and sliders are forgotten
//   rescaleStrokes, renderMask, loadSettings, saveSettings - nothing to do
//
// Threads: the brushes paint into the live mask on the message thread, and a render reads only a
// copy published after each painted step (and after a new source picture, Fill, Clear or Invert),
// held through a shared pointer: the live mask is never read by a render, and no copy a render
// holds is ever changed or freed.
class BrushAddon : public SxBrushToolCallback, public AddonCallback
{
public:
    BrushAddon (Layer* host, bool fillMask);
    ~BrushAddon() override;

    // SxBrushToolCallback: both tools paint into the one mask (null before the first picture).
    SxImageAlphaByte* getBrushMask() override { return mask.get(); }
    // Hands the render a copy of the mask as the brushes left it.
    void brushMaskPainted (const FloatBox& area) override;

    // The brush-size keys '[' and ']' (see brushmask::stepSizeForKey); false without controls.
    bool keyPressed (const juce::KeyPress& key);
    // The destination becomes the context's input over the context's area (the whole destination
    // when the area is empty), with the effect composited over it through the mask: 255 shows the
    // effect, 0 keeps the input. Without an effect image the destination is left alone.
    void applyMaskedEffect (const RenderContext& context, SxImageRgbaBytes& destination,
                            const SxImageRgbaBytes* effect);
    // The mask as a render should read it; null before the first source picture.
    std::shared_ptr<const SxImageAlphaByte> getMaskForRender() const { return published.get(); }

    // AddonCallback
    void controlChangedByName (juce::Component* sender) override;
    void buildOptionUi (Layer* host) override;
    void loadSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void saveSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void refreshFromStrokes (SxImageRgbaBytes* newSource, bool flag) override;
    void rememberActiveTool() override;
    void rescaleStrokes (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}

    SxBrushTool* getPaintTool() const { return paintTool.getComponent(); }
    SxBrushTool* getEraseTool() const { return eraseTool.getComponent(); }
    SxSlider* getSizeSlider (int index) const;

    const bool fillMask;

private:
    // Both tools take the shared size and both sliders show it (without telling anybody).
    void applySharedSize();
    // Replaces the mask by a copy of the same size with every byte made by f from the old.
    template <typename Function>
    void rebuildMask (Function f);
    void useMask (std::shared_ptr<SxImageAlphaByte> newMask);
    void publishMask();

    // The host owns the tools and their panels (with the sliders) and may delete them at any time;
    // these then read null.
    juce::Component::SafePointer<SxBrushTool> paintTool, eraseTool;
    brushmask::Controls paintControls, eraseControls;
    std::shared_ptr<SxImageAlphaByte> mask;
    PublishedCopy<SxImageAlphaByte> published;
};
