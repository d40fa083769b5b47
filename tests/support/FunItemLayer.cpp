/*
 * Keeps placed items for tests, draws them over the input in list order, and logs the changes
 * reported by the placement tool.
 */
#include "support/FunItemLayer.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>

namespace tw::test
{
FunItemLayer::~FunItemLayer()
{
    for (auto* item : items)
        delete item;
}

// The item must not be null. The returned reference survives later growth of the list, which holds
// pointers, but not removeItem.
SxFunItem& FunItemLayer::add (std::unique_ptr<SxFunItem> item)
{
    item->updateCorners();
    items.push_back (item.release());
    return *items.back();
}

void FunItemLayer::render (RenderContext* context)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    outputImage->copyFrom (*context->input);
    drawItemsOnto (*outputImage);
}

void FunItemLayer::drawItemsOnto (SxImageRgbaBytes& image)
{
    for (auto* item : items)
        if (auto* picture = item->getDisplayImage())
        {
            item->updateCorners();
            item->drawImage (image, *picture, nullptr, true, true, 1.0f);
        }
}

void FunItemLayer::itemChanged (SxFunStuffPlacementTool*, SxFunItem* item, SxPlacement before, FloatBox*, bool final)
{
    // The placement after the change is stored by value, so later moves of the item leave this
    // record as it is.
    changes.push_back ({ item, before, *item, final });
    setDirty (true);
}

void FunItemLayer::removeItem (SxFunItem* item)
{
    // An item that is not in the list is left alone, not deleted.
    auto at = std::find (items.begin(), items.end(), item);
    if (at == items.end())
        return;
    items.erase (at);
    delete item;
}

void FunItemLayer::addItem (SxFunStuffPlacementTool*, std::unique_ptr<SxFunItem> item)
{
    add (std::move (item));
}
} // namespace tw::test
