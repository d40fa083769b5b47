#include "Gallery.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxTabs.h"

namespace
{
// A stand-in for a settings row: a caption above a horizontal slider, 44 pixels tall.
class GalleryLabelSlider : public SxComponent, public juce::Slider::Listener
{
public:
    GalleryLabelSlider (const juce::String& caption, double value)
        : SxComponent (caption + "Slider")
    {
        label.setText (caption, juce::dontSendNotification);
        label.setFont (juce::Font (12.0f));
        label.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        addAndMakeVisible (label);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0, 0.01);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff8ed2db));
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffe8e8e8));
        slider.addListener (this);
        addAndMakeVisible (slider);
        setSize (200, 44);
    }

    void resized() override
    {
        label.setBounds (0, 0, getWidth(), 18);
        slider.setBounds (0, 18, getWidth(), 24);
    }
    void sliderValueChanged (juce::Slider*) override {}

private:
    juce::Label label;
    juce::Slider slider;
};

// A tab row over a page switcher with three pages of stacked slider rows, as a look's settings
// panel shows them. The pages belong to this component, as they belong to a layer.
class SettingsPagesDemo : public juce::Component
{
public:
    explicit SettingsPagesDemo (int chosenPage)
    {
        addAndMakeVisible (tabRow);
        addAndMakeVisible (switcher);
        tabRow.setBounds (0, 4, 256, 30);
        switcher.setBounds (0, 38, 256, 342);
        switcher.tabRow = &tabRow;
        tabRow.pageController = &switcher;

        struct PageSpec
        {
            const char* name;
            const char* icon;
            std::vector<std::pair<const char*, double>> rows;
        };
        const PageSpec specs[] = {
            { "Adjust",
              "icon_Mtab_adjust",
              { { "Tone", 0.45 },
                { "Black Threshold", 0.2 },
                { "Enhance Contrast", 0.6 },
                { "Grunge 1 Strength", 0.75 },
                { "Grunge 2 Strength", 0.5 },
                { "Edge Strength", 1.0 } } },
            { "Border", "icon_Mtab_border", { { "Edge Strength", 0.8 }, { "Paper", 0.3 } } },
            { "Texture",
              "icon_Mtab_texture",
              { { "Grain", 0.4 },
                { "Paper Strength", 0.65 },
                { "Fade", 0.1 },
                { "Scratches", 0.3 },
                { "Dust", 0.55 },
                { "Stains", 0.2 },
                { "Creases", 0.7 },
                { "Vignette", 0.35 },
                { "Warmth", 0.5 } } },
        };

        for (const auto& spec : specs)
        {
            auto* page = new SxMainTabComponent (0, 1);
            page->setBounds (0, 0, 256, 1000);
            page->createLayout (5, 3);
            page->setName (spec.name);
            page->setTabImages (sxTabImage (spec.icon), sxTabImage (juce::String (spec.icon) + "_active"),
                                sxTabImage (juce::String (spec.icon) + "_active"));
            for (const auto& [caption, value] : spec.rows)
                page->addComponentFullWidth (new GalleryLabelSlider (caption, value), false);
            page->relayoutFromController();
            pages.push_back (page);
            switcher.addPage (page);
        }
        switcher.layoutTabs();
        switcher.selectPage (chosenPage, false);
        setSize (256, 380);
    }

    ~SettingsPagesDemo() override
    {
        switcher.clearPages();
        for (auto* page : pages)
            delete page;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3a3a)); }

private:
    SxTabSegmentController tabRow;
    SxMainTabController switcher;
    std::vector<SxMainTabComponent*> pages;
};
} // namespace

TW_GALLERY_SECTION ("Settings pages", [] { return std::make_unique<SettingsPagesDemo> (0); });
TW_GALLERY_SECTION ("Settings pages, tab 3", [] { return std::make_unique<SettingsPagesDemo> (2); });
