// Rows with colour chips for the looks' pages, made from the toolkit's chip rows.
#include "effects/LookColourRows.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxColorChipRows.h"
#include <vector>

namespace
{
// The chips of a row made here, in order (the dark chip first on a two-chip row).
std::vector<SxColorPicker*> chipsOf (juce::Component* row)
{
    if (auto* one = dynamic_cast<SxColorChipSelectionSlider*> (row))
        return { one->picker };
    if (auto* two = dynamic_cast<SxTwoColorChipSelectionSlider*> (row))
        return { two->picker, two->picker2 };
    if (auto* list = dynamic_cast<SxColorChipImageListSlider*> (row))
        return { list->picker };
    return {};
}
} // namespace

SxSlider* createLookColourRow (const LookColourRowRecipe& recipe)
{
    SxSlider* row = nullptr;
    switch (recipe.kind)
    {
    case LookColourRowRecipe::Kind::chipSlider:
    {
        auto* chipRow =
            new SxColorChipSelectionSlider (recipe.name, recipe.popupParent, recipe.label, recipe.colour, false, false);
        chipRow->controlCallback = recipe.colourChanged;
        row = chipRow;
        break;
    }
    case LookColourRowRecipe::Kind::twoChipSlider:
    {
        auto* chipRow = new SxTwoColorChipSelectionSlider (recipe.name, recipe.popupParent, recipe.label, recipe.colour,
                                                           recipe.secondColour, false);
        chipRow->controlCallback = recipe.colourChanged;
        row = chipRow;
        break;
    }
    case LookColourRowRecipe::Kind::chipImageList:
    {
        auto* listRow = new SxColorChipImageListSlider (recipe.name, recipe.popupParent, recipe.label, recipe.colour,
                                                        recipe.listName, recipe.listTitle, false);
        listRow->controlCallback = recipe.colourChanged;
        if (listRow->imageList != nullptr)
        {
            listRow->imageList->callback = recipe.listCallback;
            if (listRow->imageList->openerButton != nullptr)
                listRow->imageList->openerButton->setTooltip (recipe.listTooltip);
        }
        row = listRow;
        break;
    }
    }
    for (auto* chip : chipsOf (row))
        chip->setTooltip (recipe.chipTooltip);
    row->setValuePointer (recipe.strength);
    row->slider->setTooltip (recipe.sliderTooltip);
    row->addListener (recipe.sliderListener);
    // The chips show the look's colours from the start, not the rows' first colour.
    row->updateFromModel();
    return row;
}

bool chooseLookRowColour (juce::Component* row, int chip, juce::uint32 colour)
{
    const auto chips = chipsOf (row);
    if (! juce::isPositiveAndBelow (chip, (int) chips.size()))
        return false;
    // What the chip's open selector does for each colour the user passes: it takes the colour and
    // tells the chip, which reports to its row.
    auto* picker = chips[(size_t) chip];
    if (auto* selector = picker->getSelector())
        selector->setCurrentColour (sxUnpackColour (colour), false);
    picker->changeListenerCallback (nullptr);
    return true;
}
