/*
 * Shows a settings panel with three tabbed pages of slider rows. The constructor links the tab row
 * and the page switcher, builds each page from a small table, hands the pages to the switcher and
 * then selects one. Every slider is bound by pointer to a float in values, and updateFromModel()
 * brings those numbers into the rows at the end. The demo owns the pages, so its destructor takes
 * them out of the switcher before deleting them.
 */
#include "Gallery.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxTabs.h"
#include "toolkit/SxUiImages.h"
#include <deque>

namespace
{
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
        // The two controls point at each other, so a click on a tab can reach the pages and a page
        // change can reach the tabs. The link is made before any page is added.
        switcher.tabRow = &tabRow;
        tabRow.pageController = &switcher;

        struct PageContents
        {
            const char* name;
            const char* icon;
            std::vector<std::pair<const char*, double>> rows;
        };
        const PageContents demoPages[] = {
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

        for (const auto& contents : demoPages)
        {
            auto* page = new SxMainTabComponent (0, 1);
            // The height of 1000 is a starting value, far more than the switcher's 342;
            // relayoutFromController() runs once the rows are in.
            page->setBounds (0, 0, 256, 1000);
            page->createLayout (5, 3);
            page->setName (contents.name);
            page->setTabImages (sxUiImage (contents.icon), sxUiImage (juce::String (contents.icon) + "_active"),
                                sxUiImage (juce::String (contents.icon) + "_active"));
            for (const auto& [caption, value] : contents.rows)
            {
                // Each row edits a model value of its own, as an effect's rows do.
                values.push_back ((float) value);
                auto* row = new SxLabelSlider (juce::String (caption) + "Slider", page, caption, false);
                // The row keeps the address of the element just pushed, so nothing may later be
                // erased from values while the rows live. The first row, "ToneSlider", is bound to
                // values[0], which holds 0.45.
                row->setValuePointer (&values.back());
                page->addComponentFullWidth (row, false);
            }
            page->relayoutFromController();
            pages.push_back (page);
            switcher.addPage (page);
        }
        switcher.layoutTabs();
        // Pages count from 0, so a chosenPage of 2 opens "Texture". The pages have to be added and
        // laid out first.
        switcher.selectPage (chosenPage, false);
        // Brings the stored numbers into the sliders of all three pages, not just the selected
        // one.
        for (auto* page : pages)
            page->updateFromModel();
        setSize (256, 380);
    }

    ~SettingsPagesDemo() override
    {
        // The switcher holds plain pointers to the pages, so it must drop them before they are
        // deleted. It is destroyed itself only after this body has run.
        switcher.clearPages();
        for (auto* page : pages)
            delete page;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3a3a)); }

private:
    SxTabSegmentController tabRow;
    SxMainTabController switcher;
    std::vector<SxMainTabComponent*> pages;
    std::deque<float> values; // the rows' model; a deque keeps each value where it is
};
} // namespace

TW_GALLERY_SECTION ("Settings pages", [] { return std::make_unique<SettingsPagesDemo> (0); });
TW_GALLERY_SECTION ("Settings pages, tab 3", [] { return std::make_unique<SettingsPagesDemo> (2); });
