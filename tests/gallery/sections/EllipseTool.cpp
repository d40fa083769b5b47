#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "effects/RenderContext.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "support/AddonDemoLayer.h"
#include "tools/addons/EllipseAddon.h"
#include "tools/edit/SxEllipseTool.h"
#include "TwSamplePhoto.h"
#include <memory>

namespace
{
constexpr int ellipseViewW = 600, ellipseViewH = 400;

SxEllipse galleryEllipse (float cx, float cy, float rx, float ry, double turn, bool selected)
{
    SxEllipse e (SxPoint (cx, cy), SxPoint (rx, ry), turn);
    e.innerFraction = 0.4;
    e.isSelected = selected;
    e.updateCache();
    return e;
}

// The sample photograph rendered through the demonstration layer, whose effect greys the picture
// where the detail ellipses' soft mask is set, on an image view with the ellipse tool active:
// three ellipses, the middle one selected with its four edge handles and its centre. The mask is
// inverted, so each ellipse greys its inside and the ramps of their soft edges show.
class EllipseToolView : public juce::Component
{
public:
    EllipseToolView()
    {
        juce::Image photo (juce::Image::ARGB, ellipseViewW, ellipseViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        picture.reset (SxImageRgbaBytes::createFromJuceImage (photo));

        auto& addon = *layer.ellipses;
        addon.ellipses = { galleryEllipse (140, 120, 90, 60, 0.3, false),
                           galleryEllipse (330, 230, 130, 80, -0.25, true),
                           galleryEllipse (500, 110, 60, 70, 0.0, false) };
        addon.setInvert (true);
        addon.publishEllipses();
        // The soft edge is dithered: a fixed seed draws the same picture on every run.
        seedGlobalRandom (1);
        RenderContext context;
        context.input = picture.get();
        layer.render (&context);

        view.setBounds (10, 24, ellipseViewW, ellipseViewH);
        addAndMakeVisible (view);
        view.setDocumentImage (layer.outputImage);
        view.zoom = 1.0f;
        view.offsetX = 0.0f;
        view.offsetY = 0.0f;
        title.reset (caption (
            *this, "Ellipse tool: three detail ellipses (inverted mask greys their insides), the middle one selected",
            view.getX(), 4, ellipseViewW));

        tool.callback = &addon;
        tool.document = &view;
        view.currentTool = &tool;
        tool.setActive (true);
        setSize (ellipseViewW + 20, ellipseViewH + 34);
    }

    ~EllipseToolView() override { view.currentTool = nullptr; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (40, 40, 40)); }

private:
    std::unique_ptr<SxImageRgbaBytes> picture;
    tw::test::AddonDemoLayer layer;
    GenericAppDocument view;
    SxEllipseTool tool { "ellipseTool", {}, {}, {} };
    // The caption is ours to delete (the framework leaves children to their owner).
    std::unique_ptr<juce::Label> title;
};
} // namespace

TW_GALLERY_SECTION ("Tools: detail ellipses on the image view",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<EllipseToolView>();
                        return c;
                    });
