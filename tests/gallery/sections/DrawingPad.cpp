#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include "toolkit/SxServices.h"
#include "toolkit_extra/SxDrawCanvas.h"
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The free area of a small application window: the effect controls start at its right edge and
// the preset bar at its bottom, which is what the dialog centres itself on.
class DrawingPadStage : public SxComponent, public SxPopupService
{
public:
    DrawingPadStage()
        : SxComponent ("drawingPadStage")
    {
        setSize (900, 440);
        effectControls.setComponentID ("effectControlComponent");
        presetBar.setComponentID ("presetControlComponent");
        addChildComponent (effectControls);
        addChildComponent (presetBar);
        effectControls.setBounds (900, 0, 10, 440);
        presetBar.setBounds (0, 440, 900, 10);
        mask = std::make_unique<SxImageAlphaByte> (1400, 500);
        std::memset (mask->pixels, 255, (size_t) 1400 * 500);
    }
    ~DrawingPadStage() override
    {
        // The pop-up is a child of this stage; the dialog only holds it weakly.
        dialog.reset();
        removeChildComponent (&effectControls);
        removeChildComponent (&presetBar);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3d42)); }
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }

    juce::Component effectControls, presetBar;
    std::unique_ptr<SxImageAlphaByte> mask;
    std::unique_ptr<SxDrawCanvasDialogComponent> dialog;
};

// A hand-written looking word: a few loops along a line, then an underline, in pad coordinates.
std::vector<SxPointList> signatureStrokes()
{
    SxPointList loops, underline;
    // Points about as close as the pad records them (a seventh of the brush), so the dabs join.
    for (int i = 0; i <= 1600; ++i)
    {
        const float t = (float) i / 1600.0f;
        const float a = t * 5.0f * 2.0f * 3.14159265f;
        loops.push_back (
            SxPoint (120.0f + t * 420.0f + 28.0f * std::sin (a), 120.0f - 42.0f * std::cos (a) * (1.0f - 0.4f * t)));
    }
    for (int i = 0; i <= 480; ++i)
        underline.push_back (SxPoint (100.0f + 1.0f * (float) i, 200.0f - 0.015f * (float) i));
    return { loops, underline };
}
} // namespace

TW_GALLERY_SECTION ("Drawing pad dialog: a signature drawn on the pad",
                    []
                    {
                        auto stage = std::make_unique<DrawingPadStage>();
                        stage->dialog = std::make_unique<SxDrawCanvasDialogComponent> ("drawCanvasDialog", nullptr);
                        {
                            SxScopedServices asHost { SxServices { stage.get() } };
                            stage->dialog->buildInterface (signatureStrokes(), stage->mask.get(), "Sign here");
                        }
                        stage->dialog->setBrushDiameter (9.0f);
                        if (auto* pad = stage->dialog->getCanvas())
                            pad->redrawAllStrokes();
                        return stage;
                    });
