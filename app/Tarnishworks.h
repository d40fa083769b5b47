#pragma once
#include "app/GenericApplication.h"

// The product's application object.
class Tarnishworks : public GenericApplication
{
public:
    const juce::String getApplicationName() override { return "Tarnishworks"; }
    GenericAppComponent* createAppComponent() override;
};

// The factory the entry function hands to the framework.
juce::JUCEApplicationBase* createApplicationInstance();
