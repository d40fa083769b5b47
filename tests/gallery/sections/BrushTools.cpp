#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "tools/brushes/SxBrushLineTool.h"
#include "tools/brushes/SxBrushTool.h"
#include "tools/brushes/SxColorBrushTool.h"
#include "tools/edit/SxPointListLineTool.h"
#include "TwSamplePhoto.h"
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int brushViewW = 340, brushViewH = 226;

// The owners the tools paint for: a mask, a colour layer, recorded stroke points.
struct BrushGalleryMaskOwner : SxBrushToolCallback
{
    SxImageAlphaByte* getBrushMask() override { return &mask; }
    SxImageAlphaByte mask { brushViewW, brushViewH };
};

struct BrushGalleryPaintOwner : SxColorBrushToolCallback
{
    SxImageRgbaBytes* getPaintImage() override { return &paint; }
    float getDabSpacing (float width) override { return width / 5.0f; }
    SxImageRgbaBytes paint { brushViewW, brushViewH };
};

// Draws the recorded points as the brush would lay them, as the stroke-recording owners do.
struct BrushGalleryStrokeOwner : SxBrushLineToolCallback
{
    float getDabSpacing (float width) override { return width / 5.0f; }
    void lineStrokePoint (SxTool*, SxPoint p, SxPoint, SxBrush*, bool) override { points.push_back (p); }
    void lineStrokeFinished (SxTool*, const SxPointList&) override {}
    bool rendersStrokeArea() override { return false; }
    void lineStrokeHook (SxTool*, juce::Graphics& g, SxToolDocument* view, const FloatBox&) override
    {
        if (view == nullptr)
            return;
        const float r = 20.0f * view->getZoom();
        g.setColour (juce::Colour (255, 210, 60).withAlpha (0.35f));
        for (const auto& p : points)
        {
            const SxPoint v = view->imagePointToView (p);
            g.fillEllipse (v.x - r, v.y - r, 2.0f * r, 2.0f * r);
        }
    }
    std::vector<SxPoint> points;
};

struct BrushGalleryLineOwner : SxPointListLineToolCallback
{
    void pointClicked (SxPoint, bool) override {}
    void lineDrawn (SxPointList, bool) override {}
};

juce::MouseEvent brushGalleryEvent (juce::Component& view, juce::Point<float> at, juce::Point<float> downAt)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now;
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &view, &view, now, downAt, now, 1, at != downAt);
}

// A gentle S across the view, where every tool's stroke runs.
std::vector<juce::Point<float>> brushGalleryPath()
{
    std::vector<juce::Point<float>> path;
    for (int i = 0; i <= 40; ++i)
    {
        const float t = (float) i / 40.0f;
        path.push_back ({ 50.0f + 230.0f * t, 115.0f + 55.0f * std::sin (t * 6.2831853f) });
    }
    return path;
}

// Four image views of the sample photograph, each with one brush tool active and stopped in the
// middle of a stroke: the mask brush (red mask overlay, ring cursor), the colour brush (its paint
// shown over the picture), the recording line brush (its owner's preview of the points and the
// ring), and the free-hand line (grey-and-white trail with its end circles).
class BrushToolViews : public juce::Component
{
public:
    BrushToolViews()
    {
        // Drawn small into a cleared picture, so that every pixel is written.
        juce::Image photo (juce::Image::ARGB, brushViewW, brushViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        for (int i = 0; i < 4; ++i)
        {
            pictures.emplace_back (SxImageRgbaBytes::createFromJuceImage (photo));
            views.push_back (std::make_unique<GenericAppDocument>());
            auto& view = *views.back();
            view.setBounds (10 + (i % 2) * (brushViewW + 10), 24 + (i / 2) * (brushViewH + 30), brushViewW, brushViewH);
            addAndMakeVisible (view);
            view.setDocumentImage (pictures.back().get());
            view.zoom = 1.0f;
            view.offsetX = 0.0f;
            view.offsetY = 0.0f;
        }
        const char* titles[] = { "Mask brush: red mask while painting, ring cursor",
                                 "Colour brush: the paint shown before the render",
                                 "Line brush: the recorded points, ring cursor",
                                 "Free-hand line: the trail and its ends" };
        for (int i = 0; i < 4; ++i)
            captions.emplace_back (
                caption (*this, titles[i], views[(size_t) i]->getX(), views[(size_t) i]->getY() - 16, brushViewW));

        mask.callback = &maskOwner;
        colour.callback = &paintOwner;
        colour.setColor (sxpixel::makeWord (255, 40, 120, 255));
        colour.setOpacity (0.8f);
        line.lineCallback = &strokeOwner;
        freeLine.callback = &lineOwner;

        const auto path = brushGalleryPath();
        strokeWithMouse (*views[0], mask, path);
        strokeWithMouse (*views[1], colour, path);
        // The recording brush takes the scripted road.
        activate (*views[2], line);
        line.beginStrokeAt ((int) path.front().x, (int) path.front().y);
        for (const auto& p : path)
            line.continueStrokeTo ((int) p.x, (int) p.y);
        strokeWithMouse (*views[3], freeLine, path);
        setSize (2 * brushViewW + 30, 2 * (brushViewH + 30) + 4);
    }

    ~BrushToolViews() override
    {
        for (auto& view : views)
            view->currentTool = nullptr;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (40, 40, 40)); }

private:
    // The captions are ours to delete (the framework leaves children to their owner).
    std::vector<std::unique_ptr<juce::Label>> captions;
    static void activate (GenericAppDocument& view, SxTool& tool)
    {
        tool.document = &view;
        view.currentTool = &tool;
        tool.setActive (true);
    }

    // Press and drag along the path, and stay pressed: the stroke is caught in the middle.
    static void strokeWithMouse (GenericAppDocument& view, SxTool& tool, const std::vector<juce::Point<float>>& path)
    {
        activate (view, tool);
        view.mouseDown (brushGalleryEvent (view, path.front(), path.front()));
        for (size_t i = 1; i < path.size(); ++i)
            view.mouseDrag (brushGalleryEvent (view, path[i], path.front()));
    }

    std::vector<std::unique_ptr<SxImageRgbaBytes>> pictures;
    std::vector<std::unique_ptr<GenericAppDocument>> views;
    BrushGalleryMaskOwner maskOwner;
    BrushGalleryPaintOwner paintOwner;
    BrushGalleryStrokeOwner strokeOwner;
    BrushGalleryLineOwner lineOwner;
    SxBrushTool mask { "maskBrush", {}, {}, {}, false };
    SxColorBrushTool colour { "colourBrush", {}, {}, {}, false };
    SxBrushLineTool line { "lineBrush", {}, {}, {}, false };
    SxPointListLineTool freeLine { "freeLine", {}, {}, {}, false };
};
} // namespace

TW_GALLERY_SECTION ("Tools: brushes and the free-hand line on the image view",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<BrushToolViews>();
                        return c;
                    });
