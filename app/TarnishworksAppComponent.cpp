#include "app/TarnishworksAppComponent.h"
#include "app/AppSettings.h"
#include "effects/GrungeLooks.h"
#include "platform/HttpsFetch.h"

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
    // The seven looks, in the order PopArtGrunge, Bleach, Grunge, GrungeDistressed, GrungeGritty,
    // GrungeWorn, GrungeWornPop: one prototype each, in the effect registry and the current group.
    registerGrungeLooks ([this] (Layer* prototype) { addEffectToGroup (prototype); });
}

void TarnishworksAppComponent::openProductInfoPage()
{
    openUrl (tw::platform::makerUrl ("/tarnishworks/info-Desktop.html"));
}
