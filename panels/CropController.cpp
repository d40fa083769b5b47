/*
 * Lets the user crop the opened image by dragging a rectangle over a preview, inside a panel with
 * an aspect choice and an Apply button. mouseDown picks a drag mode, mouseDrag moves the edges in
 * component pixels and repaintChange redraws what changed. Crops enter and leave the panel as
 * fractions of the image area, which layoutImage must have set first. buildInterface has to run
 * before setCrop or getCrop can do their work. The owner hears of Apply and cancel through
 * controlChanged, told apart by the button's name.
 */
#include "panels/CropController.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
// One pointer is on a crop rectangle at a time, so the panels share the last position.
juce::Point<float> sharedLastPointer;

float clampTo (float v, float lo, float hi)
{
    return juce::jlimit (lo, juce::jmax (lo, hi), v);
}

// Rounds outwards and adds one pixel, so that partly covered pixels are repainted too: 10.2 to
// 20.4 becomes 10 to 21, a width of 12.
juce::Rectangle<int> spanRect (float x0, float y0, float x1, float y1)
{
    const auto l = (int) std::floor (juce::jmin (x0, x1)), t = (int) std::floor (juce::jmin (y0, y1));
    const auto r = (int) std::ceil (juce::jmax (x0, x1)), b = (int) std::ceil (juce::jmax (y0, y1));
    return { l, t, r - l + 1, b - t + 1 };
}

juce::Rectangle<int> boxRect (const FloatBox& b)
{
    return spanRect (b.left, b.top, b.right, b.bottom);
}
} // namespace

//==============================================================================
SxCropRectangle::SxCropRectangle()
    : SxComponent (juce::String())
{
}

// Right and bottom are measured back from the area's own right and bottom: with W = 200 and the
// crop's right edge 50 pixels inside the area's, right is 1 - 50 / 200 = 0.75. W and H are
// divisors, so the area must be larger than one pixel each way.
FloatBox SxCropRectangle::getNormalisedCrop()
{
    const float W = (float) (boxWidth (imageArea) - 1), H = (float) (boxHeight (imageArea) - 1);
    return { (cropBox.left - imageArea.left) / W, (cropBox.top - imageArea.top) / H,
             1.0f - (imageArea.right - cropBox.right) / W, 1.0f - (imageArea.bottom - cropBox.bottom) / H };
}

FloatBox SxCropRectangle::fitImageArea (int iw, int ih) const
{
    const int W = getWidth(), H = getHeight();
    const float s = juce::jmin ((float) W / (float) iw, (float) H / (float) ih);
    const float q = (float) iw / (float) ih;
    // The longer side gets a margin of 10 and the shorter one less in proportion, which keeps the
    // shape: 400 x 200 gives q = 2, mx = 10, my = 5.
    const float mx = q < 1.0f ? 10.0f * q : 10.0f;
    const float my = q < 1.0f ? 10.0f : 10.0f / q;

    const FloatBox fitTarget (0.0f, 0.0f, (float) ((int) ((float) iw * s) - 1), (float) ((int) ((float) ih * s) - 1));
    FloatBox F (0.0f, 0.0f, (float) (iw - 1), (float) (ih - 1));
    F.fitCentred (fitTarget);
    // The margins come off here and once more in result, equally on both sides, so the area stays
    // centred.
    const FloatBox A (F.left + mx, F.top + my, F.left + mx + (float) boxWidth (F) - 1.0f - 2.0f * mx,
                      F.top + my + (float) boxHeight (F) - 1.0f - 2.0f * my);
    const int a = boxWidth (A), b = boxHeight (A);
    FloatBox result;
    result.left = (float) ((W - a) / 2) + mx;
    result.top = (float) ((H - b) / 2) + my;
    result.right = result.left + (float) a - 1.0f - 2.0f * mx;
    result.bottom = result.top + (float) b - 1.0f - 2.0f * my;

    // In a very small component the margins can turn the box inside out. The image is then fitted
    // without them, scaled by 0.85 and centred again.
    if (result.left > result.right || result.top > result.bottom)
    {
        FloatBox G (0.0f, 0.0f, (float) (iw - 1), (float) (ih - 1));
        G.fitCentred (fitTarget);
        G = FloatBox (G.left * 0.85f, G.top * 0.85f, G.right * 0.85f, G.bottom * 0.85f);
        const int w = boxWidth (G), h = boxHeight (G);
        result.left = (float) ((W - w) / 2);
        result.top = (float) ((H - h) / 2);
        result.right = result.left + (float) w - 1.0f;
        result.bottom = result.top + (float) h - 1.0f;
    }
    return result;
}

void SxCropRectangle::mouseDown (const juce::MouseEvent& e)
{
    lastPointer() = e.position;
    const float cw = (float) boxWidth (cropBox), ch = (float) boxHeight (cropBox);
    const float l = cropBox.left, t = cropBox.top;
    // The order has to match the drag modes counted up from dragTopLeft, since the index is added
    // to it.
    const juce::Point<float> corners[4] = {
        { l, t }, { l + cw - 1.0f, t }, { l, t + ch - 1.0f }, { l + cw - 1.0f, t + ch - 1.0f }
    };
    dragMode = dragNone;
    // Corners are tried before the inside, because a handle reaches into the rectangle and would
    // otherwise start a move.
    for (int i = 0; i < 4; ++i)
        if (e.position.getDistanceFrom (corners[i]) <= handleRadius)
        {
            dragMode = dragTopLeft + i;
            break;
        }
    if (dragMode == dragNone && rectContainsPoint (cropBox, SxPoint (e.position.x, e.position.y)))
        dragMode = dragMove;
    repaint();
}

void SxCropRectangle::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == dragNone)
        return;
    // Copied before the references below write into cropBox, because repaintChange compares old
    // and new edges.
    const FloatBox before = cropBox;
    const float firstCol = imageArea.left, lastCol = lastColumn();
    const float firstRow = imageArea.top, lastRowY = lastRow();
    // The pointer is cut to whole pixels and held inside the image, so dragging beyond the image
    // acts like dragging at its edge.
    const int X = juce::jlimit ((int) firstCol, juce::jmax ((int) firstCol, (int) lastCol), (int) e.position.x);
    const int Y = juce::jlimit ((int) firstRow, juce::jmax ((int) firstRow, (int) lastRowY), (int) e.position.y);
    auto clampX = [&] (float v) { return clampTo (v, firstCol, lastCol); };
    auto clampY = [&] (float v) { return clampTo (v, firstRow, lastRowY); };
    float& l = cropBox.left;
    float& t = cropBox.top;
    float& r = cropBox.right;
    float& b = cropBox.bottom;

    switch (dragMode)
    {
    case dragTopLeft:
    {
        // The opposite corner stays fixed and the dragged one keeps minimumGap from it: were the
        // gap 20, with r = 100, a pointer at 95 would give x = 80. The outer clamp runs last, so
        // the image edge takes precedence over the gap. The other corners work alike, each writing
        // just its own two edges.
        const float x = clampX (juce::jmin (clampX ((float) X), r - minimumGap));
        const float y = clampY (juce::jmin (clampY ((float) Y), b - minimumGap));
        const auto size = constrainSizeToAspect (SxPoint (r - x, b - y));
        l = r - size.x;
        t = b - size.y;
        break;
    }
    case dragTopRight:
    {
        const float x = clampX (juce::jmax (clampX ((float) X), l + minimumGap));
        const float y = clampY (juce::jmin (clampY ((float) Y), b - minimumGap));
        const auto size = constrainSizeToAspect (SxPoint (x - l, b - y));
        r = l + size.x;
        t = b - size.y;
        break;
    }
    case dragBottomLeft:
    {
        const float x = clampX (juce::jmin (clampX ((float) X), r - minimumGap));
        const float y = clampY (juce::jmax (clampY ((float) Y), t + minimumGap));
        const auto size = constrainSizeToAspect (SxPoint (r - x, y - t));
        l = r - size.x;
        b = t + size.y;
        break;
    }
    case dragBottomRight:
    {
        const float x = clampX (juce::jmax (clampX ((float) X), l + minimumGap));
        const float y = clampY (juce::jmax (clampY ((float) Y), t + minimumGap));
        const auto size = constrainSizeToAspect (SxPoint (x - l, y - t));
        r = l + size.x;
        b = t + size.y;
        break;
    }
    case dragMove:
    {
        auto& last = lastPointer();
        // dx and dy run from the new position back to the last, so they are subtracted. Each test
        // shortens the shift to end at the border: with l = 12, firstCol = 10 and dx = 5, l would
        // become 7, so dx is cut to 2. Opposite edges take the same shift, which keeps the size.
        float dx = last.x - (float) X, dy = last.y - (float) Y;
        if (l - dx < firstCol)
            dx = l - firstCol;
        if (r - dx > lastCol)
            dx = r - lastCol;
        if (t - dy < firstRow)
            dy = t - firstRow;
        if (b - dy > lastRowY)
            dy = b - lastRowY;
        l -= dx;
        r -= dx;
        t -= dy;
        b -= dy;
        break;
    }
    default:
        break;
    }
    // The clamped position is stored, so travel outside the image does not add up and the
    // rectangle follows again once the pointer is back inside.
    lastPointer() = { (float) X, (float) Y };
    repaintChange (before, cropBox, dragMode);
}

void SxCropRectangle::repaintChange (const FloatBox& before, const FloatBox& after, int mode)
{
    if (mode == dragMove)
    {
        const auto a = boxRect (before), b = boxRect (after);
        // The preview does not move with the rectangle, so pixels well inside both positions look
        // the same and are left out. The overlap is reduced first because lines and handles reach
        // inwards too.
        juce::RectangleList<int> bands (a.getUnion (b).expanded (repaintMargin));
        const auto overlap = a.getIntersection (b).reduced (repaintMargin);
        if (! overlap.isEmpty())
            bands.subtract (overlap);
        for (auto& rect : bands)
            repaint (rect);
        return;
    }
    const bool topMoves = mode == dragTopLeft || mode == dragTopRight;
    const bool leftMoves = mode == dragTopLeft || mode == dragBottomLeft;
    const float y0 = topMoves ? before.top : before.bottom, y1 = topMoves ? after.top : after.bottom;
    const float x0 = leftMoves ? before.left : before.right, x1 = leftMoves ? after.left : after.right;
    // The strip swept by the moving horizontal edge, across the rectangle's width...
    repaint (spanRect (juce::jmin (before.left, after.left), y0, juce::jmax (before.right, after.right), y1)
                 .expanded (repaintMargin));
    // ... and the one swept by the moving vertical edge, across its height.
    repaint (spanRect (x0, juce::jmin (before.top, after.top), x1, juce::jmax (before.bottom, after.bottom))
                 .expanded (repaintMargin));
}

void SxCropRectangle::paint (juce::Graphics& g)
{
    if (! hasImage())
        return;
    // Drawn at half their size: 40 x 40 pictures on 20 x 20 squares, shared by every rectangle.
    static const juce::Image handles[4] = { sxUiImage ("crop-circle-l.r"), sxUiImage ("crop-circle-l.l"),
                                            sxUiImage ("crop-circle-u.r"), sxUiImage ("crop-circle-u.l") };
    const auto area = imageArea.toRectangle();
    const juce::Rectangle<int> inside ((int) cropBox.left, (int) cropBox.top, boxWidth (cropBox), boxHeight (cropBox));

    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (inside);
        g.drawImage (previewImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     previewImage.getWidth(), previewImage.getHeight());
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        // The alpha becomes 160 x 0.6 = 96. The veil covers the crop as well, until the preview is
        // drawn over it below.
        g.setColour (juce::Colour ((juce::uint8) 15, 15, 15, (juce::uint8) 160).withMultipliedAlpha (0.6f));
        g.fillRect (area);
        g.reduceClipRegion (inside);
        // Images are drawn with the context's opacity, which the veil's colour has lowered;
        // without this reset the crop would look dimmed.
        g.setOpacity (1.0f);
        g.drawImage (previewImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     previewImage.getWidth(), previewImage.getHeight());
    }

    const float l = cropBox.left, t = cropBox.top;
    const float cw = (float) boxWidth (cropBox), ch = (float) boxHeight (cropBox);
    g.setColour (juce::Colours::white);
    g.drawLine (l, t, l + cw, t, 3.0f);
    g.drawLine (l + cw, t, l + cw, t + ch, 3.0f);
    g.drawLine (l + cw, t + ch, l, t + ch, 3.0f);
    g.drawLine (l, t + ch, l, t, 3.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const juce::Point<float> corners[4] = { { l, t }, { l + cw, t }, { l, t + ch }, { l + cw, t + ch } };
    for (int i = 0; i < 4; ++i)
        if (handles[i].isValid())
            g.drawImage (handles[i], juce::Rectangle<float> (corners[i].x - 10.0f, corners[i].y - 10.0f, 20.0f, 20.0f));
}

//==============================================================================
CropInsideComponent::CropInsideComponent() = default;

juce::Point<float>& CropInsideComponent::lastPointer()
{
    return sharedLastPointer;
}

// Does its work once: it returns when imageArea is already set or there is no usable image, so a
// call that came too early can be repeated later. The first crop is the whole area.
void CropInsideComponent::layoutImage()
{
    if (! imageArea.isEmpty() || owner == nullptr || owner->openedImage == nullptr)
        return;
    auto* opened = owner->openedImage;
    if (opened->width <= 0 || opened->height <= 0)
        return;
    const auto image = opened->toJuceImage();
    imageArea = fitImageArea (opened->width, opened->height);
    cropBox = imageArea;
    // Scaled once, to one and a half times the area (400 wide gives 600), so painting does not
    // resample the full image. The minimum of 1 avoids an empty picture.
    const int pw = juce::jmax (1, (int) ((float) boxWidth (imageArea) * 1.5f));
    const int ph = juce::jmax (1, (int) ((float) boxHeight (imageArea) * 1.5f));
    previewImage = image.rescaled (pw, ph, juce::Graphics::highResamplingQuality);
}

// The fractions are not clamped here, so the caller must pass a box that lies inside the image.
void CropInsideComponent::setNormalisedCrop (const FloatBox& n)
{
    layoutImage();
    const float W = (float) (boxWidth (imageArea) - 1), H = (float) (boxHeight (imageArea) - 1);
    // The right and bottom edges are measured back from the image area's own right and bottom,
    // exactly as getNormalisedCrop reads them, so that a stored box comes back unchanged (the
    // area's edges need not be whole pixels apart).
    cropBox = FloatBox (imageArea.left + W * n.left, imageArea.top + H * n.top, imageArea.right - W * (1.0f - n.right),
                        imageArea.bottom - H * (1.0f - n.bottom));
    repaint();
}

float CropInsideComponent::getAspectRatio()
{
    switch (aspectIndex)
    {
    case 0:
        return (float) boxWidth (imageArea) / (float) boxHeight (imageArea);
    case 1:
        return 1.0f;
    case 2:
        return 2.0f / 3.0f;
    case 3:
        return 1.5f;
    case 4:
        return 0.75f;
    case 5:
        return 1.25f;
    case 6:
        return 1.777777f;
    default:
        return 1.0f;
    }
}

// Index 0 keeps the current rectangle; other indices replace it with a centred box. The image area
// must be laid out already, because its shape enters into k.
void CropInsideComponent::setAspectIndex (int index)
{
    aspectIndex = index;
    // k turns a ratio of pixels into one of fractions. For a square on an area twice as wide as
    // high, k = 0.5 and the box runs from 0.3 to 0.7 across and 0.1 to 0.9 down: 0.4 of the width
    // equals 0.8 of the height.
    const float k = getAspectRatio() / ((float) boxWidth (imageArea) / (float) boxHeight (imageArea));
    if (index == 0)
        return;
    const float span = (0.9f - 0.1f) * 0.5f;
    if (k >= 1.0f)
        setNormalisedCrop (FloatBox (0.1f, 0.5f - span / k, 0.9f, 0.5f + span / k));
    else
        setNormalisedCrop (FloatBox (0.5f - span * k, 0.1f, 0.5f + span * k, 0.9f));
}

// Takes the size between the fixed corner and the pointer. Index 0 leaves it free; for the square
// the longer side is cut to the shorter, so 120 x 80 becomes 80 x 80.
SxPoint CropInsideComponent::constrainSizeToAspect (SxPoint size)
{
    if (aspectIndex == 0)
        return size;
    const float r = getAspectRatio();
    if (size.x < size.y)
        size.y = size.x * r;
    else
        size.x = size.y * r;
    return size;
}

// Works in fractions of the image area and keeps the width. For a square on an area twice as wide
// as high, a width of 0.4 gives a height of 0.4 / (1 / 2) = 0.8.
SxPoint CropInsideComponent::normalisedHeightForWidth (SxPoint size)
{
    if (aspectIndex == 0)
        return size;
    const float r = getAspectRatio();
    const float imageShape = (float) boxWidth (imageArea) / (float) boxHeight (imageArea);
    SxPoint result (size.x, size.x / (r / imageShape));
    return result;
}

//==============================================================================
CropController::CropController()
    : SxComponent (juce::String())
{
}

void CropController::buildInterface()
{
    auto* backdrop = new ColorComponent();
    backdrop->colour = juce::Colour (32, 32, 32);
    backdrop->setOpaque (true);
    addAndMakeVisible (backdrop);
    sxSetBoundsExpression (*backdrop, "0, 0, left + parent.width, top+parent.height");

    auto* titleStrip = new SxColorComponent();
    titleStrip->setColor ((int) 0x484848ffu); // red, green, blue 72, alpha 255
    addAndMakeVisible (titleStrip);
    sxSetBoundsExpression (*titleStrip, "0, 0, left + parent.width, top + 26");

    auto* title = new juce::Label ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    title->setFont (juce::Font (14.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    sxSetBoundsExpression (*title, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    // The toolkit button deletes the label laid on it; the framework's would leave it behind.
    applyButton = new SxImageButton ("applyButton");
    applyButton->setName ("applyButton");
    applyButton->setComponentID ("applyButton");
    const auto normal = sxUiImage ("butn_iphone-dialog"), down = sxUiImage ("butn_iphone-dialog-down");
    applyButton->setImages (true, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                            juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
    addAndMakeVisible (applyButton);
    sxSetBoundsExpression (*applyButton, "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, "
                                         "top + 31");
    applyButton->addListener (this);

    auto* applyLabel = new juce::Label ("cancelImageListLabel", "Apply");
    applyLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    applyLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    applyLabel->setJustificationType (juce::Justification::centred);
    applyButton->addAndMakeVisible (applyLabel);
    applyLabel->setSize (190, 23);
    applyLabel->setCentreRelative (0.5f, 0.5f);
    // The label lies over the button, so it must let clicks through.
    applyLabel->setInterceptsMouseClicks (false, false);

    aspectSegments = new SxScrollingSegmentController (true);
    aspectSegments->segmentWidth = 100;
    aspectSegments->callback = this;
    addAndMakeVisible (aspectSegments);
    sxSetBoundsExpression (*aspectSegments, "0, parent.height - 76, left + parent.width, top + 27");
    // The order of the segments has to follow the cases of getAspectRatio, where 0 is the free
    // shape and 1 the square.
    aspectSegments->addSegment ("Custom");
    aspectSegments->addSegment ("Square");
    aspectSegments->buildSegments();
    sxSetEnabled (*aspectSegments, true);

    insideComponent = new CropInsideComponent();
    addAndMakeVisible (insideComponent);
    sxSetBoundsExpression (*insideComponent, "4, 27, left+parent.width - 8, top + parent.height - (79 + 27)");
    insideComponent->owner = this;
    insideComponent->setOpaque (false);

    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
    // Comes last because it needs the owner set above and measures the component. Without an
    // opened image it does nothing, and setNormalisedCrop tries again.
    insideComponent->layoutImage();
}

void CropController::setCrop (const FloatBox& normalised, int aspectIndex)
{
    if (aspectSegments != nullptr)
        aspectSegments->setSelectedSegment (aspectIndex);
    if (insideComponent == nullptr)
        return;
    // The aspect goes first, because choosing one replaces the rectangle; the given crop then
    // overwrites that centred box.
    insideComponent->setAspectIndex (aspectIndex);
    insideComponent->setNormalisedCrop (normalised);
}

// Before buildInterface the result is a default box and aspectIndexOut is left untouched. A null
// aspectIndexOut is allowed.
FloatBox CropController::getCrop (int* aspectIndexOut)
{
    if (insideComponent == nullptr)
        return {};
    if (aspectIndexOut != nullptr)
        *aspectIndexOut = insideComponent->getAspectIndex();
    return insideComponent->getNormalisedCrop();
}

void CropController::segmentChanged (int index, juce::Component*)
{
    if (insideComponent != nullptr)
        insideComponent->setAspectIndex (index);
}

// Escape takes the panel out of its parent without deleting it. The owner is told by a posted
// message, which arrives after this call has returned, because it may delete the panel in
// response.
bool CropController::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    (new CancelCropDialogMessage (owner, this))->post();
    return true;
}

// No callback is passed, so the box blocks until it is answered and returns true for OK.
bool CropController::confirmClearingLayers()
{
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Crop Image?",
                                                    "This will clear your layers back to the defaults", this, nullptr);
}

// ownerHasLayers is optional: when it is not set or answers false, Apply reaches the owner without
// a question.
void CropController::buttonClicked (juce::Button* button)
{
    if (button->getName() == "applyButton" && ownerHasLayers && ownerHasLayers() && ! confirmClearingLayers())
    {
        // Declined: the call-out closes and reports its dismissal, which discards the crop.
        if (auto* callOut = findParentComponentOfClass<SxCallOutBox>())
            callOut->dismiss();
        return; // the owner may have deleted this panel
    }
    if (owner != nullptr)
        owner->controlChanged (button); // the owner may delete this panel: nothing after this
}

//==============================================================================
CancelCropDialogMessage::CancelCropDialogMessage (SxControlChangedCallback* o, CropController* p)
    : owner (o)
    , panel (p)
{
}

// Runs later from the message loop. If the panel has been deleted by then, the pointer is null and
// nothing is sent.
void CancelCropDialogMessage::messageCallback()
{
    auto* p = panel.getComponent();
    if (p == nullptr || p->applyButton == nullptr || owner == nullptr)
        return;
    // The new name marks this as a cancel, so it must be set before the call. The owner may delete
    // the panel there, so p must not be used afterwards.
    p->applyButton->setName ("cropCancel");
    owner->controlChanged (p->applyButton);
}
