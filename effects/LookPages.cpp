// The "Adjust" page of every look, built from the rows its settings table describes (LookRow), and
// the one road by which every row reports: the setting changes, the page is refreshed, an undo
// step is pushed and a render asked for.
#include "effects/Grunge.h"
#include "effects/LayerCallback.h"
#include "effects/LookColourRows.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxImageListRows.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxTabs.h"
#include <algorithm>
#include <vector>

namespace
{
using RowKind = LookRow::Kind;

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

// The settings of a table that have a row, in page order.
std::vector<const LookSetting*> inPageOrder (const LookSettingTable& table)
{
    std::vector<const LookSetting*> shown;
    for (const auto& setting : table)
        if (setting.row.kind != RowKind::none)
            shown.push_back (&setting);
    std::sort (shown.begin(), shown.end(),
               [] (const LookSetting* a, const LookSetting* b) { return a->rowPosition < b->rowPosition; });
    return shown;
}

juce::uint32* colourOf (Grunge& look, const LookSettingTable& table, const char* key)
{
    const auto* setting = key != nullptr ? findSetting (table, key) : nullptr;
    return setting != nullptr ? &setting->colour (look) : nullptr;
}

// The row of a setting with chips, made by the toolkit's chip rows. A one-chip row has no pop-up
// parent of its own; the others open their panels over the page.
SxSlider* colourRow (Grunge& look, SxMainTabComponent& page, const LookSettingTable& table, const LookSetting& setting)
{
    const auto& row = setting.row;
    LookColourRowRecipe recipe;
    using Recipe = LookColourRowRecipe::Kind;
    recipe.kind = row.kind == RowKind::chipSlider      ? Recipe::chipSlider
                  : row.kind == RowKind::twoChipSlider ? Recipe::twoChipSlider
                                                       : Recipe::chipImageList;
    recipe.name = row.name;
    recipe.label = row.label;
    recipe.popupParent = row.kind == RowKind::chipSlider ? nullptr : &page;
    recipe.colour = colourOf (look, table, row.colourKey);
    recipe.secondColour = colourOf (look, table, row.secondColourKey);
    recipe.strength = &setting.number (look);
    recipe.sliderTooltip = row.tooltip;
    recipe.chipTooltip = row.chipTooltip;
    recipe.listName = row.thumbnails;
    recipe.listTitle = row.listTitle;
    recipe.listTooltip = row.listTooltip;
    recipe.sliderListener = &look;
    recipe.listCallback = &look;
    recipe.colourChanged = &look;
    return createLookColourRow (recipe);
}

// A plain slider row, or one with a texture list at its end.
SxSlider* plainRow (Grunge& look, SxMainTabComponent& page, const LookRow& row)
{
    if (row.kind == RowKind::slider)
        return new SxLabelSlider (row.name, nullptr, row.label, false);
    auto* listRow = new SxLabelImageListSlider (row.name, &page, row.label, row.thumbnails, row.listTitle, false, false,
                                                "0, 0, left + parent.width, top + parent.height", true, true, false);
    if (listRow->imageList != nullptr)
    {
        listRow->imageList->callback = &look;
        if (listRow->imageList->openerButton != nullptr)
            listRow->imageList->openerButton->setTooltip (row.listTooltip);
    }
    return listRow;
}

// A new row for the setting, bound to it and to the settings its row names, reporting to the look.
SxSlider* makeRow (Grunge& look, SxMainTabComponent& page, const LookSettingTable& table, const LookSetting& setting)
{
    const auto& row = setting.row;
    SxSlider* made = nullptr;
    if (row.kind == RowKind::slider || row.kind == RowKind::imageList)
    {
        made = plainRow (look, page, row);
        made->setValuePointer (&setting.number (look));
        made->slider->setTooltip (row.tooltip);
        made->addListener (&look);
    }
    else
        made = colourRow (look, page, table, setting); // bound by createLookColourRow
    made->slider->setRange (setting.minimum, setting.maximum, made->slider->getInterval());
    return made;
}
} // namespace

//==============================================================================
void Grunge::buildControls()
{
    auto* page = buildAdjustPage();
    if (page == nullptr)
        return;
    const auto& table = settingTable();
    for (const auto* setting : inPageOrder (table))
    {
        auto* row = makeRow (*this, *page, table, *setting);
        page->addComponentFullWidth (row, false);
        const auto* texture =
            setting->row.textureKey != nullptr ? findSetting (table, setting->row.textureKey) : nullptr;
        pageRows.push_back ({ row, setting, texture });
    }
    page->relayoutFromController();
    refreshControls();
}

void Grunge::refreshControls()
{
    Layer::refreshControls();
    for (const auto& shown : pageRows)
        if (auto* list = shown.texture != nullptr ? listOf (shown.row) : nullptr)
            list->selectImageNamed (shown.texture->text (*this));
}

void Grunge::imageChosen (juce::Component* list, int index)
{
    for (const auto& shown : pageRows)
    {
        const auto& row = shown.setting->row;
        if (shown.texture != nullptr && chooseTexture (list, shown.row, row.entry, index, shown.texture->text (*this)))
        {
            if (row.choiceSwitchesOn && shown.setting->number (*this) == 0.0f)
                shown.setting->number (*this) = 1.0f;
            break;
        }
    }
    controlChanged (list);
}

void Grunge::controlChanged (juce::Component*)
{
    refreshControls();
    if (owner != nullptr)
        owner->pushUndoState();
    invalidateAndRender (nullptr);
}
