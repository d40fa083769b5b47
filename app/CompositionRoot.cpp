/*
 * Hands the lower libraries the functions and the application component they call back into, and
 * takes the toolkit services back at the end.
 */
#include "app/CompositionRoot.h"
#include "app/GenericAppComponent.h"
#include "imagecore/codecs/PhotoFile.h"
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "imagecore/base/GenericAppServices.h"
#include "panels/LayerController.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"

namespace tw::app
{
void wireLibraries()
{
    PhotoFile::installAsImageFileLoader();
    // The delete needs SxTool's full definition, included above; through a mere forward
    // declaration its destructor would not be run reliably.
    Layer::setToolAccess ({ [] (SxTool* tool) { return tool->isActive(); }, [] (SxTool* tool) { delete tool; } });
    Layer::setLayerItemMaker (&LayerController::makeLayerRow);
}

void wireApplication (GenericAppComponent& app)
{
    wireLibraries();
    GenericAppServices::registerInstance (&app);
    EffectHost::registerInstance (&app);
    SxServices::install (app.toolkitServices());
}

void unwireApplication (GenericAppComponent& app)
{
    SxServices::withdraw (app.toolkitServices());
}
} // namespace tw::app
