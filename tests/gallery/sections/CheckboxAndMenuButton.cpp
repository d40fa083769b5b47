/*
 * Puts check boxes and top bar buttons on dark strips so that their states can be seen side by
 * side. Each section builds a Strip, adds its controls as children, sets their states and returns
 * the strip as the component to show. The two button sections share topBarButtons, which adds the
 * buttons in the order of the icon names, and then pick buttons by child index, so that order
 * decides which button gets which state.
 */
#include "Gallery.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxUiImages.h"
#include <initializer_list>
#include <memory>

namespace
{
// A dark strip like the top bar, holding the given children at their own places.
class Strip : public SxComponent
{
public:
    Strip (int w, int h)
        : SxComponent ("strip")
    {
        setSize (w, h);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff26282b)); }
};

// A top bar strip with a button for each icon, side by side.
std::unique_ptr<Strip> topBarButtons (std::initializer_list<const char*> icons)
{
    auto strip = std::make_unique<Strip> (260, 40);
    // Buttons start at x = 5 and step by 55, so four of them land at 5, 60, 115 and 170; a fifth
    // would start at 225 in the 260-wide strip.
    int x = 5;
    for (const char* icon : icons)
    {
        auto* b = new SxMainMenuButton (icon, sxUiImage (icon), icon);
        strip->addAndMakeVisible (b);
        b->setTopLeftPosition (x, 5);
        x += 55;
    }
    return strip;
}
} // namespace

TW_GALLERY_SECTION ("Check boxes: unticked and ticked",
                    []
                    {
                        auto strip = std::make_unique<Strip> (400, 40);
                        auto* off = new SxCheckbox ("offBox", "Fast preview", nullptr);
                        auto* on = new SxCheckbox ("onBox", "Show the original", nullptr);
                        on->setChecked (true);
                        strip->addAndMakeVisible (off);
                        strip->addAndMakeVisible (on);
                        off->setTopLeftPosition (5, 5);
                        on->setTopLeftPosition (205, 5);
                        return strip;
                    });

TW_GALLERY_SECTION ("Top bar buttons: at rest, highlighted",
                    []
                    {
                        auto strip = topBarButtons ({ "tool_get-photo", "tool_save", "tool_crop", "tool_undo" });
                        // Index 3 is the fourth icon, tool_undo. getChildComponent returns a plain
                        // juce::Component, hence the cast; a null result leaves every button at
                        // rest.
                        if (auto* last = dynamic_cast<SxMainMenuButton*> (strip->getChildComponent (3)))
                            last->setHighlighted (true);
                        return strip;
                    });

TW_GALLERY_SECTION ("Top bar buttons: disabled (no photo yet), beside an enabled one",
                    []
                    {
                        auto strip = topBarButtons ({ "tool_get-photo", "tool_crop", "tool_undo", "tool_zoom-in" });
                        // Starts at 1 so that child 0, tool_get-photo, stays enabled.
                        for (int i = 1; i < strip->getNumChildComponents(); ++i)
                            strip->getChildComponent (i)->setEnabled (false);
                        return strip;
                    });
