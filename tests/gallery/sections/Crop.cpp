/*
 * Shows the two crop panels and the segment rows in fixed states, without a photo file or any
 * clicks. The crop sections draw their own picture with landscape, set the panel's image fields
 * and bounds, then call buildInterface, and only after that set the crop, which works on parts of
 * the built panel. The sections also implement the callbacks the panels ask of their owner, with
 * bodies that do nothing.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/CropController.h"
#include "panels/CropWithAspectController.h"
#include "toolkit/SxSegmentControllers.h"
#include <memory>

namespace
{
// A small landscape drawn here: sky, sun, two hills and a lake, so the crop panels have a
// picture with something to frame.
std::unique_ptr<SxImageRgbaBytes> landscape (int w, int h)
{
    // Every position is a fraction of w and h, so the scene scales with the size asked for. At 900
    // by 600 the sun sits at (558, 84) and is 108 across; both its sides come from h, which keeps
    // it round. Later shapes cover earlier ones, so the order of drawing is the order of depth.
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        // The inner block ends the life of the Graphics, and with it the drawing, before the image
        // is read for the conversion below.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (60, 110, 190), 0.0f, 0.0f, juce::Colour (250, 200, 150),
                                                 0.0f, (float) h * 0.6f, false));
        g.fillAll();
        g.setColour (juce::Colour (255, 235, 160));
        g.fillEllipse ((float) w * 0.62f, (float) h * 0.14f, (float) h * 0.18f, (float) h * 0.18f);
        juce::Path far, near;
        far.startNewSubPath (0.0f, (float) h * 0.55f);
        far.quadraticTo ((float) w * 0.3f, (float) h * 0.25f, (float) w * 0.65f, (float) h * 0.5f);
        far.lineTo ((float) w, (float) h * 0.45f);
        far.lineTo ((float) w, (float) h);
        far.lineTo (0.0f, (float) h);
        far.closeSubPath();
        g.setColour (juce::Colour (70, 100, 80));
        g.fillPath (far);
        near.startNewSubPath (0.0f, (float) h * 0.75f);
        near.quadraticTo ((float) w * 0.5f, (float) h * 0.5f, (float) w, (float) h * 0.8f);
        near.lineTo ((float) w, (float) h);
        near.lineTo (0.0f, (float) h);
        near.closeSubPath();
        g.setColour (juce::Colour (40, 80, 45));
        g.fillPath (near);
        g.setColour (juce::Colour (90, 150, 200).withAlpha (0.85f));
        g.fillEllipse ((float) w * 0.15f, (float) h * 0.82f, (float) w * 0.4f, (float) h * 0.12f);
    }
    return std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::createFromJuceImage (image));
}

// The crop panel as the frame shows it, with the rectangle pulled in from two corners.
class CropPanelSection : public juce::Component, private SxControlChangedCallback
{
public:
    explicit CropPanelSection (int aspect)
        : photo (landscape (900, 600))
    {
        panel.openedImage = photo.get();
        panel.owner = this;
        addAndMakeVisible (panel);
        panel.setBounds (0, 0, 420, 420);
        panel.buildInterface();
        if (aspect == 0)
            panel.setCrop (FloatBox (0.12f, 0.2f, 0.8f, 0.9f), 0);
        else
        {
            // Any aspect other than 0 comes here and picks segment 1; the number itself is not
            // used as an index. The panel's handler is then called directly, standing in for a
            // user's click.
            panel.aspectSegments->setSelectedSegment (1);
            panel.segmentChanged (1, panel.aspectSegments);
        }
        setSize (420, 420);
    }
    // The panel is a member, not a heap child, so it is taken out of the child list while this
    // component is still whole.
    ~CropPanelSection() override { removeChildComponent (&panel); }

private:
    void controlChanged (juce::Component*) override {}
    // Declared before panel and so destroyed after it: the panel holds a plain pointer to this
    // image.
    std::unique_ptr<SxImageRgbaBytes> photo;
    CropController panel;
};

// The fixed-aspect crop panel, built as its show operation builds it but without the call-out:
// a 3:2 photo cut to the shape of a 4:5 portrait.
class CropWithAspectSection : public juce::Component, private CropWithAspectCallback
{
public:
    CropWithAspectSection()
        : aspect (SxImageRgbaBytes::create (400, 500))
        , controller (this)
    {
        auto photo = landscape (900, 600);
        controller.setBounds (0, 0, 420, 420);
        // Scales 900 by 600 by 0.7 to 630 by 420, which keeps the 3:2 shape. This must come before
        // the next line, because release leaves photo null.
        controller.previewImage = photo->toJuceImage().createCopy().rescaled (630, 420);
        // Gives up ownership here, so the picture is not deleted when the constructor returns. The
        // aspect image, by contrast, stays owned by this section.
        controller.sourceImage = photo.release();
        controller.aspectImage = aspect.get();
        addAndMakeVisible (controller);
        controller.buildInterface();
        // Starts from the whole picture, so the fit to the 400 by 500 shape begins from a known
        // rectangle.
        controller.insideComponent->setNormalisedCrop (FloatBox (0.0f, 0.0f, 1.0f, 1.0f));
        controller.insideComponent->fitCropToAspect();
        setSize (420, 420);
    }
    ~CropWithAspectSection() override { removeChildComponent (&controller); }

private:
    bool cropFinished (juce::Component*, SxImageRgbaBytes*) override { return false; }
    std::unique_ptr<SxImageRgbaBytes> aspect;
    CropWithAspectController controller;
};

// Both segment rows: a fixed row of three and the crop panel's scrolling strip (fitting and
// overflowing).
class SegmentsSection : public juce::Component
{
public:
    SegmentsSection()
    {
        setSize (420, 150);
        fixed.setBounds (10, 10, 300, 30);
        addAndMakeVisible (fixed);
        fixed.addSegment ("Small", 1);
        fixed.addSegment ("Medium", 1);
        fixed.addSegment ("Large", 1);
        fixed.buildSegments();
        fixed.setSelectedSegment (1);

        // The width is set before the segments are built. Two segments of 100 take 200 of the 420
        // pixels and fit, while the seven of the strip below need 700 and overflow.
        fitting.segmentWidth = 100;
        fitting.setBounds (0, 55, 420, 27);
        addAndMakeVisible (fitting);
        fitting.addSegment ("Custom");
        fitting.addSegment ("Square");
        fitting.buildSegments();
        sxSetEnabled (fitting, true);

        overflowing.segmentWidth = 100;
        overflowing.setBounds (0, 100, 420, 27);
        addAndMakeVisible (overflowing);
        for (auto* t : { "Custom", "Square", "2:3", "3:2", "3:4", "5:4", "16:9" })
            overflowing.addSegment (t);
        overflowing.buildSegments();
        sxSetEnabled (overflowing, true);
        overflowing.setSelectedSegment (2);
        // JUCE calls resized only when the size really changes, so the height goes to 28 and back
        // to 27 to force a new layout now that the segments and the selection are in place.
        overflowing.setBounds (0, 100, 420, 28);
        overflowing.setBounds (0, 100, 420, 27);
    }

private:
    SegmentController fixed { false };
    SxScrollingSegmentController fitting { true }, overflowing { true };
};
} // namespace

TW_GALLERY_SECTION ("Segment controllers", [] { return std::make_unique<SegmentsSection>(); });
TW_GALLERY_SECTION ("Crop panel: custom rectangle", [] { return std::make_unique<CropPanelSection> (0); });
TW_GALLERY_SECTION ("Crop panel: square", [] { return std::make_unique<CropPanelSection> (1); });
TW_GALLERY_SECTION ("Crop panel: fixed aspect", [] { return std::make_unique<CropWithAspectSection>(); });
