#pragma once
#include "toolkit/SxServices.h"
#include "tools/edit/SxHandleView.h"
#include <JuceHeader.h>
#include <vector>

// A view of the handle tools without a window: image point p shows at p * zoom + offset, the
// picture occupies area, and the test says how many pointers are down.
class PlainHandleView : public SxHandleView
{
public:
    PlainHandleView (float z, float ox, float oy)
        : zoom (z)
        , offsetX (ox)
        , offsetY (oy)
    {
    }

    SxPoint viewPointToImage (SxPoint p) const override
    {
        p.x = (p.x - offsetX) / zoom;
        p.y = (p.y - offsetY) / zoom;
        return p;
    }
    SxPoint imagePointToView (SxPoint p) const override
    {
        p.x = p.x * zoom + offsetX;
        p.y = p.y * zoom + offsetY;
        return p;
    }
    float getZoom() const override { return zoom; }
    FloatBox getVisibleImageArea() const override { return area; }
    int getTouchCount() const override { return touches; }
    void repaintView() override { ++fullRepaints; }
    void repaintViewArea (const juce::Rectangle<int>& r) override { areaRepaints.push_back (r); }

    float zoom, offsetX, offsetY;
    FloatBox area { 0.0f, 0.0f, 0.0f, 0.0f };
    int touches = 0;
    int fullRepaints = 0;
    std::vector<juce::Rectangle<int>> areaRepaints;
};

// Plays one pointer on a tool with pressAt, dragTo and releaseAt, in image coordinates.
template <typename Tool>
struct OnePointer
{
    Tool& tool;
    PlainHandleView& view;

    SxPoint toView (float x, float y) const { return view.imagePointToView (SxPoint (x, y)); }
    void pressImage (float x, float y)
    {
        view.touches = 1;
        tool.pressAt (toView (x, y));
    }
    void dragImage (float x, float y)
    {
        view.touches = 1;
        tool.dragTo (toView (x, y));
    }
    void releaseImage (float x, float y)
    {
        view.touches = 0;
        tool.releaseAt (toView (x, y));
    }
    void pressView (SxPoint q)
    {
        view.touches = 1;
        tool.pressAt (q);
    }
    void dragView (SxPoint q)
    {
        view.touches = 1;
        tool.dragTo (q);
    }
    void releaseView (SxPoint q)
    {
        view.touches = 0;
        tool.releaseAt (q);
    }
};

// A pop-up host with a parent of a chosen size, counting what it was asked.
struct PopupStub : SxPopupService
{
    juce::Component parent;
    int shown = 0, hidden = 0;

    PopupStub (int width, int height) { parent.setSize (width, height); }
    void showModalPopup (juce::Component*, int) override { ++shown; }
    void hideModalPopup (juce::Component*) override { ++hidden; }
    juce::Component* getPopupParent() override { return &parent; }
};

// The first component named name of type T in the tree under root (root included), or null.
template <typename T>
T* findNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        if (auto* t = dynamic_cast<T*> (&root))
            return t;
    for (auto* child : root.getChildren())
        if (auto* found = findNamed<T> (*child, name))
            return found;
    return nullptr;
}
