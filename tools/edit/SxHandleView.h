#pragma once
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

// The image view as the handle tools (segments, creases, lights) use it: the mapping between view
// and image coordinates, the zoom, where the picture lies, how many pointers are down and the
// repaints. The tools reach the real view through it, and tests drive the tools' gestures on a
// plain mapping without any window.
class SxHandleView
{
public:
    virtual ~SxHandleView() = default;

    virtual SxPoint viewPointToImage (SxPoint p) const = 0;
    virtual SxPoint imagePointToView (SxPoint p) const = 0;
    // View pixels per image pixel.
    virtual float getZoom() const = 0;
    // The rectangle the picture occupies in the view (inclusive edges; all zero without one).
    virtual FloatBox getVisibleImageArea() const = 0;
    // Pointers that are down; a lone pointer is listed while pressed and gone by its release.
    virtual int getTouchCount() const = 0;
    virtual void repaintView() = 0;
    virtual void repaintViewArea (const juce::Rectangle<int>& area) = 0;
    // The view's component, for placing pop-ups beside a point of it (null: view coordinates are
    // the pop-up parent's).
    virtual juce::Component* getViewComponent() { return nullptr; }
    // True while the application renders the whole picture (some overlays stay out of its way).
    virtual bool isBusyRendering() const { return false; }
};

// The small icons beside a selected handle, 22 x 22 each, placed round a centre point c (a
// segment's midpoint or a light's handle).
namespace SxHandleIcons
{
enum Kind
{
    close = 0,
    edit = 1,
    clone = 3
};

constexpr int iconSize = 22;

// The inclusive square of an icon (centre - 11 .. centre + 10): close at (c.x, c.y - 28) when
// closeAbove, else (c.x - 25, c.y - 12); clone at (c.x + 25, c.y - 12); edit at (c.x - 25,
// c.y - 12). Any other kind gives the square centred on c itself.
FloatBox square (const SxPoint& c, int kind, bool closeAbove) noexcept;

// Inclusive hit test of a square grown by grow pixels on every side (the growth is skipped for
// the empty box and an all-zero box, as every growth of a box is).
bool hits (const FloatBox& square, const SxPoint& q, float grow) noexcept;

// A box grown by amount on every side, unless it is the empty box or all zero.
FloatBox grown (const FloatBox& box, float amount) noexcept;

// The compiled-in icon pictures, each loaded once.
const juce::Image& closeImage();
const juce::Image& cloneImage();
const juce::Image& editImage();

// Draws an icon into its square at full opacity.
void draw (juce::Graphics& g, const juce::Image& image, const FloatBox& square);
} // namespace SxHandleIcons
