/*
 * Holds the picture a view shows and draws it: setters store image, preview, overlay and mask
 * buffers and convert each into a framework image, and paint combines those copies with shadow,
 * backdrop and tool drawing. Zoom and the two offsets are the shared view state: zoom methods,
 * panning, fitting, the animation timer and resizing change them, while painting and coordinate
 * conversion read them. A pixel change must pass through a setter or repaintImageArea, since these
 * refresh the copies and advance pictureGeneration where the cached reduction depends on it.
 * Setters lock the message manager, so worker threads can call them. Mouse events go to an
 * interceptor if there is one, otherwise to the active tool.
 */
#include "app/GenericAppDocument.h"
#include "app/GenericAppComponent.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxViewTool.h"
#include <cmath>

namespace
{
// The mask tint: alpha 89, red 255 (bytes A, R, G, B in memory).
constexpr juce::uint32 maskTint = 89u | (255u << 8);

// Decodes an embedded picture by name. An unknown name gives a null image rather than an error, so
// callers either test isValid, as paintShadow does, or draw nothing.
juce::Image loadInterfaceImage (const char* name)
{
    const char* data = nullptr;
    int size = 0;
    if (getResourceRegistry().find (name, data, size))
        return tw::loadImageFrom (data, (size_t) size);
    return {};
}

// Filled by position in shadowImages, so the member order here and the order of the loads there
// must stay the same.
struct ShadowImages
{
    juce::Image upL, upR, lowL, lowR, cntrT, cntrB, cntrL, cntrR;
};

// The empty view's picture, decoded when it is first drawn: a start that opens a photo takes it
// away unseen.
class EmptyViewPicture : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The flag is separate from the picture's validity, so a picture that fails to load is
        // looked up once and not again at every paint.
        if (! decoded)
        {
            picture = loadInterfaceImage ("drag-image-here");
            decoded = true;
        }
        g.setOpacity (1.0f);
        g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

private:
    juce::Image picture;
    bool decoded = false;
};

const ShadowImages& shadowImages()
{
    // Loaded on the first call and kept until the program ends; later calls only hand out the
    // reference.
    static const ShadowImages images {
        loadInterfaceImage ("doc_shadow-up-L"),   loadInterfaceImage ("doc_shadow-up-R"),
        loadInterfaceImage ("doc_shadow-low-L"),  loadInterfaceImage ("doc_shadow-low-R"),
        loadInterfaceImage ("doc_shadow-cntr-T"), loadInterfaceImage ("doc_shadow-cntr-B"),
        loadInterfaceImage ("doc_shadow-cntr-L"), loadInterfaceImage ("doc_shadow-cntr-R"),
    };
    return images;
}

// Boxes in this code include their right and bottom edges, hence the minus one: a 100 x 50 image
// gives 0, 0, 99, 49. Code that needs a width from such a box has to add the one back.
FloatBox wholeBox (int w, int h)
{
    return FloatBox (0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
}

// The area clipped to a w x h image; the whole image when there is no area.
FloatBox areaInImage (const FloatBox* area, int w, int h)
{
    FloatBox box = wholeBox (w, h);
    if (area != nullptr)
    {
        box = *area;
        box.clipTo (wholeBox (w, h));
    }
    return box;
}

// Tells whoever listens to the image's pixel data, such as a renderer's cached copy, that the
// pixels were rewritten in place. Without it a cache could go on showing the old contents.
void sendChanged (juce::Image& copy)
{
    if (copy.isValid())
        if (auto* data = copy.getPixelData())
            data->sendDataChangeMessage();
}

// A ScopedLock on the message manager for the calling thread; on the message thread it costs
// nothing, on a worker it waits for the message thread.
struct ViewLock
{
    // Passing the current thread lets the wait end without the lock when that thread is asked to
    // stop. Callers must therefore test gained() and leave the view alone if it is false.
    juce::MessageManagerLock lock { juce::Thread::getCurrentThread() };
    bool gained() const { return lock.lockWasGained(); }
};
} // namespace

// Adds the empty view's picture as a child when there is no main component or it is in host mode
// 0. setDocumentImage deletes it on its first call, even one with a null image; if that never
// happens, the destructor removes it with the other children.
GenericAppDocument::GenericAppDocument()
{
    setName ("GenericAppDocument");
    auto* app = GenericAppComponent::getInstance();
    if (app == nullptr || app->isHostMode (0))
    {
        auto* picture = new EmptyViewPicture();
        addAndMakeVisible (picture, -1);
        picture->setSize (273, 273);
        sxSetBoundsExpression (
            *picture, "(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 273, top + 273");
        // Clicks pass through the picture to the document beneath it.
        picture->setInterceptsMouseClicks (false, false);
        emptyViewImage = picture;
    }
}

// Gives back the references taken on the preview and overlay buffers and deletes the tinted mask,
// which is owned here. The document image and the mask itself are not released, because the
// setters take no reference on them.
GenericAppDocument::~GenericAppDocument()
{
    stopTimer (zoomTimerId);
    if (displayImage != nullptr)
        displayImage->decReferenceCount();
    if (overlayImage != nullptr)
        overlayImage->decReferenceCount();
    delete maskColourImage;
    deleteAllChildren();
}

//==============================================================================
void GenericAppDocument::refreshCopy (SxImageRgbaBytes& source, juce::Image& copy, const FloatBox* box)
{
    FloatBox area = box != nullptr ? *box : wholeBox (source.width, source.height);
    const bool reusable = copy.isValid() && copy.getWidth() == source.width && copy.getHeight() == source.height;
    if (! reusable)
    {
        // A framework image of its own (no reference back to the buffer, which may go away).
        copy = source.width > 0 && source.height > 0
                   ? juce::Image (juce::Image::ARGB, source.width, source.height, false)
                   : juce::Image();
        // The new image was allocated uncleared, so every pixel must be written whatever area the
        // caller asked for.
        area = wholeBox (source.width, source.height);
    }
    if (copy.isValid())
        source.copyToJuceImage (copy, area, false);
    sendChanged (copy);
}

// Replaces the document's picture and drops any preview, which belonged to the old one. No
// reference is taken on newImage, unlike in setDisplayImage, so the buffer has to stay alive until
// another one, or null, is set.
void GenericAppDocument::setDocumentImage (SxImageRgbaBytes* newImage)
{
    ViewLock lock;
    if (! lock.gained())
        return;
    setDisplayImage (nullptr);
    if (emptyViewImage != nullptr)
    {
        delete emptyViewImage;
        emptyViewImage = nullptr;
    }
    // Also makes a reduction kept from the old buffer stale when the new one happens to lie at the
    // same address.
    ++pictureGeneration;
    if (newImage == nullptr)
    {
        image = nullptr;
        imageCopy = juce::Image();
    }
    else
    {
        image = newImage;
        refreshCopy (*image, imageCopy, nullptr);
    }
    repaint();
}

// Shows a temporary picture in place of the document's, or with null goes back to the document's.
// One reference is held for as long as the buffer is shown.
void GenericAppDocument::setDisplayImage (SxImageRgbaBytes* newImage)
{
    ViewLock lock;
    if (! lock.gained())
        return;
    ++pictureGeneration;
    if (newImage == nullptr)
    {
        if (displayImage == nullptr)
            return;
        displayImage->decReferenceCount();
        displayImage = nullptr;
        displayCopy = juce::Image();
        repaint();
        return;
    }
    // The same buffer may be passed again after its pixels changed: the reference count then stays
    // as it is, but the whole copy below is still refreshed.
    if (newImage != displayImage)
    {
        if (displayImage != nullptr)
            displayImage->decReferenceCount();
        displayImage = newImage;
        displayImage->incReferenceCount();
    }
    refreshCopy (*displayImage, displayCopy, nullptr);
    repaint();
}

// Sets the picture drawn over the document. The area counts only when the same buffer is passed
// again; a different buffer is converted whole. pictureGeneration stays unchanged, because
// reducedPicture does not include the overlay.
void GenericAppDocument::setOverlayImage (SxImageRgbaBytes* newImage, const FloatBox* area)
{
    ViewLock lock;
    if (! lock.gained())
        return;
    if (newImage == nullptr)
    {
        if (overlayImage == nullptr)
            return;
        overlayImage->decReferenceCount();
        overlayImage = nullptr;
        overlayCopy = juce::Image();
        repaint();
        return;
    }
    if (newImage != overlayImage)
    {
        if (overlayImage != nullptr)
            overlayImage->decReferenceCount();
        overlayImage = newImage;
        overlayImage->incReferenceCount();
        overlayCopy = juce::Image(); // converted below
        refreshCopy (*overlayImage, overlayCopy, nullptr);
    }
    else
    {
        FloatBox box = areaInImage (area, overlayImage->width, overlayImage->height);
        refreshCopy (*overlayImage, overlayCopy, &box);
    }
    repaint();
}

// Turns the mask into a tinted picture that paint draws over the document. With the same mask at
// the same size only the given area is rebuilt, otherwise everything is.
void GenericAppDocument::setMaskOverlay (SxImageAlphaByte* mask, const FloatBox* area)
{
    ViewLock lock;
    if (! lock.gained())
        return;
    if (mask == nullptr)
    {
        maskImage = nullptr;
        delete maskColourImage;
        maskColourImage = nullptr;
        maskCopy = juce::Image();
        repaint();
        return;
    }
    // Worked out before the tinted picture may be deleted or maskImage replaced below, since it
    // compares against the state left by the previous call.
    const bool reusable = mask == maskImage && maskColourImage != nullptr && maskCopy.isValid() &&
                          maskCopy.getWidth() == mask->width && maskCopy.getHeight() == mask->height;
    if (maskColourImage != nullptr &&
        (maskColourImage->width != mask->width || maskColourImage->height != mask->height))
    {
        delete maskColourImage;
        maskColourImage = nullptr;
    }
    if (maskColourImage == nullptr)
        maskColourImage = SxImageRgbaBytes::create (mask->width, mask->height);
    if (maskColourImage == nullptr)
        return;
    maskImage = mask;
    if (reusable)
    {
        FloatBox box = areaInImage (area, mask->width, mask->height);
        // fillRect gets its own copy, so box still holds the clipped area for the two calls that
        // follow.
        FloatBox fillBox = box;
        // Clears the area first: the tint is laid through the mask, so where the mask has since
        // become empty the old tint would otherwise remain.
        maskColourImage->fillRect (fillBox, 0);
        maskColourImage->fillColourThroughMask (maskTint, *mask, &box);
        refreshCopy (*maskColourImage, maskCopy, &box);
    }
    else
    {
        maskColourImage->clear();
        maskColourImage->fillColourThroughMask (maskTint, *mask, nullptr);
        maskCopy = juce::Image();
        refreshCopy (*maskColourImage, maskCopy, nullptr);
    }
    repaint();
}

// Shows pixels changed in place in the document image: one area is copied and only its part of the
// view is repainted. Any preview goes first, as it would hide the change.
void GenericAppDocument::repaintImageArea (const FloatBox& area)
{
    if (image == nullptr)
        return;
    setDisplayImage (nullptr);
    ViewLock lock;
    // The image is tested again because a worker may have waited for the lock, and the message
    // thread could have taken the image away in that time.
    if (! lock.gained() || image == nullptr)
        return;
    FloatBox box = areaInImage (&area, image->width, image->height);
    refreshCopy (*image, imageCopy, &box);
    ++pictureGeneration;

    // Left and top round outwards to whole image pixels. Right and bottom add one for the
    // inclusive edge: with zoom 2 and offset 10, columns 5 to 9 cover view pixels 20 up to 30.
    const float x = std::floor (box.left) * zoom + offsetX;
    const float y = std::floor (box.top) * zoom + offsetY;
    const float r = std::ceil (box.right + 1.0f) * zoom + offsetX;
    const float b = std::ceil (box.bottom + 1.0f) * zoom + offsetY;
    repaint ((int) x, (int) y, (int) (std::ceil (r) - x), (int) (std::ceil (b) - y));
    // Paints at once instead of when the message loop next gets to it. There is no peer while the
    // view is not in a window.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

//==============================================================================
FloatBox GenericAppDocument::getImageBounds()
{
    // The empty box equals that of a 1 x 1 picture, because edges are inclusive; it does not by
    // itself tell that there is no image.
    if (image == nullptr)
        return FloatBox (0.0f, 0.0f, 0.0f, 0.0f);
    return wholeBox (image->width, image->height);
}

// Gives the whole picture's box in view coordinates; despite the name it is not clipped to the
// view. The offsets keep their fractions here, whereas imageRectangleInView cuts them to whole
// pixels for painting.
FloatBox GenericAppDocument::getVisibleImageArea()
{
    if (image == nullptr || ! imageCopy.isValid())
        return FloatBox (0.0f, 0.0f, 0.0f, 0.0f);
    const int w = imageCopy.getWidth(), h = imageCopy.getHeight();
    FloatBox box = wholeBox (w, h);
    box.fitCentred (
        FloatBox (0.0f, 0.0f, (float) ((int) ((float) w * zoom) - 1), (float) ((int) ((float) h * zoom) - 1)));
    box.left += offsetX;
    box.right += offsetX;
    box.top += offsetY;
    box.bottom += offsetY;
    return box;
}

float GenericAppDocument::getPreviewScale()
{
    if (image == nullptr)
        return 1.0f;
    // The longer side measured against 1024: a 2048 x 1000 picture gives 2.
    return (float) juce::jmax (image->width, image->height) / 1024.0f;
}

SxPoint GenericAppDocument::getImageSize()
{
    if (image == nullptr)
        return SxPoint (0.0f, 0.0f);
    return SxPoint ((float) image->width, (float) image->height);
}

//==============================================================================
float GenericAppDocument::zoomStepUp (float z) noexcept
{
    if (z >= 4.0f)
        return 8.0f;
    if (z >= 2.0f && z < 4.0f)
        return 4.0f;
    if (z >= 1.0f && z < 2.0f)
        return 2.0f;
    if (z >= 0.5f && z < 0.75f)
        return 0.75f;
    if (z >= 0.75f && z < 1.0f)
        return 1.0f;
    if (z >= 0.25f && z < 0.5f)
        return 0.5f;
    if (z >= 0.125f && z < 0.25f)
        return 0.25f;
    if (z < 0.125f)
        return 0.125f;
    return z; // not a number
}

// The mirror of zoomStepUp: here the upper end of each range is included, so 1.0 gives 0.75 and
// 0.6 gives 0.5. The lowest step is 0.125.
float GenericAppDocument::zoomStepDown (float z) noexcept
{
    if (z <= 0.25f)
        return 0.125f;
    if (z > 0.25f && z <= 0.5f)
        return 0.25f;
    if (z > 0.5f && z <= 0.75f)
        return 0.5f;
    if (z > 0.75f && z <= 1.0f)
        return 0.75f;
    if (z > 1.0f && z <= 2.0f)
        return 1.0f;
    if (z > 2.0f && z <= 4.0f)
        return 2.0f;
    if (z > 4.0f && z <= 8.0f)
        return 4.0f;
    if (z > 8.0f && z <= 16.0f)
        return 8.0f;
    if (z > 16.0f)
        return 16.0f;
    return z; // not a number
}

// Uses currentTool, which is why resized calls placeFitted directly and leaves this out.
void GenericAppDocument::afterZoomChange()
{
    repaint();
    if (currentTool != nullptr)
        currentTool->updateCursor();
}

void GenericAppDocument::zoomIn()
{
    const float z0 = zoom, z1 = zoomStepUp (zoom);
    const float vw = (float) getWidth(), vh = (float) getHeight();
    // Scales the offset about the view's centre so that the image point there stays put. In a view
    // 800 wide with offset 100, going from zoom 1 to 2 gives (100 - 400) * 2 + 400 = -200; the
    // centre shows image column 300 before and after.
    offsetX = (offsetX - vw * 0.5f) / z0 * z1 + vw * 0.5f;
    offsetY = (offsetY - vh * 0.5f) / z0 * z1 + vh * 0.5f;
    zoom = z1;
    afterZoomChange();
}

void GenericAppDocument::zoomOut()
{
    const float z0 = zoom, z1 = zoomStepDown (zoom);
    const float vw = (float) getWidth(), vh = (float) getHeight();
    offsetX = (offsetX - vw * 0.5f) / z0 * z1 + vw * 0.5f;
    offsetY = (offsetY - vh * 0.5f) / z0 * z1 + vh * 0.5f;
    zoom = z1;
    afterZoomChange();
}

void GenericAppDocument::setZoom (float zoomValue, bool animated)
{
    const float target = zoomStepUp (zoomValue);
    const float vw = (float) getWidth(), vh = (float) getHeight();
    const float iw = image != nullptr ? (float) image->width : 0.0f;
    const float ih = image != nullptr ? (float) image->height : 0.0f;
    if (animated)
    {
        if (image == nullptr)
            return;
        // startAnimation takes changes, not end values, so the current offsets are subtracted from
        // the centred position. The animated path thus ends with the picture centred, while the
        // direct path below keeps the view's centre point.
        startAnimation (target, (vw - iw * target) * 0.5f - offsetX, (vh - ih * target) * 0.5f - offsetY);
        return;
    }
    const float z0 = zoom;
    offsetX = (offsetX - vw * 0.5f) / z0 * target + vw * 0.5f;
    offsetY = (offsetY - vh * 0.5f) / z0 * target + vh * 0.5f;
    zoom = target;
    if (image != nullptr)
    {
        // Scaling about the centre can push a picture that was panned aside out of view. These
        // tests keep keepInView pixels within reach: the left edge may not pass vw - keepInView,
        // nor the right edge, offsetX + iw * zoom, fall below keepInView. Top and bottom work the
        // same way.
        if (offsetX >= vw - keepInView)
            offsetX = vw - keepInView;
        if (iw * zoom + offsetX <= keepInView)
            offsetX = keepInView - iw * zoom;
        if (offsetY >= vh - keepInView)
            offsetY = vh - keepInView;
        if (ih * zoom + offsetY <= keepInView)
            offsetY = keepInView - ih * zoom;
    }
    afterZoomChange();
}

// Gives the offsets that newZoom would need to keep the view's centre point, by the same formula
// as zoomIn, without changing anything.
SxPoint GenericAppDocument::getViewState (float newZoom)
{
    const float vw = (float) getWidth(), vh = (float) getHeight();
    return SxPoint ((offsetX - vw / 2.0f) / zoom * newZoom + vw / 2.0f,
                    (offsetY - vh / 2.0f) / zoom * newZoom + vh / 2.0f);
}

// The focus, in view coordinates, counts only when animated; the direct path leaves everything to
// setZoom, which also moves to a zoom step, while the animation ends at zoomValue itself.
void GenericAppDocument::setZoomAnimated (float zoomValue, const SxPoint& focus, bool animated)
{
    if (! animated)
    {
        setZoom (zoomValue, false);
        return;
    }
    if (image == nullptr)
        return;
    const auto s = getViewState (zoomValue);
    // The focus adds half the zoom ratio times its distance from the centre. From zoom 1 to 2, k
    // is 1: with the centre at 400, the focus at 300 and offset 0, the change is -400 + 100 =
    // -300, and image column 300 is again at 300 * 2 - 300 = 300.
    const float k = zoomValue / zoom * 0.5f;
    const float halfW = (float) (getWidth() / 2), halfH = (float) (getHeight() / 2);
    startAnimation (zoomValue, (s.x - offsetX) + k * (halfW - focus.x), (s.y - offsetY) + k * (halfH - focus.y));
}

void GenericAppDocument::fitInWindow (bool animated)
{
    // fittedZoom divides by both sizes, so empty images must be turned away here.
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return;
    const float vw = (float) getWidth(), vh = (float) getHeight();
    const float iw = (float) image->width, ih = (float) image->height;
    const float f = fittedZoom (vw, vh);
    if (animated)
    {
        startAnimation (f, (vw - iw * f) * 0.5f - offsetX, (vh - ih * f) * 0.5f - offsetY);
        return;
    }
    placeFitted (f);
    afterZoomChange();
}

// The smaller of the two ratios, so that both sides fit, with five per cent left free. A 2000 x
// 1000 picture in a 1000 x 800 view gives the smaller of 0.475 and 0.76, and is shown 950 wide.
// Callers must have checked that there is an image with a size above zero.
float GenericAppDocument::fittedZoom (float viewWidth, float viewHeight) const
{
    return juce::jmin (viewWidth * 0.95f / (float) image->width, viewHeight * 0.95f / (float) image->height);
}

// Sets only zoom and offsets; repainting and the tool's cursor are left to the caller. The image
// must exist.
void GenericAppDocument::placeFitted (float f)
{
    zoom = f;
    offsetX = ((float) getWidth() - (float) image->width * f) * 0.5f;
    offsetY = ((float) getHeight() - (float) image->height * f) * 0.5f;
}

void GenericAppDocument::actualSize()
{
    if (image == nullptr)
        return;
    zoom = 1.0f;
    offsetX = ((float) getWidth() - (float) image->width) * 0.5f;
    offsetY = ((float) getHeight() - (float) image->height) * 0.5f;
    afterZoomChange();
}

// Applies the pan as well as limiting it. On an axis that would go past the limit, the offset is
// put on the limit and the caller's delta becomes zero, so the addition at the end moves nothing
// further and the caller can see which axis was stopped. Without an image neither is touched.
void GenericAppDocument::clampPan (SxPoint& delta)
{
    if (image == nullptr)
        return;
    const float vw = (float) getWidth(), vh = (float) getHeight();
    const float iw = (float) image->width, ih = (float) image->height;
    if (delta.x + offsetX >= vw - keepInView)
    {
        delta.x = 0.0f;
        offsetX = vw - keepInView;
    }
    if (iw * zoom + delta.x + offsetX <= keepInView)
    {
        delta.x = 0.0f;
        offsetX = keepInView - iw * zoom;
    }
    if (delta.y + offsetY >= vh - keepInView)
    {
        delta.y = 0.0f;
        offsetY = vh - keepInView;
    }
    if (ih * zoom + delta.y + offsetY <= keepInView)
    {
        delta.y = 0.0f;
        offsetY = keepInView - ih * zoom;
    }
    offsetX += delta.x;
    offsetY += delta.y;
    repaint();
}

// Records the present view as the start, so a call during a running animation continues from where
// the view is. A startTime of zero means that no tick has come yet; timerCallback fills it in.
void GenericAppDocument::startAnimation (float targetZoom, float xChange, float yChange)
{
    zoomAnimation.startZoom = zoom;
    zoomAnimation.startX = offsetX;
    zoomAnimation.startY = offsetY;
    zoomAnimation.zoomChange = targetZoom - zoom;
    zoomAnimation.xChange = xChange;
    zoomAnimation.yChange = yChange;
    zoomAnimation.startTime = 0;
    zoomAnimation.elapsed = 0;
    zoomAnimation.duration = 400;
    startTimer (zoomTimerId, 30);
}

void GenericAppDocument::timerCallback (int timerId)
{
    if (timerId != zoomTimerId)
        return;
    // Each tick is a single shot: the timer is started again at the end only while the duration
    // has not been reached.
    stopTimer (zoomTimerId);
    auto& a = zoomAnimation;
    const int now = (int) clock();
    if (a.startTime == 0)
        a.startTime = now;
    // The time since the first tick is added at every tick, so the animation speeds up.
    a.elapsed += now - a.startTime;
    // Keeps t at 1 or below. Beyond that the sine would fall again and the view would move back
    // from its target.
    a.elapsed = juce::jmin (a.elapsed, a.duration);
    const float t = a.duration > 0 ? (float) a.elapsed / (float) a.duration : 1.0f;
    // A quarter sine wave from start to start plus change: nothing at t = 0, about 71 per cent of
    // the change at t = 0.5 and all of it at t = 1.
    const auto ease = [t] (float b, float c) { return b + c * std::sin (t * juce::MathConstants<float>::halfPi); };
    zoom = ease (a.startZoom, a.zoomChange);
    // Offsets are cut to whole pixels, so the last one can be off its target by less than a pixel.
    // isFittedTo allows for this when it recognises a fitted picture.
    offsetX = (float) (int) ease (a.startX, a.xChange);
    offsetY = (float) (int) ease (a.startY, a.yChange);
    repaint();
    if (currentTool != nullptr)
        currentTool->updateCursor();
    if (a.elapsed < a.duration)
        startTimer (zoomTimerId, 30);
}

//==============================================================================
SxPoint GenericAppDocument::imagePointToView (const SxPoint& p) const
{
    SxPoint r = p;
    r.x = p.x * zoom + offsetX;
    r.y = p.y * zoom + offsetY;
    return r;
}

// The inverse of imagePointToView: with zoom 2 and offset 10, image column 5 lies at view column
// 20, and 20 / 2 - 10 / 2 gives 5 again.
SxPoint GenericAppDocument::viewPointToImage (SxPoint p) const
{
    SxPoint r = p;
    r.x = p.x / zoom - offsetX / zoom;
    r.y = p.y / zoom - offsetY / zoom;
    return r;
}

FloatBox GenericAppDocument::imageRectToView (FloatBox r) const
{
    return FloatBox (r.left * zoom + offsetX, r.top * zoom + offsetY, r.right * zoom + offsetX,
                     r.bottom * zoom + offsetY);
}

FloatBox GenericAppDocument::viewRectToImage (FloatBox r) const
{
    return FloatBox (r.left / zoom - offsetX / zoom, r.top / zoom - offsetY / zoom, r.right / zoom - offsetX / zoom,
                     r.bottom / zoom - offsetY / zoom);
}

juce::uint32 GenericAppDocument::getColourAtViewPoint (SxPoint p) const
{
    if (image == nullptr)
        return 0;
    const float x = p.x / zoom - offsetX / zoom;
    const float y = p.y / zoom - offsetY / zoom;
    // The test is made on the unrounded values: the cast cuts towards zero, so a point at -0.5,
    // just outside the picture, would otherwise read column 0.
    if (x >= 0.0f && y >= 0.0f && x < (float) image->width && y < (float) image->height)
        return image->getPixel ((int) x, (int) y);
    return 0;
}

//==============================================================================
SxViewTool* GenericAppDocument::readyTool()
{
    if (currentTool == nullptr || ! currentTool->isActive() || image == nullptr)
        return nullptr;
    currentTool->setDocument (this);
    return currentTool;
}

void GenericAppDocument::mouseDown (const juce::MouseEvent& e)
{
    // An interceptor takes the event whole: neither the tool nor the list of touch points learns
    // of it.
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseDown (e);
        return;
    }
    touchPoints.push_back (e);
    if (auto* tool = readyTool())
        tool->toolMouseDown (e);
}

void GenericAppDocument::mouseDrag (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseDrag (e);
        return;
    }
    for (auto it = touchPoints.begin(); it != touchPoints.end(); ++it)
        if (sxtouch::sourceIndex (*it) == sxtouch::sourceIndex (e))
        {
            // Puts the new event in the old one's place, which keeps the order of the touches;
            // framework mouse events cannot be assigned. The erased iterator is no longer valid,
            // so the loop must end here.
            touchPoints.insert (touchPoints.erase (it), e);
            break;
        }
    if (auto* tool = readyTool())
        tool->toolMouseDrag (e);
}

void GenericAppDocument::mouseUp (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseUp (e);
        return;
    }
    if (image == nullptr)
        return;
    // With a single touch left, it is removed without comparing its index; with more, only the
    // finger that was lifted goes.
    if (touchPoints.size() < 2)
    {
        if (! touchPoints.empty())
            touchPoints.pop_back();
    }
    else
    {
        const int index = sxtouch::sourceIndex (e);
        touchPoints.remove_if ([index] (const juce::MouseEvent& t) { return sxtouch::sourceIndex (t) == index; });
    }
    if (auto* tool = readyTool())
        tool->toolMouseUp (e);
}

void GenericAppDocument::mouseMove (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseMove (e);
        return;
    }
    if (auto* tool = readyTool())
        tool->toolMouseMove (e);
}

void GenericAppDocument::mouseEnter (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseEnter (e);
        return;
    }
    if (auto* tool = readyTool())
        tool->toolMouseEnter (e);
}

void GenericAppDocument::mouseExit (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
    {
        mouseIntercept->interceptMouseExit (e);
        return;
    }
    if (auto* tool = readyTool())
        tool->toolMouseExit (e);
}

void GenericAppDocument::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    if (button->getName() == "zoomOutButton")
        zoomOut();
    else if (button->getName() == "zoomInButton")
        zoomIn();
}

// Tests against a given size rather than the present one, because resized asks about the size
// before the change. A size of zero, as before the first layout, counts as not fitted.
bool GenericAppDocument::isFittedTo (float viewWidth, float viewHeight) const
{
    if (image == nullptr || image->width <= 0 || image->height <= 0 || viewWidth <= 0.0f || viewHeight <= 0.0f)
        return false;
    const float iw = (float) image->width, ih = (float) image->height;
    const float f = fittedZoom (viewWidth, viewHeight);
    // What fitInWindow left there, give or take the rounding of a pixel.
    return std::abs (zoom - f) <= f * 1.0e-4f && std::abs (offsetX - (viewWidth - iw * f) * 0.5f) < 1.0f &&
           std::abs (offsetY - (viewHeight - ih * f) * 0.5f) < 1.0f;
}

void GenericAppDocument::resized()
{
    juce::Component::resized();
    const float w = (float) getWidth(), h = (float) getHeight();
    // A picture fitted to the view stays fitted to it at its new size; one the user zoomed or
    // panned keeps its zoom and stays centred as before.
    if (! isTimerRunning (zoomTimerId) && isFittedTo (previousWidth, previousHeight))
    {
        previousWidth = w;
        previousHeight = h;
        // Only zoom and offset: a resize also comes while the window is taken down, when the
        // tool whose cursor a zoom change updates may be gone already.
        placeFitted (fittedZoom (w, h));
        repaint();
        return;
    }
    // Moves the picture by half the growth, which keeps the centre point: from 800 to 1000 wide,
    // offsetX gains 100. Before the first layout both sizes are zero and nothing is moved.
    if (previousWidth != 0.0f || previousHeight != 0.0f)
    {
        offsetX += (w - previousWidth) * 0.5f;
        offsetY += (h - previousHeight) * 0.5f;
    }
    previousWidth = w;
    previousHeight = h;
}

//==============================================================================
FloatBox GenericAppDocument::imageRectangleInView()
{
    const int w = imageCopy.getWidth(), h = imageCopy.getHeight();
    FloatBox box = wholeBox (w, h);
    box.fitCentred (
        FloatBox (0.0f, 0.0f, (float) ((int) ((float) w * zoom) - 1), (float) ((int) ((float) h * zoom) - 1)));
    const float dx = (float) (int) offsetX, dy = (float) (int) offsetY;
    return FloatBox (box.left + dx, box.top + dy, box.right + dx, box.bottom + dy);
}

namespace
{
// The grey backdrop with its checkerboard, as one opaque tile of two by two cells. The framework's
// checkerboard fill turns every visible cell into an edge-table rectangle; over a view the size of
// a large screen (or a picture zoomed far in) that table's allocation overflows. A tiled fill
// costs the same whatever the size and gives the same pixels, because the grey underneath is
// opaque.
const juce::Image& backdropTile()
{
    static const juce::Image tile = []
    {
        // Two cells of 8 pixels each way make one full period of the pattern, so the tile repeats
        // without a seam. It starts uncleared because fillAll covers it.
        juce::Image t (juce::Image::RGB, 16, 16, false);
        juce::Graphics tg (t);
        tg.setColour (juce::Colour (120, 120, 120));
        tg.fillAll();
        tg.fillCheckerBoard ({ 0.0f, 0.0f, 16.0f, 16.0f }, 8.0f, 8.0f, juce::Colour::greyLevel (0.9f).withAlpha (0.4f),
                             juce::Colour::greyLevel (0.5f).withAlpha (0.4f));
        return t;
    }();
    return tile;
}

void fillBackdrop (juce::Graphics& g, const juce::Rectangle<int>& rect)
{
    // The tile is anchored at the picture's corner, so the pattern moves with the picture when it
    // is panned.
    g.setTiledImageFill (backdropTile(), rect.getX(), rect.getY(), 1.0f);
    g.fillRect (rect);
}
} // namespace

// Gives the shown picture already scaled to the size of rect, or a null image when paint should
// scale it itself. The result refers to the cached image, so it holds only until the next call
// changes the cache.
const juce::Image& GenericAppDocument::reducedPicture (const juce::Rectangle<int>& rect)
{
    static const juce::Image none;
    const bool temporary = displayCopy.isValid() && displayImage != nullptr;
    const SxImageRgbaBytes* source = temporary ? displayImage : image;
    const juce::Image& copy = temporary ? displayCopy : imageCopy;
    // Only a reduction of the whole picture into the view is kept: the framework resamples it
    // anew on every paint, which costs more than the look's render on a large view. Enlarged or
    // partly shown pictures are drawn as before.
    if (source == nullptr || ! copy.isValid() || source->width != copy.getWidth() ||
        source->height != copy.getHeight() || rect.getWidth() <= 0 || rect.getHeight() <= 0 ||
        rect.getWidth() >= source->width || rect.getHeight() >= source->height || rect.getX() < -1 ||
        rect.getY() < -1 || rect.getRight() > getWidth() + 1 || rect.getBottom() > getHeight() + 1)
    {
        // Resetting the cache also frees its pixels while the picture is enlarged or partly
        // outside the view.
        reduced = {};
        return none;
    }
    // Only the size of rect is compared, not its position, so panning within the view reuses the
    // reduction. The generation is needed besides the source pointer because pixels can change
    // inside the same buffer.
    if (reduced.image.isValid() && reduced.generation == pictureGeneration && reduced.source == source &&
        reduced.rect.getWidth() == rect.getWidth() && reduced.rect.getHeight() == rect.getHeight())
        return reduced.image;

    const int w = rect.getWidth(), h = rect.getHeight();
    // The buffer is kept when only the picture's contents changed, so a series of previews at one
    // size does not allocate it anew.
    if (reduced.pixels == nullptr || reduced.pixels->width != w || reduced.pixels->height != h)
        reduced.pixels.reset (SxImageRgbaBytes::create (w, h));
    if (reduced.pixels == nullptr)
    {
        reduced = {};
        return none;
    }
    // Area average: every source pixel counts, as a reduction should.
    reduced.pixels->resampleFrom (*source,
                                  FloatBox (0.0f, 0.0f, (float) (source->width - 1), (float) (source->height - 1)),
                                  FloatBox (0.0f, 0.0f, (float) (w - 1), (float) (h - 1)), 3);
    // An opaque reduction is kept without alpha: drawn, it is copied instead of blended, and nothing
    // under it needs painting.
    const bool opaque = reduced.pixels->isOpaque();
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    if (! reduced.image.isValid() || reduced.image.getWidth() != w || reduced.image.getHeight() != h ||
        reduced.image.getFormat() != format)
        reduced.image = juce::Image (format, w, h, false);
    reduced.opaque = opaque;
    FloatBox all = wholeBox (w, h);
    reduced.pixels->copyToJuceImage (reduced.image, all, false);
    reduced.generation = pictureGeneration;
    reduced.source = source;
    reduced.rect = rect;
    return reduced.image;
}

// Draws the eight shadow pieces around a rectangle. They are rebuilt whenever one of the four
// coordinates changes, and otherwise only blended from the cache.
void GenericAppDocument::paintShadow (juce::Graphics& g, int x1, int y1, int x2, int y2)
{
    if (shadow.x1 != x1 || shadow.y1 != y1 || shadow.x2 != x2 || shadow.y2 != y2)
    {
        // Each piece scaled onto a clear image of its drawn size, once for this place: blending
        // onto clear pixels keeps a sample exactly and a whole-pixel offset leaves the samples
        // where they were, so each paint only blends the pieces instead of resampling them (the
        // same pixels, but for a piece's far column, which scaling in place covers a level less).

        // Where each piece lies, across and down: before the picture's first corner (at half its
        // size), along the picture's side (stretched to it), or after its second corner.
        enum Span
        {
            before,
            along,
            after
        };
        const auto& s = shadowImages();
        const struct
        {
            const juce::Image* image;
            Span across, down;
        } places[8] = { { &s.upL, before, before },  { &s.upR, after, before },   { &s.lowL, before, after },
                        { &s.lowR, after, after },   { &s.cntrT, along, before }, { &s.cntrB, along, after },
                        { &s.cntrL, before, along }, { &s.cntrR, after, along } };
        const auto spanOf = [] (Span span, int first, int second, int half, int& start, int& length)
        {
            // With first = 100, second = 500 and a piece 40 pixels wide, before gives start 80 and
            // length 20, along gives 100 and 400, and after gives 500 and 20.
            start = span == before ? first - half : span == along ? first : second;
            length = span == along ? second - first : half;
        };
        for (int i = 0; i < 8; ++i)
        {
            const auto& im = *places[i].image;
            int x = 0, y = 0, w = 0, h = 0;
            spanOf (places[i].across, x1, x2, im.getWidth() / 2, x, w);
            spanOf (places[i].down, y1, y2, im.getHeight() / 2, y, h);
            shadow.at[i] = { x, y };
            // Emptied before the test below, so a piece that is skipped this time does not leave
            // its old picture to be drawn at the new place.
            shadow.pieces[i] = juce::Image();
            if (! im.isValid() || w <= 0 || h <= 0)
                continue;
            shadow.pieces[i] = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics scaled (shadow.pieces[i]);
            scaled.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            scaled.drawImage (im, 0, 0, w, h, 0, 0, im.getWidth(), im.getHeight());
        }
        shadow.x1 = x1;
        shadow.y1 = y1;
        shadow.x2 = x2;
        shadow.y2 = y2;
    }
    // Only the shadow is drawn at this opacity; it is set back to full below because the context's
    // opacity also applies to the pictures drawn later in paint.
    g.setOpacity (0.7f);
    for (int i = 0; i < 8; ++i)
        if (shadow.pieces[i].isValid())
            g.drawImageAt (shadow.pieces[i], shadow.at[i].x, shadow.at[i].y);
    g.setOpacity (1.0f);
}

void GenericAppDocument::paint (juce::Graphics& g)
{
    if (image == nullptr || ! imageCopy.isValid())
        return;

    // Read once, so that the tool's underlay and overlay are either both considered in this paint
    // or both left out.
    const bool toolPaints = currentTool != nullptr && currentTool->isActive();
    if (toolPaints)
    {
        currentTool->setDocument (this);
        if (! suppressToolPainting)
            currentTool->paintUnderlay (g);
    }

    const FloatBox r = imageRectangleInView();
    const float L = r.left, T = r.top, R = r.right, B = r.bottom;

    // Drop shadow around the picture, 4 pixels inside it and 1 down and right.
    paintShadow (g, (int) (L + 5.0f), (int) (T + 5.0f), (int) (R - 3.0f), (int) (B - 3.0f));

    // Adds one to turn inclusive edges into a width and height: edges 25 and 974 give a width of
    // 950.
    const juce::Rectangle<int> rect ((int) L, (int) T, (int) (R - L + 1.0f), (int) (B - T + 1.0f));
    auto* app = GenericAppComponent::getInstance();
    const auto& small = reducedPicture (rect);
    if (app != nullptr && app->isHostMode (7) && ! app->showsImageInHostMode())
    {
        g.setColour (juce::Colours::white);
    }
    else if (! (small.isValid() && reduced.opaque))
    {
        // The saved state keeps the backdrop's fill and the background colour's alpha from
        // affecting the images drawn afterwards.
        juce::Graphics::ScopedSaveState state (g);
        fillBackdrop (g, rect);
        // With no main component or no settings, alpha stays zero and the checkerboard shows
        // through. Only the low byte of each stored value counts.
        int red = 255, green = 255, blue = 255, alpha = 0;
        if (auto* props = app != nullptr ? app->getUserSettings() : nullptr)
        {
            red = props->getIntValue ("backgroundColor.red", 255);
            green = props->getIntValue ("backgroundColor.green", 255);
            blue = props->getIntValue ("backgroundColor.blue", 255);
            alpha = props->getIntValue ("backgroundColor.alpha", 0);
        }
        // A clear colour leaves every pixel as it was: the fill is skipped, not blended.
        if ((alpha & 255) != 0)
        {
            g.setColour (juce::Colour::fromFloatRGBA ((float) (red & 255) / 255.0f, (float) (green & 255) / 255.0f,
                                                      (float) (blue & 255) / 255.0f, (float) (alpha & 255) / 255.0f));
            g.fillRect (rect);
        }
    }

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // The overlay and mask are stretched to this same rectangle, so they line up with the picture
    // whether it was drawn from the reduction or scaled here.
    const auto target = rect.toFloat();
    if (small.isValid())
        g.drawImageAt (small, rect.getX(), rect.getY());
    else
        g.drawImage (displayCopy.isValid() ? displayCopy : imageCopy, target);
    if (overlayCopy.isValid())
        g.drawImage (overlayCopy, target);
    if (maskCopy.isValid())
        g.drawImage (maskCopy, target);

    // The stack belongs to the render thread while a preview renders.
    if (app != nullptr && app->layerManager != nullptr && ! app->isPreviewRenderRunning() &&
        app->layerManager->getSelectedLayers().size() == 1)
        if (auto* layer = app->layerManager->getSelectedLayer())
            layer->paintOverlay (g, this, juce::Rectangle<float> (L, T, R - L + 1.0f, B - T + 1.0f),
                                 FloatBox (0.0f, 0.0f, (float) (getWidth() - 1), (float) (getHeight() - 1)));

    // Comes last, so the tool's drawing lies on top of the picture, the mask and the selected
    // layer's own overlay.
    if (toolPaints)
    {
        currentTool->setDocument (this);
        if (! suppressToolPainting)
            currentTool->paintOverlay (g, r);
    }
}
