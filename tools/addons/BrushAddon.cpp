/*
 * Keeps a mask of one byte per pixel that two brushes, paint and erase, work on, and lays an
 * effect over the input through it. The live mask belongs to the editing side; renders read only
 * the published copy, so every change to the mask has to end in publishMask. refreshFromStrokes
 * starts a new mask for a new picture, buildOptionUi makes the tools and their controls, and
 * applyMaskedEffect does the blending. One brush size is shared by both tools.
 */
#include "tools/addons/BrushAddon.h"
#include "effects/Layer.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxSlider.h"
#include "tools/addons/BrushMaskControls.h"
#include <cstring>

BrushAddon::BrushAddon (Layer* hostLayer, bool fill)
    : AddonCallback (hostLayer)
    , fillMask (fill)
{
}

BrushAddon::~BrushAddon() = default;

SxSlider* BrushAddon::getSizeSlider (int index) const
{
    // Index 0 means the paint slider and any other index the erase slider. The result is null
    // while there are no controls.
    return (index == 0 ? paintControls : eraseControls).slider.getComponent();
}

void BrushAddon::useMask (std::shared_ptr<SxImageAlphaByte> newMask)
{
    mask = std::move (newMask);
    publishMask();
}

void BrushAddon::publishMask()
{
    // The brushes keep painting into the live mask, so a render gets a copy of its own.
    if (mask == nullptr)
    {
        // Publishing null makes later renders leave the effect out and show the input alone.
        published.publish (std::shared_ptr<const SxImageAlphaByte>());
        return;
    }
    auto copy = std::make_shared<SxImageAlphaByte> (mask->width, mask->height);
    copy->copyFrom (*mask);
    published.publish (std::shared_ptr<const SxImageAlphaByte> (std::move (copy)));
}

void BrushAddon::brushMaskPainted (const FloatBox&)
{
    // The painted box is not used: the whole mask is copied each time, so a 4000 by 3000 picture
    // costs 12 million bytes per report, however small the stroke.
    publishMask();
}

// Builds the next mask by passing each old byte through f, then publishes it; without a mask there
// is nothing to change.
template <typename Function>
void BrushAddon::rebuildMask (Function f)
{
    if (mask == nullptr)
        return;
    // A new mask rather than a change in place: a render may be reading the old one.
    auto next = std::make_shared<SxImageAlphaByte> (mask->width, mask->height);
    // Each side is widened before the multiplication, so the product is not limited to the range
    // of int.
    const size_t n = (size_t) mask->width * (size_t) mask->height;
    for (size_t i = 0; i < n; ++i)
        next->pixels[i] = f (mask->pixels[i]);
    useMask (std::move (next));
}

// Moving either slider must change both tools and both sliders, or the two brushes would drift
// apart in size. The tools may be null, as they are before buildOptionUi.
void BrushAddon::applySharedSize()
{
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
            tool->setDiameter (brushAddonBrushSize);
    paintControls.showSize (brushAddonBrushSize);
    eraseControls.showSize (brushAddonBrushSize);
}

void BrushAddon::controlChangedByName (juce::Component* sender)
{
    if (sender == nullptr)
        return;
    const auto& a = paintControls;
    const auto& b = eraseControls;
    // Each control exists once for paint and once for erase, and both copies act on the same size
    // or mask. Fill writes 255, clear writes 0, and invert turns v into 255 - v, so 200 becomes 55
    // and a second invert restores it.
    if (a.isSlider (sender) || b.isSlider (sender))
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (sender))
        {
            brushAddonBrushSize = (float) slider->getValue();
            applySharedSize();
        }
    }
    else if (a.isFill (sender) || b.isFill (sender))
        rebuildMask ([] (juce::uint8) { return (juce::uint8) 255; });
    else if (a.isClear (sender) || b.isClear (sender))
        rebuildMask ([] (juce::uint8) { return (juce::uint8) 0; });
    else if (a.isInvert (sender) || b.isInvert (sender))
        rebuildMask ([] (juce::uint8 v) { return (juce::uint8) (255 - v); });
}

void BrushAddon::buildOptionUi (Layer* hostLayer)
{
    if (hostLayer == nullptr)
        return;
    auto* paint = brushmask::makeTool<SxBrushTool> (*hostLayer, false, 0.2f);
    // Strokes report back to this object through the callback, which is how brushMaskPainted gets
    // to publish them.
    paint->callback = this;
    paintTool = paint;
    auto* erase = brushmask::makeTool<SxBrushTool> (*hostLayer, true, 0.2f);
    erase->callback = this;
    eraseTool = erase;
    const juce::String tooltip ("Changes the diameter of the brush.");
    paintControls = brushmask::addControls (*paint, *hostLayer, 1, brushAddonBrushSize, tooltip);
    eraseControls = brushmask::addControls (*erase, *hostLayer, 2, brushAddonBrushSize, tooltip);
    // Gives the newly made tools the shared diameter, so a size chosen earlier carries over.
    applySharedSize();
}

void BrushAddon::refreshFromStrokes (SxImageRgbaBytes* newSource, bool)
{
    // Without a usable picture the mask is dropped and null is published, so no render keeps a
    // mask from the previous picture.
    if (newSource == nullptr || newSource->width <= 0 || newSource->height <= 0)
    {
        useMask (nullptr);
        return;
    }
    auto fresh = std::make_shared<SxImageAlphaByte> (newSource->width, newSource->height);
    // With fillMask the new mask starts at 255 throughout, the same state that the fill control
    // gives.
    if (fillMask)
        std::memset (fresh->pixels, 255, (size_t) fresh->width * (size_t) fresh->height);
    useMask (std::move (fresh));
    // At most one cursor is renewed, that of the active tool, with paint asked first.
    if (auto* paint = getPaintTool(); paint != nullptr && paint->isActive())
        paint->updateCursor();
    else if (auto* erase = getEraseTool(); erase != nullptr && erase->isActive())
        erase->updateCursor();
}

// Lets go of both tools and their controls but keeps the mask and the brush size, which the next
// buildOptionUi uses again.
void BrushAddon::rememberActiveTool()
{
    paintTool = nullptr;
    eraseTool = nullptr;
    paintControls = {};
    eraseControls = {};
}

bool BrushAddon::keyPressed (const juce::KeyPress& key)
{
    // The paint slider's range limits the step for both brushes. Without a slider the key is
    // declined, so it stays free for other handlers.
    auto* slider = getSizeSlider (0);
    if (slider == nullptr)
        return false;
    if (! brushmask::stepSizeForKey (brushAddonBrushSize, key, slider->slider->getMinimum(),
                                     slider->slider->getMaximum()))
        return false;
    applySharedSize();
    return true;
}

void BrushAddon::applyMaskedEffect (const RenderContext& context, SxImageRgbaBytes& destination,
                                    const SxImageRgbaBytes* effect)
{
    if (effect == nullptr)
        return;
    FloatBox box = context.area;
    // The limits are the last pixel indices, not the sizes: a destination 640 wide cuts the box at
    // 639.
    box.clipTo (FloatBox (0.0f, 0.0f, (float) (destination.width - 1), (float) (destination.height - 1)));
    // The input goes down first, so it shows wherever the mask holds the effect back, and
    // everywhere in the box when there is no mask.
    if (context.input != nullptr)
        destination.copyRegionFrom (*context.input, box, SxPoint (box.left, box.top));
    // The mask is read through its own reference: a new picture may replace it meanwhile.
    const auto readMask = getMaskForRender();
    if (readMask != nullptr)
        destination.compositeOverThroughMask (*effect, *readMask, &box);
}
