#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <memory>
#include "toolkit/SxEyedropperView.h"
#include "toolkit/SxViewTool.h"
#include <JuceHeader.h>
#include <list>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The image view: shows the document image at a zoom factor and a pan offset over a drop shadow
// and a checkerboard, with an optional temporary image, overlay image and red mask tint on top.
// It animates zoom changes, keeps the picture in place when resized, and routes pointer events
// to an intercepting control or to the current tool.
//
// Everything runs on the message thread except the five image setters (setDocumentImage,
// setDisplayImage, setOverlayImage, setMaskOverlay, repaintImageArea), which take the message
// manager lock first and so may be called from a worker thread.
class GenericAppDocument : public juce::Component,
                           public juce::Button::Listener,
                           public juce::MultiTimer,
                           public SxToolDocument,
                           public SxEyedropperView
{
public:
    GenericAppDocument();
    ~GenericAppDocument() override;

    // Image setters (any thread).
    virtual void setDisplayImage (SxImageRgbaBytes* image);
    virtual void setOverlayImage (SxImageRgbaBytes* image, const FloatBox* area);
    virtual void setMaskOverlay (SxImageAlphaByte* mask, const FloatBox* area);

    // Queries.
    FloatBox getImageBounds() override;
    FloatBox getVisibleImageArea() override;
    float getPreviewScale() override;
    SxPoint getImageSize() override;

    virtual void setDocumentImage (SxImageRgbaBytes* image);
    virtual void repaintImageArea (const FloatBox& area);

    // Zoom and pan.
    virtual void zoomOut();
    virtual void zoomIn();
    virtual void setZoom (float zoomValue, bool animated);
    virtual SxPoint getViewState (float newZoom);
    virtual void setZoomAnimated (float zoomValue, const SxPoint& focus, bool animated);
    virtual void fitInWindow (bool animated);
    // The zoom that fits the picture into a view of that size, and that zoom centred in the view
    // (both with an image set).
    float fittedZoom (float viewWidth, float viewHeight) const;
    void placeFitted (float f);
    // Whether zoom and offsets are what fitInWindow gives for a view of that size.
    bool isFittedTo (float viewWidth, float viewHeight) const;
    virtual void actualSize();
    virtual void clampPan (SxPoint& delta);

    // The zoom steps: the step that zoomIn (and setZoom for its argument) and zoomOut give.
    static float zoomStepUp (float z) noexcept;
    static float zoomStepDown (float z) noexcept;

    // Coordinate conversions (read zoom and offsets, change nothing).
    SxPoint imagePointToView (const SxPoint& p) const override;
    SxPoint viewPointToImage (SxPoint p) const override;
    FloatBox imageRectToView (FloatBox r) const override;
    FloatBox viewRectToImage (FloatBox r) const;
    juce::uint32 getColourAtViewPoint (SxPoint p) const override;
    void setMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept) override
    {
        mouseIntercept = intercept;
    }
    GenericAppDocumentMouseInterceptCallback* getMouseIntercept() const override { return mouseIntercept; }
    std::vector<juce::MouseEvent> getTouchPoints() const override { return { touchPoints.begin(), touchPoints.end() }; }

    // The view as its tools see it.
    juce::Component& getViewComponent() override { return *this; }
    float getZoom() const override { return zoom; }
    SxViewTool* getCurrentTool() const override { return currentTool; }
    void setCurrentTool (SxViewTool* tool) override { currentTool = tool; }

    // Framework overrides.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

    // The zoom animation's clock (milliseconds); tests replace it.
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    struct ZoomAnimation
    {
        float startZoom = 0, startX = 0, startY = 0, zoomChange = 0, xChange = 0, yChange = 0;
        int startTime = 0, elapsed = 0, duration = 0;
    };

    bool suppressToolPainting = false;
    SxViewTool* currentTool = nullptr; // not owned
    float zoom = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    SxImageRgbaBytes* image = nullptr; // not owned, not counted
    juce::Image imageCopy;
    juce::Component* emptyViewImage = nullptr; // owned child
    SxImageRgbaBytes* displayImage = nullptr;  // counted
    juce::Image displayCopy;
    SxImageRgbaBytes* overlayImage = nullptr; // counted
    juce::Image overlayCopy;
    SxImageAlphaByte* maskImage = nullptr;       // not owned, not counted
    SxImageRgbaBytes* maskColourImage = nullptr; // owned
    juce::Image maskCopy;
    ZoomAnimation zoomAnimation;
    // Pointer events are not assignable, so a list (entries are replaced by erase and insert).
    std::list<juce::MouseEvent> touchPoints;
    GenericAppDocumentMouseInterceptCallback* mouseIntercept = nullptr; // not owned

    // Animation timer id.
    static constexpr int zoomTimerId = 100;
    // Pixels of the image that panning and zooming keep inside the view.
    static constexpr float keepInView = 45.0f;

private:
    // The active tool, told that it works on this view, while an image is shown; null otherwise.
    SxViewTool* readyTool();
    void afterZoomChange();
    void startAnimation (float targetZoom, float xChange, float yChange);
    // Replaces copy by image's framework snapshot, or copies the box into it when its size matches.
    static void refreshCopy (SxImageRgbaBytes& image, juce::Image& copy, const FloatBox* box);
    FloatBox imageRectangleInView();
    // The shown picture reduced to the rectangle it fills on screen, made again only when the picture
    // or the rectangle changed; invalid when the picture is not reduced or does not fit the view.
    const juce::Image& reducedPicture (const juce::Rectangle<int>& rect);

    // Counts the changes of the shown picture's pixels (the document's and the temporary image's).
    juce::uint32 pictureGeneration = 0;
    struct ReducedPicture
    {
        juce::Image image;
        std::unique_ptr<SxImageRgbaBytes> pixels; // the reduction, before it becomes framework pixels
        juce::uint32 generation = 0;
        const SxImageRgbaBytes* source = nullptr;
        juce::Rectangle<int> rect;
        // Every pixel opaque: the image is RGB and hides the backdrop under it.
        bool opaque = false;
    } reduced;

    // The picture's drop shadow in its eight pieces, each already scaled to the size it is drawn at
    // around the picture's corners x1, y1, x2, y2: drawn again only where it lies, not resampled.
    struct ScaledShadow
    {
        int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
        juce::Image pieces[8];
        juce::Point<int> at[8];
    } shadow;
    void paintShadow (juce::Graphics& g, int x1, int y1, int x2, int y2);

    float previousWidth = 0.0f, previousHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (GenericAppDocument)
};
