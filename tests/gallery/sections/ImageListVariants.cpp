#include "Gallery.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxImageListVariants.h"

namespace
{
// The list variants: a grid where each click adds or removes a name (three chosen here, shown in the
// caption since the grid itself marks no choice), and the one-row strip of pre-composed thumbnails.
class ImageListVariantsSection : public juce::Component
{
public:
    ImageListVariantsSection()
    {
        setSize (900, 330);

        multi.setImageSource ("Tarnishworks_Thumbnail_Overlays", {});
        multi.columns = 3;
        multi.setBounds (0, 24, 254, 300);
        multi.rebuild();
        for (size_t i : { 1u, 4u, 2u })
            if (i < multi.buttons.size())
                multi.buttonClicked (multi.buttons[i]);
        addAndMakeVisible (multi);

        juce::StringArray chosen;
        for (const auto& name : multi.selectedNames)
            chosen.add (name);
        caption.setText ("Chosen: " + chosen.joinIntoString (", "), juce::dontSendNotification);
        caption.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        caption.setFont (juce::Font (12.0f));
        caption.setBounds (0, 0, 270, 22);
        addAndMakeVisible (caption);

        stripBack.colour = juce::Colour (32, 32, 32);
        stripBack.setOpaque (true);
        stripBack.setBounds (270, 24, 630, 140);
        addAndMakeVisible (stripBack);
        strip.setImageSource ("Tarnishworks_Thumbnail_Backgrounds", {});
        strip.setBounds (0, 10, 630, SxHorizontalMobileImageList::stripHeight);
        strip.rebuild();
        stripBack.addAndMakeVisible (strip);
    }

private:
    juce::Label caption;
    MultiSelectionImageList multi { "multi", false, false, juce::String() };
    ColorComponent stripBack;
    SxHorizontalMobileImageList strip { "strip" };
};
} // namespace

TW_GALLERY_SECTION ("Image list variants: multi-selection grid, horizontal strip",
                    [] { return std::make_unique<ImageListVariantsSection>(); });
