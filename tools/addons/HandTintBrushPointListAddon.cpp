/*
 * Records paint and erase strokes as they are drawn, builds an alpha mask from them, and keeps
 * brush size, opacity, colour and tool choice in step with the tools and the panel. Points enter
 * through lineStrokePoint, which grows currentStroke, and lineStrokeFinished moves the result into
 * strokes. Readers on other threads see strokes, filled and color only through publishStrokes, so
 * an edit must be followed by a publish. rescaleStrokes and renderMask bracket a render at another
 * size, the second undoing the first. Colour reaches the user settings late, through ColourWriter,
 * and is flushed before teardown.
 */
#include "tools/addons/HandTintBrushPointListAddon.h"
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "geometry/strokes/BrushDabs.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "panels/SxTabController.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxColorHistoryPanels.h"
#include <cmath>
#include <cstring>

namespace
{
// The order is the byte order of the packed colour: entry n sits at bit 8 * n, so alpha is the
// lowest byte. Reordering the keys would swap channels in settings already stored.
const char* const colourKeys[] = { "BrushAddonColor.alpha", "BrushAddonColor.red", "BrushAddonColor.green",
                                   "BrushAddonColor.blue" };

// A stored number, or the fallback when it is missing or no number at all; then kept in range.
double storedNumber (const juce::PropertySet& set, const juce::String& key, double fallback, double lo, double hi)
{
    // The finite test has to come before the clamp, because NaN compares false with both limits
    // and would pass through jlimit. An infinite value also gives the fallback, not the nearer
    // limit.
    const double value = set.getDoubleValue (key, fallback);
    return std::isfinite (value) ? juce::jlimit (lo, hi, value) : fallback;
}

juce::uint8 storedByte (const juce::PropertySet& set, const juce::String& key, int fallback)
{
    // Clamping before the cast stops wrap-around: a stored 300 becomes 255, where a bare cast to a
    // byte would give 44.
    return (juce::uint8) juce::roundToInt (storedNumber (set, key, fallback, 0.0, 255.0));
}
} // namespace

//==============================================================================
HandTintBrushPointListAddon::ColourWriter::ColourWriter (HandTintBrushPointListAddon& owner)
    : addon (owner)
    , written (owner.color)
{
}

HandTintBrushPointListAddon::ColourWriter::~ColourWriter()
{
    // Removes the global mouse listener, which would otherwise leave the desktop with a pointer to
    // a dead object. It does not save the colour; the add-on's destructor flushes first for that.
    setPending (false);
}

void HandTintBrushPointListAddon::ColourWriter::setPending (bool on)
{
    // pending also records whether the mouse listener is registered, so this test keeps adding and
    // removing strictly paired.
    if (pending == on)
        return;
    pending = on;
    // A release anywhere ends a colour drag, so the colour is written then rather than later.
    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void HandTintBrushPointListAddon::ColourWriter::colourChanged()
{
    // This is called for changes of any control, so an unchanged colour must not schedule a write.
    // Once a write is pending, even a return to the written colour carries on and restarts the
    // wait.
    if (addon.color == written && ! pending)
        return;
    setPending (true);
    // Starting a running timer begins its interval again, so a run of changes leads to one write,
    // quietMs after the last of them.
    startTimer (0, quietMs);
}

// May be called at any time: with nothing pending it only stops the timer and leaves the settings
// alone.
void HandTintBrushPointListAddon::ColourWriter::flush()
{
    stopTimer (0);
    if (! pending)
        return;
    setPending (false);
    // Recording the colour as written makes the next colourChanged with the same value return
    // early.
    written = addon.color;
    writeColourToSettings (written);
}

juce::uint32 HandTintBrushPointListAddon::readColourFromSettings()
{
    const auto& settings = sxUserSettings();
    // In key order: alpha and red 255, green and blue 128. With nothing stored the packed result
    // is 0x8080FFFF, blue being the highest byte.
    const int fallbacks[] = { 255, 255, 128, 128 };
    juce::uint32 packed = 0;
    for (int channel = 0; channel < 4; ++channel)
        packed |= (juce::uint32) storedByte (settings, colourKeys[channel], fallbacks[channel]) << (8 * channel);
    return packed;
}

void HandTintBrushPointListAddon::writeColourToSettings (juce::uint32 colour)
{
    auto& settings = sxUserSettings();
    // Unpacks with the same shifts that readColourFromSettings packs with; the two loops must
    // change together. The file is saved once, after all four channels are set.
    for (int channel = 0; channel < 4; ++channel)
        settings.setValue (colourKeys[channel], (int) ((colour >> (8 * channel)) & 0xffu));
    sxSaveUserSettings();
}

//==============================================================================
HandTintBrushPointListAddon::HandTintBrushPointListAddon (Layer* hostLayer, bool startFilled)
    : AddonCallback (hostLayer)
    , filled (startFilled)
    , color (readColourFromSettings())
{
    // A snapshot must exist before the first render: without one, renderPublishedMask returns its
    // mask early and startFilled would have no effect.
    publishStrokes (true);
}

HandTintBrushPointListAddon::~HandTintBrushPointListAddon()
{
    // A colour change still waiting for its timer would be lost if it were not written here.
    colourWriter.flush();
    // The colour history is a shared service that may call back later, so it must not keep this
    // picker. It is cleared only if it still points to this picker, since another panel may have
    // registered its own since.
    if (colorPicker != nullptr)
        if (auto* history = SxServices::current().colourHistory)
            if (history->getChangeCallback() == dynamic_cast<ColorHistoryChangedCallback*> (colorPicker.getComponent()))
                history->setChangeCallback (nullptr);
}

SxTabController* HandTintBrushPointListAddon::getTabController() const
{
    // The member is a safe pointer to a plain component, so the result is null once the component
    // is deleted or if it has another type. Callers must test it each time.
    return dynamic_cast<SxTabController*> (tabController.getComponent());
}

SxLabelColorPickerWithColorHistory* HandTintBrushPointListAddon::getColorPicker() const
{
    return dynamic_cast<SxLabelColorPickerWithColorHistory*> (colorPicker.getComponent());
}

juce::Button* HandTintBrushPointListAddon::getClearSelectionButton() const
{
    return clearSelectionButton.getComponent();
}

// Pass true after any edit of strokes; with false the snapshot goes on sharing the previous
// finished list, and only filled, color and the stroke being drawn are renewed. With 40 finished
// strokes, a new point therefore copies one stroke and one shared pointer.
void HandTintBrushPointListAddon::publishStrokes (bool finishedChanged)
{
    // The finished strokes are copied only when they change; a point added to the stroke being
    // drawn copies that one stroke.
    if (finishedChanged || publishedFinished == nullptr)
        publishedFinished = std::make_shared<const SxHandTintStrokeList> (strokes);
    StrokeState state;
    state.filled = filled;
    state.color = color;
    state.finished = publishedFinished;
    state.drawing = strokeInProgress;
    if (strokeInProgress)
        state.current = currentStroke;
    published.publish (std::move (state));
}

//==============================================================================
int HandTintBrushPointListAddon::styleForTool (SxTool* tool, int otherwise)
{
    // The null test matters because getEraseTool() can itself be null, and a null tool would then
    // match it. Style 1 means erase throughout this code.
    if (tool != nullptr && tool == getEraseTool())
        return 1;
    if (tool != nullptr && tool == getPaintTool())
        return paintStrokeStyle();
    return otherwise;
}

FloatBox HandTintBrushPointListAddon::areaAround (SxPoint point) const
{
    // The preview picture belongs to the message thread; the layer's own output is the render's,
    // read only when the document has no preview.
    auto* layer = getHost();
    const SxImageRgbaBytes* picture =
        layer != nullptr && layer->owner != nullptr ? layer->owner->getPreviewImage() : nullptr;
    if (picture == nullptr && layer != nullptr)
        picture = layer->outputImage;
    if (picture == nullptr)
        return FloatBox::empty();
    // Radius plus one pixel, cut to a whole number: size 120 gives 61, size 5 gives 3. A size 120
    // dab at x = 10 spans -51 to 71, which the clip turns into 0 to 71.
    const float half = std::trunc (handTintBrushSize * 0.5f + 1.0f);
    FloatBox box (point.x - half, point.y - half, point.x + half, point.y + half);
    box.clipTo (FloatBox (0.0f, 0.0f, (float) (picture->width - 1), (float) (picture->height - 1)));
    return box;
}

// The point is recorded and published before the callback and the redraw, because a render draws
// from the snapshot and would otherwise miss the newest point.
void HandTintBrushPointListAddon::lineStrokePoint (SxTool* tool, SxPoint point, SxPoint previous, SxBrush* brush,
                                                   bool erase)
{
    strokeInProgress = true;
    currentStroke.setDiameter (handTintBrushSize);
    currentStroke.strokeStyle = styleForTool (tool, currentStroke.strokeStyle);

    // mLine and brushDiameterList grow together, one diameter for each point. pendingPoints
    // separately holds the points not yet taken by takeCurrentPointList or used up by
    // renderStrokes.
    currentStroke.mLine.push_back (point);
    pendingPoints.push_back (point);
    currentStroke.brushDiameterList.push_back (handTintBrushSize);
    publishStrokes (false);

    if (downstreamCallback != nullptr)
        downstreamCallback->lineStrokePoint (tool, point, previous, brush, erase);

    const FloatBox box = areaAround (point);
    if (! box.isEmpty())
        EffectHost::getInstance().renderArea (box, false);
}

void HandTintBrushPointListAddon::lineStrokeFinished (SxTool* tool, const SxPointList&)
{
    // Cleared before the publish below, so the stroke is not drawn twice, once as finished and
    // once as current.
    strokeInProgress = false;
    pendingPoints.clear();

    // Colour, opacity and hue variance are fixed at the end of the stroke, so a change made during
    // the drag applies to the whole stroke.
    currentStroke.setColor (color);
    currentStroke.setOpacity (handTintBrushOpacity);
    currentStroke.setDiameter (handTintBrushSize);
    currentStroke.setSoftness (1.0f);
    currentStroke.hueVariance = handTintColorVariance;
    currentStroke.strokeStyle = styleForTool (tool, currentStroke.strokeStyle);
    strokes.push_back (currentStroke);
    // Only the point lists are emptied. The style stays and serves as the fallback in styleForTool
    // for the next stroke.
    currentStroke.mLine.clear();
    currentStroke.brushDiameterList.clear();
    publishStrokes (true);

    // The add-on's own record is the stroke; the tool's list is not used.
    if (downstreamCallback != nullptr)
        downstreamCallback->lineStrokeFinished (tool, currentStroke.mLine);
}

// Hands out each pending point once: the swap empties pendingPoints without copying. The recorded
// strokes are not touched.
SxPointList HandTintBrushPointListAddon::takeCurrentPointList()
{
    SxPointList taken;
    taken.swap (pendingPoints);
    return taken;
}

void HandTintBrushPointListAddon::invertStrokes()
{
    // Base and strokes have to flip together: a paint stroke over an empty base becomes an erase
    // stroke over a filled one. Flipping only one of them would not invert the picture.
    filled = ! filled;
    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? paintStrokeStyle() : 1;
    publishStrokes (true);
}

// Serves both fill and clear. The old strokes must go, since they are stamped on top of the base
// and would still show.
void HandTintBrushPointListAddon::dropStrokes (bool fill)
{
    filled = fill;
    strokes.clear();
    publishStrokes (true);
}

bool HandTintBrushPointListAddon::isPaintToolSelected()
{
    // Goes by the remembered choice, not by which tool is active, so it can be true while the
    // application uses another tool. It is false while the paint tool does not exist.
    return getPaintTool() != nullptr && handTintSelectedTool == 0;
}

bool HandTintBrushPointListAddon::isEraseToolSelected()
{
    return getEraseTool() != nullptr && handTintSelectedTool == 1;
}

void stampHandTintStroke (SxImageAlphaByte& mask, const SxHandTintStroke& stroke)
{
    const float d = stroke.getDiameter();
    // A diameter under one pixel makes no dab, and no spacing to resample by.
    if (! std::isfinite (d) || d < 1.0f || stroke.mLine.empty())
        return;
    // Works on a copy, so a snapshot shared with other readers stays unchanged.
    SxPointList line (stroke.mLine);
    // Dabs lie a fifth of the diameter apart so that they overlap into a continuous line: 24
    // pixels for size 120. The stroke's single diameter is used for all points, not
    // brushDiameterList.
    const SxPointList points = line.resamplePointList (d / 5.0f);
    SxBrush brush (d, 0.2f, 0.75f);
    brush.buildDab();
    for (const auto& p : points)
    {
        // Style 1 erases, any other style blends towards 255. The stroke's colour and opacity play
        // no part in the mask.
        if (stroke.strokeStyle == 1)
            stampBrushDab (mask, nullptr, p, brush, 1.0f);
        else
            blendBrushDab (mask, nullptr, p, 255, brush);
    }
}

// Reads the live lists, unlike renderPublishedMask, so it must not run while they are being
// edited. A null mask draws nothing, but modes 1 and 2 still use up the pending points.
void HandTintBrushPointListAddon::renderStrokes (SxImageAlphaByte* mask, int mode)
{
    if (mask != nullptr)
        recordedstrokes::forEachOfMode (mode, strokes, currentStroke, pendingPoints, strokeInProgress,
                                        [mask] (const SxHandTintStroke& stroke)
                                        { stampHandTintStroke (*mask, stroke); });
    if (mode == 1 || mode == 2)
        pendingPoints.clear();
}

std::shared_ptr<SxImageAlphaByte> HandTintBrushPointListAddon::renderPublishedMask (int width, int height) const
{
    // Holding this pointer keeps one consistent snapshot alive for the whole render, even if a new
    // one is published meanwhile.
    const auto state = published.get();
    auto mask = std::make_shared<SxImageAlphaByte> (width, height);
    if (state == nullptr)
        return mask;
    // The base goes first, then finished strokes in the order drawn, then the current one. The
    // order matters because an erase stroke acts only on what is already in the mask.
    if (state->filled)
        std::memset (mask->pixels, 255, (size_t) width * (size_t) height);
    if (state->finished != nullptr)
        for (const auto& stroke : *state->finished)
            stampHandTintStroke (*mask, stroke);
    if (state->drawing)
        stampHandTintStroke (*mask, state->current);
    return mask;
}

//==============================================================================
void HandTintBrushPointListAddon::makeCurrent (SxTool* tool)
{
    auto* layer = getHost();
    // A tool that is already active is left alone, and a null tool, as before the panel is built,
    // is ignored.
    if (tool == nullptr || tool->isActive() || layer == nullptr || layer->owner == nullptr)
        return;
    layer->owner->setActiveTool (tool);
}

void HandTintBrushPointListAddon::setSharedSize (float size)
{
    handTintBrushSize = size;
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
            tool->setDiameter (size);
    refreshTools();
}

bool HandTintBrushPointListAddon::handleKeyPress (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Folds only a to z to capitals, so 'b' (98) becomes 'B' (66) while other key codes pass
    // unchanged.
    const int letter = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    switch (letter)
    {
    case 'B':
    case 'O':
        // The tool keys return false even after switching, so the key press is not consumed and
        // others can still handle it.
        makeCurrent (getPaintTool());
        return false;
    case 'E':
        makeCurrent (getEraseTool());
        return false;
    case 'I':
        makeCurrent (getEyeDropperTool());
        return false;
    case '[':
    {
        if (handTintBrushSize == 0.0f)
            return false;
        // Steps are 6 below size 50 and 12 from there on, with a floor of 5: 120 goes to 108, 52
        // to 40, 8 to 5.
        const float step = handTintBrushSize < 50.0f ? 6.0f : 12.0f;
        setSharedSize (juce::jmax (5.0f, handTintBrushSize - step));
        return true;
    }
    case ']':
    {
        if (handTintBrushSize == 250.0f)
            return false;
        // The step depends on the size before the change, so the two keys are not exact opposites:
        // 48 grows to 54, but 54 shrinks to 42. The ceiling turns 245 into 250.
        const float step = handTintBrushSize < 50.0f ? 6.0f : 12.0f;
        setSharedSize (juce::jmin (250.0f, handTintBrushSize + step));
        return true;
    }
    default:
        return false;
    }
}

void HandTintBrushPointListAddon::activateSelectedTool()
{
    SxTool* tool = nullptr;
    switch (handTintSelectedTool)
    {
    case 0:
        tool = getPaintTool();
        break;
    case 1:
        tool = getEraseTool();
        break;
    case 2:
        tool = getEyeDropperTool();
        break;
    // -1 means no tool: null is passed on and the current tool is switched off. Other unknown
    // values return without changing anything.
    case -1:
        break;
    default:
        return;
    }
    auto* layer = getHost();
    if (layer == nullptr)
        return;
    if (layer->owner != nullptr)
        layer->owner->setActiveTool (tool);
    layer->activeTool = tool;
}

void HandTintBrushPointListAddon::updateActiveBrushCursor()
{
    if (auto* paint = getPaintTool(); paint != nullptr && paint->isActive())
        paint->updateCursor();
    else if (auto* erase = getEraseTool(); erase != nullptr && erase->isActive())
        erase->updateCursor();
}

//==============================================================================
void HandTintBrushPointListAddon::applySharedBrushSettings()
{
    for (auto* tool : { getPaintTool(), getEraseTool() })
        if (tool != nullptr)
        {
            tool->setDiameter (handTintBrushSize);
            tool->setOpacity (handTintBrushOpacity);
            tool->updateCursor();
        }
}

void HandTintBrushPointListAddon::refreshTools()
{
    // The casts give the list one element type, since the eyedropper is not the same class as the
    // two brushes.
    for (SxTool* tool : { (SxTool*) getPaintTool(), (SxTool*) getEraseTool(), (SxTool*) getEyeDropperTool() })
        if (tool != nullptr)
            tool->refreshToolUI();
    if (auto* tabs = getTabController())
        tabs->updateFromModel();
}

void HandTintBrushPointListAddon::controlChangedByName (juce::Component* sender)
{
    // Colour is handled before the sender is looked at, so a call with a null sender also saves
    // and publishes a changed colour.
    colourWriter.colourChanged();
    if (const auto state = published.get(); state == nullptr || state->color != color)
        publishStrokes (false);
    applySharedBrushSettings();
    if (sender == nullptr)
    {
        refreshTools();
        return;
    }

    const auto name = sender->getName();
    // The inner slider of a labelled row reports under the row's name.
    const auto rowName = sender->getParentComponent() != nullptr && dynamic_cast<juce::Slider*> (sender) != nullptr
                             ? sender->getParentComponent()->getName()
                             : juce::String();
    // Each control goes by either of two names, and a slider inside a labelled row also matches by
    // its parent's name.
    auto is = [&] (const char* a, const char* b) { return name == a || name == b || rowName == a || rowName == b; };

    if (is ("manualBrushSizeSlider01", "manualBrushSizeSlider02") ||
        is ("manualBrushOpacitySlider01", "manualBrushOpacitySlider02"))
    {
        if (auto* layer = getHost())
            layer->pushUndoState();
    }
    else if (is ("brushOnTool", "brushOffTool"))
    {
        if (auto* tabs = getTabController())
            tabs->updateFromModel();
        if (auto* layout = panelLayout.getComponent())
            layout->refreshLayout();
    }
    else if (is ("fillButton1", "fillButton2"))
        dropStrokes (true);
    else if (is ("invertButton1", "invertButton2"))
        invertStrokes();
    else if (is ("clearButton1", "clearButton2"))
        dropStrokes (false);
    else if (name == "resetToolButton")
    {
        if (auto* paint = getPaintTool())
            paint->points.clear();
    }
    else if (name == "HandTintBrushColorPicker")
    {
        if (auto* picker = getColorPicker(); picker != nullptr && picker->paletteLabel != nullptr)
            paletteName = picker->paletteLabel->getText();
        if (auto* layer = getHost())
            layer->pushUndoState();
        // Returns before refreshTools, unlike the other named controls.
        return;
    }
    refreshTools();
}

void HandTintBrushPointListAddon::colorChanged (juce::Component* picker, juce::uint32 packed)
{
    // Stored before the layer is told, so whatever the notification sets off already sees the new
    // colour.
    color = packed;
    if (auto* layer = getHost())
        layer->controlChanged (picker);
}

void HandTintBrushPointListAddon::toolChanged (SxTool* tool, bool active)
{
    // Changes reported while no panel is built must not overwrite the remembered tool.
    // Deactivations are ignored too, because only the tool being switched on sets the choice.
    if (! panelBuilt || ! active || tool == nullptr)
        return;
    const auto name = tool->getName();
    // These numbers must match activateSelectedTool and the stored HandTintBrushSelectedTool
    // value. A tool with another name keeps the old choice but is still reported to the layer.
    if (name == "brushOnTool")
        handTintSelectedTool = 0;
    else if (name == "brushOffTool")
        handTintSelectedTool = 1;
    else if (name == "eyeDropperTool")
        handTintSelectedTool = 2;
    if (auto* layer = getHost())
        layer->controlChanged (tool);
}

void HandTintBrushPointListAddon::eyeDropperColorPicked (SxTool* tool, SxPoint imagePoint, bool shift)
{
    if (downstreamCallback != nullptr)
        downstreamCallback->colorPicked (tool, imagePoint, shift);
}

//==============================================================================
void HandTintBrushPointListAddon::loadSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    // Sizes feed a dab of size squared and opacities a blend: stored values are kept in range.
    handTintBrushSize = (float) storedNumber (set, "HandTintBrushBrushSize", 120.0, 5.0, 250.0);
    handTintBrushOpacity = (float) storedNumber (set, "HandTintBrushBrushOpacity", 1.0, 0.0, 1.0);
    // The range covers exactly the values activateSelectedTool accepts. The fraction is dropped,
    // so 1.9 becomes 1.
    handTintSelectedTool = (int) storedNumber (set, "HandTintBrushSelectedTool", 0.0, -1.0, 2.0);
    // Only red, green and blue are stored with the layer; alpha stays.
    juce::uint32 packed = color & 0xffu;
    const char* const keys[] = { "brushColor.red", "brushColor.green", "brushColor.blue" };
    // Starts at 1 to skip alpha, hence the key index channel - 1. With nothing stored and alpha
    // 255, the result is 0x787878FF.
    for (int channel = 1; channel < 4; ++channel)
        packed |= (juce::uint32) storedByte (set, keys[channel - 1], 120) << (8 * channel);
    color = packed;
    paletteName = set.getValue ("SxLabelColorPickerWithColorHistoryPaletteName", {});
    if (paletteName.isEmpty())
        paletteName = "Color Palette : ";
    publishStrokes (false);
}

void HandTintBrushPointListAddon::saveSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    set.setFloat ("HandTintBrushBrushSize", handTintBrushSize);
    set.setFloat ("HandTintBrushBrushOpacity", handTintBrushOpacity);
    set.setInt ("HandTintBrushSelectedTool", handTintSelectedTool);
    // Bytes 1 to 3 are red, green and blue, matching loadSettings; alpha is left out there as
    // well.
    set.setFloat ("brushColor.red", (float) sxpixel::byteOf (color, 1));
    set.setFloat ("brushColor.green", (float) sxpixel::byteOf (color, 2));
    set.setFloat ("brushColor.blue", (float) sxpixel::byteOf (color, 3));
    set.setString ("SxLabelColorPickerWithColorHistoryPaletteName", paletteName);
}

void HandTintBrushPointListAddon::refreshFromStrokes (SxImageRgbaBytes*, bool)
{
    updateActiveBrushCursor();
}

void HandTintBrushPointListAddon::rememberActiveTool()
{
    // Must run first, while the tools still exist. If none of the three is active, the earlier
    // choice stays.
    if (auto* paint = getPaintTool(); paint != nullptr && paint->isActive())
        handTintSelectedTool = 0;
    else if (auto* erase = getEraseTool(); erase != nullptr && erase->isActive())
        handTintSelectedTool = 1;
    else if (auto* dropper = getEyeDropperTool(); dropper != nullptr && dropper->isActive())
        handTintSelectedTool = 2;

    colourWriter.flush();
    if (auto* picker = getColorPicker())
        if (auto* history = SxServices::current().colourHistory)
            if (history->getChangeCallback() == static_cast<ColorHistoryChangedCallback*> (picker))
                history->setChangeCallback (nullptr);

    auto* layer = getHost();
    // The members are nulled before any tool is deleted, so the getters give null to code called
    // during teardown. Safe pointers are used because removing or deleting one tool may take
    // another with it, which then reads null and is skipped.
    juce::Component::SafePointer<SxTool> pointers[] = { getPaintTool(), getEraseTool(), getEyeDropperTool() };
    paintTool = nullptr;
    eraseTool = nullptr;
    eyeDropperTool = nullptr;
    for (auto& pointer : pointers)
    {
        auto* tool = pointer.getComponent();
        if (tool == nullptr)
            continue;
        if (layer != nullptr)
        {
            layer->removeTool (tool);
            if (layer->activeTool == tool)
                layer->activeTool = nullptr;
        }
        // Only our own tool is switched off: the application's current tool may be another's.
        if (tool->isActive() && layer != nullptr && layer->owner != nullptr)
            layer->owner->setActiveTool (nullptr);
        auto& app = EffectHost::getInstance();
        if (app.getCurrentTool() == tool)
            app.forgetTool (tool);
        // Deleted last, once the layer, its owner and the application no longer refer to the tool.
        delete tool;
    }
    clearSelectionButton = nullptr;
    tabController = nullptr;
    colorPicker = nullptr;
    panelLayout = nullptr;
    panelBuilt = false;
}

void HandTintBrushPointListAddon::rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    // The finished strokes are published again only when rescale reports a change; true is needed
    // because their points were edited in place.
    if (scaledForRender.rescale (strokes, from, to))
        publishStrokes (true);
}

void HandTintBrushPointListAddon::renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    // restore is given no pictures: it relies on what scaledForRender kept from rescaleStrokes, so
    // the two calls belong together. Without this publish, later renders would go on drawing the
    // strokes at the other size.
    if (scaledForRender.restore (strokes))
        publishStrokes (true);
}
