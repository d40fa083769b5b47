#include "Gallery.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxPanels.h"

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

namespace
{
int frameColour = (int) 0x3080d0ffu; // packed: alpha, red, green, blue from the lowest byte

// The list with a colour chip in its panel: the closed opener in a column of effect controls, its
// sliding panel as it stands once open (placed by hand, as the gallery has no main window; the
// 50 pixels beyond the window's edge are clipped), and the same list shown in a call-out's content.
class ColorPickerImageListSection : public juce::Component
{
public:
    ColorPickerImageListSection()
    {
        setSize (900, 430);

        controls.colour = juce::Colour (52, 52, 52);
        controls.setOpaque (true);
        controls.setBounds (0, 0, 256, 430);
        addAndMakeVisible (controls);
        openerCaption.setText ("Frame", juce::dontSendNotification);
        openerCaption.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        openerCaption.setFont (juce::Font (12.0f));
        openerCaption.setBounds (10, 30, 150, 23);
        controls.addAndMakeVisible (openerCaption);
        configure (sliding, "Frames");
        controls.addAndMakeVisible (sliding);
        sliding.setTopLeftPosition (256 - 55, 20);
        sliding.selectImageIndex (2);

        slideClip.setBounds (270, 0, 256, 430);
        addAndMakeVisible (slideClip);
        if (sliding.panel != nullptr)
        {
            slideClip.addAndMakeVisible (sliding.panel);
            sliding.panel->setBounds (0, 0, 256 + 50, 430);
        }

        configure (callOut, "Borders");
        callOut.selectImageIndex (4);
        if (callOut.callOutContent != nullptr)
        {
            addAndMakeVisible (callOut.callOutContent);
            callOut.callOutContent->setBounds (540, 0, 300, 430);
        }
    }

    ~ColorPickerImageListSection() override
    {
        // The panel and the call-out content belong to their lists; take them back first.
        if (sliding.panel != nullptr)
            slideClip.removeChildComponent (sliding.panel);
        if (callOut.callOutContent != nullptr)
            removeChildComponent (callOut.callOutContent);
    }

private:
    static void configure (SxColorPickerImageList& list, const juce::String& title)
    {
        list.setImageSource ("Tarnishworks_Thumbnail_Borders", {});
        list.thumbSize = 65;
        list.columns = 3;
        list.hasOpener = true;
        list.title = title;
        list.setSize (50, 50);
        list.rebuild();
        // The panels are shown here as they stand once open, pictures and all.
        list.showGridPictures();
    }

    ColorComponent controls;
    juce::Label openerCaption;
    juce::Component slideClip;
    SxColorPickerImageList sliding { "frames", "Frame Color", &frameColour, false, false, juce::String() };
    SxColorPickerImageList callOut {
        "borders", "Border Color", &frameColour, false, true, "0, 0, left + 300, top + 430"
    };
};
} // namespace

TW_GALLERY_SECTION ("Image list variants: colour chip in the panel, sliding and in a call-out",
                    [] { return std::make_unique<ColorPickerImageListSection>(); });
