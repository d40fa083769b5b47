/*
 * Builds columns of sample slider, colour, image-list and segment rows, one column per gallery
 * section. Column::add() stacks a caption and a holder for each row, while the make functions bind
 * the rows to the variables at the top of the file. A row shows a bound value once
 * updateFromModel() has run after the binding, so rows bound after add() need a second update,
 * which the make functions do at their end. As the variables outlive any one column, a value
 * changed through a row is still there when a section is built again.
 */
#include "Gallery.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxImageListOptionRows.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxMultiSliderRows.h"
#include "toolkit/SxOffsetControl.h"
#include "toolkit/SxRoundSliderRows.h"
#include "toolkit/SxSliderVariantRows.h"

namespace
{
// The rows keep pointers into this array, so it has to outlive them. Each slider has an index of
// its own, except that the two red, green, blue rows share 5, 6 and 7.
float values[24] = { 0.2f,  0.7f,  0.3f,  0.5f,  0.9f, 0.25f, 0.6f, 0.8f, 0.4f, 0.5f,  0.35f, 0.65f,
                     0.55f, 0.15f, 0.85f, 0.45f, 0.5f, 0.3f,  0.7f, 0.6f, 0.2f, 0.75f, 0.5f,  0.4f };
juce::uint32 colours[4] = { 0xe0a040ffu, 0x3060c0ffu, 0x40b070ffu, 0xffffffffu };
// Kept apart from colours because the image-list rows take a pointer to int, while the chip rows
// above them take a pointer to juce::uint32.
int listColours[3] = { (int) 0x40b0e0ffu, (int) 0x3030c0ffu, (int) 0x60d090ffu };
float padAngle = -0.8f, padDistance = 0.7f, padAngle2 = 2.2f, padDistance2 = 0.5f;
int segmentChoice = 1, besideChoice = 0;

// A column of rows as an effect panel holds them: each row in a holder of the column's width.
class Column : public SxComponent
{
public:
    Column (const juce::String& name, int width)
        : SxComponent (name)
        , columnWidth (width)
    {
    }

    // Adds one row below the last and returns it with its own type, so the caller can go on
    // binding it. An entry takes 16 for the caption, the row's height and a gap of 8: with a
    // height of 44 the first holder sits at y = 16 and the next caption at y = 68. Row must offer
    // updateFromModel().
    template <typename Row>
    Row* add (const juce::String& title, Row* row, int height)
    {
        caption (*this, title, 0, y, columnWidth);
        y += 16;
        auto* holder = new SxComponent ("holder");
        // Only the holder is sized here. The colour and segment rows get their own bounds from the
        // caller before they are added.
        holder->setBounds (0, y, columnWidth, height);
        addAndMakeVisible (holder);
        holder->addAndMakeVisible (row);
        // Shows what is bound so far; a row whose pointers are set after add() must be updated
        // again by the caller.
        row->updateFromModel();
        y += height + 8;
        // The column grows with each row, so its height is right after the last add() without a
        // closing step.
        setSize (columnWidth, y);
        return row;
    }

    int columnWidth;
    int y = 0;
};
} // namespace

static std::unique_ptr<juce::Component> makeMultiSliderRows()
{
    auto c = std::make_unique<Column> ("multiSliderRows", 300);
    auto* two = c->add ("two sliders", new SxLabelTwoSliders ("pair", nullptr, "Size", "Softness"), 44);
    // These pointers are set after add() has already updated the row, so the values reach the
    // sliders in the loop at the end of the function.
    two->setValuePointer (&values[0]);
    two->setSecondValuePointer (&values[1]);
    auto* three = c->add (
        "three sliders",
        new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width"), 44);
    three->setValuePointer (&values[2]);
    three->setSecondValuePointer (&values[3]);
    three->setThirdValuePointer (&values[4]);
    // The same row twice, first with short captions. Both are bound to the same three floats and
    // so start with equal values.
    for (bool shortCaptions : { true, false })
    {
        auto* rgb = new SxRGBSlider ("tint", nullptr, {}, shortCaptions);
        rgb->setBounds (0, 0, 300, 44);
        c->add (shortCaptions ? "red, green, blue (short captions)" : "red, green, blue", rgb, 44);
        rgb->setRedValuePointer (&values[5]);
        rgb->setGreenValuePointer (&values[6]);
        rgb->setBlueValuePointer (&values[7]);
    }
    // Walks two levels, from the column to its holders and from there to the rows. The cast gives
    // null for anything that is not an updatable row, and captions simply have no rows to offer.
    for (juce::Component* child : c->getChildren())
        for (auto* row : child->getChildren())
            if (auto* u = dynamic_cast<SxUpdateComponent*> (row))
                u->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Further: multi-slider rows", makeMultiSliderRows);

static std::unique_ptr<juce::Component> makeRoundAndChipRows()
{
    auto c = std::make_unique<Column> ("roundAndChipRows", 300);
    auto* round = new SxLabelRoundSlider ("angle", nullptr, "Angle");
    round->setValuePointer (&values[8]);
    c->add ("rotary", round, 40);

    auto* one = new SxLabelSliderColorPickerRoundSlider ("shadow", nullptr, "Shadow", &colours[0], false);
    one->setValuePointer (&values[9]);
    // The pad is a control of its own inside the row, with separate pointers for angle and
    // distance; the row's setValuePointer() serves the slider.
    one->offsetPad->setAnglePointer (&padAngle);
    one->offsetPad->setDistancePointer (&padDistance);
    c->add ("offset pad and chip", one, 56);

    auto* two = new SxLabelSliderDualColorPickerRoundSlider ("glow", nullptr, "Glow", &colours[1], &colours[2], false);
    two->setValuePointer (&values[10]);
    two->offsetPad->setAnglePointer (&padAngle2);
    two->offsetPad->setDistancePointer (&padDistance2);
    c->add ("offset pad and two chips", two, 56);

    auto* dual = new SxColorChipDualSelectionSlider ("ink", nullptr, "Amount", "Spread", &colours[3], false);
    dual->setValuePointer (&values[11]);
    dual->setSecondValuePointer (&values[12]);
    c->add ("chip with two sliders", dual, 44);
    // The casts give the list one common element type, as the four rows are of different classes.
    // Each row was bound before it was added, so this repeats the update made in add().
    for (SxUpdateComponent* u :
         { (SxUpdateComponent*) one, (SxUpdateComponent*) two, (SxUpdateComponent*) dual, (SxUpdateComponent*) round })
        u->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Further: round and chip rows", makeRoundAndChipRows);

static std::unique_ptr<juce::Component> makeSliderVariantRows()
{
    auto c = std::make_unique<Column> ("sliderVariantRows", 300);
    // Gets no value pointer, unlike the three rows after it, and is therefore left out of the
    // update loop at the end.
    auto* signedRow = new SxNegativeToOneLabelSlider ("balance", nullptr, "Balance", "Warm");
    c->add ("-1 to 1", signedRow, 44);
    auto* bw = new SxBlackAndWhiteButtonSlider ("edge", nullptr, "Edge Strength");
    bw->setValuePointer (&values[13]);
    c->add ("black and white buttons", bw, 44);
    auto* withButton = new SxLabelSliderButton ("radius", nullptr, "Radius", "Reset");
    withButton->setValuePointer (&values[14]);
    c->add ("slider with a button", withButton, 23);
    auto* hue = new SxHueSelectionSlider ("hue", nullptr, "Hue");
    hue->setValuePointer (&values[15]);
    c->add ("hue", hue, 67);
    for (SxUpdateComponent* u : { (SxUpdateComponent*) bw, (SxUpdateComponent*) withButton, (SxUpdateComponent*) hue })
        u->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Further: single-slider variants", makeSliderVariantRows);

static std::unique_ptr<juce::Component> makeImageListRows()
{
    auto c = std::make_unique<Column> ("imageListRows", 300);
    SxRowThumbnails overlays, borders;
    // The pack names are filled in before the first row is created, since the two sets are passed
    // to nearly every row below.
    overlays.packListName = "Tarnishworks_Thumbnail_Overlays";
    borders.packListName = "Tarnishworks_Thumbnail_Borders";
    // A position written as left, top, right and bottom, with the last two taken from the parent's
    // size. In a holder of 300 by 60 it comes to 0, 0, 300, 60, the whole holder.
    const juce::String whole ("0, 0, left + parent.width, top + parent.height");

    // A row with lists and no slider has no value to bind, so it is added in one go and does not
    // appear in the update loop below.
    c->add ("image list",
            new SxLabelImageList ("overlayList", "Overlay", overlays, "Overlays", false, false, whole, true, true), 60);
    c->add ("two image lists",
            new SxLabelDualImageList ("frameList", "Frame", borders, "Frames", "Texture", overlays, "Textures", false,
                                      false, whole),
            60);
    auto* dual = new SxLabelDualImageListSlider ("dualList", nullptr, "Texture Strength", overlays, "Overlays", borders,
                                                 "Frames", false);
    dual->setValuePointer (&values[16]);
    c->add ("slider with two image lists", dual, 60);
    auto* multi = new SxLabelMultiSelectionImageListSlider ("multiList", nullptr, "Overlay Mix", overlays, "Overlays",
                                                            false, false, whole, true, true);
    multi->setValuePointer (&values[17]);
    c->add ("slider with a multi-choice list", multi, 60);
    auto* twoSliders =
        new SxLabelImageListTwoSliders ("twoList", nullptr, "Strength", "Scale", overlays, "Overlays", false);
    twoSliders->setValuePointer (&values[18]);
    twoSliders->setSecondValuePointer (&values[19]);
    c->add ("two sliders with an image list", twoSliders, 60);
    c->add ("image list with a colour chip in its panel",
            new SxLabelImageListWithColorPickerInImageList ("frameList", "Frame", "Frame Color", &listColours[0],
                                                            borders, "Frames", false, false, whole),
            60);
    c->add ("two image lists, a colour chip in the second's panel",
            new SxMobileLabelDualImageListColorPicker ("textureList", "Texture", overlays, "Textures", "Frame", borders,
                                                       "Frames", "Frame Color", &listColours[1], false, false, whole),
            60);
    auto* chipSlider =
        new SxLabelImageListSliderWithColorPickerInImageList ("frameWidthList", nullptr, "Frame Width", "Frame Color",
                                                              &listColours[2], borders, "Frames", false, false, whole);
    chipSlider->setValuePointer (&values[20]);
    c->add ("slider with a colour chip in its list's panel", chipSlider, 60);
    // Covers the four rows that have sliders; those with lists alone were updated once by add().
    for (SxUpdateComponent* u : { (SxUpdateComponent*) dual, (SxUpdateComponent*) multi,
                                  (SxUpdateComponent*) twoSliders, (SxUpdateComponent*) chipSlider })
        u->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Further: image-list rows", makeImageListRows);

static std::unique_ptr<juce::Component> makeSegmentRows()
{
    auto c = std::make_unique<Column> ("segmentRows", 300);
    auto* above = new SxLabelSegmentController ("qualityRow", "Image Quality", &segmentChoice, false, false);
    // The titles are one comma-separated string, here for three segments. They are set before
    // add(), so the segments exist when the row first reads its choice from segmentChoice.
    above->setSegmentTitles ("Low,Medium,High");
    above->setBounds (0, 0, 300, 50);
    c->add ("caption above", above, 50);
    auto* beside = new SxLabelSegmentController ("modeRow", "Mode", &besideChoice, true, true);
    beside->setSegmentTitles ("Soft,Hard");
    // 10 pixels narrower than the 300 wide holder, with the same height of 30.
    beside->setBounds (0, 0, 290, 30);
    c->add ("caption beside, compact", beside, 30);
    above->updateFromModel();
    beside->updateFromModel();
    return c;
}

TW_GALLERY_SECTION ("Further: labelled segment rows", makeSegmentRows);
