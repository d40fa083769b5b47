/*
 * Records brush strokes as point lists and turns them into masks on request. Points from the tools
 * gather in the stroke being drawn, and the finished line joins the stroke list when the brush is
 * lifted. After each such change a snapshot is published, and renderPublishedMask works from that
 * snapshot alone, while renderStrokes reads the live members. Size, level and style changes arrive
 * through the option controls and keys, and the save path swaps rescaled strokes in and out around
 * its render.
 */
#include "tools/addons/BrushPointListAddon.h"
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/FloatBox.h"
#include "toolkit/SxSlider.h"
#include "tools/addons/BrushMaskControls.h"
#include <cstring>

BrushPointListAddon::BrushPointListAddon (Layer* hostLayer, int filled)
    : AddonCallback (hostLayer)
    , maskFilled (filled)
{
    // Publishing at once gives a render that comes before the first stroke the starting level to
    // draw from.
    publishStrokes (true);
}

BrushPointListAddon::~BrushPointListAddon() = default;

SxSlider* BrushPointListAddon::getSizeSlider (int index) const
{
    return (index == 0 ? paintControls : eraseControls).slider.getComponent();
}

void BrushPointListAddon::publishStrokes (bool finishedChanged)
{
    // The finished strokes are copied only when they change; a point added to the stroke being
    // drawn copies that one stroke.
    if (finishedChanged || publishedFinished == nullptr)
        publishedFinished = std::make_shared<const SxStrokeList> (strokes);
    // The state is completed before it is handed over. Successive states share one const list of
    // finished strokes, so a render holding an older state keeps a consistent picture of it.
    StrokeState state;
    state.maskFilled = maskFilled;
    state.finished = publishedFinished;
    state.drawing = strokeInProgress;
    if (strokeInProgress)
        state.current = currentStroke;
    published.publish (std::move (state));
}

//==============================================================================
void BrushPointListAddon::lineStrokePoint (SxTool* tool, SxPoint point, SxPoint previous, SxBrush* brush, bool erase)
{
    // The first point is what begins a stroke. The settings are written again with every point, so
    // the whole current stroke takes the shared size as it stands now.
    strokeInProgress = true;
    currentStroke.setOpacity (brushPointListStrokeOpacity);
    currentStroke.setDiameter (brushPointListBrushSize);
    // The style follows from which tool is calling; the erase argument is only passed on. The null
    // test matters: a null tool would otherwise equal an erase tool that has been deleted, and the
    // stroke would erase.
    currentStroke.strokeStyle = tool != nullptr && tool == getEraseTool() ? 1 : 0;

    // The point is kept twice: in the whole stroke for the published state and for modes 2 and 3,
    // and among the pending points for mode 1, which stamps only what is new.
    currentStroke.mLine.push_back (point);
    pendingPoints.push_back (point);
    // This comes before the render request below, so that the render it leads to already finds the
    // new point.
    publishStrokes (false);

    // What the new dab can touch, clipped to the picture the layer renders. The preview picture
    // belongs to the message thread; the layer's own output is the render's, read only when the
    // document has no preview.
    auto* layer = getHost();
    const SxImageRgbaBytes* picture =
        layer != nullptr && layer->owner != nullptr ? layer->owner->getPreviewImage() : nullptr;
    if (picture == nullptr && layer != nullptr)
        picture = layer->outputImage;
    if (picture != nullptr)
    {
        // The extra pixel leaves a margin around the dab. At diameter 120 half is 61, so a point
        // at (100, 40) gives 39 to 161 across and -21 to 101 down, and clipping raises the top to
        // 0.
        const float half = currentStroke.getDiameter() * 0.5f + 1.0f;
        FloatBox box (point.x - half, point.y - half, point.x + half, point.y + half);
        box.clipTo (FloatBox (0.0f, 0.0f, (float) (picture->width - 1), (float) (picture->height - 1)));
        EffectHost::getInstance().renderArea (box, false);
    }

    if (downstreamCallback != nullptr)
        downstreamCallback->lineStrokePoint (tool, point, previous, brush, erase);
}

void BrushPointListAddon::lineStrokeFinished (SxTool* tool, const SxPointList& points)
{
    // The drawing flag drops before the new state is published; otherwise the same stroke would
    // appear there both as finished and as being drawn.
    strokeInProgress = false;
    currentStroke.mLine.clear();
    pendingPoints.clear();

    // The finished stroke is built from the tool's complete list of points, not from those
    // gathered in currentStroke.
    SxPointList line (points);
    SxStroke stroke (line, 0u, brushPointListStrokeOpacity);
    stroke.setDiameter (brushPointListBrushSize);
    stroke.setSoftness (1.0f);
    stroke.strokeStyle = tool != nullptr && tool == getEraseTool() ? 1 : 0;
    strokes.push_back (std::move (stroke));
    publishStrokes (true);

    if (downstreamCallback != nullptr)
        downstreamCallback->lineStrokeFinished (tool, points);
    if (rerenderOnStrokeEnd)
        if (auto* layer = getHost())
            layer->invalidateAndRender (nullptr);
}

SxPointList BrushPointListAddon::takePendingPoints()
{
    SxPointList taken;
    taken.swap (pendingPoints);
    return taken;
}

// Stroke order is kept, so later strokes still lie over earlier ones. For example, level 0 with
// one painted stroke becomes level 1 with one erased stroke: a full mask with a hole where the
// paint was.
void BrushPointListAddon::invertStrokes()
{
    maskFilled = maskFilled == 0 ? 1 : 0;
    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? 0 : 1;
    publishStrokes (true);
}

void BrushPointListAddon::renderStrokes (SxImageAlphaByte* mask, int mode)
{
    // Returning here leaves the pending points in place for the next call that has a mask.
    if (mask == nullptr)
        return;
    SxStrokeList list;
    recordedstrokes::forEachOfMode (mode, strokes, currentStroke, pendingPoints, strokeInProgress,
                                    [&list] (const SxStroke& stroke) { list.push_back (stroke); });
    renderStrokesToMask (*mask, list);
    // Modes 0 and 3 must leave the pending points alone, or the next mode 1 call would miss them.
    // If A and B are pending, mode 1 stamps both; after C arrives, the next one stamps only C.
    if (mode == 1 || mode == 2)
        pendingPoints.clear();
}

std::shared_ptr<const SxImageAlphaByte> BrushPointListAddon::renderPublishedMask (int width, int height)
{
    // The state is fetched once and used throughout, so a change published meanwhile cannot mix
    // two versions in one mask.
    const auto state = published.get();
    auto mask = std::make_shared<SxImageAlphaByte> (width, height);
    if (state != nullptr)
    {
        // The fill treats the rows as lying back to back. Widening before multiplying keeps a
        // large size such as 50000 by 50000, which is 2.5 billion bytes, from overflowing an int.
        if (state->maskFilled != 0)
            std::memset (mask->pixels, 255, (size_t) width * (size_t) height);
        if (state->finished != nullptr)
            renderStrokesToMask (*mask, *state->finished);
        // The stroke being drawn goes on last, just as it will once it is appended to the finished
        // list.
        if (state->drawing)
            renderStrokesToMask (*mask, SxStrokeList { state->current });
    }
    std::shared_ptr<const SxImageAlphaByte> result (std::move (mask));
    cachedMask.publish (result);
    return result;
}

//==============================================================================
void BrushPointListAddon::applySharedSize()
{
    // Either tool may be null, before the controls are built or after they are taken down. Only
    // this add-on's tools and sliders are brought up to date, although the size is shared across
    // the process.
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
            tool->setDiameter (brushPointListBrushSize);
    paintControls.showSize (brushPointListBrushSize);
    eraseControls.showSize (brushPointListBrushSize);
}

void BrushPointListAddon::dropStrokes (int level)
{
    // With no strokes left the level alone decides the mask: after Fill a render gives 255
    // everywhere.
    maskFilled = level;
    strokes.clear();
    publishStrokes (true);
}

void BrushPointListAddon::controlChangedByName (juce::Component* sender)
{
    if (sender == nullptr)
        return;
    const auto& a = paintControls;
    const auto& b = eraseControls;
    if (a.isSlider (sender) || b.isSlider (sender))
    {
        // isSlider also accepts the SxSlider around the JUCE slider, but the value is read only
        // when the sender itself is a juce::Slider.
        if (auto* slider = dynamic_cast<juce::Slider*> (sender))
        {
            brushPointListBrushSize = (float) slider->getValue();
            applySharedSize();
        }
    }
    else if (a.isFill (sender) || b.isFill (sender))
        dropStrokes (1);
    else if (a.isClear (sender) || b.isClear (sender))
        dropStrokes (0);
    else if (a.isInvert (sender) || b.isInvert (sender))
        invertStrokes();
}

void BrushPointListAddon::buildOptionUi (Layer* hostLayer)
{
    // The host's flag (AddonCallback::enabled) asks for an add-on without option controls.
    if (enabled || hostLayer == nullptr)
        return;
    auto* paint = brushmask::makeTool<SxBrushLineTool> (*hostLayer, false, brushPointListToolSoftness);
    // The tools keep plain pointers to this add-on, so rememberActiveTool, which deletes them, has
    // to run before the add-on goes.
    paint->lineCallback = this;
    paint->callback = this;
    paintTool = paint;
    auto* erase = brushmask::makeTool<SxBrushLineTool> (*hostLayer, true, brushPointListToolSoftness);
    erase->lineCallback = this;
    erase->callback = this;
    eraseTool = erase;
    paintControls = brushmask::addControls (*paint, *hostLayer, 1, brushPointListBrushSize,
                                            "Increase the size of the brush strokes");
    eraseControls =
        brushmask::addControls (*erase, *hostLayer, 2, brushPointListBrushSize, "Changes the diameter of the brush.");
    // The sliders were built with this size already; the call is needed to give it to the tools.
    applySharedSize();
}

void BrushPointListAddon::refreshFromStrokes (SxImageRgbaBytes*, bool)
{
    // The strokes and the level stay, so the same strokes are drawn again over the new picture.
    cachedMask.publish (std::shared_ptr<const SxImageAlphaByte>());
    if (auto* paint = getPaintTool(); paint != nullptr && paint->isActive())
        paint->updateCursor();
    else if (auto* erase = getEraseTool(); erase != nullptr && erase->isActive())
        erase->updateCursor();
}

// Each tool is detached from the layer, then from the application, and deleted last, so that
// neither is left holding a pointer to a deleted tool. The member pointer is cleared first, so
// getPaintTool and getEraseTool already give null during the teardown. A tool that was deleted
// earlier reads null and is skipped.
void BrushPointListAddon::rememberActiveTool()
{
    auto* layer = getHost();
    for (auto* pointer : { &paintTool, &eraseTool })
    {
        auto* tool = pointer->getComponent();
        *pointer = nullptr;
        if (tool == nullptr)
            continue;
        if (layer != nullptr)
            layer->removeTool (tool);
        // Only our own tool is switched off: the application's current tool may be another's.
        if (tool->isActive() && layer != nullptr && layer->owner != nullptr)
            layer->owner->setActiveTool (nullptr);
        auto& app = EffectHost::getInstance();
        if (app.getCurrentTool() == tool)
            app.forgetTool (tool);
        delete tool;
    }
    paintControls = {};
    eraseControls = {};
}

void BrushPointListAddon::rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    // The cached mask was drawn from the strokes at their former scale. Until renderMask restores
    // them, the live list holds the rescaled strokes.
    cachedMask.publish (std::shared_ptr<const SxImageAlphaByte>());
    if (scaledForRender.rescale (strokes, from, to))
        publishStrokes (true);
}

void BrushPointListAddon::renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    cachedMask.publish (std::shared_ptr<const SxImageAlphaByte>());
    // The restored strokes are published too, or renders would go on drawing from the rescaled
    // copy.
    if (scaledForRender.restore (strokes))
        publishStrokes (true);
}

bool BrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    auto* slider = getSizeSlider (0);
    // Keys are refused during a stroke because the next point would apply the new size to the part
    // already drawn. The paint slider stands for both, as the two have the same range.
    if (strokeInProgress || slider == nullptr)
        return false;
    // The shared size is changed in place, so from 120 the ']' key makes it 145; applySharedSize
    // then passes it to the tools and sliders.
    if (! brushmask::stepSizeForKey (brushPointListBrushSize, key, slider->slider->getMinimum(),
                                     slider->slider->getMaximum()))
        return false;
    applySharedSize();
    return true;
}
