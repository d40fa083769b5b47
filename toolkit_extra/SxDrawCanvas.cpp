/*
 * Lets the user draw freehand on a pad and keeps the drawing twice: as dabs in the caller's mask
 * and as point lists in pad coordinates. Pointer events add points to the last stroke, stamp them
 * into the mask and copy the changed box into the display image; the end of a stroke reports the
 * whole list to the callback. The dialog builds the pad and its buttons inside a pop-up and tells
 * the buttons apart by component name. Mask, callback and owner are raw pointers that must outlive
 * their use here.
 */
#include "toolkit_extra/SxDrawCanvas.h"
#include "geometry/strokes/BrushDabs.h"
#include "geometry/strokes/PointListBlocks.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxServices.h"
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// The size of the dialog's pad, which stored strokes are measured in.
constexpr float drawPadWidth = 700.0f, drawPadHeight = 250.0f;

// These names are what controlChanged compares to find out which button was pressed; the captions
// play no part in it.
const char* const clearButtonName = "SxDrawCanvasDialogComponentClearButton";
const char* const cancelButtonName = "SxDrawCanvasDialogComponentCancelButton";
const char* const applyButtonName = "SxDrawCanvasDialogComponentApplyButton";

// Every byte of the mask 255: nothing drawn.
void blankMask (SxImageAlphaByte& mask)
{
    // The pixels are taken as one unbroken block, a byte each with no padding between rows.
    // Widening both factors before the product keeps it from overflowing int on a large mask.
    if (mask.pixels != nullptr)
        std::memset (mask.pixels, 255, (size_t) mask.width * (size_t) mask.height);
}

FloatBox boxAround (float x, float y, int half)
{
    return { x - (float) half, y - (float) half, x + (float) half, y + (float) half };
}
} // namespace

//==============================================================================
SxDrawOnCanvasComponent::SxDrawOnCanvasComponent (const juce::String& name, SxDrawOnCanvasComponentCallback* callback)
    : SxComponent (name)
    , strokesCallback (callback)
    , brush (std::make_unique<SxBrush> (15.0f, 1.0f, 1.0f))
{
    brush->buildDab();
}

SxDrawOnCanvasComponent::~SxDrawOnCanvasComponent() = default;

// Both operands are whole numbers, so a 1400 wide mask on a 700 wide pad gives 2. Without a mask,
// or before the pad has a width, the result is 0 and nothing is divided.
float SxDrawOnCanvasComponent::scaleX() const noexcept
{
    return canvasMask != nullptr && getWidth() > 0 ? (float) (canvasMask->width / getWidth()) : 0.0f;
}

float SxDrawOnCanvasComponent::scaleY() const noexcept
{
    return canvasMask != nullptr && getHeight() > 0 ? (float) (canvasMask->height / getHeight()) : 0.0f;
}

// Half the dab's width plus one pixel of margin, so that rounding does not cut the dab's rim off
// the refreshed box: a dab 15 wide gives 7 + 1 = 8.
int SxDrawOnCanvasComponent::dabHalfSize()
{
    return brush->getScaledDab (1.0f)->width / 2 + 1;
}

void SxDrawOnCanvasComponent::stampAt (const SxPoint& padPoint)
{
    if (canvasMask == nullptr)
        return;
    // Starts as a copy of the whole point, so only the position changes and the caller's point
    // stays in pad coordinates.
    SxPoint onMask = padPoint;
    onMask.x = padPoint.x * scaleX();
    onMask.y = padPoint.y * scaleY();
    stampBrushDab (*canvasMask, nullptr, onMask, *brush, 1.0f);
}

void SxDrawOnCanvasComponent::clearCanvas()
{
    // The strokes go even when there is no mask. Cancel relies on this: it lets go of the mask
    // first and then calls here, which leaves the mask's bytes as they are.
    strokes.clear();
    if (canvasMask == nullptr)
        return;
    blankMask (*canvasMask);
    refreshDisplay();
}

void SxDrawOnCanvasComponent::setStrokes (std::vector<SxPointList> newStrokes)
{
    strokes = std::move (newStrokes);
    if (canvasMask != nullptr)
        refreshDisplay();
}

void SxDrawOnCanvasComponent::setCanvasMask (SxImageAlphaByte* mask)
{
    // Letting go of the mask leaves the old display image in place, but paint also checks the
    // mask, so the old picture is no longer drawn.
    canvasMask = mask;
    if (canvasMask != nullptr)
        displayImage = canvasMask->toJuceImage();
}

void SxDrawOnCanvasComponent::setBrushDiameter (float diameter)
{
    // Strokes do not record the brush they were drawn with, so a later redrawAllStrokes stamps the
    // old ones with this new brush as well.
    brush = std::make_unique<SxBrush> (diameter, 1.0f, 1.0f);
}

void SxDrawOnCanvasComponent::refreshDisplay()
{
    if (canvasMask != nullptr)
        displayImage = canvasMask->toJuceImage();
    repaint();
}

void SxDrawOnCanvasComponent::redrawRegion (const FloatBox& box)
{
    if (canvasMask == nullptr)
        return;
    // The region copy writes into an image laid out like the mask, so an image of another size is
    // first made again from the whole mask.
    if (displayImage.getWidth() != canvasMask->width || displayImage.getHeight() != canvasMask->height)
        displayImage = canvasMask->toJuceImage();
    // The box arrives in pad coordinates and the copy works in mask pixels: with a scale of 2, a
    // box from 10 to 26 becomes 20 to 52.
    const float sx = scaleX(), sy = scaleY();
    canvasMask->copyRegionToImage (displayImage,
                                   FloatBox (box.left * sx, box.top * sy, box.right * sx, box.bottom * sy));
    // The stroke is to show while the pointer is still moving, not after the drag's events.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void SxDrawOnCanvasComponent::redrawAllStrokes()
{
    if (canvasMask == nullptr)
        return;
    blankMask (*canvasMask);
    const SxPoint maskSize ((float) canvasMask->width, (float) canvasMask->height);
    for (const auto& stroke : strokes)
    {
        // Works on a copy, because the stored stroke must stay in pad coordinates for the owner
        // and for the next redraw. On a 1400 x 500 mask the pad point (350, 125) lands at (700,
        // 250).
        SxPointList points (stroke);
        rescalePointList (points, maskSize, SxPoint (drawPadWidth, drawPadHeight), 1);
        points.smoothPointList (1.0f);
        for (const auto& p : points)
            stampBrushDab (*canvasMask, nullptr, p, *brush, 1.0f);
    }
    refreshDisplay();
}

void SxDrawOnCanvasComponent::paint (juce::Graphics& g)
{
    // The red shows through wherever the display image is transparent, and fills the whole pad
    // when there is no mask.
    g.fillAll (juce::Colour (255, 0, 0));
    if (canvasMask != nullptr && displayImage.isValid())
        g.drawImage (displayImage, getLocalBounds().toFloat());
}

void SxDrawOnCanvasComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    SxPoint p ((float) at.x, (float) at.y);
    // Each press starts a new stroke with its first point already in it, so a click without a drag
    // still leaves one dab and mouseDrag has a point to measure from.
    strokes.emplace_back();
    strokes.back().push_back (p);
    stampAt (p);
    lastDirtyBox = boxAround (p.x, p.y, dabHalfSize());
    redrawRegion (lastDirtyBox);
    repaint (lastDirtyBox.toRectangle());
}

void SxDrawOnCanvasComponent::mouseDrag (const juce::MouseEvent& e)
{
    // The strokes can be cleared or replaced while the button is held down, which would leave no
    // point to continue from.
    if (strokes.empty() || strokes.back().empty())
        return;
    const auto at = e.getPosition();
    const float x = (float) at.x, y = (float) at.y;
    // A copy, not a reference: the push_back calls below can move the list's storage, and each new
    // point is worked out from this same start.
    const SxPoint last = strokes.back().back();
    const float d = std::hypot (x - last.x, y - last.y);
    // A seventh of the dab's width, so neighbouring dabs overlap heavily: a dab 14 wide is stamped
    // every 2 pixels.
    const float step = (float) brush->getScaledDab (1.0f)->width / 7.0f;
    const int half = dabHalfSize();
    FloatBox dirty = boxAround (x, y, half);
    if (d >= step)
    {
        // Points exactly one step apart along the pointer's path, so the dabs overlap evenly
        // however fast the pointer moves; the stroke lags less than a step behind it.
        const float ux = (x - last.x) / d, uy = (y - last.y) / d;
        // With a step of 2 and the pointer 5 pixels away, n is 2 and points go in at 2 and 4. The
        // remaining pixel is not lost, since the next drag event measures from the point at 4.
        const int n = (int) std::floor (d / step);
        for (int i = 1; i <= n; ++i)
        {
            SxPoint q = last;
            q.x = last.x + ux * step * (float) i;
            q.y = last.y + uy * step * (float) i;
            dirty.growToInclude (boxAround (q.x, q.y, half));
            strokes.back().push_back (q);
            stampAt (q);
        }
        lastDirtyBox = dirty;
    }
    redrawRegion (dirty);
    repaint (dirty.toRectangle());
}

void SxDrawOnCanvasComponent::mouseUp (const juce::MouseEvent&)
{
    repaint();
    // Passes the whole list of strokes, not just the one that ended.
    if (strokesCallback != nullptr)
        strokesCallback->canvasStrokesChanged (this, strokes);
}

//==============================================================================
SxDrawCanvasDialogComponent::SxDrawCanvasDialogComponent (const juce::String& name,
                                                          SxDrawOnCanvasComponentCallback* owner)
    : SxComponent (juce::String())
    , canvasOwner (owner)
{
    setName (name);
}

SxDrawCanvasDialogComponent::~SxDrawCanvasDialogComponent()
{
    // The pop-up is not deleted here, so buttons that still exist must stop calling this listener.
    // Those already deleted with the pop-up read as null.
    for (auto* button : { getApplyButton(), getCancelButton(), getClearButton() })
        if (button != nullptr)
            button->removeListener (this);
}

void SxDrawCanvasDialogComponent::setBrushDiameter (float diameter)
{
    if (auto* pad = getCanvas())
        pad->setBrushDiameter (diameter);
}

void SxDrawCanvasDialogComponent::buildInterface (std::vector<SxPointList> strokes, SxImageAlphaByte* mask,
                                                  juce::String title)
{
    // The pop-up makes itself modal as it is built; the frame's pop-up parent holds it.
    auto* popup = new SxInputCloseComponent ("sxDrawCanvasDialogComponent");
    overlay = popup;
    auto* host = SxServices::current().popups;
    if (auto* parent = host != nullptr ? host->getPopupParent() : nullptr)
        parent->addAndMakeVisible (popup);
    else
        popup->setVisible (true);
    // Centres the pop-up in the space left of the effect panel and above the preset bar: with
    // those at x 1000 and y 700, its corner lands at 500 - 400 = 100 and 350 - 198 = 152.
    popup->setBounds ("((effectControlComponent.left) / 2) - (800 / 2), ((presetControlComponent.top) / 2) - (396 / "
                      "2), left + 800, top + 396");
    if (popup->getParentComponent() == nullptr)
        popup->setSize (800, 396);

    // Added before the other controls, so it lies behind them as their background.
    auto* panel = new SxRoundedComponent ("sxDrawCanvasDialogComponentBoxRounded", 4.5f, true, false, true, false);
    popup->addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* label = new juce::Label ("editorLabel", title);
    label->setFont (juce::Font (16.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    popup->addAndMakeVisible (label);
    sxSetBoundsExpression (*label, "((parent.width) / 2) - (100 / 2), 30, left + 100, top + 25");

    auto* pad = new SxDrawOnCanvasComponent ("signatureDrawnComponent", this);
    canvas = pad;
    popup->addAndMakeVisible (pad);
    // In the 800 wide pop-up this spans 50 to 750, the 700 x 250 that redrawAllStrokes assumes for
    // stored strokes. Changing the size here means changing drawPadWidth and drawPadHeight too.
    pad->setBounds ("50, 70, parent.width - 50, top + 250");
    pad->setStrokes (std::move (strokes));
    pad->setCanvasMask (mask);

    // The y of 330 leaves 10 pixels below the pad, which ends at 70 + 250 = 320.
    const auto makeButton = [&] (const char* name, const char* caption, bool active, int x)
    {
        auto* button = new SxThreeImageButton (name, caption, active);
        popup->addAndMakeVisible (button);
        button->setBounds (x, 330, 72, 26);
        button->setTooltip ("Updates the text on-document.");
        button->addListener (this);
        return button;
    };
    applyButton = makeButton (applyButtonName, "Apply", true, 550);
    cancelButton = makeButton (cancelButtonName, "Cancel", false, 458);
    clearButton = makeButton (clearButtonName, "Clear", false, 258);
}

void SxDrawCanvasDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void SxDrawCanvasDialogComponent::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void SxDrawCanvasDialogComponent::controlChanged (juce::Component* sender)
{
    // The pad is null once the pop-up has been dismissed, and then there is nothing left to act
    // on.
    auto* pad = getCanvas();
    if (sender == nullptr || pad == nullptr)
        return;
    const auto name = sender->getName();
    if (name == clearButtonName)
    {
        pad->clearCanvas();
        return;
    }
    if (name != cancelButtonName && name != applyButtonName)
        return;
    // Letting go of the mask first keeps what was drawn in it: clearing then only drops strokes.
    pad->setCanvasMask (nullptr);
    if (name == cancelButtonName)
        pad->clearCanvas();
    else if (canvasOwner != nullptr)
        canvasOwner->canvasStrokesChanged (this, pad->getStrokes());
    // Comes last because dismissing deletes the pad whose strokes were just read. The pop-up is
    // looked up again, as the owner's callback may already have closed it.
    if (auto* popup = getOverlay())
        popup->dismiss();
}

void SxDrawCanvasDialogComponent::canvasStrokesChanged (juce::Component*, std::vector<SxPointList>) {}
