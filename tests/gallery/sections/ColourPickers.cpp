/*
 * Builds gallery scenes for the colour selectors, the chip rows, an open call-out and an
 * eyedropper pick. The model colours and amounts sit at namespace scope, and the rows are given
 * their addresses, so the values outlive the functions that build the scenes. Chips take packed
 * colours while selectors take juce::Colour, with sxUnpackColour converting between them. The two
 * call-out scenes are structs rather than plain holders because they own the selector and the box
 * and must take them down in a fixed order.
 */
#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorChipRows.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxSlider.h"
#include "TwSamplePhoto.h"

namespace
{
// The gallery's model colours (packed: bytes alpha, red, green, blue from the lowest).
juce::uint32 toneColour = 0x3060c0ffu, duoA = 0x20a0e0ffu, duoB = 0x1010f0ffu, grungeColour = 0x406080ffu,
             pickerBackground = 0x333333ffu, compactColour = 0x40c040ffu;
// Handed to the sliders by address through setValuePointer, so these too need static lifetime.
float toneAmount = 0.6f, duoAmount = 0.3f, grungeAmount = 0.8f, compactAmount = 0.45f;

// A dark holder like the side panel the rows live in.
struct PickerHolder : SxComponent
{
    explicit PickerHolder (const juce::String& name)
        : SxComponent (name)
    {
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff35383d)); }
};
} // namespace

static std::unique_ptr<juce::Component> makeSelectors()
{
    auto c = std::make_unique<PickerHolder> ("selectors");
    c->setSize (600, 310);

    // The two selectors differ in one flag: the second adds showAlphaChannel, and only that one is
    // given a colour that is not opaque.
    auto* base = new SxColourSelectorBase (SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showSliders |
                                               SxColourSelectorBase::showColourspace,
                                           4, 7);
    base->setLookAndFeel (getSharedSliderLookAndFeel());
    base->setBounds (5, 5, 260, 300);
    base->setCurrentColour (juce::Colour (214, 120, 40), false);
    c->addAndMakeVisible (base);

    auto* picker =
        new SxColorSelector (SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showSliders |
                                 SxColourSelectorBase::showColourspace | SxColourSelectorBase::showAlphaChannel,
                             4, 7);
    picker->setLookAndFeel (getSharedSliderLookAndFeel());
    picker->setBounds (290, 5, 300, 300);
    // The casts to uint8 choose the juce::Colour constructor with integer channels, so 180 means
    // 180 of 255, about 71 percent opaque. A float in that position would be read as a fraction
    // from 0 to 1.
    picker->setCurrentColour (juce::Colour ((juce::uint8) 40, 150, 200, (juce::uint8) 180), false);
    c->addAndMakeVisible (picker);
    return c;
}

TW_GALLERY_SECTION ("Colour selectors: fixed layout, picker's selector with alpha", makeSelectors);

namespace
{
// The open call-out as a user sees it after a click on the chip (the gallery keeps it open).
struct CallOutScene : juce::Component
{
    // Builds the scene in dependency order: the chip needs its bounds and the selector its size
    // before the box is created, because the box is given the selector and the chip's rectangle.
    // That rectangle is relative to this scene, which is also the parent passed to the box.
    CallOutScene()
    {
        setSize (420, 430);
        chip = std::make_unique<SxColorPicker> ("toneColor", juce::Colours::white, juce::Colours::white, false, false);
        addAndMakeVisible (*chip);
        chip->setBounds (300, 12, 44, 23);
        // The chip takes the packed value: 0x3060c0ff is red 192, green 96, blue 48 and alpha 255.
        // The selector below gets the same colour unpacked.
        chip->setColor (toneColour);
        selector = std::make_unique<SxColorSelector> (SxColourSelectorBase::showColourAtTop |
                                                          SxColourSelectorBase::showSliders |
                                                          SxColourSelectorBase::showColourspace,
                                                      4, 7);
        selector->setLookAndFeel (getSharedSliderLookAndFeel());
        selector->setSize (300, 300);
        selector->setCurrentColour (sxUnpackColour (toneColour), false);
        box = std::make_unique<SxCallOutBox> (selector.get(), chip->getBounds(), this, false);
    }
    // The box was given plain pointers to the selector and to this scene, so it goes first, while
    // both still exist. The member order, with box last, agrees with this.
    ~CallOutScene() override { box.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff35383d)); }

    std::unique_ptr<SxColorPicker> chip;
    std::unique_ptr<SxColorSelector> selector;
    std::unique_ptr<SxCallOutBox> box;
};
} // namespace

static std::unique_ptr<juce::Component> makeCallOut()
{
    return std::make_unique<CallOutScene>();
}

TW_GALLERY_SECTION ("Colour picker: chip with its selector call-out", makeCallOut);

// Stacks the rows from top to bottom inside one container, each with its own top in the bounds
// expression: 48, 96, 144, 215 and 245. The first row is given no bounds here. Each slider gets
// its value pointer before updateFromModel is called, so that the model is fully connected by
// then.
static std::unique_ptr<juce::Component> makeChipRows()
{
    auto c = std::make_unique<PickerHolder> ("chipRows");
    c->setSize (300, 305);
    auto* rows = new SxComponent ("rows");
    rows->setBounds (0, 0, 300, 305);
    c->addAndMakeVisible (rows);

    auto* tone = new SxColorChipSelectionSlider ("toneStrengthSlider", nullptr, "Tone", &toneColour, false, false);
    rows->addAndMakeVisible (tone);
    tone->setValuePointer (&toneAmount);
    tone->updateFromModel();

    auto* compact = new SxColorChipSelectionSlider ("compactSlider", nullptr, "Tint", &compactColour, false, true);
    rows->addAndMakeVisible (compact);
    // Left, top, right and bottom: the compact row covers y from 48 to 92, which leaves four
    // pixels before the next row at 96.
    sxSetBoundsExpression (*compact, "0, 48, left + parent.width, top + 44");
    compact->setValuePointer (&compactAmount);
    compact->updateFromModel();

    auto* duo = new SxTwoColorChipSelectionSlider ("duoSlider", nullptr, "Split Tone", &duoA, &duoB, false);
    rows->addAndMakeVisible (duo);
    sxSetBoundsExpression (*duo, "0, 96, left + parent.width - 5, top + 44");
    duo->setValuePointer (&duoAmount);
    duo->updateFromModel();

    auto* grunge =
        new SxColorChipImageListSlider ("grungeStrengthImageSlider", nullptr, "Grunge 1 Strength", &grungeColour,
                                        "Tarnishworks_Thumbnail_Overlays", "Grunge Textures", false);
    rows->addAndMakeVisible (grunge);
    sxSetBoundsExpression (*grunge, "0, 144, left + parent.width, top + 60");
    grunge->setValuePointer (&grungeAmount);
    grunge->updateFromModel();

    auto* background =
        new SxLabelColorPicker ("backgroundColorChip", "Background Color", &pickerBackground, false, false);
    rows->addAndMakeVisible (background);
    sxSetBoundsExpression (*background, "0, 215, left + parent.width, top + 35");
    background->picker->setAlphaEditing (true);
    background->updateFromModel();

    // Points at the same toneColour as the Tone row above, so the two rows share one model value.
    // The row ends at 245 + 60 = 305, the full height of the holder, so a further row needs a
    // taller one.
    auto* large = new SxLabelColorPicker ("largeChip", "Large Chip", &toneColour, true, false);
    rows->addAndMakeVisible (large);
    sxSetBoundsExpression (*large, "0, 245, left + parent.width, top + 60");
    large->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Colour chip rows: one, compact, two, with textures, label pickers", makeChipRows);

namespace
{
// A photograph for the eyedropper scene: the build's sample photograph.
juce::Image galleryPhoto()
{
    return tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG));
}

// The eyedropper's stage: the view shows the photo, the chip sits in a bar above it, and the open
// selector has taken the colour of the pixel under the ring.
struct EyedropperScene : juce::Component
{
    // Plays through a finished pick without any mouse input: load and fit the photo, read the
    // colour at a fixed point of the view, then give that colour to both the chip and the selector
    // and mark the point with the ring.
    EyedropperScene()
    {
        setSize (700, 460);
        // The scene owns the picture; the view below only gets a plain pointer to it.
        picture.reset (SxImageRgbaBytes::createFromJuceImage (galleryPhoto()));
        addAndMakeVisible (view);
        view.setBounds (0, 40, 700, 420);
        view.setDocumentImage (picture.get());
        // The photo has to be set and fitted before the colour is read, because pickAt is a point
        // in the view and which pixel lies there depends on how the picture is placed.
        view.fitInWindow (false);

        chip = std::make_unique<SxColorPicker> ("brushColor", juce::Colours::white, juce::Colours::white, false, false);
        addAndMakeVisible (*chip);
        chip->setBounds (560, 9, 44, 23);

        // In the coordinates of the view, not of the scene, and it must lie within the view's 700
        // by 420 area.
        pickAt = { 234.0f, 362.0f };
        const auto picked = view.getColourAtViewPoint (SxPoint (pickAt.x, pickAt.y));
        chip->setColor (picked);
        selector = std::make_unique<SxColorSelector> (SxColourSelectorBase::showColourAtTop |
                                                          SxColourSelectorBase::showSliders |
                                                          SxColourSelectorBase::showColourspace,
                                                      4, 7);
        selector->setLookAndFeel (getSharedSliderLookAndFeel());
        selector->setSize (300, 300);
        selector->setCurrentColour (sxUnpackColour (picked), false);
        box = std::make_unique<SxCallOutBox> (selector.get(), chip->getBounds(), this, false);
        // Lets the mouse through to whatever lies beneath the ring, which is added after the view
        // and so drawn above it.
        marker.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (marker);
        // The view starts at y = 40, so the point (234, 362) lies at (234, 402) in the scene, and
        // the 17-pixel square around it has its corner at (226, 394). Only y is shifted, since the
        // view's x is 0.
        marker.setBounds (juce::Rectangle<int> (0, 0, 17, 17)
                              .withCentre (juce::Point<int> ((int) pickAt.x, (int) pickAt.y + view.getY())));
    }
    // Takes the box down while its selector and parent still exist, then detaches the picture so
    // that the view holds no pointer to it when the members are destroyed. Since picture is
    // declared before view, it also outlives the view.
    ~EyedropperScene() override
    {
        box.reset();
        view.setDocumentImage (nullptr);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff25272b)); }

    // Where the pointer was released over the picture.
    struct Ring : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // A dark and a light ring together stay visible on any photo. The black line, 2 wide
            // at inset 1.5, covers 0.5 to 2.5 pixels from the edge, and the white one, 1 wide at
            // inset 3, covers 2.5 to 3.5, so they touch without overlapping and leave the middle
            // open.
            g.setColour (juce::Colours::black);
            g.drawEllipse (getLocalBounds().toFloat().reduced (1.5f), 2.0f);
            g.setColour (juce::Colours::white);
            g.drawEllipse (getLocalBounds().toFloat().reduced (3.0f), 1.0f);
        }
    } marker;

    std::unique_ptr<SxImageRgbaBytes> picture;
    GenericAppDocument view;
    std::unique_ptr<SxColorPicker> chip;
    std::unique_ptr<SxColorSelector> selector;
    std::unique_ptr<SxCallOutBox> box;
    juce::Point<float> pickAt;
};
} // namespace

static std::unique_ptr<juce::Component> makeEyedropper()
{
    return std::make_unique<EyedropperScene>();
}

TW_GALLERY_SECTION ("Eyedropper: a pixel of the photo taken into the open selector", makeEyedropper);
