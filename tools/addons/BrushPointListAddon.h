#pragma once
#include "effects/AddonCallback.h"
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include "tools/addons/BrushMaskControls.h"
#include "tools/addons/PublishedCopy.h"
#include "tools/addons/RecordedStrokes.h"
#include "tools/brushes/SxBrushLineTool.h"
#include <JuceHeader.h>
#include <memory>

class SxSlider;

// Shared by every point-list brush add-on in the process; not saved.
inline float brushPointListBrushSize = 120.0f;   // both tools' diameter and every new stroke's
inline float brushPointListStrokeOpacity = 1.0f; // every recorded stroke's opacity
inline float brushPointListToolSoftness = 1.0f;  // given to both tools when they are built

// A mask kept as the strokes the user drew with two recording brushes (style 0 paints, 1 erases),
// so that it can be drawn again at any picture size: the owning layer stamps them into a mask with
// renderStrokes, and the full-resolution save rescales them and puts them back afterwards. Fill and
// Clear drop every stroke and set the mask's starting level (maskFilled 1 or 0); Invert toggles the
// level and every stroke's style.
//
// The add-on protocol's operations are named by the host (AddonCallback):
//   refreshFromStrokes - a new source picture: the cached mask is dropped
//   rememberActiveTool - the host takes its controls down: the tools are removed and deleted
//   rescaleStrokes     - snapshot the strokes and rescale them to the other picture
//   renderMask         - put the snapshot back
// and the host's flag `enabled`, when set, means "build no option controls".
//
// Threads: the tools and the host call in on the message thread; renderStrokes runs there too. A
// render on the render thread draws from the published copy of the strokes (renderPublishedMask),
// which every change on the message thread replaces whole, and publishes the mask it made the same
// way, so neither side ever reads what the other is changing.
class BrushPointListAddon : public SxBrushLineToolCallback, public AddonCallback
{
public:
    // What a render draws from: the starting level and the strokes, the one being drawn last.
    struct StrokeState
    {
        int maskFilled = 0;
        std::shared_ptr<const SxStrokeList> finished;
        SxStroke current;
        bool drawing = false;
    };

    BrushPointListAddon (Layer* host, int maskFilled);
    ~BrushPointListAddon() override;

    // SxBrushLineToolCallback
    float getDabSpacing (float dabWidth) override { return dabWidth / 5.0f; }
    void lineStrokePoint (SxTool* tool, SxPoint point, SxPoint previous, SxBrush* brush, bool erase) override;
    void lineStrokeFinished (SxTool* tool, const SxPointList& points) override;
    // The add-on asks for the renders of its strokes itself.
    bool rendersStrokeArea() override { return false; }

    // A copy of the points added since the last call (or the last mode 1 or 2 render), which
    // empties them.
    SxPointList takePendingPoints();
    void invertStrokes();
    // What Fill and Clear do: every stroke dropped, the mask starting full or clear.
    void fillStrokes() { dropStrokes (1); }
    void clearStrokes() { dropStrokes (0); }
    // Stamps strokes into the mask, which is neither cleared nor filled first:
    //   0 every finished stroke;
    //   1 the points added since the last mode 1 or 2 render, as the stroke being drawn (none
    //     outside a stroke), then forgets them: called after every point it stamps each once;
    //   2 the whole stroke being drawn (none outside a stroke), then forgets the pending points;
    //   3 every finished stroke, then the one being drawn.
    // Other modes stamp nothing. Message thread.
    void renderStrokes (SxImageAlphaByte* mask, int mode);
    // The brush-size keys ('[' and ']'); a variant with its own panel has its own table.
    virtual bool keyPressed (const juce::KeyPress& key);

    // A mask of that size: the starting level, then every stroke of the published copy (the one
    // being drawn included). Published as the cached mask and returned. Any thread.
    std::shared_ptr<const SxImageAlphaByte> renderPublishedMask (int width, int height);
    // The last mask renderPublishedMask made, or null since a new picture, rescale or restore.
    std::shared_ptr<const SxImageAlphaByte> getCachedMask() const { return cachedMask.get(); }
    std::shared_ptr<const StrokeState> getPublishedStrokes() const { return published.get(); }

    // AddonCallback
    void controlChangedByName (juce::Component* sender) override;
    void buildOptionUi (Layer* host) override;
    void loadSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void saveSettings (SxPropertySet&, const LayerSaveOptions&) override {}
    void refreshFromStrokes (SxImageRgbaBytes* newSource, bool flag) override;
    void rememberActiveTool() override;
    void rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void renderMask (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;

    SxBrushLineTool* getPaintTool() const { return paintTool.getComponent(); }
    SxBrushLineTool* getEraseTool() const { return eraseTool.getComponent(); }
    SxSlider* getSizeSlider (int index) const;
    bool isDrawing() const noexcept { return strokeInProgress; }
    const SxStroke& getCurrentStroke() const noexcept { return currentStroke; }

    // Each finished stroke asks the host for a whole render.
    bool rerenderOnStrokeEnd = false;
    // Hears lineStrokePoint and lineStrokeFinished after the add-on; not owned.
    SxBrushLineToolCallback* downstreamCallback = nullptr;
    int maskFilled = 0;
    SxStrokeList strokes;

protected:
    // Every stroke dropped and the mask's starting level set.
    void dropStrokes (int level);

    // Owned by the add-on, which removes and deletes them when the host takes its controls down;
    // safe pointers, because a panel that holds them may be torn down first and delete them.
    juce::Component::SafePointer<SxBrushLineTool> paintTool, eraseTool;

private:
    void applySharedSize();
    // Every change to the strokes or the level ends here: the renders' copy is replaced.
    void publishStrokes (bool finishedChanged);

    brushmask::Controls paintControls, eraseControls;
    bool strokeInProgress = false;
    SxStroke currentStroke;
    recordedstrokes::ScaledForRender<SxStroke> scaledForRender;
    SxPointList pendingPoints;
    std::shared_ptr<const SxStrokeList> publishedFinished;
    PublishedCopy<StrokeState> published;
    PublishedCopy<SxImageAlphaByte> cachedMask;
};
