#pragma once
#include "app/GenericAppDocument.h"
#include "effects/EffectHost.h"
#include "effects/LayerCallback.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxServices.h"
#include <JuceHeader.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class SxTool;

namespace tw::test
{
// What one pointer event carries besides its position. The default is a plain left mouse
// button: the framework reports a mouse's pressure as 0 ("no pressure").
struct ToolPointer
{
    float pressure = 0.0f;
    juce::ModifierKeys modifiers; // keyboard keys; press and drag add the left button
    int clicks = 1;
    int finger = 0;
    // Pen data; the framework's defaults for a mouse.
    float orientation = 0.0f, tiltX = 0.0f, tiltY = 0.0f;
};

// A tool's whole world for a test: a real image view showing a grey picture at a chosen zoom and
// pan, the application services a tool reaches (making a tool current, area renders, the
// photo-library host that enables two-finger gestures, the view's zoom), and synthetic pointer and
// key traffic delivered through the view exactly as the framework would deliver it.
//
// Fingers: while a harness lives, an event's finger is the number carried in its rotation field
// (sxtouch::setIndexer), so several fingers can be pressed at once on one pointer source; the
// pen's orientation and tilt stay free for the tools that record them.
// Every render request and every repaint of the view is recorded.
class ToolHarness : public EffectHost, public SxToolService, public SxDocumentZoom
{
public:
    using Pointer = ToolPointer;

    struct Render
    {
        FloatBox area;
        bool flag = false;
    };

    ToolHarness (int imageWidth = 400, int imageHeight = 300, int viewWidth = 800, int viewHeight = 600);
    ~ToolHarness() override;

    GenericAppDocument& view() noexcept { return *document; }
    SxImageRgbaBytes& picture() noexcept { return *image; }

    // Places the picture without animation: a view point = image point x zoom + offset. The
    // current tool is told (updateCursor), as after any zoom change of the view.
    void setZoomAndPan (float zoom, float offsetX, float offsetY);

    // Makes the tool the view's current, active tool the way the application does (the previous
    // one is switched off first); null leaves no current tool.
    void activate (SxTool* tool) { setActiveTool (tool); }

    // Pointer traffic, in view pixels. A finger's press point and whether it has moved are kept
    // between its press and its release, so drags and releases carry them like real events.
    void press (juce::Point<float> at, Pointer p = {});
    void drag (juce::Point<float> at, Pointer p = {});
    void release (juce::Point<float> at, Pointer p = {});
    void hover (juce::Point<float> at, Pointer p = {});
    void enter (juce::Point<float> at, Pointer p = {});
    void exit (juce::Point<float> at, Pointer p = {});
    // A press and a release at one point.
    void click (juce::Point<float> at, Pointer p = {});
    // A press at the first point, drags through the rest, and a release at the last.
    void stroke (const std::vector<juce::Point<float>>& path, Pointer p = {});

    // The view point of an image point, as the view maps it now.
    juce::Point<float> toView (float imageX, float imageY) const;

    // Hands a key to the current tool as the application's key handlers do; false when there is no
    // active tool or it does not take the key.
    bool key (const juce::KeyPress& k);
    bool keyState (bool isKeyDown);

    // Pointers the view counts as pressed.
    int touchCount() const { return (int) document->getTouchPoints().size(); }

    // The view as it would be drawn now, tool overlay included.
    juce::Image snapshot();

    // Forgets the recorded renders and repaints.
    void clearRecords();
    int repaintCount() const noexcept { return (int) repaints.size(); }
    // The union of the recorded render areas; FloatBox::empty() when none was requested.
    FloatBox renderedUnion() const;

    // Recorded: the application's area renders, in image pixels, and the view's repaints, in view
    // pixels (a whole-view repaint is recorded as the view's bounds).
    std::vector<Render> renders;
    std::vector<juce::Rectangle<int>> repaints;
    // Whether the application runs under the photo-library host (two-finger pinch and pan on).
    bool photoLibraryHost = false;
    // Called after each recorded render, e.g. to show what a tool changed in the picture.
    std::function<void (FloatBox, bool)> onRender;
    // The application's busy flag, whether it shows the layer tools, and its tool strip (none).
    bool busy = false;
    bool layerTools = false;
    SxToolTabController* toolStrip = nullptr;

    // EffectHost
    void renderArea (FloatBox area, bool flag) override;
    SxTool* getCurrentTool() const override { return current; }
    void forgetTool (SxTool* tool) override;
    bool isBusy() const override { return busy; }
    bool showsLayerTools() const override { return layerTools; }
    // SxToolService
    void setActiveTool (SxTool* tool) override;
    bool isHostMode (int kind) override { return kind == 7 && photoLibraryHost; }
    SxToolTabController* getToolStrip() override { return toolStrip; }
    // SxDocumentZoom
    float getDocumentZoom() override { return document->getZoom(); }

private:
    struct FingerState
    {
        juce::Point<float> downAt;
        juce::Time downTime;
        bool moved = false;
    };
    class RepaintRecorder;

    juce::MouseEvent makeEvent (juce::Point<float> at, const Pointer& p, bool buttonDown);
    juce::Time nextTime();

    std::unique_ptr<SxImageRgbaBytes> image;
    std::unique_ptr<GenericAppDocument> document;
    std::unique_ptr<SxScopedServices> services;
    std::map<int, FingerState> fingers;
    SxTool* current = nullptr;
    juce::int64 clockMs = 1000000;

    JUCE_DECLARE_NON_COPYABLE (ToolHarness)
};

// The document a layer under test lives in: its preview picture (also its source), the tool it
// asks for made current on the harness, and counts of what the layer asked of it.
struct HarnessDocument : LayerCallback
{
    HarnessDocument (ToolHarness& harness, int width, int height)
        : h (harness)
        , preview (width, height)
    {
    }
    SxImageRgbaBytes* getPreviewImage() override { return &preview; }
    SxImageRgbaBytes* getSourceImage() override { return &preview; }
    void repaintDocument() override { ++repaints; }
    void pushUndoState() override { ++undoStates; }
    void setActiveTool (SxTool* tool) override
    {
        ++switches;
        h.activate (tool);
    }

    ToolHarness& h;
    SxImageRgbaBytes preview;
    int repaints = 0, undoStates = 0, switches = 0;
};
} // namespace tw::test
