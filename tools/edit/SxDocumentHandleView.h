#pragma once
#include "toolkit/SxViewTool.h"
#include "tools/edit/SxHandleView.h"

// The handle tools' view over the image view they serve (the tool's document).
class SxDocumentHandleView : public SxHandleView
{
public:
    explicit SxDocumentHandleView (SxToolDocument& view)
        : document (view)
    {
    }

    SxPoint viewPointToImage (SxPoint p) const override { return document.viewPointToImage (p); }
    SxPoint imagePointToView (SxPoint p) const override { return document.imagePointToView (p); }
    float getZoom() const override { return document.getZoom(); }
    FloatBox getVisibleImageArea() const override { return document.getVisibleImageArea(); }
    int getTouchCount() const override { return (int) document.getTouchPoints().size(); }
    void repaintView() override { document.getViewComponent().repaint(); }
    void repaintViewArea (const juce::Rectangle<int>& area) override { document.getViewComponent().repaint (area); }
    juce::Component* getViewComponent() override { return &document.getViewComponent(); }

    SxToolDocument& document;
};
