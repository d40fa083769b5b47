#include "Gallery.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxImageListRows.h"

namespace
{
// The thumbnail lists: an inline grid, a texture row in a column of effect controls, and the
// row's sliding panel as it stands once open beside those controls (the gallery has no main
// window to slide it into, so it is placed by hand; its 50 extra pixels are clipped as they are
// beyond the window's edge).
class ImageListsSection : public juce::Component
{
public:
    ImageListsSection()
    {
        setSize (900, 430);

        grid.setImageSource ("Tarnishworks_Thumbnail_Borders", {});
        grid.columns = 3;
        grid.setBounds (0, 0, 254, 420);
        grid.rebuild();
        grid.selectImageIndex (4);
        addAndMakeVisible (grid);

        controls.colour = juce::Colour (52, 52, 52);
        controls.setOpaque (true);
        controls.setBounds (270, 0, 256, 430);
        addAndMakeVisible (controls);
        paper = std::make_unique<SxLabelImageListSlider> ("paperStrengthImageSlider", nullptr, "Paper Strength",
                                                          "Tarnishworks_Thumbnail_Backgrounds", "Papers", false, false,
                                                          juce::String(), true, true, false);
        controls.addAndMakeVisible (*paper);
        sxSetBoundsExpression (*paper, "0, 20, left + parent.width, top + 60");
        paper->selectImageNamed ("C:\\Textures\\Aged-Paper13.jpg");
        grunge = std::make_unique<SxLabelImageListSlider> ("grungeStrengthImageSlider", nullptr, "Grunge Strength",
                                                           "Tarnishworks_Thumbnail_Overlays", "Grunge", false, false,
                                                           juce::String(), true, true, false);
        controls.addAndMakeVisible (*grunge);
        sxSetBoundsExpression (*grunge, "0, 90, left + parent.width, top + 60");
        grunge->selectImageNamed ("Overlay_06");

        clip.setBounds (540, 0, 256, 430);
        addAndMakeVisible (clip);
        if (auto* panel = grunge->imageList->panel)
        {
            // Shown as it stands once open, pictures and all.
            grunge->imageList->showGridPictures();
            clip.addAndMakeVisible (panel);
            panel->setBounds (0, 0, 256 + 50, 430);
        }
    }

    ~ImageListsSection() override
    {
        // The panel belongs to its list; take it back before the clip goes.
        if (grunge != nullptr && grunge->imageList->panel != nullptr)
            clip.removeChildComponent (grunge->imageList->panel);
    }

private:
    GenericImageList grid { false, false, juce::String(), false };
    ColorComponent controls;
    juce::Component clip;
    std::unique_ptr<SxLabelImageListSlider> paper, grunge;
};
} // namespace

TW_GALLERY_SECTION ("Image lists: grid, texture rows, open panel",
                    [] { return std::make_unique<ImageListsSection>(); });
