#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxBrush.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxTool.h"
#include "tools/brushes/SxBrushTool.h"
#include <JuceHeader.h>
#include <memory>

// The owner of a colour brush: the brush owner's questions plus the picture to paint.
class SxColorBrushToolCallback : public SxBrushToolCallback
{
public:
    virtual SxImageRgbaBytes* getPaintImage() = 0;

protected:
    ~SxColorBrushToolCallback() = default;
};

// Paints a colour into the owner's RGBA picture, or erases its alpha, with a round dab along the
// pointer's path; the same stroke rules as the mask brush (one pointer paints, two pinch, dabs at
// the owner's spacing, the touched box rendered after each event). The dab itself is the system
// cursor. Pressure is not used: opacity and softness act through the dab. Without a callback, or
// while the owner has no picture, the pointer is ignored.
class SxColorBrushTool : public SxTool
{
public:
    SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                      const juce::Image& down, bool erase);
    ~SxColorBrushTool() override;

    // Later dabs only; nothing is redrawn.
    void setColor (juce::uint32 packed) noexcept { color = packed; }
    void setOpacity (float value);
    void setDiameter (float value);
    void setSoftness (float value);

    void updateCursor() override;
    void setActive (bool on) override;
    void paintOverlay (juce::Graphics&, const FloatBox& area) override;
    void toolMouseDown (const juce::MouseEvent&) override;
    void toolMouseDrag (const juce::MouseEvent&) override;
    void toolMouseUp (const juce::MouseEvent&) override;

    SxColorBrushToolCallback* callback = nullptr; // not owned
    std::unique_ptr<SxBrush> brush;
    SxPoint lastPoint;
    FloatBox dirtyArea = FloatBox::empty();
    bool twoFingerGesture = false;
    juce::uint32 color = 0x0000ffffu; // opaque red (bytes alpha, red, green, blue in memory)
    float opacity = 0.5f;
    float diameter = 40.0f;
    float softness = 1.0f;
    bool erase = false;
    bool paintOverlayHidden = false;
    bool strokeActive = false;
    bool strokeMoved = false;

private:
    void rebuildBrush();
    void settingChanged();
    float dabHalfSize() const;
    void placeDab (SxImageRgbaBytes& image, const SxPoint& p);
    SxPoint mappedPoint (const juce::MouseEvent& e) const;
    FloatBox boxAround (const SxPoint& p) const;

    JUCE_DECLARE_NON_COPYABLE (SxColorBrushTool)
};
