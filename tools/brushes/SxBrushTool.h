#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxTool.h"
#include <JuceHeader.h>
#include <memory>

// What a brush tool asks of its owner: the mask to paint, where a dab really lands, how far apart
// dabs sit along a drag, and the end of a stroke.
class SxBrushToolCallback
{
public:
    virtual void brushStrokeStarted() {}
    virtual SxImageAlphaByte* getBrushMask() { return nullptr; }
    // An owner may move or snap the point, or carry its own data in weight and extras.
    virtual SxPoint mapBrushPoint (SxPoint imagePoint) { return imagePoint; }
    virtual float getDabSpacing (float dabWidth) { return dabWidth * 0.125f; }
    virtual void brushStrokeEnded (SxTool*) {}
    // The mask took new dabs in the area, just before the tool asks for it to be rendered.
    virtual void brushMaskPainted (const FloatBox&) {}

protected:
    ~SxBrushToolCallback() = default;
};

// The pressure a pointer event paints with. A mouse reports no valid pressure (the framework gives
// 0); it paints at full strength.
float brushPressureOf (const juce::MouseEvent& e) noexcept;

// A cursor picture of a dab: its bytes as alpha, white where they are above greyBelowOrAt and grey
// where the dab fades out, so that the picture reads on light and dark photos alike. Null when the
// picture cannot be made.
std::unique_ptr<SxImageRgbaBytes> brushDabPicture (const SxImageAlphaByte& dab, int greyBelowOrAt);

// Paints into, or erases from, the owner's mask with a round dab while the pointer drags over the
// image view. One pointer paints; two run the base pinch and pan, and nothing is painted until
// every pointer is up. The tool hides the system cursor and draws a brush-sized ring (or a picture
// of the dab) itself. It owns no mask; without a callback it ignores the pointer.
class SxBrushTool : public SxTool
{
public:
    SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                 bool erase);
    ~SxBrushTool() override;

    // Each rebuilds the brush; a larger or smaller diameter also repaints the cursor's area.
    void setOpacity (float value);
    void setDiameter (float value);
    void setSoftness (float value);

    void updateCursor() override;
    void setActive (bool on) override;
    void paintOverlay (juce::Graphics&, const FloatBox& area) override;
    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseUp (const juce::MouseEvent&) override;
    void toolMouseMove (const juce::MouseEvent&) override;
    void toolMouseEnter (const juce::MouseEvent&) override;
    void toolMouseExit (const juce::MouseEvent&) override;

    // Where no pointer is over the view.
    static constexpr float noPointer = -1000.0f;

    SxBrushToolCallback* callback = nullptr; // not owned
    std::unique_ptr<SxBrush> brush;
    // The diameter is meant in view pixels: the dab is rebuilt for the zoom at each press.
    bool zoomRelativeSize = false;
    SxPoint lastPoint;
    FloatBox dirtyArea = FloatBox::empty(); // image area touched by the current stroke
    std::unique_ptr<SxImageRgbaBytes> cursorImage;
    juce::Image cursorFrameworkImage;
    SxPoint pointerPosition { noPointer, noPointer }; // view pixels
    bool outlineCursor = true;                        // a ring; false: a picture of the dab
    bool twoFingerGesture = false;
    float opacity = 0.5f;
    float diameter = 40.0f;
    float softness = 1.0f;
    bool erase = false;
    bool maskOverlayHidden = false;
    bool strokeActive = false;
    bool strokeMoved = false;

protected:
    void rebuildBrush();
    int dabWidth() const;
    // The event's integer view position in image pixels (weight 1, extras 0).
    SxPoint imagePointOf (const juce::MouseEvent& e) const;
    // Repaints the old and the new cursor square and makes (x, y) the pointer position.
    void repaintCursorMovingTo (int x, int y);
    // Draws the cursor picture, at half its pixel size, centred on the pointer.
    void paintCursor (juce::Graphics&);
    // Asks the application to render that image area.
    static void requestRender (const FloatBox& area, bool duringGesture);
    // Tells the owner its mask took new dabs there, then asks for the area to be rendered.
    void renderPaintedArea (const FloatBox& area, bool duringGesture);
    // (p.x - h, p.y - h, p.x + h, p.y + h).
    static FloatBox boxAround (const SxPoint& p, float h) noexcept;
    bool pointerIsValid() const noexcept { return pointerPosition.x != noPointer && pointerPosition.y != noPointer; }

private:
    // Rebuilds the brush and, while the tool is active on a view, its cursor.
    void settingChanged();
    void placeDab (const SxPoint& p, float pressure);
    float dabHalfSize() const;

    JUCE_DECLARE_NON_COPYABLE (SxBrushTool)
};
