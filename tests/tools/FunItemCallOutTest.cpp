#include "imagecore/pixels/SxImage.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxViewTool.h"
#include "tools/placement/SxBubbleItem.h"
#include "tools/placement/SxFunItem.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace
{
SxImageRgbaBytes* calloutPicture (int w, int h)
{
    auto* p = new SxImageRgbaBytes (w, h);
    for (int i = 0; i < w * h; ++i)
        p->pixels[i] = 0x808080ffu;
    return p;
}

// The host's image view as a document at zoom 1 without pan, so that the call-out opens inside the
// host's window as it does over the application's image view.
class HostImageDocument : public SxToolDocument
{
public:
    explicit HostImageDocument (juce::Component& viewComponent)
        : view (viewComponent)
    {
    }

    juce::Component& getViewComponent() override { return view; }
    std::vector<juce::MouseEvent> getTouchPoints() const override { return {}; }
    float getZoom() const override { return 1.0f; }
    SxPoint getImageSize() override { return SxPoint (800.0f, 500.0f); }
    void setZoom (float, bool) override {}
    void setZoomAnimated (float, const SxPoint&, bool) override {}
    void fitInWindow (bool) override {}
    void clampPan (SxPoint&) override {}
    SxViewTool* getCurrentTool() const override { return nullptr; }
    void setCurrentTool (SxViewTool*) override {}
    SxPoint viewPointToImage (SxPoint p) const override { return p; }
    SxPoint imagePointToView (const SxPoint& p) const override { return p; }
    FloatBox imageRectToView (FloatBox r) const override { return r; }
    FloatBox getImageBounds() override { return { 0.0f, 0.0f, 799.0f, 499.0f }; }
    FloatBox getVisibleImageArea() override { return getImageBounds(); }
    float getPreviewScale() override { return 800.0f / 1024.0f; }

private:
    juce::Component& view;
};

// Opens the item's editor call-out again and again, closing each from inside its modal loop, the
// odd ones with Escape and the even ones as a release outside would. Returns how many closed.
int openAndCloseEditor (SxFunItem& item, int times)
{
    int closed = 0;
    for (int i = 0; i < times; ++i)
    {
        const bool byEscape = (i % 2) == 1;
        juce::MessageManager::callAsync (
            [&closed, byEscape]
            {
                auto* box = dynamic_cast<SxCallOutBox*> (juce::Component::getCurrentlyModalComponent());
                if (box == nullptr)
                    return;
                if (byEscape)
                    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                else
                    box->dismiss();
                ++closed;
            });
        item.showEditorCallOut();
        if (juce::Component::getCurrentlyModalComponent() != nullptr)
            break;
    }
    return closed;
}

struct EditedItem
{
    const char* name;
    std::function<std::unique_ptr<SxFunItem>()> make;
};
} // namespace

// Each opening builds the call-out around the item's own editor and each closing must hand the
// editor back and free the box: run under LeakSanitizer, anything kept per opening shows up.
TEST (FunItemCallOut, EachEditorOpensAndClosesFiftyTimes)
{
    if (! tw::test::PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    const std::vector<EditedItem> items = {
        { "placed picture",
          []
          {
              auto item = std::make_unique<SxFunItem>();
              item->setImage (calloutPicture (120, 80), true);
              return item;
          } },
        { "speech bubble",
          []
          {
              auto bubble = std::make_unique<SxBubbleItem>();
              bubble->setImage (calloutPicture (260, 180), true);
              bubble->textArea = FloatBox { 20.0f, 14.0f, 239.0f, 117.0f };
              bubble->text = "Fifty times";
              return std::unique_ptr<SxFunItem> (std::move (bubble));
          } },
    };
    for (const auto& made : items)
    {
        SCOPED_TRACE (made.name);
        tw::test::PopupTestHost host (true);
        HostImageDocument document (host.imageView);
        auto item = made.make();
        item->documentView = &document;
        item->centre = SxPoint (300.0f, 300.0f);
        item->size = SxPoint (120.0f, 80.0f);
        item->updateCorners();
        item->buildEditor();
        ASSERT_NE (item->editorPanel, nullptr);

        EXPECT_EQ (openAndCloseEditor (*item, 50), 50);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (host.shown.size(), 50u);
        // The editor is back with the item, out of every box.
        EXPECT_EQ (item->editorPanel->getParentComponent(), nullptr);
        EXPECT_FALSE (item->editorPanel->isOnDesktop());
    }
}
