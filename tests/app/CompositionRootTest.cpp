#include "app/CompositionRoot.h"
#include "effects/Layer.h"
#include "panels/LayerItem.h"
#include <gtest/gtest.h>
#include <memory>

// Layers get their rows from the layer panel's row maker, which the composition root installs: a
// layer makes its row before any panel exists (a project read at start-up, say).
TEST (CompositionRoot, ALayerMakesItsRowWithoutAPanel)
{
    Layer::setLayerItemMaker (nullptr);
    Layer layer;
    EXPECT_EQ (std::unique_ptr<LayerItem> (layer.createLayerItem()), nullptr) << "nothing is wired yet";

    tw::app::wireLibraries();
    std::unique_ptr<LayerItem> row (layer.createLayerItem());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->layer, &layer);
}
