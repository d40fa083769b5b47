#include "Gallery.h"
#include "TwSamplePhoto.h"
#include "imagecore/codecs/ImageFormats.h"
#include "toolkit/SxServices.h"
#include "tools/edit/SxCreaseTool.h"
#include "tools/edit/SxLightTool.h"
#include "tools/edit/SxSegmentTool.h"
#include <memory>
#include <vector>

namespace
{
// One picture of the section: the photo drawn at a zoom into a rectangle of the section, which
// is the view the tools paint on.
class PictureView : public SxHandleView
{
public:
    PictureView (juce::Component& owner, juce::Rectangle<int> placeOnSection, float zoomFactor)
        : section (owner)
        , place (placeOnSection)
        , zoom (zoomFactor)
    {
    }

    SxPoint viewPointToImage (SxPoint p) const override
    {
        p.x = (p.x - (float) place.getX()) / zoom;
        p.y = (p.y - (float) place.getY()) / zoom;
        return p;
    }
    SxPoint imagePointToView (SxPoint p) const override
    {
        p.x = p.x * zoom + (float) place.getX();
        p.y = p.y * zoom + (float) place.getY();
        return p;
    }
    float getZoom() const override { return zoom; }
    FloatBox getVisibleImageArea() const override
    {
        return FloatBox ((float) place.getX(), (float) place.getY(), (float) place.getRight() - 1.0f,
                         (float) place.getBottom() - 1.0f);
    }
    int getTouchCount() const override { return 0; }
    void repaintView() override { section.repaint(); }
    void repaintViewArea (const juce::Rectangle<int>& r) override { section.repaint (r); }
    juce::Component* getViewComponent() override { return &section; }

    juce::Component& section;
    juce::Rectangle<int> place;
    float zoom;
};

// Segments and creases over one copy of the photo (one crease selected with its three icons and
// its call-out open), lights over another (one selected with its icons and its call-out open).
class HandleTools : public juce::Component,
                    public SxPopupService,
                    public SxSegmentToolCallback,
                    public SxLightToolCallback
{
public:
    HandleTools()
    {
        setSize (1340, 640);
        // 1500 x 1000 shown at 0.4: 600 x 400.
        photo = tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG));
        // Segments on the left picture.
        segmentList = { SxSegment (SxPoint (120, 180), SxPoint (520, 120)),
                        SxSegment (SxPoint (200, 700), SxPoint (620, 880)) };
        segments = std::make_unique<SxSegmentTool> ("segmentTool", juce::Image(), juce::Image(), juce::Image(), this);
        segments->setHandleView (&leftView);
        segments->selectedIndex = 0;

        // Creases on the same picture: the middle one is selected.
        creaseSegments = { SxSegment (SxPoint (800, 150), SxPoint (1350, 420)),
                           SxSegment (SxPoint (700, 560), SxPoint (1300, 600)),
                           SxSegment (SxPoint (900, 800), SxPoint (1400, 950)) };
        records.resize (creaseSegments.size());
        creases =
            std::make_unique<SxCreaseTool> ("creaseTool", juce::Image(), juce::Image(), juce::Image(), &creaseOwner);
        creases->setHandleView (&leftView);
        creases->selectedIndex = 1;

        // Two lights on the right picture; the second is selected.
        shading.lights.front()->selected = false;
        auto& second = shading.addLight (SxLight (0.1f, 0.35f, 0xffffffffu));
        second.selected = true;
        lights =
            std::make_unique<SxLightTool> ("lightTool", juce::Image(), juce::Image(), juce::Image(), this, &shading);
        lights->setHandleView (&rightView);

        {
            SxScopedServices asHost (SxServices { this });
            creases->showSegmentCallout (1);
            lights->showLightCallout (&second);
        }
    }

    ~HandleTools() override
    {
        creases->closeCallout();
        lights->closeCallout();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (30, 30, 30));
        for (const auto* view : { &leftView, &rightView })
            g.drawImage (photo, view->place.toFloat(), juce::RectanglePlacement::stretchToFit);
        caption (g, "Segment tool (top left, one selected) and crease tool (one selected, call-out open)",
                 leftView.place);
        caption (g, "Light tool: two lights, the right one selected, call-out open", rightView.place);

        // Under the call-outs, which are children of the section.
        const FloatBox none;
        segments->paintOverlay (g, none);
        creases->paintOverlay (g, none);
        lights->paintOverlay (g, none);
    }

    // Pop-ups of this section open on it and stay (nothing here is modal).
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }

    std::vector<SxSegment>& getSegments() override { return segmentList; }
    void segmentChanged (int) override { repaint(); }
    void segmentSelected (int) override {}
    void lightChanged (SxLight*) override { repaint(); }
    void lightSelected (SxLight*) override {}

private:
    // The creases' owner: the section's second list of segments and their records.
    struct CreaseOwner : SxCreaseToolCallback
    {
        HandleTools& section;
        explicit CreaseOwner (HandleTools& s)
            : section (s)
        {
        }
        std::vector<SxSegment>* getSegments() override { return &section.creaseSegments; }
        std::vector<SxCreaseData>* getCreaseData() override { return &section.records; }
        SxCreaseData createCreaseData() override { return {}; }
        void creaseChanged (int) override { section.repaint(); }
        void segmentSelected (int) override {}
    };

    static void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> above)
    {
        g.setColour (juce::Colour (0xffa0a8b0));
        g.setFont (12.0f);
        g.drawText (text, above.getX(), above.getY() - 20, above.getWidth(), 16, juce::Justification::left);
    }

    juce::Image photo;
    PictureView leftView { *this, { 20, 30, 600, 400 }, 0.4f };
    PictureView rightView { *this, { 700, 30, 600, 400 }, 0.4f };
    std::vector<SxSegment> segmentList, creaseSegments;
    std::vector<SxCreaseData> records;
    SxShading shading;
    CreaseOwner creaseOwner { *this };
    std::unique_ptr<SxSegmentTool> segments;
    std::unique_ptr<SxCreaseTool> creases;
    std::unique_ptr<SxLightTool> lights;
};
} // namespace

TW_GALLERY_SECTION ("Tools: segment, crease and light handles with their call-outs",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<HandleTools>();
                        return c;
                    });
