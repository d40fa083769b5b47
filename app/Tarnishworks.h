#pragma once
#include "app/GenericApplication.h"
#include "platform/ProductInfo.h"

// The product's application object.
class Tarnishworks : public GenericApplication
{
public:
    const juce::String getApplicationName() override { return tw::platform::productName; }
    GenericAppComponent* createAppComponent() override;
};

// The factory the entry function hands to the framework.
juce::JUCEApplicationBase* createApplicationInstance();
