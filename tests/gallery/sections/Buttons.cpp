/*
 * Registers three gallery sections that put the toolkit's buttons, images and tiled strips side by
 * side. Each factory makes a container of fixed size, places its specimens and captions at fixed
 * coordinates, and hands the container to the caller. Registration only stores the function; the
 * components are made when the gallery builds its content.
 */
#include "Gallery.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"

namespace
{
// An image button with a normal and a pressed picture, drawn at half their pixel size.
SxImageButton* imageButton (const juce::String& name, const juce::String& normal, const juce::String& down)
{
    auto* b = new SxImageButton (name);
    const auto up = sxUiImage (normal), pressed = sxUiImage (down);
    // The first two states share one picture and differ only by the faint white overlay on the
    // second; the third has its own.
    b->setImages (false, true, true, up, 1.0f, {}, up, 1.0f, juce::Colour (0x20ffffff), pressed, 1.0f, {});
    // Integer halves, so 51 pixels become 25; callers then only set the position.
    b->setSize (up.getWidth() / 2, up.getHeight() / 2);
    return b;
}
} // namespace

static std::unique_ptr<juce::Component> makeTextButtons()
{
    auto c = std::make_unique<SxComponent> ("threeImageButtons");
    c->setSize (440, 86);
    struct Variant
    {
        const char* text;
        bool activeLook, highlighted, enabled;
    };
    const Variant variants[] = { { "Cancel", false, false, true },
                                 { "Apply", true, false, true },
                                 { "Selected", false, true, true },
                                 { "Disabled", true, false, false } };
    int x = 0;
    // Steps of 110 leave gaps of 10 between buttons 100 wide; the fourth ends at 430, inside the
    // 440 wide container.
    for (const auto& s : variants)
    {
        auto* b = new SxThreeImageButton (s.text, s.text, s.activeLook);
        b->highlighted = s.highlighted;
        b->setBounds (x, 18, 100, 27);
        c->addAndMakeVisible (b);
        sxSetEnabled (*b, s.enabled);
        // activeLook is tested first, so Apply and Disabled both read "active look" and only
        // Selected reads "highlighted".
        caption (*c, s.activeLook ? "active look" : (s.highlighted ? "highlighted" : "normal"), x, 0, 100);
        x += 110;
    }
    // As high as the buttons above but 320 wide instead of 100, to show the shape stretched.
    auto* wide = new SxThreeImageButton ("wide", "A wider three-slice button", false);
    wide->setBounds (0, 54, 320, 27);
    c->addAndMakeVisible (wide);
    return c;
}

TW_GALLERY_SECTION ("Buttons: three-slice text buttons", makeTextButtons);

static std::unique_ptr<juce::Component> makeImageButtons()
{
    auto c = std::make_unique<SxComponent> ("imageButtons");
    c->setSize (440, 120);
    // Packed colours: alpha, red, green, blue from the lowest byte.
    auto* round = new SxRoundRectangleButton ("round", "Rounded", "A rounded button", 6, (int) 0xd4c34fffu,
                                              (int) 0xffffffffu, (int) 0x343434ffu, (int) 0x83701cffu);
    round->setBounds (0, 18, 100, 26);
    c->addAndMakeVisible (round);
    caption (*c, "rounded rectangle", 0, 0, 110);

    auto* tool = imageButton ("tool", "butn_tool", "butn_tool-down");
    tool->setTopLeftPosition (120, 18);
    c->addAndMakeVisible (tool);
    auto* dialog = imageButton ("dialog", "butn_blu-dialog-r", "butn_blu-dialog-r-down");
    dialog->setTopLeftPosition (190, 18);
    c->addAndMakeVisible (dialog);
    // The same picture serves as normal and pressed, so pressing brings no change of image.
    auto* dark = imageButton ("dark", "butn_blk-dialog-r", "butn_blk-dialog-r");
    dark->setTopLeftPosition (300, 18);
    c->addAndMakeVisible (dark);
    caption (*c, "image buttons", 120, 0, 200);

    int x = 0;
    for (const char* name : { "icon_tab_home", "icon_tab_home_down", "tool_move", "tool_move_active",
                              "check_box_square_inactive", "check_box_square_active" })
    {
        // The name is both the component's name and the key of its picture. Six boxes of 24 in
        // steps of 34 run from 0 to 194.
        auto* image = new SxImageComponent (name);
        image->setImage (sxUiImage (name), juce::RectanglePlacement::centred);
        image->setBounds (x, 70, 24, 24);
        c->addAndMakeVisible (image);
        x += 34;
    }
    caption (*c, "image components", 0, 98, 200);
    return c;
}

TW_GALLERY_SECTION ("Buttons: rounded, image buttons, images", makeImageButtons);

static std::unique_ptr<juce::Component> makeTiles()
{
    auto c = std::make_unique<SxComponent> ("tiles");
    c->setSize (440, 110);
    auto* top = new HorizontalTileComponent (sxUiImage ("ui_rpanel-top-left"), sxUiImage ("ui_rpanel-top-center"),
                                             sxUiImage ("ui_rpanel-top-right"));
    top->setBounds (0, 0, 260, 27);
    c->addAndMakeVisible (top);
    auto* bottom =
        new HorizontalTileComponent (sxUiImage ("ui_rpanel-bottom-left"), sxUiImage ("ui_rpanel-bottom-center"),
                                     sxUiImage ("ui_rpanel-bottom-right"));
    // Starts at 27, where the top strip ends, so the two join into one panel 54 high.
    bottom->setBounds (0, 27, 260, 27);
    c->addAndMakeVisible (bottom);
    auto* bar = new HorizontalTileComponent (sxUiImage ("ui_bpanel-left"), sxUiImage ("ui_bpanel-center"),
                                             sxUiImage ("ui_bpanel-right"));
    bar->setBounds (0, 62, 260, 27);
    c->addAndMakeVisible (bar);
    caption (*c, "panel and bar from tiles", 0, 92, 200);

    int x = 280;
    // The tuple type is spelled out because the loop can only deduce a braced list whose elements
    // have one type. The boxes differ in shape, 100 by 50 then 50 by 80, and the second ends at
    // 440, the container's right edge.
    for (auto [name, w, h] : { std::tuple<const char*, int, int> { "icon_png", 100, 50 },
                               std::tuple<const char*, int, int> { "drag-image-here_smaller", 50, 80 } })
    {
        const auto icon = sxUiImage (name);
        auto* fill = new SxScaleToFillImageButton ("fill", nullptr, false);
        fill->setImages (false, true, true, icon, 1.0f, {}, icon, 1.0f, juce::Colour (0x30ffffff), icon, 0.8f, {});
        fill->setBounds (x, 0, w, h);
        c->addAndMakeVisible (fill);
        x += w + 10;
    }
    caption (*c, "scale to fill", 280, 92, 150);
    return c;
}

// The shared "Buttons:" prefix sorts this file's sections next to each other, this one first, and
// lets --section Buttons pick them together.
TW_GALLERY_SECTION ("Buttons: horizontal tiles and scale-to-fill", makeTiles);
