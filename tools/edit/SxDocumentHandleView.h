#pragma once
#include "effects/EffectHost.h"
#include "toolkit/SxViewTool.h"
#include "tools/edit/SxHandleView.h"
#include <memory>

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
    bool isBusyRendering() const override { return EffectHost::getInstance().isBusy(); }

    SxToolDocument& document;
};

// The view a handle tool maps its gestures through: one set from outside (tests, the gallery), else
// a view over the tool's document, made again when the document changes.
class SxHandleViewSource
{
public:
    void set (SxHandleView* view) noexcept { chosen = view; }

    SxHandleView* get (SxToolDocument* document)
    {
        if (chosen != nullptr)
            return chosen;
        if (document == nullptr)
            return nullptr;
        if (documentView == nullptr || &documentView->document != document)
            documentView = std::make_unique<SxDocumentHandleView> (*document);
        return documentView.get();
    }

private:
    SxHandleView* chosen = nullptr;
    std::unique_ptr<SxDocumentHandleView> documentView;
};
