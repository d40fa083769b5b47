/*
 * Lays out four gallery sections of small controls, each made by a function that fills a
 * fixed-size parent and returns it. Controls that need a callback get a file-wide object that does
 * nothing, apart from one that paints stripes. Controls that would animate or fade are stopped and
 * put in their end state by hand, so that a single picture shows them settled.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxButtonVariants.h"
#include "toolkit/SxCategoryImageList.h"
#include "toolkit/SxComboBox.h"
#include "toolkit/SxContainers.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit/SxIndicators.h"
#include "toolkit/SxNumberFields.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Adds nothing to the base class, whose own handlers are enough for fields nobody edits.
struct QuietNumbers : public EditableNumberCallback
{
};
// At file scope because the fields are given its address and live on after the function that makes
// them returns.
QuietNumbers quietNumbers;

struct QuietCombo : public SxComboBoxCallback
{
    void comboBoxChanged (juce::Component*) override {}
};
// Shared by address as well, so it too must outlast the combo boxes.
QuietCombo quietCombo;

// A small picture drawn here: a dusk gradient with a sun, for the thumbnails.
SxImageRgbaBytes* makeScene (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (40, 60, 120), 0.0f, 0.0f, juce::Colour (230, 140, 60), 0.0f,
                                             (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (255, 220, 120));
    // For a 300 by 200 scene the sun is 60 across with its corner at (180, 70), and the ground
    // painted after it covers y 150 to 200. The caller owns the returned image.
    g.fillEllipse ((float) w * 0.6f, (float) h * 0.35f, (float) h * 0.3f, (float) h * 0.3f);
    g.setColour (juce::Colour (30, 30, 40));
    g.fillRect (0, h * 3 / 4, w, h / 4);
    return SxImageRgbaBytes::createFromJuceImage (image);
}

// Paints on behalf of the component that is given its address, using that component's current
// size.
struct Stripes : public SxPaintComponentCallback
{
    void paintComponent (juce::Component* c, juce::Graphics& g) override
    {
        for (int x = 0; x < c->getWidth(); x += 8)
        {
            // The hue runs with x over the width and stays below 1, so the last stripe does not
            // return to the first one's red. At width 100 there are 13 stripes, the last at x 96
            // with hue 0.96 and cut to 4 pixels. A width of 0 skips the loop, so nothing is
            // divided by it.
            g.setColour (juce::Colour::fromHSV ((float) x / (float) c->getWidth(), 0.6f, 0.9f, 1.0f));
            g.fillRect (x, 0, 8, c->getHeight());
        }
    }
};
Stripes stripes;
} // namespace

static std::unique_ptr<juce::Component> makeNumbersAndCombos()
{
    auto c = std::make_unique<SxComponent> ("numbersAndCombos");
    c->setSize (640, 110);
    caption (*c, "editable number", 0, 0, 120);
    auto* editable = new EditableNumber ("+0", &quietNumbers);
    editable->setBounds (10, 22, 36, 18);
    c->addAndMakeVisible (editable);
    caption (*c, "non-editable", 120, 0, 100);
    auto* fixed = new NonEditableNumber ("42", &quietNumbers);
    fixed->setBounds (130, 22, 36, 18);
    c->addAndMakeVisible (fixed);

    auto* holder = new SxComponent ("comboHolder");
    holder->setBounds (240, 18, 260, 24);
    c->addAndMakeVisible (holder);
    auto* row = new SxLabelComboBox ("qualityCombo", "Quality", &quietCombo, 200);
    holder->addAndMakeVisible (row);
    row->addItem ("High", 1);
    row->addItem ("Medium", 2);
    row->addItem ("Low", 3);
    // No notification flag is passed here; a change that is reported ends in quietCombo, which
    // ignores it.
    row->setSelectedId (2);
    caption (*c, "labelled combo box", 240, 0, 200);

    caption (*c, "font mode", 0, 56, 120);
    auto* fonts = new SxComboBox ("textFontComboBox", 250, true);
    juce::Array<juce::Font> all;
    juce::Font::findFonts (all);
    // Ids start at 1 because JUCE keeps 0 for no selection. The id also serves as the counter:
    // once it reaches 13 the remaining fonts are passed over, so the list holds at most twelve,
    // however many are installed.
    int id = 1;
    for (auto& f : all)
        if (id <= 12)
            fonts->addItem (f.getTypefaceName(), id++);
    fonts->setSelectedId (1, juce::dontSendNotification);
    fonts->setBounds (10, 76, 220, 26);
    c->addAndMakeVisible (fonts);

    caption (*c, "disabled", 260, 56, 120);
    auto* off = new SxComboBox ("off", -1, false);
    off->addItem ("Unavailable", 1);
    off->setSelectedId (1, juce::dontSendNotification);
    off->setBounds (260, 76, 160, 24);
    c->addAndMakeVisible (off);
    // Disabled after its item is chosen, so the greyed box still has text to show.
    sxSetEnabled (*off, false);
    return c;
}

TW_GALLERY_SECTION ("Further: number fields and combo boxes", makeNumbersAndCombos);

static std::unique_ptr<juce::Component> makeButtonVariants()
{
    auto c = std::make_unique<SxComponent> ("buttonVariants");
    c->setSize (700, 150);
    caption (*c, "colour swatches (the fourth: an empty slot)", 0, 0, 240);
    // The three arrays are read by the same index, one entry per swatch. The casts on the last
    // colour pick the constructor with a byte alpha, giving the fully transparent fill of the
    // empty slot.
    const juce::Colour fills[] = { juce::Colour (200, 50, 10), juce::Colour (79, 195, 212), juce::Colour (240, 200, 40),
                                   juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 0) };
    const juce::Colour frames[] = { juce::Colours::white, juce::Colours::white, juce::Colours::black,
                                    juce::Colours::transparentBlack };
    // Only the first swatch goes without a frame, so its white frame colour is passed but not
    // asked for.
    const bool framed[] = { false, true, true, true };
    for (int i = 0; i < 4; ++i)
    {
        auto* swatch = new SxColorButton (juce::String (i), fills[i], frames[i], framed[i]);
        swatch->setBounds (10 + i * 40, 20, 30, 30);
        c->addAndMakeVisible (swatch);
    }
    caption (*c, "hold-to-compare", 250, 0, 100);
    auto* original = new SxOriginalButton ("originalButton");
    const auto eye = sxUiImage ("butn_close");
    // One picture serves all three states, and only the last is dimmed, to 0.6. The leading false
    // leaves the size to setBounds below.
    original->setImages (false, true, true, eye, 1.0f, {}, eye, 1.0f, {}, eye, 0.6f, {});
    original->setBounds (260, 20, 30, 30);
    c->addAndMakeVisible (original);

    caption (*c, "arrow button", 360, 0, 120);
    auto* arrow = new SxRightArrowThreeImageButton ("more", "More options");
    arrow->setBounds (360, 20, 160, 27);
    c->addAndMakeVisible (arrow);

    caption (*c, "tiled buttons (centred)", 0, 60, 200);
    auto* tiles = new SxTiledButtons (1);
    tiles->setBounds (0, 78, 300, 60);
    c->addAndMakeVisible (tiles);
    // Plain tiles drawn here, so that the captions read on them.
    juce::Image face (juce::Image::ARGB, 160, 80, true), down (juce::Image::ARGB, 160, 80, true);
    {
        // Both Graphics objects end with this block, before the images are handed to the buttons.
        juce::Graphics g (face);
        g.setColour (juce::Colour (60, 64, 70));
        g.fillRoundedRectangle (4.0f, 4.0f, 152.0f, 72.0f, 10.0f);
        juce::Graphics gd (down);
        gd.setColour (juce::Colour (79, 195, 212));
        gd.fillRoundedRectangle (4.0f, 4.0f, 152.0f, 72.0f, 10.0f);
    }
    for (auto* label : { "One", "Two", "Three" })
        tiles->addButton (face, face, down, label);
    // Runs after the bounds are set and the last tile is added, so that one pass places all three.
    tiles->layoutButtons();

    auto* toolsHolder = new SxComponent ("toolsHolder");
    toolsHolder->setBounds (330, 70, 270, 70);
    c->addAndMakeVisible (toolsHolder);
    // Makes a new button on each call, since a component can have only one parent and the row
    // needs two.
    auto makeTool = [] (const juce::String& name)
    {
        auto* b = new SxImageButton (name);
        const auto tool = sxUiImage ("butn_tool");
        b->setImages (false, true, true, tool, 1.0f, {}, tool, 1.0f, {}, tool, 1.0f, {});
        return b;
    };
    auto* holding = new SxToolHoldingComponent ("toolRow", "Tools", makeTool ("brush"), makeTool ("eraser"));
    toolsHolder->addAndMakeVisible (holding);
    return c;
}

TW_GALLERY_SECTION ("Further: button variants", makeButtonVariants);

static std::unique_ptr<juce::Component> makeIndicators()
{
    auto c = std::make_unique<SxComponent> ("indicators");
    c->setSize (900, 240);
    caption (*c, "page dots", 0, 0, 100);
    auto* dots = new SxCircleTabsComponent (5);
    dots->setBounds (0, 18, 140, 20);
    c->addAndMakeVisible (dots);
    // The order matters: bounds first, then the dots, and only then is one of them made active.
    dots->buildDots();
    dots->setActiveDot (2);

    caption (*c, "notify badge", 160, 0, 100);
    auto* notify = new SxNotifyButton ("notify", sxUiImage ("butn_close"), "News");
    notify->setTopLeftPosition (170, 18);
    notify->setHighlighted (true);
    c->addAndMakeVisible (notify);
    notify->setCount (3);

    caption (*c, "fading message (held)", 0, 60, 200);
    auto* stage = new SxComponent ("fadeStage");
    stage->setBounds (0, 78, 360, 160);
    c->addAndMakeVisible (stage);
    auto* fade = new SxAlertFadeMessage ("fade", "Registered", nullptr, 800, stage);
    // The message receives its stage through the constructor. Stopping timer 1 keeps that timer
    // from carrying the fade on, and full alpha undoes whatever level the message had at that
    // moment.
    fade->stopTimer (1);
    fade->setAlpha (1.0f);

    caption (*c, "slide-down text dialog (landed)", 400, 0, 260);
    auto* dialog = new SxTextEditSimpleDialog ("edit", nullptr, "Hello there", juce::Font (15.0f), true);
    // Passing false drops the running animation without jumping to its target, so the bounds set
    // below are the ones that remain. Were the animation left running, it would go on moving the
    // dialog away from them.
    dialog->animator.cancelAllAnimations (false);
    c->addAndMakeVisible (dialog);
    dialog->setBounds (420, 20, 400, 200);
    return c;
}

TW_GALLERY_SECTION ("Further: indicators and small dialogs", makeIndicators);

static std::unique_ptr<juce::Component> makeContainers()
{
    auto c = std::make_unique<SxComponent> ("containers");
    c->setSize (900, 260);
    caption (*c, "border", 0, 0, 80);
    auto* border = new SxBorderComponent (juce::Colour (150, 150, 150));
    border->setBounds (10, 20, 50, 50);
    c->addAndMakeVisible (border);
    caption (*c, "colour bar", 80, 0, 80);
    auto* bar = new ScColorVerticalBar();
    // The value is too large for a positive int; the cast keeps its 32 bits as they are. The badge
    // below is given its colour the same way.
    bar->setColor ((int) 0xd4c34fffu);
    bar->setBounds (100, 20, 10, 50);
    c->addAndMakeVisible (bar);
    caption (*c, "count badge", 140, 0, 90);
    auto* badge = new SxNotificationCircleComponent();
    badge->setColor ((int) 0x202020ffu);
    badge->setBounds (150, 20, 40, 40);
    c->addAndMakeVisible (badge);
    caption (*c, "painted by owner", 240, 0, 120);
    auto* painted = new SxPaintComponent ("painted", &stripes);
    painted->setBounds (250, 20, 100, 50);
    c->addAndMakeVisible (painted);

    caption (*c, "category thumbnail", 0, 90, 140);
    auto* category = new CategoryImageListButton();
    category->setBounds (10, 110, 70, 70);
    c->addAndMakeVisible (category);
    category->setCategory ({ { "Borders", "Tarnishworks_Thumbnail_Borders" } });

    caption (*c, "custom image: empty, chosen", 100, 90, 260);
    // Each chooser sits in a holder with fixed bounds and is given none of its own here; the two
    // differ in that only the second gets an image.
    auto* emptyChooser = new SxComponent ("emptyChooserHolder");
    emptyChooser->setBounds (100, 110, 260, 60);
    c->addAndMakeVisible (emptyChooser);
    emptyChooser->addAndMakeVisible (new SxCustomImageComponent ("customImageComponent", "Your image"));
    auto* fullChooser = new SxComponent ("fullChooserHolder");
    fullChooser->setBounds (100, 180, 260, 60);
    c->addAndMakeVisible (fullChooser);
    auto* chosen = new SxCustomImageComponent ("customImageComponent2", "Your image");
    fullChooser->addAndMakeVisible (chosen);
    // The scene is freed when this function returns, before the chooser is painted, so setImage
    // has to take what it needs during the call.
    std::unique_ptr<SxImageRgbaBytes> scene (makeScene (300, 200));
    chosen->setImage (scene.get());

    caption (*c, "slide-in panel", 420, 0, 200);
    auto* slide = new SxSlideInComponent ("slide", nullptr);
    auto* content = new juce::Label ({}, "Panel content goes here");
    content->setColour (juce::Label::textColourId, juce::Colours::white);
    content->setBounds (10, 10, 220, 24);
    slide->showPanel ("Options", content, "Done");
    // Timer 50 is stopped and the bounds expression emptied before the panel gets fixed bounds. In
    // the other order, either could still move the panel after setBounds had placed it.
    slide->stopTimer (50);
    sxSetBoundsExpression (*slide, {});
    c->addAndMakeVisible (slide);
    slide->setBounds (430, 20, 256, 230);
    return c;
}

TW_GALLERY_SECTION ("Further: containers, badges and choosers", makeContainers);
