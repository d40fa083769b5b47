#include "app/TarnishworksAppComponent.h"
#include "app/AppSettings.h"

void TarnishworksAppComponent::initialiseApp()
{
    GenericAppComponentLayers::initialiseApp();
    if (auto* props = getUserSettings(); props != nullptr && ! props->getBoolValue ("hasRebuilt2-0Presets", false))
    {
        rebuildPresets();
        props->setValue ("hasRebuilt2-0Presets", true);
    }
}

void TarnishworksAppComponent::registerEffects()
{
    GenericAppComponentLayers::registerEffects();
    // The seven looks (PopArtGrunge, Bleach, Grunge, GrungeDistressed, GrungeGritty, GrungeWorn,
    // GrungeWornPop) are registered here, in that order, once the effects exist: one prototype
    // each, put into the effect registry and appended to the current group with addEffectToGroup.
}

void TarnishworksAppComponent::openProductInfoPage()
{
    // Opens "/tarnishworks/info-Desktop.html" on the maker's web server through the component's
    // link handling once that exists.
}
