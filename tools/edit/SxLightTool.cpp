/*
 * Turns presses on the light handles into changes of the shading's light list, and re-aims lights
 * by converting between view points and azimuth and elevation. A press stores which part was hit
 * and the grab offset, a drag moves just the drawn handle, and the release acts on what was
 * stored, so the three must arrive in that order. Adding, removing or resetting lights first
 * closes the call-out, then edits the list, leaves one light selected and lets the callback know.
 * The call-out's rows point straight into one light's fields, so that light must outlive them.
 */
#include "tools/edit/SxLightTool.h"
#include "imagecore/pixels/SeededRandom.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxColorChipRows.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <cmath>

namespace
{
// A handle grabs within this many view pixels of its centre.
constexpr float handleGrabRadius = 25.0f;
// A handle released nearer than this to its press point keeps its light as it was.
constexpr float handleTapDistance = 5.0f;
// Bulb pictures are drawn into this box, centred on the handle.
constexpr float bulbHalfWidth = 55.0f, bulbHalfHeight = 58.0f;

// The four pictures load on the first call and then stay for the life of the program, so the
// returned reference stays valid and painting never reloads them.
const juce::Image& bulbImage (bool alternate, bool selected)
{
    static const juce::Image plain = sxUiImage ("tool_light-bulb");
    static const juce::Image plainSelected = sxUiImage ("tool_light-bulb_active");
    static const juce::Image other = sxUiImage ("tool_M_light-bulb");
    static const juce::Image otherSelected = sxUiImage ("tool_M_light-bulb_active");
    if (alternate)
        return selected ? otherSelected : other;
    return selected ? plainSelected : plain;
}

// Builds a row that edits two fields of one light: the chip writes through colour, the slider
// through strength. The caller owns the returned row until a layout takes it, and both pointers
// must stay valid as long as the row lives.
SxColorChipSelectionSlider* makeLightChipRow (const juce::String& name, const juce::String& label, juce::uint32* colour,
                                              float* strength, const juce::String& tip, const juce::String& chipTip,
                                              SxLightTool* tool)
{
    auto* row = new SxColorChipSelectionSlider (name, nullptr, label, colour, false, false);
    row->setValuePointer (strength);
    row->slider->setTooltip (tip);
    // The picker can be absent, so its tooltip is set only when there is one.
    if (row->picker != nullptr)
        row->picker->setTooltip (chipTip);
    // The tool is hooked up twice: as the control callback, which lands in controlChanged, and as
    // a listener for the row's slider, which lands in sliderValueChanged. Both end in
    // lightChanged.
    row->controlCallback = tool;
    row->addListener (tool);
    return row;
}

// Like the chip row but for one value without a colour. The range runs from 0 to maximum in whole
// steps, so maximum has to agree with the limit clampLightForControls uses for the same field: 15
// for height, 25 for softness.
SxLabelSlider* makeLightSlider (const juce::String& name, const juce::String& label, float* value, double maximum,
                                const juce::String& tip, SxLightTool* tool)
{
    auto* row = new SxLabelSlider (name, nullptr, label, false);
    row->slider->setRange (0.0, maximum, 1.0);
    row->setValuePointer (value);
    row->slider->setTooltip (tip);
    row->addListener (tool);
    return row;
}
} // namespace

// Limits the four slider-backed fields in place and compares them with a copy taken beforehand. A
// shadowHeight of 18 becomes 15 and gives true; a light already in range gives false, which spares
// the caller a needless render.
bool clampLightForControls (SxLight& light) noexcept
{
    const SxLight before = light;
    light.lightStrength = juce::jlimit (0.0f, 1.0f, light.lightStrength);
    light.shadowStrength = juce::jlimit (0.0f, 1.0f, light.shadowStrength);
    light.shadowHeight = juce::jlimit (0.0f, 15.0f, light.shadowHeight);
    light.shadowRadius = juce::jlimit (0.0f, 25.0f, light.shadowRadius);
    return before.lightStrength != light.lightStrength || before.shadowStrength != light.shadowStrength ||
           before.shadowHeight != light.shadowHeight || before.shadowRadius != light.shadowRadius;
}

SxLightTool::SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                          const juce::Image& down, SxLightToolCallback* owner, SxShading* lights)
    : SxTool (name, normal, over, down)
    , shading (lights)
    , callback (owner)
{
    active = false;
}

// The button keeps a raw pointer to this tool as its listener, so the tool takes itself off before
// the members are destroyed. The button may never have been built, hence the null check.
SxLightTool::~SxLightTool()
{
    callout.free();
    if (resetButton != nullptr)
        resetButton->removeListener (this);
}

//==============================================================================
SxPoint SxLightTool::handlePositionIn (const SxLight& light, const FloatBox& area) noexcept
{
    // Azimuth is stored in whole turns and elevation in quarter turns, so 0.25 azimuth is 90
    // degrees and 1.0 elevation is straight up. The cosine of the elevation is the direction's
    // length on the picture plane: 0 overhead, 1 at the horizon.
    const double az = (double) light.azimuth * 6.283185307179586;
    const double el = (double) light.elevation * 3.141592653589793 * 0.5;
    const float dx = (float) (std::cos (az) * std::cos (el));
    const float dy = (float) (std::sin (az) * std::cos (el));
    const float hx = juce::jlimit (-horizonScale, horizonScale, dx * horizonScale);
    const float hy = juce::jlimit (-horizonScale, horizonScale, dy * horizonScale);
    // The box is inclusive, so its width is right - left + 1. For an area from 0 to 99 the
    // half-width is 50 and the centre 49.5. At azimuth 0 and elevation 0.5 the offset is 0.7071 *
    // 1.4142 = 1, which puts the handle at x = 99.5, on the picture's edge; at elevation 0 it sits
    // at about 120.2, outside the picture.
    const float halfW = (float) (int) (area.right - area.left + 1.0f) * 0.5f;
    const float halfH = (float) (int) (area.bottom - area.top + 1.0f) * 0.5f;
    return SxPoint (halfW * hx + (area.left + area.right) * 0.5f, halfH * hy + (area.top + area.bottom) * 0.5f);
}

void SxLightTool::aimFromHandlePosition (SxLight& light, const SxPoint& p, const FloatBox& area) noexcept
{
    // Halved as floats, as handlePositionIn does: halving the width as an integer would move every
    // light of an odd-sized picture by half a pixel on each round trip.
    const float halfW = (float) (int) (area.right - area.left + 1.0f) * 0.5f;
    const float halfH = (float) (int) (area.bottom - area.top + 1.0f) * 0.5f;
    // An inclusive box with right = left - 1 has zero width. Returning here avoids the division by
    // zero below and keeps the light's old direction.
    if (halfW <= 0.0f || halfH <= 0.0f)
        return;
    // The offsets are in half-picture units, so the picture's edge is 1 and the horizon lies near
    // 1.4142. This undoes the centre and half-size steps of handlePositionIn and must change
    // together with them.
    const float nx = (p.x - (area.left + area.right) * 0.5f) / halfW;
    const float ny = (p.y - (area.top + area.bottom) * 0.5f) / halfH;
    SxLight::setDirectionFromOffset (light, nx, ny, true);
}

// The tests run from the outermost row inward, so the first missing one decides. Without the light
// row the height is 135 whatever the other flags say; with light and shadow but no softness it is
// 125.
int SxLightTool::calloutHeightFor (bool lightRow, bool shadowRows, bool softnessRow) noexcept
{
    if (! lightRow)
        return 135;
    if (! shadowRows)
        return 65;
    if (! softnessRow)
        return 125;
    return 165;
}

// Without a view the light is placed over a one-pixel box at the origin, so a caller always gets a
// point but must check for a view before relying on it.
SxPoint SxLightTool::getHandlePosition (const SxLight& light)
{
    auto* view = getHandleView();
    return handlePositionIn (light, view != nullptr ? view->getVisibleImageArea() : FloatBox (0, 0, 0, 0));
}

void SxLightTool::setLightFromHandlePosition (SxLight& light, const SxPoint& p)
{
    if (auto* view = getHandleView())
        aimFromHandlePosition (light, p, view->getVisibleImageArea());
}

// Sends the first light through the handle conversion and back, so its stored angles become what
// aiming at its own handle would give. Without a view the second half does nothing and the light
// keeps its angles.
void SxLightTool::resyncFirstLight()
{
    if (hasLights())
        setLightFromHandlePosition (*shading->lights.front(), getHandlePosition (*shading->lights.front()));
}

FloatBox SxLightTool::iconRect (const SxPoint& h, int kind) const noexcept
{
    return SxHandleIcons::square (h, kind, showEditIcon);
}

bool SxLightTool::canEditLight (const SxLight* light) const noexcept
{
    return light != nullptr && light->selected && ! lockedIcons;
}

// The first selected light in list order wins. Null means no shading, no lights or none selected,
// and callers have to handle it.
SxLight* SxLightTool::getSelectedLight()
{
    if (shading == nullptr)
        return nullptr;
    for (auto& light : shading->lights)
        if (light->selected)
            return light.get();
    return nullptr;
}

// Sets every flag, not just the chosen one, which keeps at most one light selected. A null or
// foreign pointer leaves none selected. The shading must not be null here.
void SxLightTool::selectOnly (SxLight* chosen) noexcept
{
    for (auto& light : shading->lights)
        light->selected = light.get() == chosen;
}

// The call-out closes while the old shading is still set, since its rows point into one of that
// shading's lights.
void SxLightTool::setShading (SxShading* newShading)
{
    closeCallout();
    shading = newShading;
}

//==============================================================================
void SxLightTool::setActive (bool on)
{
    SxTool::setActive (on);
    if (! on || callback == nullptr)
        return;
    // A click beside the handles can hide the overlay; switching the tool on brings it back. The
    // owner then learns the current selection, or null when there are no lights.
    overlayHidden = false;
    callback->lightSelected (hasLights() ? getSelectedLight() : nullptr);
}

void SxLightTool::duplicateSelectedLight()
{
    auto* source = getSelectedLight();
    if (source == nullptr)
        return;
    closeCallout();
    // The copy is taken by value before the list grows, and goes in unselected so that selectOnly
    // alone decides the selection.
    SxLight copy = *source;
    copy.selected = false;
    // The nudge keeps the copy's handle from lying exactly on the source's. Azimuth counts in
    // turns, so the largest shift of 0.0475 is about 17 degrees round the centre. A random value
    // of 0.05 gives no shift at all, and smaller ones move slightly backwards.
    copy.azimuth += 0.05f * nextGlobalRandomFloat() - 0.0025f;
    copy.elevation += 0.05f * nextGlobalRandomFloat() - 0.0025f;
    auto& added = shading->addLight (copy);
    selectOnly (&added);
    repaintDocument();
    if (callback != nullptr)
    {
        callback->lightChanged (&added);
        callback->lightSelected (&added);
    }
}

void SxLightTool::removeSelectedLight()
{
    auto* chosen = getSelectedLight();
    // The last light stays, so lights.front() below always has an element.
    if (chosen == nullptr || shading->lights.size() <= 1)
        return;
    closeCallout();
    auto& lights = shading->lights;
    // Erasing destroys the light, so chosen dangles from here on and is not used again; the
    // reports carry the new first light instead.
    lights.erase (std::find_if (lights.begin(), lights.end(), [chosen] (const auto& l) { return l.get() == chosen; }));
    auto* first = lights.front().get();
    selectOnly (first);
    repaintDocument();
    if (callback != nullptr)
    {
        callback->lightChanged (first);
        callback->lightSelected (first);
    }
}

// Edits the list without repainting or reporting. When the reset button is the trigger,
// controlChanged sends the report afterwards; another caller has to do so itself.
void SxLightTool::resetLights()
{
    if (shading == nullptr)
        return;
    closeCallout();
    shading->removeAllLights();
    shading->addLight (SxLight()).selected = true;
}

//==============================================================================
void SxLightTool::toolMouseDown (const juce::MouseEvent& e)
{
    pressAt (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxLightTool::toolMouseDrag (const juce::MouseEvent& e)
{
    dragTo (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxLightTool::toolMouseUp (const juce::MouseEvent& e)
{
    releaseAt (SxPoint ((float) e.x, (float) e.y), &e);
}

void SxLightTool::pressAt (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    if (view == nullptr || callback == nullptr)
        return;
    const int touches = view->getTouchCount();
    // A second finger turns the press into a view gesture, which the base class handles.
    // gestureActive then blocks light editing until all fingers are up, so a finger left behind
    // cannot drag a handle.
    if (touches != 1 || gestureActive)
    {
        if (touches == 2)
        {
            gestureActive = true;
            if (e != nullptr)
                SxTool::toolMouseDown (*e);
        }
        return;
    }

    hitPart = nothing;
    // Remembered so that the edit icon opens the call-out at release only if the same light is
    // still selected.
    lightAtPress = getSelectedLight();
    if (! hasLights())
        return;
    pressPoint = dragPoint = q;

    // The close icon is neither tested here nor painted with a single light, matching
    // removeSelectedLight's refusal to take the last one.
    const bool canClose = shading->lights.size() >= 2;
    for (auto& light : shading->lights)
    {
        if (! light->selected)
            continue;
        const SxPoint h = getHandlePosition (*light);
        // Icons come before handles, so an icon lying over a bulb wins the press. Nothing happens
        // yet: the part is stored and releaseAt acts on it.
        if (! lockedIcons)
        {
            int icon = nothing;
            if (canClose && SxHandleIcons::hits (iconRect (h, SxHandleIcons::close), q, 0.0f))
                icon = closeIcon;
            else if (SxHandleIcons::hits (iconRect (h, SxHandleIcons::clone), q, 0.0f))
                icon = cloneIcon;
            else if (showEditIcon && SxHandleIcons::hits (iconRect (h, SxHandleIcons::edit), q, 0.0f))
                icon = editIcon;
            if (icon != nothing)
            {
                hitPart = icon;
                return;
            }
        }
        if (pointDistance (h, q) < handleGrabRadius)
        {
            // The offset keeps the handle from jumping to the pointer. With a handle at (100, 80)
            // and a press at (110, 75), 11.2 pixels away, it is (-10, 5); a release at (150, 90)
            // then puts the handle at (140, 95).
            grabOffset = SxPoint (h.x - q.x, h.y - q.y);
            hitPart = handle;
            break;
        }
    }

    // The selected light had first claim on the press, so where bulbs overlap it stays selected.
    // Only when it was missed can another light be picked, the first in list order within reach.
    if (hitPart == nothing)
    {
        for (auto& light : shading->lights)
        {
            const SxPoint h = getHandlePosition (*light);
            if (pointDistance (h, q) < handleGrabRadius)
            {
                grabOffset = SxPoint (h.x - q.x, h.y - q.y);
                hitPart = handle;
                selectOnly (light.get());
                callback->lightSelected (light.get());
                break;
            }
        }
    }
    view->repaintView();
}

void SxLightTool::dragTo (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    if (view == nullptr || callback == nullptr)
        return;
    if (view->getTouchCount() != 1 || gestureActive)
    {
        if (view->getTouchCount() == 2 && e != nullptr)
            SxTool::toolMouseDrag (*e);
        return;
    }
    // Only a grabbed handle follows the pointer; a drag that began on an icon or on empty picture
    // changes nothing here.
    if (! hasLights() || hitPart != handle)
        return;

    // The handle moves alone; its light is re-aimed on release.
    const SxPoint before (dragPoint.x + grabOffset.x, dragPoint.y + grabOffset.y);
    // The repaint must cover both where the bulb was and where it goes, or a stale bulb would stay
    // behind. The old box has 10 spare pixels on each side.
    FloatBox area (before.x - bulbHalfWidth - 10.0f, before.y - bulbHalfHeight - 10.0f,
                   before.x + bulbHalfWidth + 10.0f, before.y + bulbHalfHeight + 10.0f);
    dragPoint = q;
    const SxPoint after (dragPoint.x + grabOffset.x, dragPoint.y + grabOffset.y);
    area.growToInclude (FloatBox (after.x - bulbHalfWidth, after.y - bulbHalfHeight, after.x + bulbHalfWidth,
                                  after.y + bulbHalfHeight));
    view->repaintViewArea (area.toRectangle());
}

void SxLightTool::releaseAt (SxPoint q, const juce::MouseEvent* e)
{
    auto* view = getHandleView();
    if (view == nullptr || callback == nullptr)
        return;
    const int touches = view->getTouchCount();
    // The count is read after the finger has lifted, so 0 means the last one went up. Whatever
    // remains of a two-finger gesture goes to the base class and never acts on hitPart.
    if (touches > 0 || gestureActive)
    {
        if (touches == 1 && e != nullptr)
            SxTool::toolMouseUp (*e);
    }
    else
    {
        switch (hitPart)
        {
        case handle:
            // A release 4 pixels from the press counts as a tap: it may have selected the light,
            // but the light keeps its exact angles and no render is asked for. From 5 pixels on,
            // the light is aimed at the pointer plus the grab offset.
            if (auto* light = getSelectedLight();
                light != nullptr && pointDistance (q, pressPoint) >= handleTapDistance)
            {
                setLightFromHandlePosition (*light, SxPoint (q.x + grabOffset.x, q.y + grabOffset.y));
                callback->lightChanged (light);
            }
            break;
        case closeIcon:
            removeSelectedLight();
            break;
        case cloneIcon:
            duplicateSelectedLight();
            break;
        case editIcon:
            if (auto* light = getSelectedLight(); light != nullptr && light == lightAtPress)
                showLightCallout (light);
            break;
        default:
            // A click that hit nothing toggles the handles, giving a clear view of the picture.
            overlayHidden = ! overlayHidden;
            break;
        }
        hitPart = nothing;
        view->repaintView();
    }
    // Only with every finger up may the next press edit lights again.
    if (view->getTouchCount() == 0)
        gestureActive = false;
}

//==============================================================================
void SxLightTool::paintOverlay (juce::Graphics& g, const FloatBox&)
{
    if (overlayHidden || ! hasLights() || getHandleView() == nullptr)
        return;
    auto* selected = getSelectedLight();
    for (auto& light : shading->lights)
    {
        const bool isSelected = light.get() == selected;
        // While a handle is held its light still has the old direction, so the bulb and its icons
        // are drawn at the pointer plus the grab offset; the others come from their stored angles.
        const SxPoint h = (isSelected && hitPart == handle)
                              ? SxPoint (dragPoint.x + grabOffset.x, dragPoint.y + grabOffset.y)
                              : getHandlePosition (*light);
        const auto& bulb = bulbImage (alternateBulbImages, isSelected);
        g.setOpacity (isSelected ? 0.85f : 1.0f);
        if (bulb.isValid())
            g.drawImage (bulb,
                         juce::Rectangle<float> ((float) (int) (h.x - bulbHalfWidth),
                                                 (float) (int) (h.y - bulbHalfHeight), 2.0f * bulbHalfWidth,
                                                 2.0f * bulbHalfHeight),
                         juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        if (! isSelected || lockedIcons)
            continue;

        juce::Graphics::ScopedSaveState saved (g);
        if (shading->lights.size() >= 2)
            SxHandleIcons::draw (g, SxHandleIcons::closeImage(), iconRect (h, SxHandleIcons::close));
        SxHandleIcons::draw (g, SxHandleIcons::cloneImage(), iconRect (h, SxHandleIcons::clone));
        if (showEditIcon)
            SxHandleIcons::draw (g, SxHandleIcons::editImage(), iconRect (h, SxHandleIcons::edit));
    }
}

//==============================================================================
void SxLightTool::buildToolButtons (juce::Component& parent)
{
    // Built once; later calls just put the same button into the given parent.
    if (resetButton == nullptr)
    {
        resetButton = std::make_unique<SxImageButton> (resetButtonName);
        resetButton->setComponentID (resetButtonName);
        const auto reset = sxUiImage ("tool_reset");
        const auto transparent = juce::Colours::transparentBlack;
        resetButton->setImages (false, true, true, reset, 0.9f, transparent, reset, 1.0f, transparent,
                                sxUiImage ("tool_reset-hover"), 1.0f, transparent);
        // The text this button inherited described adding a picture; it resets the lights.
        resetButton->setTooltip ("Reset the lights to one default light.");
        sxSetBoundsExpression (*resetButton, "0, 3, left + 38, top + 21");
        resetButton->addListener (this);
    }
    parent.addAndMakeVisible (resetButton.get());
}

void SxLightTool::buttonClicked (juce::Button* button)
{
    // The reset button goes to controlChanged, which resets and reports once; falling through
    // would report a second time.
    if (button != nullptr && button == resetButton.get())
    {
        controlChanged (button);
        return;
    }
    SxTool::buttonClicked (button);
    // A click on the tool's own button is left to the base class, as it changes no light.
    if (button != this && callback != nullptr)
        callback->lightChanged (getSelectedLight());
}

void SxLightTool::sliderValueChanged (juce::Slider*)
{
    if (callback != nullptr)
        callback->lightChanged (getSelectedLight());
}

void SxLightTool::controlChanged (juce::Component* sender)
{
    // The box reporting itself means the call-out is finished: it is freed, and no light is
    // reported as changed.
    if (callout.isBox (sender))
    {
        callout.free();
        return;
    }
    if (sender != nullptr && sender == resetButton.get())
        resetLights();
    if (callback != nullptr)
        callback->lightChanged (getSelectedLight());
}

//==============================================================================
void SxLightTool::showLightCallout (SxLight* light)
{
    if (light == nullptr)
        return;
    closeCallout();
    auto* host = SxServices::current().popups;
    juce::Component* parent = host != nullptr ? host->getPopupParent() : nullptr;
    auto* view = getHandleView();
    const SxPoint h = getHandlePosition (*light);
    const auto at = SxHandleCallout::pointInParent (view, parent, { (int) h.x, (int) (h.y + 25.0f) });

    auto& content = callout.makeContent();
    // Size and flag come before buildCalloutControls, which reads externalContent to choose
    // between pop-up and panel layout.
    content.setBounds (0, 0, 250, calloutHeightFor (showLightControls, showShadowControls, showSoftnessControl));
    externalContent = false;
    buildCalloutControls (light);

    int y = at.y + 10;
    // If the content would reach the parent's bottom edge, the anchor moves up. With at.y = 500, a
    // height of 165 and a parent 600 high, 510 + 165 is too much, so y becomes 440.
    if (parent != nullptr && y + content.getHeight() >= parent->getHeight())
        y = at.y - 60;
    callout.open (juce::Rectangle<int> (at.x, y, 5, 5), parent, host, calloutName, this);
}

void SxLightTool::buildCalloutControls (SxLight* light)
{
    if (callout.getContent() == nullptr)
        return;
    // The old rows are dropped from both lists before new ones are built, so neither list mixes
    // rows of two lights.
    calloutControls.clear();
    auto& content = *callout.getContent();
    content.registeredChildren.clear();
    if (light == nullptr)
    {
        content.createLayout (externalContent ? 5 : -5, externalContent ? 5 : 0);
        return;
    }
    // Values loaded from elsewhere may lie outside what the sliders hold: bring them in first and
    // let the owner render what the call-out shows.
    if (clampLightForControls (*light) && callback != nullptr)
        callback->lightChanged (light);

    const bool panel = externalContent;
    // Only an owner's panel at least 400 high counts as tall: it stacks the four rows and uses
    // longer tooltips. A lower panel sets them in two pairs.
    const bool tall = panel && content.getHeight() >= 400;
    const juce::String lightTip =
        "The overall strength of the light. Moving the slider right will show more details and left will show less "
        "details.";
    // All four rows are created whatever the flags say; the ones not placed are deleted further
    // down. Each holds pointers into light, so light must not be null from here on.
    auto* lightRow =
        makeLightChipRow ("lightColorSlider", "Light Strength", &light->lightColor, &light->lightStrength, lightTip,
                          tall ? "Changes light temperature and colorcast." : "Change light color.", this);
    auto* shadowRow =
        makeLightChipRow ("shadowColorStrengthSlider", "Shadow Strength", &light->shadowColor, &light->shadowStrength,
                          tall ? "Adjusts the shadow darkness." : "Controls the overall strength of the shadow.",
                          "Change shadow color.", this);
    auto* heightRow = makeLightSlider (
        "shadowHeightSlider", "Shadow Height", &light->shadowHeight, 15.0,
        tall ? "Increases the distance of the shadow off the paper." : "Change how high the shadow is.", this);
    auto* softnessRow = makeLightSlider (
        "shadowRadiusSlider", "Shadow Softness", &light->shadowRadius, 25.0,
        tall ? "Softens the edge of the shadow making it translucent." : "Change the softness of the shadow.", this);

    std::vector<SxComponent*> rows;
    if (! panel)
    {
        content.createLayout (-5, 0);
        if (showLightControls)
            rows.push_back (lightRow);
        // The softness row depends on the shadow flag too, in line with calloutHeightFor, which
        // knows no softness without shadow rows. A panel ignores all three flags.
        if (showShadowControls)
        {
            rows.push_back (shadowRow);
            rows.push_back (heightRow);
            if (showSoftnessControl)
                rows.push_back (softnessRow);
        }
        for (auto* row : rows)
            content.addComponentFullWidth (row, false);
    }
    else
    {
        content.createLayout (5, 5);
        rows = { lightRow, shadowRow, heightRow, softnessRow };
        if (tall)
        {
            for (auto* row : rows)
                content.addComponentFullWidth (row, false);
        }
        else
        {
            content.addComponentPair (lightRow, shadowRow, false);
            content.addComponentPair (heightRow, softnessRow, false);
        }
    }
    // Rows the show flags left out were never handed to the layout.
    for (SxComponent* row :
         { (SxComponent*) lightRow, (SxComponent*) shadowRow, (SxComponent*) heightRow, (SxComponent*) softnessRow })
        if (std::find (rows.begin(), rows.end(), row) == rows.end())
            delete row;
    // calloutControls refers to the call-out's own list, so this is what refreshCalloutControls
    // works on. The assignment follows the deletions and holds only placed rows.
    calloutControls.assign (rows.begin(), rows.end());
    content.relayoutFromController();
    refreshCalloutControls();
}

// The flag switches later builds to the panel layout; showLightCallout clears it again when it
// makes its own content.
void SxLightTool::setCalloutContent (SxLayoutComponent* content)
{
    callout.useContent (content);
    externalContent = true;
}

void SxLightTool::refreshCalloutControls()
{
    callout.refreshControls();
}

void SxLightTool::closeCallout()
{
    callout.close();
}
