// The "Adjust" page of each look: its rows in order, each bound to its setting and reporting to
// the look, and the texture lists selecting their slots' names again on every refresh.
#include "effects/GrungeLooks.h"
#include "effects/LookColourRows.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxImageListRows.h"
#include "toolkit/SxTabs.h"

namespace
{
using Kind = LookColourRowRecipe::Kind;

// The texture list of a row (the row's own list, or one held anywhere inside it).
GenericImageList* listOf (juce::Component* row)
{
    if (row == nullptr)
        return nullptr;
    if (auto* list = dynamic_cast<GenericImageList*> (row))
        return list;
    for (auto* child : row->getChildren())
        if (auto* list = listOf (child))
            return list;
    return nullptr;
}

void selectName (juce::Component* row, const juce::String& name)
{
    if (auto* list = listOf (row))
        list->selectImageNamed (name);
}

// Adds the rows of one page, all at full width, each reporting to the look.
struct PageRows
{
    Grunge& look;
    SxMainTabComponent& page;

    SxSlider* add (SxSlider* row)
    {
        page.addComponentFullWidth (row, false);
        return row;
    }

    SxSlider* labelSlider (const char* name, const char* label, float& value, const char* tooltip)
    {
        auto* row = new SxLabelSlider (name, nullptr, label, false);
        row->setValuePointer (&value);
        row->slider->setTooltip (tooltip);
        row->addListener (&look);
        return add (row);
    }

    SxSlider* colourRow (Kind kind, const char* name, const char* label, bool pageIsPopupParent, juce::uint32& colour,
                         juce::uint32* second, float& strength, const juce::String& sliderTip,
                         const juce::String& chipTip)
    {
        LookColourRowRecipe recipe;
        recipe.kind = kind;
        recipe.name = name;
        recipe.label = label;
        recipe.popupParent = pageIsPopupParent ? &page : nullptr;
        recipe.colour = &colour;
        recipe.secondColour = second;
        recipe.strength = &strength;
        recipe.sliderTooltip = sliderTip;
        recipe.chipTooltip = chipTip;
        recipe.sliderListener = &look;
        recipe.listCallback = &look;
        recipe.colourChanged = &look;
        return add (createLookColourRow (recipe));
    }

    SxSlider* textureColourRow (const char* name, const char* label, juce::uint32& colour, float& strength,
                                const char* thumbnails, const char* title, const char* sliderTip, const char* listTip,
                                const juce::String& selected)
    {
        LookColourRowRecipe recipe;
        recipe.kind = Kind::chipImageList;
        recipe.name = name;
        recipe.label = label;
        recipe.popupParent = &page;
        recipe.colour = &colour;
        recipe.strength = &strength;
        recipe.sliderTooltip = sliderTip;
        recipe.listName = thumbnails;
        recipe.listTitle = title;
        recipe.listTooltip = listTip;
        recipe.sliderListener = &look;
        recipe.listCallback = &look;
        recipe.colourChanged = &look;
        auto* row = add (createLookColourRow (recipe));
        selectName (row, selected);
        return row;
    }

    // A texture row without a chip: text, slider and thumbnail opener.
    SxSlider* textureRow (const char* name, const char* label, float& strength, const char* thumbnails,
                          const char* title, const char* sliderTip, const char* listTip, const juce::String& selected)
    {
        auto* row = new SxLabelImageListSlider (name, &page, label, thumbnails, title, false, false,
                                                "0, 0, left + parent.width, top + parent.height", true, true, false);
        row->setValuePointer (&strength);
        row->slider->setTooltip (sliderTip);
        row->addLayerAsListener (&look);
        if (row->imageList != nullptr)
        {
            row->imageList->callback = &look;
            if (row->imageList->openerButton != nullptr)
                row->imageList->openerButton->setTooltip (listTip);
            row->imageList->selectImageNamed (selected);
        }
        return add (row);
    }

    // The grunge 1, grunge 2 and edge rows that most looks share.
    void grunge1()
    {
        look.grunge1Slider =
            textureColourRow ("grungeStrengthImageSlider", "Grunge 1 Strength", look.agedColor, look.strength,
                              "Tarnishworks_Thumbnail_Overlays", "Grunge 1 Texture",
                              "Choose a color and texture for Grunge 1. Use slider to adjust color strength.",
                              "Choose a texture for Grunge 1", look.grungeFileName);
    }
    void grunge2()
    {
        look.grunge2Slider =
            textureColourRow ("grunge2StrengthColorImageSlider", "Grunge 2 Strength", look.grunge2Color,
                              look.grunge2Strength, "Tarnishworks_Thumbnail_Overlays", "Grunge 2 Texture",
                              "Choose a color and texture for Grunge 2. Use slider to adjust color strength.",
                              "Choose a texture for Grunge 2", look.grunge2FileName);
    }
    void edge()
    {
        look.borderSlider = textureColourRow ("borderStrengthImageSlider", "Edge Strength", look.paperColor,
                                              look.borderStrength, "Tarnishworks_Thumbnail_Borders", "Edge",
                                              "Choose a color and edge. Use slider to adjust edge strength.",
                                              "Choose an Edge", look.borderFileName);
    }

    // The plain grunge rows of the worn looks (no chips), stored in their own references.
    void wornGrunges (juce::Component*& grunge1Row, juce::Component*& grunge2Row)
    {
        grunge1Row = textureRow ("grungeStrengthImageSlider", "Grunge 1 Strength", look.strength,
                                 "Tarnishworks_Thumbnail_Overlays", "Grunge 1 Texture",
                                 "Choose a color and texture for Grunge 1. Use slider to adjust color strength.",
                                 "Choose a texture for Grunge 1", look.grungeFileName);
        grunge2Row = textureRow ("grungeStrengthImageSlider", "Grunge 2 Strength", look.grunge2Strength,
                                 "Tarnishworks_Thumbnail_Overlays", "Grunge 2 Texture",
                                 "Choose a color and texture for Grunge 2. Use slider to adjust color strength.",
                                 "Choose a texture for Grunge 2", look.grunge2FileName);
    }

    // "Paper Tint" and "Paper Strength" of Distressed and Gritty.
    void paperRows (GrungePaperSettings& paper, const char* chipTip)
    {
        colourRow (Kind::chipSlider, "agedTintStrengthSlider", "Paper Tint", false, paper.agedPaperColor, nullptr,
                   paper.agedTintPaperStrength, "Use slider to increase tint strength.", chipTip);
        paper.paperRow = textureRow ("paperStrengthImageSlider", "Paper Strength", paper.agedPaperStrength,
                                     "Tarnishworks_Thumbnail_Backgrounds", "Paper",
                                     "Increase the amount of paper seen through the grunge texture and edge.",
                                     "Choose a Paper", paper.papersFileName);
    }

    // "Worn Tint" of Worn and Worn Pop: chip, slider and paper list.
    void wornTint (GrungePaperSettings& paper)
    {
        paper.paperRow = textureColourRow ("paperStrengthImageSlider", "Worn Tint", paper.agedPaperColor,
                                           paper.agedTintPaperStrength, "Tarnishworks_Thumbnail_Backgrounds", "Paper",
                                           "Choose a color to tint worn pattern and a paper for worn texture. Move "
                                           "slider right to increase color tint "
                                           "strength.",
                                           "Choose a Paper", paper.papersFileName);
    }

    void tone (const char* sliderTip, const char* chipTip)
    {
        colourRow (Kind::chipSlider, "toneStrengthSlider", "Tone", false, look.toneColor, nullptr,
                   look.toneColorStrength, sliderTip, chipTip);
    }

    juce::Component* popColour (PopArtGrunge& pop)
    {
        return colourRow (Kind::twoChipSlider, "toneStrengthSlider", "Color", true, pop.toneColor, &pop.toneLightColor,
                          pop.toneColorStrength,
                          "Choose two colors to create a pop color scheme. Use slider to adjust color strength.", {});
    }

    void finish()
    {
        page.relayoutFromController();
        look.refreshControls();
    }
};
} // namespace

//==============================================================================
void Grunge::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    rows.tone ("Choose a color to tone the image. Move slider right to increase tone strength.", "");
    rows.labelSlider ("imageFadeOutSlider", "Black Threshold", imageFadeOut, "Darken the shadows in the image.");
    rows.labelSlider (
        "contrastSlider", "Enhance Contrast", enhance,
        "Increase the ambient light and brightness in the image. Move slider right to increase strength.");
    rows.grunge1();
    rows.grunge2();
    rows.edge();
    rows.finish();
}

void Grunge::refreshControls()
{
    Layer::refreshControls();
    selectName (grunge1Slider, grungeFileName);
    selectName (grunge2Slider, grunge2FileName);
    selectName (borderSlider, borderFileName);
}

void PopArtGrunge::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    twoColorSlider = rows.popColour (*this);
    rows.labelSlider ("imageFadeOutSlider", "Black Threshold", imageFadeOut,
                      "Move slider right to darken color in shadow areas.");
    rows.labelSlider ("imageFadeSlider", "Total Colors", posterizeColors,
                      "Controls how many colors are in your image.");
    rows.labelSlider ("textureStrengthSlider", "Color Detail", colourDetail,
                      "Move slider right to increase detail in color areas.");
    rows.grunge1();
    rows.grunge2();
    rows.edge();
    rows.finish();
}

void Bleach::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    rows.tone ("Move slider right to increase tone strength.", "Choose a color to tone the image.");
    rows.labelSlider ("imageFadeOutSlider", "Black Threshold", imageFadeOut, "Darken the shadows in the image.");
    rows.labelSlider ("bleachSlider", "Bleach", bleach, "Wash the color out of the image.");
    rows.grunge1();
    rows.grunge2();
    rows.edge();
    rows.finish();
}

void GrungeDistressed::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    rows.tone ("Choose a color to tone the image. Move slider right to increase tone strength.",
               "Choose a color to tone the image. Move slider right to increase tone strength.");
    rows.labelSlider ("bleachSlider", "Fade", fade, "Move slider right to fade color from image.");
    rows.grunge1();
    rows.grunge2();
    rows.edge();
    rows.paperRows (*this, "Tint paper by choosing a color.");
    rows.finish();
}

void GrungeDistressed::refreshControls()
{
    Grunge::refreshControls();
    selectName (paperRow, papersFileName);
}

void GrungeGritty::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    rows.tone ("Move slider right to increase tone strength.", "Choose a color to tone the image.");
    rows.labelSlider ("imageFadeOutSlider", "Contrast", aceStrength,
                      "Increase the ambient light and brightness in the image. Move slider right to increase contrast "
                      "strength.");
    rows.labelSlider ("softSharpenSlider", "Grit", softenSharpen, "Move slider right to sharpen detail in the image.");
    rows.grunge1();
    rows.grunge2();
    rows.edge();
    rows.paperRows (*this, "int paper by choosing a color.");
    rows.finish();
}

void GrungeGritty::refreshControls()
{
    Grunge::refreshControls();
    selectName (paperRow, papersFileName);
}

void GrungeWorn::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    rows.tone ("Move slider right to increase tone strength.", "Choose a color to tone the image.");
    rows.wornGrunges (grunge1Row, grunge2Row);
    rows.edge();
    rows.wornTint (*this);
    rows.finish();
}

void GrungeWorn::refreshControls()
{
    Grunge::refreshControls();
    selectName (grunge1Row, grungeFileName);
    selectName (grunge2Row, grunge2FileName);
    selectName (paperRow, papersFileName);
}

void GrungeWornPop::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    PageRows rows { *this, *page };
    twoColorSlider = rows.popColour (*this);
    rows.labelSlider ("imageFadeSlider", "Total Colors", posterizeColors,
                      "Controls how many colors are in your image.");
    rows.labelSlider ("textureStrengthSlider", "Color Detail", colourDetail,
                      "Move slider right to increase detail in the color areas.");
    rows.wornGrunges (grunge1Row, grunge2Row);
    rows.edge();
    rows.wornTint (*this);
    rows.finish();
}

void GrungeWornPop::refreshControls()
{
    PopArtGrunge::refreshControls();
    selectName (grunge1Row, grungeFileName);
    selectName (grunge2Row, grunge2FileName);
    selectName (paperRow, papersFileName);
}
