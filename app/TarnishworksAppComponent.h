#pragma once
#include "platform/ProductInfo.h"
#include "app/GenericAppComponentLayers.h"

// The product's main component: its name, its seven looks and its preset refresh.
class TarnishworksAppComponent : public GenericAppComponentLayers
{
public:
    TarnishworksAppComponent() = default;

    void initialiseApp() override;
    void registerEffects() override;
    void buildInterface() override { GenericAppComponentLayers::buildInterface(); }

    juce::String getAppName() const override { return tw::platform::productName; }
    juce::String getShareHashtag() override { return "#Tarnishworks"; }
    int presetRefreshVersion() override { return 197120; } // 3.2.0
    juce::String getBundleIdentifier() override { return "com.brivane.tarnishworks"; }
    // Projects are saved and opened from the interface: the save menu's row, the open and save
    // pop-overs and the File menu's commands.
    bool supportsProjects() override { return true; }
    void openProductInfoPage() override;
    void showProductTips() override {}
};
